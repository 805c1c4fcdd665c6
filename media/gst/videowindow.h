#pragma once

#include <QImage>
#include <QObject>
#include <QWidget>

#include <gst/app/gstappsink.h>

#include <memory>
#include <mutex>

namespace mci::gst {

// Hands decoded pictures from an appsink's streaming thread to the user
// interface. The streaming thread only stores the newest frame here and, if
// the interface has not been told yet, emits arrived(), which reaches the
// window queued on its own thread. Frames the interface had no time to paint
// are replaced, never queued up, so a slow paint cannot hold back the sound.
class FrameSlot : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Sets the appsink's caps (BGRx, which is QImage::Format_RGB32 in memory
    // on little-endian machines) and callbacks. The appsink's streaming
    // thread calls into this slot, so it must outlive the pipeline.
    void attach(GstAppSink *sink);
    QImage take();  // the newest frame; on the user-interface thread

Q_SIGNALS:
    void arrived();

private:
    static GstFlowReturn onSample(GstAppSink *sink, gpointer self);
    static GstFlowReturn onPreroll(GstAppSink *sink, gpointer self);
    void put(QImage frame);

    std::mutex m_mutex;
    QImage m_newest;
    bool m_told = false;
};

// The top-level window of an "AVIVideo" medium: titled with the file name,
// sized to the clip, painting the newest frame scaled into its area.
class VideoWindow : public QWidget
{
    Q_OBJECT
public:
    explicit VideoWindow(const QString &title);

    // Shared with the pipeline's picture sink, which may outlive the window.
    const std::shared_ptr<FrameSlot> &frames() const { return m_frames; }
    void setClipSize(QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showNewestFrame();

    std::shared_ptr<FrameSlot> m_frames = std::make_shared<FrameSlot>();
    QImage m_frame;
};

}  // namespace mci::gst

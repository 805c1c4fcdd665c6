/*
 * Copies decoded video frames out of GStreamer buffers and paints the newest one, scaled and
 * centred, in a widget. The appsink callbacks turn a sample into a QImage, and put() stores it
 * under a mutex. The queued arrived() signal then has the window take() it and repaint on its own
 * thread. m_told, guarded by the same mutex, keeps a burst of frames down to one pending notice.
 */
#include "media/gst/videowindow.h"

#include "media/gst/handles.h"

#include <QPainter>
#include <QRegion>

#include <gst/video/video.h>

#include <cstring>

namespace mci::gst {

namespace {

QImage imageOf(GstSample *sample)
{
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
        return {};
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
        return {};
    QImage image(GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                 QImage::Format_RGB32);
    const auto *source = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const size_t rowBytes = size_t(image.width()) * 4;
    // Copied row by row because the buffer's stride may exceed the visible bytes: a row 322 pixels
    // wide is 1288 bytes, whatever padding follows it.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), source + qsizetype(y) * stride, rowBytes);
    gst_video_frame_unmap(&frame);
    return image;
}

}  // namespace

void FrameSlot::attach(GstAppSink *sink)
{
    CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr));
    gst_app_sink_set_caps(sink, caps.get());
    gst_app_sink_set_max_buffers(sink, 1);
    g_object_set(sink, "sync", TRUE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_sample = &FrameSlot::onSample;
    callbacks.new_preroll = &FrameSlot::onPreroll;
    gst_app_sink_set_callbacks(sink, &callbacks, this, nullptr);
}

GstFlowReturn FrameSlot::onSample(GstAppSink *sink, gpointer self)
{
    SamplePtr sample(gst_app_sink_pull_sample(sink));
    if (sample)
        static_cast<FrameSlot *>(self)->put(imageOf(sample.get()));
    return GST_FLOW_OK;
}

GstFlowReturn FrameSlot::onPreroll(GstAppSink *sink, gpointer self)
{
    SamplePtr sample(gst_app_sink_pull_preroll(sink));
    if (sample)
        static_cast<FrameSlot *>(self)->put(imageOf(sample.get()));
    return GST_FLOW_OK;
}

void FrameSlot::put(QImage frame)
{
    if (frame.isNull())
        return;
    bool tell = false;
    {
        std::lock_guard lock(m_mutex);
        m_newest = std::move(frame);
        tell = !m_told;
        m_told = true;
    }
    // Emitted with the mutex released, so a directly connected receiver could call take() without
    // deadlock.
    if (tell)
        Q_EMIT arrived();
}

QImage FrameSlot::take()
{
    std::lock_guard lock(m_mutex);
    // Cleared under the same lock that hands the frame over; otherwise a frame stored later would
    // never be announced.
    m_told = false;
    return std::move(m_newest);
}

VideoWindow::VideoWindow(const QString &title)
{
    setWindowTitle(title);
    // Qt no longer erases the background, so paintEvent() has to cover the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_frames.get(), &FrameSlot::arrived, this, &VideoWindow::showNewestFrame,
            Qt::QueuedConnection);
}

void VideoWindow::setClipSize(QSize size)
{
    if (size.isValid())
        resize(size);
}

void VideoWindow::showNewestFrame()
{
    QImage frame = m_frames->take();
    if (frame.isNull())
        return;
    m_frame = std::move(frame);
    update();
}

void VideoWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect target;
    if (!m_frame.isNull()) {
        // A 320x240 frame in a 640x400 window becomes 533x400, leaving bands at the left and
        // right. With no frame, target stays empty and everything is painted black.
        target.setSize(m_frame.size().scaled(size(), Qt::KeepAspectRatio));
        target.moveCenter(rect().center());
        painter.drawImage(target, m_frame);
    }
    // Only what the frame leaves free is painted black: each pixel is
    // written once per frame.
    for (const QRect &band : QRegion(rect()).subtracted(target))
        painter.fillRect(band, Qt::black);
}

}  // namespace mci::gst

// The shared sound output and one medium's feed, fed by a pipeline of the
// test's own whose buffers carry the times the test chooses.

#include "media/gst/handles.h"
#include "media/gst/soundoutput.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gst/gst.h>

#include <memory>
#include <vector>

using namespace mci::gst;

namespace {

constexpr int kPatienceMs = 10000;

// The most memory the process has held, from the kernel's own count.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+)")).match(status.readAll());
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

GstBuffer *tone(GstClockTime pts, GstClockTime duration)
{
    const gsize frames = gst_util_uint64_scale_int(duration, SoundOutput::kRate, GST_SECOND);
    std::vector<float> samples(frames * SoundOutput::kChannels, 0.25f);
    GstBuffer *buffer = gst_buffer_new_memdup(samples.data(), samples.size() * sizeof(float));
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) = duration;
    return buffer;
}

}  // namespace

class TestSoundOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }
    void aGapInTheTimesQueuesNoSilence();
};

// A medium whose times jump an hour: the feed waits for the hour rather
// than queuing an hour of silence (1.4 GB) ahead of the output.
void TestSoundOutput::aGapInTheTimesQueuesNoSilence()
{
    const std::shared_ptr<SoundOutput> output = SoundOutput::shared(true);
    QVERIFY(output);
    auto feed = std::make_shared<SoundFeed>(output);
    output->add(feed);
    PipelinePtr pipeline(
        gst_parse_launch("appsrc name=source format=time ! appsink name=sink", nullptr));
    QVERIFY(pipeline);
    GstBin *bin = GST_BIN(pipeline.get());
    ElementPtr source(gst_bin_get_by_name(bin, "source"));
    ElementPtr sink(gst_bin_get_by_name(bin, "sink"));
    CapsPtr caps(gst_caps_from_string(SoundOutput::kFormatCaps));
    g_object_set(source.get(), "caps", caps.get(), nullptr);
    feed->attach(GST_APP_SINK(sink.get()));
    gst_pipeline_use_clock(GST_PIPELINE(pipeline.get()), output->clock());
    feed->release();
    output->wakeFromStandby();
    QVERIFY(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);

    const qint64 peakBefore = peakResidentKb();
    const GstClockTime hour = 3600 * GST_SECOND;
    const GstClockTime step = 100 * GST_MSECOND;
    for (GstClockTime pts : {GstClockTime(0), hour, hour + step})
        gst_app_src_push_buffer(GST_APP_SRC(source.get()), tone(pts, step));
    // The last buffer has left the source once the one before it is placed.
    QTRY_COMPARE_WITH_TIMEOUT(gst_app_src_get_current_level_bytes(GST_APP_SRC(source.get())),
                              guint64(0), kPatienceMs);
    const qint64 grownKb = peakResidentKb() - peakBefore;
    QVERIFY2(grownKb < 64 * 1024, qPrintable(QStringLiteral("grew by %1 MB").arg(grownKb / 1024)));

    feed->interrupt();
    pipeline.reset();
}

QTEST_GUILESS_MAIN(TestSoundOutput)
#include "tst_soundoutput.moc"

// The shared sound output and one medium's feed, fed by a pipeline of the
// test's own whose buffers carry the times the test chooses.

#include "media/gst/handles.h"
#include "media/gst/soundoutput.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gst/gst.h>

#include <memory>
#include <optional>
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

// appsrc ! appsink, the appsink feeding the shared silent output through a
// feed of its own; the pipeline plays on the output's clock.
struct FedMedium
{
    std::shared_ptr<SoundOutput> output = SoundOutput::shared(true);
    std::shared_ptr<SoundFeed> feed;
    PipelinePtr pipeline;
    ElementPtr source;

    // With `shift`, the medium's running time is the output's running time
    // plus `shift`, rather than starting when the pipeline plays.
    bool play(std::optional<GstClockTime> shift = std::nullopt)
    {
        if (!output)
            return false;
        feed = std::make_shared<SoundFeed>(output);
        output->add(feed);
        pipeline.reset(
            gst_parse_launch("appsrc name=source format=time ! appsink name=sink", nullptr));
        if (!pipeline)
            return false;
        GstBin *bin = GST_BIN(pipeline.get());
        source.reset(gst_bin_get_by_name(bin, "source"));
        ElementPtr sink(gst_bin_get_by_name(bin, "sink"));
        CapsPtr caps(gst_caps_from_string(SoundOutput::kFormatCaps));
        g_object_set(source.get(), "caps", caps.get(), nullptr);
        feed->attach(GST_APP_SINK(sink.get()));
        gst_pipeline_use_clock(GST_PIPELINE(pipeline.get()), output->clock());
        feed->release();
        output->wakeFromStandby();
        if (shift) {
            gst_element_set_start_time(pipeline.get(), GST_CLOCK_TIME_NONE);
            gst_element_set_base_time(pipeline.get(), output->baseTime() - *shift);
        }
        return gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    void push(GstClockTime pts, GstClockTime duration)
    {
        gst_app_src_push_buffer(GST_APP_SRC(source.get()), tone(pts, duration));
    }

    // Once the output has played the medium's end.
    bool endHeard()
    {
        gst_app_src_end_of_stream(GST_APP_SRC(source.get()));
        BusPtr bus(gst_element_get_bus(pipeline.get()));
        const QDeadlineTimer deadline(kPatienceMs);
        while (MessagePtr message {
            gst_bus_timed_pop_filtered(bus.get(), deadline.remainingTimeNSecs(),
                                       GstMessageType(GST_MESSAGE_ELEMENT | GST_MESSAGE_ERROR))}) {
            const GstStructure *structure = gst_message_get_structure(message.get());
            if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
                return false;
            if (gst_structure_has_name(structure, SoundFeed::kEndDueMessage))
                return true;
        }
        return false;
    }

    ~FedMedium()
    {
        if (feed)
            feed->interrupt();
    }
};

}  // namespace

class TestSoundOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }
    void aGapInTheTimesQueuesNoSilence();
    void countsSoundNotHeardOnTime_data();
    void countsSoundNotHeardOnTime();
    void aHoldTakesBackWhatIsRecalled_data();
    void aHoldTakesBackWhatIsRecalled();
    void standsByASecondAfterTheLastSound();
};

// A medium whose times jump an hour: the feed waits for the hour rather
// than queuing an hour of silence (1.4 GB) ahead of the output.
void TestSoundOutput::aGapInTheTimesQueuesNoSilence()
{
    FedMedium medium;
    QVERIFY(medium.play());
    const qint64 peakBefore = peakResidentKb();
    const GstClockTime hour = 3600 * GST_SECOND;
    const GstClockTime step = 100 * GST_MSECOND;
    for (GstClockTime pts : {GstClockTime(0), hour, hour + step})
        medium.push(pts, step);
    // The last buffer has left the source once the one before it is placed.
    QTRY_COMPARE_WITH_TIMEOUT(gst_app_src_get_current_level_bytes(GST_APP_SRC(medium.source.get())),
                              guint64(0), kPatienceMs);
    const qint64 grownKb = peakResidentKb() - peakBefore;
    QVERIFY2(grownKb < 64 * 1024, qPrintable(QStringLiteral("grew by %1 MB").arg(grownKb / 1024)));
}

// Buffers of 100 ms each, starting where the rows say relative to what the
// output has written when they are pushed (in µs; 1 ms is 48 frames). What
// the feed counts as dropped late, as silence filled into a gap and as
// dropped for overlapping, once the output has played the medium's end.
void TestSoundOutput::countsSoundNotHeardOnTime_data()
{
    QTest::addColumn<QList<qint64>>("startsUs");
    QTest::addColumn<qint64>("late");
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<qint64>("overlap");

    QTest::newRow("on time") << QList<qint64> {200000} << 0ll << 0ll << 0ll;
    // Times rounded to the nanosecond put the next buffer a frame off.
    QTest::newRow("the next one a frame late continues")
        << QList<qint64> {200000, 300040} << 0ll << 0ll << 0ll;
    QTest::newRow("10 ms apart: a gap") << QList<qint64> {200000, 310000} << 0ll << 480ll << 0ll;
    QTest::newRow("10 ms overlapping") << QList<qint64> {200000, 290000} << 0ll << 0ll << 480ll;
    QTest::newRow("all late") << QList<qint64> {-300000} << 4800ll << 0ll << 0ll;
    QTest::newRow("due before the output began")
        << QList<qint64> {-1800ll * 1000000} << 4800ll << 0ll << 0ll;
}

void TestSoundOutput::countsSoundNotHeardOnTime()
{
    QFETCH(const QList<qint64>, startsUs);
    QFETCH(const qint64, late);
    QFETCH(const qint64, gap);
    QFETCH(const qint64, overlap);

    // The medium's times are the output's plus an hour, so that sound due
    // before the output began has a time.
    const GstClockTime shift = 3600 * GST_SECOND;
    FedMedium medium;
    QVERIFY(medium.play(shift));
    // Long enough that sound 300 ms back is still on the output's time line.
    QTRY_VERIFY_WITH_TIMEOUT(medium.output->writtenFrame() > SoundOutput::kRate / 2, kPatienceMs);
    const GstClockTime written
        = GST_MSECOND * (medium.output->writtenFrame() / (SoundOutput::kRate / 1000));
    for (qint64 startUs : startsUs)
        medium.push(shift + written + startUs * GST_USECOND, 100 * GST_MSECOND);
    QVERIFY(medium.endHeard());

    const SoundFeed::Counts counts = medium.feed->counts();
    QCOMPARE(qint64(counts[SoundFeed::LateFrames]), late);
    QCOMPARE(qint64(counts[SoundFeed::GapFrames]), gap);
    QCOMPARE(qint64(counts[SoundFeed::OverlapFrames]), overlap);
}

// A pause: the feed is held with a recall point, and the resumed play goes
// on from there, with the sound the output had already mixed past it (in
// ms from what the output has written when the hold comes).
void TestSoundOutput::aHoldTakesBackWhatIsRecalled_data()
{
    QTest::addColumn<int>("recallMs");
    QTest::addColumn<bool>("takenBack");

    QTest::newRow("past mixed sound: goes on from the recall point") << -20 << true;
    QTest::newRow("past all that is written: goes on after it") << 100 << false;
}

void TestSoundOutput::aHoldTakesBackWhatIsRecalled()
{
    QFETCH(const int, recallMs);
    QFETCH(const bool, takenBack);

    const GstClockTime shift = 3600 * GST_SECOND;
    FedMedium medium;
    QVERIFY(medium.play(shift));
    const gint64 perMs = SoundOutput::kRate / 1000;
    const GstClockTime from = GST_MSECOND * (medium.output->writtenFrame() / perMs + 50);
    for (int i = 0; i < 50; ++i)
        medium.push(shift + from + i * 10 * GST_MSECOND, 10 * GST_MSECOND);
    // Some of the tone is mixed: the output has written 200 ms of it.
    QTRY_VERIFY_WITH_TIMEOUT(
        medium.output->writtenFrame() > gint64(from / GST_MSECOND + 200) * perMs, kPatienceMs);
    const gint64 written = medium.output->writtenFrame();
    const gint64 recallFrom = written + recallMs * perMs;
    const GstClockTime resumeAt
        = medium.feed->hold(gst_element_get_base_time(medium.pipeline.get()), recallFrom);
    const auto timeOf = [shift](gint64 frame) {
        return shift + gst_util_uint64_scale_int(guint64(frame), GST_SECOND, SoundOutput::kRate);
    };
    const GstClockTime recallTime = timeOf(recallFrom);
    if (takenBack)
        QCOMPARE(resumeAt, recallTime);
    else
        QVERIFY2(
            resumeAt >= shift + GST_MSECOND * GstClockTime(written / perMs)
                && resumeAt < recallTime,
            qPrintable(QStringLiteral("resumes at %1 ms").arg(double(resumeAt - shift) / 1e6)));
}

// An entry that plays for longer than a second right after the output was
// idle: the output stands by only once a second has passed without sound,
// counted from its end, not from the idle moment before it (that cut off
// the end of every other entry as the next one came).
void TestSoundOutput::standsByASecondAfterTheLastSound()
{
    const GstClockTime step = 100 * GST_MSECOND;
    {
        FedMedium first;
        QVERIFY(first.play());
        first.push(0, step);
        QVERIFY(first.endHeard());
    }
    QTest::qWait(50);  // the output idles, nothing left to play
    FedMedium second;
    QVERIFY(second.play());
    QVERIFY(!second.output->inStandby());
    for (int i = 0; i < 15; ++i)
        second.push(i * step, step);
    QVERIFY(second.endHeard());
    QDeadlineTimer soon(500);
    while (!soon.hasExpired() && !second.output->inStandby())
        QTest::qWait(5);
    QVERIFY2(!second.output->inStandby(), "in standby within 500 ms of the end");
    QTRY_VERIFY_WITH_TIMEOUT(second.output->inStandby(), kPatienceMs);
}

QTEST_GUILESS_MAIN(TestSoundOutput)
#include "tst_soundoutput.moc"

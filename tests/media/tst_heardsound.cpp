// The GStreamer device playing into a real sound server (a private
// PulseAudio with a null sink, recorded from its monitor; a private PipeWire
// where ZORVI_TEST_SOUND_SERVER=pipewire): what a listener would hear.
// Nothing here is timed; the figures are in ./bench.sh. Skipped where the
// server cannot start.

#include "media/gst/gstreamerdevice.h"
#include "media/gst/soundoutput.h"
#include "media/mcierrors.h"
#include "tests/fixtures/soundserver.h"
#include "tests/fixtures/testmedia.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

constexpr int kPatienceMs = 10000;
constexpr float kLoud = 0.01f;  // above the silence of a null sink, below the tones and the organ
constexpr qint64 kPerMs = testmedia::SoundServer::kRate / 1000;
constexpr int kRampMs = 3000;
// Of an entry stopped or paused, at most this much is heard past the
// position the command was given at: what the output writes ahead of what
// is heard, and a little.
constexpr double kHeardPastCommandMs = 80;
// Where a resumed play goes on, against the last sample heard before the
// pause: on a quiet machine the very next one; one busy with other work
// can bring the resumed medium's first buffer late.
constexpr double kResumeSlackMs = 25;
// What a machine busy with other work may make a tune's buffer too late by.
constexpr qint64 kBusyLateMs = 3;

testmedia::SoundServer::Kind serverKind()
{
    return qgetenv("ZORVI_TEST_SOUND_SERVER") == "pipewire"
        ? testmedia::SoundServer::Kind::PipeWire
        : testmedia::SoundServer::Kind::PulseAudio;
}

struct Entry
{
    const char *deviceType;
    QString path;
    int lengthMs;
};

}  // namespace

class TestHeardSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyEntryIsHeard();
    void nothingOfAStoppedEntryFollows();
    void aTuneStartedFromIdleIsHeardWhole();
    void pauseSilencesAndPlayResumes_data();
    void pauseSilencesAndPlayResumes();
    void commandsCutWhereTheyAreGiven();

private:
    std::unique_ptr<mci::GstDevice> makeDevice() const;
    void waitForRecording(qint64 samples);

    QTemporaryDir m_dir;
    testmedia::SoundServer m_server {serverKind()};
    testmedia::MonitorRecording m_recording;
    std::vector<Entry> m_entries;
    QString m_longWav;
    QString m_ramp;
};

void TestHeardSound::initTestCase()
{
    QString why;
    if (!m_server.start(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_recording.start(m_server, &why), qPrintable(why));
    qputenv("PULSE_SERVER", m_server.address().toUtf8());
    QVERIFY(m_dir.isValid());
    mci::GstDevice::preloadSoundfont(mci::GstDevice::Options().soundfont);
    const QString dir = m_dir.path();
    const testmedia::MidiFile midi = testmedia::writeMidi(
        dir, QStringLiteral("organ.mid"), {.notes = 1, .noteTicks = 480, .program = 19});
    m_entries = {{"WAVEAUDIO", testmedia::writeWav(dir, QStringLiteral("tone.wav"), 500), 500},
                 {"SEQUENCER", midi.path, midi.lengthMs},
                 {"AVIVideo", testmedia::writeAvi(dir, QStringLiteral("clip.avi"), 500), 500}};
    m_longWav = testmedia::writeWav(dir, QStringLiteral("long.wav"), 3000);
    m_ramp = testmedia::writeRampWav(dir, QStringLiteral("ramp.wav"), kRampMs);
    QVERIFY(!m_ramp.isEmpty());
    for (const Entry &entry : m_entries)
        QVERIFY(!entry.path.isEmpty());
}

std::unique_ptr<mci::GstDevice> TestHeardSound::makeDevice() const
{
    mci::GstDevice::Options options;
    options.fakeSinks = false;
    return std::make_unique<mci::GstDevice>(options);
}

void TestHeardSound::waitForRecording(qint64 samples)
{
    QTRY_VERIFY_WITH_TIMEOUT(m_recording.size() >= samples, kPatienceMs);
}

// One after another as a playlist advances: each entry's sound is there,
// most of its milliseconds loud.
void TestHeardSound::everyEntryIsHeard()
{
    auto device = makeDevice();
    QSignalSpy ended(device.get(), &mci::MciDevice::playEnded);
    std::vector<qint64> starts;
    for (const Entry &entry : m_entries) {
        QCOMPARE(device->open(QString::fromLatin1(entry.deviceType), entry.path),
                 int(mci::NoError));
        starts.push_back(m_recording.size());
        QCOMPARE(device->play(), int(mci::NoError));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), int(starts.size()), kPatienceMs);
    }
    device->close();
    starts.push_back(m_recording.size() + 200 * kPerMs);
    waitForRecording(starts.back());
    const std::vector<float> heard = m_recording.samples();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        int loudMs = 0;
        for (qint64 ms = starts[i]; ms + kPerMs <= starts[i + 1]; ms += kPerMs)
            loudMs += testmedia::firstLoud(heard, ms, ms + kPerMs, kLoud) >= 0 ? 1 : 0;
        QVERIFY2(loudMs >= m_entries[i].lengthMs / 2,
                 qPrintable(QStringLiteral("%1: %2 ms loud of %3 ms")
                                .arg(QString::fromLatin1(m_entries[i].deviceType))
                                .arg(loudMs)
                                .arg(m_entries[i].lengthMs)));
    }
}

// STOP silences the entry: what was queued is dropped, not played out.
void TestHeardSound::nothingOfAStoppedEntryFollows()
{
    auto device = makeDevice();
    QCOMPARE(device->open(QStringLiteral("WAVEAUDIO"), m_longWav), int(mci::NoError));
    const qint64 start = m_recording.size();
    QCOMPARE(device->play(), int(mci::NoError));
    QTRY_VERIFY_WITH_TIMEOUT(device->position() > 500, kPatienceMs);
    QCOMPARE(device->stop(), int(mci::NoError));
    const qint64 stoppedAt = m_recording.size();
    waitForRecording(stoppedAt + 1000 * kPerMs);
    const std::vector<float> heard = m_recording.samples(0, stoppedAt + 1000 * kPerMs);
    QVERIFY(testmedia::firstLoud(heard, start, stoppedAt, kLoud) >= 0);
    const qint64 last = testmedia::lastLoud(heard, start, qint64(heard.size()), kLoud);
    QVERIFY2(last < stoppedAt + 300 * kPerMs,
             qPrintable(QStringLiteral("sound %1 ms after STOP").arg((last - stoppedAt) / kPerMs)));
}

// A MIDI entry started while the output writes only its idle silence:
// none of its first sound is dropped as too late to be heard (the idle
// silence, and then silence written while the synthesizer's next buffer
// was on its way, once took the place of its first 10 ms or more), but
// for what a busy machine makes late. The output's feed tells what it
// dropped when it goes.
void TestHeardSound::aTuneStartedFromIdleIsHeardWhole()
{
    const Entry &tune = m_entries[1];
    QCOMPARE(QLatin1String(tune.deviceType), QLatin1String("SEQUENCER"));
    static std::mutex mutex;  // the feed reports from the thread that ends it
    static QStringList reports;
    const auto takenReports = [] {
        std::lock_guard lock(mutex);
        return reports;
    };
    QLoggingCategory::setFilterRules(QStringLiteral("zorvi.sound.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &context, const QString &message) {
            std::lock_guard lock(mutex);
            if (qstrcmp(context.category, "zorvi.sound") == 0 && message.contains(u"in all"))
                reports << message;
        });
    {
        auto device = makeDevice();
        QSignalSpy ended(device.get(), &mci::MciDevice::playEnded);
        QTest::qWait(300);  // the output idles
        {
            // A feed of an earlier test may still be going: only this one's counts.
            std::lock_guard lock(mutex);
            reports.clear();
        }
        QCOMPARE(device->open(QString::fromLatin1(tune.deviceType), tune.path), int(mci::NoError));
        QCOMPARE(device->play(), int(mci::NoError));
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kPatienceMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!takenReports().isEmpty(), kPatienceMs);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // The newest feed, which has the highest number, is the tune's.
    static const QRegularExpression counts(
        QStringLiteral("sound feed (\\d+) .*dropped late (\\d+)"));
    QRegularExpressionMatch late;
    for (const QString &report : takenReports()) {
        const QRegularExpressionMatch match = counts.match(report);
        if (match.hasMatch()
            && (!late.hasMatch() || match.captured(1).toInt() > late.captured(1).toInt()))
            late = match;
    }
    QVERIFY2(late.hasMatch(), qPrintable(takenReports().join(u'\n')));
    QVERIFY2(late.captured(2).toLongLong() <= kBusyLateMs * kPerMs, qPrintable(late.captured(0)));
}

void TestHeardSound::pauseSilencesAndPlayResumes_data()
{
    QTest::addColumn<bool>("untilStandby");
    QTest::newRow("short pause") << false;
    // A longer pause corks the output at the server; the play wakes it.
    QTest::newRow("pause until the output stands by") << true;
}

// PAUSE silences the entry; PLAY brings it back, and the rest of it is heard
// to its end.
void TestHeardSound::pauseSilencesAndPlayResumes()
{
    QFETCH(bool, untilStandby);
    auto device = makeDevice();
    QSignalSpy ended(device.get(), &mci::MciDevice::playEnded);
    QCOMPARE(device->open(QStringLiteral("WAVEAUDIO"), m_longWav), int(mci::NoError));
    QCOMPARE(device->play(), int(mci::NoError));
    QTRY_VERIFY_WITH_TIMEOUT(device->position() > 300, kPatienceMs);
    QCOMPARE(device->pause(), int(mci::NoError));
    const qint64 pausedAt = m_recording.size();
    waitForRecording(pausedAt + 700 * kPerMs);
    std::vector<float> heard = m_recording.samples(0, pausedAt + 700 * kPerMs);
    QCOMPARE(testmedia::lastLoud(heard, pausedAt + 300 * kPerMs, qint64(heard.size()), kLoud),
             qint64(-1));
    const std::shared_ptr<mci::gst::SoundOutput> output = mci::gst::SoundOutput::shared(false);
    if (untilStandby)
        QTRY_VERIFY_WITH_TIMEOUT(output->inStandby(), kPatienceMs);
    const int restMs = device->length() - device->position();

    const qint64 resumedAt = m_recording.size();
    QCOMPARE(device->play(), int(mci::NoError));
    QVERIFY(!output->inStandby());
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kPatienceMs);
    waitForRecording(m_recording.size() + 100 * kPerMs);
    heard = m_recording.samples();
    int loudMs = 0;
    for (qint64 ms = resumedAt; ms + kPerMs <= qint64(heard.size()); ms += kPerMs)
        loudMs += testmedia::firstLoud(heard, ms, ms + kPerMs, kLoud) >= 0 ? 1 : 0;
    QVERIFY2(loudMs >= restMs * 3 / 4,
             qPrintable(QStringLiteral("%1 ms loud of %2 ms").arg(loudMs).arg(restMs)));
}

// Of an entry stopped or paused no more is heard than the output had
// written ahead of the position at the command, and a resumed play goes on
// with the very sample after the last one heard: nothing lost, nothing
// heard twice. The entry is a ramp whose every sample says where in it it
// lies.
void TestHeardSound::commandsCutWhereTheyAreGiven()
{
    if (qEnvironmentVariableIsSet("ZORVI_SANITIZED"))
        QSKIP("a sanitizer's slowness says nothing of the milliseconds heard");
    auto device = makeDevice();
    QCOMPARE(device->open(QStringLiteral("WAVEAUDIO"), m_ramp), int(mci::NoError));
    const qint64 start = m_recording.size();
    QCOMPARE(device->play(), int(mci::NoError));
    QTRY_VERIFY_WITH_TIMEOUT(device->position() > 800, kPatienceMs);
    const int pausedAtMs = device->position();
    QCOMPARE(device->pause(), int(mci::NoError));
    waitForRecording(m_recording.size() + 400 * kPerMs);
    const qint64 resumedAt = m_recording.size();
    QCOMPARE(device->play(), int(mci::NoError));
    QTRY_VERIFY_WITH_TIMEOUT(device->position() > 1800, kPatienceMs);
    const int stoppedAtMs = device->position();
    QCOMPARE(device->stop(), int(mci::NoError));
    waitForRecording(m_recording.size() + 500 * kPerMs);

    const std::vector<float> heard = m_recording.samples();
    const qint64 lastBeforePause = testmedia::lastLoud(heard, start, resumedAt, kLoud);
    const qint64 firstResumed = testmedia::firstLoud(heard, resumedAt, qint64(heard.size()), kLoud);
    const qint64 last = testmedia::lastLoud(heard, resumedAt, qint64(heard.size()), kLoud);
    QVERIFY(lastBeforePause >= 0 && firstResumed >= 0);
    // The recording is the server's own mix down to one channel: PulseAudio
    // averages the two, PipeWire adds them at -3 dB each. The ramp's first
    // 100 ms played on without a command tell by how much it is scaled.
    const qint64 first = testmedia::firstLoud(heard, start, resumedAt, kLoud);
    QVERIFY(first >= 0 && first + 100 * kPerMs < lastBeforePause);
    const double rise = double(heard[size_t(first + 100 * kPerMs)] - heard[size_t(first)]);
    const double scale = rise / ((testmedia::kRampHigh - testmedia::kRampLow) * 100 / kRampMs);
    const auto positionMs = [&heard, scale](qint64 sample) {
        return testmedia::rampPositionMs(float(heard[size_t(sample)] / scale), kRampMs);
    };
    const QString figures = QStringLiteral("paused at %1 ms, heard to %2, resumed from %3; "
                                           "stopped at %4 ms, heard to %5")
                                .arg(pausedAtMs)
                                .arg(positionMs(lastBeforePause), 0, 'f', 1)
                                .arg(positionMs(firstResumed), 0, 'f', 1)
                                .arg(stoppedAtMs)
                                .arg(positionMs(last), 0, 'f', 1);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(positionMs(lastBeforePause) - pausedAtMs <= kHeardPastCommandMs, qPrintable(figures));
    QVERIFY2(std::abs(positionMs(firstResumed) - positionMs(lastBeforePause)) <= kResumeSlackMs,
             qPrintable(figures));
    QVERIFY2(positionMs(last) - stoppedAtMs <= kHeardPastCommandMs, qPrintable(figures));
}

QTEST_MAIN(TestHeardSound)
#include "tst_heardsound.moc"

// The GStreamer device when the sound server goes away and comes back (a
// crash, a restart, a server that starts after the player), at a private
// PulseAudio and at a private PipeWire, recorded from the null sink's
// monitor: the entry plays on in real time, silently, and is heard again by
// itself once a server is there. The test's own deadlines are generous; the
// figures are in ./bench.sh.

#include "media/gst/gstreamerdevice.h"
#include "media/gst/soundoutput.h"
#include "media/mcierrors.h"
#include "tests/fixtures/soundserver.h"
#include "tests/fixtures/testmedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include <memory>

#include <signal.h>

using testmedia::MonitorRecording;
using testmedia::SoundServer;

namespace {

constexpr int kPatienceMs = 10000;
// A server found within its first ask, plus the server's own start; the
// keeper asks twice a second.
constexpr int kHeardAgainMs = 2000;
constexpr float kLoud = 0.01f;
constexpr qint64 kPerMs = SoundServer::kRate / 1000;

enum class When { WhilePlaying, WhileStandingBy };

// Stops or continues every process of the server, as a server that hangs
// (or a machine that stops it) would.
void signalServer(const SoundServer &server, int signal)
{
    for (qint64 pid : server.processIds())
        ::kill(pid_t(pid), signal);
}

// The device playing the long tone, and a spy on its end report.
struct TonePlay
{
    std::unique_ptr<mci::GstDevice> device;
    std::unique_ptr<QSignalSpy> ended;
};

std::shared_ptr<mci::gst::SoundOutput> output()
{
    return mci::gst::SoundOutput::shared(false);
}

}  // namespace

Q_DECLARE_METATYPE(SoundServer::Kind)
Q_DECLARE_METATYPE(When)

class TestServerLost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // First: the process's output is made while no server answers.
    void startedBeforeItsServer_data();
    void startedBeforeItsServer();
    void lostAndBackIsHeardAgain_data();
    void lostAndBackIsHeardAgain();
    void serverThatStopsAnsweringIsLeftBehind();
    void sinkSlowToStartIsNotTakenForLost();

private:
    TonePlay playLongTone() const;
    void playHeardAt(SoundServer &server, TonePlay &tone);
    qint64 msUntilHeard(const SoundServer &server);

    QTemporaryDir m_dir;
    QString m_longWav;
    std::unique_ptr<MonitorRecording> m_recording;
};

void TestServerLost::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_longWav = testmedia::writeWav(m_dir.path(), QStringLiteral("long.wav"), 6000);
    QVERIFY(!m_longWav.isEmpty());
}

// The caller checks that it plays.
TonePlay TestServerLost::playLongTone() const
{
    mci::GstDevice::Options options;
    options.fakeSinks = false;
    TonePlay tone;
    tone.device = std::make_unique<mci::GstDevice>(options);
    tone.ended = std::make_unique<QSignalSpy>(tone.device.get(), &mci::MciDevice::playEnded);
    if (tone.device->open(QStringLiteral("WAVEAUDIO"), m_longWav) == mci::NoError)
        tone.device->play();
    return tone;
}

// The server started, and the tone playing and heard there.
void TestServerLost::playHeardAt(SoundServer &server, TonePlay &tone)
{
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));
    qputenv("PULSE_SERVER", server.address().toUtf8());
    tone = playLongTone();
    QCOMPARE(tone.device->mode(), int(mci::ModePlaying));
    QVERIFY(msUntilHeard(server) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(output()->isHeard(), kPatienceMs);
}

// From now until the server's monitor records the tone: records anew, as
// the server may be new.
qint64 TestServerLost::msUntilHeard(const SoundServer &server)
{
    QElapsedTimer clock;
    clock.start();
    m_recording = std::make_unique<MonitorRecording>();
    QString why;
    if (!m_recording->start(server, &why))
        return -1;
    qint64 checked = 0;
    while (clock.elapsed() < kPatienceMs) {
        const std::vector<float> heard = m_recording->samples(checked);
        if (testmedia::firstLoud(heard, 0, qint64(heard.size()), kLoud) >= 0)
            return clock.elapsed();
        checked += qint64(heard.size());
        QTest::qWait(5);
    }
    return -1;
}

void TestServerLost::startedBeforeItsServer_data()
{
    QTest::addColumn<SoundServer::Kind>("kind");
    for (SoundServer::Kind kind : {SoundServer::Kind::PulseAudio, SoundServer::Kind::PipeWire})
        QTest::newRow(qPrintable(SoundServer::name(kind))) << kind;
}

// Silent real time while no server answers; heard once one does.
void TestServerLost::startedBeforeItsServer()
{
    QFETCH(SoundServer::Kind, kind);
    SoundServer server(kind);
    qputenv("PULSE_SERVER", server.address().toUtf8());
    const TonePlay tone = playLongTone();
    QCOMPARE(tone.device->mode(), int(mci::ModePlaying));
    QTRY_VERIFY_WITH_TIMEOUT(tone.device->position() > 500, kPatienceMs);
    QVERIFY(!output()->isHeard());

    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));
    const qint64 heardAfter = msUntilHeard(server);
    qInfo("heard %lld ms after the server started", heardAfter);
    QVERIFY(heardAfter >= 0 && heardAfter < kHeardAgainMs);
    QVERIFY(output()->isHeard());
    QTRY_COMPARE_WITH_TIMEOUT(tone.ended->size(), 1, kPatienceMs);
}

void TestServerLost::lostAndBackIsHeardAgain_data()
{
    QTest::addColumn<SoundServer::Kind>("kind");
    QTest::addColumn<When>("when");
    for (SoundServer::Kind kind : {SoundServer::Kind::PulseAudio, SoundServer::Kind::PipeWire}) {
        const QString name = SoundServer::name(kind);
        QTest::newRow(qPrintable(name + QStringLiteral(", while playing")))
            << kind << When::WhilePlaying;
        QTest::newRow(qPrintable(name + QStringLiteral(", while standing by")))
            << kind << When::WhileStandingBy;
    }
}

// The server is killed and started again on the same address: while
// playing, once the entry has played on for a second without it. While playing: the entry plays on
// silently (its position moves, its end comes) and is heard again with the position it has reached.
// While the output stands by: the next entry is heard.
void TestServerLost::lostAndBackIsHeardAgain()
{
    QFETCH(SoundServer::Kind, kind);
    QFETCH(When, when);
    SoundServer server(kind);
    TonePlay tone;
    playHeardAt(server, tone);
    if (QTest::currentTestFailed())
        return;
    if (when == When::WhileStandingBy) {
        tone.device->close();
        QTRY_VERIFY_WITH_TIMEOUT(output()->inStandby(), kPatienceMs);
    }

    server.stop();
    const qint32 lostAt = tone.device->position();
    if (when == When::WhilePlaying) {
        QTRY_VERIFY_WITH_TIMEOUT(!output()->isHeard(), kPatienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(tone.device->position() > lostAt + 1000, kPatienceMs);
        QCOMPARE(tone.device->mode(), int(mci::ModePlaying));
    }
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));
    if (when == When::WhileStandingBy) {
        tone = playLongTone();
        QCOMPARE(tone.device->mode(), int(mci::ModePlaying));
    }
    const qint32 backAt = tone.device->position();
    const qint64 heardAfter = msUntilHeard(server);
    qInfo("heard %lld ms after the server started again", heardAfter);
    QVERIFY(heardAfter >= 0 && heardAfter < kHeardAgainMs);
    QVERIFY(tone.device->position() >= backAt + heardAfter - 100);
    QTRY_COMPARE_WITH_TIMEOUT(tone.ended->size(), 1, kPatienceMs);
}

// A server that stops answering without going away (its processes
// stopped): the output stops waiting for it, the entry plays on silently,
// and is heard again once the server answers.
void TestServerLost::serverThatStopsAnsweringIsLeftBehind()
{
    SoundServer server(SoundServer::Kind::PulseAudio);
    TonePlay tone;
    playHeardAt(server, tone);
    if (QTest::currentTestFailed())
        return;

    m_recording.reset();
    signalServer(server, SIGSTOP);
    const qint32 stoppedAt = tone.device->position();
    QTRY_VERIFY_WITH_TIMEOUT(!output()->isHeard(), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(tone.device->position() > stoppedAt + 1000, kPatienceMs);
    signalServer(server, SIGCONT);
    const qint64 heardAfter = msUntilHeard(server);
    qInfo("heard %lld ms after the server answered again", heardAfter);
    QVERIFY(heardAfter >= 0 && heardAfter < kHeardAgainMs);
    QTRY_COMPARE_WITH_TIMEOUT(tone.ended->size(), 1, kPatienceMs);
}

namespace {
// Lines saying the server was lost, while counted.
std::atomic<int> lostLines = 0;
QtMessageHandler passOn = nullptr;

void countLostLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(u"sound server was lost"))
        ++lostLines;
    passOn(type, context, text);
}
}  // namespace

// A sink that sleeps before it first takes a new stream's sound (a sound
// card's, a Bluetooth headset's) is starting, not lost: the output stays
// with it, and the entry is heard and ends there.
void TestServerLost::sinkSlowToStartIsNotTakenForLost()
{
    // The server of the test before went away while the output was still
    // connected: a play finds that out and says so, which is that test's
    // loss, not this one's.
    {
        TonePlay before = playLongTone();
        QTRY_VERIFY_WITH_TIMEOUT(!output()->isHeard(), kPatienceMs);
        before.device->close();
        QTRY_VERIFY_WITH_TIMEOUT(output()->inStandby(), kPatienceMs);
    }
    SoundServer server(SoundServer::Kind::PulseAudioRewinding);
    lostLines = 0;
    passOn = qInstallMessageHandler(countLostLines);
    TonePlay tone;
    playHeardAt(server, tone);
    if (!QTest::currentTestFailed())
        QTRY_COMPARE_WITH_TIMEOUT(tone.ended->size(), 1, kPatienceMs);
    qInstallMessageHandler(passOn);  // the server's end, which follows, is a loss
    QCOMPARE(lostLines.load(), 0);
    QVERIFY(output()->isHeard());
}

QTEST_MAIN(TestServerLost)
#include "tst_serverlost.moc"

// Entries on a share that stops answering, as an NFS or SMB mount does when
// its server goes (here a FUSE mirror whose calls are held), played in the
// real main window on the real device: whatever the user presses, the
// window keeps answering; the threads left waiting on the share are few and
// end when it answers again; and the real program quits at once.

#include "media/gst/strand.h"
#include "media/mcidevice.h"
#include "tests/fixtures/stuckshare.h"
#include "tests/fixtures/testmedia.h"
#include "tests/reliability/realwindow.h"
#include "tests/support/privatebus.h"
#include "ui/mpris/mprisservice.h"

#include <QDirIterator>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using testmedia::StuckShare;

namespace {

constexpr int kPatienceMs = 20000;  // an open that waits gives up after about 5 s

// The longest the window may go without running a timer. A window that
// waits on a file that does not answer goes seconds without; on a busy
// two-core machine a 50 ms timer alone is sometimes run 100 ms late (seen
// up to 132 ms while the loop sat idle in poll()). The sanitizers slow
// everything down several times; they are given more.
qint64 longestGapAllowedMs()
{
    return qEnvironmentVariableIntValue("ZORVI_LONGEST_GAP_MS") > 0
        ? qEnvironmentVariableIntValue("ZORVI_LONGEST_GAP_MS")
        : 250;
}

// The threads of a process that wait for an answer from a FUSE file system.
int threadsWaitingOnTheShare(qint64 pid = ::getpid())
{
    int waiting = 0;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile wchan(tasks.next() + QStringLiteral("/wchan"));
        if (wchan.open(QIODevice::ReadOnly) && wchan.readAll() == "request_wait_answer")
            ++waiting;
    }
    return waiting;
}

using Action = std::function<void(FRMZORVI &)>;

void press(FRMZORVI &frm, MMControl::Button button)
{
    frm.MCIZORVI->press(button);
}

}  // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(StuckShare::What)

class TestDeadShare : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowAnswers_data();
    void windowAnswers();
    void nextTenTimesLeavesFewThreads();
    void quitEndsTheProgramAtOnce();
    void waveHeaderClaimingFourGigabytes();
    void listOnTheShareGivenAtStart();

private:
    bool mount(StuckShare &share);
    QString onShare(const StuckShare &share, const QString &entry) const;
    void playFromTheStart(RealWindow &window, const QStringList &playlist);

    QTemporaryDir m_source;  // what the share mirrors
    QTemporaryDir m_local;  // files on a disk that answers
};

void TestDeadShare::initTestCase()
{
    QVERIFY(m_source.isValid() && m_local.isValid());
    using namespace testmedia;
    QVERIFY(!writeWav(m_source.path(), QStringLiteral("long.wav"), 8000).isEmpty());
    QVERIFY(!writeAvi(m_source.path(), QStringLiteral("long.avi"), 8000).isEmpty());
    QVERIFY(!writeMidi(m_source.path(), QStringLiteral("song.mid")).path.isEmpty());
    QFile list(m_source.filePath(QStringLiteral("list.m3u")));
    QVERIFY(list.open(QIODevice::WriteOnly) && list.write("#EXTM3U\nlong.wav\ne1.wav\n") > 0);
    for (int n = 0; n < 11; ++n)
        QVERIFY(!writeWav(m_source.path(), QStringLiteral("e%1.wav").arg(n), 300).isEmpty());
    QVERIFY(!writeWav(m_local.path(), QStringLiteral("short.wav"), 400).isEmpty());
}

bool TestDeadShare::mount(StuckShare &share)
{
    QString why;
    if (share.mount(&why))
        return true;
    qWarning("%s", qPrintable(why));
    return false;
}

// "share:NAME" is the share's file NAME, anything else a local file.
QString TestDeadShare::onShare(const StuckShare &share, const QString &entry) const
{
    if (entry.startsWith(u"share:"))
        return share.mountPoint() + u'/' + entry.mid(6);
    return m_local.filePath(entry);
}

void TestDeadShare::playFromTheStart(RealWindow &window, const QStringList &playlist)
{
    window.setPlaylist(playlist);
    window.frm->CMDNUM_Click(0);
    QTRY_COMPARE_WITH_TIMEOUT(window.frm->mci().mode(), int(mci::ModePlaying), kPatienceMs);
}

void TestDeadShare::windowAnswers_data()
{
    QTest::addColumn<QStringList>("playlist");  // entry 0 plays when the share stops answering
    QTest::addColumn<StuckShare::What>("what");
    QTest::addColumn<Action>("action");  // what the user does then; none: the entry ends
    QTest::addColumn<int>("modeAfter");

    using What = StuckShare::What;
    using Button = MMControl::Button;
    const QStringList wavThenWav = {"share:long.wav", "share:e1.wav"};
    QTest::newRow("stop button on a wav whose reads wait")
        << wavThenWav << What::Reads << Action([](FRMZORVI &f) { press(f, Button::Stop); })
        << int(mci::ModeNotOpen);  // the entry is opened afresh, which gives up
    QTest::newRow("next on an avi whose reads wait")
        << QStringList {"share:long.avi", "share:e1.wav"} << What::Reads
        << Action([](FRMZORVI &f) { press(f, Button::Next); }) << int(mci::ModeNotOpen);
    QTest::newRow("pause on a wav whose reads wait")
        << wavThenWav << What::Reads << Action([](FRMZORVI &f) { press(f, Button::Pause); })
        << int(mci::ModePaused);
    QTest::newRow("close on a wav on a share that answers nothing")
        << wavThenWav << What::Everything << Action([](FRMZORVI &f) { f.MNUSTOP_Click(); })
        << int(mci::ModeNotOpen);
    QTest::newRow("midi next onto a share that answers nothing")
        << QStringList {"share:song.mid", "share:e1.wav"} << What::Everything
        << Action([](FRMZORVI &f) { press(f, Button::Next); }) << int(mci::ModeNotOpen);
    QTest::newRow("advancing onto a share that answers nothing")
        << QStringList {"short.wav", "share:e1.wav"} << What::Everything << Action()
        << int(mci::ModeNotOpen);
}

void TestDeadShare::windowAnswers()
{
    QFETCH(QStringList, playlist);
    QFETCH(StuckShare::What, what);
    QFETCH(Action, action);
    QFETCH(int, modeAfter);

    StuckShare share(m_source.path());
    if (!mount(share))
        QSKIP("FUSE cannot mount here");
    RealWindow window;
    QStringList paths;
    for (const QString &entry : playlist)
        paths << onShare(share, entry);
    playFromTheStart(window, paths);

    Heartbeat beat;
    beat.start();
    QVERIFY(share.block(what));
    if (playlist.first().startsWith(u"share:") && !playlist.first().endsWith(u".mid")) {
        // The entry's streaming thread is stuck in a read before the user
        // acts. (A MIDI file is read whole when it is opened.)
        QTRY_VERIFY_WITH_TIMEOUT(threadsWaitingOnTheShare() > 0, kPatienceMs);
    }
    if (action) {
        action(*window.frm);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(window.frm->LBLNUM->text(), QStringLiteral("1"), kPatienceMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window.frm->mci().busy(), kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(window.frm->mci().mode(), modeAfter, kPatienceMs);
    const qint64 longestGap = beat.stop();
    QVERIFY2(longestGap < longestGapAllowedMs(),
             qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longestGap)));

    // The threads left waiting end once the share answers again.
    window.frm.reset();
    QVERIFY(share.release());
    QTRY_COMPARE_WITH_TIMEOUT(mci::gst::Strand::leftBehind(), 0, kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(threadsWaitingOnTheShare(), 0, kPatienceMs);
}

// Each NEXT opens an entry on a share that answers nothing; once a few
// threads wait there, a further NEXT gives up at once instead of leaving
// one more.
void TestDeadShare::nextTenTimesLeavesFewThreads()
{
    StuckShare share(m_source.path());
    if (!mount(share))
        QSKIP("FUSE cannot mount here");
    RealWindow window;
    QStringList paths = {onShare(share, QStringLiteral("share:long.wav"))};
    for (int n = 1; n <= 10; ++n)
        paths << onShare(share, QStringLiteral("share:e%1.wav").arg(n));
    playFromTheStart(window, paths);
    QVERIFY(share.block(StuckShare::What::Everything));
    QTRY_VERIFY_WITH_TIMEOUT(threadsWaitingOnTheShare() > 0, kPatienceMs);

    Heartbeat beat;
    beat.start();
    for (int n = 0; n < 10; ++n)
        press(*window.frm, MMControl::Button::Next);
    QTRY_VERIFY_WITH_TIMEOUT(!window.frm->mci().busy(), kPatienceMs);
    QVERIFY(beat.stop() < longestGapAllowedMs());
    QCOMPARE(window.frm->LBLNUM->text(), QStringLiteral("10"));
    QVERIFY2(mci::gst::Strand::leftBehind() <= 4,
             qPrintable(QString::number(mci::gst::Strand::leftBehind())));
    QVERIFY2(threadsWaitingOnTheShare() <= 4,
             qPrintable(QString::number(threadsWaitingOnTheShare())));

    window.frm.reset();
    QVERIFY(share.release());
    QTRY_COMPARE_WITH_TIMEOUT(mci::gst::Strand::leftBehind(), 0, kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(threadsWaitingOnTheShare(), 0, kPatienceMs);
}

// The real program plays from the share, whose reads then wait; the End
// command, asked over the desktop's media interface, ends the process
// within a second.
void TestDeadShare::quitEndsTheProgramAtOnce()
{
    QVERIFY(!qEnvironmentVariableIsEmpty("ZORVI_PROGRAM"));
    StuckShare share(m_source.path());
    if (!mount(share))
        QSKIP("FUSE cannot mount here");
    PrivateSessionBus bus;
    QVERIFY2(!bus.start().isEmpty(), "dbus-daemon did not start");
    QTemporaryDir config;
    QProcess player;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    player.setProcessEnvironment(environment);
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(qEnvironmentVariable("ZORVI_PROGRAM"),
                 {onShare(share, QStringLiteral("share:long.wav"))});
    QVERIFY(player.waitForStarted());

    const QDBusConnection client = bus.connect(QStringLiteral("client"));
    const auto status = [&] {
        return busProperty(client, MprisService::kServiceName, MprisService::kObjectPath,
                           MprisService::kPlayerInterface, QStringLiteral("PlaybackStatus"))
            .toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Playing"), kPatienceMs);
    QVERIFY(share.block(StuckShare::What::Reads));
    QTRY_VERIFY_WITH_TIMEOUT(threadsWaitingOnTheShare(player.processId()) > 0, kPatienceMs);

    QElapsedTimer quitting;
    quitting.start();
    client.asyncCall(
        QDBusMessage::createMethodCall(MprisService::kServiceName, MprisService::kObjectPath,
                                       MprisService::kRootInterface, QStringLiteral("Quit")));
    QVERIFY(player.waitForFinished(kPatienceMs));
    QVERIFY2(quitting.elapsed() < 1000,
             qPrintable(QStringLiteral("quitting took %1 ms").arg(quitting.elapsed())));
}

// A WAV file whose header claims 4 GB of samples, the rest of it a hole:
// the reader walks zeros for seconds. The window answers meanwhile, and the
// open ends one way or the other. Last: the walk may outlast the test.
void TestDeadShare::waveHeaderClaimingFourGigabytes()
{
    const quint32 dataBytes = 0xffffff00;
    QByteArray header = testmedia::wavBytes(0).left(44);
    header.replace(4, 4, testmedia::littleEndian(dataBytes + 36, 4));
    header.replace(40, 4, testmedia::littleEndian(dataBytes, 4));
    QFile huge(m_local.filePath(QStringLiteral("huge.wav")));
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.write(header) == header.size());
    QVERIFY(huge.resize(qint64(dataBytes) + header.size()));
    huge.close();

    RealWindow window;
    window.setPlaylist({huge.fileName()});
    Heartbeat beat;
    beat.start();
    window.frm->CMDNUM_Click(0);
    QTRY_VERIFY_WITH_TIMEOUT(!window.frm->mci().busy(), kPatienceMs);
    const qint64 longestGap = beat.stop();
    QVERIFY2(longestGap < longestGapAllowedMs(),
             qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longestGap)));
}

// A list given at start whose share answers nothing is read off the
// window's thread: the window answers while the read waits, and the list
// plays once the share answers again.
void TestDeadShare::listOnTheShareGivenAtStart()
{
    // The list comes back to the window as a QFuture's continuation, which
    // Qt hands between the threads under a futex lock of its own that
    // ThreadSanitizer does not see: it reports the hand-over as a race.
    if (qEnvironmentVariableIsSet("ZORVI_TSAN"))
        QSKIP("under ThreadSanitizer: Qt's continuation hand-over is not visible to it");
    StuckShare share(m_source.path());
    if (!mount(share))
        QSKIP("FUSE cannot mount here");
    RealWindow window;
    Heartbeat beat;
    beat.start();
    QVERIFY(share.block(StuckShare::What::Everything));
    window.frm->Form_Load(share.mountPoint() + QStringLiteral("/list.m3u"));
    QTRY_VERIFY_WITH_TIMEOUT(threadsWaitingOnTheShare() > 0, kPatienceMs);
    QCOMPARE(window.frm->state.count(), 0);

    QVERIFY(share.release());
    QTRY_COMPARE_WITH_TIMEOUT(window.frm->state.count(), 2, kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(window.frm->mci().mode(), int(mci::ModePlaying), kPatienceMs);
    QCOMPARE(window.frm->state.path(0), share.mountPoint() + QStringLiteral("/long.wav"));
    const qint64 longestGap = beat.stop();
    QVERIFY2(longestGap < longestGapAllowedMs(),
             qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longestGap)));
}

QTEST_MAIN(TestDeadShare)
#include "tst_deadshare.moc"

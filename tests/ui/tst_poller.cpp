/*
 * Gives the scripted device a mode, positions and lengths, runs one status tick by calling
 * TIMMODE_Timer(), and checks what it leaves in the labels, bar, pictures, icon, animation timer
 * and play state. Start values differ from the results a tick would write, so a row can also prove
 * that something was left alone. One test follows a tick into a change of CD track and checks the
 * commands sent. Others let real time pass, to watch a countdown or to catch needless repaints.
 * The clock is tested apart from the window, with instants passed in.
 */
#include "tests/support/testwindow.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <ctime>

// The 500 ms status poller against the scripted device.
class TestPoller : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modes_data();
    void modes();
    void nowNumber_data();
    void nowNumber();
    void lastCdTrackEndingWraps();
    void animationTimerKeepsItsCountdown();
    void steadyTicksChangeNothingOnScreen_data();
    void steadyTicksChangeNothingOnScreen();
    void iconIsProgramIconUntilFirstTick();
    void clockFollowsTheMinute();
};

namespace {

// Returns which of the three stacked pictures is on top, or an empty string when none is a child
// of the panel.
const char *frontPicture(const FRMZORVI &frm)
{
    const auto children = frm.SPNCONTROL->children();
    // Qt keeps sibling widgets in stacking order with the topmost last, and raise() moves a widget
    // to the end, so the first match from the back is the visible one.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (*it == frm.IMGPLNO)
            return "IMGPLNO";
        if (*it == frm.IMGPLING)
            return "IMGPLING";
        if (*it == frm.IMGPLRE)
            return "IMGPLRE";
    }
    return "";
}

// Counts what reaches the screen: paints of any widget, restacking, and
// the window's caption and icon.
class ScreenChanges : public QObject
{
public:
    // A filter on the application sees the events of its widgets before they do, so no widget has
    // to be registered.
    ScreenChanges() { qApp->installEventFilter(this); }
    ~ScreenChanges() override { qApp->removeEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::ZOrderChange:
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
            // Class, object name and event number are kept as text so that a failure message tells
            // which widget changed and how.
            seen << QString::fromLatin1(watched->metaObject()->className()) + u' '
                    + watched->objectName() + u' ' + QString::number(int(event->type()));
            break;
        default: break;
        }
        // False lets the event go on to its receiver; watching must not stop the painting it
        // counts.
        return false;
    }
};

struct Device
{
    QString type;
    // Milliseconds, apart from the track number. On a CD, position counts from the start of the
    // disc and trackPosition is where the track begins; a wave uses position and length alone.
    int position, length, trackPosition, trackLength, track;
};

}  // namespace

Q_DECLARE_METATYPE(Device)

void TestPoller::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Device>("device");
    QTest::addColumn<QString>("word");
    // 0 stands for the program icon, which the window has until a tick sets a numbered one.
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("front");
    QTest::addColumn<bool>("animating");
    QTest::addColumn<bool>("armed");
    // In twips: the played share of the length times 1400, plus 132. 100000 of 200000 gives 0.5 *
    // 1400 + 132 = 832.
    QTest::addColumn<double>("bar");
    // Minutes and seconds without padding: 100000 ms reads "1 : 40".
    QTest::addColumn<QString>("elapsed");
    QTest::addColumn<QString>("file");

    // Before each tick: bar 500, elapsed "9 : 9", IMGPLING in front, TIMANI
    // running, DONEMODE false, LBLFILE "song.wav".
    const Device wave {"WAVEAUDIO", 100000, 200000, 0, 0, 0};
    QTest::newRow("524 not open") << 524 << wave << "WAIT" << 105 << "IMGPLNO" << false << false
                                  << 500.0 << "9 : 9"
                                  << "song.wav";
    // A stopped device shows a full bar, 1400 + 132 = 1532, although its position is only
    // half-way.
    QTest::newRow("525 stopped") << 525 << wave << "STOP" << 104 << "IMGPLRE" << false << false
                                 << 1532.0 << "9 : 9"
                                 << "song.wav";
    QTest::newRow("526 playing") << 526 << wave << "PLAY" << 103 << "IMGPLING" << true << true
                                 << 832.0 << "1 : 40"
                                 << "song.wav";
    // A quarter of the length gives 0.25 * 1400 + 132 = 482. Recording moves the bar but leaves
    // the elapsed time as it was.
    QTest::newRow("527 recording") << 527 << Device {"WAVEAUDIO", 50000, 200000, 0, 0, 0} << "REC"
                                   << 103 << "IMGPLNO" << true << true << 482.0 << "9 : 9"
                                   << "song.wav";
    QTest::newRow("528 seeking") << 528 << wave << "SEEK" << 105 << "IMGPLING" << false << false
                                 << 500.0 << "9 : 9"
                                 << "song.wav";
    QTest::newRow("529 paused") << 529 << wave << "PAUSE" << 101 << "IMGPLRE" << false << false
                                << 500.0 << "9 : 9"
                                << "song.wav";
    QTest::newRow("530 ready") << 530 << wave << "READY" << 102 << "IMGPLING" << false << false
                               << 500.0 << "9 : 9"
                               << "song.wav";
    // The expected word and icon are those the window has before its first tick.
    QTest::newRow("unknown mode changes only the clock")
        << 600 << wave << "WAIT" << 0 << "IMGPLING" << true << false << 500.0 << "9 : 9"
        << "song.wav";
    // One third gives about 598.67; rounding to a whole twip would fail the comparison.
    QTest::newRow("fraction of a twip is kept")
        << 526 << Device {"WAVEAUDIO", 1, 3, 0, 0, 0} << "PLAY" << 103 << "IMGPLING" << true << true
        << 1.0 / 3.0 * 1400 + 132 << "0 : 0"
        << "song.wav";
    // With no length there is no share to work out, so the bar keeps its 500 while the elapsed
    // time still follows the position.
    QTest::newRow("zero length keeps the bar")
        << 526 << Device {"WAVEAUDIO", 1000, 0, 0, 0, 0} << "PLAY" << 103 << "IMGPLING" << true
        << true << 500.0 << "0 : 1"
        << "song.wav";
    // Measured within the track: 130000 - 100000 = 30000 ms, and 30000 / 240000 * 1400 + 132 =
    // 307. The length of 0 plays no part for a CD.
    QTest::newRow("CD track 5 playing")
        << 526 << Device {"CDAudio", 100000 + 30000, 0, 100000, 240000, 5} << "PLAY" << 103
        << "IMGPLING" << true << true << 307.0 << "0 : 30"
        << "音楽ＣＤ 5";
    // 90000 - 100000 = -10000 ms would put the bar at about 73.7, so it is held at its minimum of
    // 132. The elapsed time is not clamped and shows the negative seconds.
    QTest::newRow("CD before its track clamps the bar")
        << 526 << Device {"CDAudio", 90000, 0, 100000, 240000, 5} << "PLAY" << 103 << "IMGPLING"
        << true << true << 132.0 << "0 : -10"
        << "音楽ＣＤ 5";
    QTest::newRow("CD name on every tick, any mode")
        << 524 << Device {"CDAudio", 0, 0, 0, 0, 12} << "WAIT" << 105 << "IMGPLNO" << false << false
        << 500.0 << "9 : 9"
        << "音楽ＣＤ 12";
    // Only the exact spelling "CDAudio" counts as a CD, so the file label keeps its name here.
    QTest::newRow("device type case counts")
        << 524 << Device {"cdaudio", 0, 0, 0, 0, 12} << "WAIT" << 105 << "IMGPLNO" << false << false
        << 500.0 << "9 : 9"
        << "song.wav";
}

void TestPoller::modes()
{
    QFETCH(int, mode);
    QFETCH(Device, device);
    QFETCH(QString, word);
    QFETCH(int, icon);
    QFETCH(QString, front);
    QFETCH(bool, animating);
    QFETCH(bool, armed);
    QFETCH(double, bar);
    QFETCH(QString, elapsed);
    QFETCH(QString, file);

    TestWindow t;
    FRMZORVI &frm = *t.frm;
    t.setPlaylist(3, ".CDA");
    // From here to the start of TIMANI the window gets the start values that the rows call
    // unchanged.
    frm.SPNBAR->setWidthTwips(500);
    frm.state.setPositionMs((9 * 60 + 9) * 1000);  // "9 : 9"
    frm.state.setFileName("song.wav");
    frm.IMGPLING->raise();
    frm.TIMANI->start();
    frm.mci().setDeviceType(device.type);
    frm.mci().setTrack(device.track);
    t.device->modeValue = mode;
    t.device->positionValue = device.position;
    t.device->lengthValue = device.length;
    t.device->trackPositionValue = device.trackPosition;
    t.device->trackLengthValue = device.trackLength;
    // Emptied last, so that the check for STOP below sees the tick's own commands only.
    t.device->journal.clear();

    frm.TIMMODE_Timer();

    QCOMPARE(frm.LBLMODE->text(), word);
    QCOMPARE(frm.windowIconNumber(), icon);
    QCOMPARE(frontPicture(frm), front);
    QCOMPARE(frm.TIMANI->isActive(), animating);
    QCOMPARE(frm.state.DONEMODE, armed);
    QCOMPARE(frm.barWidthTwips(), bar);
    QCOMPARE(frm.LBLPOS->text(), elapsed);
    QCOMPARE(frm.LBLFILE->text(), file);
    QVERIFY(!frm.LBLTIME->text().isEmpty());
    // A change of entry begins with STOP, so its absence shows that the tick did not advance.
    QVERIFY2(!t.device->journal.contains("STOP"), "a playing track inside its range moves nowhere");
}

void TestPoller::nowNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("nowNum");
    // Halves go to the even neighbour, which is why 6.5 falls to 6 while 7.5 rises to 8.
    QTest::newRow("6.5 to 6") << "6.5" << 6;
    QTest::newRow("7.5 to 8") << "7.5" << 8;
    QTest::newRow("05") << "05" << 5;
}

void TestPoller::nowNumber()
{
    QFETCH(QString, number);
    QFETCH(int, nowNum);
    TestWindow t;
    t.frm->state.setCurrentNumber(number);
    t.device->modeValue = mci::ModePlaying;
    t.device->lengthValue = 1000;
    t.frm->TIMMODE_Timer();
    QCOMPARE(int(t.frm->state.NOWNUM), nowNum);
}

void TestPoller::lastCdTrackEndingWraps()
{
    TestWindow t;
    FRMZORVI &frm = *t.frm;
    frm.state.clearPlaylist();
    for (const char *path : {"D:\\Track01.CDA", "D:\\Track02.CDA", "D:\\Track03.CDA"})
        frm.state.appendEntry(path, path);
    // Playlist indexes start at 0 and CD tracks at 1, so entry 2, the last of three, is track 3.
    frm.state.setCurrentNumber("2");
    frm.mci().setDeviceType("CDAudio");
    frm.mci().setTrack(3);
    t.device->modeValue = mci::ModePlaying;
    // The track ends at 2000 + 1000 = 3000, exactly the position set below: reaching the end is
    // enough, without passing it.
    t.device->trackPositionValue = 2000;
    t.device->trackLengthValue = 1000;
    t.device->positionValue = 3000;
    t.device->journal.clear();

    frm.TIMMODE_Timer();

    QCOMPARE(frm.LBLNUM->text(), QString("0"));
    // The poller's own reads of the track length come first.
    const QStringList sent = t.device->journal.mid(t.device->journal.indexOf("STOP"));
    // A CD opens without a file name, and its track is chosen after the OPEN. The comparison is
    // case-sensitive, so this path's "Play" is distinct from the "PLAY" of other paths.
    QCOMPARE(sent,
             QStringList({"STOP", "CLOSE", "CLOSE", "DeviceType=CDAudio", "OPEN", "Track=1",
                          "TimeFormat=0", "TrackLength?", "Play"}));
    QCOMPARE(frm.mci().track(), 1);
}

void TestPoller::animationTimerKeepsItsCountdown()
{
    TestWindow t;
    t.device->modeValue = mci::ModePlaying;
    t.device->lengthValue = 1000;
    t.frm->TIMANI->start();
    QTest::qWait(150);  // a part of the 500 ms countdown runs out
    t.frm->TIMMODE_Timer();
    QVERIFY(t.frm->TIMANI->isActive());
    // About 500 - 150 = 350 ms should be left; a restarted timer would show nearly 500. The limit
    // of 400 leaves room for timer inaccuracy.
    QVERIFY2(t.frm->TIMANI->remainingTime() <= 400, "the poller restarted TIMANI's countdown");
}

void TestPoller::steadyTicksChangeNothingOnScreen_data()
{
    QTest::addColumn<int>("mode");
    // 0 keeps the letters still, so the playing row can expect no repaint even though the
    // animation handler runs too.
    QTest::addColumn<int>("anime");
    QTest::newRow("not open") << int(mci::ModeNotOpen) << 1;
    QTest::newRow("stopped") << int(mci::ModeStopped) << 1;
    QTest::newRow("paused") << int(mci::ModePaused) << 1;
    QTest::newRow("playing, letters still, same second") << int(mci::ModePlaying) << 0;
}

// A tick that finds what the last one found writes nothing again: no
// picture restacked, no caption or icon set, so nothing is painted.
void TestPoller::steadyTicksChangeNothingOnScreen()
{
    QFETCH(int, mode);
    QFETCH(int, anime);
    TestWindow t;
    FRMZORVI &frm = *t.frm;
    t.setPlaylist(3);
    frm.ANIME = anime;
    t.device->modeValue = mode;
    t.device->positionValue = 61000;
    t.device->lengthValue = 200000;
    // Hidden widgets get no paint events, so the test would prove nothing without a window on
    // screen.
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    // The animation handler runs only while its timer is active, as it would by itself. Handling
    // events at once brings out any repaint the tick asked for.
    const auto tick = [&frm] {
        frm.TIMMODE_Timer();
        if (frm.TIMANI->isActive())
            frm.TIMANI_Timer();
        QCoreApplication::processEvents();
    };
    // The first tick really does change the window, so its paints must be over before counting
    // starts.
    tick();
    QTest::qWait(50);  // the first tick's paints
    // The clock's minute may turn meanwhile and repaint its label: then once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString clock = frm.LBLTIME->text();
        // A new counter for each attempt, so that a repaint of the clock in a discarded attempt is
        // not carried over.
        ScreenChanges changes;
        for (int i = 0; i < 3; ++i)
            tick();
        QTest::qWait(50);
        // A changed clock text makes this attempt's repaints legitimate, so they are not judged.
        if (frm.LBLTIME->text() != clock)
            continue;
        QVERIFY2(changes.seen.isEmpty(), qPrintable(changes.seen.join(u", ")));
        return;
    }
    QFAIL("the clock kept turning");
}

void TestPoller::iconIsProgramIconUntilFirstTick()
{
    TestWindow t;
    QCOMPARE(t.frm->windowIconNumber(), 0);
    // Number 0 does not mean that the icon is missing: the window must still have one to show.
    QVERIFY(!t.frm->windowIcon().isNull());
    t.frm->TIMMODE_Timer();
    QCOMPARE(t.frm->windowIconNumber(), 105);
}

// The clock reads the local time once a minute; its text must still turn at
// the minute, in a zone half an hour off the hour too, and follow the system
// clock when it is set back.
void TestPoller::clockFollowsTheMinute()
{
    // Restored however the test ends: a failed comparison returns early.
    const auto restoreZone = qScopeGuard([savedZone = qgetenv("TZ")] {
        // A null value means that TZ was not set at all. That differs from an empty TZ, so the
        // variable is removed instead of being set to nothing.
        if (savedZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedZone);
        // The C library keeps the zone it last read, so it has to be told to read TZ again after a
        // change.
        tzset();
    });
    qputenv("TZ", "Asia/Kolkata");  // UTC+05:30
    tzset();
    struct Step
    {
        const char *utc;
        const char *shown;
    };
    // The order matters, since each step meets what the clock remembered from the one before.
    // 04:29:59.999 UTC is still 09:59 in this zone, and one millisecond later it is 10:00.
    const Step steps[] = {
        {"2026-12-13T04:29:59.500Z", "09:59"},
        {"2026-12-13T04:29:59.999Z", "09:59"},
        {"2026-12-13T04:30:00.000Z", "10:00"},
        {"2026-12-13T04:30:59.000Z", "10:00"},
        {"2026-12-13T04:28:10.000Z", "09:58"},  // set back
        {"2026-12-13T04:28:50.000Z", "09:58"},
        {"2026-12-14T04:28:50.000Z", "09:58"},  // a day later
        {"2026-12-14T04:29:00.000Z", "09:59"},
    };
    // One clock serves all the steps; a new one for each would never test its remembered minute.
    poller::MinuteClock clock;
    for (const Step &step : steps) {
        // The format with milliseconds is needed to keep the .999 that sits just before the turn.
        const QDateTime at
            = QDateTime::fromString(QString::fromLatin1(step.utc), Qt::ISODateWithMs);
        QCOMPARE(clock.text(at.toMSecsSinceEpoch()), QString::fromLatin1(step.shown));
    }
}

QTEST_MAIN(TestPoller)
#include "tst_poller.moc"

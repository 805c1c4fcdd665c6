/*
 * Calls the window's click, timer and Done handlers against a scripted device and compares the
 * commands it journals as exact, ordered text. The table tests set up a playlist and a current
 * number, empty the journal with takeJournal() so that set-up traffic does not count, act once,
 * then check the journal and the number label. Where a result arrives through the event loop, the
 * tests poll for it with the QTRY_ macros. Tests of the window build their own TestWindow, so no
 * state passes between them; keypadRules needs no window, as it checks plain functions.
 */
#include "player/keypad.h"
#include "tests/support/testwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QEventLoop>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Moving through the playlist: what each path sends to the device, the
// advance latch, the deferred reload and the keypad.
class TestPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds a data slot by its name, the test's name plus "_data", so the two must be
    // renamed together.
    void paths_data();
    void paths();
    void done_data();
    void done();
    void doneFailureShowsErrorNumber();
    void reloadWaitsForAFilledPlaylist();
    void keypadRules_data();
    void keypadRules();
    void pageButtons();
    void pageThreeWithTwelveEntries();
    void fullPlayThroughWithRealDone();
    void whatComesDuringASlowOpenRunsAfterItInOrder();
};

namespace {

// The last CLOSE belongs to the opening step: "hidden play" sends it alone before its open, while
// a reload on an empty playlist gets no further than the first two.
const QStringList kChange = {"STOP", "CLOSE", "CLOSE"};

// n is the zero-based playlist index and also the file's number: openWave(2) expects
// FileName=/m/2.WAV. The read of the length is journaled too, so its place in the order counts.
QStringList openWave(int n)
{
    return {"DeviceType=WAVEAUDIO", QStringLiteral("FileName=/m/%1.WAV").arg(n), "OPEN",
            "TimeFormat=0", "Length?"};
}

using Action = std::function<void(FRMZORVI &)>;

}  // namespace

// The metatype declaration must stand at global scope, outside the unnamed namespace, and before
// addColumn and QFETCH use the type.
Q_DECLARE_METATYPE(Action)

void TestPlayback::paths_data()
{
    QTest::addColumn<QString>("number");  // before the action; the playlist has 3 entries
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<QString>("numberAfter");

    QTest::newRow("number button 1") << "0" << Action([](FRMZORVI &f) { f.CMDNUM_Click(1); })
                                     << kChange + openWave(1) + QStringList {"PLAY"} << "1";
    QTest::newRow("next") << "0" << Action([](FRMZORVI &f) {
        bool cancel = false;
        f.MCIZORVI_NextClick(cancel);
    }) << kChange + openWave(1) + QStringList {"PLAY"}
                          << "1";
    // 2 + 1 = 3 is past the last index of three entries, so the number returns to 0.
    QTest::newRow("next on the last wraps") << "2" << Action([](FRMZORVI &f) {
        bool cancel = false;
        f.MCIZORVI_NextClick(cancel);
    }) << kChange + openWave(0) + QStringList {"PLAY"}
                                            << "0";
    QTest::newRow("previous on 0 goes to the last") << "0" << Action([](FRMZORVI &f) {
        bool cancel = false;
        f.MCIZORVI_PrevClick(cancel);
    }) << kChange + openWave(2) + QStringList {"PLAY"}
                                                    << "2";
    // No PLAY at the end: the entry is opened again and left ready at the same number.
    QTest::newRow("stop button reopens unplayed") << "1" << Action([](FRMZORVI &f) {
        bool cancel = false;
        f.MCIZORVI_StopClick(cancel);
    }) << kChange + openWave(1) << "1";
    // This path skips the STOP and the first CLOSE of a normal change and begins with the opening
    // step.
    QTest::newRow("hidden play") << "1" << Action([](FRMZORVI &f) { f.MNUPLAYING_Click(); })
                                 << QStringList {"CLOSE"} + openWave(1) + QStringList {"PLAY"}
                                 << "1";
    QTest::newRow("hidden stop") << "1" << Action([](FRMZORVI &f) { f.MNUSTOP_Click(); })
                                 << QStringList {"CLOSE"} << "1";
    // The device stays open here, so a lone PLAY is enough and nothing is loaded again.
    QTest::newRow("replay picture")
        << "1" << Action([](FRMZORVI &f) { f.IMGPLRE_Click(); }) << QStringList {"PLAY"} << "1";
    QTest::newRow("deferred reload") << "1" << Action([](FRMZORVI &f) {
        f.state.LOADFLAG = 1;
        f.TIMINIT_Timer();
    }) << kChange + openWave(1) << "1";
    QTest::newRow("reload without request does nothing")
        << "1" << Action([](FRMZORVI &f) { f.TIMINIT_Timer(); }) << QStringList {} << "1";
    // Index 7 does not exist among three entries. The close and the PLAY are still sent and the
    // label takes the 7; just the open is left out.
    QTest::newRow("pick beyond the end opens nothing")
        << "0" << Action([](FRMZORVI &f) { f.CMDNUM_Click(7); }) << kChange + QStringList {"PLAY"}
        << "7";
}

void TestPlayback::paths()
{
    QFETCH(QString, number);
    QFETCH(Action, action);
    QFETCH(QStringList, journal);
    QFETCH(QString, numberAfter);
    TestWindow t;
    t.setPlaylist(3);
    t.frm->state.setCurrentNumber(number);
    t.takeJournal();
    action(*t.frm);
    QCOMPARE(t.takeJournal(), journal);
    QCOMPARE(t.frm->LBLNUM->text(), numberAfter);
}

void TestPlayback::done_data()
{
    QTest::addColumn<int>("notifyCode");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<int>("nowNum");
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<QString>("numberAfter");
    QTest::addColumn<bool>("armedAfter");

    // NOWNUM 0 gives 0 + 1 = 1. The advance also drops the latch, so a second completion cannot
    // skip an entry.
    QTest::newRow("finished entry advances")
        << 1 << true << 0 << kChange + openWave(1) + QStringList {"PLAY"} << "1" << false;
    QTest::newRow("last entry wraps to 0")
        << 1 << true << 2 << kChange + openWave(0) + QStringList {"PLAY"} << "0" << false;
    QTest::newRow("beyond the end wraps to 0")
        << 1 << true << 9 << kChange + openWave(0) + QStringList {"PLAY"} << "0" << false;
    QTest::newRow("disarmed does nothing") << 1 << false << 0 << QStringList {} << "5" << false;
    // Codes other than success leave the latch armed, so the true completion can still advance
    // later.
    QTest::newRow("superseded does nothing") << 2 << true << 0 << QStringList {} << "5" << true;
    QTest::newRow("aborted does nothing") << 4 << true << 0 << QStringList {} << "5" << true;
}

// The advance counts from NOWNUM, whatever the current number says now.
void TestPlayback::done()
{
    QFETCH(int, notifyCode);
    QFETCH(bool, armed);
    QFETCH(int, nowNum);
    QFETCH(QStringList, journal);
    QFETCH(QString, numberAfter);
    QFETCH(bool, armedAfter);
    TestWindow t;
    t.setPlaylist(3);
    // "5" differs from the rows' NOWNUM values. Counting from it would give 6, which wraps to 0,
    // and the first row, which expects 1, would fail.
    t.frm->state.setCurrentNumber("5");
    t.frm->state.DONEMODE = armed;
    t.frm->state.NOWNUM = qint16(nowNum);
    t.takeJournal();
    t.frm->MCIZORVI_Done(notifyCode);
    QCOMPARE(t.takeJournal(), journal);
    QCOMPARE(t.frm->LBLNUM->text(), numberAfter);
    QCOMPARE(t.frm->state.DONEMODE, armedAfter);
    QVERIFY(t.prompts.asked.isEmpty());
}

void TestPlayback::doneFailureShowsErrorNumber()
{
    TestWindow t;
    t.setPlaylist(2);
    t.frm->CMDNUM_Click(0);
    t.device->failPlay(270);
    // Polled, because the message may appear only once events have run.
    QTRY_COMPARE(t.prompts.asked, QStringList({"|270"}));
    QCOMPARE(t.prompts.styles.value(0), Prompts::Style::Ok);
}

void TestPlayback::reloadWaitsForAFilledPlaylist()
{
    TestWindow t;
    t.frm->state.LOADFLAG = 1;
    // Armed beforehand to show that a reload disarms the latch even when there is nothing to load.
    t.frm->state.DONEMODE = true;
    t.frm->TIMINIT_Timer();
    t.frm->TIMINIT_Timer();
    QCOMPARE(t.takeJournal(), kChange.mid(0, 2) + kChange.mid(0, 2));
    // The request survives both ticks, which is what lets a later tick load once entries exist.
    QCOMPARE(t.frm->state.LOADFLAG, quint8(1));
    QVERIFY(!t.frm->state.DONEMODE);

    t.setPlaylist(12);
    t.frm->state.setCurrentNumber("0");
    t.frm->TIMINIT_Timer();
    QCOMPARE(t.takeJournal(), kChange + openWave(0));
    QCOMPARE(t.frm->state.LOADFLAG, quint8(0));
    QVERIFY(t.frm->CMDUP10->isEnabled());  // MNUMCMD ran
}

void TestPlayback::keypadRules_data()
{
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("numbersEnabled");  // CMDNUM0 .. CMDNUM(n-1)
    QTest::addColumn<bool>("pageButtons");  // by MNUMCMD
    // The range crosses both edges. r = -3 and r = 0 enable no number, r = 10 enables all ten
    // without page buttons, and r = 11 is the first value to turn those on.
    for (int r = -3; r <= 14; ++r)
        QTest::addRow("r=%d", r) << r << std::clamp(r, 0, 10) << (r >= 11);
}

void TestPlayback::keypadRules()
{
    QFETCH(int, r);
    QFETCH(int, numbersEnabled);
    QFETCH(bool, pageButtons);
    keypad::NumberStates expected {};
    for (int k = 0; k < numbersEnabled; ++k)
        expected[k] = true;
    QCOMPARE(keypad::pageNumberStates(r), expected);
    const keypad::States states = keypad::commandStates(r);
    QCOMPARE(states.numbers, expected);
    QCOMPARE(states.pageUp, pageButtons);
    QCOMPARE(states.pageDown, pageButtons);
}

namespace {
// The first and last captions stand for the whole page: page 3 reads "30-39".
QString captions(const FRMZORVI &f)
{
    return f.CMDNUM[0]->text() + u'-' + f.CMDNUM[9]->text();
}
int enabledNumbers(const FRMZORVI &f)
{
    return int(std::count_if(f.CMDNUM.begin(), f.CMDNUM.end(),
                             [](QAbstractButton *b) { return b->isEnabled(); }));
}
}  // namespace

void TestPlayback::pageButtons()
{
    TestWindow t;
    FRMZORVI &f = *t.frm;
    // At creation: no numbers, "+10" off, "-10" on; "-10" clamps at page 0.
    QCOMPARE(enabledNumbers(f), 0);
    QVERIFY(!f.CMDUP10->isEnabled());
    QVERIFY(f.CMDD10->isEnabled());
    f.CMDD10_Click();
    QCOMPARE(f.state.TENS, qint16(0));
    QCOMPARE(captions(f), QString("0-9"));

    t.setPlaylist(11);
    f.module1.MNUMCMD();
    QCOMPARE(enabledNumbers(f), 10);
    QVERIFY(f.CMDUP10->isEnabled() && f.CMDD10->isEnabled());

    // Eleven entries leave 11 - 10 = 1 for page 1, hence only its first button is enabled.
    f.CMDUP10_Click();
    QCOMPARE(captions(f), QString("10-19"));
    QCOMPARE(enabledNumbers(f), 1);
    QVERIFY(f.CMDNUM[0]->isEnabled());
    QVERIFY(f.CMDUP10->isEnabled() && f.CMDD10->isEnabled());

    // Paging is not bounded by the playlist: page 2 lies wholly past 11 entries and is still
    // shown, with its numbers off.
    f.CMDUP10_Click();
    QCOMPARE(captions(f), QString("20-29"));
    QCOMPARE(enabledNumbers(f), 0);

    // Seven more presses go from page 2 to page 9, the last one, where "+10" switches itself off.
    for (int i = 0; i < 7; ++i)
        f.CMDUP10_Click();
    QCOMPARE(captions(f), QString("90-99"));
    QVERIFY(!f.CMDUP10->isEnabled());

    // At page 9 with "+10" enabled by MNUMCMD, a press changes nothing.
    t.setPlaylist(101);
    // 101 entries leave 101 - 90 = 11 from page 9 on, the fewest for which commandStates() turns
    // the page buttons on.
    f.module1.MNUMCMD();
    QVERIFY(f.CMDUP10->isEnabled());
    f.CMDUP10_Click();
    QCOMPARE(f.state.TENS, qint16(9));
    QCOMPARE(captions(f), QString("90-99"));

    for (int i = 0; i < 9; ++i)
        f.CMDD10_Click();
    QCOMPARE(captions(f), QString("0-9"));
    QVERIFY(f.CMDUP10->isEnabled());
    QVERIFY(!f.CMDD10->isEnabled());
    QCOMPARE(enabledNumbers(f), 10);

    // Number button 0 on page 1 plays entry 10.
    f.CMDUP10_Click();
    // click() goes through the real button and does nothing on a disabled one, so this also proves
    // the button's connection. The entry is 1 * 10 + 0.
    f.CMDNUM[0]->click();
    QCOMPARE(f.LBLNUM->text(), QString("10"));
}

void TestPlayback::pageThreeWithTwelveEntries()
{
    TestWindow t;
    FRMZORVI &f = *t.frm;
    t.setPlaylist(50);
    f.module1.MNUMCMD();
    for (int i = 0; i < 3; ++i)
        f.CMDUP10_Click();
    // The playlist shrinks while page 3 is showing. MNUMCMD keeps the page, and with 12 - 30 = -18
    // entries left it turns off the numbers and both page buttons.
    t.setPlaylist(12);
    f.module1.MNUMCMD();
    QCOMPARE(captions(f), QString("30-39"));
    QCOMPARE(enabledNumbers(f), 0);
    QVERIFY(!f.CMDUP10->isEnabled() && !f.CMDD10->isEnabled());
}

// Done from the control after the end of a play: the advance, then nothing
// until a tick sees the new entry play.
void TestPlayback::fullPlayThroughWithRealDone()
{
    TestWindow t;
    FRMZORVI &f = *t.frm;
    t.setPlaylist(2);
    f.CMDNUM_Click(1);
    f.TIMMODE_Timer();  // sees 526: NOWNUM 1, armed
    QVERIFY(f.state.DONEMODE);
    t.takeJournal();
    t.device->finishPlay();
    // Entry 1 is the last of two, so the advance wraps to 0.
    QTRY_COMPARE(f.LBLNUM->text(), QString("0"));
    QCOMPARE(t.takeJournal(), kChange + openWave(0) + QStringList {"PLAY"});
    QVERIFY(!f.state.DONEMODE);

    // The stop button disarms: a late completion does not advance.
    f.TIMMODE_Timer();
    bool cancel = false;
    f.MCIZORVI_StopClick(cancel);
    // The tick above had armed the latch again at entry 0, so an advance here would show "1".
    f.MCIZORVI_Done(mci::NotifySuccessful);
    QCOMPARE(f.LBLNUM->text(), QString("0"));
}

// An open that waits for its file runs the event loop. The end of the play
// it cut short, a media key, and the timers' ticks that come meanwhile are
// held until the routine that opened has returned, then run one after
// another in the order they came; a timer that ticked twice runs once.
void TestPlayback::whatComesDuringASlowOpenRunsAfterItInOrder()
{
    TestWindow w;
    w.setPlaylist(3);
    w.frm->CMDNUM_Click(0);
    w.takeJournal();
    w.frm->state.LOADFLAG = 1;  // the next TIMINIT tick reloads

    // Stays -1 if the hook never runs, or if the comparison inside it fails: QCOMPARE there leaves
    // only the lambda, not the test.
    qsizetype journalWhenTheWaitEnded = -1;
    w.device->whileOpening = [&] {
        w.device->whileOpening = nullptr;
        w.frm->MCIZORVI->press(MMControl::Button::Next);
        const qsizetype before = w.device->journal.size();
        // Long enough for both 500 ms timers to tick twice.
        QEventLoop wait;
        QTimer::singleShot(1200, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        QCOMPARE(w.device->journal.size(), before);  // nothing ran inside the open
        journalWhenTheWaitEnded = before;
    };
    // Created before the click, so that it also counts the end of entry 0's play, which this click
    // cuts short.
    QSignalSpy done(&w.frm->mci(), &MciControl::Done);
    w.frm->CMDNUM_Click(1);
    // The click has returned, yet the aborted play's Done is still waiting for the event loop.
    QCOMPARE(done.size(), 0);
    QVERIFY(journalWhenTheWaitEnded >= 0);

    // The key press counts from the clicked entry, 1 + 1 = 2, and the reload then opens that same
    // entry without a PLAY.
    const QStringList afterwards = kChange + openWave(1) + QStringList {"PLAY"}  // the click
        + kChange + openWave(2) + QStringList {"PLAY"}  // the media key's next
        + kChange + openWave(2);  // the deferred reload, once
    // Reads the journal in place: the macro evaluates its expression repeatedly, and takeJournal()
    // would empty it between tries.
    QTRY_COMPARE_WITH_TIMEOUT(w.device->journal, afterwards, 5000);
    // The plays of entries 0, 1 and 2, each cut short by the next stop.
    QTRY_COMPARE(done.size(), 3);
    // An aborted code does not advance, so these three late notifications add no further change of
    // entry.
    for (const QList<QVariant> &notify : done)
        QCOMPARE(notify.first().toInt(), int(mci::NotifyAborted));
    QCOMPARE(w.frm->state.LOADFLAG, quint8(0));
}

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"

/*
 * Drives a main window on a scripted device through its timer handler, menu actions and mouse
 * events, then compares the visible letters, caption, prompts, stored settings and device journal
 * with expected values. A test with a _data partner runs once per row and fetches its columns by
 * name. Each run builds its own TestWindow, so neither settings nor animation state carry over.
 * The animation advances only where a test calls TIMANI_Timer, which lets a sequence be checked
 * one tick at a time.
 */
#include "tests/support/testwindow.h"

#include <QAction>
#include <QLabel>
#include <QTest>

// The title animation and window caption, the playlist count message and
// the double-click pick.
class TestCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void animationCycle();
    void noneDuringTheWalk();
    void animationCommandsStoreTheMode_data();
    void animationCommandsStoreTheMode();
    void captionWithoutAnimation();
    void playlistCount_data();
    void playlistCount();
    void doubleClickPick_data();
    void doubleClickPick();
};

namespace {
// Joins the letters in array order. It asks isHidden rather than isVisible because a label in a
// window that has not been shown is never visible, though it may well not be hidden.
QString lettersShown(const FRMZORVI &f)
{
    QString shown;
    for (QLabel *letter : f.LBLANIMU)
        if (!letter->isHidden())
            shown += letter->text();
    return shown;
}
}  // namespace

void TestCommands::animationCycle()
{
    TestWindow t;
    FRMZORVI &f = *t.frm;
    f.state.setCurrentNumber("5");
    f.state.setFileName("SONG.MID");
    // The window starts with "Z", so the first tick already gives "O". Ticks 1 to 4 walk to "I", 5
    // to 10 blink the word three times, and 11 and 12 go through blank back to "Z".
    const QStringList cycle = {"O", "R", "V", "I", "", "ZORVI", "", "ZORVI", "", "ZORVI", "", "Z"};
    // The second round proves that tick 12 restores the starting state: tick 13 must show "O"
    // again.
    for (int round = 0; round < 2; ++round) {
        for (int tick = 0; tick < cycle.size(); ++tick) {
            f.TIMANI_Timer();
            QVERIFY2(
                lettersShown(f) == cycle[tick],
                qPrintable(
                    QString("round %1 tick %2: %3").arg(round).arg(tick + 1).arg(lettersShown(f))));
        }
    }
    QCOMPARE(f.windowTitle(), QString("5番 -SONG.MID -ZORVIPlayer"));
}

void TestCommands::noneDuringTheWalk()
{
    TestWindow t;
    FRMZORVI &f = *t.frm;
    f.TIMANI_Timer();
    f.TIMANI_Timer();  // the walk has reached "R": FLASH1 2
    QCOMPARE(lettersShown(f), QString("R"));
    f.action("MNUANINO")->trigger();
    QCOMPARE(lettersShown(f), QString());
    f.TIMANI_Timer();
    QCOMPARE(lettersShown(f), QString());

    // Switching back on shows "Z" but keeps the place of the walk at "R". The next tick therefore
    // adds "V" beside "Z", and the one after replaces "V" with "I". "Z" goes only with the first
    // blank.
    f.action("MNUZORVI")->trigger();
    QCOMPARE(lettersShown(f), QString("Z"));
    f.TIMANI_Timer();
    QCOMPARE(lettersShown(f), QString("ZV"));
    f.TIMANI_Timer();
    QCOMPARE(lettersShown(f), QString("ZI"));
    for (const char *shown : {"", "ZORVI", "", "ZORVI", "", "ZORVI", ""}) {
        f.TIMANI_Timer();
        QCOMPARE(lettersShown(f), QString(shown));
    }
    f.TIMANI_Timer();  // the restart leaves "Z" alone
    QCOMPARE(lettersShown(f), QString("Z"));
}

void TestCommands::animationCommandsStoreTheMode_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("anime");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QString>("afterTick");
    QTest::newRow("ZORVIを点滅") << "MNUZORVI" << 1 << "Z"
                                 << "O";
    QTest::newRow("なし") << "MNUANINO" << 0 << ""
                          << "";
    QTest::newRow("再生ボタンが動く") << "MNUPLAY" << 2 << ""
                                      << "";
}

void TestCommands::animationCommandsStoreTheMode()
{
    QFETCH(QString, entry);
    QFETCH(int, anime);
    QFETCH(QString, letters);
    QFETCH(QString, afterTick);
    TestWindow t;
    t.frm->action(entry)->trigger();
    QCOMPARE(int(t.frm->ANIME), anime);
    QCOMPARE(lettersShown(*t.frm), letters);
    for (const char *name : {"MNUZORVI", "MNUPLAY", "MNUANINO"})
        QCOMPARE(t.frm->action(name)->isChecked(), entry == QLatin1String(name));
    // Reads through a second store on the same folder, so the value cannot come merely from the
    // window's own store object.
    QCOMPARE(SettingsStore(t.configDir.path()).read(u"REGZORVI", u"SET", u"ANIME"),
             QString::number(anime));
    t.frm->TIMANI_Timer();
    QCOMPARE(lettersShown(*t.frm), afterTick);
}

void TestCommands::captionWithoutAnimation()
{
    TestWindow t;
    // Must be written before Form_Load, which takes up the mode. With animation on, the tick below
    // would turn "Z" into "O"; here "Z" stays.
    t.store.write(u"REGZORVI", u"SET", u"ANIME", "0");
    t.frm->Form_Load("/m/a.wav");
    t.frm->state.setCurrentNumber("05");
    t.frm->TIMANI_Timer();
    QCOMPARE(t.frm->windowTitle(), QString("05番 -ファイル指定起動 -ZORVIPlayer"));
    QCOMPARE(lettersShown(*t.frm), QString("Z"));
}

void TestCommands::playlistCount_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("message");
    // An empty playlist has a sentence of its own instead of a count of 0.
    QTest::newRow("empty") << 0 << "システム|曲は選択されていません。";
    QTest::newRow("one") << 1 << "システム|1曲選択されています。";
    QTest::newRow("twelve") << 12 << "システム|12曲選択されています。";
}

void TestCommands::playlistCount()
{
    QFETCH(int, entries);
    QFETCH(QString, message);
    TestWindow t;
    t.setPlaylist(entries);
    t.frm->action("GETNUM")->trigger();
    QCOMPARE(t.prompts.asked, QStringList {message});
}

void TestCommands::doubleClickPick_data()
{
    QTest::addColumn<bool>("fullPaths");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("journal");
    // The journal of a whole start of entry 3: the old device is stopped and closed before the new
    // type and file are set, and PLAY comes last.
    const QStringList play3
        = {"STOP",         "CLOSE",   "CLOSE", "DeviceType=WAVEAUDIO", "FileName=/m/3.WAV", "OPEN",
           "TimeFormat=0", "Length?", "PLAY"};
    QTest::newRow("names, yes") << false << int(Prompts::Yes) << "3" << play3;
    // Declining leaves the number at the "1" set beforehand and sends nothing to the device.
    QTest::newRow("names, no") << false << int(Prompts::No) << "1" << QStringList {};
    QTest::newRow("full paths, yes") << true << int(Prompts::Yes) << "3" << play3;
}

void TestCommands::doubleClickPick()
{
    QFETCH(bool, fullPaths);
    QFETCH(int, answer);
    QFETCH(QString, number);
    QFETCH(QStringList, journal);
    TestWindow t;
    FRMZORVI &f = *t.frm;
    t.setPlaylist(5);
    f.state.setCurrentNumber("1");
    if (fullPaths)
        f.action("MNUFULL")->trigger();
    QListWidget *list = fullPaths ? f.LSTPATH : f.LSTFILE;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Drops what setting up and showing the window recorded, so the final comparison sees only the
    // effect of the clicks.
    t.takeJournal();
    t.prompts.answers << answer;

    const QRect entry = list->visualItemRect(list->item(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, entry.center());

    // Comparing the whole list allows two prompts for click and double click together, in this
    // order. Index 1 below is the second, the yes/no question.
    QCOMPARE(t.prompts.asked,
             QStringList({"リスト|ファイルナンバーは3番です。",
                          "ZORVI再生|3番を再生します。いいですか。"}));
    QCOMPARE(t.prompts.styles.value(1), Prompts::Style::YesNoQuestion);
    QCOMPARE(int(f.ASK), answer);
    QCOMPARE(f.LBLNUM->text(), number);
    QCOMPARE(t.takeJournal(), journal);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"

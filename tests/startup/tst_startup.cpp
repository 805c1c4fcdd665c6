/*
 * Drives the main window and the splash window the way a start of the player does and compares the
 * outcome with literal expectations. The window tests build a fresh TestWindow and arrange what
 * the code will read: settings in its store, a playlist, scripted prompt answers. They then call
 * Form_Load, a click handler or a menu action, and check the widgets, the stored settings and the
 * journal of commands sent to the device. Order matters, since the store has to be filled before
 * the code that reads it runs. Lists read in the background and windows deleted later are awaited
 * through the event loop.
 */
#include "startup/commandline.h"
#include "startup/frmstart.h"
#include "tests/support/files.h"
#include "tests/support/testwindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

// The main window's load step, the playlist memories it works with, the
// splash window's sequence and the close step.
class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs these slots in the order of declaration. A slot ending in _data is not a test:
    // it fills the table for the slot of the same name, which then runs once for each row.
    void load_data();
    void load();
    void memoryCaptionsAtLoad();
    void saveMemory_data();
    void saveMemory();
    void saveAfterCommandLineStart();
    void startWithAList_data();
    void startWithAList();
    void memorySavedFromALongList();
    void loadMemoryKeepsNumber();
    void memoryEntriesActOnTheirMemory_data();
    void memoryEntriesActOnTheirMemory();
    void startupChoice_data();
    void startupChoice();
    void closeStopsAndClosesDevice();
    void splashSequence();
    void splashClosedEarlyHandsNothingOver();
    void versionShown();
    void soundfontLoadedAheadOnlyForMidi_data();
    void soundfontLoadedAheadOnlyForMidi();
};

namespace {

using Store = QList<QStringList>;  // {application, section, key, text}

// The journal lines expected when one wave file is opened, from the device type to the length
// query. The path goes in unchanged, so a name with spaces is compared as one string.
QStringList openWave(const QString &path)
{
    return {"DeviceType=WAVEAUDIO", "FileName=" + path, "OPEN", "TimeFormat=0", "Length?"};
}

// MAUTOSTART: MSTART (its own CLOSE and the opening), MPOSITION, MNUMCMD, PLAY.
QStringList autostart(const QStringList &opening)
{
    // The time format and length query stand here a second time on purpose: with a wave file they
    // follow those of openWave. With an empty opening the result is CLOSE, TimeFormat=0, Length?,
    // PLAY, which is a start that opens nothing and still plays.
    return QStringList {"CLOSE"} + opening + QStringList {"TimeFormat=0", "Length?", "PLAY"};
}

// Each entry needs all four strings, since they are indexed without a check. Has to run before the
// code under test reads the settings.
void writeStore(SettingsStore &settings, const Store &store)
{
    for (const QStringList &entry : store)
        settings.write(entry[0], entry[1], entry[2], entry[3]);
}

// Memory 2 with two entries and a name. The number in the section names is the memory, the key is
// the position in the list, and path and shown name are kept in parallel sections.
const Store kMemory2 = {
    {"REGMUSIC", "PATH2", "0", "/m/一.wav"}, {"REGMUSIC", "PATH2", "1", "/m/二.wav"},
    {"REGMUSIC", "FILE2", "0", "一.wav"},    {"REGMUSIC", "FILE2", "1", "二.wav"},
    {"REGMUSIC", "DATA2", "NAME", "二つ"},
};

}  // namespace

// The first two columns are the input, the others the expected state. sizeEntry and startupEntry
// name the one menu entry of their group that has to be checked afterwards.
void TestStartup::load_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("sizeEntry");
    QTest::addColumn<QString>("startupEntry");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("journal");
    QTest::addColumn<int>("anime");

    QTest::newRow("empty store") << Store {} << ""
                                 << "MNUBIG"
                                 << "MNUSTNO" << QStringList {} << QStringList {} << 1;
    QTest::newRow("size NOMAL") << Store {{"REGZORVI", "SET", "SIZE", "NOMAL"}} << ""
                                << "MNUNOMAL"
                                << "MNUSTNO" << QStringList {} << QStringList {} << 1;
    QTest::newRow("size SMALL") << Store {{"REGZORVI", "SET", "SIZE", "SMALL"}} << ""
                                << "MNUSMALL"
                                << "MNUSTNO" << QStringList {} << QStringList {} << 1;
    // The stored value is matched with its case: "small" is not SMALL and gives the same size as
    // an empty store.
    QTest::newRow("size small in lower case") << Store {{"REGZORVI", "SET", "SIZE", "small"}} << ""
                                              << "MNUBIG"
                                              << "MNUSTNO" << QStringList {} << QStringList {} << 1;
    QTest::newRow("num 2 loads and plays memory 2")
        << kMemory2 + Store {{"regzorvi", "start", "num", "2"}} << ""
        << "MNUBIG"
        << "MNUUP2" << QStringList {"/m/一.wav", "/m/二.wav"} << autostart(openWave("/m/一.wav"))
        << 1;
    // The choice of memory 3 stays checked although it holds nothing, and PLAY is still sent, with
    // no OPEN before it.
    QTest::newRow("num 3 with memory 3 empty still autostarts")
        << Store {{"regzorvi", "start", "num", "3"}} << ""
        << "MNUBIG"
        << "MNUUP3" << QStringList {} << autostart({}) << 1;
    // 10 is the value the "none" entry stores, as startupChoice checks. Memory 2 is filled so that
    // a wrong load would show up in the paths.
    QTest::newRow("num 10 loads nothing")
        << kMemory2 + Store {{"regzorvi", "start", "num", "10"}} << ""
        << "MNUBIG"
        << "MNUSTNO" << QStringList {} << QStringList {} << 1;
    // A floating-point parser would accept 1e9, so this row pins that such text selects no memory.
    QTest::newRow("num not a number loads nothing")
        << kMemory2 + Store {{"regzorvi", "start", "num", "1e9"}} << ""
        << "MNUBIG"
        << "MNUSTNO" << QStringList {} << QStringList {} << 1;
    // The quotes remain part of the path, which therefore ends in a quote and not in .wav. The
    // expected journal has no OPEN.
    QTest::newRow("command line in quotes is kept whole")
        << Store {} << "\"/m/a b.wav\""
        << "MNUBIG"
        << "MNUSTNO" << QStringList {"\"/m/a b.wav\""} << autostart({}) << 1;
    // The command line is not split at spaces. The joined text still ends in .wav, so it is opened
    // as a single wave file.
    QTest::newRow("two words are one entry") << Store {} << "/m/a.wav /m/b.wav"
                                             << "MNUBIG"
                                             << "MNUSTNO" << QStringList {"/m/a.wav /m/b.wav"}
                                             << autostart(openWave("/m/a.wav /m/b.wav")) << 1;
    // Also expects MNUSTNO to be checked although 2 is stored, and load() verifies that the stored
    // 2 is left alone.
    QTest::newRow("command line wins over num 2")
        << kMemory2 + Store {{"regzorvi", "start", "num", "2"}} << "/m/x.wav"
        << "MNUBIG"
        << "MNUSTNO" << QStringList {"/m/x.wav"} << autostart(openWave("/m/x.wav")) << 1;
    QTest::newRow("ANIME 0") << Store {{"REGZORVI", "SET", "ANIME", "0"}} << ""
                             << "MNUBIG"
                             << "MNUSTNO" << QStringList {} << QStringList {} << 0;
    QTest::newRow("ANIME 2") << Store {{"REGZORVI", "SET", "ANIME", "2"}} << ""
                             << "MNUBIG"
                             << "MNUSTNO" << QStringList {} << QStringList {} << 2;
    // Text that is no number gives mode 1, the same as no stored value.
    QTest::newRow("ANIME not a number") << Store {{"REGZORVI", "SET", "ANIME", "abc"}} << ""
                                        << "MNUBIG"
                                        << "MNUSTNO" << QStringList {} << QStringList {} << 1;
}

void TestStartup::load()
{
    QFETCH(Store, store);
    QFETCH(QString, commandLine);
    QFETCH(QString, sizeEntry);
    QFETCH(QString, startupEntry);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, journal);
    QFETCH(int, anime);

    TestWindow t;
    writeStore(t.store, store);
    t.frm->Form_Load(commandLine);

    FRMZORVI &f = *t.frm;
    // Compares every entry of the group, so a second checked entry fails as well as a missing one.
    for (const char *entry : {"MNUSMALL", "MNUNOMAL", "MNUBIG"})
        QCOMPARE(f.action(entry)->isChecked(), sizeEntry == QLatin1String(entry));
    for (const char *entry : {"MNUSTNO", "MNUUP1", "MNUUP2", "MNUUP3"})
        QCOMPARE(f.action(entry)->isChecked(), startupEntry == QLatin1String(entry));
    QStringList loaded;
    for (int i = 0; i < f.LSTPATH->count(); ++i)
        loaded << f.LSTPATH->item(i)->text();
    QCOMPARE(loaded, paths);
    QCOMPARE(f.LSTFILE->count(), paths.size());
    // An entry from the command line is listed under this fixed caption and not under its file
    // name.
    if (!commandLine.isEmpty())
        QCOMPARE(f.LSTFILE->item(0)->text(), QString("ファイル指定起動"));
    QCOMPARE(t.takeJournal(), journal);
    QCOMPARE(int(f.ANIME), anime);
    // Whatever the stored mode, the animation menu and letters stay as created.
    QVERIFY(f.MNUZORVI->isChecked());
    QVERIFY(!f.LBLANIMU[0]->isHidden());
    QCOMPARE(f.LBLNUM->text(), QString("0"));
    // A load at start leaves no reload pending, unlike a memory chosen from the menu, which sets
    // the flag to 1.
    QCOMPARE(f.state.LOADFLAG, quint8(0));
    // The load reads "num" (or not at all) and never writes it.
    QString storedNum = "absent";
    for (const QStringList &entry : store)
        if (entry[2] == "num")
            storedNum = entry[3];
    QCOMPARE(t.store.read(u"regzorvi", u"start", u"num", QString("absent")), storedNum);
}

// Covers three cases: a stored name, a name stored empty for memory 2, and no name at all for
// memory 3. The last two both give the numbered default caption.
void TestStartup::memoryCaptionsAtLoad()
{
    TestWindow t;
    t.store.write(u"REGMUSIC", u"DATA1", u"NAME", "ロック & ポップ");
    t.store.write(u"REGMUSIC", u"DATA2", u"NAME", QString());
    t.frm->Form_Load(QString());
    QCOMPARE(t.frm->LIKEIT[0]->text(),
             QString("ロック && ポップ"));  // "&" shown, not an access key
    QCOMPARE(t.frm->MNUUP[0]->text(), QString("ロック && ポップ"));
    QCOMPARE(t.frm->LIKEIT[1]->text(), QString("お気に入り２"));
    QCOMPARE(t.frm->MNUUP[2]->text(), QString("お気に入り３"));
}

void TestStartup::saveMemory_data()
{
    QTest::addColumn<int>("confirm");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("caption");
    QTest::newRow("yes with a name") << int(Prompts::Yes) << "旅の曲" << true << "旅の曲";
    // Cancelling the name box does not cancel the save. The entries are written with an empty
    // name, and the caption falls back to the default.
    QTest::newRow("cancel in the name box") << int(Prompts::Yes) << "" << true << "お気に入り２";
    QTest::newRow("no") << int(Prompts::No) << "unused" << false << "お気に入り２";
}

void TestStartup::saveMemory()
{
    QFETCH(int, confirm);
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    QFETCH(QString, caption);
    TestWindow t;
    t.frm->Form_Load(QString());
    t.setPlaylist(3);
    // Saving must not rename the group now shown, so this text has to be unchanged at the end.
    t.frm->state.setGroupName("before");
    t.prompts.answers << confirm;
    t.prompts.typed << typed;

    t.frm->MNUSAVE_Click(2);

    // value() yields a default when the question was never asked, so a missing prompt fails the
    // comparison and does not stop the program on a bad index.
    QCOMPARE(t.prompts.asked.value(0), QString("ファイル|ファイルを保存します。"));
    QCOMPARE(t.prompts.styles.value(0), Prompts::Style::YesNo);
    if (saved)
        QCOMPARE(t.prompts.asked.value(1), QString("input|グループ名を入れてください。"));
    // A second store opened on the same folder shows that the save got as far as the folder, not
    // just into the window's own store.
    SettingsStore reread(t.configDir.path());
    QCOMPARE(reread.read(u"REGMUSIC", u"PATH2", u"2", QString("absent")),
             saved ? QString("/m/2.WAV") : QString("absent"));
    QCOMPARE(reread.read(u"REGMUSIC", u"DATA2", u"NAME", QString("absent")),
             saved ? typed : QString("absent"));
    QCOMPARE(t.frm->LIKEIT[1]->text(), caption);
    QCOMPARE(t.frm->MNUUP[1]->text(), caption);
    QCOMPARE(t.frm->LBLGROUP->text(), QString("before"));
    QVERIFY(t.takeJournal().isEmpty());
}

// No Yes/No answer is queued, so ScriptedPrompts answers Yes. The caption given to a command-line
// entry is saved as its name, next to the real path.
void TestStartup::saveAfterCommandLineStart()
{
    TestWindow t;
    t.frm->Form_Load("/m/曲.wav");
    t.prompts.typed << "cmd";
    t.frm->MNUSAVE_Click(1);
    QCOMPARE(t.store.read(u"REGMUSIC", u"FILE1", u"0"), QString("ファイル指定起動"));
    QCOMPARE(t.store.read(u"REGMUSIC", u"PATH1", u"0"), QString("/m/曲.wav"));
}

void TestStartup::startWithAList_data()
{
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QByteArray>("content");  // null: no file; empty: an empty list
    QTest::addColumn<QStringList>("paths");  // "@" stands for the list's folder
    QTest::addColumn<QStringList>("names");

    // Of the four lines only two become entries: the comment and the http address are left out.
    // The relative b.wav is resolved against the list's folder, while /m/a.wav stays as written.
    QTest::newRow("its entries, the first playing")
        << "list.m3u8" << QByteArray("#EXTM3U\nhttp://127.0.0.1:9/c.wav\nb.wav\n/m/a.wav\n")
        << QStringList {"@/b.wav", "/m/a.wav"} << QStringList {"b.wav", "a.wav"};
    // QByteArray("") is empty but not null, so startWithAList creates the file. The
    // default-constructed QByteArray of the next row is null and creates none.
    QTest::newRow("an empty list")
        << "empty.pls" << QByteArray("") << QStringList() << QStringList();
    QTest::newRow("a list that is not there is one entry")
        << "none.m3u" << QByteArray() << QStringList {"@/none.m3u"}
        << QStringList {"ファイル指定起動"};
    // The content "folder" is a marker for startWithAList to make a directory of that name. It is
    // not written anywhere.
    QTest::newRow("a folder named as a list is one entry")
        << "folder.pls" << QByteArray("folder") << QStringList {"@/folder.pls"}
        << QStringList {"ファイル指定起動"};
}

// The list is read off the window's thread; once read it is the playlist of
// a start with a file, its first entry opened and played. The start-up
// memory is not loaded, as for any command line.
void TestStartup::startWithAList()
{
    QFETCH(QString, listName);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    const QString list = dir.filePath(listName);
    if (content == "folder")
        QVERIFY(QDir().mkpath(list));
    else if (!content.isNull())
        QVERIFY(writeFile(list, content));
    // The temporary folder is known only now, so the placeholder in the expected paths is filled
    // in here, before the comparison.
    paths.replaceInStrings(QStringLiteral("@"), dir.path());

    TestWindow t;
    writeStore(t.store, kMemory2 + Store {{"regzorvi", "start", "num", "2"}});
    t.frm->Form_Load(list);
    // Form_Load returns before the list has been read. PLAY is the last command expected, so once
    // it appears the whole sequence can be compared.
    QTRY_VERIFY_WITH_TIMEOUT(t.device->journal.contains("PLAY"), 10000);

    QCOMPARE(t.frm->state.paths(), paths);
    QCOMPARE(t.frm->state.names(), names);
    const QString first = paths.value(0);
    // Taking over the list first sends STOP and CLOSE, then the usual autostart with its own
    // CLOSE. An opening is expected only when the first entry ends in .wav; for the empty list and
    // for the single .m3u or .pls entries none is.
    QCOMPARE(t.takeJournal(),
             QStringList({"STOP", "CLOSE"})
                 + autostart(first.endsWith(".wav") ? openWave(first) : QStringList {}));
    QCOMPARE(t.frm->LBLNUM->text(), QString("0"));
    QVERIFY(t.frm->action("MNUSTNO")->isChecked());
    QVERIFY(!t.frm->action("MNUUP2")->isChecked());
}

// A list has no cap of its own; a memory saved from it keeps entries 0 to 100.
void TestStartup::memorySavedFromALongList()
{
    QTemporaryDir dir;
    QByteArray content;
    // 150 entries lie well beyond the last one a memory keeps, so 100 has to be found in the store
    // and 101 must be absent.
    for (int n = 0; n < 150; ++n)
        content += QByteArray::number(n) + ".mid\r\n";
    QVERIFY(writeFile(dir.filePath("long.m3u"), content));
    TestWindow t;
    t.frm->Form_Load(dir.filePath("long.m3u"));
    // The list arrives later through the event loop; saving before that would store an incomplete
    // playlist.
    QTRY_COMPARE_WITH_TIMEOUT(t.frm->state.count(), 150, 10000);
    t.prompts.typed << "long";
    t.frm->MNUSAVE_Click(1);
    SettingsStore reread(t.configDir.path());
    QCOMPARE(reread.read(u"REGMUSIC", u"PATH1", u"100"), dir.filePath("100.mid"));
    QCOMPARE(reread.read(u"REGMUSIC", u"FILE1", u"100"), QString("100.mid"));
    QCOMPARE(reread.read(u"REGMUSIC", u"PATH1", u"101", QString("absent")), QString("absent"));
}

// Loading a memory replaces the nine entries by two but leaves the current number at 7, now past
// the end. It sets LOADFLAG, and the next TIMINIT tick does the reload and clears the flag.
void TestStartup::loadMemoryKeepsNumber()
{
    TestWindow t;
    writeStore(t.store, kMemory2);
    t.setPlaylist(9);
    t.frm->state.setCurrentNumber("7");
    t.frm->LIKEIT[1]->trigger();
    QCOMPARE(t.frm->LSTPATH->count(), 2);
    QCOMPARE(t.frm->LBLGROUP->text(), QString("二つ"));
    QCOMPARE(t.frm->state.LOADFLAG, quint8(1));
    QCOMPARE(t.frm->LBLNUM->text(), QString("7"));
    // The reload finds entry 7 missing: it closes the device and opens nothing.
    t.takeJournal();
    t.frm->TIMINIT_Timer();
    QCOMPARE(t.takeJournal(), QStringList({"STOP", "CLOSE", "CLOSE"}));
    QCOMPARE(t.frm->state.LOADFLAG, quint8(0));
}

void TestStartup::memoryEntriesActOnTheirMemory_data()
{
    QTest::addColumn<int>("memory");
    QTest::newRow("メモリー１ / お気に入り１") << 1;
    QTest::newRow("メモリー２ / お気に入り２") << 2;
    QTest::newRow("メモリー３ / お気に入り３") << 3;
}

// The save and load entries of each memory, chosen from the menu.
void TestStartup::memoryEntriesActOnTheirMemory()
{
    QFETCH(int, memory);
    TestWindow t;
    t.setPlaylist(2);
    t.prompts.typed << "群";
    t.frm->action(QStringLiteral("MNUSAVE%1").arg(memory))->trigger();
    // Checks all three memories, so that an entry wired to the wrong number is caught. For memory
    // 2, DATA1 and DATA3 must stay absent and DATA2 must hold the typed name.
    for (int n = 1; n <= 3; ++n) {
        QCOMPARE(
            t.store.read(u"REGMUSIC", QStringLiteral("DATA%1").arg(n), u"NAME", QString("absent")),
            n == memory ? QString("群") : QString("absent"));
    }
    // Replaces the playlist by an empty one, so the entries found after loading can only have come
    // from the memory.
    t.setPlaylist(0);
    t.frm->action(QStringLiteral("LIKEIT%1").arg(memory))->trigger();
    QCOMPARE(t.frm->LBLGROUP->text(), QString("群"));
    QCOMPARE(t.frm->state.path(1), QString("/m/1.WAV"));
    QCOMPARE(t.frm->state.name(1), QString("1.WAV"));
}

void TestStartup::startupChoice_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("num");
    QTest::newRow("データ－１") << "MNUUP1"
                                << "1";
    QTest::newRow("データ－２") << "MNUUP2"
                                << "2";
    QTest::newRow("データー３") << "MNUUP3"
                                << "3";
    QTest::newRow("なし") << "MNUSTNO"
                          << "10";
}

// Choosing a start-up memory only stores the number and moves the check mark. The playlist stays
// empty and the device gets no command, since the choice counts at the next start.
void TestStartup::startupChoice()
{
    QFETCH(QString, entry);
    QFETCH(QString, num);
    TestWindow t;
    t.frm->action(entry)->trigger();
    QCOMPARE(SettingsStore(t.configDir.path()).read(u"REGZORVI", u"START", u"NUM"), num);
    for (const char *name : {"MNUSTNO", "MNUUP1", "MNUUP2", "MNUUP3"})
        QCOMPARE(t.frm->action(name)->isChecked(), entry == QLatin1String(name));
    QCOMPARE(t.frm->LSTPATH->count(), 0);
    QVERIFY(t.takeJournal().isEmpty());
}

void TestStartup::closeStopsAndClosesDevice()
{
    TestWindow t;
    t.frm->show();
    // Drops whatever was recorded up to here, so that the next journal holds only what closing
    // sends.
    t.takeJournal();
    t.frm->close();
    QCOMPARE(t.takeJournal(), QStringList({"STOP", "CLOSE"}));
}

// The version as the splash and the Help menu show it.
void TestStartup::versionShown()
{
    QPointer<FRMSTART> splash = new FRMSTART([] {});
    // Without its timer the splash cannot advance while the label is read. It is never closed
    // here, so the test deletes it itself.
    splash->TIMCLOSE->stop();
    QCOMPARE(splash->LBLVer->text(), QString("２．５"));
    delete splash;
    TestWindow t;
    QCOMPARE(t.frm->action("MNUINERT")->text(), QString("ZORVIPlayer 2.50"));
}

void TestStartup::splashSequence()
{
    int handOvers = 0;
    QPointer<FRMSTART> splash = new FRMSTART([&] { ++handOvers; });
    splash->show();
    splash->TIMCLOSE->stop();  // the test ticks by hand
    QCOMPARE(splash->windowIcon().cacheKey() != 0, true);
    QCOMPARE(splash->IMGS1->pixmap().size(), QSize(320, 200));
    // Joins the last character of the name of each visible picture. Two pictures at once would
    // give a text such as "12", so comparing with one digit also proves the others hidden. Needs
    // the splash shown, since isVisible() is false for children of a hidden window.
    const auto shown = [&] {
        QString frames;
        for (QLabel *picture : {splash->IMGS1, splash->IMGS2, splash->IMGS3})
            frames += picture->isVisible() ? picture->objectName().right(1) : QString();
        return frames;
    };
    // Pictures after ticks 1 to 11: the first until tick 7, the second at 8, the third at 9, then
    // back through the second to the first. Ticks 12 to 24 are past the end of the list and take
    // the default "1".
    const QStringList expected = {"1", "1", "1", "1", "1", "1", "1", "2", "3", "2", "1"};
    for (int tick = 1; tick <= 24; ++tick) {
        splash->TIMCLOSE_Timer();
        QCOMPARE(shown(), expected.value(tick - 1, "1"));
    }
    // The 24 ticks so far must not hand over; the 25th does, exactly once. The splash is deleted a
    // little later, so the last check lets events run until the pointer is null.
    QCOMPARE(handOvers, 0);
    splash->TIMCLOSE_Timer();
    QCOMPARE(handOvers, 1);
    QTRY_VERIFY(splash.isNull());
}

// Waiting for the deletion comes before the count is checked: once the splash is gone, no later
// tick of its timer could still hand over.
void TestStartup::splashClosedEarlyHandsNothingOver()
{
    int handOvers = 0;
    QPointer<FRMSTART> splash = new FRMSTART([&] { ++handOvers; });
    splash->show();
    splash->close();
    QTRY_VERIFY(splash.isNull());
    QCOMPARE(handOvers, 0);
}

void TestStartup::soundfontLoadedAheadOnlyForMidi_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("midi");
    // The MIDI file is the second entry, so looking only at the first would miss it.
    const Store midiMemory1
        = {{"REGMUSIC", "PATH1", "0", "/m/a.wav"}, {"REGMUSIC", "PATH1", "1", "/m/b.MID"}};
    QTest::newRow("a wave file") << Store {} << "/m/a.wav" << false;
    QTest::newRow("a MIDI file, upper case") << Store {} << "/m/a.MID" << true;
    // The contents of a list are not known this early, so it counts as possibly holding MIDI.
    QTest::newRow("a list, read later") << Store {} << "/m/list.m3u8" << true;
    // A memory with MIDI does not count unless "num" selects it for the start.
    QTest::newRow("nothing, no start-up memory") << midiMemory1 << "" << false;
    QTest::newRow("the start-up memory has MIDI")
        << midiMemory1 + Store {{"regzorvi", "start", "num", "1"}} << "" << true;
    QTest::newRow("the start-up memory has none")
        << kMemory2 + Store {{"regzorvi", "start", "num", "2"}} << "" << false;
    QTest::newRow("a wave file wins over a memory with MIDI")
        << midiMemory1 + Store {{"regzorvi", "start", "num", "1"}} << "/m/a.wav" << false;
}

// The soundfont is loaded during the splash only when the start may play
// MIDI; otherwise when a playlist with MIDI comes.
void TestStartup::soundfontLoadedAheadOnlyForMidi()
{
    QFETCH(Store, store);
    QFETCH(QString, commandLine);
    QFETCH(bool, midi);
    // The window serves only for its store. Form_Load is not called, because the question has to
    // be answerable from the settings and the command line alone.
    TestWindow t;
    writeStore(t.store, store);
    QCOMPARE(startMayPlayMidi(t.store, commandLine), midi);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output has
// to be included here, after the class. Without it the program would not link.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

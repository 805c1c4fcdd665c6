/*
 * Checks that stored texts come back unchanged through an INI file per application, that the file
 * stays readable both ways with QSettings, and that playlist memories are kept on top of it. Most
 * tests work in a fresh temporary folder: they write through one store, or place a prepared file
 * there, then read through the same store, a new one or QSettings, and some compare the file byte
 * for byte. An application name such as REGMUSIC becomes the file regmusic.ini, with sections and
 * keys written in lower case. Missing values are told from empty ones by passing a default that is
 * never stored.
 */
#include "base/pathcodec.h"
#include "settings/layout.h"
#include "settings/memories.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so this is of use
// only against expected bytes that are not empty.
QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. The bytes go in without text translation, so CRLF stays as given,
// and they are flushed when the file object is destroyed on return.
bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// The settings store on a temporary config folder, and the playlist memories
// kept in it.
class TestSettingsStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void roundTrip_data();
    void roundTrip();
    void readsFilesOfEarlierVersions_data();
    void readsFilesOfEarlierVersions();
    void handWrittenFile_data();
    void handWrittenFile();
    void namesIgnoreCase();
    void survivesNewStore();
    void defaultFolderFollowsXdg();
    void garbageFileGivesDefaults();
    void unusableStore_data();
    void unusableStore();
    void memorySaveAndLoad();
    void memoryShorterSaveEmptiesTheRest();
    void memoryKeepsAtMost101();
    void memoryStopsAtHole();
    void memoryCaptions();
};

void TestSettingsStore::defaults()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE", QString("BIG")), QString("BIG"));
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"ANIME", QString("1")), QString("1"));
    // With no default passed, a missing value reads as an empty text.
    QCOMPARE(store.read(u"REGMUSIC", u"PATH1", u"0"), QString());
    // An existing empty text is returned as it is, not replaced by the default.
    store.write(u"REGZORVI", u"SET", u"SIZE", QString());
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE", QString("BIG")), QString());
}

// Each row is a text that an INI file could damage: separators, quotes, escapes, comment signs,
// outer blanks, line breaks and characters beyond ASCII. The same rows serve the reading of files
// written by QSettings.
void TestSettingsStore::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("japanese") << QString("ファイル指定起動");
    QTest::newRow("path with spaces") << QString("/home/user/My Music/曲 1.mid");
    QTest::newRow("commas") << QString("a, b,c");
    QTest::newRow("quotes") << QString("\"quoted\" and 'single'");
    QTest::newRow("backslashes") << QString("D:\\Track05.CDA");
    QTest::newRow("semicolon and equals") << QString("a=b;c#d");
    // QSettings gives a leading @ a meaning of its own, and this very text unescaped stands for an
    // invalid value, so it must be escaped to survive as text.
    QTest::newRow("at sign") << QString("@Invalid()");
    QTest::newRow("surrounding spaces") << QString("  padded  ");
    QTest::newRow("newline") << QString("line1\nline2");
    // The e and its combining accent are two code points; storing them must not merge them into
    // one.
    QTest::newRow("emoji and combining") << QString::fromUtf8("🎵 e\u0301 한국어");
    QTest::newRow("byte order mark first") << QChar(0xFEFF) + QString("/m/a.wav");
    // File names that are not UTF-8 are stored in their escaped form.
    QTest::newRow("Shift-JIS path") << pathcodec::decode("/m/\x89\xb9\x8a\x79.wav");
    QTest::newRow("invalid bytes and newline") << pathcodec::decode("/m/\x80\n\xff.mid");
}

void TestSettingsStore::roundTrip()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    {
        // This scope ends before the folder is opened again, so the second store cannot lean on
        // the first one still being alive.
        SettingsStore store(dir.path());
        store.write(u"REGMUSIC", u"FILE1", u"0", text);
        QCOMPARE(store.read(u"REGMUSIC", u"FILE1", u"0", QString("default")), text);
    }
    SettingsStore reopened(dir.path());
    QCOMPARE(reopened.read(u"REGMUSIC", u"FILE1", u"0", QString("default")), text);
    // A store on a copy of the file reads nothing but the disk.
    QTemporaryDir copy;
    QVERIFY(QFile::copy(dir.filePath("regmusic.ini"), copy.filePath("regmusic.ini")));
    QCOMPARE(SettingsStore(copy.path()).read(u"REGMUSIC", u"FILE1", u"0", QString("default")),
             text);
    // Earlier versions, which read the file through QSettings, read the same;
    // QSettings drops a byte order mark at the start.
    if (!text.startsWith(QChar(0xfeff))) {
        // The same value under the names used on disk: section FILE1 and key 0 of REGMUSIC are
        // file1/0 in regmusic.ini.
        const QSettings earlier(copy.filePath("regmusic.ini"), QSettings::IniFormat);
        QCOMPARE(earlier.value("file1/0").toString(), text);
    }
}

void TestSettingsStore::readsFilesOfEarlierVersions_data()
{
    roundTrip_data();
}

// Earlier versions kept the store through QSettings: lower-case names, its
// quotes and escapes, and a text starting with a byte order mark as its
// UTF-8 bytes, which QSettings keeps as they are.
void TestSettingsStore::readsFilesOfEarlierVersions()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    {
        // QSettings writes its pending changes when it is destroyed, so the block must close
        // before the store opens the file.
        QSettings earlier(dir.filePath("regmusic.ini"), QSettings::IniFormat);
        earlier.setValue("file1/0",
                         text.startsWith(QChar(0xfeff)) ? QVariant(text.toUtf8()) : QVariant(text));
        // A plain value after the difficult one shows that the reader finds the end of the first,
        // even where its text holds a line break or quotes.
        earlier.setValue("file1/1", "next");
    }
    SettingsStore store(dir.path());
    QCOMPARE(store.read(u"REGMUSIC", u"FILE1", u"0", QString("default")), text);
    QCOMPARE(store.read(u"REGMUSIC", u"FILE1", u"1"), QString("next"));
}

// Each row gives a file, the size read from it, and the exact bytes expected after one write, so a
// row checks both the parsing and how little a write touches.
void TestSettingsStore::handWrittenFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("size");  // what reading SIZE gives; "absent" for none
    QTest::addColumn<QByteArray>("written");  // the file once SIZE is set to SMALL

    QTest::newRow("plain") << QByteArray("[set]\nsize=BIG\nanime=1\n") << "BIG"
                           << QByteArray("[set]\nsize=SMALL\nanime=1\n");
    QTest::newRow("CRLF line breaks") << QByteArray("[set]\r\nsize=BIG\r\nanime=1\r\n") << "BIG"
                                      << QByteArray("[set]\r\nsize=SMALL\r\nanime=1\r\n");
    // The line of the key is rewritten as a whole: its indent, the blanks around the equals sign
    // and its trailing comment go, while the comment line and the line without a value stay.
    QTest::newRow("comments, blanks and a line that is no value")
        << QByteArray("; mine\n[set]\n  size = BIG ; big\nnot a value\n") << "BIG"
        << QByteArray("; mine\n[set]\nsize=SMALL\nnot a value\n");
    // The section header keeps the case it had, but the key's line is written anew in lower case.
    QTest::newRow("names in another case")
        << QByteArray("[SET]\nSIZE=BIG\n") << "BIG" << QByteArray("[SET]\nsize=SMALL\n");
    // Reading and writing must settle on the same section. Were the first one changed, the later
    // NOMAL would still win and the write would have no effect.
    QTest::newRow("a section twice: the later counts")
        << QByteArray("[set]\nsize=BIG\n[set]\nsize=NOMAL\n") << "NOMAL"
        << QByteArray("[set]\nsize=BIG\n[set]\nsize=SMALL\n");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[set]\nsize=BIG\n") << "BIG"
                                     << QByteArray("\xEF\xBB\xBF[set]\nsize=SMALL\n");
    // \x49 is the letter I, and the G after it is no hexadecimal digit, so the escape ends there
    // and the text is BIG. The blank after the closing quote is not part of it.
    QTest::newRow("quotes and escapes")
        << QByteArray("[set]\nsize=\"B\\x49G\" \n") << "BIG" << QByteArray("[set]\nsize=SMALL\n");
    // Written bare, this is an invalid value to QSettings and counts as missing, so the default
    // comes back; the round trip above stores the same characters as text.
    QTest::newRow("no value of QSettings")
        << QByteArray("[set]\nsize=@Invalid()\n") << "absent" << QByteArray("[set]\nsize=SMALL\n");
    // The new line goes directly after anime=0, ahead of the blank line, so that the gap between
    // the sections stays where it was.
    QTest::newRow("new key after the section's values")
        << QByteArray("[set]\nanime=0\n\n[start]\nnum=2\n") << "absent"
        << QByteArray("[set]\nanime=0\nsize=SMALL\n\n[start]\nnum=2\n");
    // The last line first gets the line break it lacks; otherwise the new section's header would
    // run on from num=2.
    QTest::newRow("new section, no final line break")
        << QByteArray("[start]\nnum=2") << "absent"
        << QByteArray("[start]\nnum=2\n\n[set]\nsize=SMALL\n");
    // A bare name without an equals sign is no value, so it is neither read nor replaced: the new
    // line is placed before it and it stays.
    QTest::newRow("a line without value where the key would be")
        << QByteArray("[set]\nsize\n") << "absent" << QByteArray("[set]\nsize=SMALL\nsize\n");
}

// A file written by hand or by another tool: read as QSettings reads it,
// and a write changes the line of its key and nothing else.
void TestSettingsStore::handWrittenFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, size);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("regzorvi.ini"), file));
    SettingsStore store(dir.path());
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE", QString("absent")), size);
    QVERIFY(store.write(u"REGZORVI", u"SET", u"SIZE", "SMALL"));
    QCOMPARE(contents(dir.filePath("regzorvi.ini")), written);
}

// Each value is read in another spelling than it was written in. The second write must replace the
// first: a separate entry for file2 would leave FILE2 still reading as name.
void TestSettingsStore::namesIgnoreCase()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.write(u"REGMUSIC", u"FILE2", u"0", "name");
    QCOMPARE(store.read(u"regmusic", u"file2", u"0"), QString("name"));
    store.write(u"REGMUSIC", u"file2", u"0", QString());
    QCOMPARE(store.read(u"REGMUSIC", u"FILE2", u"0", QString("gone")), QString());
    // REGZORVI and regzorvi are one application.
    store.write(u"regzorvi", u"start", u"num", "2");
    QCOMPARE(store.read(u"REGZORVI", u"START", u"NUM"), QString("2"));
}

void TestSettingsStore::survivesNewStore()
{
    QTemporaryDir dir;
    // Each store is a temporary, gone at the end of its statement, so the second one can find the
    // value only if the first has left it on disk.
    SettingsStore(dir.path()).write(u"REGZORVI", u"SET", u"SIZE", "SMALL");
    QCOMPARE(SettingsStore(dir.path()).read(u"REGZORVI", u"SET", u"SIZE"), QString("SMALL"));
}

void TestSettingsStore::defaultFolderFollowsXdg()
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // Only the path is compared; no store is opened in it.
    QCOMPARE(SettingsStore::defaultFolder(), dir.path() + "/ZORVIPlayer");
    qputenv("XDG_CONFIG_HOME", old);
}

// The values that can be read are used, and the lines that cannot are
// kept in the file; the report says so.
void TestSettingsStore::garbageFileGivesDefaults()
{
    QTemporaryDir dir;
    static const char garbage[] = "\x00\xff\xfe[[[=\n\x01\x02garbage=\x80\x81\n[SET\nSIZE";
    // The length is passed because the data starts with a zero byte, at which a plain C string
    // would end; the 1 taken off is the terminator of the literal.
    QVERIFY(writeFile(dir.filePath("regzorvi.ini"), QByteArray(garbage, sizeof(garbage) - 1)));
    // Announced before the store is opened, as the warning may come at once. It is also a check:
    // QtTest fails the test if no message matches.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("regzorvi.ini has lines that cannot be read; they are "
                                            "left out and kept in the file as they are, the "
                                            "other values are used$"));
    SettingsStore store(dir.path());
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE", QString("BIG")), QString("BIG"));
    QVERIFY(store.write(u"REGZORVI", u"SET", u"SIZE", "NOMAL"));
    // The new line lands right after the unclosed [SET, ahead of the bare SIZE, with no new
    // section added; all the other bytes, the zero byte included, are as before.
    static const char written[]
        = "\x00\xff\xfe[[[=\n\x01\x02garbage=\x80\x81\n[SET\nsize=NOMAL\nSIZE";
    QCOMPARE(contents(dir.filePath("regzorvi.ini")), QByteArray(written, sizeof(written) - 1));
}

void TestSettingsStore::unusableStore_data()
{
    QTest::addColumn<QString>("folder");  // under a fresh temporary folder
    QTest::addColumn<QString>("folderToMake");
    QTest::addColumn<QString>("fileToMake");
    // A config folder that cannot be made, even by root: its parent is a file.
    QTest::newRow("a file where the folder should be") << "blocker/ZORVIPlayer"
                                                       << ""
                                                       << "blocker";
    // With an empty folder name the store sits in the temporary folder itself, where a directory
    // already has the name its file needs.
    QTest::newRow("the settings file a folder") << ""
                                                << "regzorvi.ini"
                                                << "";
}

// Reads give their defaults, and a write fails, says so, and leaves the
// store as it is on disk.
void TestSettingsStore::unusableStore()
{
    QFETCH(QString, folder);
    QFETCH(QString, folderToMake);
    QFETCH(QString, fileToMake);
    QTemporaryDir dir;
    // An empty column means there is nothing to make, and the check then passes without touching
    // the disk.
    QVERIFY(folderToMake.isEmpty() || QDir(dir.path()).mkdir(folderToMake));
    QVERIFY(fileToMake.isEmpty() || writeFile(dir.filePath(fileToMake), "x"));
    SettingsStore store(dir.filePath(folder));
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE", QString("BIG")), QString("BIG"));
    QVERIFY(!store.write(u"REGZORVI", u"SET", u"SIZE", "SMALL"));
    // Read again after the failed write: SMALL must not linger in the store's memory when it never
    // reached the disk.
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE", QString("BIG")), QString("BIG"));
}

void TestSettingsStore::memorySaveAndLoad()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    const QStringList paths = {"/音楽/一.mid", "/music/two words.wav"};
    const QStringList names = {"一.mid", "two words.wav"};
    memories::save(store, 3, paths, names, "お気に入りの曲");

    SettingsStore reopened(dir.path());
    // Paths and names lie in separate sections of the same number, so each is read back by itself
    // and must keep its order.
    QCOMPARE(memories::readSection(reopened, layout::pathSection(3)), paths);
    QCOMPARE(memories::readSection(reopened, layout::fileSection(3)), names);
    QCOMPARE(memories::menuCaption(reopened, 3), QString("お気に入りの曲"));
}

void TestSettingsStore::memoryShorterSaveEmptiesTheRest()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString("/m/%1.mid").arg(i);
    memories::save(store, 1, ten, ten, "ten");
    memories::save(store, 1, ten.mid(0, 4), ten.mid(0, 4), "four");

    // The six entries left over from the longer save are set to empty texts, not removed: a
    // removed one would read as absent here.
    for (int k = 4; k < 10; ++k) {
        QCOMPARE(store.read(u"REGMUSIC", u"PATH1", QString::number(k), QString("absent")),
                 QString());
        QCOMPARE(store.read(u"REGMUSIC", u"FILE1", QString::number(k), QString("absent")),
                 QString());
    }
    // Reading stops at the first empty entry, number 4, so the sizes match the second save.
    QCOMPARE(memories::readSection(store, layout::pathSection(1)).size(), 4);
    QCOMPARE(memories::readSection(store, layout::fileSection(1)).size(), 4);
}

void TestSettingsStore::memoryKeepsAtMost101()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    QStringList many;
    for (int i = 0; i < 150; ++i)
        many << QString("/m/%1.wav").arg(i);
    memories::save(store, 2, many, many, QString());
    const QStringList loaded = memories::readSection(store, layout::pathSection(2));
    // Entries 0 to 100 are kept, so /m/100.wav is the last; the 49 after it are dropped without an
    // error.
    QCOMPARE(loaded, many.mid(0, 101));
    // Nothing is stored past the limit, not even an empty text.
    QCOMPARE(store.read(u"REGMUSIC", u"PATH2", u"101", QString("absent")), QString("absent"));
}

// An empty entry ends a memory even when more follow: d at 3 is never reached. The emptied entries
// of a shorter save depend on this rule.
void TestSettingsStore::memoryStopsAtHole()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    store.write(u"REGMUSIC", u"PATH1", u"0", "a");
    store.write(u"REGMUSIC", u"PATH1", u"1", "b");
    store.write(u"REGMUSIC", u"PATH1", u"2", QString());
    store.write(u"REGMUSIC", u"PATH1", u"3", "d");
    QCOMPARE(memories::readSection(store, layout::pathSection(1)), QStringList({"a", "b"}));
}

void TestSettingsStore::memoryCaptions()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    QCOMPARE(memories::menuCaption(store, 1), QString("お気に入り１"));
    memories::save(store, 2, {}, {}, QString());
    // The empty name really is stored, so the caption below falls back to its default for an empty
    // name as well as for a missing one.
    QCOMPARE(store.read(u"REGMUSIC", u"DATA2", u"NAME", QString("absent")), QString());
    QCOMPARE(memories::menuCaption(store, 2), QString("お気に入り２"));
}

// No application object is created: the tests use neither widgets nor an event loop, and QSettings
// is given its file name outright.
QTEST_APPLESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"

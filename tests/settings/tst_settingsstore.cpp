#include "engine/pathcodec.h"
#include "settings/layout.h"
#include "settings/memories.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The settings store on a temporary config folder, and the playlist memories
// kept in it.
class TestSettingsStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void roundTrip_data();
    void roundTrip();
    void namesIgnoreCase();
    void survivesNewStore();
    void defaultFolderFollowsXdg();
    void garbageFileGivesDefaults();
    void unwritableFolderKeepsRunning();
    void settingsFileIsADirectory();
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
    QCOMPARE(store.read(u"REGMUSIC", u"PATH1", u"0"), QString());
    // An existing empty text is returned as it is, not replaced by the default.
    store.write(u"REGZORVI", u"SET", u"SIZE", QString());
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE", QString("BIG")), QString());
}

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
    QTest::newRow("at sign") << QString("@Invalid()");
    QTest::newRow("surrounding spaces") << QString("  padded  ");
    QTest::newRow("newline") << QString("line1\nline2");
    QTest::newRow("emoji and combining") << QString::fromUtf8("🎵 e\u0301 한국어");
    // File names that are not UTF-8 are stored in their escaped form.
    QTest::newRow("Shift-JIS path") << pathcodec::decode("/m/\x89\xb9\x8a\x79.wav");
    QTest::newRow("invalid bytes and newline") << pathcodec::decode("/m/\x80\n\xff.mid");
}

void TestSettingsStore::roundTrip()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    {
        SettingsStore store(dir.path());
        store.write(u"REGMUSIC", u"FILE1", u"0", text);
        QCOMPARE(store.read(u"REGMUSIC", u"FILE1", u"0", QString("default")), text);
    }
    SettingsStore reopened(dir.path());
    QCOMPARE(reopened.read(u"REGMUSIC", u"FILE1", u"0", QString("default")), text);
    // QSettings keeps what a process wrote in memory; a copy of the file
    // under another name is read from the disk.
    QTemporaryDir copy;
    QVERIFY(QFile::copy(dir.filePath("regmusic.ini"), copy.filePath("regmusic.ini")));
    QCOMPARE(SettingsStore(copy.path()).read(u"REGMUSIC", u"FILE1", u"0", QString("default")),
             text);
}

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
    SettingsStore(dir.path()).write(u"REGZORVI", u"SET", u"SIZE", "SMALL");
    QCOMPARE(SettingsStore(dir.path()).read(u"REGZORVI", u"SET", u"SIZE"), QString("SMALL"));
}

void TestSettingsStore::defaultFolderFollowsXdg()
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QCOMPARE(SettingsStore::defaultFolder(), dir.path() + "/ZORVIPlayer");
    qputenv("XDG_CONFIG_HOME", old);
}

void TestSettingsStore::garbageFileGivesDefaults()
{
    QTemporaryDir dir;
    QFile file(dir.path() + "/regzorvi.ini");
    QVERIFY(file.open(QIODevice::WriteOnly));
    static const char garbage[] = "\x00\xff\xfe[[[=\n\x01\x02garbage=\x80\x81\n[SET\nSIZE";
    file.write(garbage, sizeof(garbage) - 1);
    file.close();
    SettingsStore store(dir.path());
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE", QString("BIG")), QString("BIG"));
    store.write(u"REGZORVI", u"SET", u"SIZE", "NOMAL");
    QCOMPARE(SettingsStore(dir.path()).read(u"REGZORVI", u"SET", u"SIZE"), QString("NOMAL"));
}

void TestSettingsStore::unwritableFolderKeepsRunning()
{
    // A config folder that cannot be made, even by root: its parent is a file.
    QTemporaryDir dir;
    QFile blocker(dir.path() + "/blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsStore store(blocker.fileName() + "/ZORVIPlayer");
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE", QString("BIG")), QString("BIG"));
    store.write(u"REGZORVI", u"SET", u"SIZE", "SMALL");
    // The value is kept for the rest of the run.
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE"), QString("SMALL"));
}

void TestSettingsStore::settingsFileIsADirectory()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("regzorvi.ini"));
    SettingsStore store(dir.path());
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE", QString("BIG")), QString("BIG"));
    store.write(u"REGZORVI", u"SET", u"SIZE", "SMALL");
    QCOMPARE(store.read(u"REGZORVI", u"SET", u"SIZE"), QString("SMALL"));
}

void TestSettingsStore::memorySaveAndLoad()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    const QStringList paths = {"/音楽/一.mid", "/music/two words.wav"};
    const QStringList names = {"一.mid", "two words.wav"};
    memories::save(store, 3, paths, names, "お気に入りの曲");

    SettingsStore reopened(dir.path());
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

    for (int k = 4; k < 10; ++k) {
        QCOMPARE(store.read(u"REGMUSIC", u"PATH1", QString::number(k), QString("absent")),
                 QString());
        QCOMPARE(store.read(u"REGMUSIC", u"FILE1", QString::number(k), QString("absent")),
                 QString());
    }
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
    QCOMPARE(loaded, many.mid(0, 101));
    QCOMPARE(store.read(u"REGMUSIC", u"PATH2", u"101", QString("absent")), QString("absent"));
}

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
    QCOMPARE(store.read(u"REGMUSIC", u"DATA2", u"NAME", QString("absent")), QString());
    QCOMPARE(memories::menuCaption(store, 2), QString("お気に入り２"));
}

QTEST_APPLESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"

// Lists of other players (M3U, M3U8, PLS) and files, lists and folders given
// together, read into playlist entries: the bytes of a list, real files, and
// a list on a share that stops answering.

#include "base/pathcodec.h"
#include "player/playlistfile.h"
#include "tests/fixtures/stuckshare.h"
#include "tests/support/bytenamedfolder.h"
#include "tests/support/files.h"
#include "tests/support/permissions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using playlistfile::Entries;
using playlistfile::Format;

// Lets Format travel in a QVariant, which the data column and QFETCH in parse() need. The macro
// has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(playlistfile::Format)

namespace {

// Given to parse() as the folder of the list, so a relative entry "a.mid" becomes
// "/music/lists/a.mid".
const QString kFolder = QStringLiteral("/music/lists");

// "あ.wav" in Shift-JIS, as a list written on an old Japanese desktop names it.
const QByteArray kShiftJisName = QByteArrayLiteral("\x82\xa0.wav");

}  // namespace

// The parse tests work on bytes alone, while the read tests use real files. Most of those share
// m_dir, whose contents stay from one test and row to the next, so names that must not exist, such
// as "missing.m3u" and "nowhere", may not be created by any test.
class PlaylistFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void parse_data();
    void parse();
    void parseKeepsEveryEntryOfALongList();
    void isListName_data();
    void isListName();
    void readResolvesAgainstTheListsFolder();
    void readRefusesWhatIsNoReadableList_data();
    void readRefusesWhatIsNoReadableList();
    void readGivenTakesFilesListsAndFoldersInOrder();
    void canTake_data();
    void canTake();
    void readLaterDoesNotWaitOnAShareThatDoesNotAnswer();

private:
    QTemporaryDir m_dir;
};

// When this fails, Qt Test skips the remaining test functions, so they can rely on the folder.
void PlaylistFileTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void PlaylistFileTest::parse_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("names");

    // Expected by three rows, two M3U and one PLS, which write the same two entries in different
    // ways.
    const QStringList ab {kFolder + QStringLiteral("/a.mid"), QStringLiteral("/other/b.wav")};
    QTest::newRow("m3u relative and absolute")
        << Format::M3u << QByteArray("a.mid\n/other/b.wav\n") << ab
        << QStringList {QStringLiteral("a.mid"), QStringLiteral("b.wav")};
    // The comment line ends in ".wav", so a check of the extension alone would take it for an
    // entry. The names come from the files, not from the title in the EXTINF line.
    QTest::newRow("m3u8 extended, crlf, comments and empty lines")
        << Format::M3u
        << QByteArray("#EXTM3U\r\n#EXTINF:12,Artist - Title\r\na.mid\r\n\r\n   \r\n"
                      "# a comment.wav\r\n/other/b.wav\r\n")
        << ab << QStringList {QStringLiteral("a.mid"), QStringLiteral("b.wav")};
    // A byte order mark left in place would become part of the first folder's name and spoil the
    // path.
    QTest::newRow("utf-8 byte order mark and japanese names")
        << Format::M3u << QByteArray("\xEF\xBB\xBF曲/一曲目.wav\n")
        << QStringList {kFolder + QStringLiteral("/曲/一曲目.wav")}
        << QStringList {QStringLiteral("一曲目.wav")};
    // The text has seven UTF-16 units (二 . a v i CR LF), hence 14 bytes without the terminator.
    // The cast copies them in the machine's own byte order, which agrees with the mark FF FE on a
    // little-endian machine.
    QTest::newRow("utf-16 with its byte order mark")
        << Format::M3u
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"二.avi\r\n"), 14)
        << QStringList {kFolder + QStringLiteral("/二.avi")}
        << QStringList {QStringLiteral("二.avi")};
    // 0x82 cannot begin a UTF-8 character. The path is expected in the form pathcodec::decode()
    // gives those bytes, whereas the name is the readable text, so path and name differ here.
    QTest::newRow("shift-jis bytes kept as the file's own")
        << Format::M3u << QByteArray("sub/") + kShiftJisName + "\n"
        << QStringList {kFolder + QStringLiteral("/sub/") + pathcodec::decode(kShiftJisName)}
        << QStringList {QStringLiteral("あ.wav")};
    // From /music/lists, ".." leads to /music, then "x" is entered and "." dropped, giving
    // /music/x/c.avi. The doubled slash in the absolute path collapses to one.
    QTest::newRow("steps up and down resolved")
        << Format::M3u << QByteArray("../x/./c.avi\n/abs//d.MID\n")
        << QStringList {QStringLiteral("/music/x/c.avi"), QStringLiteral("/abs/d.MID")}
        << QStringList {QStringLiteral("c.avi"), QStringLiteral("d.MID")};
    // All these addresses end in extensions the player opens, so the scheme or host decides. A
    // file URL counts as local with an empty host or "localhost", not with "otherhost". %E6%9B%B2
    // is the UTF-8 form of 曲 and %20 a space, both decoded in the path.
    QTest::newRow("urls left out, local file urls taken")
        << Format::M3u
        << QByteArray("http://127.0.0.1:8123/a.wav\nhttps://example.org/b.mid\n"
                      "rtsp://host/c.avi\nmms://host/d.wav\nfile://otherhost/share/e.wav\n"
                      "file:///local/%E6%9B%B2%20f.wav\nfile://localhost/local/g.mid\n")
        << QStringList {QStringLiteral("/local/曲 f.wav"), QStringLiteral("/local/g.mid")}
        << QStringList {QStringLiteral("曲 f.wav"), QStringLiteral("g.mid")};
    // Extensions match in any case, so "c.Wav" stays. "other.m3u" is dropped rather than opened
    // and followed, and "d" has no extension at all.
    QTest::newRow("kinds the player does not open left out")
        << Format::M3u << QByteArray("a.mp3\nb.ogg\nnotes.txt\nother.m3u\nc.Wav\nd\n")
        << QStringList {kFolder + QStringLiteral("/c.Wav")}
        << QStringList {QStringLiteral("c.Wav")};
    // parse() is given the folder but not the list's own name, so it cannot recognise itself; both
    // lines go because a list is no media entry, which also rules out endless recursion.
    QTest::newRow("a list naming itself")
        << Format::M3u << QByteArray("self.m3u\n/music/lists/self.m3u\na.mid\n")
        << QStringList {kFolder + QStringLiteral("/a.mid")}
        << QStringList {QStringLiteral("a.mid")};
    QTest::newRow("empty") << Format::M3u << QByteArray() << QStringList() << QStringList();
    // File2 stands before file1, yet entry 1 comes first, and the key matches in lower case too.
    // Entries 3 (a URL) and 4 (a text file) are left out, so two remain although NumberOfEntries
    // says 4. Title2 does not replace the name "b.wav".
    QTest::newRow("pls in the order of its numbers")
        << Format::Pls
        << QByteArray("[playlist]\r\nFile2=/other/b.wav\r\nTitle2=B\r\nfile1=a.mid\r\n"
                      "Length1=-1\r\nFile3=http://127.0.0.1:8123/c.wav\r\nFile4=e.txt\r\n"
                      "NumberOfEntries=4\r\nVersion=2\r\n")
        << ab << QStringList {QStringLiteral("a.mid"), QStringLiteral("b.wav")};
    // The values are all openable files, so only the keys can reject them: "File" has no number,
    // "Filex" has a letter in its place, and "Files2" is a different word.
    QTest::newRow("pls keys that name no entry")
        << Format::Pls << QByteArray("[playlist]\nFile=a.mid\nFilex=b.mid\nFiles2=c.mid\n")
        << QStringList() << QStringList();
}

void PlaylistFileTest::parse()
{
    QFETCH(Format, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, names);

    const Entries entries = playlistfile::parse(bytes, format, kFolder);
    QCOMPARE(entries.paths, paths);
    QCOMPARE(entries.names, names);
}

// No cap of the list's own: a memory saved from it is what keeps 101.
void PlaylistFileTest::parseKeepsEveryEntryOfALongList()
{
    QByteArray list = "#EXTM3U\n";
    // Numbers run from 0 to 149, so the checks of the first name and the last path also catch a
    // list that is cut at either end.
    for (int n = 0; n < 150; ++n)
        list += "#EXTINF:1,x\n" + QByteArray::number(n) + ".mid\n";
    const Entries entries = playlistfile::parse(list, Format::M3u, kFolder);
    QCOMPARE(entries.paths.size(), 150);
    QCOMPARE(entries.names.size(), 150);
    QCOMPARE(entries.paths.last(), kFolder + QStringLiteral("/149.mid"));
    QCOMPARE(entries.names.first(), QStringLiteral("0.mid"));
}

void PlaylistFileTest::isListName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isList");
    QTest::newRow("m3u") << QStringLiteral("/a/list.m3u") << true;
    QTest::newRow("m3u8 in capitals") << QStringLiteral("LIST.M3U8") << true;
    QTest::newRow("pls") << QStringLiteral("radio.Pls") << true;
    // The closing quotation mark is part of the text, so the name does not end in ".m3u".
    QTest::newRow("in quotation marks") << QStringLiteral("\"list.m3u\"") << false;
    QTest::newRow("media file") << QStringLiteral("song.mid") << false;
    // Only the end of the whole path counts: here ".wav", whatever the folder is called.
    QTest::newRow("extension only in the folder") << QStringLiteral("a.m3u/song.wav") << false;
    QTest::newRow("empty") << QString() << false;
}

void PlaylistFileTest::isListName()
{
    QFETCH(QString, path);
    QFETCH(bool, isList);
    QCOMPARE(playlistfile::isListName(path), isList);
}

// A list given by a relative path, from the current folder, whose entries
// are relative to the list's own folder; names whose bytes are not UTF-8
// on both.
void PlaylistFileTest::readResolvesAgainstTheListsFolder()
{
    ByteNamedFolder dir;
    QVERIFY(dir.makeFolder("lists"));
    // Neither file the list names is created, so the result shows that entries are resolved
    // without checking that they exist.
    QVERIFY(dir.write("\x83\x8a\x83\x58\x83\x67.m3u", "../" + kShiftJisName + "\r\nb.wav\r\n",
                      "lists"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const std::optional<Entries> entries = playlistfile::read(
        QStringLiteral("lists/") + pathcodec::decode("\x83\x8a\x83\x58\x83\x67.m3u"));
    // The current folder belongs to the whole process. It is put back before the checks because a
    // failing QVERIFY returns at once and would leave later tests in a folder that is about to be
    // removed.
    QDir::setCurrent(previous);

    QVERIFY(entries);
    const QString top = dir.path();
    // The list lies in "lists", so "../" leads to the top folder, while "b.wav" stays beside the
    // list. Both paths come out absolute although the list was given by a relative one.
    QCOMPARE(entries->paths,
             (QStringList {top + u'/' + pathcodec::decode(kShiftJisName),
                           top + QStringLiteral("/lists/b.wav")}));
    QCOMPARE(entries->names, (QStringList {QStringLiteral("あ.wav"), QStringLiteral("b.wav")}));
}

// Separates a list that cannot be read, which gives no value, from one that was read and holds
// nothing, which gives a value with empty paths.
void PlaylistFileTest::readRefusesWhatIsNoReadableList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readable");
    QTest::newRow("missing") << QStringLiteral("missing.m3u") << false;
    QTest::newRow("a folder") << QStringLiteral("folder.m3u") << false;
    QTest::newRow("no right to read") << QStringLiteral("locked.pls") << false;
    QTest::newRow("an empty list") << QStringLiteral("empty.m3u8") << true;
}

void PlaylistFileTest::readRefusesWhatIsNoReadableList()
{
    QFETCH(QString, name);
    QFETCH(bool, readable);
    const QString path = m_dir.filePath(name);
    if (name == u"folder.m3u")
        QVERIFY(QDir().mkpath(path));
    if (name == u"locked.pls" || name == u"empty.m3u8")
        QVERIFY(writeFile(path, name == u"empty.m3u8" ? "#EXTM3U\n" : "[playlist]\nFile1=a.mid\n"));
    // Comes after the write and leaves the owner no right to read. The file holds a valid entry,
    // so a read that got through would return a value.
    if (name == u"locked.pls")
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));

    // A process with root's rights can read a file whatever its mode bits say. The object has a
    // name so that it lives until the function returns; a temporary would be gone before read()
    // runs.
    const PermissionChecksEnforced asAUser;
    const std::optional<Entries> entries = playlistfile::read(path);
    QCOMPARE(entries.has_value(), readable);
    if (entries)
        QVERIFY(entries->paths.isEmpty());
}

// In the order given; a folder's media files as the file dialog sorts them,
// not those of its subfolders.
void PlaylistFileTest::readGivenTakesFilesListsAndFoldersInOrder()
{
    const QString folder = m_dir.filePath(QStringLiteral("given"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    // Written out of order, so the expected A, b, c shows sorting. "notes.txt" is left out for its
    // kind, "sub/deep.wav" for its depth and ".hidden.wav" as a hidden file.
    for (const char *name : {"b.WAV", "A.mid", "c.avi", "notes.txt", "sub/deep.wav", ".hidden.wav"})
        QVERIFY(writeFile(folder + u'/' + QLatin1String(name), "x"));
    const QString list = m_dir.filePath(QStringLiteral("given.pls"));
    // The list lies beside the folder "given", so its entry is the same c.avi that the folder
    // already yields. The expected result holds it twice: duplicates are kept.
    QVERIFY(writeFile(list, "[playlist]\nFile1=given/c.avi\n"));

    const QString single = m_dir.filePath(QStringLiteral("single.mid"));
    // "single.mid" is never created and is taken by its name alone. "other.txt" is passed over
    // without spoiling the rest.
    const Entries entries = playlistfile::readGiven(
        {single, folder, list, m_dir.filePath(QStringLiteral("other.txt"))});
    QCOMPARE(
        entries.paths,
        (QStringList {single, folder + QStringLiteral("/A.mid"), folder + QStringLiteral("/b.WAV"),
                      folder + QStringLiteral("/c.avi"), folder + QStringLiteral("/c.avi")}));
    QCOMPARE(
        entries.names,
        (QStringList {QStringLiteral("single.mid"), QStringLiteral("A.mid"),
                      QStringLiteral("b.WAV"), QStringLiteral("c.avi"), QStringLiteral("c.avi")}));
}

void PlaylistFileTest::canTake_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("takeable");
    // "a.wav" and "l.m3u8" are not on disk either, so the name is enough for files. "." stands for
    // m_dir itself, a folder that does exist.
    QTest::newRow("media files, lists and a folder")
        << QStringList {QStringLiteral("a.wav"), QStringLiteral("l.m3u8"), QStringLiteral(".")}
        << true;
    QTest::newRow("a media file not there yet") << QStringList {QStringLiteral("new.avi")} << true;
    // One path that does not fit refuses the whole set.
    QTest::newRow("a file of another kind beside media")
        << QStringList {QStringLiteral("a.wav"), QStringLiteral("notes.txt")} << false;
    QTest::newRow("a missing folder") << QStringList {QStringLiteral("nowhere")} << false;
    QTest::newRow("nothing") << QStringList() << false;
}

void PlaylistFileTest::canTake()
{
    QFETCH(QStringList, names);
    QFETCH(bool, takeable);
    // Made for real, so that its refusal is due to its kind and not to its absence.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("notes.txt")), "x"));
    QStringList paths;
    for (const QString &name : names)
        paths.append(QDir::cleanPath(m_dir.filePath(name)));
    // Ten seconds are far more than a local folder needs, so a false here is an answer and not a
    // patience that ran out.
    QCOMPARE(playlistfile::canTake(paths, std::chrono::seconds(10)), takeable);
}

// The read waits on its own thread; the caller goes on at once, and the
// entries come when the share answers again. Asking whether a folder there
// can be taken gives up after the patience it was given.
void PlaylistFileTest::readLaterDoesNotWaitOnAShareThatDoesNotAnswer()
{
    QTemporaryDir source;
    QVERIFY(writeFile(source.filePath(QStringLiteral("list.m3u")), "a.wav\n"));
    QVERIFY(QDir(source.path()).mkdir(QStringLiteral("folder")));
    testmedia::StuckShare share(source.path());
    QString why;
    // Where the share cannot be mounted, the test is skipped with the reason instead of failing.
    if (!share.mount(&why))
        QSKIP(qPrintable(why));
    // Must come before readLater(), or the read could finish before the share stops answering.
    QVERIFY(share.block(testmedia::StuckShare::What::Everything));

    QElapsedTimer asked;
    // Started before both calls, so the limit of 2000 ms covers starting the read as well as the
    // 100 ms of patience in canTake().
    asked.start();
    QFuture<std::optional<Entries>> later
        = playlistfile::readLater(share.mountPoint() + QStringLiteral("/list.m3u"));
    // The folder exists on the share, so the false comes from the wait running out.
    QVERIFY(!playlistfile::canTake({share.mountPoint() + QStringLiteral("/folder")},
                                   std::chrono::milliseconds(100)));
    QVERIFY2(asked.elapsed() < 2000, "the caller waited on the share");
    // Shows that the read really is held up by the share; otherwise the short time measured above
    // would prove nothing.
    QVERIFY(!later.isFinished());

    QVERIFY(share.release());
    // result() blocks until the future is finished, so this bounded wait comes first and turns a
    // read that never returns into a failure instead of a hang.
    QTRY_VERIFY_WITH_TIMEOUT(later.isFinished(), 10000);
    QVERIFY(later.result());
    QCOMPARE(later.result()->paths, QStringList {share.mountPoint() + QStringLiteral("/a.wav")});
}

// Supplies main() for this test. The moc file is included below because the Q_OBJECT class is
// declared in a source file and not in a header.
QTEST_MAIN(PlaylistFileTest)
#include "tst_playlistfile.moc"

/*
 * Checks that a file name survives the trip from bytes to text and back whatever its encoding, and
 * that files can be reached through that text. decode keeps valid UTF-8 as characters and turns
 * other bytes into one reserved character each; encode reverses this exactly, while displayName
 * and displayPath make a readable form that can lose bytes. The later tests create such names on
 * disk and pass the decoded text to localfiles. One of them, fileSystem, changes the current
 * folder of the process for a while.
 */
#include "base/localfiles.h"
#include "base/pathcodec.h"
#include "tests/support/bytenamedfolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

// File names as bytes and as text: the codec's two directions, what the
// user reads, and the file system reached through the codec's texts.
class TestPathCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void names_data();
    void names();
    void anyBytesRoundTrip();
    void displayPath_data();
    void displayPath();
    void fileSystem_data();
    void fileSystem();
    void listing();
};

namespace {

// The reserved character that stands for one byte of an invalid sequence.
QString esc(std::initializer_list<uchar> bytes)
{
    // Bytes 0x80 to 0xFF map onto U+EF80 to U+EFFF, so 0x89 becomes U+EF89. Lower bytes would fall
    // outside that range, which is why the rows write them as plain characters, such as "y" for
    // 0x79.
    QString text;
    for (uchar byte : bytes)
        text += QChar(char16_t(0xEF80 + byte - 0x80));
    return text;
}

// Shown once per unreadable byte, so three such bytes give three marks.
const QString kBad = QString(QChar(0xFFFD));

}  // namespace

void TestPathCodec::names_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");  // decoded, escapes included
    QTest::addColumn<QString>("shown");  // what the user reads

    QTest::newRow("ASCII") << QByteArray("song.MID") << "song.MID"
                           << "song.MID";
    QTest::newRow("UTF-8 Japanese") << QByteArray("音楽.wav") << "音楽.wav"
                                    << "音楽.wav";
    QTest::newRow("UTF-8 outside the BMP") << QByteArray("\xF0\x9F\x8E\xB5.wav") << "🎵.wav"
                                           << "🎵.wav";
    QTest::newRow("newline") << QByteArray("a\nb.wav") << "a\nb.wav"
                             << "a\nb.wav";
    // The second byte of a Shift-JIS pair can be ASCII: 0x8a 0x79 decodes to an escape and "y".
    // displayName has to join the two again before it can read them as 楽.
    QTest::newRow("Shift-JIS") << QByteArray("\x89\xb9\x8a\x79.wav")
                               << esc({0x89, 0xb9, 0x8a}) + "y.wav"
                               << "音楽.wav";
    QTest::newRow("Shift-JIS, NEC extension")
        << QByteArray("\x87\x40\x8b\xc8.mid") << esc({0x87}) + "@" + esc({0x8b, 0xc8}) + ".mid"
        << "①曲.mid";
    QTest::newRow("Shift-JIS half-width kana")
        << QByteArray("\xb6\xde\xd7.avi") << esc({0xb6, 0xde, 0xd7}) + ".avi"
        << "ｶﾞﾗ.avi";
    // EUC-JP's "音楽" is half-width kana in Shift-JIS; its "日本" is no
    // Shift-JIS at all.
    QTest::newRow("EUC-JP read as Shift-JIS")
        << QByteArray("\xb2\xbb\xb3\xda.wav") << esc({0xb2, 0xbb, 0xb3, 0xda}) + ".wav"
        << "ｲｻｳﾚ.wav";
    QTest::newRow("EUC-JP, no Shift-JIS")
        << QByteArray("\xc6\xfc\xcb\xdc.wav") << esc({0xc6, 0xfc, 0xcb, 0xdc}) + ".wav"
        << kBad + kBad + kBad + kBad + ".wav";
    // 0xe9 could open a Shift-JIS pair, but "." cannot close one, so that reading fails and only
    // this byte is marked.
    QTest::newRow("Latin-1 accent") << QByteArray("caf\xe9.wav") << "caf" + esc({0xe9}) + ".wav"
                                    << "caf" + kBad + ".wav";
    QTest::newRow("Shift-JIS user-defined area")
        << QByteArray("\xf0\x40.wav") << esc({0xf0}) + "@.wav" << kBad + "@.wav";
    QTest::newRow("UTF-8 and invalid bytes")
        << QByteArray("音\xff.mid") << "音" + esc({0xff}) + ".mid"
        << "音" + kBad + ".mid";
    // One mark for the whole broken sequence would not do: encode needs three escapes to give back
    // three bytes.
    QTest::newRow("cut-off sequence")
        << QByteArray("\xf0\x9f\x8e.wav") << esc({0xf0, 0x9f, 0x8e}) + ".wav"
        << kBad + kBad + kBad + ".wav";
    QTest::newRow("lead byte before ASCII")
        << QByteArray("\xf1\x41.wav") << esc({0xf1}) + "A.wav" << kBad + "A.wav";
    // Not UTF-8, yet two half-width kana in Shift-JIS.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf.wav") << esc({0xc0, 0xaf}) + ".wav"
                                    << "ﾀｯ.wav";
    // These bytes would spell U+D800, and those of the next row U+110000. UTF-8 allows neither, so
    // each byte is escaped.
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << esc({0xed, 0xa0, 0x80}) << kBad + kBad + kBad;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80")
                                     << esc({0xf4, 0x90, 0x80, 0x80}) << kBad + kBad + kBad + kBad;
    // Valid UTF-8 of a reserved character is escaped byte by byte, or it
    // would come back as one byte.
    QTest::newRow("reserved character as UTF-8")
        << QByteArray("\xee\xbe\x80") << esc({0xee, 0xbe, 0x80}) << kBad + kBad + kBad;
    // U+EF7F lies just below the reserved range and stays an ordinary character.
    QTest::newRow("character next to the reserved range")
        << QByteArray("\xee\xbd\xbf") << QString(QChar(0xEF7F)) << QString(QChar(0xEF7F));
    // The literal is split because "\xbfa" would be read as one hexadecimal escape.
    QTest::newRow("byte order mark first")
        << QByteArray("\xef\xbb\xbf"
                      "a.wav")
        << QChar(0xFEFF) + QString("a.wav") << QChar(0xFEFF) + QString("a.wav");
    QTest::newRow("empty") << QByteArray() << ""
                           << "";
}

void TestPathCodec::names()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(pathcodec::decode(bytes), text);
    QCOMPARE(pathcodec::encode(text), bytes);
    QCOMPARE(pathcodec::displayName(text), shown);
    // The decoder drops a leading byte order mark by default. The flag keeps it, as decode does,
    // so that the mark alone does not make the two texts differ.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString plain = utf8(bytes);
    // hasEscapes must be true exactly when decode departs from plain UTF-8 decoding, whether for
    // invalid bytes or for a reserved character.
    QCOMPARE(pathcodec::hasEscapes(text), pathcodec::decode(bytes) != plain);
    // Text kept in a file reads the same, but that valid UTF-8 of a reserved
    // character is that character, as the store has always written escapes.
    const bool reserved = bytes.isValidUtf8() && pathcodec::hasEscapes(text);
    // For the bytes ee be 80, decodeText gives the single character U+EF80, where decode gives
    // three escapes.
    QCOMPARE(pathcodec::decodeText(bytes), reserved ? plain : text);
}

// Any bytes come back exactly, and a text the codec made comes back exactly.
void TestPathCodec::anyBytesRoundTrip()
{
    // The fixed seed repeats the same names in each run. Upper bounds are exclusive: lengths run
    // from 1 to 11 and bytes from 1 to 255, leaving out zero, which no file name can hold.
    QRandomGenerator random(17);
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes(random.bounded(1, 12), Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(random.bounded(1, 256));
        const QString text = pathcodec::decode(bytes);
        QCOMPARE(pathcodec::encode(text), bytes);
        QCOMPARE(pathcodec::decode(pathcodec::encode(text)), text);
        if (bytes.isValidUtf8() && !pathcodec::hasEscapes(text))
            QCOMPARE(text, QString::fromUtf8(bytes));
    }
}

void TestPathCodec::displayPath_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("/曲/a b.wav") << "/曲/a b.wav";
    // Each part on its own: a UTF-8 folder is no Shift-JIS, its file is.
    QTest::newRow("UTF-8 folder, Shift-JIS file") << QByteArray("/曲/\x89\xb9.wav") << "/曲/音.wav";
    QTest::newRow("Shift-JIS folder, bad file")
        << QByteArray("/\x89\xb9/\xff.wav") << "/音/" + kBad + ".wav";
}

void TestPathCodec::displayPath()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(pathcodec::displayPath(pathcodec::decode(bytes)), shown);
}

void TestPathCodec::fileSystem_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("UTF-8") << QByteArray("音楽.wav");
    QTest::newRow("Shift-JIS") << QByteArray("\x89\xb9\x8a\x79.wav");
    QTest::newRow("random bytes") << QByteArray("\x81\xfe\xff\x80.mid");
    QTest::newRow("reserved character as UTF-8") << QByteArray("\xee\xbf\xbf.avi");
}

// A name read from a folder opens the file it came from; QFile's own
// encoding of the same text would name another file.
void TestPathCodec::fileSystem()
{
    QFETCH(QByteArray, name);
    ByteNamedFolder dir;
    QVERIFY(dir.write(name, "RIFF"));
    QVERIFY(dir.makeFolder(name + ".d"));
    const QString file = dir.path() + u'/' + pathcodec::decode(name);
    const QString folder = file + ".d";

    QVERIFY(localfiles::isFile(file) && localfiles::isReadable(file));
    QVERIFY(!localfiles::isFolder(file) && !localfiles::canList(file));
    QVERIFY(localfiles::isFolder(folder) && localfiles::canList(folder));
    QVERIFY(!localfiles::isFile(folder));
    QFile opened;
    QVERIFY(localfiles::openForReading(opened, file));
    QCOMPARE(opened.readAll(), QByteArray("RIFF"));
    QFile notAFile;
    QVERIFY(!localfiles::openForReading(notAFile, folder));

    // The current folder belongs to the whole process. It is put back before the results are
    // compared, since a failing QCOMPARE returns at once and would leave later tests in the
    // temporary folder.
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The detour through the .d folder makes absolutePath resolve "." and ".." as well as add the
    // current folder.
    const QString relative = "./" + pathcodec::decode(name) + ".d/../" + pathcodec::decode(name);
    const QString absolute = localfiles::absolutePath(relative);
    const QString here = localfiles::currentFolder();
    QVERIFY(QDir::setCurrent(current));
    // The system reports the current folder with links resolved, so the expected path is resolved
    // too.
    QCOMPARE(here, QDir(dir.path()).canonicalPath());
    QCOMPARE(absolute, here + u'/' + pathcodec::decode(name));
    QCOMPARE(localfiles::entryNames(here, localfiles::Entries::Files), {pathcodec::decode(name)});
}

// Hidden names stay out of both lists, and a link is listed by the kind of its target.
void TestPathCodec::listing()
{
    ByteNamedFolder dir;
    for (const char *file : {"a.wav", "\x89\xb9.mid", ".hidden.wav", "\xff"})
        QVERIFY(dir.write(file, "RIFF"));
    for (const char *folder : {"sub", "\x8a\x79", ".hidden"})
        QVERIFY(dir.makeFolder(folder));
    const QDir at(dir.path());
    QVERIFY(QFile::link(at.filePath("a.wav"), at.filePath("link.wav")));
    QVERIFY(QFile::link(at.filePath("sub"), at.filePath("linked sub")));
    // Nothing named gone is created, so this link leads nowhere and must appear in neither list.
    QVERIFY(QFile::link(at.filePath("gone"), at.filePath("broken.wav")));

    QStringList files = localfiles::entryNames(dir.path(), localfiles::Entries::Files);
    QStringList folders = localfiles::entryNames(dir.path(), localfiles::Entries::Folders);
    // Sorting keeps the check independent of the order in which entryNames returns names; escapes
    // sort after ASCII.
    files.sort();
    folders.sort();
    QCOMPARE(files, QStringList({"a.wav", "link.wav", esc({0x89, 0xb9}) + ".mid", esc({0xff})}));
    QCOMPARE(folders, QStringList({"linked sub", "sub", esc({0x8a}) + "y"}));
    // A missing folder gives an empty list.
    QVERIFY(localfiles::entryNames(at.filePath("missing"), localfiles::Entries::Files).isEmpty());
}

QTEST_APPLESS_MAIN(TestPathCodec)
#include "tst_pathcodec.moc"

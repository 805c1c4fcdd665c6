/*
 * Runs the filenames functions against tables of names and against real files in a temporary
 * folder. Each slot ending in _data builds the rows that the slot of the same name then fetches,
 * one row per run. The temporary folder outlives the rows: the listing rows each build a tree in a
 * subfolder of their own, while the canList rows share one folder, whose permissions must be
 * restored before the next row starts.
 */
#include "base/filenames.h"
#include "base/pathcodec.h"
#include "tests/support/permissions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The dialog's name rules without a window: joining folder and name, the
// pattern list's wildcards and the listing of one folder.
class TestFileNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void joinPath_data();
    void joinPath();
    void matchesPattern_data();
    void matchesPattern();
    void folderListing_data();
    void folderListing();
    void sortedByShownName();
    void canList_data();
    void canList();

private:
    QTemporaryDir m_dir;
    QString makeTree(const QStringList &files, const QStringList &folders);
};

void TestFileNames::joinPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("root") << "/"
                          << "A.MID"
                          << "/A.MID";
    QTest::newRow("subfolder") << "/music"
                               << "A.MID"
                               << "/music/A.MID";
    // The slash already there must serve as the separator: "/music" gains one, "/music/" and "/"
    // must not gain a second.
    QTest::newRow("subfolder ending in /") << "/music/"
                                           << "A.MID"
                                           << "/music/A.MID";
    QTest::newRow("deeper, spaces kept") << "/a b/c"
                                         << "d e.wav"
                                         << "/a b/c/d e.wav";
}

void TestFileNames::joinPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(filenames::joinPath(folder, name), path);
}

void TestFileNames::matchesPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    // Three patterns in one string, split at the semicolons; a name matches when one of them fits,
    // as c.Avi does with the third.
    const QString all = QStringLiteral("*.MID;*.WAV;*.AVI");
    QTest::newRow("all: lower-case mid") << all << "A.mid" << true;
    QTest::newRow("all: upper-case WAV") << all << "B.WAV" << true;
    QTest::newRow("all: mixed-case Avi") << all << "c.Avi" << true;
    QTest::newRow("all: other extension") << all << "d.mp3" << false;
    QTest::newRow("all: longer extension") << all << "e.MIDI" << false;
    QTest::newRow("all: extension inside the name") << all << "f.wav.txt" << false;
    // The star takes "g.h" with its dot, which leaves the last ".wav" for the rest of the pattern.
    QTest::newRow("all: two dots") << all << "g.h.wav" << true;
    QTest::newRow("all: no dot") << all << "MID" << false;
    QTest::newRow("one pattern: other entry of the list") << "*.WAV"
                                                          << "x.mid" << false;
    QTest::newRow("star matches nothing") << "*.MID"
                                          << ".mid" << true;
    QTest::newRow("question mark: one letter") << "?.MID"
                                               << "a.mid" << true;
    QTest::newRow("question mark: not two") << "?.MID"
                                            << "ab.mid" << false;
    QTest::newRow("star in the middle") << "a*z.wav"
                                        << "abcz.wav" << true;
    // With the star empty, the first a fits and then b meets the second a. The matcher has to go
    // back and let the star take one letter, after which "ab.wav" fits.
    QTest::newRow("star then a retry") << "*ab.wav"
                                       << "aab.wav" << true;
    QTest::newRow("brackets are letters") << "[a].wav"
                                          << "[A].WAV" << true;
    // Read as a character set, [a] would accept the single letter a, so this row must fail where
    // the one above passes.
    QTest::newRow("brackets are not a set") << "[a].wav"
                                            << "a.wav" << false;
    QTest::newRow("empty pattern") << ""
                                   << "a.wav" << false;
    // Splitting gives empty parts before and after *.WAV; they must not keep the filled part from
    // being tried.
    QTest::newRow("empty parts skipped") << ";;*.WAV;"
                                         << "a.wav" << true;
    QTest::newRow("non-ASCII letters") << "*.wav"
                                       << "曲Ä.WAV" << true;
}

void TestFileNames::matchesPattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(filenames::matchesPattern(pattern, name), matches);
}

// Builds the tree in a subfolder named after the current data row, so rows do not see each other's
// files. Row names therefore have to differ and serve as folder names.
QString TestFileNames::makeTree(const QStringList &files, const QStringList &folders)
{
    const QString root = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QDir().mkpath(root);
    for (const QString &folder : folders)
        QDir(root).mkdir(folder);
    for (const QString &file : files) {
        QFile f(QDir(root).filePath(file));
        // Opening for writing creates an empty file, which is enough because the listings are
        // compared by name.
        f.open(QIODevice::WriteOnly);
    }
    return root;
}

void TestFileNames::folderListing_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("subfolders");
    // Plain code order would put capitals first: A.MID, C.mid, a.wav, b.mid.
    QTest::newRow("sorted ignoring case")
        << QStringList {"b.mid", "C.mid", "A.MID", "a.wav"} << QStringList {} << "*.MID;*.WAV"
        << QStringList {"A.MID", "a.wav", "b.mid", "C.mid"} << QStringList {};
    // Equal once case is ignored, so a second rule has to settle the order. The row needs a file
    // system that keeps x.mid and X.MID apart.
    QTest::newRow("names differing in case only")
        << QStringList {"x.mid", "X.MID"} << QStringList {} << "*.MID"
        << QStringList {"X.MID", "x.mid"} << QStringList {};
    // sub.MID fits the pattern yet is a folder, so it belongs to the subfolders alone.
    QTest::newRow("folders and hidden files are no files")
        << QStringList {"a.mid", ".hidden.mid"} << QStringList {"sub.MID", "Other", ".cache", "b"}
        << "*.MID" << QStringList {"a.mid"} << QStringList {"b", "Other", "sub.MID"};
    QTest::newRow("nothing matches")
        << QStringList {"a.txt"} << QStringList {} << "*.WAV" << QStringList {} << QStringList {};
}

void TestFileNames::folderListing()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, pattern);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, subfolders);
    const QString root = makeTree(files, folders);
    QCOMPARE(filenames::matchingFiles(root, pattern), listed);
    QCOMPARE(filenames::subfolders(root), subfolders);
}

// Names that are not UTF-8 sort by what the list shows: Shift-JIS "春"
// among the kanji, bytes that are no text (shown as U+FFFD) last.
void TestFileNames::sortedByShownName()
{
    const QString spring = pathcodec::decode("\x8f\x74.wav");
    const QString noText = pathcodec::decode("\xff.wav");
    QStringList names {noText, spring, "音.wav", "日.wav", "B.wav", "a.wav"};
    filenames::sortNames(names);
    // 日 is U+65E5, 春 U+6625 and 音 U+97F3, so the decoded name falls between the two plain ones,
    // and U+FFFD comes after them all.
    QCOMPARE(names, QStringList({"a.wav", "B.wav", "日.wav", spring, "音.wav", noText}));
}

void TestFileNames::canList_data()
{
    using P = QFile::Permission;
    // On a folder, read gives the names and execute gives access to the entries behind them;
    // canList asks for both.
    const QFile::Permissions all = P::ReadOwner | P::WriteOwner | P::ExeOwner;
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QFile::Permissions>("folderPermissions");  // as a user without root's rights
    QTest::addColumn<bool>("listable");
    QTest::newRow("folder") << "folder" << all << true;
    QTest::newRow("plain file") << "folder/file.wav" << all << false;
    QTest::newRow("missing") << "missing" << all << false;
    QTest::newRow("folder without permissions") << "folder" << QFile::Permissions() << false;
    QTest::newRow("folder that cannot be searched") << "folder" << (all & ~P::ExeOwner) << false;
    QTest::newRow("folder that cannot be read") << "folder" << (all & ~P::ReadOwner) << false;
}

void TestFileNames::canList()
{
    QFETCH(QString, relative);
    QFETCH(QFile::Permissions, folderPermissions);
    QFETCH(bool, listable);
    const QString folder = m_dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    // The file must be made before the permissions are taken away. The unnamed QFile closes it at
    // the end of the statement.
    QFile(m_dir.filePath(QStringLiteral("folder/file.wav"))).open(QIODevice::WriteOnly);
    QVERIFY(QFile::setPermissions(folder, folderPermissions));
    const QString path = m_dir.filePath(relative);
    bool answer = false;
    {
        // Root passes permission checks, so the rows that take rights away would otherwise answer
        // yes. The braces limit this to the one question.
        PermissionChecksEnforced asUser;
        answer = filenames::canList(path);
    }
    // Restored before the comparison, since a failing QCOMPARE returns at once and a closed folder
    // would spoil the next row and the removal of m_dir.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(answer, listable);
    // What is no folder gives no names either.
    QVERIFY(!filenames::matchingFiles(path, u"*").isEmpty()
            == (relative == QLatin1String("folder")));
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filedialog_names.moc"

// The settings store under faults, seen through the main window's load
// step and its memory save: broken or unusable files and folders, values
// that are no numbers, texts in every script, bytes that are not UTF-8, a
// full or read-only disk, locks that are not let go, two players saving at
// once, and a player killed in the middle of a save. The window starts with
// defaults where nothing usable is stored, never loses a value it wrote,
// and tells the user of a save that did not land.

#include "base/pathcodec.h"
#include "media/scripteddevice.h"
#include "settings/layout.h"
#include "settings/memories.h"
#include "settings/settingsstore.h"
#include "tests/reliability/memorycontents.h"
#include "tests/support/permissions.h"
#include "tests/support/scriptedprompts.h"
#include "ui/main/frmzorvi.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

constexpr int kProcessPatienceMs = 120000;
// A player started after another was killed saves within this: it does not
// wait for the dead one's lock.
constexpr int kNextSaveMs = 5000;
// A save returns within this whatever holds the lock: the window never
// freezes on it.
constexpr int kSaveBoundMs = 5000;

// A main window on a scripted device and the given store.
struct Window
{
    explicit Window(SettingsStore &store)
        : frm(new FRMZORVI(std::make_unique<mci::ScriptedDevice>(), store, prompts))
    {
    }
    ScriptedPrompts prompts;
    std::unique_ptr<FRMZORVI> frm;
};

QStringList itemsOf(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

memorycontents::Playlist playlistOf(const FRMZORVI &f)
{
    return {itemsOf(f.LSTPATH), itemsOf(f.LSTFILE), f.LBLGROUP->text()};
}

// What the next run of the player finds in the store's folder, read by a
// process of its own: within one process QSettings shares what it holds of
// a file among all its users, writes that never reached the disk included.
struct NextRun
{
    QString size;
    QString anime;
    QString start;
    memorycontents::Playlist memories[3];
};

std::optional<NextRun> nextRun(const QString &folder)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral(ZORVI_MEMORY_SAVER), {QStringLiteral("show"), folder});
    if (!reader.waitForFinished(kProcessPatienceMs) || reader.exitCode() != 0) {
        qWarning("the store could not be read by a process of its own");
        return std::nullopt;
    }
    using memorycontents::fromWire;
    const auto textList = [](const QJsonValue &list) {
        QStringList texts;
        for (const QJsonValue &text : list.toArray())
            texts << fromWire(text.toString());
        return texts;
    };
    const QJsonObject shown = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    NextRun run {fromWire(shown[u"size"].toString()),
                 fromWire(shown[u"anime"].toString()),
                 fromWire(shown[u"start"].toString()),
                 {}};
    const QJsonArray memoryList = shown[u"memories"].toArray();
    for (int n = 0; n < 3; ++n) {
        const QJsonObject memory = memoryList[n].toObject();
        run.memories[n] = {textList(memory[u"paths"]), textList(memory[u"names"]),
                           fromWire(memory[u"group"].toString())};
    }
    return run;
}

QString describe(const memorycontents::Playlist &list)
{
    return QStringLiteral("%1 paths, %2 names, first \"%3\", group \"%4\"")
        .arg(list.paths.size())
        .arg(list.names.size())
        .arg(list.paths.value(0), list.group);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// How a config folder is spoilt before the player starts; returns the
// folder the store is to use.
using Spoil = std::function<QString(const QString &root)>;

// What a memory save meets.
enum class Fault {
    None,
    DiskFull,
    FileSizeLimit,
    ReadOnlyMount,
    FileIsFolder,
    LockIsFolder,
    LockHeldByStoppedProcess,
};

// A small tmpfs of its own on a folder, for as long as this lives.
class Tmpfs
{
public:
    explicit Tmpfs(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        if (::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=256k") != 0)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~Tmpfs()
    {
        if (m_error.isEmpty())
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

    // Why it could not be mounted; empty when it is.
    QString error() const { return m_error; }
    bool remountReadOnly()
    {
        return ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr)
            == 0;
    }

private:
    QByteArray m_folder;
    QString m_error;
};

// While this lives, no file of this process grows past the limit: a write
// past it fails (EFBIG) instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {bytes, m_saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved {};
    void (*m_handler)(int) = SIG_DFL;
};

// Writes to the file until the file system has no room left.
bool fillToTheBrim(const QString &fileName)
{
    QFile filler(fileName);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {}
    while (filler.write("x", 1) == 1) {}
    return filler.size() > 0;
}

// The state letter of a process ('T' when it is stopped).
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd >= 0 && nameEnd + 2 < line.size() ? line[nameEnd + 2] : '?';
}

// The settings file as it is on disk: its bytes, or that it is a folder.
QByteArray onDisk(const QString &fileName)
{
    if (QFileInfo(fileName).isDir())
        return "(a folder)";
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : "(unreadable)";
}

// Memory 1 as a hand-edited file or an older tool leaves it: its path, and
// the file name as display name and group name, in bytes that are not
// UTF-8.
QByteArray handWrittenMemory1(const QByteArray &path)
{
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return "[PATH1]\n0=" + path + "\n\n[FILE1]\n0=" + name + "\n\n[DATA1]\nNAME=" + name + "\n";
}

// A path of random bytes that are no UTF-8 wherever they stand (bytes that
// only continue a sequence, and bytes that UTF-8 never uses) among letters.
QByteArray invalidBytesPath()
{
    QRandomGenerator random(26);
    QByteArray path("/music/");
    for (int i = 0; i < 24; ++i) {
        switch (random.bounded(3)) {
        case 0: path += char(random.bounded(0x80, 0xC0)); break;
        case 1: path += char(random.bounded(0xF8, 0x100)); break;
        default: path += char(random.bounded(int('a'), int('z') + 1));
        }
    }
    return path + ".wav";
}

}  // namespace

namespace memorycontents {
// What QCOMPARE prints for a playlist that differs.
char *toString(const Playlist &list)
{
    return QTest::toString(describe(list));
}
}  // namespace memorycontents

Q_DECLARE_METATYPE(Spoil)
Q_DECLARE_METATYPE(Fault)

class TestSettingsFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadAfterFault_data();
    void loadAfterFault();
    void numbersThatAreNot_data();
    void numbersThatAreNot();
    void textsInEveryScript_data();
    void textsInEveryScript();
    void saveUnderFault_data();
    void saveUnderFault();
    void twoPlayersSaveAtOnce();
    void killedDuringSaveLeavesOldOrNew();
};

void TestSettingsFaults::loadAfterFault_data()
{
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<bool>("enforcePermissions");
    QTest::addColumn<QString>("loadedSize");  // the size menu entry checked after the load
    QTest::addColumn<bool>("keptOnDisk");  // what the window writes is there for the next run
    QTest::addColumn<QString>("nextRunSize");  // the size the next run finds

    static const char raw[]
        = "\x00\xff\xfe[[[=\n\x01\x02garbage=\x80\x81\n[SET\nSI\x03ZE=SMALL\n\"\n[regmusic\n";
    const QByteArray garbage(raw, sizeof(raw) - 1);
    QTest::newRow("garbage files") << Spoil([garbage](const QString &root) {
        for (const char *name : {"regzorvi.ini", "regmusic.ini"})
            writeFile(root + u'/' + QLatin1String(name), garbage);
        return root;
    }) << false << QStringLiteral("MNUBIG")
                                   << true << QStringLiteral("SMALL");
    QTest::newRow("files that are folders") << Spoil([](const QString &root) {
        for (const char *name : {"regzorvi.ini", "regmusic.ini"})
            QDir(root).mkpath(QLatin1String(name));
        return root;
    }) << false << QStringLiteral("MNUBIG") << false
                                            << QStringLiteral("BIG");
    QTest::newRow("a file where the config folder should be") << Spoil([](const QString &root) {
        writeFile(root + QStringLiteral("/blocker"), "x");
        return root + QStringLiteral("/blocker/ZORVIPlayer");
    }) << false << QStringLiteral("MNUBIG") << false << QStringLiteral("BIG");
    // The earlier settings are read; nothing can be written.
    QTest::newRow("config folder without write permission") << Spoil([](const QString &root) {
        SettingsStore(root).write(layout::kRegZorvi, layout::kSet, layout::kSize,
                                  QStringLiteral("NOMAL"));
        QFile::setPermissions(root + QStringLiteral("/regzorvi.ini"),
                              QFile::ReadOwner | QFile::ReadGroup);
        QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner);
        return root;
    }) << true << QStringLiteral("MNUNOMAL") << false << QStringLiteral("NOMAL");
}

// The load step after the fault, then the window's own writes: a second
// window in the same run, and the next run, find all of them where the
// folder can be written, and else what was stored before; the user is told
// that the memory could not be saved.
void TestSettingsFaults::loadAfterFault()
{
    QFETCH(Spoil, spoil);
    QFETCH(bool, enforcePermissions);
    QFETCH(QString, loadedSize);
    QFETCH(bool, keptOnDisk);
    QFETCH(QString, nextRunSize);

    QTemporaryDir root;
    const QString folder = spoil(root.path());
    std::optional<PermissionChecksEnforced> asUser;
    if (enforcePermissions)
        asUser.emplace();
    SettingsStore store(folder);

    Window first(store);
    FRMZORVI &f = *first.frm;
    f.Form_Load(QString());
    QVERIFY(f.action(loadedSize)->isChecked());
    QCOMPARE(f.ANIME, 1);
    QVERIFY(f.MNUSTNO->isChecked());
    QCOMPARE(f.state.count(), 0);
    QCOMPARE(f.LIKEIT[1]->text(), QStringLiteral("お気に入り２"));

    // The user's changes.
    f.MNUSMALL_Click();
    f.MNUANINO_Click();
    const memorycontents::Playlist saved = memorycontents::make(2, 3, QStringLiteral("mine"));
    f.state.clearPlaylist();
    for (int i = 0; i < saved.paths.size(); ++i)
        f.state.appendEntry(saved.paths[i], saved.names[i]);
    first.prompts.typed << saved.group;
    f.MNUSAVE_Click(2);
    f.MNUUP_Click(2);

    QCOMPARE(first.prompts.asked.last(),
             keptOnDisk ? QStringLiteral("input|グループ名を入れてください。")
                        : QStringLiteral("ZORVIPlayer|メモリー２を保存できませんでした。"));

    Window second(store);
    FRMZORVI &g = *second.frm;
    g.Form_Load(QString());
    if (keptOnDisk) {
        QVERIFY(g.MNUSMALL->isChecked());
        QCOMPARE(g.ANIME, 0);
        QVERIFY(g.MNUUP[1]->isChecked());
        QCOMPARE(playlistOf(g), saved);
        QCOMPARE(g.LIKEIT[1]->text(), saved.group);
    } else {
        QVERIFY(g.action(loadedSize)->isChecked());
        QCOMPARE(g.ANIME, 1);
        QVERIFY(g.MNUSTNO->isChecked());
        QCOMPARE(g.state.count(), 0);
        QCOMPARE(g.LIKEIT[1]->text(), QStringLiteral("お気に入り２"));
    }

    const std::optional<NextRun> next = nextRun(folder);
    QVERIFY(next);
    QCOMPARE(next->size, nextRunSize);
    if (keptOnDisk) {
        QCOMPARE(next->anime, QStringLiteral("0"));
        QCOMPARE(next->start, QStringLiteral("2"));
        QCOMPARE(next->memories[1], saved);
    } else {
        QCOMPARE(next->memories[1], memorycontents::Playlist());
    }
    asUser.reset();
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestSettingsFaults::numbersThatAreNot_data()
{
    QTest::addColumn<QString>("anime");
    QTest::addColumn<QString>("startMemory");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("expectedAnime");
    QTest::addColumn<int>("expectedMemory");  // 0: none loaded
    QTest::addColumn<QString>("expectedSize");

    QTest::newRow("letters") << "abc"
                             << "abc"
                             << "huge" << 1 << 0 << "MNUBIG";
    QTest::newRow("exponent") << "1e9"
                              << "1e9"
                              << "small" << 1 << 0 << "MNUBIG";
    QTest::newRow("empty") << ""
                           << ""
                           << "" << 1 << 0 << "MNUBIG";
    QTest::newRow("too large for 16 bits") << "99999"
                                           << "65538"
                                           << "BIG " << 1 << 0 << "MNUBIG";
    QTest::newRow("full-width digits") << "０"
                                       << "２"
                                       << "ＳＭＡＬＬ" << 1 << 0 << "MNUBIG";
    QTest::newRow("hexadecimal") << "0x2"
                                 << "0x2"
                                 << "0x2" << 1 << 0 << "MNUBIG";
    QTest::newRow("infinity and nan") << "inf"
                                      << "nan"
                                      << "NaN" << 1 << 0 << "MNUBIG";
    QTest::newRow("half rounds to even") << "2.5"
                                         << "2.5"
                                         << "NOMAL" << 2 << 2 << "MNUNOMAL";
    QTest::newRow("spaces around") << " 0 "
                                   << " 3 "
                                   << "SMALL" << 0 << 3 << "MNUSMALL";
    QTest::newRow("out of range memory") << "-1"
                                         << "4"
                                         << "BIG" << -1 << 0 << "MNUBIG";
    QTest::newRow("control characters") << "\t1"
                                        << "1\n"
                                        << "\x01" << 1 << 1 << "MNUBIG";
}

// Texts where numbers belong: whatever is not a decimal number that fits
// is the default; nothing breaks the load.
void TestSettingsFaults::numbersThatAreNot()
{
    QFETCH(QString, anime);
    QFETCH(QString, startMemory);
    QFETCH(QString, size);
    QFETCH(int, expectedAnime);
    QFETCH(int, expectedMemory);
    QFETCH(QString, expectedSize);

    QTemporaryDir root;
    SettingsStore store(root.path());
    for (int n = 1; n <= 3; ++n) {
        const memorycontents::Playlist list
            = memorycontents::make(n, n + 1, QStringLiteral("stored"));
        memories::save(store, n, list.paths, list.names, list.group);
    }
    store.write(layout::kRegZorvi, layout::kSet, layout::kAnime, anime);
    store.write(layout::kRegZorvi, layout::kSet, layout::kSize, size);
    store.write(layout::kRegZorviStart, layout::kStart, layout::kNum, startMemory);

    Window w(store);
    FRMZORVI &f = *w.frm;
    f.Form_Load(QString());
    QCOMPARE(int(f.ANIME), expectedAnime);
    QVERIFY(f.action(expectedSize)->isChecked());
    QCOMPARE(f.MNUSTNO->isChecked(), expectedMemory == 0);
    if (expectedMemory != 0) {
        QVERIFY(f.MNUUP[expectedMemory - 1]->isChecked());
        QCOMPARE(
            playlistOf(f),
            memorycontents::make(expectedMemory, expectedMemory + 1, QStringLiteral("stored")));
    } else {
        QCOMPARE(f.state.count(), 0);
    }
    // The texts themselves are left as they were.
    QCOMPARE(store.read(layout::kRegZorvi, layout::kSet, layout::kAnime), anime);
    QCOMPARE(store.read(layout::kRegZorviStart, layout::kStart, layout::kNum), startMemory);
}

void TestSettingsFaults::textsInEveryScript_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("combining marks")
        << QStringLiteral("e\u0301\u0302 a\u0308\u20dd \u0915\u094d\u0937");
    QTest::newRow("emoji") << QString::fromUtf8(
        "🎵 👨‍👩‍👧‍👦 🏳️‍🌈 👍🏽");
    QTest::newRow("right to left") << QStringLiteral(
        "\u05e9\u05dc\u05d5\u05dd \u202e\u0627\u0644\u0639\u0631\u0628\u064a\u0629\u202c \u200f!");
    QString controls;
    for (char16_t c = 1; c < 0x20; ++c)
        controls += QChar(c);
    controls += QStringLiteral("\u007f\u0085\u009f");
    QTest::newRow("control characters but NUL") << controls;
    QTest::newRow("tab between words") << QStringLiteral("left\tright");
    QTest::newRow("line breaks") << QStringLiteral("a\nb\rc\r\nd\u2028e\u2029");
    QTest::newRow("cjk") << QString::fromUtf8("漢字かなカナ 한국어 𠮷野家 〆");
    QTest::newRow("full width") << QStringLiteral("ＡＢＣ１２３　！？＃");
    QTest::newRow("byte order mark and zero width")
        << QStringLiteral("\ufeffx\u200b\u200c\u200dy\u2060");
    QTest::newRow("noncharacters and the last plane")
        << QStringLiteral("\ufdd0\ufffe\uffff ") + QString::fromUcs4(U"\U0010FFFD\U000E0001");
    QTest::newRow("ini syntax") << QStringLiteral("[PATH1]\n0=x;#, \"q\" \\ %41 =");
    QTest::newRow("settings markers")
        << QStringLiteral("@Variant(\\0\\0\\0\\x7f) @ByteArray(x) @Invalid()");
    QTest::newRow("spaces only") << QStringLiteral("   ");
    QTest::newRow("ampersands") << QStringLiteral("R&B && &more");
    QTest::newRow("backslashes and hex look-alikes")
        << QStringLiteral("\\x41\\u0041\\0 D:\\Track05.CDA");
}

// A memory saved by the window with the text in its paths, names and group
// name comes back the same in the next run's window.
void TestSettingsFaults::textsInEveryScript()
{
    QFETCH(QString, text);
    QTemporaryDir root;
    memorycontents::Playlist saved;
    saved.paths
        = QStringList {QStringLiteral("/music/") + text + u'/' + text + QStringLiteral(".wav"),
                       text + QStringLiteral(".MID"), text};
    saved.names = QStringList {text + QStringLiteral(".wav"), text, QStringLiteral("plain.avi")};
    saved.group = text;
    {
        SettingsStore store(root.path());
        Window w(store);
        FRMZORVI &f = *w.frm;
        f.Form_Load(QString());
        for (int i = 0; i < saved.paths.size(); ++i)
            f.state.appendEntry(saved.paths[i], saved.names[i]);
        w.prompts.typed << text;
        f.MNUSAVE_Click(3);
        f.MNUUP_Click(3);
    }
    const std::optional<NextRun> next = nextRun(root.path());
    QVERIFY(next);
    QCOMPARE(next->memories[2], saved);
    QCOMPARE(next->start, QStringLiteral("3"));

    SettingsStore store(root.path());
    Window w(store);
    FRMZORVI &f = *w.frm;
    f.Form_Load(QString());
    QCOMPARE(playlistOf(f), saved);
    QString caption = text;
    caption.replace(u'&', QStringLiteral("&&"));
    QCOMPARE(f.LIKEIT[2]->text(), caption);
    QCOMPARE(f.MNUUP[2]->text(), caption);
}

void TestSettingsFaults::saveUnderFault_data()
{
    QTest::addColumn<QByteArray>("memory1Path");  // stored by hand, not UTF-8
    QTest::addColumn<Fault>("fault");

    const QByteArray shiftJis(
        "/music/\x89\xb9\x8a\x79/\x83\x65\x83\x58\x83\x67.wav");  // 音楽/テスト
    const QByteArray eucJp("/music/\xb2\xbb\xb3\xda/\xc6\xfc\xcb\xdc.mid");  // 音楽/日本
    QTest::newRow("Shift-JIS in memory 1") << shiftJis << Fault::None;
    QTest::newRow("EUC-JP in memory 1") << eucJp << Fault::None;
    QTest::newRow("invalid bytes in memory 1") << invalidBytesPath() << Fault::None;
    QTest::newRow("disk full") << shiftJis << Fault::DiskFull;
    QTest::newRow("file size limit reached") << shiftJis << Fault::FileSizeLimit;
    QTest::newRow("read-only mount") << shiftJis << Fault::ReadOnlyMount;
    QTest::newRow("settings file a folder") << shiftJis << Fault::FileIsFolder;
    QTest::newRow("lock file a folder") << shiftJis << Fault::LockIsFolder;
    QTest::newRow("lock held by a stopped process") << shiftJis << Fault::LockHeldByStoppedProcess;
}

// Memory 2 is saved over a stored one, next to a memory 1 in bytes that are
// not UTF-8. The save returns at once, whatever holds the lock. A save that
// lands keeps memory 1 byte for byte; one that fails tells the user, and
// leaves the file, the memory and its menu captions as they are stored.
void TestSettingsFaults::saveUnderFault()
{
    QFETCH(QByteArray, memory1Path);
    QFETCH(Fault, fault);

    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("ZORVIPlayer"));
    const QString file = folder + QStringLiteral("/regmusic.ini");
    QVERIFY(QDir().mkpath(folder));
    std::optional<Tmpfs> tmpfs;
    if (fault == Fault::DiskFull || fault == Fault::ReadOnlyMount) {
        tmpfs.emplace(folder);
        if (!tmpfs->error().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no tmpfs can be mounted here: ") + tmpfs->error()));
    }
    const QByteArray memory1 = handWrittenMemory1(memory1Path);
    QVERIFY(writeFile(file, memory1));
    memorycontents::Playlist stored = memorycontents::make(2, 30, QStringLiteral("stored"));
    {
        SettingsStore store(folder);
        QVERIFY(memories::save(store, 2, stored.paths, stored.names, stored.group));
    }

    QProcess holder;
    switch (fault) {
    case Fault::None:
    case Fault::FileSizeLimit: break;
    case Fault::DiskFull: QVERIFY(fillToTheBrim(folder + QStringLiteral("/filler"))); break;
    case Fault::ReadOnlyMount: QVERIFY(tmpfs->remountReadOnly()); break;
    case Fault::FileIsFolder:
        QVERIFY(QFile::remove(file) && QDir().mkdir(file));
        stored = memorycontents::Playlist();
        break;
    case Fault::LockIsFolder: QVERIFY(QDir().mkdir(file + QStringLiteral(".lock"))); break;
    case Fault::LockHeldByStoppedProcess:
        holder.start(QStringLiteral(ZORVI_MEMORY_SAVER), {QStringLiteral("hold"), folder});
        QVERIFY(holder.waitForReadyRead(kProcessPatienceMs));
        QCOMPARE(holder.readAll(), QByteArray("locked\n"));
        QCOMPARE(::kill(pid_t(holder.processId()), SIGSTOP), 0);
        QTRY_COMPARE(processState(holder.processId()), 'T');
        break;
    }
    const QString storedCaption
        = stored.group.isEmpty() ? QStringLiteral("お気に入り２") : stored.group;
    const bool lands = fault == Fault::None;

    SettingsStore store(folder);
    Window w(store);
    FRMZORVI &f = *w.frm;
    f.Form_Load(QString());
    QCOMPARE(f.LIKEIT[1]->text(), storedCaption);
    const QByteArray before = onDisk(file);
    const memorycontents::Playlist saved = memorycontents::make(2, 5, QStringLiteral("new"));
    for (int i = 0; i < saved.paths.size(); ++i)
        f.state.appendEntry(saved.paths[i], saved.names[i]);
    w.prompts.typed << saved.group;
    {
        std::optional<FileSizeLimit> limit;
        if (fault == Fault::FileSizeLimit)
            limit.emplace(512);
        const QDeadlineTimer bound(kSaveBoundMs);
        f.MNUSAVE_Click(2);
        QVERIFY2(!bound.hasExpired(), "the save kept the window waiting");
    }

    const QString failure = QStringLiteral("ZORVIPlayer|メモリー２を保存できませんでした。");
    if (lands) {
        QVERIFY(!w.prompts.asked.contains(failure));
    } else {
        QCOMPARE(w.prompts.asked.last(), failure);
        QCOMPARE(w.prompts.styles.last(), Prompts::Style::Ok);
    }
    const QString caption = lands ? saved.group : storedCaption;
    QCOMPARE(f.LIKEIT[1]->text(), caption);
    QCOMPARE(f.MNUUP[1]->text(), caption);
    if (lands)
        QVERIFY(onDisk(file).startsWith(memory1));
    else
        QCOMPARE(onDisk(file), before);
    // This run and the next find what is stored; memory 1 still names its
    // file.
    f.LIKEIT_Click(2);
    QCOMPARE(playlistOf(f), lands ? saved : stored);
    const std::optional<NextRun> next = nextRun(folder);
    QVERIFY(next);
    QCOMPARE(next->memories[1], lands ? saved : stored);
    if (fault != Fault::FileIsFolder) {
        const QByteArray name = memory1Path.mid(memory1Path.lastIndexOf('/') + 1);
        QCOMPARE(pathcodec::encode(next->memories[0].paths.value(0)), memory1Path);
        QCOMPARE(pathcodec::encode(next->memories[0].names.value(0)), name);
        QCOMPARE(pathcodec::encode(next->memories[0].group), name);
    }
    holder.kill();
    holder.waitForFinished();
}

// Two players save different memories over and over at the same time; the
// last save of each is stored whole, and what neither touched is kept.
void TestSettingsFaults::twoPlayersSaveAtOnce()
{
    QTemporaryDir root;
    const memorycontents::Playlist untouched = memorycontents::make(3, 5, QStringLiteral("kept"));
    {
        SettingsStore store(root.path());
        memories::save(store, 3, untouched.paths, untouched.names, untouched.group);
        store.write(layout::kRegZorvi, layout::kSet, layout::kSize, QStringLiteral("NOMAL"));
    }
    constexpr int kRounds = 150;
    struct Saver
    {
        int memory;
        int entries;
    };
    const Saver savers[] = {{1, 40}, {2, 101}};
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const Saver &saver : savers) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(ZORVI_MEMORY_SAVER),
                       {QStringLiteral("rounds"), root.path(), QString::number(saver.memory),
                        QString::number(saver.entries), QString::number(kRounds)});
        processes.push_back(std::move(process));
    }
    for (auto &process : processes) {
        QVERIFY(process->waitForFinished(kProcessPatienceMs));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    const std::optional<NextRun> next = nextRun(root.path());
    QVERIFY(next);
    for (const Saver &saver : savers) {
        QCOMPARE(next->memories[saver.memory - 1],
                 memorycontents::make(saver.memory, saver.entries,
                                      QStringLiteral("round %1").arg(kRounds - 1)));
    }
    QCOMPARE(next->memories[2], untouched);
    QCOMPARE(next->size, QStringLiteral("NOMAL"));
}

// A player that saves the same memory with two contents in turn is killed
// at varied moments of a save. Every time, the file reads back as exactly
// one of the two, and the next player can save again at once.
void TestSettingsFaults::killedDuringSaveLeavesOldOrNew()
{
    QTemporaryDir root;
    const memorycontents::Playlist first = memorycontents::first(1);
    const memorycontents::Playlist second = memorycontents::second(1);
    QRandomGenerator random(20240611);
    QElapsedTimer elapsed;
    elapsed.start();
    int rounds = 0;
    int abandonedLocks = 0;  // kills that landed while the saver held the lock
    for (; rounds < 40 && elapsed.elapsed() < 30000; ++rounds) {
        QProcess saver;
        saver.start(QStringLiteral(ZORVI_MEMORY_SAVER),
                    {QStringLiteral("alternate"), root.path(), QStringLiteral("1")});
        // Let it finish a few saves, each round a different number, so that
        // the kill lands in either content's save.
        const int savesBeforeKill = 1 + rounds % 3;
        int saves = 0;
        while (saves < savesBeforeKill) {
            QVERIFY2(saver.waitForReadyRead(kNextSaveMs), "the saver could not save");
            saves += int(saver.readAll().count("saved\n"));
        }
        // The pause only picks the kill moment inside the save under way.
        QThread::usleep(random.bounded(4000));
        saver.kill();
        QVERIFY(saver.waitForFinished(10000));

        abandonedLocks += QFileInfo::exists(root.path() + QStringLiteral("/regmusic.ini.lock"));
        QSettings file(root.path() + QStringLiteral("/regmusic.ini"), QSettings::IniFormat);
        QCOMPARE(file.status(), QSettings::NoError);
        const std::optional<NextRun> next = nextRun(root.path());
        QVERIFY(next);
        const memorycontents::Playlist &stored = next->memories[0];
        QVERIFY2(stored == first || stored == second, qPrintable(describe(stored)));
    }
    qInfo("%d kill rounds, %d of them while the saver held the lock", rounds, abandonedLocks);
}

QTEST_MAIN(TestSettingsFaults)
#include "tst_settingsfaults.moc"

#include "base/pathcodec.h"
#include "media/gst/gstreamerdevice.h"
#include "media/gst/probes.h"
#include "media/mcicontrol.h"
#include "media/mcidevice.h"
#include "settings/settingsstore.h"
#include "startup/commandline.h"
#include "tests/fixtures/testmedia.h"
#include "tests/support/bytenamedfolder.h"
#include "tests/support/scriptedprompts.h"
#include "ui/filedialog/filecontrols.h"
#include "ui/filedialog/frmfile.h"
#include "ui/main/frmzorvi.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

// Files whose names are in any encoding, as real files on the real device:
// listed by the file dialog under the name the user reads, added, saved to
// a memory, loaded back by another player, played; and given on the
// command line.
class TestFileNameEncodings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void dialogMemoryAndDevice_data();
    void dialogMemoryAndDevice();
    void commandLine_data();
    void commandLine();
    void fullPathShownReadably();
    void shiftJisFolder();

private:
    ByteNamedFolder m_media;
    QByteArray m_mediaBytes;  // the folder's path as bytes
};

namespace {

constexpr int kPatienceMs = 10000;

struct NamedFile
{
    const char *row;
    QByteArray name;  // the file's name as bytes
    QString shown;  // what the user reads
};

const QString kBad = QString(QChar(0xFFFD));
const QByteArray kSongFolder = "\x8b\xc8";  // "曲" in Shift-JIS

const QList<NamedFile> kNames = {
    {"UTF-8 Japanese", "日本の歌.wav", "日本の歌.wav"},
    {"Shift-JIS", "\x89\xb9\x8a\x79.wav", "音楽.wav"},
    {"EUC-JP", "\xc6\xfc\xcb\xdc.wav", kBad + kBad + kBad + kBad + ".wav"},
    {"Latin-1 accent", "caf\xe9.wav", "caf" + kBad + ".wav"},
    {"random invalid bytes", "x\x80\xff\xfe.wav", "x" + kBad + kBad + kBad + ".wav"},
    {"newline", "two\nlines.wav", "two\nlines.wav"},
};

void addNameRows()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    for (const NamedFile &file : kNames)
        QTest::newRow(file.row) << file.name << file.shown;
}

// The main window on the real device, its sound to a fakesink that keeps
// time, counting the buffers that reach it.
struct Player
{
    explicit Player(const QString &configFolder) : store(configFolder)
    {
        mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
        options.fakeSinks = true;
        mci::gst::Probes probes;
        probes.firstAudioBuffer = [this] { ++buffers; };
        auto device = std::make_unique<mci::GstDevice>(options);
        device->setProbes(std::move(probes));
        frm = std::make_unique<FRMZORVI>(std::move(device), store, prompts);
    }

    // The deferred reload's tick, now: it opens the entry without playing.
    void reload()
    {
        frm->TIMINIT_Timer();
        QCOMPARE(frm->state.LOADFLAG, quint8(0));
        QCOMPARE(frm->mci().mode(), int(mci::ModeStopped));
    }

    // Plays entry 0 with the number button: its first buffer reaches the
    // sink, and the sink's clock moves the position on.
    void playFirst()
    {
        const int before = buffers;
        frm->CMDNUM_Click(0);
        expectPlaying(before);
    }

    void expectPlaying(int buffersBefore)
    {
        QTRY_VERIFY_WITH_TIMEOUT(buffers > buffersBefore, kPatienceMs);
        QCOMPARE(frm->mci().mode(), int(mci::ModePlaying));
        QTRY_VERIFY_WITH_TIMEOUT(frm->mci().position() > 0, kPatienceMs);
    }

    SettingsStore store;
    ScriptedPrompts prompts;
    std::atomic<int> buffers = 0;  // media whose first buffer reached the sink
    std::unique_ptr<FRMZORVI> frm;
};

bool copyFiles(const QString &from, const QString &to)
{
    const QStringList names = QDir(from).entryList(QDir::Files);
    return !names.isEmpty() && std::all_of(names.begin(), names.end(), [&](const QString &name) {
        return QFile::copy(from + u'/' + name, to + u'/' + name);
    });
}

QString textAt(const QListWidget *list, int row)
{
    return list->item(row) ? list->item(row)->text() : QString();
}

}  // namespace

void TestFileNameEncodings::initTestCase()
{
    m_mediaBytes = QFile::encodeName(m_media.path());
    const QByteArray wav = testmedia::wavBytes(300);
    for (const NamedFile &file : kNames)
        QVERIFY2(m_media.write(file.name, wav), file.row);
    QVERIFY(m_media.makeFolder(kSongFolder));
    QVERIFY(m_media.write("a.wav", wav, kSongFolder));
}

void TestFileNameEncodings::dialogMemoryAndDevice_data()
{
    addNameRows();
}

void TestFileNameEncodings::dialogMemoryAndDevice()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    const QByteArray pathBytes = m_mediaBytes + '/' + name;
    QTemporaryDir config;
    QString path;
    {
        Player player(config.path());
        FRMZORVI &frm = *player.frm;
        FRMFILE *dialog = FRMFILE::open(frm, frm.state, frm.prompts());
        dialog->DirFILE->setPath(m_media.path());
        const QList<QListWidgetItem *> listed = dialog->FilFILE->findItems(shown, Qt::MatchExactly);
        QCOMPARE(listed.size(), 1);
        dialog->FilFILE->setCurrentItem(listed.first());
        dialog->FilFILE_DblClick();
        QCOMPARE(textAt(dialog->LSTFILE, 0), shown);
        path = textAt(dialog->LSTPATH, 0);
        QCOMPARE(pathcodec::encode(path), pathBytes);
        dialog->CMDOK_Click();
        QCOMPARE(textAt(frm.LSTFILE, 0), shown);
        QCOMPARE(textAt(frm.LSTPATH, 0), path);
        player.reload();
        player.playFirst();
        QCOMPARE(frm.LBLFILE->text(), shown);
        frm.TIMANI_Timer();
        QCOMPARE(frm.windowTitle(), "0番 -" + shown + " -ZORVIPlayer");

        player.prompts.typed.enqueue(QStringLiteral("古い円盤"));
        frm.MNUSAVE_Click(1);
        frm.mci().setCommand(QStringLiteral("CLOSE"));
    }

    // Another player on a copy of the settings reads the memory from the
    // disk, where QSettings of this process kept nothing in memory.
    QTemporaryDir copy;
    QVERIFY(copyFiles(config.path(), copy.path()));
    Player player(copy.path());
    FRMZORVI &frm = *player.frm;
    frm.LIKEIT_Click(1);
    QCOMPARE(textAt(frm.LSTPATH, 0), path);
    QCOMPARE(textAt(frm.LSTFILE, 0), shown);
    QCOMPARE(frm.LBLGROUP->text(), QStringLiteral("古い円盤"));
    player.reload();
    player.playFirst();
    QCOMPARE(frm.LBLFILE->text(), shown);
}

void TestFileNameEncodings::commandLine_data()
{
    addNameRows();
}

// The program's own argument decoding, then its load step on the real device.
void TestFileNameEncodings::commandLine()
{
    QFETCH(QByteArray, name);
    const QByteArray pathBytes = m_mediaBytes + '/' + name;
    const char *const argv[] = {"zorvi", pathBytes.constData()};
    const QString commandLine = commandLineText(2, argv);
    QCOMPARE(pathcodec::encode(commandLine), pathBytes);

    QTemporaryDir config;
    Player player(config.path());
    FRMZORVI &frm = *player.frm;
    frm.Form_Load(commandLine);
    QCOMPARE(textAt(frm.LSTPATH, 0), commandLine);
    QCOMPARE(textAt(frm.LSTFILE, 0), QStringLiteral("ファイル指定起動"));
    player.expectPlaying(0);
    frm.mci().setCommand(QStringLiteral("CLOSE"));
}

// With full paths shown, the label and the list read the Shift-JIS name;
// the list's entry still holds the text that opens the file.
void TestFileNameEncodings::fullPathShownReadably()
{
    const QString path = pathcodec::decode(m_mediaBytes + "/\x89\xb9\x8a\x79.wav");
    QTemporaryDir config;
    Player player(config.path());
    FRMZORVI &frm = *player.frm;
    frm.state.appendEntry(path, QStringLiteral("音楽.wav"));
    frm.MNUFULL_Click();
    const QString readable = m_media.path() + QStringLiteral("/音楽.wav");
    QCOMPARE(frm.LBLFILE->text(), readable);
    QCOMPARE(textAt(frm.LSTPATH, 0), path);
    const auto *delegate = qobject_cast<QStyledItemDelegate *>(frm.LSTPATH->itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(frm.LSTPATH->item(0)->data(Qt::DisplayRole), QLocale()),
             readable);
}

// A folder named in Shift-JIS shows in Japanese in the folder list, and
// opening it lists its files.
void TestFileNameEncodings::shiftJisFolder()
{
    QTemporaryDir config;
    Player player(config.path());
    FRMFILE *dialog = FRMFILE::open(*player.frm, player.frm->state, player.frm->prompts());
    dialog->DirFILE->setPath(m_media.path());
    const QList<QListWidgetItem *> folder = dialog->DirFILE->findItems("曲", Qt::MatchExactly);
    QCOMPARE(folder.size(), 1);
    Q_EMIT dialog->DirFILE->itemActivated(folder.first());
    QCOMPARE(pathcodec::encode(dialog->DirFILE->path()), m_mediaBytes + '/' + kSongFolder);
    QCOMPARE(dialog->DirFILE->currentItem()->text(), QStringLiteral("曲"));
    QCOMPARE(dialog->FilFILE->fileNames(), QStringList {"a.wav"});
}

QTEST_MAIN(TestFileNameEncodings)
#include "tst_filename_encodings.moc"

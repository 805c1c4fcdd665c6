// Media that cannot be played, and names that are not what they seem, put
// into the real main window's playlist and played as a user plays them: the
// window keeps responding, shows only the failure the player reports for
// it, and the next good entry plays and advances at its end. No name ever
// reaches anything but the local file system.

#include "media/mcierrors.h"
#include "tests/fixtures/testmedia.h"
#include "tests/reliability/realwindow.h"
#include "tests/support/permissions.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <sys/stat.h>

namespace {

constexpr int kPatienceMs = 15000;  // the most any wait below may take
constexpr qint64 kLongestHangMs = 1000;

// What the window shows for the entry.
enum class Outcome {
    PlayRefused,  // "PLAY" fails at once with its error; nothing is shown
    FailsWhilePlaying,  // "PLAY" is accepted, Done 8 follows and the error number is shown
    PlaysToEnd,  // a playable file after all: it plays, and the window moves on by itself
};

// The canary a pipeline description in a name would write.
const QString kCanary = QStringLiteral("/tmp/y");

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
    return bytes;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes;
    for (int i = 3; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xff));
    return bytes;
}

// A folder chain under `root` deep enough that the file's full path has
// exactly `length` characters.
QString pathOfLength(const QString &root, const QString &fileName, int length)
{
    QString path = root;
    while (path.size() + 1 + fileName.size() < length) {
        const int room = length - int(path.size()) - 1 - int(fileName.size()) - 1;
        const int part = std::min(200, room);
        if (part <= 0)
            break;
        path += u'/' + QString(part, u'd');
    }
    path += u'/' + QString(length - int(path.size()) - 1 - int(fileName.size()), u'f') + fileName;
    return path;
}

}  // namespace

using Action = std::function<void()>;

Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Action)

class TestBadMedia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void badEntryThenGoodEntries_data();
    void badEntryThenGoodEntries();

private:
    QTemporaryDir m_dir;
    QTcpServer m_server;  // the address some names point at; nobody may connect
    QString m_good1, m_good2;
    testmedia::CdImage m_disc;
};

void TestBadMedia::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
    // The canary is this test's own: a leftover from an earlier faulty run
    // must not hide a new one.
    QFile::remove(kCanary);
    QVERIFY(!QFile::exists(kCanary));
    m_good1 = testmedia::writeWav(m_dir.path(), QStringLiteral("good1.wav"), 600);
    m_good2 = testmedia::writeWav(m_dir.path(), QStringLiteral("good2.wav"), 600);
    m_disc = testmedia::writeCdImage(m_dir.path(), QStringLiteral("disc"), {40, 35});
    QVERIFY(!m_good1.isEmpty() && !m_good2.isEmpty() && !m_disc.cuePath.isEmpty());

    // The soundfont is loaded once per process; the first MIDI open waits
    // for it. Load it here so that no row's measurement includes the load.
    const testmedia::MidiFile midi = testmedia::writeMidi(m_dir.path(), QStringLiteral("warm.mid"));
    mci::GstDevice warm(RealWindow::deviceOptions());
    QCOMPARE(warm.open(QStringLiteral("SEQUENCER"), midi.path), 0);
}

void TestBadMedia::cleanupTestCase()
{
    QVERIFY(!QFile::exists(kCanary));
}

void TestBadMedia::badEntryThenGoodEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("cdDevice");  // the CD drive; empty for the default
    QTest::addColumn<bool>("enforcePermissions");
    QTest::addColumn<int>("openError");  // Error once MSTART is done: its last command's
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("playError");  // Error after "PLAY", or the number Done 8 shows
    QTest::addColumn<Action>("whilePlaying");  // what happens to the medium once "PLAY" is accepted

    // An entry whose "OPEN" fails: the "PLAY" after it finds nothing open.
    const auto unopened = [](const char *row, const QString &entry, int openError,
                             const QString &cdDevice = {}, bool enforcePermissions = false) {
        QTest::newRow(row) << entry << cdDevice << enforcePermissions << openError
                           << Outcome::PlayRefused << int(mci::ErrNotOpen) << Action();
    };
    const auto plays = [](const char *row, const QString &entry) {
        QTest::newRow(row) << entry << QString() << false << 0 << Outcome::PlaysToEnd << 0
                           << Action();
    };

    using namespace testmedia;
    const QString dir = m_dir.path();
    const QDir folder(dir);
    const QByteArray wav = wavBytes(300);
    const QByteArray midi = midiBytes({});

    unopened("zero bytes .MID", writeBytes(dir, QStringLiteral("empty.MID"), {}), mci::ErrBadMidi);
    unopened("zero bytes .WAV", writeBytes(dir, QStringLiteral("empty.WAV"), {}),
             mci::ErrCannotOpen);
    unopened("zero bytes .AVI", writeBytes(dir, QStringLiteral("empty.AVI"), {}),
             mci::ErrCannotOpen);
    unopened("random bytes .MID", writeRandomBytes(dir, QStringLiteral("random.MID"), 65536, 1),
             mci::ErrBadMidi);
    unopened("random bytes .WAV", writeRandomBytes(dir, QStringLiteral("random.WAV"), 65536, 2),
             mci::ErrCannotOpen);
    unopened("random bytes .AVI", writeRandomBytes(dir, QStringLiteral("random.AVI"), 65536, 3),
             mci::ErrCannotOpen);

    // RIFF and data sizes of about 4 GB in front of 300 ms of samples.
    QByteArray huge = wav;
    huge.replace(4, 4, littleEndian32(0xfffffff0u));
    huge.replace(40, 4, littleEndian32(0xffffffc0u));
    plays("wav claiming 4 GB", writeBytes(dir, QStringLiteral("huge.wav"), huge));
    QByteArray tagged = wav;
    tagged.replace(20, 2, QByteArray("\x34\x12", 2));
    unopened("wav with unknown format tag", writeBytes(dir, QStringLiteral("tag.wav"), tagged),
             mci::ErrCannotOpen);

    // MIDI is read as forgivingly as other players read it: a track whose
    // length (after the 14-byte header) runs past the end is cut there, and
    // a header that counts more tracks than the file holds plays those it has.
    QByteArray longTrack = midi;
    longTrack.replace(18, 4, bigEndian32(0x7fffffffu));
    plays("midi track longer than the file",
          writeBytes(dir, QStringLiteral("long.mid"), longTrack));
    QByteArray manyTracks = midi;
    manyTracks.replace(10, 2, QByteArray("\xff\xff", 2));
    plays("midi claiming 65535 tracks", writeBytes(dir, QStringLiteral("many.mid"), manyTracks));

    QFile clip(writeAvi(dir, QStringLiteral("whole.avi"), 1000));
    QVERIFY(clip.open(QIODevice::ReadOnly));
    const QByteArray aviBytes = clip.readAll();
    plays("avi cut in half",
          writeBytes(dir, QStringLiteral("cut.avi"), aviBytes.left(aviBytes.size() / 2)));

    QVERIFY(folder.mkpath(QStringLiteral("x.wav")));
    unopened("folder named x.wav", folder.filePath(QStringLiteral("x.wav")), mci::ErrFileNotFound);
    const QString locked = writeBytes(dir, QStringLiteral("locked.wav"), wav);
    QVERIFY(QFile::setPermissions(locked, {}));
    unopened("file without read permission", locked, mci::ErrFileNotFound, {}, true);
    const QString fifo = folder.filePath(QStringLiteral("fifo.wav"));
    QVERIFY(QFileInfo::exists(fifo) || mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    unopened("named pipe", fifo, mci::ErrFileNotFound);
    const QString zero = folder.filePath(QStringLiteral("zero.wav"));
    QVERIFY(QFileInfo(zero).isSymLink() || QFile::link(QStringLiteral("/dev/zero"), zero));
    unopened("link to a device", zero, mci::ErrFileNotFound);

    const QString deep = pathOfLength(dir, QStringLiteral(".wav"), 4000);
    QVERIFY(QDir().mkpath(QFileInfo(deep).path()));
    QVERIFY(!writeBytes(QFileInfo(deep).path(), QFileInfo(deep).fileName(), wav).isEmpty());
    QCOMPARE(deep.size(), 4000);
    plays("4000-character path", deep);

    plays("spaces", writeBytes(dir, QStringLiteral(" a song  with spaces .wav"), wav));
    plays("quotes", writeBytes(dir, QStringLiteral("it's a \"song\".WAV"), wav));
    plays("newline", writeBytes(dir, QStringLiteral("two\nlines.wav"), wav));
    plays("japanese", writeBytes(dir, QStringLiteral("夜の曲 ＃１.wav"), wav));
    plays("japanese midi", writeBytes(dir, QStringLiteral("曲 'a'.mid"), midi));
    plays("pipeline text that exists",
          writeBytes(dir, QStringLiteral("a.wav ! filesink location=y.wav"), wav));

    // Names that would run something, or fetch something, if they reached
    // a shell, a pipeline parser or a URI handler. The first names no
    // device (it does not end in one of the extensions), so nothing opens.
    const QString port = QString::number(m_server.serverPort());
    unopened("pipeline text", QStringLiteral("x.wav ! filesink location=") + kCanary, mci::NoError);
    unopened("pipeline text ending in .wav",
             QStringLiteral("x.wav ! filesink location=%1 ! fakesink name=a.wav").arg(kCanary),
             mci::ErrFileNotFound);
    unopened("shell text", QStringLiteral("$(touch %1)`touch %1`;touch %1 #.wav").arg(kCanary),
             mci::ErrFileNotFound);
    unopened("address", QStringLiteral("http://127.0.0.1/x.wav"), mci::ErrFileNotFound);
    unopened("address with port, .wav", QStringLiteral("http://127.0.0.1:%1/x.wav").arg(port),
             mci::ErrFileNotFound);
    unopened("address with port, .mid", QStringLiteral("http://127.0.0.1:%1/x.mid").arg(port),
             mci::ErrFileNotFound);
    unopened("address with port, .avi", QStringLiteral("http://127.0.0.1:%1/x.avi").arg(port),
             mci::ErrFileNotFound);
    unopened("file address", QStringLiteral("file://") + m_good1, mci::ErrFileNotFound);

    // Characters 9 and 10 name the track; "XY" names none, which the disc
    // lacks: "Track" is refused and so is the play.
    QTest::newRow("cd entry without track digits")
        << QStringLiteral("D:\\TrackXY.CDA") << m_disc.cuePath << false << int(mci::ErrBadTrack)
        << Outcome::PlayRefused << int(mci::ErrBadTrack) << Action();
    // "OPEN" fails; "Track" on the closed device that follows succeeds.
    unopened("cd image without its data", QStringLiteral("D:\\Track01.CDA"), mci::NoError,
             writeBytes(dir, QStringLiteral("lost.cue"),
                        "FILE \"lost.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
    // The disc's data is cut short once track 2 plays: the stream fails.
    const CdImage fading = writeCdImage(dir, QStringLiteral("fading"), {40, 200});
    QTest::newRow("cd image losing its data while playing")
        << QStringLiteral("D:\\Track02.CDA") << fading.cuePath << false << 0
        << Outcome::FailsWhilePlaying << int(mci::ErrStream)
        << Action([bin = fading.binPath] { QVERIFY(QFile::resize(bin, 2352 * 41)); });
}

// The bad entry is opened and played as the keypad would (MSTART, then
// "PLAY"); the user then presses "next" unless the window moved on by
// itself. The good entry after it must play and, at its end, advance.
void TestBadMedia::badEntryThenGoodEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, cdDevice);
    QFETCH(bool, enforcePermissions);
    QFETCH(int, openError);
    QFETCH(Outcome, outcome);
    QFETCH(int, playError);
    QFETCH(Action, whilePlaying);

    RealWindow w(cdDevice);
    FRMZORVI &f = *w.frm;
    w.setPlaylist({entry, m_good1, m_good2});
    QSignalSpy done(&f.mci(), &MciControl::Done);
    int ticks = 0;
    connect(f.TIMMODE, &QTimer::timeout, this, [&ticks] { ++ticks; });
    Heartbeat heartbeat;
    heartbeat.start();

    {
        std::optional<PermissionChecksEnforced> asUser;
        if (enforcePermissions)
            asUser.emplace();
        f.state.setCurrentNumber(QStringLiteral("0"));
        f.module1.MSTART();
        QCOMPARE(f.mci().error(), openError);
        f.mci().setCommand(QStringLiteral("PLAY"));
        QCOMPARE(f.mci().error(), outcome == Outcome::PlayRefused ? playError : 0);
    }
    if (whilePlaying)
        whilePlaying();

    QStringList shown;  // the message boxes the row must show
    switch (outcome) {
    case Outcome::PlayRefused: QVERIFY(f.mci().mode() != mci::ModePlaying); break;
    case Outcome::FailsWhilePlaying:
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);
        QCOMPARE(done.first().first().toInt(), int(mci::NotifyFailure));
        shown << u'|' + QString::number(playError);
        QCOMPARE(w.prompts.asked, shown);
        break;
    case Outcome::PlaysToEnd:
        QCOMPARE(f.mci().mode(), int(mci::ModePlaying));
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kPatienceMs);
        QCOMPARE(done.first().first().toInt(), int(mci::NotifySuccessful));
        break;
    }

    // The poller keeps polling after the failure.
    const int ticksAtOutcome = ticks;
    QTRY_VERIFY_WITH_TIMEOUT(ticks > ticksAtOutcome, kPatienceMs);

    // A played entry advances by itself; after any other the user presses
    // "next".
    if (outcome == Outcome::PlaysToEnd) {
        QTRY_COMPARE_WITH_TIMEOUT(f.LBLNUM->text(), QStringLiteral("1"), kPatienceMs);
    } else {
        bool cancel = false;
        f.MCIZORVI_NextClick(cancel);
        QCOMPARE(f.LBLNUM->text(), QStringLiteral("1"));
    }
    QCOMPARE(f.mci().error(), 0);
    QCOMPARE(f.mci().mode(), int(mci::ModePlaying));
    QCOMPARE(f.LBLFILE->text(), QStringLiteral("good1.wav"));
    const qsizetype doneBefore = done.size();
    // Its end raises Done 1 and moves the window on to the entry after it.
    QTRY_COMPARE_WITH_TIMEOUT(f.LBLNUM->text(), QStringLiteral("2"), kPatienceMs);
    QCOMPARE(done.at(doneBefore).first().toInt(), int(mci::NotifySuccessful));
    QCOMPARE(f.mci().mode(), int(mci::ModePlaying));

    const qint64 longest = heartbeat.stop();
    QVERIFY2(longest < kLongestHangMs,
             qPrintable(QStringLiteral("the window did not respond for %1 ms").arg(longest)));
    QCOMPARE(w.prompts.asked, shown);
    QVERIFY(!QFile::exists(kCanary));
    QVERIFY(!QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("y.wav"))));
    QVERIFY(!m_server.hasPendingConnections());
    qInfo("longest gap between heartbeats: %lld ms", longest);
}

QTEST_MAIN(TestBadMedia)
#include "tst_badmedia.moc"

/*
 * Runs a real player window and its D-Bus service on a private session bus and compares what a
 * client is told with the window's own labels, playlist and device. The bus, the "client"
 * connection and three 20-second sound files last for the whole run, while window and service are
 * built anew before each test and taken down after it. Calls and property reads go out through
 * small helpers, and change signals come back into m_changes through a slot. Playback and signals
 * advance with the event loop, so results that take time are polled with the QTRY_ macros.
 */
#include "base/pathcodec.h"
#include "media/gst/gstreamerdevice.h"
#include "media/mcicontrol.h"
#include "settings/settingsstore.h"
#include "startup/oneplayer.h"
#include "tests/fixtures/testmedia.h"
#include "tests/support/bytenamedfolder.h"
#include "tests/support/privatebus.h"
#include "tests/support/scriptedprompts.h"
#include "ui/main/frmzorvi.h"
#include "ui/mmcontrol/mmcontrol.h"
#include "ui/mpris/mprisservice.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <filesystem>

// The player on a private session bus, seen by a second client the way a
// desktop's media keys and media widgets see it, while real files play.
class MprisTest : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    // Connected by its SLOT() text in initTestCase(), so a change of the parameters must be made
    // there too. It stays out of the private slots, where Qt Test looks for test functions.
    void propertiesChanged(const QString &interface, const QVariantMap &changed,
                           const QStringList &);

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each test function and, for a test with a _data()
    // partner, around each of its rows.
    void init();
    void cleanup();

    void rootInterfaceNamesThePlayer();
    void playingEntryIsDescribed();
    void urlNamesTheFilesBytes_data();
    void urlNamesTheFilesBytes();
    void transportCallsWorkTheWindow();
    void playPauseTogglesAndStopStops();
    void changesAreSignalled();
    void openUriPlaysTheFileAsACommandLine();
    void aWaitingMessageBoxHoldsTheCalls();
    void secondPlayerGetsAnInstanceName();
    void withoutASessionBusThereIsNone();

private:
    QVariant player(const QString &name) const;
    QVariantMap metadata() const;
    bool call(const QString &interface, const QString &method, const QVariantList &arguments = {});

    // Members are destroyed from the bottom up: the service goes before the window it points to,
    // the window before its prompts and store, and the bus last.
    PrivateSessionBus m_bus;
    QTemporaryDir m_media;
    // The index here is also the entry number in the playlist init() builds: m_files[1] is entry
    // 1.
    QStringList m_files;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<SettingsStore> m_store;
    ScriptedPrompts m_prompts;
    std::unique_ptr<FRMZORVI> m_window;
    std::unique_ptr<MprisService> m_service;
    QList<QVariantMap> m_changes;  // PropertiesChanged seen by the client
};

namespace {

// References: the names themselves may not be made yet when these are.
const QString &kPlayer = MprisService::kPlayerInterface;
const QString &kRoot = MprisService::kRootInterface;

QString fileUri(const QString &path)
{
    // FullyEncoded escapes what would end or change the path: "曲 #1 100%.wav" becomes
    // "%E6%9B%B2%20%231%20100%25.wav". Left bare, the "#" would start a fragment.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// The bytes of the path a local file's URI names, read as the desktop's
// widgets read it; empty for anything else.
QByteArray pathBytesOf(const QString &uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        return {};
    // The path is taken still escaped and decoded straight into bytes: "%89%B9" gives 0x89 0xb9. A
    // detour through QString would lose bytes that are not valid UTF-8.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

}  // namespace

void MprisTest::initTestCase()
{
    QVERIFY2(!m_bus.start().isEmpty(), "dbus-daemon did not start");
    QVERIFY(m_media.isValid());
    // Long enough that none ends while a test looks at it.
    for (const char *name : {"first.wav", "second.wav", "third.wav"})
        m_files << testmedia::writeWav(m_media.path(), QString::fromLatin1(name), 20000);
    // A file that could not be written shows up as an empty path, so one lookup covers the three
    // of them.
    QVERIFY(!m_files.contains(QString()));
    QDBusConnection client = m_bus.connect(QStringLiteral("client"));
    QVERIFY(client.isConnected());
    // The empty service name accepts the signal from whichever connection sends it. No player is
    // on the bus yet, and each init() brings one on a new connection.
    QVERIFY(client.connect(QString(), MprisService::kObjectPath,
                           QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
}

// The window with the real device plays a three-entry playlist from entry
// 0, as a start-up memory would, and is on the bus.
void MprisTest::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<SettingsStore>(m_config->path());
    m_window = std::make_unique<FRMZORVI>(std::make_unique<mci::GstDevice>(), *m_store, m_prompts);
    // The playlist must be filled before MAUTOSTART(), which starts playing from it.
    for (const QString &file : m_files)
        m_window->state.appendEntry(file, QFileInfo(file).fileName());
    m_window->module1.MAUTOSTART();
    m_service = std::make_unique<MprisService>(m_bus.connect(QStringLiteral("player")));
    // Succeeds only if the player of the test before has given the name back, which cleanup() sees
    // to.
    QVERIFY(m_service->claimName());
    m_service->setWindow(m_window.get());
    // Each test may count on entry 0 playing when it begins. Signals seen while starting up are
    // dropped after this wait, so m_changes holds what the test itself caused.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLMODE->text(), QStringLiteral("PLAY"), 10000);
    m_changes.clear();
}

void MprisTest::cleanup()
{
    // The service was handed a plain pointer to the window, so it has to go first.
    m_service.reset();
    m_window.reset();
    // Comes after the service that was using the connection. The bus frees a name when its owner's
    // connection closes, and the next init() needs both the name and the "player" connection
    // afresh.
    QDBusConnection::disconnectFromBus(QStringLiteral("player"));
}

void MprisTest::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                  const QStringList &)
{
    // The signal is shared by the interfaces of an object and carries the interface's name as an
    // argument, so those of other interfaces are sorted out here.
    if (interface == kPlayer)
        m_changes << changed;
}

QVariant MprisTest::player(const QString &name) const
{
    return busProperty(m_bus.connect(QStringLiteral("client")), MprisService::kServiceName,
                       MprisService::kObjectPath, kPlayer, name);
}

QVariantMap MprisTest::metadata() const
{
    // A map inside a property's variant arrives still packed as a QDBusArgument, and qdbus_cast
    // unpacks it.
    return qdbus_cast<QVariantMap>(player(QStringLiteral("Metadata")).value<QDBusArgument>());
}

bool MprisTest::call(const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        MprisService::kServiceName, MprisService::kObjectPath, interface, method);
    message.setArguments(arguments);
    // An error reply or a missing one gives false. The service answers from this same thread, so
    // the wait must let events run; a plain blocking call would keep the service from replying.
    return callAndWait(m_bus.connect(QStringLiteral("client")), message).type()
        == QDBusMessage::ReplyMessage;
}

void MprisTest::rootInterfaceNamesThePlayer()
{
    const QDBusConnection client = m_bus.connect(QStringLiteral("client"));
    const auto root = [&](const char *name) {
        return busProperty(client, MprisService::kServiceName, MprisService::kObjectPath, kRoot,
                           QString::fromLatin1(name));
    };
    QCOMPARE(root("Identity").toString(), QStringLiteral("ZORVIPlayer"));
    QCOMPARE(root("DesktopEntry").toString(), QStringLiteral("zorvi"));
    QCOMPARE(root("CanQuit").toBool(), true);
    QCOMPARE(root("CanRaise").toBool(), true);
    QCOMPARE(root("HasTrackList").toBool(), false);
    QCOMPARE(root("SupportedUriSchemes").toStringList(), QStringList {QStringLiteral("file")});
    const QStringList types = root("SupportedMimeTypes").toStringList();
    // A sample of the list, one type each for MIDI, wave and video; further types in it do no
    // harm.
    for (const char *type : {"audio/midi", "audio/x-wav", "video/x-msvideo"})
        QVERIFY2(types.contains(QString::fromLatin1(type)), type);
}

void MprisTest::playingEntryIsDescribed()
{
    QCOMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    const QVariantMap data = metadata();
    // The track id ends in the entry's number in the playlist, and it travels as a D-Bus object
    // path, not as a string.
    QCOMPARE(data.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/zorvi/ZORVIPlayer/entry/0"));
    QCOMPARE(data.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("first.wav"));
    QCOMPARE(data.value(QStringLiteral("xesam:url")).toString(), fileUri(m_files[0]));
    // MPRIS counts in microseconds: the file's 20000 ms are 20,000,000.
    QCOMPARE(data.value(QStringLiteral("mpris:length")).toLongLong(), 20 * 1000 * 1000LL);
    // Right after the label turns to PLAY the position may still be 0, so it is polled until it
    // moves.
    QTRY_VERIFY_WITH_TIMEOUT(player(QStringLiteral("Position")).toLongLong() > 0, 5000);
    QVERIFY(player(QStringLiteral("Position")).toLongLong() < 20 * 1000 * 1000LL);
    QCOMPARE(player(QStringLiteral("CanSeek")).toBool(), false);
    QCOMPARE(player(QStringLiteral("CanControl")).toBool(), true);
    for (const char *name : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious"})
        QVERIFY2(player(QString::fromLatin1(name)).toBool(), name);
}

void MprisTest::urlNamesTheFilesBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("ASCII") << QByteArray("plain.wav");
    QTest::newRow("UTF-8 with space, # and %") << QByteArray("曲 #1 100%.wav");
    QTest::newRow("Shift-JIS") << QByteArray("\x89\xb9\x8a\x79.wav");
    // The bytes 0xff and 0xfe occur in no UTF-8 text, so this name would not survive an ordinary
    // conversion to QString and back.
    QTest::newRow("bytes of no encoding") << QByteArray("x\x80\xff\xfe.wav");
    QTest::newRow("UTF-8 of the codec's reserved range") << QByteArray("\xee\xbe\x89.wav");
}

// The URL names the file by its real bytes, whatever its name's encoding,
// and handed back (as a widget's "open" does) opens that same file.
void MprisTest::urlNamesTheFilesBytes()
{
    QFETCH(QByteArray, name);
    ByteNamedFolder folder;
    QVERIFY(folder.write(name, testmedia::wavBytes(20000)));
    // The expected path is put together as bytes, and the codec then makes from it the text form
    // in which the window holds file names.
    const QByteArray bytes = QFile::encodeName(folder.path()) + '/' + name;
    const QString path = pathcodec::decode(bytes);
    m_service->openCommandLine(path);
    // The file name is waited for first: the label still says PLAY for the entry that init()
    // started, so alone it would prove nothing about the new file.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mci().fileName(), path, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLMODE->text(), QStringLiteral("PLAY"), 5000);

    const QString url = metadata().value(QStringLiteral("xesam:url")).toString();
    QCOMPARE(pathBytesOf(url), bytes);
    // Asks the file system with the raw bytes, past Qt's own file name conversion, so the URL has
    // to lead to the file on disk.
    QVERIFY(std::filesystem::is_regular_file(pathBytesOf(url).toStdString()));

    // Another file goes in between. Without it the device would already hold `path`, and the check
    // after OpenUri would pass even if that call did nothing.
    m_service->openCommandLine(m_files[1]);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mci().fileName(), m_files[1], 5000);
    QVERIFY(call(kPlayer, QStringLiteral("OpenUri"), {url}));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mci().fileName(), path, 5000);
}

void MprisTest::transportCallsWorkTheWindow()
{
    QVERIFY(call(kPlayer, QStringLiteral("Pause")));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLMODE->text(), QStringLiteral("PAUSE"), 5000);
    QCOMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    // Pause again holds: it never resumes as the control's toggle would.
    QVERIFY(call(kPlayer, QStringLiteral("Pause")));
    // Reads the device and not the label, which may lag behind it.
    QCOMPARE(m_window->mci().mode(), int(mci::ModePaused));

    QVERIFY(call(kPlayer, QStringLiteral("Play")));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLMODE->text(), QStringLiteral("PLAY"), 5000);
    QCOMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

    // Next runs the control's own next handler: the number, the name and
    // the playing entry move on together.
    QVERIFY(call(kPlayer, QStringLiteral("Next")));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLNUM->text(), QStringLiteral("1"), 5000);
    // Compared once, without polling: by the time the number has changed, the name must have
    // changed too.
    QCOMPARE(m_window->LBLFILE->text(), QStringLiteral("second.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mci().fileName(), m_files[1], 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLMODE->text(), QStringLiteral("PLAY"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->state.DONEMODE, 5000);
    QCOMPARE(metadata().value(QStringLiteral("xesam:url")).toString(), fileUri(m_files[1]));

    // Previous from entry 0 wraps to the last entry, as the button does.
    QVERIFY(call(kPlayer, QStringLiteral("Previous")));
    // The numbers run 0, 1, 0, 2. Waiting for the 0 makes sure that the second Previous starts
    // from the first entry and has to wrap.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLNUM->text(), QStringLiteral("0"), 5000);
    QVERIFY(call(kPlayer, QStringLiteral("Previous")));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLNUM->text(), QStringLiteral("2"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mci().fileName(), m_files[2], 5000);

    // No seeking: the calls are accepted and change nothing.
    QVERIFY(call(kPlayer, QStringLiteral("Seek"), {qlonglong(5000000)}));
    // Names entry 2, the one now playing, so the call cannot be ignored merely for a track id out
    // of date.
    QVERIFY(call(
        kPlayer, QStringLiteral("SetPosition"),
        {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/zorvi/ZORVIPlayer/entry/2"))),
         qlonglong(5000000)}));
    // The device counts in milliseconds: a seek by 5,000,000 microseconds would have brought it to
    // 5000 or beyond, while the entry has only just begun.
    QVERIFY(m_window->mci().position() < 5000);
}

void MprisTest::playPauseTogglesAndStopStops()
{
    QVERIFY(call(kPlayer, QStringLiteral("PlayPause")));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLMODE->text(), QStringLiteral("PAUSE"), 5000);
    QVERIFY(call(kPlayer, QStringLiteral("PlayPause")));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLMODE->text(), QStringLiteral("PLAY"), 5000);

    // The control's stop: the entry is opened afresh and left unplayed.
    QVERIFY(call(kPlayer, QStringLiteral("Stop")));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLMODE->text(), QStringLiteral("STOP"), 5000);
    QCOMPARE(m_window->state.DONEMODE, false);
    QCOMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    // The toggle also starts from a stop, not only from a pause.
    QVERIFY(call(kPlayer, QStringLiteral("PlayPause")));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLMODE->text(), QStringLiteral("PLAY"), 5000);
}

void MprisTest::changesAreSignalled()
{
    QVERIFY(call(kPlayer, QStringLiteral("Next")));
    // One action may be told in several signals, so the whole list is searched for one that
    // carries the metadata, wherever it stands.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_changes.cbegin(), m_changes.cend(),
                                         [](const QVariantMap &changed) {
                                             return changed.contains(QStringLiteral("Metadata"));
                                         }),
                             5000);
    // Pause holds only what plays: once the new entry does.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mci().mode(), int(mci::ModePlaying), 5000);
    QVERIFY(call(kPlayer, QStringLiteral("Pause")));
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_changes.cbegin(), m_changes.cend(),
                                         [](const QVariantMap &changed) {
                                             return changed.value(QStringLiteral("PlaybackStatus"))
                                                 == QStringLiteral("Paused");
                                         }),
                             5000);
    // Only what changed: no signal repeats a status it already told.
    int pausedTold = 0;
    // A signal without the status yields an invalid QVariant, which is not equal to "Paused" and
    // adds 0. The count covers the signals since init() cleared the list.
    for (const QVariantMap &changed : std::as_const(m_changes))
        pausedTold += changed.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Paused");
    QCOMPARE(pausedTold, 1);
}

// What a second start of the program hands over: the file becomes the
// one-entry playlist of a start with it on the command line, played at once.
void MprisTest::openUriPlaysTheFileAsACommandLine()
{
    // The name combines a space, "#", "%" and a letter outside ASCII, so a URI that is wrongly
    // escaped or unescaped anywhere on the way would miss the file.
    const QString odd
        = testmedia::writeWav(m_media.path(), QStringLiteral("曲 #1 100%.wav"), 20000);
    QVERIFY(!odd.isEmpty());
    QVERIFY(call(kPlayer, QStringLiteral("OpenUri"), {fileUri(odd)}));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mci().fileName(), odd, 5000);
    // The three entries from init() are gone: the file replaces the playlist and is not added to
    // it.
    QCOMPARE(m_window->state.count(), 1);
    QCOMPARE(m_window->state.path(0), odd);
    // The entry carries this fixed text as its name, not the name of its file.
    QCOMPARE(m_window->state.name(0), QStringLiteral("ファイル指定起動"));
    QCOMPARE(m_window->LBLNUM->text(), QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->LBLMODE->text(), QStringLiteral("PLAY"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(metadata().value(QStringLiteral("xesam:url")).toString(),
                              fileUri(odd), 5000);

    // Anything but a local file is not opened.
    QVERIFY(
        call(kPlayer, QStringLiteral("OpenUri"), {QStringLiteral("http://example.invalid/a.wav")}));
    // The call itself is answered without an error, so the refusal shows only in the playlist
    // staying as it was.
    QCOMPARE(m_window->state.path(0), odd);
}

// While a message box waits for an answer the user cannot reach the
// buttons, and neither can the desktop; a file handed over waits for the box.
void MprisTest::aWaitingMessageBoxHoldsTheCalls()
{
    QDialog box(m_window.get());
    box.setModal(true);
    // show() returns at once, where exec() would hold the test here. With setModal(true) before
    // it, the dialog counts as the active modal widget.
    box.show();
    QVERIFY(QApplication::activeModalWidget());
    // This call and the next still get a normal reply; what is held back is their effect.
    QVERIFY(call(kPlayer, QStringLiteral("Next")));
    QVERIFY(call(kPlayer, QStringLiteral("OpenUri"), {fileUri(m_files[2])}));
    QCOMPARE(m_window->LBLNUM->text(), QStringLiteral("0"));
    // Had OpenUri been carried out already, the playlist would have one entry in place of three.
    QCOMPARE(m_window->state.count(), 3);

    box.close();
    // Closing the box lets the waiting file through, which shows as the count falling from 3 to 1.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->state.count(), 1, 5000);
    QCOMPARE(m_window->state.path(0), m_files[2]);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->mci().fileName(), m_files[2], 5000);
}

void MprisTest::secondPlayerGetsAnInstanceName()
{
    // Needs a connection of its own: a bus name belongs to a connection, and "player" already
    // holds the plain one.
    MprisService second(m_bus.connect(QStringLiteral("second")));
    QVERIFY(!second.claimName());
    QVERIFY(second.claimInstanceName());
    // With process id 4242 the name would end in ".instance4242".
    QCOMPARE(second.serviceName(),
             MprisService::kServiceName + QStringLiteral(".instance")
                 + QString::number(QCoreApplication::applicationPid()));
}

void MprisTest::withoutASessionBusThereIsNone()
{
    QTemporaryDir runtime;
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    // Both variables matter, since a session bus can also be found by its socket in the runtime
    // folder. The folder put in its place is new and empty.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // The answer is kept and checked only after the environment is back: a failing QVERIFY leaves
    // the function at once, and later tests would run with the changed variables.
    const bool none = !oneplayer::sessionBus().has_value();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
    QVERIFY(none);
}

QTEST_MAIN(MprisTest)
#include "tst_mpris.moc"

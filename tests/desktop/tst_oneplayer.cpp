/*
 * Starts the real program as child processes and judges them from outside, by their D-Bus
 * properties, the owner of the bus name, their exit status and what xdotool reports of the window.
 * startPlayer() puts each process on the private bus and keeps it in m_players until cleanup()
 * ends it, so the next test starts without a player. A test first waits until the player reports
 * its file, and only then makes the next start, which needs a player on the bus to hand over to.
 * The two sound files and the settings folder are shared by the whole run.
 */
#include "tests/fixtures/testmedia.h"
#include "tests/support/privatebus.h"
#include "ui/mpris/mprisservice.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <signal.h>

// The real program, started several times in one desktop session (a
// private session bus and display): only one player runs, and later starts
// hand their file over to it.
class OnePlayerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void secondStartHandsItsFileOver();
    void startWithoutAFileRaisesThePlayer();
    void crashedPlayersNameIsTakenOver();
    void listOnTheCommandLinePlaysItsEntries();
    void listHandedToTheRunningPlayer();

private:
    QProcess *startPlayer(const QStringList &arguments, const QString &folder = QString());
    QString playingUri() const;
    QString playbackStatus() const;
    QStringList playerNames() const;
    qint64 ownerPid() const;
    bool pressNext() const;
    QString writeList(const QString &name, const QByteArray &content) const;

    PrivateSessionBus m_bus;
    // QDBusConnection has no default constructor; this unconnected one stands in until
    // initTestCase() has the bus running.
    QDBusConnection m_client {QString()};
    QTemporaryDir m_work;
    QString m_first, m_second;
    // Held by pointer, so the QProcess addresses that startPlayer() gives out stay good while the
    // vector grows. They end with cleanup().
    std::vector<std::unique_ptr<QProcess>> m_players;
};

namespace {

// What xdotool prints, first line only.
QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // If the tool is missing or finds nothing, its output is empty, and so is the result; callers
    // take that as no window.
    tool.waitForFinished(10000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
}

// The window is mapped: not minimized.
bool isShown(const QString &window)
{
    // The pattern is anchored at the end of the caption. With no visible match the search yields
    // an empty string, which differs from a real window id.
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral(" -ZORVIPlayer$")})
        == window;
}

QString fileUri(const QString &path)
{
    // "二曲目 #2.wav" ends up as "%E4%BA%8C%E6%9B%B2%E7%9B%AE%20%232.wav", so comparing URIs also
    // checks the player's escaping.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// A started program ends by itself with status 0 within the deadline.
bool endsWithZero(QProcess &process)
{
    // waitForFinished() returns false for a process already known to have ended, so call this
    // before the event loop can notice the end. The exit code means something only after a normal
    // exit, hence the order.
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

}  // namespace

void OnePlayerTest::initTestCase()
{
    // xdotool works on X windows, so another platform plugin would leave it nothing to find.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");
    QVERIFY(!qEnvironmentVariableIsEmpty("ZORVI_PROGRAM"));
    QVERIFY2(!m_bus.start().isEmpty(), "dbus-daemon did not start");
    m_client = m_bus.connect(QStringLiteral("client"));
    QVERIFY(m_client.isConnected());
    QVERIFY(m_work.isValid());
    QVERIFY(QDir(m_work.path()).mkpath(QStringLiteral("media")));
    const QString media = m_work.filePath(QStringLiteral("media"));
    m_first = testmedia::writeWav(media, QStringLiteral("first.wav"), 30000);
    // The space, the "#" and the letters outside ASCII test the way from one process to the other
    // with a name that needs escaping.
    m_second = testmedia::writeWav(media, QStringLiteral("二曲目 #2.wav"), 30000);
    QVERIFY(!m_first.isEmpty() && !m_second.isEmpty());
}

void OnePlayerTest::cleanup()
{
    // Runs after a failed test too. Waiting for the end of each process lets the bus drop its name
    // before the next test starts a player.
    for (const auto &player : m_players) {
        player->kill();
        player->waitForFinished(5000);
    }
    m_players.clear();
}

// The program on the test's session bus, with settings of its own.
QProcess *OnePlayerTest::startPlayer(const QStringList &arguments, const QString &folder)
{
    auto process = std::make_unique<QProcess>();
    // Starts from the test's own environment, so the display and the rest carry over and just the
    // bus and the settings folder differ.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_work.filePath(QStringLiteral("config")));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Without a folder the program inherits the test's working directory.
    if (!folder.isEmpty())
        process->setWorkingDirectory(folder);
    process->start(qEnvironmentVariable("ZORVI_PROGRAM"), arguments);
    process->waitForStarted(5000);
    m_players.push_back(std::move(process));
    // The local pointer is empty after the move, so the address is taken from the vector, which
    // owns the process from now on.
    return m_players.back().get();
}

QString OnePlayerTest::playingUri() const
{
    const QVariant data
        = busProperty(m_client, MprisService::kServiceName, MprisService::kObjectPath,
                      MprisService::kPlayerInterface, QStringLiteral("Metadata"));
    // While the program is still starting nobody answers. The empty string then matches no URI,
    // and the callers' polling simply goes on.
    if (data.userType() != qMetaTypeId<QDBusArgument>())
        return {};  // no player answered
    return qdbus_cast<QVariantMap>(data.value<QDBusArgument>())
        .value(QStringLiteral("xesam:url"))
        .toString();
}

QString OnePlayerTest::playbackStatus() const
{
    return busProperty(m_client, MprisService::kServiceName, MprisService::kObjectPath,
                       MprisService::kPlayerInterface, QStringLiteral("PlaybackStatus"))
        .toString();
}

QStringList OnePlayerTest::playerNames() const
{
    // filter() matches parts of names, so a second player under an instance name would be listed
    // as well. Comparing with a list of exactly one name rules that out.
    return m_client.interface()->registeredServiceNames().value().filter(
        MprisService::kServiceName);
}

qint64 OnePlayerTest::ownerPid() const
{
    // Tells which of the started processes is the player, by comparison with
    // QProcess::processId().
    return m_client.interface()->servicePid(MprisService::kServiceName).value();
}

void OnePlayerTest::secondStartHandsItsFileOver()
{
    QProcess *first = startPlayer({m_first});
    // The splash takes over a second; the file then plays.
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_first), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(playbackStatus(), QStringLiteral("Playing"), 10000);

    // The second start names its file relative to its own folder.
    QProcess *second = startPlayer({QFileInfo(m_second).fileName()}, QFileInfo(m_second).path());
    // The first player runs in another folder, so the bare file name must be made complete before
    // it is handed over. The second start is then done and ends.
    QVERIFY(endsWithZero(*second));
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_second), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(playbackStatus(), QStringLiteral("Playing"), 10000);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(playerNames(), QStringList {MprisService::kServiceName});
    // The file went to the first process; the bus name did not go to the second.
    QCOMPARE(ownerPid(), first->processId());
}

void OnePlayerTest::startWithoutAFileRaisesThePlayer()
{
    QProcess *first = startPlayer({m_first});
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_first), 20000);
    // The main window's caption names the playing entry from the first
    // tick of its animation on.
    QString window;
    // Each poll repeats the search and stores its result in `window`, which the rest of the test
    // uses.
    QTRY_VERIFY_WITH_TIMEOUT(!(window = xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                                                 QStringLiteral(" -ZORVIPlayer$")}))
                                  .isEmpty(),
                             10000);
    xdotool({QStringLiteral("windowminimize"), window});
    // The window must be seen to go first, or the later check that it is shown would pass without
    // being raised.
    QTRY_VERIFY_WITH_TIMEOUT(!isShown(window), 10000);

    QVERIFY(endsWithZero(*startPlayer({})));
    QTRY_VERIFY_WITH_TIMEOUT(isShown(window), 10000);
    QCOMPARE(first->state(), QProcess::Running);
    // A start without a file leaves the playing entry alone.
    QCOMPARE(playingUri(), fileUri(m_first));
    QCOMPARE(playerNames(), QStringList {MprisService::kServiceName});
}

// A player that crashed leaves nothing behind that the next start waits on.
void OnePlayerTest::crashedPlayersNameIsTakenOver()
{
    QProcess *crashed = startPlayer({m_first});
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_first), 20000);
    ::kill(pid_t(crashed->processId()), SIGKILL);
    // SIGKILL cannot be caught, so the program gets no chance to tidy up. Its end is awaited so
    // that the next start does not meet it alive.
    QVERIFY(crashed->waitForFinished(5000));

    QProcess *next = startPlayer({m_second});
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_second), 20000);
    QCOMPARE(ownerPid(), next->processId());
    // Quit is the End command: the program ends at once, with status 0.
    QDBusMessage quit
        = QDBusMessage::createMethodCall(MprisService::kServiceName, MprisService::kObjectPath,
                                         MprisService::kRootInterface, QStringLiteral("Quit"));
    // Blocking is fine here, as the player answers from a process of its own.
    QCOMPARE(m_client.call(quit, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    QVERIFY(endsWithZero(*next));
}

bool OnePlayerTest::pressNext() const
{
    const QDBusMessage next
        = QDBusMessage::createMethodCall(MprisService::kServiceName, MprisService::kObjectPath,
                                         MprisService::kPlayerInterface, QStringLiteral("Next"));
    // True means that the call was answered; the entry may change later, so callers poll
    // playingUri() afterwards.
    return m_client.call(next, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

// A list beside the test's media; "PORT" in it becomes the port given.
QString OnePlayerTest::writeList(const QString &name, const QByteArray &content) const
{
    QFile list(m_work.filePath(QStringLiteral("media/") + name));
    // A short write counts as a failure and gives an empty name, which callers check.
    if (!list.open(QIODevice::WriteOnly) || list.write(content) != content.size())
        return {};
    // The file is closed, and so fully written, when `list` goes out of scope, before a caller
    // starts the program on it.
    return list.fileName();
}

// The list's entries become the playlist in order, the first playing; the
// web address among them is left out without a connection.
void OnePlayerTest::listOnTheCommandLinePlaysItsEntries()
{
    QTcpServer web;
    // The address in the list leads to a port that really listens, so an attempt to fetch it would
    // show up as a connection.
    QVERIFY(web.listen(QHostAddress::LocalHost));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(web.serverPort()) + "/a.wav";
    // The web entry stands first, so playing "first.wav" at the start already shows that it was
    // left out. The other two names are relative to the list's own folder.
    const QString list = writeList(QStringLiteral("list.m3u8"),
                                   "#EXTM3U\r\n#EXTINF:30,web\r\n" + url
                                       + "\r\n#EXTINF:30,first\r\nfirst.wav\r\n"
                                         "二曲目 #2.wav\r\n");
    QVERIFY(!list.isEmpty());

    startPlayer({list});
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_first), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(playbackStatus(), QStringLiteral("Playing"), 10000);
    QVERIFY(pressNext());
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_second), 10000);
    QVERIFY(pressNext());
    // With two entries left, the second Next wraps to the first; a kept web entry would have come
    // in between.
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_first), 10000);
    QVERIFY(!web.hasPendingConnections());
    // The check before it covers connections that have already arrived; this one gives a late one
    // another half second.
    QVERIFY(!web.waitForNewConnection(500));
}

// A later start hands its list over as it hands a file over: the running
// player takes the list's entries and plays the first.
void OnePlayerTest::listHandedToTheRunningPlayer()
{
    QTcpServer web;
    QVERIFY(web.listen(QHostAddress::LocalHost));
    // Leaves second, then first. The list begins with the file that is not playing yet, so taking
    // it over is visible as a change of URI.
    const QString list = writeList(QStringLiteral("list.pls"),
                                   "[playlist]\nFile1=二曲目 #2.wav\nFile2=http://127.0.0.1:"
                                       + QByteArray::number(web.serverPort())
                                       + "/b.wav\nFile3=first.wav\nNumberOfEntries=3\n");
    QVERIFY(!list.isEmpty());

    QProcess *first = startPlayer({m_first});
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_first), 20000);
    // The list is named relative to its folder, as a file is in secondStartHandsItsFileOver(), and
    // the starting process again ends with 0.
    QVERIFY(endsWithZero(*startPlayer({QFileInfo(list).fileName()}, QFileInfo(list).path())));
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_second), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(playbackStatus(), QStringLiteral("Playing"), 10000);
    QVERIFY(pressNext());
    // Next goes straight from File1 to File3, past the web address between them.
    QTRY_COMPARE_WITH_TIMEOUT(playingUri(), fileUri(m_first), 10000);
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(!web.hasPendingConnections());
    QVERIFY(!web.waitForNewConnection(500));
}

QTEST_MAIN(OnePlayerTest)
#include "tst_oneplayer.moc"

// The real program as a native client of a headless weston: its windows'
// client areas are the sizes they have under X11 with a window manager, and
// what it plays is heard. On Wayland a window learns nothing of its place
// or frame; the accessibility bus gives each window's extents relative to
// the window itself, which is its client area. Skipped, saying why, only
// where weston cannot start.

#include "settings/layout.h"
#include "settings/settingsstore.h"
#include "tests/fixtures/soundserver.h"
#include "tests/fixtures/testmedia.h"
#include "tests/support/privatebus.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int kPatienceMs = 20000;
constexpr float kLoud = 0.01f;  // above the silence of a null sink, below the tone
const QString kSocket = QStringLiteral("zorvi-test");

// A headless weston of the test's own, drawing with pixman into memory.
class Weston
{
public:
    // Ended gently, so that it ends the helper clients it started.
    ~Weston()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts it on kSocket in the runtime folder, with an X server of
    // XWayland for X clients, and waits (10 s at most) until the socket is
    // there; false, with the reason, when it is not.
    bool start(const QString &runtime, QString *why)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("weston"),
                        {QStringLiteral("--backend=headless-backend.so"),
                         QStringLiteral("--use-pixman"), QStringLiteral("--no-config"),
                         QStringLiteral("--idle-time=0"), QStringLiteral("--xwayland"),
                         QStringLiteral("--width=1024"), QStringLiteral("--height=768"),
                         QStringLiteral("--socket=") + kSocket});
        if (!m_process.waitForStarted(5000)) {
            *why = QStringLiteral("weston is not installed");
            return false;
        }
        const QString socket = QDir(runtime).filePath(kSocket);
        const bool listens = QTest::qWaitFor(
            [&] { return QFile::exists(socket) || m_process.state() != QProcess::Running; }, 10000);
        m_log += m_process.readAll();
        if (listens && m_process.state() == QProcess::Running)
            return true;
        *why = QStringLiteral("weston did not start: ")
            + QString::fromLocal8Bit(m_log).trimmed().section(u'\n', -1);
        return false;
    }

    // The X display its XWayland listens on, as it announces it ("xserver
    // listening on display :1"); empty when it does not within 10 s.
    QString xDisplay()
    {
        static const QRegularExpression announced(QStringLiteral("listening on display (:\\d+)"));
        QRegularExpressionMatch match;
        const bool found = QTest::qWaitFor(
            [&] {
                m_log += m_process.readAll();
                match = announced.match(QString::fromLocal8Bit(m_log));
                return match.hasMatch();
            },
            10000);
        return found ? match.captured(1) : QString();
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

// One window's client size, when the accessibility bus shows it as shown.
struct WindowLook
{
    bool shown = false;
    QSize size;
};

}  // namespace

class WaylandTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void windowsHaveTheirDesignedSizes_data();
    void windowsHaveTheirDesignedSizes();
    void wavIsHeard();

private:
    QProcess *startPlayer(const QString &sizeWord, const QStringList &arguments,
                          const QString &platform = QStringLiteral("wayland"));
    QList<QSize> shownWindows();
    QDBusMessage call(const QString &service, const QString &path, const QString &interface,
                      const QString &method, const QVariantList &arguments = {});
    QList<std::pair<QString, QString>> children(const QString &service, const QString &path);
    WindowLook look(const QString &service, const QString &path);
    bool press(const QString &name);

    QTemporaryDir m_work;
    QString m_runtime;
    Weston m_weston;
    PrivateSessionBus m_bus;
    QDBusConnection m_accessibility {QString()};
    testmedia::SoundServer m_sound;
    testmedia::MonitorRecording m_recording;
    std::unique_ptr<QProcess> m_player;
    QString m_xDisplay;
    QString m_wav, m_clip;
};

void WaylandTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(!qEnvironmentVariableIsEmpty("ZORVI_PROGRAM"));
    // Wayland clients and the accessibility bus keep their sockets in a
    // runtime folder that only its owner may enter.
    m_runtime = m_work.filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkdir(m_runtime));
    QVERIFY(
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QString why;
    if (!m_weston.start(m_runtime, &why))
        QSKIP(qPrintable(why));
    m_xDisplay = m_weston.xDisplay();

    // The bus launcher that the session bus starts puts the accessibility
    // bus into the runtime folder it inherits.
    qputenv("XDG_RUNTIME_DIR", m_runtime.toLocal8Bit());
    QVERIFY2(!m_bus.start().isEmpty(), "dbus-daemon did not start");
    const QDBusMessage address
        = callAndWait(m_bus.connect(QStringLiteral("session")),
                      QDBusMessage::createMethodCall(
                          QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                          QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    QVERIFY2(address.type() == QDBusMessage::ReplyMessage, qPrintable(address.errorMessage()));
    m_accessibility = QDBusConnection::connectToBus(address.arguments().value(0).toString(),
                                                    QStringLiteral("accessibility"));
    QVERIFY(m_accessibility.isConnected());

    QVERIFY2(m_sound.start(&why), qPrintable(why));
    QVERIFY2(m_recording.start(m_sound, &why), qPrintable(why));
    const QString media = m_work.filePath(QStringLiteral("media"));
    QVERIFY(QDir().mkdir(media));
    m_wav = testmedia::writeWav(media, QStringLiteral("tone.wav"), 3000);
    m_clip = testmedia::writeAvi(media, QStringLiteral("clip.avi"), 5000, QSize(160, 120));
    QVERIFY(!m_wav.isEmpty() && !m_clip.isEmpty());
}

void WaylandTest::cleanup()
{
    if (m_player) {
        m_player->kill();
        m_player->waitForFinished(5000);
        m_player.reset();
    }
}

// The program on weston, the test's buses and sound server, with settings
// of its own that hold the window size word.
QProcess *WaylandTest::startPlayer(const QString &sizeWord, const QStringList &arguments,
                                   const QString &platform)
{
    const QString config = m_work.filePath(QStringLiteral("config-") + sizeWord);
    SettingsStore(QDir(config).filePath(QStringLiteral("ZORVIPlayer")))
        .write(layout::kRegZorvi, layout::kSet, layout::kSize, sizeWord);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("ZORVI_FAKE_SINKS"));
    // An X client sees the Wayland display too, as in a Wayland session.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
    if (platform == QLatin1String("xcb"))
        environment.insert(QStringLiteral("DISPLAY"), m_xDisplay);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PULSE_SERVER"), m_sound.address());
    m_player = std::make_unique<QProcess>();
    m_player->setProcessEnvironment(environment);
    m_player->start(qEnvironmentVariable("ZORVI_PROGRAM"), arguments);
    m_player->waitForStarted(5000);
    return m_player.get();
}

QDBusMessage WaylandTest::call(const QString &service, const QString &path,
                               const QString &interface, const QString &method,
                               const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return m_accessibility.call(message, QDBus::Block, 5000);
}

// The (service, path) pairs of an accessible object's children.
QList<std::pair<QString, QString>> WaylandTest::children(const QString &service,
                                                         const QString &path)
{
    const QDBusMessage reply = call(service, path, QStringLiteral("org.a11y.atspi.Accessible"),
                                    QStringLiteral("GetChildren"));
    QList<std::pair<QString, QString>> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        list.beginStructure();
        list >> childService >> childPath;
        list.endStructure();
        found.append({childService, childPath.path()});
    }
    list.endArray();
    return found;
}

WindowLook WaylandTest::look(const QString &service, const QString &path)
{
    constexpr int kShowing = 25;  // AT-SPI's state bit of an object on the screen
    constexpr uint kWindowCoordinates = 1;
    const QDBusMessage state = call(service, path, QStringLiteral("org.a11y.atspi.Accessible"),
                                    QStringLiteral("GetState"));
    const QDBusMessage extents
        = call(service, path, QStringLiteral("org.a11y.atspi.Component"),
               QStringLiteral("GetExtents"), {QVariant::fromValue(kWindowCoordinates)});
    if (state.type() != QDBusMessage::ReplyMessage || extents.type() != QDBusMessage::ReplyMessage)
        return {};
    QList<uint> bits;
    state.arguments().first().value<QDBusArgument>() >> bits;
    const QDBusArgument rect = extents.arguments().first().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    rect.beginStructure();
    rect >> x >> y >> width >> height;
    rect.endStructure();
    return {!bits.isEmpty() && (bits.first() & (1u << kShowing)), QSize(width, height)};
}

// Presses the first control or menu entry of that name in the player's
// windows, as a screen reader would; the call is not waited for.
bool WaylandTest::press(const QString &name)
{
    QList<std::pair<QString, QString>> queue;
    for (const auto &[service, root] : children(QStringLiteral("org.a11y.atspi.Registry"),
                                                QStringLiteral("/org/a11y/atspi/accessible/root")))
        queue.append(children(service, root));
    while (!queue.isEmpty()) {
        const auto [service, path] = queue.takeFirst();
        const QDBusMessage named = call(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        if (named.type() == QDBusMessage::ReplyMessage
            && named.arguments().first().value<QDBusVariant>().variant().toString() == name) {
            QDBusMessage doAction = QDBusMessage::createMethodCall(
                service, path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
            doAction << 0;  // the press, first of the actions
            return m_accessibility.send(doAction);
        }
        queue.append(children(service, path));
    }
    return false;
}

// The client sizes of the player's shown windows, smallest area first.
QList<QSize> WaylandTest::shownWindows()
{
    QList<QSize> sizes;
    for (const auto &[service, root] :
         children(QStringLiteral("org.a11y.atspi.Registry"),
                  QStringLiteral("/org/a11y/atspi/accessible/root"))) {
        for (const auto &[windowService, window] : children(service, root)) {
            const WindowLook seen = look(windowService, window);
            if (seen.shown)
                sizes.append(seen.size);
        }
    }
    std::sort(sizes.begin(), sizes.end(),
              [](QSize a, QSize b) { return a.width() * a.height() < b.width() * b.height(); });
    return sizes;
}

void WaylandTest::windowsHaveTheirDesignedSizes_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("sizeWord");
    QTest::addColumn<bool>("withClip");
    QTest::addColumn<QString>("pressed");  // a menu entry or button that opens a window
    QTest::addColumn<QList<QSize>>("windows");
    // What openbox on X11 leaves of the designed outer sizes; the hidden
    // buttons at 3120 twips (208 pixels) and, in the small size, the display
    // panel at 720 twips (48 pixels) lie below them.
    QTest::newRow("最大") << QStringLiteral("wayland") << QStringLiteral("BIG") << false
                          << QString() << QList<QSize> {{359, 212}};
    QTest::newRow("標準") << QStringLiteral("wayland") << QStringLiteral("NOMAL") << false
                          << QString() << QList<QSize> {{216, 212}};
    QTest::newRow("最小") << QStringLiteral("wayland") << QStringLiteral("SMALL") << false
                          << QString() << QList<QSize> {{216, 65}};
    // The clip's window takes the clip's size; the dialogs have client areas
    // of their own, whatever the frame. (Not the jump dialog: a headless
    // weston has no seat, and Qt's Wayland plugin then crashes as soon as a
    // text box paints its cursor.)
    QTest::newRow("最大 with a clip") << QStringLiteral("wayland") << QStringLiteral("BIG") << true
                                      << QString() << QList<QSize> {{160, 120}, {359, 212}};
    QTest::newRow("バージョン情報")
        << QStringLiteral("wayland") << QStringLiteral("BIG") << false
        << QStringLiteral("バージョン情報") << QList<QSize> {{220, 108}, {359, 212}};
    QTest::newRow("ファイル指定") << QStringLiteral("wayland") << QStringLiteral("BIG") << false
                                  << QStringLiteral("ファイル指定")
                                  << QList<QSize> {{260, 284}, {359, 212}};
    // An X client in the Wayland session, framed by weston's own window
    // manager, which does not say how large its frame is.
    QTest::newRow("最大 through XWayland") << QStringLiteral("xcb") << QStringLiteral("BIG")
                                           << false << QString() << QList<QSize> {{359, 212}};
    QTest::newRow("最小 through XWayland") << QStringLiteral("xcb") << QStringLiteral("SMALL")
                                           << false << QString() << QList<QSize> {{216, 65}};
}

void WaylandTest::windowsHaveTheirDesignedSizes()
{
    QFETCH(QString, platform);
    QFETCH(QString, sizeWord);
    QFETCH(bool, withClip);
    QFETCH(QString, pressed);
    QFETCH(QList<QSize>, windows);
    if (platform == QLatin1String("xcb"))
        QVERIFY2(!m_xDisplay.isEmpty(), "weston started no XWayland (is xwayland installed?)");
    QProcess *player
        = startPlayer(sizeWord, withClip ? QStringList {m_clip} : QStringList {}, platform);
    // The splash comes first, as large as its picture.
    QList<QSize> first;
    QVERIFY(QTest::qWaitFor([&] { return !(first = shownWindows()).isEmpty(); }, kPatienceMs));
    QCOMPARE(first, QList<QSize> {QSize(320, 200)});
    if (!pressed.isEmpty()) {
        // The main window, the largest, alone first.
        QTRY_COMPARE_WITH_TIMEOUT(shownWindows(), QList<QSize> {windows.last()}, kPatienceMs);
        QVERIFY(press(pressed));
    }
    QTRY_COMPARE_WITH_TIMEOUT(shownWindows(), windows, kPatienceMs);
    QCOMPARE(player->state(), QProcess::Running);
    const QString errors = QString::fromLocal8Bit(player->readAllStandardError());
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
}

void WaylandTest::wavIsHeard()
{
    const qint64 before = m_recording.size();
    startPlayer(QStringLiteral("BIG"), {m_wav});
    const auto heard = [&] {
        const std::vector<float> samples = m_recording.samples(before);
        return testmedia::firstLoud(samples, 0, qint64(samples.size()), kLoud) >= 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(heard(), kPatienceMs);
}

QTEST_MAIN(WaylandTest)
#include "tst_wayland.moc"

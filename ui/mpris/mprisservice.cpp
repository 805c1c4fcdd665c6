/*
 * Connects the player to the session's media controls: it owns a bus name, exports the two
 * adaptors, carries out their requests on the main window and reports changes. It exists before
 * the window, so each request copes with a missing one until setWindow is called. From then on the
 * window's TIMMODE timer drives tellChanges, which compares a fresh snapshot with the last one
 * told. Files handed over by other processes wait in m_pendingCommandLine until the starting
 * window takes them or no message box is in the way.
 */
#include "ui/mpris/mprisservice.h"

#include "base/numbers.h"
#include "base/pathcodec.h"
#include "ui/main/frmzorvi.h"
#include "ui/mpris/mprisadaptors.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QUrl>

const QString MprisService::kServiceName = QStringLiteral("org.mpris.MediaPlayer2.zorvi");
const QString MprisService::kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString MprisService::kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString MprisService::kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

namespace {

// MPRIS mode words for the device modes.
QString statusOfMode(int mode)
{
    // Recording counts as playing. Every mode not named here, a device that is not open included,
    // reads as stopped.
    switch (mode) {
    case mci::ModePlaying:
    case mci::ModeRecording: return QStringLiteral("Playing");
    case mci::ModePaused: return QStringLiteral("Paused");
    default: return QStringLiteral("Stopped");
    }
}

// An object path naming the entry: /org/zorvi/ZORVIPlayer/entry/5.
QDBusObjectPath trackId(int entry)
{
    // The id comes from the place in the list, not from the file, so a file that moves gets
    // another id.
    return QDBusObjectPath(QStringLiteral("/org/zorvi/ZORVIPlayer/entry/%1").arg(entry));
}

const QString kCdAudio = QStringLiteral("CDAudio");

}  // namespace

// A relative path (a command line handed over as it was typed) has no "//",
// which would make its first folder a host.
QString MprisService::fileUri(const QString &path)
{
    const QByteArray encoded = pathcodec::encode(path).toPercentEncoding("/");
    return (path.startsWith(u'/') ? QStringLiteral("file://") : QStringLiteral("file:"))
        + QString::fromLatin1(encoded);
}

QString MprisService::pathOfUri(const QString &uri)
{
    // Text that breaks the URL rules gives an invalid URL, which is not a local file and so
    // returns an empty path.
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isLocalFile())
        return {};
    // The path is taken with its escapes and decoded to bytes here, so that pathcodec and not QUrl
    // turns the bytes into text. This mirrors fileUri, which encodes with pathcodec first.
    const QString path = pathcodec::decode(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    return url.host().isEmpty() ? path : QStringLiteral("//") + url.host() + path;
}

MprisService::MprisService(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus), m_pendingRetry(new QTimer(this))
{
    // Both adaptors attach themselves to this object as their parent, so no pointer is kept. They
    // are made before the object is registered, and ExportAdaptors publishes them but not the
    // service's own methods. The bus name is claimed later, so whoever sees the name finds the
    // object in place.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    m_bus.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors);
    // A file handed over while a message box waits for an answer is opened
    // once the box has gone.
    m_pendingRetry->setInterval(200);
    // The timer repeats every 200 ms once started; openPendingCommandLine starts it and stops it
    // again.
    connect(m_pendingRetry, &QTimer::timeout, this, &MprisService::openPendingCommandLine);
}

MprisService::~MprisService()
{
    m_bus.unregisterObject(kObjectPath);
    // m_name is empty when no claim succeeded; the name may then belong to another process.
    if (!m_name.isEmpty())
        m_bus.unregisterService(m_name);
}

bool MprisService::claim(const QString &name)
{
    // Without queueing the answer is final at once: the name is ours or another process has it.
    // Without replacement a later process cannot take it over. The bus must be connected, as
    // interface() is null otherwise.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = m_bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return false;
    // Kept only on success, since the destructor gives back whatever name is stored here.
    m_name = name;
    return true;
}

bool MprisService::claimName()
{
    return claim(kServiceName);
}

bool MprisService::claimInstanceName()
{
    // The process id keeps the name apart from those of other running players, as in
    // "org.mpris.MediaPlayer2.zorvi.instance1234" for process 1234.
    return claim(kServiceName + QStringLiteral(".instance")
                 + QString::number(QCoreApplication::applicationPid()));
}

void MprisService::setWindow(FRMZORVI *window)
{
    m_window = window;
    // Taken after m_window is set, because shownNow reads it. The first tick then reports only
    // what has changed since this moment.
    m_told = shownNow();
    // After the window's own handler, so the tick's changes are already shown.
    connect(window->TIMMODE, &QTimer::timeout, this, &MprisService::tellChanges);
}

QString MprisService::startupCommandLine(const QString &own)
{
    // The starting window takes the waiting line itself, so the timer must not open it a second
    // time. The exchange empties the store for the same reason. A line that was handed over wins
    // over the program's own, even when it is empty text.
    m_pendingRetry->stop();
    return std::exchange(m_pendingCommandLine, std::nullopt).value_or(own);
}

// The window, unless it is gone or a message box waits for an answer: the
// user could not reach its buttons then either.
FRMZORVI *MprisService::usableWindow() const
{
    if (!m_window || QApplication::activeModalWidget())
        return nullptr;
    return m_window;
}

// A snapshot of all that the change signal depends on. A property added to tellChanges needs its
// source here as well, or its changes go unnoticed. Without a window the snapshot keeps its
// initial values.
MprisService::Shown MprisService::shownNow() const
{
    Shown shown;
    if (!m_window)
        return shown;
    const PlayerState &state = m_window->state;
    const MMControl &control = *m_window->MCIZORVI;
    shown.mode = m_window->mci().mode();
    shown.number = state.currentNumber();
    shown.name = state.fileName();
    shown.path = state.path(numbers::selectedIndex(shown.number));
    shown.lengthMs = state.lengthMs();
    shown.next = control.canPress(MMControl::Button::Next);
    shown.previous = control.canPress(MMControl::Button::Prev);
    shown.play = control.canPress(MMControl::Button::Play);
    shown.pause = control.canPress(MMControl::Button::Pause);
    return shown;
}

// Only what really changed since the last tick goes on the bus; an idle tick
// sends nothing.
void MprisService::tellChanges()
{
    const Shown now = shownNow();
    if (now == m_told)
        return;
    QVariantMap changed;
    // The words are compared, not the modes: going from playing to recording changes the mode but
    // not the status.
    if (statusOfMode(now.mode) != statusOfMode(m_told.mode))
        changed.insert(QStringLiteral("PlaybackStatus"), statusOfMode(now.mode));
    // Metadata goes out whole as soon as one of its sources differs.
    if (now.number != m_told.number || now.name != m_told.name || now.path != m_told.path
        || now.lengthMs != m_told.lengthMs)
        changed.insert(QStringLiteral("Metadata"), metadata());
    // Takes a pointer to the member, so that one piece of code compares the old and the new value
    // of each flag.
    const auto flag = [&](const char *name, bool Shown::*member) {
        if (now.*member != m_told.*member)
            changed.insert(QString::fromLatin1(name), now.*member);
    };
    flag("CanGoNext", &Shown::next);
    flag("CanGoPrevious", &Shown::previous);
    flag("CanPlay", &Shown::play);
    flag("CanPause", &Shown::pause);
    // Stored after the comparisons and before the early return. Otherwise a mode change that
    // alters no property would be found again on each tick.
    m_told = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal
        = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("PropertiesChanged"));
    // The signal carries the interface, the changed values and the names of properties a client
    // must fetch anew. That last list is empty because the new values are sent along.
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

QString MprisService::playbackStatus() const
{
    return statusOfMode(m_window ? m_window->mci().mode() : mci::ModeNotOpen);
}

QVariantMap MprisService::metadata() const
{
    QVariantMap map;
    // Without a current entry the map holds just the path MPRIS reserves for no track.
    if (!m_window || m_window->state.playlistIsEmpty()) {
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(
                       QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return map;
    }
    const PlayerState &state = m_window->state;
    const int entry = numbers::selectedIndex(state.currentNumber());
    // A negative index is raised to 0 because a minus sign is not allowed in a D-Bus object path.
    // The path lookup below still gets the index as it is.
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(qMax(entry, 0))));
    map.insert(QStringLiteral("xesam:title"), state.fileName());
    const QString path = state.path(entry);
    if (!path.isEmpty())
        map.insert(QStringLiteral("xesam:url"), fileUri(path));
    // An unknown length is left out rather than sent as 0. The value goes from milliseconds to
    // microseconds, in 64 bits because 32 would overflow beyond about 35 minutes.
    if (const std::optional<qint32> lengthMs = state.lengthMs())
        map.insert(QStringLiteral("mpris:length"), qint64(*lengthMs) * 1000);
    return map;
}

qint64 MprisService::positionUs() const
{
    if (!m_window)
        return 0;
    const MciControl &control = m_window->mci();
    qint64 position = control.position();
    // For a CD the start of the track is taken off, so the result counts from there: position
    // 200000 with a track start of 180000 gives 20000 ms, sent as 20000000 microseconds.
    if (control.deviceType() == kCdAudio)
        position -= control.trackPosition();
    // A position before the track's start would be negative and is reported as 0.
    return qMax<qint64>(position, 0) * 1000;
}

// Ignores an open message box, so the reported abilities do not change while one is shown, though
// press() does nothing then.
bool MprisService::canPress(MMControl::Button button) const
{
    return m_window && m_window->MCIZORVI->canPress(button);
}

void MprisService::press(MMControl::Button button)
{
    // With no usable window the press is dropped and not made up for later, unlike a file to open.
    if (FRMZORVI *window = usableWindow())
        window->MCIZORVI->press(button);
}

// Play starts or resumes, Pause holds what plays; the control's pause button
// toggles between the two, so each presses it only where it means that.
void MprisService::playOrPause(bool play, bool pause)
{
    FRMZORVI *window = usableWindow();
    if (!window)
        return;
    // While playing, a call that may pause presses Pause. While paused, one that may play presses
    // Pause too, since that button resumes. In other modes one that may play presses Play. The
    // remaining cases, such as Pause while stopped, do nothing.
    const int mode = window->mci().mode();
    const bool playing = mode == mci::ModePlaying;
    const bool paused = mode == mci::ModePaused;
    if (pause && playing)
        press(MMControl::Button::Pause);
    else if (play && paused)
        press(MMControl::Button::Pause);
    else if (play && !playing)
        press(MMControl::Button::Play);
}

void MprisService::openCommandLine(const QString &commandLine)
{
    // One line is kept: a second one that arrives before the first is opened replaces it.
    m_pendingCommandLine = commandLine;
    openPendingCommandLine();
}

void MprisService::openPendingCommandLine()
{
    // Before the window exists the line stays stored for startupCommandLine to collect.
    if (!m_pendingCommandLine || !m_window)
        return;  // the window's load takes it
    FRMZORVI *window = usableWindow();
    if (!window) {
        // A message box is open, so the line stays stored and the timer tries again.
        m_pendingRetry->start();
        return;
    }
    m_pendingRetry->stop();
    // The line moves out of the store into the function, so it is opened once even if the function
    // runs later. The window may be destroyed before then, which the QPointer notices.
    window->mci().whenIdle(
        [window = QPointer(window), line = *std::exchange(m_pendingCommandLine, std::nullopt)] {
            if (window)
                window->takeCommandLine(line);
        });
}

// The main window, or while the splash is shown the splash.
void MprisService::raise()
{
    QList<QWidget *> windows;
    if (m_window)
        windows << m_window;
    else
        windows = QApplication::topLevelWidgets();
    // Hidden windows are passed over, so raising does not bring up one that is not meant to be
    // seen yet.
    for (QWidget *window : windows) {
        if (!window->isVisible())
            continue;
        // Raising alone does not bring back a minimized window, so it is restored first.
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    }
}

// The End command.
void MprisService::quit()
{
    // Quits by the same handler as the menu entry, so whatever that does on leaving is done here
    // too. Before the window exists, leaving the event loop is enough.
    if (m_window)
        m_window->MNUEND_Click();
    else
        QCoreApplication::exit(0);
}

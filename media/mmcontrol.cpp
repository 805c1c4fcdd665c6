/*
 * A row of five transport buttons joined to a media device: button presses and program commands
 * meet in setCommand(), which runs them and records the result in m_error. Because a device may
 * run the event loop inside a command, m_commandDepth counts commands in progress, and whenIdle()
 * queues routines until the count is back at zero. m_playPending marks an accepted play whose
 * outcome is still open; a later command or a device signal closes it and posts Done. The symbols
 * on the buttons are drawn here too.
 */
#include "media/mmcontrol.h"

#include "media/mcierrors.h"
#include "ui/classic/classiclook.h"
#include "ui/classic/twips.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <iterator>

namespace {

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

enum class Glyph { Prev, Play, Pause, Stop, Next };

// The transport symbols, drawn so that they look the same with every font.
QPixmap glyphPixmap(Glyph glyph, int scale)
{
    QPixmap pixmap(QSize(16, 12) * scale);
    // Set before the painter is created, so that all drawing below uses 16x12 logical units. At
    // scale 2 the same coordinates fill 32x24 pixels.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The base runs from y 1 to y 11 and the tip lies at y 6, on the right edge or the left one.
    const auto triangle = [&](qreal left, qreal right, bool pointsRight) {
        QPainterPath path;
        if (pointsRight) {
            path.moveTo(left, 1);
            path.lineTo(right, 6);
            path.lineTo(left, 11);
        } else {
            path.moveTo(right, 1);
            path.lineTo(left, 6);
            path.lineTo(right, 11);
        }
        path.closeSubpath();
        painter.drawPath(path);
    };
    switch (glyph) {
    case Glyph::Prev:
        painter.drawRect(QRectF(2, 1, 2, 10));
        triangle(4, 13, false);
        break;
    case Glyph::Play: triangle(4, 13, true); break;
    case Glyph::Pause:
        painter.drawRect(QRectF(4, 1, 3, 10));
        painter.drawRect(QRectF(9, 1, 3, 10));
        break;
    case Glyph::Stop: painter.drawRect(QRectF(3, 1, 10, 10)); break;
    case Glyph::Next:
        // The mirror image of Prev about x = 8: its triangle from 4 to 13 becomes 3 to 12, and its
        // bar from 2 to 4 becomes 12 to 14.
        triangle(3, 12, true);
        painter.drawRect(QRectF(12, 1, 2, 10));
        break;
    }
    return pixmap;
}

// Sharp on screens of normal and of twice the density.
QIcon glyphIcon(Glyph glyph)
{
    QIcon icon;
    for (const int scale : {1, 2})
        icon.addPixmap(glyphPixmap(glyph, scale));
    return icon;
}

}  // namespace

MMControl::MMControl(std::unique_ptr<mci::MciDevice> device, QWidget *parent)
    : QWidget(parent), m_device(std::move(device))
{
    m_device->setParent(nullptr);  // owned by the unique_ptr, not by the QObject tree
    connect(m_device.get(), &mci::MciDevice::playEnded, this, &MMControl::onPlayEnded);
    connect(m_device.get(), &mci::MciDevice::playFailed, this, &MMControl::onPlayFailed);

    struct TransportButton
    {
        const char *name;
        Button button;
        Glyph glyph;
        const char *accessibleName;
        void (MMControl::*press)();
    };
    static const TransportButton buttons[] = {
        {"PrevButton", Button::Prev, Glyph::Prev, "前へ", &MMControl::pressPrev},
        {"PlayButton", Button::Play, Glyph::Play, "再生", &MMControl::pressPlay},
        {"PauseButton", Button::Pause, Glyph::Pause, "一時停止", &MMControl::pressPause},
        {"StopButton", Button::Stop, Glyph::Stop, "停止", &MMControl::pressStop},
        {"NextButton", Button::Next, Glyph::Next, "次へ", &MMControl::pressNext},
    };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const TransportButton &design : buttons) {
        // Bevelled like the state pictures beside the control, which read as
        // one more button of the row. No tooltip of its own: the control's
        // tooltip covers the whole row.
        auto *button = new ClassicToolButton(this);
        button->setObjectName(QString::fromLatin1(design.name));
        button->setIcon(glyphIcon(design.glyph));
        button->setAccessibleName(QString::fromUtf8(design.accessibleName));
        // Compares addresses, which works because design is a reference into the array; a copy
        // would never match the last entry.
        button->setRightOutline(&design == &buttons[std::size(buttons) - 1]);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Reachable with the Tab key, while a mouse click leaves the focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        // A click calls its handler directly, without whenIdle(); the queueing is in press().
        connect(button, &QToolButton::clicked, this, design.press);
        row->addWidget(button);
        m_buttons[size_t(design.button)] = button;
    }
}

MMControl::~MMControl()
{
    // Members are destroyed after this body, the device among them, so its last signals must not
    // call into a half-destroyed control.
    disconnect(m_device.get(), nullptr, this, nullptr);
}

void MMControl::setDeviceType(const QString &type)
{
    m_deviceType = type;
    m_device->note(QStringLiteral("DeviceType=") + type);
}

void MMControl::setFileName(const QString &path)
{
    // Takes effect with the next "OPEN"; a medium already open is not touched.
    m_fileName = path;
    m_device->note(QStringLiteral("FileName=") + path);
}

void MMControl::setTimeFormat(int format)
{
    m_timeFormat = format;
    m_device->note(QStringLiteral("TimeFormat=") + QString::number(format));
}

void MMControl::setTrack(qint32 track)
{
    m_track = track;
    m_device->note(QStringLiteral("Track=") + QString::number(track));
    m_error = m_device->setTrack(track);
}

void MMControl::setNotify(bool on)
{
    m_notify = on;
    m_device->note(QStringLiteral("Notify=") + boolText(on));
}

void MMControl::setWait(bool on)
{
    m_wait = on;
    m_device->note(QStringLiteral("Wait=") + boolText(on));
}

void MMControl::setShareable(bool on)
{
    m_shareable = on;
    m_device->note(QStringLiteral("Shareable=") + boolText(on));
}

int MMControl::mode() const
{
    return m_device->mode();
}

qint32 MMControl::length() const
{
    m_device->note(QStringLiteral("Length?"));
    return m_device->length();
}

qint32 MMControl::position() const
{
    return m_device->position();
}

qint32 MMControl::trackLength() const
{
    m_device->note(QStringLiteral("TrackLength?"));
    return m_device->trackLength(m_track);
}

qint32 MMControl::trackPosition() const
{
    return m_device->trackPosition(m_track);
}

QToolButton *MMControl::buttonAt(Button which) const
{
    // The button's enum value is the array index, the same one the constructor stored it under.
    return m_buttons[size_t(which)];
}

void MMControl::press(Button which)
{
    // If a command is running, the click waits its turn. Whether the button is enabled is decided
    // when the click runs, since click() on a disabled button does nothing.
    whenIdle([this, which] { buttonAt(which)->click(); });
}

bool MMControl::canPress(Button which) const
{
    return isEnabled() && buttonAt(which)->isEnabled();
}

int MMControl::widthTwips() const
{
    return width() * twips::kPerPixel;
}

int MMControl::heightTwips() const
{
    return height() * twips::kPerPixel;
}

void MMControl::setCommand(const QString &word)
{
    // Noted as the caller wrote it; upper case is used just for the comparison in runCommand().
    m_device->note(word);
    // A counter rather than a flag, because a command may be sent while another still waits in the
    // event loop.
    ++m_commandDepth;
    runCommand(word.toUpper());
    if (--m_commandDepth == 0 && !m_queuedRoutines.empty())
        QTimer::singleShot(0, this, &MMControl::runQueuedRoutines);
}

void MMControl::whenIdle(std::function<void()> routine, const void *tag)
{
    // A queue that is not empty also makes a new routine wait, even with no command running, so it
    // cannot overtake earlier ones.
    if (m_commandDepth == 0 && m_queuedRoutines.empty()) {
        routine();
        return;
    }
    const auto sameTag = [tag](const QueuedRoutine &queued) { return queued.tag == tag; };
    // Routines without a tag are always queued, however many are waiting.
    if (tag && std::any_of(m_queuedRoutines.begin(), m_queuedRoutines.end(), sameTag))
        return;
    m_queuedRoutines.push_back({std::move(routine), tag});
    if (m_commandDepth == 0)
        QTimer::singleShot(0, this, &MMControl::runQueuedRoutines);
}

// From the event loop. A routine that starts a waiting command leaves the
// rest queued until that command has returned.
void MMControl::runQueuedRoutines()
{
    // The depth is checked again before each routine. Further timers that find the queue already
    // empty do nothing.
    while (m_commandDepth == 0 && !m_queuedRoutines.empty()) {
        const std::function<void()> routine = std::move(m_queuedRoutines.front().run);
        m_queuedRoutines.pop_front();
        routine();
    }
}

void MMControl::runCommand(const QString &word)
{
    if (word == u"OPEN") {
        // The old play is reported as aborted before the device answers, so Done 4 is posted even
        // if the new file fails to open.
        endPendingPlay(mci::NotifyAborted);
        m_error = m_device->open(m_deviceType, m_fileName);
    } else if (word == u"PLAY") {
        endPendingPlay(mci::NotifySuperseded);
        m_error = m_device->play();
        // A refused play leaves nothing pending and does not advance the serial, so the caller
        // learns of it from m_error alone.
        m_playPending = m_error == mci::NoError;
        if (m_playPending)
            ++m_playSerial;
    } else if (word == u"PAUSE") {
        m_error = m_device->pause();
    } else if (word == u"STOP") {
        endPendingPlay(mci::NotifyAborted);
        m_error = m_device->stop();
    } else if (word == u"CLOSE") {
        endPendingPlay(mci::NotifyAborted);
        m_error = m_device->close();
    } else {
        // An unknown word changes nothing but m_error; a play in progress stays pending.
        m_error = mci::ErrUnknownCommand;
    }
}

void MMControl::endPendingPlay(int notifyCode)
{
    if (!m_playPending)
        return;
    m_playPending = false;
    raiseDone(notifyCode);
}

// Done always comes from the event loop, so a handler may send commands
// without re-entering the command or the device event that caused it.
void MMControl::raiseDone(int notifyCode)
{
    // Checked when the outcome is known, not on delivery: turning Notify off later does not
    // withdraw a Done already posted.
    if (!m_notify)
        return;
    QTimer::singleShot(
        0, this, [this, notifyCode] { whenIdle([this, notifyCode] { Q_EMIT Done(notifyCode); }); });
}

void MMControl::onPlayEnded()
{
    // With no play pending, its outcome has already been reported, and a second Done for it must
    // not follow.
    if (!m_playPending)
        return;
    m_playPending = false;
    raiseDone(mci::NotifySuccessful);
}

void MMControl::onPlayFailed(int error)
{
    if (!m_playPending)
        return;
    m_playPending = false;
    // Stored before Done is posted, since the signal carries just the notify code and not the
    // error number.
    m_error = error;
    raiseDone(mci::NotifyFailure);
}

void MMControl::pressPrev()
{
    bool cancel = false;
    Q_EMIT PrevClick(cancel);
    // The player's handler has already moved to the previous entry; the
    // control adds nothing of its own.
}

void MMControl::pressPlay()
{
    setCommand(QStringLiteral("PLAY"));
}

void MMControl::pressPause()
{
    // Works as a toggle, and does nothing in modes other than paused and playing. Resuming goes
    // through "PLAY", so the paused play is reported as superseded.
    if (mode() == mci::ModePaused)
        setCommand(QStringLiteral("PLAY"));
    else if (mode() == mci::ModePlaying)
        setCommand(QStringLiteral("PAUSE"));
}

void MMControl::pressStop()
{
    bool cancel = false;
    // The handler answers through the reference, so it must be connected directly; a queued one
    // would run too late to set cancel. If it cancels, the play goes on and stays pending.
    Q_EMIT StopClick(cancel);
    if (!cancel)
        setCommand(QStringLiteral("STOP"));
}

void MMControl::pressNext()
{
    // Passed because the signal takes it; the answer is not read, as no command follows.
    bool cancel = false;
    Q_EMIT NextClick(cancel);
}

/*
 * Turns command words into calls on a media device and reports how each accepted play came out.
 * setCommand() runs a command at once and counts its nesting in m_commandDepth, since a device may
 * run the event loop while it waits. whenIdle() uses that count to hold routines in a queue, which
 * is drained from the event loop after the outermost command returns. m_playPending links a play
 * to its single Done, whether a later command or the device ends it.
 */
#include "media/mcicontrol.h"

#include "media/mcierrors.h"

#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

QString boolText(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace

MciControl::MciControl(std::unique_ptr<mci::MciDevice> device, QObject *parent)
    : QObject(parent), m_device(std::move(device))
{
    m_device->setParent(nullptr);  // owned by the unique_ptr, not by the QObject tree
    connect(m_device.get(), &mci::MciDevice::playEnded, this, &MciControl::onPlayEnded);
    connect(m_device.get(), &mci::MciDevice::playFailed, this, &MciControl::onPlayFailed);
}

MciControl::~MciControl()
{
    // The device is destroyed after this body, so a signal it emits while being torn down must no
    // longer reach a control that is itself going away.
    disconnect(m_device.get(), nullptr, this, nullptr);
}

void MciControl::setDeviceType(const QString &type)
{
    m_deviceType = type;
    m_device->note(QStringLiteral("DeviceType=") + type);
}

void MciControl::setFileName(const QString &path)
{
    m_fileName = path;
    m_device->note(QStringLiteral("FileName=") + path);
}

void MciControl::setTimeFormat(int format)
{
    m_timeFormat = format;
    m_device->note(QStringLiteral("TimeFormat=") + QString::number(format));
}

void MciControl::setTrack(qint32 track)
{
    m_track = track;
    m_device->note(QStringLiteral("Track=") + QString::number(track));
    // m_track keeps the new number even if the device refuses it; the refusal shows in m_error.
    m_error = m_device->setTrack(track);
}

void MciControl::setNotify(bool on)
{
    m_notify = on;
    m_device->note(QStringLiteral("Notify=") + boolText(on));
}

void MciControl::setWait(bool on)
{
    m_wait = on;
    m_device->note(QStringLiteral("Wait=") + boolText(on));
}

void MciControl::setShareable(bool on)
{
    m_shareable = on;
    m_device->note(QStringLiteral("Shareable=") + boolText(on));
}

int MciControl::mode() const
{
    return m_device->mode();
}

qint32 MciControl::length() const
{
    m_device->note(QStringLiteral("Length?"));
    return m_device->length();
}

qint32 MciControl::position() const
{
    return m_device->position();
}

qint32 MciControl::trackLength() const
{
    m_device->note(QStringLiteral("TrackLength?"));
    return m_device->trackLength(m_track);
}

qint32 MciControl::trackPosition() const
{
    return m_device->trackPosition(m_track);
}

void MciControl::setCommand(const QString &word)
{
    m_device->note(word);
    ++m_commandDepth;
    runCommand(word.toUpper());
    // A command sent from within a waiting one brings the depth from 2 back to 1 and schedules
    // nothing; the outer one does so on reaching 0.
    if (--m_commandDepth == 0 && !m_queuedRoutines.empty())
        QTimer::singleShot(0, this, &MciControl::runQueuedRoutines);
}

void MciControl::whenIdle(std::function<void()> routine, const void *tag)
{
    if (m_commandDepth == 0 && m_queuedRoutines.empty()) {
        routine();
        return;
    }
    const auto sameTag = [tag](const QueuedRoutine &queued) { return queued.tag == tag; };
    if (tag && std::any_of(m_queuedRoutines.begin(), m_queuedRoutines.end(), sameTag))
        return;
    m_queuedRoutines.push_back({std::move(routine), tag});
    if (m_commandDepth == 0)
        QTimer::singleShot(0, this, &MciControl::runQueuedRoutines);
}

// From the event loop. A routine that starts a waiting command leaves the
// rest queued until that command has returned.
void MciControl::runQueuedRoutines()
{
    while (m_commandDepth == 0 && !m_queuedRoutines.empty()) {
        const std::function<void()> routine = std::move(m_queuedRoutines.front().run);
        // Removed before it runs, because the routine may start a command whose event loop comes
        // back here, and it must not be run twice.
        m_queuedRoutines.pop_front();
        routine();
    }
}

void MciControl::runCommand(const QString &word)
{
    if (word == u"OPEN") {
        endPendingPlay(mci::NotifyAborted);
        m_error = m_device->open(m_deviceType, m_fileName);
    } else if (word == u"PLAY") {
        // Settled before the device is called, so the old play gets its code even if the new one
        // is refused.
        endPendingPlay(mci::NotifySuperseded);
        m_error = m_device->play();
        m_playPending = m_error == mci::NoError;
        if (m_playPending)
            ++m_playSerial;
    } else if (word == u"PAUSE") {
        // The play stays pending across a pause. A "PLAY" that resumes it therefore ends it with
        // code 2 and starts a new serial.
        m_error = m_device->pause();
    } else if (word == u"STOP") {
        endPendingPlay(mci::NotifyAborted);
        m_error = m_device->stop();
    } else if (word == u"CLOSE") {
        endPendingPlay(mci::NotifyAborted);
        m_error = m_device->close();
    } else {
        m_error = mci::ErrUnknownCommand;
    }
}

void MciControl::endPendingPlay(int notifyCode)
{
    if (!m_playPending)
        return;
    m_playPending = false;
    raiseDone(notifyCode);
}

// Done always comes from the event loop, so a handler may send commands
// without re-entering the command or the device event that caused it.
void MciControl::raiseDone(int notifyCode)
{
    if (!m_notify)
        return;
    // The timer may fire while a command is waiting in its own event loop, so whenIdle() puts the
    // signal off once more. It carries no tag, so two outcomes are never merged into one.
    QTimer::singleShot(
        0, this, [this, notifyCode] { whenIdle([this, notifyCode] { Q_EMIT Done(notifyCode); }); });
}

void MciControl::onPlayEnded()
{
    if (!m_playPending)
        return;
    m_playPending = false;
    raiseDone(mci::NotifySuccessful);
}

void MciControl::onPlayFailed(int error)
{
    if (!m_playPending)
        return;
    m_playPending = false;
    m_error = error;
    raiseDone(mci::NotifyFailure);
}

#pragma once

#include "media/mcidevice.h"

#include <QObject>
#include <deque>
#include <functional>
#include <memory>

// The media control as the player drives it: the properties and commands,
// and the Done event. A device (media/mcidevice.h) does the real work; the
// control's row of transport buttons is a widget of the windows' that sends
// its commands here.
//
// Done is raised only for "PLAY": 1 when the medium played to its end,
// 4 when "STOP", "CLOSE" or "OPEN" cut it short, 2 when another "PLAY"
// replaced it, 8 when the stream failed (Error holds the number). It is
// always delivered from the event loop, never inside a command, and only
// while Notify is true. A command that fails at once sets Error and raises
// no Done.
class MciControl : public QObject
{
    Q_OBJECT
public:
    explicit MciControl(std::unique_ptr<mci::MciDevice> device, QObject *parent = nullptr);
    ~MciControl() override;

    mci::MciDevice &device() const { return *m_device; }

    QString deviceType() const { return m_deviceType; }
    void setDeviceType(const QString &type);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &path);
    // Setting a command word runs it: "OPEN", "PLAY" (any case), "PAUSE",
    // "STOP", "CLOSE".
    void setCommand(const QString &word);
    int timeFormat() const { return m_timeFormat; }
    void setTimeFormat(int format);  // 0, milliseconds, is the only format the player uses

    int mode() const;
    qint32 length() const;
    qint32 position() const;
    qint32 track() const { return m_track; }
    void setTrack(qint32 track);
    qint32 trackLength() const;
    qint32 trackPosition() const;
    int error() const { return m_error; }
    // The number of the latest "PLAY" the device accepted, counting from 1:
    // tells a receiver of Done which play it reports on.
    quint64 playSerial() const { return m_playSerial; }

    bool notify() const { return m_notify; }
    void setNotify(bool on);
    bool wait() const { return m_wait; }
    void setWait(bool on);
    bool shareable() const { return m_shareable; }
    void setShareable(bool on);

    // Runs `routine` now, or, while a command waits with the event loop
    // running (an "OPEN" whose file takes its time), once every command has
    // returned to the event loop: the program's routines then run one after
    // another in the order they were asked for, never inside one another.
    // A routine asked for with a tag that is already waiting is not queued
    // again (a timer's ticks during one wait run once).
    void whenIdle(std::function<void()> routine, const void *tag = nullptr);
    // A command runs, or routines wait for their turn.
    bool busy() const { return m_commandDepth > 0 || !m_queuedRoutines.empty(); }

Q_SIGNALS:
    void Done(int NotifyCode);

private:
    void runCommand(const QString &word);
    void runQueuedRoutines();
    void endPendingPlay(int notifyCode);
    void raiseDone(int notifyCode);
    void onPlayEnded();
    void onPlayFailed(int error);

    std::unique_ptr<mci::MciDevice> m_device;
    QString m_deviceType;
    QString m_fileName;
    int m_timeFormat = 0;
    qint32 m_track = 0;
    int m_error = 0;
    // Design-time settings of the player's control: notify and wait on, not shareable.
    bool m_notify = true;
    bool m_wait = true;
    bool m_shareable = false;
    bool m_playPending = false;  // a "PLAY" whose outcome Done has not told yet
    quint64 m_playSerial = 0;
    int m_commandDepth = 0;
    struct QueuedRoutine
    {
        std::function<void()> run;
        const void *tag;
    };
    std::deque<QueuedRoutine> m_queuedRoutines;
};

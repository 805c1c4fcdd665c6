#pragma once

#include <QObject>
#include <QString>

// The device behind the media control. The control (MMControl) owns the
// properties the program sets and forwards commands here; a device only
// opens, plays and reports. Two implementations: the GStreamer device that
// makes real sound and pictures, and a scripted device for the tests of the
// routines that drive the control.
//
// Contract, shared by both implementations:
// - Commands run on the user-interface thread and return an error number
//   (media/mcierrors.h), 0 for success. A failing command never throws.
// - No command blocks the user-interface thread on a file, a drive or a
//   pipeline. One that must wait for them ("OPEN", or a "PLAY" after a
//   "STOP" whose rewind is still under way) runs the event loop meanwhile,
//   holding back the user's input; the control keeps the program's own
//   routines waiting until it returns (MMControl::whenIdle). "STOP",
//   "CLOSE" and "PAUSE" never wait.
// - "STOP" and "CLOSE" on a device that is not open succeed and do nothing.
// - Times are milliseconds. For CD audio, position and track positions share
//   one scale: milliseconds from the start of the disc.
// - playEnded() and playFailed() are emitted on the user-interface thread,
//   from the device's own event handling and never from inside a command
//   call, and only for the play() in progress: once stop(), close(), open()
//   or another play() has run, nothing more is reported for the earlier one.
namespace mci {

enum Mode : int {
    ModeNotOpen = 524,
    ModeStopped = 525,
    ModePlaying = 526,
    ModeRecording = 527,
    ModeSeeking = 528,
    ModePaused = 529,
    ModeReady = 530,
};

enum NotifyCode : int {
    NotifySuccessful = 1,
    NotifySuperseded = 2,
    NotifyAborted = 4,
    NotifyFailure = 8,
};

class MciDevice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~MciDevice() override = default;

    // "OPEN": deviceType is one of "SEQUENCER", "WAVEAUDIO", "AVIVideo",
    // "CDAudio" (matched without regard to case); fileName is a local path
    // (unused for CD audio, which opens the configured drive). Returns once
    // the medium's length is known, or fails after a bounded time.
    virtual int open(const QString &deviceType, const QString &fileName) = 0;
    virtual int play() = 0;  // from the current position to the end (of the track for CD)
    virtual int pause() = 0;  // the control's own pause button; play() resumes
    virtual int stop() = 0;  // stops and rewinds to the start (of the track for CD)
    virtual int close() = 0;  // releases the pipeline, the file and the audio device

    virtual int mode() const = 0;
    virtual qint32 length() const = 0;
    virtual qint32 position() const = 0;

    // CD audio: the track chosen with "Track"; length and start of a track.
    virtual int setTrack(qint32 track) = 0;
    virtual qint32 trackLength(qint32 track) const = 0;
    virtual qint32 trackPosition(qint32 track) const = 0;

    // Every property write and command of the control, in order, as text
    // ("DeviceType=SEQUENCER", "OPEN"). Only a recording device looks at it.
    virtual void note(const QString &entry) { Q_UNUSED(entry); }

Q_SIGNALS:
    void playEnded();  // the medium played to its end after play()
    void playFailed(int error);  // the stream failed after play() was accepted
};

}  // namespace mci

#pragma once

#include "media/mcidevice.h"

#include <QStringList>

#include <functional>

namespace mci {

// A device for tests: it records every command and property write of the
// control in order, answers with the values a test sets, and raises the end
// or failure of a play when the test says so.
class ScriptedDevice : public MciDevice
{
    Q_OBJECT
public:
    using MciDevice::MciDevice;

    QStringList journal;  // "DeviceType=WAVEAUDIO", "OPEN", "Length?", "PLAY", ...

    // What the device answers.
    int modeValue = ModeNotOpen;
    qint32 lengthValue = 0;
    qint32 positionValue = 0;
    qint32 trackLengthValue = 0;
    qint32 trackPositionValue = 0;
    int openError = 0;  // returned by the next and every later open()
    // Runs inside open(), as a file that takes its time would keep the real
    // device there with the event loop running.
    std::function<void()> whileOpening;
    int playError = 0;
    qint32 trackValue = 0;

    // Ends the current play as the real device would.
    void finishPlay() { Q_EMIT playEnded(); }
    void failPlay(int error) { Q_EMIT playFailed(error); }

    int open(const QString &, const QString &) override;
    int play() override;
    int pause() override;
    int stop() override;
    int close() override;
    int mode() const override { return modeValue; }
    qint32 length() const override { return lengthValue; }
    qint32 position() const override { return positionValue; }
    int setTrack(qint32 track) override;
    qint32 trackLength(qint32) const override { return trackLengthValue; }
    qint32 trackPosition(qint32) const override { return trackPositionValue; }
    void note(const QString &entry) override { journal << entry; }
};

}  // namespace mci

#pragma once

#include "media/mcidevice.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

typedef struct _GstMessage GstMessage;

namespace mci::gst {
struct Probes;
class SoundOutput;
}  // namespace mci::gst

namespace mci {

// The media device on GStreamer: "SEQUENCER" (standard MIDI files through
// FluidSynth), "WAVEAUDIO" (.WAV), "AVIVideo" (.AVI, pictures in a window of
// its own) and "CDAudio" (a CD drive or a cue sheet image, through libcdio).
//
// Everything runs on the user-interface thread except GStreamer's streaming
// threads and the soundfont loader. The device learns what happened on a
// pipeline from its bus, which it watches through the bus's poll descriptor
// with a QSocketNotifier, so playEnded() and playFailed() are emitted from
// the event loop. A closed device holds no pipeline or file. The sound goes
// to the process's one sound output (SoundOutput), opened with the first
// "OPEN" and kept, so that no change of entry reopens the sound device; the
// commands, Position and the end of a play follow what that output has
// actually played.
class GstDevice : public MciDevice
{
    Q_OBJECT
public:
    struct Options
    {
        QString soundfont = QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2");
        QString cdDevice = QStringLiteral("/dev/cdrom");  // a drive, or a .cue image
        bool fakeSinks = false;  // sound to fakesink sync=true: real time, no sound device

        // The defaults, overridden by ZORVI_CD_DEVICE and ZORVI_FAKE_SINKS=1.
        static Options fromEnvironment();
    };

    explicit GstDevice(QObject *parent = nullptr);  // with Options::fromEnvironment()
    explicit GstDevice(Options options, QObject *parent = nullptr);
    ~GstDevice() override;

    // Starts loading a soundfont on a worker thread and returns at once. The
    // program calls this at start-up; a "SEQUENCER" open waits for the load
    // if it is still running, and every later open reuses the loaded font.
    // Once the event loop runs, a second worker starts GStreamer and loads
    // the plugins every kind of medium needs, so that neither the first
    // device made nor the first "OPEN" waits for that.
    static void preloadSoundfont(const QString &path);

    // A medium whose file stopped answering is left to come down on a
    // thread of its own. At quit: waits up to `patience` for those threads;
    // false if some still wait on their files.
    static bool letGoOfStuckMedia(std::chrono::milliseconds patience);

    // Instrumentation for the benchmarks and tests, not part of the device's
    // contract (see media/gst/probes.h): hooks for every medium opened from
    // now on.
    void setProbes(gst::Probes probes);

    int open(const QString &deviceType, const QString &fileName) override;
    int play() override;
    int pause() override;
    int stop() override;
    int close() override;

    int mode() const override;
    qint32 length() const override;
    qint32 position() const override;

    int setTrack(qint32 track) override;
    qint32 trackLength(qint32 track) const override;
    qint32 trackPosition(qint32 track) const override;

private:
    struct Medium;

    void adopt(std::unique_ptr<Medium> medium);
    void watchBus();
    void drainBus();
    bool report(GstMessage *message);
    void noteStreamError(GstMessage *message);
    void absorbPendingMessages(bool endCounts);
    void finishPlayLater();
    void joinOutput(Medium &medium);
    void startRewind(std::optional<int> track);
    bool settleRewind();
    bool awaitRewind();
    int goToTrack(int track);
    int trackToPlay() const;

    Options m_options;
    std::shared_ptr<const gst::Probes> m_probes;  // none in the program
    std::optional<qint32> m_chosenTrack;  // "Track"; until chosen the first audio track plays
    quint64 m_playSerial = 0;  // tells a queued report which play() it belongs to
    std::shared_ptr<gst::SoundOutput> m_output;  // the process's, kept once opened
    std::unique_ptr<Medium> m_medium;
};

}  // namespace mci

#pragma once

#include <QString>

#include <chrono>
#include <memory>

typedef struct _fluid_synth_t fluid_synth_t;

namespace mci::gst {

struct LoadedSynth;

// A synthesizer with the soundfont loaded, lent to one MIDI pipeline at a
// time. Giving it back (destroying the lease) silences and resets it for the
// next borrower; the soundfont stays loaded.
class SynthLease
{
public:
    SynthLease() = default;
    explicit SynthLease(std::shared_ptr<LoadedSynth> synth);
    SynthLease(SynthLease &&other) noexcept = default;
    SynthLease &operator=(SynthLease &&other) noexcept;
    ~SynthLease();

    explicit operator bool() const { return m_synth != nullptr; }
    fluid_synth_t *synth() const;
    int sampleRate() const;

private:
    void giveBack();
    std::shared_ptr<LoadedSynth> m_synth;
};

// The soundfonts of the process. A soundfont file is loaded once, on a
// worker thread, into a synthesizer that every later MIDI open reuses. Only
// when two devices play MIDI at the same moment does a second synthesizer
// load the same file.
namespace soundfonts {

// Starts loading in the background and returns at once.
void preload(const QString &path);

struct Borrowed
{
    SynthLease lease;
    enum class Outcome { Ready, Missing, TimedOut } outcome = Outcome::Missing;
    QString problem;  // for Missing: why the file could not be loaded
};

// Waits at most `patience` for the soundfont at `path` (starting the load if
// nobody has) and lends its synthesizer.
Borrowed borrow(const QString &path, std::chrono::milliseconds patience);

} // namespace soundfonts

} // namespace mci::gst

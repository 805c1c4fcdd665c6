#pragma once

#include "media/gst/smfreader.h"

#include <QString>

#include <chrono>
#include <memory>
#include <vector>

typedef struct _fluid_synth_t fluid_synth_t;

namespace mci::gst {

struct LoadedSynth;

// The General MIDI soundfont of the system, and the one used when the
// soundfont asked for cannot be loaded.
inline constexpr const char *kDefaultSoundfont = "/usr/share/sounds/sf2/default-GM.sf2";

// A synthesizer with the soundfont loaded, lent to one MIDI pipeline at a
// time. Giving it back (destroying the lease) silences and resets it for the
// next borrower; the soundfont stays loaded.
//
// The soundfont's samples are read from the file only as presets need them
// (the synthesizer's dynamic sample loading): loading the font reads its
// headers, and a preset's samples come into memory when it is chosen.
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

    // Reads the samples of every sound in `programs` now and keeps them in
    // memory, so that no program change of the tune waits on the disk.
    // A sound the soundfont lacks is replaced as the synthesizer replaces
    // it at a program change. The sounds kept for an earlier tune and not
    // needed now are let go.
    void keepLoaded(const std::vector<ProgramChoice> &programs);

private:
    void giveBack();
    std::shared_ptr<LoadedSynth> m_synth;
};

// The soundfonts of the process. A soundfont file is loaded once, on a
// worker thread, into a synthesizer that every later MIDI open reuses. Only
// when two devices play MIDI at the same moment does a second synthesizer
// load the same file.
namespace soundfonts {

// Starts loading in the background and returns at once. A soundfont that
// is missing or not a SoundFont is reported in one line on stderr, and
// kDefaultSoundfont is loaded in its place.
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

}  // namespace soundfonts

}  // namespace mci::gst

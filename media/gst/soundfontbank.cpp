#include "media/gst/soundfontbank.h"

#include "base/localfiles.h"
#include "base/logging.h"
#include "base/pathcodec.h"

#include <QFile>
#include <QtGlobal>

#include <fluidsynth.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace mci::gst {

namespace {

constexpr int kSampleRate = 44100;
// How long a borrower waits for a synthesizer that is being given back.
constexpr std::chrono::milliseconds kGiveBackPatience(500);

struct SettingsDelete
{
    void operator()(fluid_settings_t *settings) const { delete_fluid_settings(settings); }
};
struct SynthDelete
{
    void operator()(fluid_synth_t *synth) const { delete_fluid_synth(synth); }
};

// FluidSynth prints its own complaints to stderr; the device reports
// problems itself, in one line, so the library is kept quiet.
void quietFluidLog(int, const char *, void *) {}

void silenceFluidLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, quietFluidLog, nullptr);
    });
}

}  // namespace

struct LoadedSynth
{
    // The synthesizer keeps a pointer to its settings: synth goes first.
    std::unique_ptr<fluid_settings_t, SettingsDelete> settings;
    std::unique_ptr<fluid_synth_t, SynthDelete> synth;
    QString path;  // as asked for, even when the default font stands in
    int fontId = FLUID_FAILED;
    std::vector<ProgramChoice> pinned;  // presets whose samples stay in memory
};

namespace {

struct LoadResult
{
    std::shared_ptr<LoadedSynth> synth;
    QString problem;
};

// A SoundFont is a RIFF file of form "sfbk". Anything else is refused here:
// the synthesizer's other loaders print their own complaints about it.
bool looksLikeSoundfont(const QString &path)
{
    QFile file;
    if (!localfiles::openForReading(file, path))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "sfbk";
}

LoadResult loadFile(const QString &path)
{
    if (!localfiles::isFile(path) || !localfiles::isReadable(path))
        return {nullptr, QStringLiteral("no readable file")};
    if (!looksLikeSoundfont(path))
        return {nullptr, QStringLiteral("not a SoundFont 2 file")};
    auto loaded = std::make_shared<LoadedSynth>();
    loaded->path = path;
    loaded->settings.reset(new_fluid_settings());
    if (!loaded->settings)
        return {nullptr, QStringLiteral("out of memory")};
    fluid_settings_t *settings = loaded->settings.get();
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    // The player advances with the samples rendered, not with the wall
    // clock: the MIDI pipeline renders on demand and the sink keeps time.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    // Headers only at load; a preset's samples when it is chosen or kept.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    loaded->synth.reset(new_fluid_synth(settings));
    if (!loaded->synth)
        return {nullptr, QStringLiteral("the synthesizer could not start")};
    loaded->fontId
        = fluid_synth_sfload(loaded->synth.get(), pathcodec::encode(path).constData(), 1);
    if (loaded->fontId == FLUID_FAILED)
        return {nullptr, QStringLiteral("not a SoundFont 2 file")};
    return {loaded, {}};
}

// The soundfont asked for, or else the system's General MIDI font.
LoadResult loadSoundfont(const QString &path)
{
    LoadResult result = loadFile(path);
    const QString fallback = QString::fromLatin1(kDefaultSoundfont);
    if (result.synth || path == fallback)
        return result;
    qCWarning(zorviLog, "the soundfont %s cannot be used (%s); MIDI plays with %s",
              qUtf8Printable(path), qUtf8Printable(result.problem), kDefaultSoundfont);
    result = loadFile(fallback);
    if (result.synth)
        result.synth->path = path;
    return result;
}

// Keeps the preset's samples in memory; a missing preset is replaced as a
// program change replaces it: drums by the standard kit, a melodic sound by
// the same program in bank 0 and then by bank 0's first program.
std::optional<ProgramChoice> pinPreset(LoadedSynth &loaded, ProgramChoice wanted)
{
    std::vector<ProgramChoice> candidates = {wanted};
    if (wanted.bank == kDrumBank)
        candidates.push_back({kDrumBank, 0});
    else
        candidates.insert(candidates.end(), {{0, wanted.program}, {0, 0}});
    for (const ProgramChoice &choice : candidates) {
        if (fluid_synth_pin_preset(loaded.synth.get(), loaded.fontId, choice.bank, choice.program)
            == FLUID_OK)
            return choice;
    }
    return std::nullopt;
}

class Bank
{
public:
    static Bank &instance()
    {
        static Bank bank;
        return bank;
    }

    void preload(const QString &path)
    {
        std::lock_guard lock(m_mutex);
        if (m_loads[path].empty())
            startLoadLocked(path);
    }

    soundfonts::Borrowed borrow(const QString &path, std::chrono::milliseconds patience)
    {
        std::shared_ptr<Load> load = claimLoad(path);
        using Outcome = soundfonts::Borrowed::Outcome;
        if (load->result.wait_for(patience) != std::future_status::ready) {
            release(load);
            return {{}, Outcome::TimedOut, {}};
        }
        const LoadResult &result = load->result.get();
        if (!result.synth) {
            forget(path, load);
            return {{}, Outcome::Missing, result.problem};
        }
        return {SynthLease(result.synth), Outcome::Ready, {}};
    }

    void giveBack(LoadedSynth &synth)
    {
        fluid_synth_system_reset(synth.synth.get());
        {
            std::lock_guard lock(m_mutex);
            for (const std::shared_ptr<Load> &load : m_loads[synth.path]) {
                if (load->loaded() == &synth)
                    load->claimed = false;
            }
        }
        m_givenBack.notify_all();
    }

private:
    struct Load
    {
        std::shared_future<LoadResult> result;
        bool claimed = false;

        const LoadedSynth *loaded() const
        {
            if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return nullptr;
            return result.get().synth.get();
        }
    };

    Bank() { silenceFluidLog(); }

    std::shared_ptr<Load> startLoadLocked(const QString &path)
    {
        auto load = std::make_shared<Load>();
        load->result = std::async(std::launch::async, loadSoundfont, path).share();
        m_loads[path].push_back(load);
        return load;
    }

    // An unclaimed load of this soundfont, finished or still running. A
    // synthesizer that is lent out is waited for a moment first: the medium
    // before this one gives it back on its own thread as it comes down, and
    // loading a large soundfont again takes far longer. A new load only
    // when none comes back in that time (two devices playing MIDI at once).
    std::shared_ptr<Load> claimLoad(const QString &path)
    {
        std::unique_lock lock(m_mutex);
        std::vector<std::shared_ptr<Load>> &loads = m_loads[path];
        const auto unclaimed = [&loads] {
            const auto found = std::find_if(loads.begin(), loads.end(),
                                            [](const auto &load) { return !load->claimed; });
            return found == loads.end() ? nullptr : *found;
        };
        std::shared_ptr<Load> chosen = unclaimed();
        if (!chosen && !loads.empty())
            m_givenBack.wait_for(lock, kGiveBackPatience,
                                 [&] { return (chosen = unclaimed()) != nullptr; });
        if (!chosen)
            chosen = startLoadLocked(path);
        chosen->claimed = true;
        return chosen;
    }

    void release(const std::shared_ptr<Load> &load)
    {
        {
            std::lock_guard lock(m_mutex);
            load->claimed = false;
        }
        m_givenBack.notify_all();
    }

    // A failed load is dropped so that the next open tries the file again.
    void forget(const QString &path, const std::shared_ptr<Load> &load)
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_loads[path], load);
    }

    std::mutex m_mutex;
    std::condition_variable m_givenBack;
    std::map<QString, std::vector<std::shared_ptr<Load>>> m_loads;
};

}  // namespace

SynthLease::SynthLease(std::shared_ptr<LoadedSynth> synth) : m_synth(std::move(synth)) {}

SynthLease &SynthLease::operator=(SynthLease &&other) noexcept
{
    if (this != &other) {
        giveBack();
        m_synth = std::move(other.m_synth);
    }
    return *this;
}

SynthLease::~SynthLease()
{
    giveBack();
}

void SynthLease::giveBack()
{
    if (m_synth)
        Bank::instance().giveBack(*m_synth);
    m_synth.reset();
}

fluid_synth_t *SynthLease::synth() const
{
    return m_synth ? m_synth->synth.get() : nullptr;
}

int SynthLease::sampleRate() const
{
    return kSampleRate;
}

void SynthLease::keepLoaded(const std::vector<ProgramChoice> &programs)
{
    if (!m_synth)
        return;
    LoadedSynth &loaded = *m_synth;
    std::vector<ProgramChoice> kept;
    for (const ProgramChoice &wanted : programs) {
        const std::optional<ProgramChoice> pinned = pinPreset(loaded, wanted);
        if (pinned && std::find(kept.begin(), kept.end(), *pinned) == kept.end())
            kept.push_back(*pinned);
    }
    // Unpinning lets go of the samples that no channel uses.
    for (const ProgramChoice &old : loaded.pinned) {
        if (std::find(kept.begin(), kept.end(), old) == kept.end())
            fluid_synth_unpin_preset(loaded.synth.get(), loaded.fontId, old.bank, old.program);
    }
    loaded.pinned = std::move(kept);
}

namespace soundfonts {

void preload(const QString &path)
{
    Bank::instance().preload(path);
}

Borrowed borrow(const QString &path, std::chrono::milliseconds patience)
{
    return Bank::instance().borrow(path, patience);
}

}  // namespace soundfonts

}  // namespace mci::gst

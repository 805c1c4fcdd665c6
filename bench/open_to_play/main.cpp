// How quickly "OPEN" gets sound going, for each kind of medium: (a) from the
// "OPEN" command to the first audio buffer reaching the audio sink, and (b)
// how long "OPEN" blocks its caller. The media are made here, with the test
// fixtures; each kind is opened once to warm up (plugin loading, the
// soundfont), then --runs times.
//
//   open_to_play [--runs N] [--fake-sinks]
//
// Sound goes to autoaudiosink unless --fake-sinks or ZORVI_FAKE_SINKS=1.

#include "gstreamerdevice.h"
#include "mmcontrol.h"
#include "testmedia.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Case
{
    const char *label;
    QString deviceType;
    QString path;
    int track = 0;
};

// Set from a streaming thread when the first buffer reaches the sink.
class Arrival
{
public:
    void reset()
    {
        std::lock_guard lock(m_mutex);
        m_at.reset();
    }
    void mark()
    {
        std::lock_guard lock(m_mutex);
        if (!m_at)
            m_at = Clock::now();
        m_seen.notify_all();
    }
    std::optional<Clock::time_point> waitUntil(Clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        m_seen.wait_until(lock, deadline, [this] { return m_at.has_value(); });
        return m_at;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_seen;
    std::optional<Clock::time_point> m_at;
};

struct Sample
{
    double toFirstBufferMs;
    double openBlocksMs;
};

double ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::optional<Sample> measureOnce(MMControl &control, Arrival &arrival)
{
    arrival.reset();
    const Clock::time_point start = Clock::now();
    control.setCommand(QStringLiteral("OPEN"));
    const Clock::time_point returned = Clock::now();
    if (control.error() != 0) {
        std::fprintf(stderr, "open_to_play: OPEN failed with error %d\n", control.error());
        return std::nullopt;
    }
    const std::optional<Clock::time_point> arrived = arrival.waitUntil(returned + std::chrono::seconds(5));
    control.setCommand(QStringLiteral("CLOSE"));
    if (!arrived) {
        std::fprintf(stderr, "open_to_play: no audio buffer reached the sink\n");
        return std::nullopt;
    }
    return Sample{ms(*arrived - start), ms(returned - start)};
}

struct Summary
{
    double median, min, max;
};

Summary summarize(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

bool runCase(const Case &c, const mci::GstDevice::Options &options, int runs)
{
    Arrival arrival;
    auto device = std::make_unique<mci::GstDevice>(options);
    device->setFirstAudioBufferHook([&arrival] { arrival.mark(); });
    MMControl control(std::move(device));
    control.setDeviceType(c.deviceType);
    control.setFileName(c.path);
    if (c.track)
        control.setTrack(c.track);

    const std::optional<Sample> warmUp = measureOnce(control, arrival);
    if (!warmUp)
        return false;
    std::vector<double> toBuffer, blocks;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Sample> sample = measureOnce(control, arrival);
        if (!sample)
            return false;
        toBuffer.push_back(sample->toFirstBufferMs);
        blocks.push_back(sample->openBlocksMs);
    }
    const Summary a = summarize(toBuffer), b = summarize(blocks);
    std::printf("%-10s %8.1f %7.1f %7.1f   %8.1f %7.1f %7.1f   %8.1f\n", c.label, a.median, a.min, a.max, b.median,
                b.min, b.max, warmUp->openBlocksMs);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Measured opens per device type."),
                                        QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption fakeOption(QStringLiteral("fake-sinks"), QStringLiteral("Sound to fakesink sync=true."));
    parser.addOption(runsOption);
    parser.addOption(fakeOption);
    parser.process(app);
    bool ok = false;
    const int runs = parser.value(runsOption).toInt(&ok);
    if (!ok || runs < 1) {
        std::fprintf(stderr, "open_to_play: --runs needs a positive number\n");
        return 2;
    }

    mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
    options.fakeSinks = options.fakeSinks || parser.isSet(fakeOption);
    mci::GstDevice::preloadSoundfont(options.soundfont);

    QTemporaryDir dir;
    const QString folder = dir.path();
    const testmedia::CdImage disc = testmedia::writeCdImage(folder, QStringLiteral("disc"), {75, 75});
    options.cdDevice = disc.cuePath;
    const std::vector<Case> cases = {
        {"SEQUENCER", QStringLiteral("SEQUENCER"), testmedia::writeMidi(folder, QStringLiteral("song.mid")).path},
        {"WAVEAUDIO", QStringLiteral("WAVEAUDIO"), testmedia::writeWav(folder, QStringLiteral("sound.wav"), 1000)},
        {"AVIVideo", QStringLiteral("AVIVideo"), testmedia::writeAvi(folder, QStringLiteral("clip.avi"), 1000)},
        {"CDAudio", QStringLiteral("CDAudio"), QString(), 2},
    };

    std::printf("open_to_play: %d runs per device type, sound to %s\n", runs,
                options.fakeSinks ? "fakesink sync=true" : "autoaudiosink");
    std::printf("%-10s %26s   %26s   %8s\n", "", "OPEN -> first audio buffer", "OPEN blocks the caller", "1st OPEN");
    std::printf("%-10s %8s %7s %7s   %8s %7s %7s   %8s\n", "(ms)", "median", "min", "max", "median", "min", "max",
                "blocks");
    bool allOk = true;
    for (const Case &c : cases)
        allOk = runCase(c, options, runs) && allOk;
    return allOk ? 0 : 1;
}

// The whole program, measured from outside on a real X display (run it under
// tests/x11/with-window-manager.sh): the zorvi binary with a fresh settings
// folder for every run, sound to a fakesink that keeps real time
// (ZORVI_FAKE_SINKS=1), and its start-up trace on (ZORVI_TRACE_STARTUP=1,
// startup/frmstart.cpp), whose lines say when the splash and the main
// window were first painted.
//
//   cpu      the program playing each long (10 s) file from its command
//            line, next to gst-launch-1.0 playbin and mpv on the same file
//            (with --server, every program's sound goes to a private
//            PulseAudio or PipeWire instead of a silent sink):
//            processor time of the whole process (every thread) for the
//            file's length less 0.5 s from the moment it plays (ours: the
//            main window's first paint; gst-launch-1.0: "Setting pipeline to
//            PLAYING"; mpv: "starting audio playback"), and the peak
//            resident memory (VmHWM) at the end of that window.
//   idle     the program with nothing loaded, and with an entry paused
//            (zorvi-paused-player), for --idle-seconds after it settled:
//            the scheduler's own run time of every thread
//            (/proc/PID/task/*/schedstat, nanoseconds).
//   startup  process start -> the splash's first paint; the 25th splash
//            tick -> the main window's first paint with a playlist memory
//            of 101 entries chosen to load at start.
//
//   program_run --zorvi PATH --paused-player PATH [--media DIR] [--rows FILE]
//               [--runs N] [--long-runs N] [--idle-seconds S] [--settle-seconds S]
//               [--kinds wav,mid,avi] [--only cpu,idle,startup]
//               [--idle-kinds empty,paused] [--server pulseaudio|pipewire]
//               [--soundfont PATH] [--tag NAME]
//   program_run --zorvi PATH --profile OUT [--profile-seconds S] [--media DIR]
//
// --profile records the program with "perf record" (DWARF call graphs)
// while it plays and advances through a playlist of short files for S
// seconds (30), from the main window's first paint on; the program runs with
// the same settings and sinks as above. Its main thread's id is its pid.
//
// --soundfont makes every program play MIDI with that soundfont: ours through
// its settings ([device] soundfont=), gst-launch's fluiddec through
// XDG_DATA_DIRS.

#include "bench/common/benchconfig.h"
#include "bench/common/benchmedia.h"
#include "bench/common/benchprocess.h"
#include "bench/common/benchrows.h"
#include "bench/common/benchstats.h"
#include "settings/layout.h"
#include "settings/memories.h"
#include "settings/settingsstore.h"
#include "tests/fixtures/soundserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <sys/wait.h>
#include <vector>

namespace {

using bench::nowMs;

// Added to nowMs() at each wait for a program's first awaited line, so it is a limit on hanging
// and enters no figure: a program that shows its line after 2 s costs 2 s.
constexpr double kStartPatienceMs = 30000;

// Filled once in main() and then passed as const to every measurement. The numbers here repeat the
// command line's defaults, and main() overwrites them with the parsed values. An empty string
// means the choice was not made, and several branches below turn on that, pulseServer above all.
struct Options
{
    QString zorvi;
    QString pausedPlayer;
    bench::Media media;
    int runs = 20;
    int longRuns = 5;
    int idleSeconds = 10;
    double settleSeconds = 2;
    QStringList kinds;
    QStringList only;
    QStringList idleKinds;
    QString rowsFile;
    QString profileOut;
    int profileSeconds = 30;
    QString soundfont;  // empty: each program's own default
    QString fluiddecDataDir;  // for gst-launch, when soundfont is set
    QString tag;
    // The single switch between silent sinks and a real server: it decides our environment,
    // gst-launch's audio-sink, mpv's --ao and the wording of the note, so all programs change over
    // together.
    QString pulseServer;  // where every program's sound goes; empty: silent sinks
    QString serverName;
};

using bench::Config;

// Ours plays into a silent sink that keeps real time, or into the sound
// server given.
QStringList programEnv(const Options &options, const Config &config)
{
    // The settings folder belongs to the Config passed in, so that Config must live as long as the
    // program started with this environment. The trace variable is not optional either: every wait
    // for a start-up moment depends on the lines it turns on.
    return {QStringLiteral("XDG_CONFIG_HOME=") + config.home(),
            options.pulseServer.isEmpty() ? QStringLiteral("ZORVI_FAKE_SINKS=1")
                                          : QStringLiteral("PULSE_SERVER=") + options.pulseServer,
            QStringLiteral("ZORVI_TRACE_STARTUP=1"), QStringLiteral("QT_QPA_PLATFORM=xcb")};
}

// What ours must not inherit: bench.sh asks for silent sinks for the whole
// suite.
QStringList programUnsetEnv(const Options &options)
{
    // With silent sinks nothing has to be removed, as programEnv() sets the variable itself. With
    // a server programEnv() leaves it out, and a value inherited from the calling shell would
    // otherwise still reach the program.
    if (options.pulseServer.isEmpty())
        return {};
    return {QStringLiteral("ZORVI_FAKE_SINKS")};
}

// The monotonic time the program printed on a trace line.
std::optional<double> tracedMs(const std::string &line)
{
    // The 13 below is the length of "monotonic-ms=". A line ending in "monotonic-ms=5120.4 x" is
    // cut to "5120.4 x", split at the space and read as 5120.4. A missing key and text that is no
    // number both give nullopt.
    const size_t at = line.find("monotonic-ms=");
    if (at == std::string::npos)
        return std::nullopt;
    bool ok = false;
    const double ms
        = QByteArray::fromStdString(line.substr(at + 13)).split(' ').value(0).toDouble(&ok);
    return ok ? std::optional(ms) : std::nullopt;
}

// Waits for a trace line of the program; its monotonic time.
std::optional<double> waitForTrace(bench::Child &child, const char *moment, std::string *why)
{
    // There are two ways to get nullopt: the line did not come, and then *why says so, or it came
    // without a readable time, and then *why is left as it was. A caller that needs a reason for
    // the second case must supply its own, as measureStartup() does.
    std::string line;
    // The space at the end makes the moment match as a whole word, so a moment whose name merely
    // begins with the same letters is not taken for it.
    const std::string needle = std::string("zorvi-trace ") + moment + ' ';
    if (!child.waitFor(needle, nowMs() + kStartPatienceMs, &line)) {
        *why = std::string("no '") + moment + "' trace line";
        return std::nullopt;
    }
    return tracedMs(line);
}

// ---- CPU and memory while playing --------------------------------------------

struct Usage
{
    // The wall time is the measured one, not the length asked for, so a window that runs a little
    // long does not distort the percentage.
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double peakMb = 0;
    // Relative to one core: 0.95 s of processor time in 9.5 s is 10 %, and a program with several
    // busy threads can pass 100 %. A window of no length gives 0 rather than a division by zero.
    double percent() const { return wallSeconds > 0 ? 100 * cpuSeconds / wallSeconds : 0; }
};

// The runs of one program on one kind of file. The three vectors grow together in add(), so the
// same index is the same run in each. They may be reported only while outcome is ok(), since a
// series that failed in round 3 still holds two values.
struct UsageSeries
{
    // A new series has to start as ok(): measureCpu() creates them by map lookup and tests this
    // before it has set anything.
    bench::Outcome outcome;
    std::vector<double> cpuSeconds, percent, peakMb;
    void add(const Usage &usage)
    {
        cpuSeconds.push_back(usage.cpuSeconds);
        percent.push_back(usage.percent());
        peakMb.push_back(usage.peakMb);
    }
};

// A running child's processor time over the next `seconds`, and its peak
// memory; nothing if it ended meanwhile.
std::optional<Usage> usageOver(bench::Child &child, double seconds)
{
    // Both ends are read in the same order, processor time first and clock second, so the small
    // delay between the two readings falls on both sides and largely cancels out.
    const double cpu0 = child.cpuSeconds();
    const double t0 = nowMs();
    // Draining instead of sleeping keeps the child's output flowing; a child blocked on a full
    // pipe would use no processor time and look cheaper than it is. The deadline is an absolute
    // time in milliseconds, hence the factor 1000.
    child.drainUntil(t0 + seconds * 1000);
    const double cpu1 = child.cpuSeconds();
    const double t1 = nowMs();
    // Read while the process should still be alive, because its /proc entry goes with it. The
    // high-water mark covers the process's whole life so far, start-up included, not just the
    // window.
    const long peak = child.peakRssKb();
    // A negative reading stands for a process that could not be read. One of them spoils the whole
    // run, as a difference or a peak made from it would be a plausible but false number.
    if (cpu0 < 0 || cpu1 < 0 || peak < 0)
        return std::nullopt;
    return Usage {cpu1 - cpu0, (t1 - t0) / 1000, double(peak) / 1024};
}

// One run of ours on one file. Config is declared before the child so that it is destroyed after
// it, and the settings folder outlasts the process using it.
std::optional<Usage> playOurs(const Options &options, const QString &file, double seconds,
                              std::string *why)
{
    Config config(options.soundfont);
    bench::Child child;
    if (!child.start(options.zorvi, {file}, programEnv(options, config),
                     programUnsetEnv(options))) {
        *why = "cannot start the program";
        return std::nullopt;
    }
    // Only the arrival of the line matters here; its time is not used. The window starts when
    // usageOver() takes its first readings, just after the line was read.
    if (!waitForTrace(child, "main-window-painted", why))
        return std::nullopt;
    const std::optional<Usage> usage = usageOver(child, seconds);
    // The window stops before the end of the file, so ours is ended from here instead of being
    // left to finish. The result of the wait is not looked at, because the figures have already
    // been taken.
    child.signalGroup(SIGTERM);
    child.waitExit(nowMs() + 5000);
    // The signal comes after the measurement, so missing figures mean the process had gone by
    // itself and not through the SIGTERM above.
    if (!usage)
        *why = "the program ended while playing";
    return usage;
}

// Another player, from the line that says it starts playing, for the same
// window as ours.
std::optional<Usage> playOther(const QString &program, const QStringList &args,
                               const QStringList &env, const std::string &startMark, double seconds,
                               std::string *why)
{
    // Unlike ours, these players get no signal: they are expected to play the last half second and
    // quit by themselves, and a run counts only if they do.
    bench::Child child;
    if (!child.start(program, args, env)) {
        *why = "cannot start";
        return std::nullopt;
    }
    if (!child.waitFor(startMark, nowMs() + kStartPatienceMs)) {
        // A player that refused the file is usually exiting by now, so it gets a moment to finish
        // before the failure is reported.
        child.waitExit(nowMs() + 5000);
        *why = "did not start playing";
        return std::nullopt;
    }
    const std::optional<Usage> usage = usageOver(child, seconds);
    // Waited for even when the figures are missing, since the exit tells the two failures apart:
    // gone during the window, or still running 20 s after it. The second is a failure although its
    // figures were good.
    const bool ended = child.waitExit(nowMs() + 20000);
    if (!usage || !ended) {
        *why = ended ? "ended while playing" : "did not end";
        return std::nullopt;
    }
    return usage;
}

// The window every program is measured in: the file's length less half a
// second, so that no program's end of play (or start of a next play) is in it.
double windowSeconds(const bench::Media &media)
{
    // A 10 s file gives 9.5 s. The lower limit matters for very short media: 0.4 s would give a
    // negative window, and gets 0.5 s instead.
    return std::max(0.5, media.longSeconds - 0.5);
}

// One row of the table in measureCpu(). The id does three jobs and has to stay the same in all of
// them: it is matched against --kinds, it keys the result maps, and it ends the row ids such as
// "cpu.wav".
struct Kind
{
    QString id;
    QString name;
    QString file;
    // Gives gst-launch a video sink to use and keeps the kind out of the memory rows.
    bool video;
    bool mpv;  // mpv plays it (it has no MIDI synthesizer)
};

// The first failure sticks: later runs of that series are ignored, even good ones, so a row never
// rests on a mixture. why must stay a reference, because callers pass it in the same call that
// fills it; a copy could be made before the run has written its reason.
void record(UsageSeries &series, const std::optional<Usage> &usage, const std::string &why)
{
    if (!series.outcome.ok())
        return;
    if (usage)
        series.add(*usage);
    else
        series.outcome = {QStringLiteral("failed"), QString::fromStdString(why)};
}

// figure is a pointer to a member and picks which vector of the series is summarized, so one
// function serves percent, seconds and memory. rowId has to be that of the row for ours which the
// comparison belongs to.
void addUsageComparison(bench::Rows &rows, const QString &rowId, const QString &label,
                        const UsageSeries &series, const std::vector<double> UsageSeries::*figure,
                        const QString &ratioTarget = QStringLiteral("-"))
{
    // The outcome decides, not whether the vector is empty: values from the rounds before a
    // failure are left out of the report.
    if (!series.outcome.ok())
        rows.comparisonNotMeasured(rowId, label, series.outcome.status, series.outcome.why,
                                   ratioTarget);
    else
        rows.comparison(rowId, label, bench::summarize(series.*figure), ratioTarget);
}

// The row for ours itself, under the same rule as the comparisons: either every round succeeded or
// the row is reported as not measured.
void addUsageRow(bench::Rows &rows, const QString &id, const QString &label, const QString &unit,
                 const UsageSeries &series, const std::vector<double> UsageSeries::*figure)
{
    if (!series.outcome.ok())
        rows.rowNotMeasured(id, label, unit, series.outcome.status, series.outcome.why);
    else
        rows.row(id, label, unit, bench::summarize(series.*figure));
}

// Works in three passes: mark the programs that cannot take part, run the rounds, then write the
// rows. No row is written before the last round, so a failure in any round still governs every row
// of its series.
void measureCpu(const Options &options, bench::Rows &rows)
{
    const bench::Media &media = options.media;
    const QString seconds = QString::number(media.longSeconds) + QStringLiteral(" s");
    const std::vector<Kind> all = {
        {QStringLiteral("wav"), QStringLiteral("WAV ") + seconds, media.longWav, false, true},
        {QStringLiteral("mid"), QStringLiteral("MIDI ") + seconds, media.longMid, false, false},
        {QStringLiteral("avi"), QStringLiteral("AVI ") + seconds, media.longAvi, true, true},
    };
    // The table sets the order, not the option: "avi,wav" still plays the WAV first. An id that is
    // not in the table selects nothing.
    std::vector<Kind> chosen;
    for (const Kind &kind : all) {
        if (options.kinds.contains(kind.id))
            chosen.push_back(kind);
    }
    const std::vector<Kind> &kinds = chosen;
    const QString gstLaunch = bench::findProgram(QStringLiteral("gst-launch-1.0"));
    const QString mpv = bench::findProgram(QStringLiteral("mpv"));
    // Filled through operator[], which creates an empty series at the first lookup, so kinds need
    // no separate set-up.
    std::map<QString, UsageSeries> ours, gst, other;
    QStringList serverEnv;
    if (!options.pulseServer.isEmpty())
        serverEnv << QStringLiteral("PULSE_SERVER=") + options.pulseServer;
    // An outcome set here is what keeps a program out of the rounds: the ok() tests below skip it,
    // and its rows later give this status and reason.
    for (const Kind &kind : kinds) {
        if (gstLaunch.isEmpty())
            gst[kind.id].outcome = {QStringLiteral("missing"), QStringLiteral("not installed")};
        // Tested before the check for mpv itself, so MIDI reads "n/a" whether or not mpv is
        // installed.
        if (!kind.mpv)
            other[kind.id].outcome
                = {QStringLiteral("n/a"), QStringLiteral("mpv has no MIDI synthesizer")};
        else if (mpv.isEmpty())
            other[kind.id].outcome = {QStringLiteral("missing"), QStringLiteral("not installed")};
    }
    // Round by round, so that a slow spell of the machine hits every program alike.
    for (int round = 0; round < options.longRuns; ++round) {
        for (const Kind &kind : kinds) {
            std::string why;
            const double window = windowSeconds(media);
            // Called without an ok() test, so after a failure ours is still run in each later
            // round, and record() drops those results.
            record(ours[kind.id], playOurs(options, kind.file, window, &why), why);
            if (gst[kind.id].outcome.ok()) {
                // sync=true ties fakesink to the clock. Its default is to take data as fast as it
                // is decoded, which would squeeze the work of the whole file into a moment instead
                // of spreading it over real playing time.
                QStringList args = {
                    QStringLiteral("playbin"),
                    QStringLiteral("uri=") + QUrl::fromLocalFile(kind.file).toString(),
                    options.pulseServer.isEmpty() ? QStringLiteral("audio-sink=fakesink sync=true")
                                                  : QStringLiteral("audio-sink=pulsesink")};
                if (kind.video)
                    args << QStringLiteral("video-sink=ximagesink");
                // A copy, because mpv is started with serverEnv below and must not get the data
                // directory meant for fluiddec.
                QStringList env = serverEnv;
                if (!options.fluiddecDataDir.isEmpty())
                    env << QStringLiteral("XDG_DATA_DIRS=") + options.fluiddecDataDir;
                record(gst[kind.id],
                       playOther(gstLaunch, args, env, "Setting pipeline to PLAYING", window, &why),
                       why);
            }
            if (other[kind.id].outcome.ok()) {
                // The log options belong to the start mark: cplayer=v raises mpv's player messages
                // to the level at which "starting audio playback" is printed, and without it
                // playOther() would wait in vain. --no-config keeps the user's own mpv settings
                // out of the comparison.
                const QStringList args
                    = {QStringLiteral("--no-config"),
                       QStringLiteral("--quiet"),
                       QStringLiteral("--msg-level=all=warn,cplayer=v"),
                       options.pulseServer.isEmpty() ? QStringLiteral("--ao=null")
                                                     : QStringLiteral("--ao=pulse"),
                       QStringLiteral("--vo=x11"),
                       kind.file};
                record(other[kind.id],
                       playOther(mpv, args, serverEnv, "starting audio playback", window, &why),
                       why);
            }
        }
        std::printf("cpu: round %d of %d done\n", round + 1, options.longRuns);
        // Shows the progress at once even when stdout is a pipe or a file, where it would
        // otherwise stay in the buffer for minutes.
        std::fflush(stdout);
    }

    const QString gstLabel = QStringLiteral("gst-launch-1.0 playbin");
    const QString mpvLabel = QStringLiteral("mpv");
    // For each figure the row for ours goes in first and the comparisons that carry its id follow.
    for (const Kind &kind : kinds) {
        const QString pctId = QStringLiteral("cpu.") + kind.id;
        addUsageRow(rows, pctId, QStringLiteral("CPU while playing, ") + kind.name,
                    QStringLiteral("% of a core"), ours[kind.id], &UsageSeries::percent);
        addUsageComparison(rows, pctId, gstLabel, gst[kind.id], &UsageSeries::percent,
                           QStringLiteral("le:1.1"));
        // Only WAV has a target against mpv. The AVI comparison is shown without one, and MIDI has
        // no mpv figure at all.
        addUsageComparison(rows, pctId, mpvLabel, other[kind.id], &UsageSeries::percent,
                           kind.id == u"wav" ? QStringLiteral("le:1") : QStringLiteral("-"));
        // The same runs in seconds: 20 % of a core over a 9.5 s window is 1.9 s. These rows carry
        // no targets, as they would only repeat those of the percentages.
        const QString secId = QStringLiteral("cpusec.") + kind.id;
        addUsageRow(rows, secId,
                    QStringLiteral("  CPU seconds in %1 s of it, ").arg(windowSeconds(media))
                        + kind.name,
                    QStringLiteral("s"), ours[kind.id], &UsageSeries::cpuSeconds);
        addUsageComparison(rows, secId, gstLabel, gst[kind.id], &UsageSeries::cpuSeconds);
        addUsageComparison(rows, secId, mpvLabel, other[kind.id], &UsageSeries::cpuSeconds);
        // For the person watching: these medians use whatever was collected, even from a series
        // that failed halfway, so they can rest on fewer rounds than the rows do.
        std::printf("%-10s CPU %% ours %6.2f  gst-launch %6.2f  mpv %6.2f   peak MB ours %6.1f  "
                    "gst %6.1f  mpv %6.1f\n",
                    qPrintable(kind.name), bench::summarize(ours[kind.id].percent).median,
                    bench::summarize(gst[kind.id].percent).median,
                    bench::summarize(other[kind.id].percent).median,
                    bench::summarize(ours[kind.id].peakMb).median,
                    bench::summarize(gst[kind.id].peakMb).median,
                    bench::summarize(other[kind.id].peakMb).median);
    }
    for (const Kind &kind : kinds) {
        if (kind.video)
            continue;
        const QString id = QStringLiteral("mem.") + kind.id;
        addUsageRow(rows, id, QStringLiteral("Peak resident memory while playing, ") + kind.name,
                    QStringLiteral("MB"), ours[kind.id], &UsageSeries::peakMb);
        // For MIDI the mpv comparison is left out here altogether, where the CPU rows list it as
        // "n/a".
        if (kind.mpv)
            addUsageComparison(rows, id, mpvLabel, other[kind.id], &UsageSeries::peakMb,
                               QStringLiteral("le:1"));
        // gst-launch's fluiddec loads the whole soundfont; ours reads the samples the tune needs.
        addUsageComparison(rows, id, gstLabel, gst[kind.id], &UsageSeries::peakMb,
                           kind.id == u"mid" ? QStringLiteral("le:0.5") : QStringLiteral("-"));
    }
    // The markers are filled by number, not by place: the second arg() is the soundfont at the end
    // of the text, the third the sentence about sinks in the middle. The %1 inside that sentence
    // is already replaced by the server's name before it is inserted.
    rows.note(
        QStringLiteral(
            "CPU and memory rows: %1 runs each (a 10 s file per run; 20 runs of every program "
            "would take the suite past 20 minutes), programs interleaved round by round. Ours: "
            "the zorvi binary under Xvfb with openbox, the file on its command line. Every "
            "program: processor time of the whole process (all threads, clock_getcpuclockid) for "
            "the file's length less 0.5 s from the moment it plays (ours: the main window's first "
            "paint; gst-launch-1.0: 'Setting pipeline to PLAYING'; mpv: 'starting audio "
            "playback'); "
            "peak memory = VmHWM at the window's end. %3 AVI video-sink=ximagesink; mpv --vo=x11 "
            "(software, like ours), --no-config. The X server's own time is in no figure. MIDI "
            "soundfont: %2.")
            .arg(options.longRuns)
            .arg(options.soundfont.isEmpty() ? QStringLiteral("each program's default")
                                             : options.soundfont
                         + QStringLiteral(" for ours and for "
                                          "gst-launch's fluiddec"))
            .arg(options.pulseServer.isEmpty()
                     ? QStringLiteral("Sound to silent sinks: ours ZORVI_FAKE_SINKS=1 (a fakesink "
                                      "that keeps real time), gst-launch-1.0 playbin "
                                      "audio-sink=fakesink sync=true, mpv --ao=null.")
                     : QStringLiteral("Sound to a private %1 server (a null sink; PULSE_SERVER): "
                                      "ours through pulsesink, gst-launch-1.0 playbin "
                                      "audio-sink=pulsesink, mpv --ao=pulse.")
                           .arg(options.serverName)));
}

// ---- Idle ----------------------------------------------------------------------

std::optional<double> idlePercent(const Options &options, bool paused, std::string *why)
{
    // One idle run: start, wait for the ready line, let it settle, then measure between two
    // readings. Each failure below writes *why before returning, which measureIdle() relies on to
    // stop.
    Config config(options.soundfont);
    bench::Child child;
    const QString program = paused ? options.pausedPlayer : options.zorvi;
    const QStringList args = paused ? QStringList {options.media.longWav} : QStringList {};
    // Without --paused-player the path is empty, and the paused row fails here with a reason
    // instead of trying to start nothing.
    if (program.isEmpty()
        || !child.start(program, args, programEnv(options, config), programUnsetEnv(options))) {
        *why = "cannot start";
        return std::nullopt;
    }
    std::string line;
    const char *ready = paused ? "zorvi-paused ready" : "zorvi-trace main-window-painted";
    if (!child.waitFor(ready, nowMs() + kStartPatienceMs, &line)) {
        *why = std::string("no '") + ready + "' line";
        return std::nullopt;
    }
    // The ready line reports the mode the player is in, and only 529 is accepted. An entry still
    // playing would otherwise have its playing time recorded as idle time.
    if (paused && line.find("mode=529") == std::string::npos) {
        *why = "the entry did not pause: " + line;
        return std::nullopt;
    }
    // Let start-up work (the soundfont load, the first paints) finish.
    child.drainUntil(nowMs() + options.settleSeconds * 1000);
    // Idle use is so small that the scheduler's nanosecond counters are read here instead of the
    // process clock used while playing. The readings follow the same order at both ends, as in
    // usageOver().
    const double cpu0 = child.threadRunSeconds();
    const double t0 = nowMs();
    child.drainUntil(t0 + options.idleSeconds * 1000.0);
    const double cpu1 = child.threadRunSeconds();
    const double t1 = nowMs();
    // Ended before the readings are checked, so the failing path stops the program too.
    child.signalGroup(SIGTERM);
    child.waitExit(nowMs() + 5000);
    if (cpu0 < 0 || cpu1 < 0) {
        *why = "the program ended";
        return std::nullopt;
    }
    // The clock difference is in milliseconds and the run time in seconds: 0.01 s of run time in
    // 10000 ms gives 0.1 %.
    return 100 * (cpu1 - cpu0) / ((t1 - t0) / 1000);
}

// The number of runs is that of the long rows, not --runs. A kind not listed in --idle-kinds gets
// no row at all, which differs from one that was tried and failed.
void measureIdle(const Options &options, bench::Rows &rows)
{
    for (const bool paused : {false, true}) {
        if (!options.idleKinds.contains(paused ? QStringLiteral("paused")
                                               : QStringLiteral("empty")))
            continue;
        std::vector<double> values;
        std::string why;
        // The first failure ends the kind, and the values gathered before it do not reach the row.
        // The test on why is enough, since idlePercent() sets it whenever it returns nothing.
        for (int run = 0; run < options.longRuns && why.empty(); ++run) {
            if (const std::optional<double> value = idlePercent(options, paused, &why))
                values.push_back(*value);
        }
        const QString id = paused ? QStringLiteral("idle.paused") : QStringLiteral("idle.empty");
        const QString label = paused ? QStringLiteral("Idle, an entry paused")
                                     : QStringLiteral("Idle, nothing loaded");
        if (why.empty())
            rows.row(id, label, QStringLiteral("% of a core"), bench::summarize(values),
                     QStringLiteral("le:0.1"));
        else
            rows.rowNotMeasured(id, label, QStringLiteral("% of a core"), QStringLiteral("failed"),
                                QString::fromStdString(why), QStringLiteral("le:0.1"));
        std::printf("%-24s median %.4f %% of a core\n", qPrintable(label),
                    bench::summarize(values).median);
    }
    rows.note(
        QStringLiteral(
            "Idle rows: %1 runs of %2 s each, measured %3 s after the main window's first paint, "
            "from the scheduler's run time of every thread (/proc/PID/task/*/schedstat); "
            "'nothing loaded' is the zorvi binary without a playlist; 'paused' is the same main "
            "window and device built as main() builds them (bench/program_run/paused_player.cpp, "
            "no "
            "splash), playing the long WAV and paused after 1 s with the control's pause button.")
            .arg(options.longRuns)
            .arg(options.idleSeconds)
            .arg(options.settleSeconds));
}

// ---- Start-up ------------------------------------------------------------------

// 101 playlist entries of the short media, the first one a WAV.
void makeMemoryEntries(const bench::Media &media, const QString &folder, QStringList *paths,
                       QStringList *names)
{
    // paths and names are appended in step, so the same index is the same entry in both, as
    // chooseStartupMemory() needs.
    QDir().mkpath(folder);
    const QStringList sources = {media.shortWav, media.shortMid, media.shortAvi};
    for (int i = 0; i < memories::kMaxEntries; ++i) {
        // The sources take turns: entries 0, 3, 6 and so on are WAV, 1, 4, 7 MIDI, 2, 5, 8 AVI.
        // With 101 entries that makes 34, 34 and 33.
        const QString source = sources[i % 3];
        // The number is padded to three digits and the source's last four characters are added, so
        // entry 7 of a .mid source is "曲 007.mid". This counts on an extension of a dot and three
        // letters.
        const QString name
            = QStringLiteral("曲 %1").arg(i, 3, 10, QLatin1Char('0')) + source.right(4);
        const QString path = QDir(folder).filePath(name);
        // QFile::copy() does not overwrite, so a file that is already there is kept and used. A
        // failed copy ends the whole benchmark, because a shorter or broken playlist would make
        // the load look faster.
        if (!QFile::exists(path) && !QFile::copy(source, path))
            qFatal("Cannot copy %s", qPrintable(source));
        *paths << path;
        *names << name;
    }
}

// Has to be called before the program is started with this store's folder, since the choice acts
// at start-up. Both the playlist and the start value are needed: the saved memory alone would not
// be loaded.
void chooseStartupMemory(SettingsStore &store, const QStringList &paths, const QStringList &names)
{
    memories::save(store, 1, paths, names, QStringLiteral("ベンチマーク"));
    store.write(layout::kRegZorviStart, layout::kStart, layout::kNum, QStringLiteral("1"));
}

// The entries are copied once and shared by all runs, while the settings folder is new for each,
// so no run finds anything an earlier one left in its settings.
void measureStartup(const Options &options, bench::Rows &rows, const QString &scratch)
{
    QStringList paths, entryNames;
    makeMemoryEntries(options.media, QDir(scratch).filePath(QStringLiteral("memory")), &paths,
                      &entryNames);
    std::vector<double> splash, load, total;
    std::string why;
    for (int run = 0; run < options.runs && why.empty(); ++run) {
        Config config;
        chooseStartupMemory(config.store(), paths, entryNames);
        bench::Child child;
        if (!child.start(options.zorvi, {}, programEnv(options, config),
                         programUnsetEnv(options))) {
            why = "cannot start the program";
            break;
        }
        // The moments in the order the program reaches them; -1 once one is missing.
        double moments[3] = {-1, -1, -1};
        const char *names[3] = {"splash-painted", "handover", "main-window-painted"};
        // Stops at the first moment that fails, so one missing line costs one wait of 30 s and not
        // three.
        for (int i = 0; i < 3 && why.empty(); ++i)
            moments[i] = waitForTrace(child, names[i], &why).value_or(-1);
        // Stopped before the results are looked at, so that leaving the loop below does not skip
        // it.
        child.signalGroup(SIGTERM);
        child.waitExit(nowMs() + 5000);
        // A main-window line without a readable time leaves why empty and its moment at -1, so
        // that case gets its text here. A run that fails is not repeated; it ends the series.
        if (!why.empty() || moments[2] < 0) {
            why = why.empty() ? std::string("a trace line without a time") : why;
            break;
        }
        // The differences hold only because the trace and startedAtMs() use the same monotonic
        // clock. Started at 5000, with moments 5120, 6400 and 6440, a run gives 120 ms to the
        // splash, 40 ms of load and 1440 ms in total.
        splash.push_back(moments[0] - child.startedAtMs());
        load.push_back(moments[2] - moments[1]);
        total.push_back(moments[2] - child.startedAtMs());
    }
    // One failed run discards the good ones before it, and the two rows that have targets are
    // reported as not measured.
    if (!why.empty()) {
        for (const char *id : {"start.splash", "start.load"})
            rows.rowNotMeasured(QLatin1String(id), QLatin1String(id), QStringLiteral("ms"),
                                QStringLiteral("failed"), QString::fromStdString(why));
        return;
    }
    rows.row(QStringLiteral("start.splash"),
             QStringLiteral("Start-up: process start -> splash painted"), QStringLiteral("ms"),
             bench::summarize(splash), QStringLiteral("le:150"));
    rows.row(QStringLiteral("start.load"),
             QStringLiteral("Start-up: 25th splash tick -> main window painted"),
             QStringLiteral("ms"), bench::summarize(load), QStringLiteral("le:50"));
    // Given no target, as 25 x 50 = 1250 ms of it is the splash's own fixed time, whatever the
    // speed of the program.
    rows.row(QStringLiteral("start.total"),
             QStringLiteral("Start-up: process start -> main window painted"), QStringLiteral("ms"),
             bench::summarize(total));
    std::printf(
        "start-up: splash painted %.1f ms, main window load %.1f ms, total %.1f ms (medians)\n",
        bench::summarize(splash).median, bench::summarize(load).median,
        bench::summarize(total).median);
    rows.note(QStringLiteral(
        "Start-up rows: the zorvi binary under Xvfb with openbox, a fresh settings folder with "
        "memory 1 of 101 entries (the first a 1 s WAV, which plays) chosen to load at start; "
        "moments from ZORVI_TRACE_STARTUP=1 (monotonic clock at the first paint event of each "
        "window) against the moment the benchmark spawned the process. The total includes the "
        "splash's designed 25 x 50 ms."));
}

// ---- Profile -------------------------------------------------------------------

int profile(const Options &options, const QString &scratch)
{
    // Looked up before anything is copied or started. The return value becomes the exit code of
    // main().
    const QString perf = bench::findProgram(QStringLiteral("perf"));
    if (perf.isEmpty()) {
        std::fprintf(stderr, "program_run: perf is not installed (Debian package linux-perf)\n");
        return 1;
    }
    QStringList paths, names;
    const QString folder = QDir(scratch).filePath(QStringLiteral("profile"));
    QDir().mkpath(folder);
    const QStringList sources
        = {options.media.shortWav, options.media.shortMid, options.media.shortAvi};
    // Twelve entries, four of each kind in turn, from entry00 to entry11. They are short so that
    // the recording catches many changes from one entry to the next and not just steady playing.
    for (int i = 0; i < 12; ++i) {
        const QString name
            = QStringLiteral("entry%1").arg(i, 2, 10, QLatin1Char('0')) + sources[i % 3].right(4);
        QFile::copy(sources[i % 3], QDir(folder).filePath(name));
        paths << QDir(folder).filePath(name);
        names << name;
    }
    Config config;
    chooseStartupMemory(config.store(), paths, names);
    bench::Child program;
    if (!program.start(options.zorvi, {}, programEnv(options, config), programUnsetEnv(options)))
        return 1;
    std::string why;
    // Prints the program's whole output along with the reason, as a start-up that failed usually
    // explains itself there.
    if (!waitForTrace(program, "main-window-painted", &why)) {
        std::fprintf(stderr, "program_run: %s\n%s\n", why.c_str(), program.transcript().c_str());
        return 1;
    }
    // Recorded from the main window's first paint on: playing and advancing
    // only, start-up left out. DWARF call graphs: Debian's Qt and GStreamer
    // keep no frame pointers.
    bench::Child recorder;
    // perf attaches to the running program with -p, and the sleep command sets the length:
    // recording ends when sleep does. 999 is the sampling rate in Hz, and 16384 the bytes of stack
    // saved with each sample for unwinding, so deeper stacks are cut off.
    const QStringList args = {QStringLiteral("record"),
                              QStringLiteral("--call-graph"),
                              QStringLiteral("dwarf,16384"),
                              QStringLiteral("-F"),
                              QStringLiteral("999"),
                              QStringLiteral("-p"),
                              QString::number(program.pid()),
                              QStringLiteral("-o"),
                              options.profileOut,
                              QStringLiteral("--"),
                              QStringLiteral("sleep"),
                              QString::number(options.profileSeconds)};
    if (!recorder.start(perf, args))
        return 1;
    // The program's output is read meanwhile, so that it never blocks on it.
    const double end = nowMs() + options.profileSeconds * 1000.0 + 60000;
    // Slices of 100 ms let one thread do both jobs: notice soon that perf has ended, and keep
    // emptying the program's output.
    while (!recorder.pollExit() && nowMs() < end)
        program.drainUntil(nowMs() + 100);
    // The order of the tests matters: the exit status means something only after the process has
    // ended, and its code only if it exited normally and was not killed by a signal.
    const bool recorded = recorder.waitExit(nowMs() + 1000) && WIFEXITED(recorder.exitStatus())
        && WEXITSTATUS(recorder.exitStatus()) == 0;
    // The program outlives the recorder on purpose, so that its shutdown is not in the profile. It
    // is stopped whether or not the recording worked.
    program.signalGroup(SIGTERM);
    program.waitExit(nowMs() + 5000);
    if (!recorded) {
        std::fprintf(stderr, "program_run: perf record failed:\n%s\n",
                     recorder.transcript().c_str());
        return 1;
    }
    std::printf(
        "program_run: %d s of playing and advancing through %d short entries recorded in %s; "
        "the program's pid (its main thread's id) was %d\n",
        options.profileSeconds, int(paths.size()), qPrintable(options.profileOut),
        int(program.pid()));
    return 0;
}

}  // namespace

// Exit codes: 2 for a wrong call or no display, 1 when profiling fails, 0 otherwise. A measurement
// that fails does not change the code; it shows in the rows.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption zorviOption = bench::zorviOption();
    const QCommandLineOption pausedOption(QStringLiteral("paused-player"),
                                          QStringLiteral("zorvi-paused-player."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Start-up runs."),
                                        QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption longRunsOption(
        QStringLiteral("long-runs"), QStringLiteral("Runs of the long rows (CPU, memory, idle)."),
        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption idleOption(QStringLiteral("idle-seconds"),
                                        QStringLiteral("Idle time measured."), QStringLiteral("S"),
                                        QStringLiteral("10"));
    const QCommandLineOption settleOption(
        QStringLiteral("settle-seconds"),
        QStringLiteral("Wait after start-up before the idle time."), QStringLiteral("S"),
        QStringLiteral("2"));
    const QCommandLineOption kindsOption(QStringLiteral("kinds"),
                                         QStringLiteral("wav,mid,avi (all) for cpu."),
                                         QStringLiteral("LIST"), QStringLiteral("wav,mid,avi"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("cpu,idle,startup (all)."),
                                        QStringLiteral("LIST"), QStringLiteral("cpu,idle,startup"));
    const QCommandLineOption idleKindsOption(
        QStringLiteral("idle-kinds"), QStringLiteral("empty,paused (both) for idle."),
        QStringLiteral("LIST"), QStringLiteral("empty,paused"));
    const QCommandLineOption profileOption(
        QStringLiteral("profile"), QStringLiteral("Record a perf profile."), QStringLiteral("OUT"));
    const QCommandLineOption profileSecondsOption(QStringLiteral("profile-seconds"),
                                                  QStringLiteral("Profile length."),
                                                  QStringLiteral("S"), QStringLiteral("30"));
    const QCommandLineOption serverOption(
        QStringLiteral("server"),
        QStringLiteral("pulseaudio or pipewire: sound to a private server (cpu)."),
        QStringLiteral("KIND"));
    parser.addOptions({zorviOption, pausedOption, bench::mediaOption(), bench::rowsOption(),
                       runsOption, longRunsOption, idleOption, settleOption, kindsOption,
                       onlyOption, idleKindsOption, profileOption, profileSecondsOption,
                       serverOption, bench::soundfontOption(), bench::tagOption()});
    // Handles --help and unknown options by itself and leaves the program then, so nothing below
    // runs with a command line that was not understood.
    parser.process(app);

    // Checked early, before any media is made: the programs are started with the xcb platform and
    // could not open a window without a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(
            stderr,
            "program_run: needs an X display; run it under tests/x11/with-window-manager.sh\n");
        return 2;
    }
    Options options;
    options.zorvi = parser.value(zorviOption);
    options.pausedPlayer = parser.value(pausedOption);
    // Text that is no number is read as 0 and raised to 1, so there is always at least one run and
    // one second to measure. Only the settling time may be 0.
    options.runs = std::max(1, parser.value(runsOption).toInt());
    options.longRuns = std::max(1, parser.value(longRunsOption).toInt());
    options.idleSeconds = std::max(1, parser.value(idleOption).toInt());
    options.settleSeconds = std::max(0.0, parser.value(settleOption).toDouble());
    // The parts are compared exactly as typed, without trimming: in "wav, mid" the second one is "
    // mid" and selects nothing.
    options.kinds = parser.value(kindsOption).split(u',');
    options.only = parser.value(onlyOption).split(u',');
    options.idleKinds = parser.value(idleKindsOption).split(u',');
    options.rowsFile = parser.value(bench::rowsOption());
    options.profileOut = parser.value(profileOption);
    options.profileSeconds = std::max(1, parser.value(profileSecondsOption).toInt());
    options.soundfont = parser.value(bench::soundfontOption());
    options.tag = parser.value(bench::tagOption());
    if (options.zorvi.isEmpty() || !QFile::exists(options.zorvi)) {
        std::fprintf(stderr, "program_run: --zorvi must name the program\n");
        return 2;
    }
    // Holds generated media and copied playlist entries. It is declared before everything that
    // uses its files and removed when main() returns, so no path below it may be kept for longer.
    QTemporaryDir scratch;
    options.media = bench::mediaFromOptions(parser, scratch.path());
    if (!options.soundfont.isEmpty())
        options.fluiddecDataDir = bench::fluiddecDataDir(options.soundfont, scratch.path());
    // Comes before the server is started, so a profile always runs with silent sinks and writes no
    // rows, even if --server was given.
    if (!options.profileOut.isEmpty())
        return profile(options, scratch.path());

    bench::Rows rows(options.rowsFile, options.tag);
    // Lives in main() so that the server stays up until the last measurement is over; in the block
    // below it would be gone before the first.
    std::optional<testmedia::SoundServer> server;
    if (parser.isSet(serverOption)) {
        // Any value other than "pipewire" selects PulseAudio.
        const auto kind = parser.value(serverOption) == QLatin1String("pipewire")
            ? testmedia::SoundServer::Kind::PipeWire
            : testmedia::SoundServer::Kind::PulseAudio;
        options.serverName = testmedia::SoundServer::name(kind);
        QString why;
        // A server that does not start is noted and ends the run with 0, so a calling script
        // carries on. None of the measurements is made then, as figures with silent sinks would
        // not be what was asked for.
        if (!server.emplace(kind).start(&why)) {
            rows.note(QStringLiteral("CPU rows at a private %1 server: not measured (%2)")
                          .arg(options.serverName, why));
            return 0;
        }
        // From here on every program started gets this address, so it has to be set before the
        // measurements begin.
        options.pulseServer = server->address();
    }
    // The order is fixed and does not follow the list in --only, so rows come out in the same
    // sequence whichever way the option is written.
    if (options.only.contains(QStringLiteral("startup")))
        measureStartup(options, rows, scratch.path());
    if (options.only.contains(QStringLiteral("cpu")))
        measureCpu(options, rows);
    if (options.only.contains(QStringLiteral("idle")))
        measureIdle(options, rows);
    return 0;
}

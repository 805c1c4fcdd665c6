// The sound server as a listener meets it, at a private PulseAudio and at a
// private PipeWire (tests/fixtures/soundserver.h: a null sink that is the
// default, a socket in a temporary folder, every process our own child),
// whose null sink's monitor is recorded with parec:
//
//   lost server back -> first heard sample
//        the GStreamer device in-process (its real sink, PULSE_SERVER at
//        the private server) plays a long tone; a second after the tone is
//        heard the server is killed like a crash (SIGKILL to every process)
//        and started again on the same address 2 s later. The clock starts
//        when the new server's start returns (its sink is there and is the
//        default) and stops at the first loud sample at its monitor. Run i
//        of N waits i/N of the output's 500 ms asking period longer, so that
//        the server comes back all over that period. Compared with mpv given
//        a playlist of 2 s tones, its server killed and started the same
//        way, the kill falling all over a file (run i of N: (i + 0.5)/N into
//        its second file): mpv --ao=pulse as it is, and with
//        --audio-fallback-to-null=yes --gapless-audio=no, with which it plays
//        on without sound and opens the server again at its next file.
//        Whether our position moved on while the server was away is a note.
//        Ours runs first: mpv's server dies while our output stands by.
//   lost when stopped, Play -> heard
//        our output standing by (nothing has played for 1.5 s), the server
//        killed and started again 2 s later, and a second after that the
//        device plays: from the play to the first loud sample at the monitor.
//   server CPU over 10 s of playing
//        the processor time of the server's processes (pulseaudio;
//        pipewire + wireplumber + pipewire-pulse), read from outside as the
//        scheduler's run time of every thread (/proc/PID/task/TID/schedstat)
//        over 10 s that start 1 s after the play: our device in-process next
//        to mpv --ao=pulse, each playing the same WAV, with nothing else
//        connected meanwhile. After the window: with PipeWire the quantum
//        the graph runs at (pw-profiler's cycle period), then the sound is
//        looked for at the monitor; a run whose sound is not there counts
//        as not measured.
//
// The heard sample's time: when the recording was read, less the samples
// recorded after it. A sound already there when the recording of a new
// server starts counts from the recording's first sample.
//
// Each server is measured in a process of its own (the program runs itself
// once per kind): the sound output is one per process, and what the end of
// one server leaves in it is no part of the next one's figures.
//
//   sound_server [--runs N] [--kinds pulseaudio,pipewire] [--cpu-seconds S]
//                [--settle-seconds S] [--cpu-only] [--rows FILE]
//
// --cpu-only gives the server CPU rows alone (about a minute a server), for
// trying settings of the output against mpv.

#include "bench/common/benchprocess.h"
#include "bench/common/benchrows.h"
#include "bench/common/benchstats.h"
#include "media/gst/gstreamerdevice.h"
#include "media/gst/soundoutput.h"
#include "media/mcidevice.h"
#include "media/mcierrors.h"
#include "tests/fixtures/soundserver.h"
#include "tests/fixtures/testmedia.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

using bench::nowMs;
using testmedia::MonitorRecording;
using testmedia::SoundServer;

constexpr qint64 kPerMs = SoundServer::kRate / 1000;
constexpr float kLoud = 0.01f;  // the tones are a third of full scale
constexpr int kOutageMs = 2000;
constexpr int kAskPeriodMs = 500;  // the output asks for a lost server twice a second
constexpr int kHeardForMs = 1000;  // before the server is killed
constexpr int kToneMs = 2000;  // an entry of mpv's playlist
constexpr int kTones = 6;
constexpr double kHeardPatienceMs = 5000;
constexpr int kProfileMs = 1500;
// The output stands by once nothing has needed it for a second.
constexpr int kStandbyAfterMs = 1500;
// The sink's own format: neither player has the server resample it.
const testmedia::WavFormat kFormat {.sampleRate = SoundServer::kRate};

// Lets the event loop run for `ms`, waiting for events meanwhile.
void runFor(double ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(qint64(ms)), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}

// Lets the event loop run until `done` says so, looking every 2 ms; false
// if `ms` passed first.
bool runUntil(double ms, const std::function<bool()> &done)
{
    const double deadline = nowMs() + ms;
    while (!done()) {
        if (nowMs() >= deadline)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// Records the server's monitor from now on until a loud sample comes, at
// most `patienceMs` or until `gone` says the player has gone: when that
// sample was at the monitor, on bench::nowMs()'s clock. `act`, if given, is
// called once the recording has its first samples.
std::optional<double> firstHeardAt(const SoundServer &server, double patienceMs, QString *why,
                                   const std::function<bool()> &gone = {},
                                   const std::function<void()> &act = {})
{
    MonitorRecording recording;
    if (!recording.start(server, why))
        return std::nullopt;
    if (act) {
        if (!runUntil(patienceMs, [&recording] { return recording.size() > 0; })) {
            *why = QStringLiteral("the monitor records nothing");
            return std::nullopt;
        }
        act();
    }
    qint64 checked = 0;
    std::optional<double> heardAt;
    const bool ended = runUntil(patienceMs, [&] {
        const std::vector<float> heard = recording.samples(checked);
        const double readAt = nowMs();
        const qint64 loud = testmedia::firstLoud(heard, 0, qint64(heard.size()), kLoud);
        if (loud >= 0) {
            heardAt = readAt - double(qint64(heard.size()) - loud) / kPerMs;
            return true;
        }
        checked += qint64(heard.size());
        return gone && gone();
    });
    if (!heardAt)
        *why = ended ? QStringLiteral("the player ended unheard")
                     : QStringLiteral("not heard within %1 ms").arg(patienceMs);
    return heardAt;
}

// The scheduler's run time of every thread of some processes, added up, from
// /proc/PID/task/TID/schedstat: a thread that ends meanwhile counts with
// its last reading.
class RunTime
{
public:
    explicit RunTime(QList<qint64> pids) : m_pids(std::move(pids)) {}

    // False once a process has gone.
    bool read()
    {
        bool all = !m_pids.isEmpty();
        for (const qint64 pid : m_pids)
            all = bench::readThreadRunTimes(pid, m_runNs) && all;
        return all;
    }
    double ms() const
    {
        qint64 ns = 0;
        for (const auto &[thread, runNs] : m_runNs)
            ns += runNs;
        return double(ns) / 1e6;
    }

private:
    QList<qint64> m_pids;
    std::map<qint64, qint64> m_runNs;  // by thread id
};

// The server's processor time over the next `ms`, read every 100 ms, the
// event loop turning.
std::optional<double> serverCpuMs(const SoundServer &server, double ms, QString *why)
{
    RunTime runTime(server.processIds());
    if (!runTime.read()) {
        *why = QStringLiteral("the server is not running");
        return std::nullopt;
    }
    const double before = runTime.ms();
    const double end = nowMs() + ms;
    while (nowMs() < end) {
        runFor(std::min(100.0, end - nowMs()));
        if (!runTime.read()) {
            *why = QStringLiteral("a server process ended");
            return std::nullopt;
        }
    }
    return runTime.ms() - before;
}

// The quantum the PipeWire graph runs at now, in frames: the median cycle
// period that pw-profiler logs (its fourth column, in microseconds) over
// 1.5 s. Nothing if it cannot be read.
std::optional<int> pipewireQuantum(const SoundServer &server, const QString &scratch)
{
    const QString program = bench::findProgram(QStringLiteral("pw-profiler"));
    if (program.isEmpty() || server.kind() != SoundServer::Kind::PipeWire)
        return std::nullopt;
    // It writes its plot scripts into its working folder when it ends.
    const QString folder = QDir(scratch).filePath(QStringLiteral("profiler"));
    QDir().mkpath(folder);
    const QString log = QDir(folder).filePath(QStringLiteral("profiler.log"));
    QFile::remove(log);
    QProcess profiler;
    profiler.setProcessEnvironment(server.environment());
    profiler.setWorkingDirectory(folder);
    profiler.setProcessChannelMode(QProcess::MergedChannels);
    profiler.start(program, {QStringLiteral("-o"), log});
    if (!profiler.waitForStarted(5000))
        return std::nullopt;
    runFor(kProfileMs);
    profiler.terminate();
    if (!profiler.waitForFinished(5000)) {
        profiler.kill();
        profiler.waitForFinished(5000);
    }
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::vector<double> periods;
    for (const QByteArray &line : file.readAll().split('\n')) {
        bool ok = false;
        const double period = line.split('\t').value(3).trimmed().toDouble(&ok);
        if (ok && period > 0)
            periods.push_back(period);
    }
    if (periods.empty())
        return std::nullopt;
    return int(std::lround(bench::summarize(periods).median * SoundServer::kRate / 1e6));
}

QString quantumText(const std::vector<int> &quanta)
{
    if (quanta.empty())
        return QStringLiteral("not read");
    QStringList texts;
    for (const int quantum : quanta)
        texts << QStringLiteral("%1 (%2 ms)")
                     .arg(quantum)
                     .arg(double(quantum) * 1000 / SoundServer::kRate, 0, 'f', 1);
    texts.removeDuplicates();
    return texts.join(QStringLiteral(", "));
}

QString mpvExit(const bench::Child &mpv)
{
    const int status = mpv.exitStatus();
    return WIFEXITED(status) ? QStringLiteral("exit %1").arg(WEXITSTATUS(status))
                             : QStringLiteral("signal %1").arg(WTERMSIG(status));
}

// The series of one row or comparison: the figures, and why runs counted as
// not measured.
struct Series
{
    std::vector<double> values;
    QStringList failures;
    void add(std::optional<double> value, const QString &why)
    {
        if (value)
            values.push_back(*value);
        else
            failures << why;
    }
    QString why() const
    {
        QStringList distinct = failures;
        distinct.removeDuplicates();
        return distinct.isEmpty() ? QStringLiteral("no measurement")
                                  : distinct.join(QStringLiteral("; "));
    }
    void print(const QString &label) const
    {
        const bench::Stats stats = bench::summarize(values);
        std::printf("%-60s median %8.1f  min %8.1f  max %8.1f  (%zu measured%s)\n",
                    qPrintable(label), stats.median, stats.min, stats.max, values.size(),
                    failures.isEmpty() ? "" : qPrintable(QStringLiteral(", not: ") + why()));
    }
};

class Bench
{
public:
    Bench(SoundServer &server, mci::GstDevice &device, QString scratch)
        : m_server(server), m_device(device), m_scratch(std::move(scratch))
    {
    }

    // The device plays `wav` from its start; false, with the reason, if it
    // does not.
    bool play(const QString &wav, QString *why)
    {
        if (m_device.open(QStringLiteral("WAVEAUDIO"), wav) != mci::NoError
            || m_device.play() != mci::NoError) {
            *why = QStringLiteral("our device did not play");
            m_device.close();
            return false;
        }
        return true;
    }

    // Our device playing: heard at the server, the server killed and
    // started again `outageMs` later; ms from the start's return to the
    // first sound heard again.
    std::optional<double> ourHeardAgain(const QString &wav, int outageMs, QString *why)
    {
        if (!play(wav, why))
            return std::nullopt;
        std::optional<double> figure = [&]() -> std::optional<double> {
            if (!firstHeardAt(m_server, kHeardPatienceMs, why)) {
                *why = QStringLiteral("not heard before the loss");
                return std::nullopt;
            }
            runFor(kHeardForMs);
            const qint32 lostAt = m_device.position();
            const double lostAtMs = nowMs();
            m_server.stop();
            runFor(lostAtMs + outageMs - nowMs());
            m_seen.movedMs.push_back(m_device.position() - lostAt);
            m_seen.awayMs.push_back(nowMs() - lostAtMs);
            m_seen.playedOn = m_seen.playedOn && m_device.mode() == mci::ModePlaying;
            if (!m_server.start(why))
                return std::nullopt;
            const double backAt = nowMs();
            const std::optional<double> heardAt = firstHeardAt(m_server, kHeardPatienceMs, why);
            if (!heardAt)
                return std::nullopt;
            return *heardAt - backAt;
        }();
        m_device.close();
        return figure;
    }

    // The output standing by (nothing has played for a while), the server
    // killed and started again kOutageMs later; a second after that our
    // device plays: ms from the play to its first sound heard.
    std::optional<double> ourHeardAfterLossWhileStopped(const QString &wav, QString *why)
    {
        runFor(kStandbyAfterMs);
        const double lostAtMs = nowMs();
        m_server.stop();
        runFor(lostAtMs + kOutageMs - nowMs());
        if (!m_server.start(why))
            return std::nullopt;
        runFor(1000);
        if (m_device.open(QStringLiteral("WAVEAUDIO"), wav) != mci::NoError) {
            *why = QStringLiteral("our device did not open the WAV");
            return std::nullopt;
        }
        double playAt = 0;
        bool played = false;
        const std::optional<double> heardAt
            = firstHeardAt(m_server, kHeardPatienceMs, why, {}, [&] {
                  playAt = nowMs();
                  played = m_device.play() == mci::NoError;
              });
        m_device.close();
        if (!played) {
            *why = QStringLiteral("our device did not play");
            return std::nullopt;
        }
        if (!heardAt)
            return std::nullopt;
        return *heardAt - playAt;
    }

    // mpv playing the tones, its server killed `killAfterMs` after mpv's
    // start and started again kOutageMs later; ms from the start's return
    // to mpv's first sound heard again.
    std::optional<double> mpvHeardAgain(const QString &mpvProgram, const QStringList &args,
                                        double killAfterMs, QString *why)
    {
        bench::Child mpv;
        if (!mpv.start(mpvProgram, args, {QStringLiteral("PULSE_SERVER=") + m_server.address()})) {
            *why = QStringLiteral("mpv did not start");
            return std::nullopt;
        }
        const auto gone = [&mpv] { return mpv.pollExit(); };
        if (!firstHeardAt(m_server, kHeardPatienceMs, why, gone)) {
            *why = QStringLiteral("not heard before the loss");
            return std::nullopt;
        }
        runUntil(mpv.startedAtMs() + killAfterMs - nowMs(), gone);
        const double lostAtMs = nowMs();
        m_server.stop();
        runUntil(lostAtMs + kOutageMs - nowMs(), gone);
        runFor(lostAtMs + kOutageMs - nowMs());
        if (!m_server.start(why))
            return std::nullopt;
        const double backAt = nowMs();
        if (gone()) {
            *why = QStringLiteral("quit at the loss (%1)").arg(mpvExit(mpv));
            return std::nullopt;
        }
        const std::optional<double> heardAt = firstHeardAt(m_server, kHeardPatienceMs, why, gone);
        if (!heardAt) {
            if (mpv.exited())
                *why = QStringLiteral("ended unheard (%1)").arg(mpvExit(mpv));
            return std::nullopt;
        }
        return *heardAt - backAt;
    }

    // The server's processor time over `windowMs` from `settleMs` after our
    // device starts playing `wav`.
    std::optional<double> ourServerCpu(const QString &wav, double settleMs, double windowMs,
                                       QString *why)
    {
        if (!play(wav, why))
            return std::nullopt;
        runFor(settleMs);
        const auto output = mci::gst::SoundOutput::shared(false);
        const bool heardBefore = output && output->isHeard();
        std::optional<double> cpu = serverCpuMs(m_server, windowMs, why);
        const bool heardAfter = output && output->isHeard();
        if (const std::optional<int> quantum = pipewireQuantum(m_server, m_scratch))
            m_seen.ourQuanta.push_back(*quantum);
        if (cpu && (!heardBefore || !heardAfter || !firstHeardAt(m_server, 1500, why))) {
            *why = QStringLiteral("our sound was not at the server all along");
            cpu.reset();
        }
        m_device.close();
        return cpu;
    }

    std::optional<double> mpvServerCpu(const QString &mpvProgram, const QString &wav,
                                       double settleMs, double windowMs, QString *why)
    {
        bench::Child mpv;
        if (!mpv.start(mpvProgram,
                       {QStringLiteral("--no-config"), QStringLiteral("--no-video"),
                        QStringLiteral("--no-terminal"), QStringLiteral("--ao=pulse"), wav},
                       {QStringLiteral("PULSE_SERVER=") + m_server.address()})) {
            *why = QStringLiteral("mpv did not start");
            return std::nullopt;
        }
        const auto gone = [&mpv] { return mpv.pollExit(); };
        runUntil(mpv.startedAtMs() + settleMs - nowMs(), gone);
        std::optional<double> cpu = serverCpuMs(m_server, windowMs, why);
        if (const std::optional<int> quantum = pipewireQuantum(m_server, m_scratch))
            m_seen.mpvQuanta.push_back(*quantum);
        if (cpu && (gone() || !firstHeardAt(m_server, 1500, why, gone))) {
            *why = QStringLiteral("its sound was not at the server all along");
            cpu.reset();
        }
        return cpu;
    }

    // What the runs saw besides their figures.
    struct Seen
    {
        // While the server was away: how long, how far our position moved
        // meanwhile, and whether the entry kept playing.
        std::vector<double> awayMs, movedMs;
        bool playedOn = true;
        std::vector<int> ourQuanta, mpvQuanta;  // PipeWire's, in frames
    };
    const Seen &seen() const { return m_seen; }

private:
    SoundServer &m_server;
    mci::GstDevice &m_device;
    QString m_scratch;
    Seen m_seen;
};

struct Settings
{
    int runs = 3;
    double settleMs = 1000;
    double windowMs = 10000;
    QString longWav;
    QStringList tones;
    QString mpv;
    QString scratch;
    bool cpuOnly = false;
};

QString joined(const std::vector<double> &values)
{
    QStringList texts;
    for (const double value : values)
        texts << QString::number(value, 'f', 0);
    return texts.join(QStringLiteral(", "));
}

// Every row of one kind of server.
void measureKind(SoundServer::Kind kind, const Settings &settings, mci::GstDevice &device,
                 bench::Rows &rows)
{
    const QString name = SoundServer::name(kind);
    const QString suffix = u'.' + name.toLower();
    const QString lostId = QStringLiteral("server.lost") + suffix;
    const QString lostLabel = QStringLiteral("Lost server back -> first heard, ") + name;
    const QString stoppedId = QStringLiteral("server.stopped") + suffix;
    const QString stoppedLabel = QStringLiteral("Lost when stopped, Play -> heard, ") + name;
    const QString cpuId = QStringLiteral("server.cpu") + suffix;
    const QString cpuLabel
        = QStringLiteral("Server CPU over %1 s of playing, ").arg(settings.windowMs / 1000) + name;
    const QString plainLabel = QStringLiteral("mpv --ao=pulse, playlist of 2 s WAVs");
    const QString fallbackLabel = QStringLiteral("mpv, fallback to null, no gapless audio");
    const QString cpuMpvLabel = QStringLiteral("mpv --ao=pulse, same WAV");
    const QString lostTarget = QStringLiteral("le:1000");
    const QString cpuTarget = QStringLiteral("le:1.0");

    SoundServer server(kind);
    QString why;
    bool up = server.start(&why);
    if (up) {
        qputenv("PULSE_SERVER", server.address().toUtf8());
        std::printf("sound_server: a private %s at %s\n", qPrintable(name),
                    qPrintable(server.address()));
    }
    Bench bench(server, device, settings.scratch);
    // Our device is heard at this server before anything is measured.
    if (up && bench.play(settings.longWav, &why)) {
        up = firstHeardAt(server, kHeardPatienceMs, &why).has_value();
        if (!up)
            why = QStringLiteral("our device was not heard at the server: ") + why;
        device.close();
    } else {
        up = false;
    }
    if (!up) {
        std::printf("sound_server: %s: %s\n", qPrintable(name), qPrintable(why));
        rows.rowNotMeasured(lostId, lostLabel, QStringLiteral("ms"), QStringLiteral("failed"), why,
                            lostTarget);
        rows.rowNotMeasured(stoppedId, stoppedLabel, QStringLiteral("ms"), QStringLiteral("failed"),
                            why, lostTarget);
        rows.rowNotMeasured(cpuId, cpuLabel, QStringLiteral("ms"), QStringLiteral("failed"), why);
        return;
    }

    // ---- CPU: ours and mpv's, run by run --------------------------------------
    Series ourCpu, mpvCpu;
    for (int run = 0; run < settings.runs && server.isRunning(); ++run) {
        QString runWhy;
        ourCpu.add(
            bench.ourServerCpu(settings.longWav, settings.settleMs, settings.windowMs, &runWhy),
            runWhy);
        if (!settings.mpv.isEmpty())
            mpvCpu.add(bench.mpvServerCpu(settings.mpv, settings.longWav, settings.settleMs,
                                          settings.windowMs, &runWhy),
                       runWhy);
    }

    // The rows of a loss are left out of a look at the CPU alone.
    const int lossRuns = settings.cpuOnly ? 0 : settings.runs;
    // ---- Lost and back while playing: ours, then mpv as it is and playing on ---
    // Ours first: mpv's server dies while our output stands by, a case of its
    // own measured last.
    const QStringList mpvArgs
        = QStringList {QStringLiteral("--no-config"), QStringLiteral("--no-video"),
                       QStringLiteral("--no-terminal"), QStringLiteral("--ao=pulse")}
        + settings.tones;
    const QStringList fallbackArgs = QStringList {QStringLiteral("--audio-fallback-to-null=yes"),
                                                  QStringLiteral("--gapless-audio=no")}
        + mpvArgs;
    Series ours, plain, fallback, whileStopped;
    for (int run = 0; run < lossRuns && server.isRunning(); ++run) {
        QString runWhy;
        ours.add(bench.ourHeardAgain(settings.longWav,
                                     kOutageMs + kAskPeriodMs * run / settings.runs, &runWhy),
                 runWhy);
    }
    for (int run = 0; run < lossRuns && !settings.mpv.isEmpty(); ++run) {
        const double killAfterMs = kToneMs + kToneMs * (run + 0.5) / settings.runs;
        QString runWhy;
        if (server.isRunning())
            plain.add(bench.mpvHeardAgain(settings.mpv, mpvArgs, killAfterMs, &runWhy), runWhy);
        if (server.isRunning())
            fallback.add(bench.mpvHeardAgain(settings.mpv, fallbackArgs, killAfterMs, &runWhy),
                         runWhy);
    }

    // ---- Lost and back while stopped, then Play -----------------------------------
    for (int run = 0; run < lossRuns && server.isRunning(); ++run) {
        QString runWhy;
        whileStopped.add(bench.ourHeardAfterLossWhileStopped(settings.longWav, &runWhy), runWhy);
    }

    // ---- Rows ----------------------------------------------------------------
    // Runs that counted as not measured, next to figures of the others.
    const auto notePartial = [&](const QString &label, const Series &series) {
        if (!series.values.empty() && !series.failures.isEmpty())
            rows.note(QStringLiteral("%1: %2 of %3 runs not measured: %4")
                          .arg(label)
                          .arg(series.failures.size())
                          .arg(series.failures.size() + qsizetype(series.values.size()))
                          .arg(series.why()));
    };
    const auto row = [&](const QString &id, const QString &label, const Series &series,
                         const QString &target) {
        if (series.values.empty())
            rows.rowNotMeasured(id, label, QStringLiteral("ms"), QStringLiteral("failed"),
                                series.why(), target);
        else
            rows.row(id, label, QStringLiteral("ms"), bench::summarize(series.values), target);
        notePartial(label, series);
        series.print(label);
    };
    const auto compare = [&](const QString &id, const QString &label, const Series &series,
                             const QString &target) {
        if (settings.mpv.isEmpty())
            rows.comparisonNotMeasured(id, label, QStringLiteral("missing"),
                                       QStringLiteral("not installed"), target);
        else if (series.values.empty())
            rows.comparisonNotMeasured(id, label, QStringLiteral("failed"), series.why(), target);
        else
            rows.comparison(id, label, bench::summarize(series.values), target);
        notePartial(name + QStringLiteral(", ") + label, series);
        series.print(QStringLiteral("  ") + label);
    };
    if (!settings.cpuOnly) {
        row(lostId, lostLabel, ours, lostTarget);
        compare(lostId, plainLabel, plain, QStringLiteral("-"));
        compare(lostId, fallbackLabel, fallback, QStringLiteral("-"));
        row(stoppedId, stoppedLabel, whileStopped, lostTarget);
    }
    row(cpuId, cpuLabel, ourCpu, QStringLiteral("-"));
    compare(cpuId, cpuMpvLabel, mpvCpu, cpuTarget);

    if (!bench.seen().movedMs.empty()) {
        const QString note
            = QStringLiteral("%1: while the server was away (%2 ms), our position moved on by %3 "
                             "ms; %4.")
                  .arg(name, joined(bench.seen().awayMs), joined(bench.seen().movedMs),
                       bench.seen().playedOn ? QStringLiteral("the entry kept playing")
                                             : QStringLiteral("the entry did NOT keep playing"));
        rows.note(note);
        std::printf("%s\n", qPrintable(note));
    }
    if (kind == SoundServer::Kind::PipeWire) {
        const QString note
            = QStringLiteral("PipeWire quantum while playing (pw-profiler's cycle period, after "
                             "each CPU window): ours %1; mpv %2.")
                  .arg(quantumText(bench.seen().ourQuanta), quantumText(bench.seen().mpvQuanta));
        rows.note(note);
        std::printf("%s\n", qPrintable(note));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs of every row, for each server."),
                                        QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption kindsOption(
        QStringLiteral("kinds"), QStringLiteral("pulseaudio,pipewire (both)."),
        QStringLiteral("LIST"), QStringLiteral("pulseaudio,pipewire"));
    const QCommandLineOption cpuSecondsOption(QStringLiteral("cpu-seconds"),
                                              QStringLiteral("The CPU window (10)."),
                                              QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption settleOption(QStringLiteral("settle-seconds"),
                                          QStringLiteral("From the play to the CPU window (1)."),
                                          QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption cpuOnlyOption(QStringLiteral("cpu-only"),
                                           QStringLiteral("Only the server CPU rows."));
    parser.addOptions({runsOption, kindsOption, cpuSecondsOption, settleOption, cpuOnlyOption,
                       bench::rowsOption()});
    parser.process(app);
    bench::Rows rows(parser.value(bench::rowsOption()));

    const QStringList kinds = parser.value(kindsOption).split(u',', Qt::SkipEmptyParts);
    for (const QString &kind : kinds) {
        if (kind != u"pulseaudio" && kind != u"pipewire") {
            std::fprintf(stderr, "sound_server: no server kind %s\n", qPrintable(kind));
            return 2;
        }
    }
    // Each server in a process of its own: the sound output is one per
    // process, and what the end of one server leaves in it is no part of the
    // next one's figures.
    if (kinds.size() > 1) {
        int status = 0;
        for (const QString &kind : kinds) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        app.arguments().mid(1) + QStringList {QStringLiteral("--kinds"), kind});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit
                || child.exitCode() != 0)
                status = 1;
        }
        return status;
    }

    Settings settings;
    settings.runs = std::max(1, parser.value(runsOption).toInt());
    settings.windowMs = std::max(0.1, parser.value(cpuSecondsOption).toDouble()) * 1000;
    settings.settleMs = std::max(0.0, parser.value(settleOption).toDouble()) * 1000;
    settings.cpuOnly = parser.isSet(cpuOnlyOption);
    settings.mpv = bench::findProgram(QStringLiteral("mpv"));
    QTemporaryDir scratch;
    settings.scratch = scratch.path();
    // Long enough for a CPU window and what follows it, and for a loss.
    const int longMs
        = std::max(20000, int(settings.settleMs + settings.windowMs) + kProfileMs + 6000);
    settings.longWav
        = testmedia::writeWav(scratch.path(), QStringLiteral("long.wav"), longMs, kFormat);
    for (int i = 0; i < kTones; ++i)
        settings.tones << testmedia::writeWav(
            scratch.path(), QStringLiteral("tone%1.wav").arg(i + 1), kToneMs, kFormat);
    if (settings.longWav.isEmpty() || settings.tones.contains(QString()))
        qFatal("Cannot write the tones into %s", qPrintable(scratch.path()));

    mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
    options.fakeSinks = false;
    mci::GstDevice device(options);

    std::printf("sound_server: %d runs, CPU window %.1f s from %.1f s after the play\n",
                settings.runs, settings.windowMs / 1000, settings.settleMs / 1000);
    for (const auto kind : {SoundServer::Kind::PulseAudio, SoundServer::Kind::PipeWire}) {
        if (kinds.contains(SoundServer::name(kind).toLower()))
            measureKind(kind, settings, device, rows);
    }

    if (!settings.cpuOnly)
        rows.note(
            QStringLiteral(
                "Lost-server rows: a private server (a null sink, the default) killed with SIGKILL "
                "a "
                "second after the tone is heard and started again on the same address %1 ms later "
                "(run "
                "i of N: + i/N of the output's 500 ms asking period); the clock starts when the "
                "new "
                "server's start returns with its sink the default and stops at the first loud "
                "sample "
                "recorded at its monitor (parec). Ours: the device in-process playing a long tone. "
                "mpv: "
                "a playlist of %2 tones of 2 s, killed (i + 0.5)/N into its second file; as it is "
                "it "
                "opens the server only at a file's start and quits when it cannot, with "
                "--audio-fallback-to-null=yes --gapless-audio=no it plays on without sound and "
                "opens "
                "the server again at its next file. Lost when stopped: our output standing by "
                "(nothing played for %3 ms), the server killed and started again %1 ms later, and "
                "a "
                "second after that Play; the clock starts at Play. Each server is measured in a "
                "process of its own.")
                .arg(kOutageMs)
                .arg(kTones)
                .arg(kStandbyAfterMs));
    rows.note(
        QStringLiteral(
            "Server CPU rows: the scheduler's run time of every thread of the server's processes "
            "(PulseAudio: pulseaudio; PipeWire: pipewire + wireplumber + pipewire-pulse), read "
            "from /proc/PID/task/TID/schedstat, over %1 s from %2 s after the play (ours: the "
            "device's play in-process; mpv: its process start), nothing else connected meanwhile. "
            "The same WAV for both: 48 kHz 16-bit stereo, the sink's rate, so that neither player "
            "has the server resample.")
            .arg(settings.windowMs / 1000)
            .arg(settings.settleMs / 1000));
    return 0;
}

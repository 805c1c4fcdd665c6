// What a listener hears: the real main window (offscreen) with the
// GStreamer device plays into a private PulseAudio server (a null sink
// loaded with norewinds=1, tests/fixtures/soundserver.h), whose monitor is
// recorded with parec; every figure is read from that recording.
//
//   pause between entries  a memory of 1 s files advancing by itself through
//                          Done: the longest silence between one entry's
//                          sound and the next's (WAV, sustained organ MIDI,
//                          AVI, and the mixed round WAV -> MIDI -> AVI);
//                          compared with mpv given the files as a playlist
//                          and gst-launch-1.0 run once per file;
//   pick to sound          a number button pressed, from stopped (a WAV,
//                          and a 10 s organ MIDI) and while another entry
//                          (a quiet tone) plays, to the new entry's first
//                          heard sample; mpv and gst-launch from process
//                          start;
//   stop to silence        the stop button to the last heard sample;
//   pause / resume         the pause button to the last heard sample, the
//                          play button to the first one again.
//
// The server's own latency and the recording's unknown start both cancel
// against a marker: a 3 ms full-scale click played with paplay, as a plain
// client, just before each timed action. A figure is (action's sound -
// marker's sound) in the recording less (action - marker start) on the
// clock: what the player adds over a plain stream started at that moment.
//
//   heard [--runs N] [--media DIR] [--rows FILE] [--only gaps,actions]
//         [--gap-target MS] [--tag NAME] [--server pulseaudio|pipewire]
//         [--as-user]
//
// --only gaps gives only the pause rows, e.g. for a second pass with other
// work on the machine (tagged); --gap-target bounds their maximum (5 ms).
// --server pipewire records at a private PipeWire (pipewire, wireplumber,
// pipewire-pulse; its null sink) instead, where the player asks for another
// buffer. --as-user gives up the right to raise priority once the server
// runs: the player and the programs compared run as a desktop user's, while
// PipeWire keeps the real-time priority a desktop's has from RealtimeKit.

#include "bench/common/benchmedia.h"
#include "bench/common/benchprocess.h"
#include "bench/common/benchrows.h"
#include "bench/common/benchstats.h"
#include "media/gst/gstreamerdevice.h"
#include "media/mcicontrol.h"
#include "settings/settingsstore.h"
#include "tests/fixtures/soundserver.h"
#include "tests/fixtures/testmedia.h"
#include "tests/support/scriptedprompts.h"
#include "ui/main/frmzorvi.h"
#include "ui/mmcontrol/mmcontrol.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace {

using bench::nowMs;
using testmedia::firstLoud;
using testmedia::lastLoud;

constexpr qint64 kPerMs = testmedia::SoundServer::kRate / 1000;
constexpr float kSilence
    = 0.003f;  // below it a sample is silence (the organ's attack starts above)
constexpr float kTone = 0.1f;  // the WAV tone (1/3 full scale) and AVI tone
// The entry heard before a number button picks another: loud enough to be
// more than silence, below kTone (a MIDI entry is levelled well above it).
constexpr double kQuietAmplitude = 0.02;
constexpr float kClick = 0.6f;  // only the marker reaches it (with the tone: 1 - 1/3)
constexpr int kClickMs = 3;

// 3 ms of a 1 kHz full-scale square wave, 16-bit mono at 48 kHz.
QString writeClick(const QString &folder)
{
    QByteArray samples;
    for (int i = 0; i < kClickMs * kPerMs; ++i) {
        const qint16 value = (i / 24) % 2 ? -32767 : 32767;
        samples.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
    }
    QByteArray header("RIFF");
    const auto le = [&header](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header.append(char((value >> (8 * i)) & 0xff));
    };
    le(quint32(36 + samples.size()), 4);
    header.append("WAVEfmt ");
    le(16, 4), le(1, 2), le(1, 2), le(48000, 4), le(96000, 4), le(2, 2), le(16, 2);
    header.append("data");
    le(quint32(samples.size()), 4);
    return testmedia::writeBytes(folder, QStringLiteral("click.wav"), header + samples);
}

// Lets the event loop run for `ms`.
void runFor(double ms)
{
    const double until = nowMs() + ms;
    while (nowMs() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs a program to its end (at most `patienceMs`), the event loop turning.
bool runProgram(const QString &program, const QStringList &args, double patienceMs = 20000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const double until = nowMs() + patienceMs;
    while (process.state() != QProcess::NotRunning && nowMs() < until) {
        process.waitForFinished(5);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The silences of at least 1 ms between the first and the last sound in
// [from, to), in ms.
std::vector<double> silencesMs(const std::vector<float> &heard, qint64 from, qint64 to)
{
    std::vector<double> silences;
    const qint64 first = firstLoud(heard, from, to, kSilence);
    const qint64 last = lastLoud(heard, from, to, kSilence);
    qint64 run = 0;
    for (qint64 i = first; first >= 0 && i <= last; ++i) {
        if (std::fabs(heard[size_t(i)]) < kSilence) {
            ++run;
            continue;
        }
        if (run >= kPerMs)
            silences.push_back(double(run) / kPerMs);
        run = 0;
    }
    return silences;
}

class Listener
{
public:
    explicit Listener(testmedia::SoundServer::Kind kind) : m_server(kind) {}
    bool start(QString *why) { return m_server.start(why) && m_recording.start(m_server, why); }
    QString address() const { return m_server.address(); }
    qint64 now() const { return m_recording.size(); }
    // Waits until the recording holds `ms` more than `from`.
    std::vector<float> until(qint64 from, double ms)
    {
        const qint64 want = from + qint64(ms * kPerMs);
        const double deadline = nowMs() + ms + 10000;
        while (m_recording.size() < want && nowMs() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return m_recording.samples();
    }

private:
    testmedia::SoundServer m_server;
    testmedia::MonitorRecording m_recording;
};

// One timed action against a marker: start() plays the marker and notes
// the moments, the caller acts, then the figure is read from the recording.
class MarkedAction
{
public:
    MarkedAction(Listener &listener, QString click)
        : m_listener(listener), m_click(std::move(click))
    {
    }

    void start()
    {
        m_from = std::max<qint64>(0, m_listener.now() - 200 * kPerMs);
        m_markerAt = nowMs();
        m_paplay = std::make_unique<QProcess>();
        m_paplay->start(QStringLiteral("paplay"), {m_click});
        m_paplay->waitForStarted(2000);
        m_actionAt = nowMs();
    }
    void acted() { m_actionAt = nowMs(); }

    // The first sample of a tone (`first`) or the last one, louder than
    // `level`, after the marker, less the marker's own delay; nothing if
    // either is not heard.
    std::optional<double> figure(bool first, float level = kTone, double listenMs = 800)
    {
        const std::vector<float> heard = m_listener.until(m_from, listenMs + 200);
        m_paplay->waitForFinished(2000);
        const qint64 end
            = std::min<qint64>(qint64(heard.size()), m_from + qint64((listenMs + 200) * kPerMs));
        const qint64 click = firstLoud(heard, m_from, end, kClick);
        if (click < 0)
            return std::nullopt;
        const qint64 clickEnd = click + (kClickMs + 1) * kPerMs;
        qint64 at = -1;
        if (first) {
            const qint64 before = firstLoud(heard, m_from, click, level);
            at = before >= 0 ? before : firstLoud(heard, clickEnd, end, level);
        } else {
            at = lastLoud(heard, clickEnd, end, level);
            if (at < 0)
                at = lastLoud(heard, m_from, click, level);
        }
        if (at < 0)
            return std::nullopt;
        return double(at - click) / kPerMs - (m_actionAt - m_markerAt);
    }

private:
    Listener &m_listener;
    QString m_click;
    std::unique_ptr<QProcess> m_paplay;
    qint64 m_from = 0;
    double m_markerAt = 0;
    double m_actionAt = 0;
};

struct Figures
{
    std::vector<double> values;
    int lost = 0;
    void add(std::optional<double> value)
    {
        if (value)
            values.push_back(*value);
        else
            ++lost;
    }
};

void addRow(bench::Rows &rows, const QString &id, const QString &label, const Figures &figures,
            const QString &target)
{
    if (figures.values.empty())
        rows.rowNotMeasured(id, label, QStringLiteral("ms"), QStringLiteral("failed"),
                            QStringLiteral("not heard"), target);
    else
        rows.row(id, label, QStringLiteral("ms"), bench::summarize(figures.values), target);
    std::printf("%-58s median %7.1f ms  min %7.1f  max %7.1f  (%zu, %d not heard)\n",
                qPrintable(label), bench::summarize(figures.values).median,
                bench::summarize(figures.values).min, bench::summarize(figures.values).max,
                figures.values.size(), figures.lost);
}

// The gaps of one round: every change of entry gives one figure, 0 where
// no silence of a millisecond is found.
std::vector<double> gapsOf(const std::vector<float> &heard, qint64 from, qint64 to, int changes)
{
    std::vector<double> gaps = silencesMs(heard, from, to);
    std::sort(gaps.begin(), gaps.end(), std::greater<>());
    gaps.resize(size_t(std::max<int>(changes, int(gaps.size()))), 0.0);
    return gaps;
}

struct Round
{
    QString id;
    QString name;
    QStringList files;
};

class Bench
{
public:
    Bench(FRMZORVI &frm, mci::GstDevice &device, Listener &listener, QString click, QString scratch)
        : m_frm(frm), m_listener(listener), m_click(std::move(click)), m_scratch(std::move(scratch))
    {
        QObject::connect(&device, &mci::MciDevice::playEnded, [this] { ++m_ends; });
    }

    void setPlaylist(const QStringList &files)
    {
        m_frm.state.clearPlaylist();
        for (const QString &file : files)
            m_frm.state.appendEntry(file, QFileInfo(file).fileName());
        m_frm.module1.MNUMCMD();  // the keypad for the new list, as a loaded list gets it
    }

    // The memory advancing by itself through `changes` changes of entry.
    std::vector<double> ourGaps(const Round &round, int changes)
    {
        setPlaylist(round.files);
        m_frm.LBLNUM->setText(QStringLiteral("0"));
        const qint64 from = m_listener.now();
        const int endsBefore = m_ends;
        m_frm.MNUPLAYING_Click();
        const double deadline = nowMs() + changes * 3000.0 + 10000;
        while (m_ends - endsBefore < changes + 1 && nowMs() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 to = m_listener.now();
        m_frm.MNUSTOP_Click();
        runFor(300);
        return gapsOf(m_listener.until(to, 0), from, to, m_ends - endsBefore - 1);
    }

    std::vector<double> mpvGaps(const Round &round)
    {
        const QString mpv = bench::findProgram(QStringLiteral("mpv"));
        if (mpv.isEmpty())
            return {};
        const qint64 from = m_listener.now();
        runProgram(mpv,
                   QStringList {QStringLiteral("--no-config"), QStringLiteral("--really-quiet"),
                                QStringLiteral("--ao=pulse"), QStringLiteral("--vo=null")}
                       + round.files);
        return gapsOf(m_listener.until(m_listener.now(), 300), from, m_listener.now(),
                      int(round.files.size()) - 1);
    }

    std::vector<double> gstLaunchGaps(const Round &round)
    {
        const QString gst = bench::findProgram(QStringLiteral("gst-launch-1.0"));
        if (gst.isEmpty())
            return {};
        const qint64 from = m_listener.now();
        for (const QString &file : round.files)
            runProgram(
                gst,
                {QStringLiteral("-q"), QStringLiteral("playbin"),
                 QStringLiteral("uri=") + QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded),
                 QStringLiteral("video-sink=fakesink sync=true")});
        return gapsOf(m_listener.until(m_listener.now(), 300), from, m_listener.now(),
                      int(round.files.size()) - 1);
    }

    // Number button `entry` pressed, from stopped or while entry
    // `playingFirst` plays. The playlist is [long organ, long WAV, quiet WAV].
    std::optional<double> pickToSound(int entry, std::optional<int> playingFirst = {})
    {
        m_frm.MNUSTOP_Click();
        runFor(300);
        if (playingFirst) {
            m_frm.CMDNUM[*playingFirst]->click();
            runFor(500);
        }
        MarkedAction action(m_listener, m_click);
        action.start();
        m_frm.CMDNUM[entry]->click();
        // The organ's attack takes some 30 ms to reach the tones' level.
        const std::optional<double> figure = action.figure(true, entry == 0 ? kSilence : kTone);
        m_frm.MNUSTOP_Click();
        return figure;
    }

    // A transport button pressed while the long WAV plays: the last of it heard.
    std::optional<double> buttonToSilence(const char *button)
    {
        m_frm.MNUSTOP_Click();
        runFor(200);
        m_frm.CMDNUM[1]->click();
        runFor(500);
        MarkedAction action(m_listener, m_click);
        action.start();
        press(button);
        return action.figure(false);
    }

    // Pause, then play again: the first sound heard again.
    std::optional<double> resumeToSound()
    {
        m_frm.MNUSTOP_Click();
        runFor(200);
        m_frm.CMDNUM[1]->click();
        runFor(500);
        press("PauseButton");
        runFor(400);
        MarkedAction action(m_listener, m_click);
        action.start();
        press("PlayButton");
        const std::optional<double> figure = action.figure(true);
        m_frm.MNUSTOP_Click();
        return figure;
    }

    // A whole process started: its first sound heard.
    std::optional<double> processToSound(const QString &program, const QStringList &args)
    {
        runFor(200);
        MarkedAction action(m_listener, m_click);
        action.start();
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        const std::optional<double> figure = action.figure(true, kTone, 1200);
        process.kill();
        process.waitForFinished(2000);
        return figure;
    }

private:
    void press(const char *button)
    {
        if (auto *found = m_frm.MCIZORVI->findChild<QToolButton *>(QString::fromLatin1(button)))
            found->click();
    }

    FRMZORVI &m_frm;
    Listener &m_listener;
    QString m_click;
    QString m_scratch;
    int m_ends = 0;
};

QStringList copies(const QString &folder, const QStringList &sources)
{
    QStringList files;
    for (int i = 0; i < sources.size(); ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("entry%1.").arg(i)
                                                   + QFileInfo(sources[i]).suffix());
        QFile::remove(path);
        if (!QFile::copy(sources[i], path))
            qFatal("Cannot copy %s", qPrintable(sources[i]));
        files << path;
    }
    return files;
}

void gapRows(bench::Rows &rows, Bench &bench, const Round &round, int runs, const QString &target)
{
    const QString id = QStringLiteral("heard.gap.") + round.id;
    const QString label = QStringLiteral("Heard pause between entries, ") + round.name;
    const std::vector<double> ours = bench.ourGaps(round, runs);
    if (ours.empty())
        rows.rowNotMeasured(id, label, QStringLiteral("ms"), QStringLiteral("failed"),
                            QStringLiteral("the memory did not advance"), target);
    else
        rows.row(id, label, QStringLiteral("ms"), bench::summarize(ours), target);
    std::printf("%-58s max %7.1f ms  median %7.1f  (%zu changes)\n", qPrintable(label),
                bench::summarize(ours).max, bench::summarize(ours).median, ours.size());
    const auto compare = [&](const QString &name, const std::vector<double> &gaps) {
        if (gaps.empty())
            rows.comparisonNotMeasured(id, name, QStringLiteral("missing"),
                                       QStringLiteral("not installed"));
        else
            rows.comparison(id, name, bench::summarize(gaps));
        std::printf("  %-56s max %7.1f ms  median %7.1f\n", qPrintable(name),
                    bench::summarize(gaps).max, bench::summarize(gaps).median);
    };
    compare(QStringLiteral("mpv, the files as a playlist"), bench.mpvGaps(round));
    compare(QStringLiteral("gst-launch-1.0 playbin, one process per file"),
            bench.gstLaunchGaps(round));
}

// The pick, stop, pause and play rows, `runs` actions each (at most 10).
void measureActions(bench::Rows &rows, FRMZORVI &frm, Bench &bench, const bench::Media &media,
                    const QString &longOrgan, const QString &quietWav, int runs)
{
    const int actions = std::min(runs, 10);
    bench.setPlaylist({longOrgan, media.longWav, quietWav});
    Figures fromStopped, midiFromStopped, whilePlaying, stopped, paused, resumed;
    for (int i = 0; i < actions; ++i) {
        fromStopped.add(bench.pickToSound(1));
        midiFromStopped.add(bench.pickToSound(0));
        whilePlaying.add(bench.pickToSound(1, 2));
        stopped.add(bench.buttonToSilence("StopButton"));
        paused.add(bench.buttonToSilence("PauseButton"));
        resumed.add(bench.resumeToSound());
    }
    frm.MNUSTOP_Click();
    const QString over = QStringLiteral("le:50");
    addRow(rows, QStringLiteral("heard.pick.stopped"),
           QStringLiteral("Number button (stopped) -> first heard sample"), fromStopped, over);
    addRow(rows, QStringLiteral("heard.pick.stopped.midi"),
           QStringLiteral("Number button (stopped) -> first heard sample, MIDI %1 s")
               .arg(media.longSeconds),
           midiFromStopped, over);
    addRow(rows, QStringLiteral("heard.pick.playing"),
           QStringLiteral("Number button (another playing) -> first heard sample"), whilePlaying,
           over);
    Figures mpv, gst;
    const QString mpvProgram = bench::findProgram(QStringLiteral("mpv"));
    const QString gstProgram = bench::findProgram(QStringLiteral("gst-launch-1.0"));
    for (int i = 0; i < actions; ++i) {
        if (!mpvProgram.isEmpty())
            mpv.add(bench.processToSound(mpvProgram,
                                         {QStringLiteral("--no-config"),
                                          QStringLiteral("--really-quiet"),
                                          QStringLiteral("--ao=pulse"), media.longWav}));
        if (!gstProgram.isEmpty())
            gst.add(bench.processToSound(
                gstProgram,
                {QStringLiteral("-q"), QStringLiteral("playbin"),
                 QStringLiteral("uri=") + QUrl::fromLocalFile(media.longWav).toString()}));
    }
    for (const auto &[name, figures] :
         {std::pair {QStringLiteral("mpv, process start*"), &mpv},
          std::pair {QStringLiteral("gst-launch-1.0 playbin, process start*"), &gst}}) {
        if (figures->values.empty())
            rows.comparisonNotMeasured(QStringLiteral("heard.pick.stopped"), name,
                                       QStringLiteral("missing"),
                                       QStringLiteral("not installed or not heard"));
        else
            rows.comparison(QStringLiteral("heard.pick.stopped"), name,
                            bench::summarize(figures->values));
        std::printf("  %-56s median %7.1f ms\n", qPrintable(name),
                    bench::summarize(figures->values).median);
    }
    addRow(rows, QStringLiteral("heard.stop"), QStringLiteral("Stop button -> last heard sample"),
           stopped, over);
    addRow(rows, QStringLiteral("heard.pause"), QStringLiteral("Pause button -> last heard sample"),
           paused, over);
    addRow(rows, QStringLiteral("heard.resume"),
           QStringLiteral("Play button after pause -> first heard sample"), resumed, over);

    rows.note(QStringLiteral(
        "Pick, stop, pause and play rows: the clock starts at the button and stops at the first "
        "(last) heard sample, less the same span for a 3 ms click played with paplay just "
        "before: what the player adds over a plain stream started at that moment (negative: "
        "heard sooner than that stream). process* rows: from starting the program."));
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
                                        QStringLiteral("Changes of entry per round, and "
                                                       "timed actions per row."),
                                        QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("gaps,actions (both)."),
                                        QStringLiteral("LIST"), QStringLiteral("gaps,actions"));
    const QCommandLineOption gapTargetOption(
        QStringLiteral("gap-target"), QStringLiteral("The longest pause allowed, in ms (5)."),
        QStringLiteral("MS"), QStringLiteral("5"));
    const QCommandLineOption serverOption(QStringLiteral("server"),
                                          QStringLiteral("pulseaudio (the default) or pipewire."),
                                          QStringLiteral("KIND"), QStringLiteral("pulseaudio"));
    const QCommandLineOption asUserOption(
        QStringLiteral("as-user"),
        QStringLiteral("Without the right to raise priority once the server runs."));
    parser.addOptions({runsOption, onlyOption, gapTargetOption, serverOption, asUserOption,
                       bench::mediaOption(), bench::rowsOption(), bench::tagOption()});
    parser.process(app);
    const auto kind = parser.value(serverOption) == QLatin1String("pipewire")
        ? testmedia::SoundServer::Kind::PipeWire
        : testmedia::SoundServer::Kind::PulseAudio;
    const QString serverName = testmedia::SoundServer::name(kind);
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const QStringList only = parser.value(onlyOption).split(u',');
    const QString gapTarget = QStringLiteral("maxle:") + parser.value(gapTargetOption);
    bench::Rows rows(parser.value(bench::rowsOption()), parser.value(bench::tagOption()));

    Listener listener(kind);
    QString why;
    if (!listener.start(&why)) {
        std::printf("heard: no private sound server: %s\n", qPrintable(why));
        rows.note(QStringLiteral("Heard rows: not measured, no private %1 server (%2)")
                      .arg(serverName, why));
        return 0;
    }
    qputenv("PULSE_SERVER", listener.address().toUtf8());
    if (parser.isSet(asUserOption)) {
        if (!bench::dropRightToRaisePriority(&why)) {
            std::printf("heard: cannot give up the right to raise priority: %s\n", qPrintable(why));
            rows.note(QStringLiteral("Heard rows: not measured, the right to raise priority "
                                     "could not be given up (%1)")
                          .arg(why));
            return 0;
        }
        rows.note(QStringLiteral(
            "Heard rows: the player and the programs compared without the right to raise "
            "priority (no CAP_SYS_NICE); the server started before with it, as a desktop's has it "
            "from RealtimeKit (PipeWire takes real-time priority; the private PulseAudio is "
            "started with --realtime=no)."));
    }

    QTemporaryDir scratch;
    const bench::Media media = bench::mediaFromOptions(parser, scratch.path());
    const QString click = writeClick(scratch.path());
    // One organ note held for the whole file: no silence of its own.
    const QString organ = testmedia::writeMidi(scratch.path(), QStringLiteral("organ.mid"),
                                               {.notes = 1, .noteTicks = 960, .program = 19})
                              .path;
    const QString longOrgan
        = testmedia::writeMidi(scratch.path(), QStringLiteral("long-organ.mid"),
                               {.notes = 1, .noteTicks = 960 * media.longSeconds, .program = 19})
              .path;
    const QString quietWav
        = testmedia::writeWav(scratch.path(), QStringLiteral("quiet.wav"), media.longSeconds * 1000,
                              {.amplitude = kQuietAmplitude});

    mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
    options.fakeSinks = false;
    mci::GstDevice::preloadSoundfont(options.soundfont);
    auto owned = std::make_unique<mci::GstDevice>(options);
    mci::GstDevice &device = *owned;
    QTemporaryDir config;
    SettingsStore store(config.filePath(QStringLiteral("config")));
    ScriptedPrompts prompts;
    FRMZORVI frm(std::move(owned), store, prompts);
    frm.show();
    runFor(300);
    Bench bench(frm, device, listener, click, scratch.path());

    std::printf("heard: a private %s server at %s; %d runs\n", qPrintable(serverName),
                qPrintable(listener.address()), runs);
    const QString folder = scratch.path();
    const std::vector<Round> rounds = {
        {QStringLiteral("wav"), QStringLiteral("WAV -> WAV (1 s)"),
         copies(folder, {media.shortWav, media.shortWav, media.shortWav})},
        {QStringLiteral("mid"), QStringLiteral("MIDI -> MIDI (1 s organ)"),
         copies(folder, {organ, organ, organ})},
        {QStringLiteral("avi"), QStringLiteral("AVI -> AVI (1 s)"),
         copies(folder, {media.shortAvi, media.shortAvi, media.shortAvi})},
        {QStringLiteral("mixed"), QStringLiteral("WAV -> MIDI -> AVI -> WAV"),
         copies(folder, {media.shortWav, organ, media.shortAvi})},
    };
    if (only.contains(QStringLiteral("gaps"))) {
        for (const Round &round : rounds)
            gapRows(rows, bench, round, runs, gapTarget);
        rows.note(QStringLiteral(
            "Pause rows: the longest silences of at least 1 ms between the first and last sound "
            "of a round, one figure per change of entry (0 where none), target on the maximum; "
            "the real main window (offscreen) with a memory of 1 s files advancing through "
            "Done."));
    }
    if (only.contains(QStringLiteral("actions")))
        measureActions(rows, frm, bench, media, longOrgan, quietWav, runs);
    frm.MNUSTOP_Click();
    if (kind == testmedia::SoundServer::Kind::PipeWire) {
        rows.note(QStringLiteral(
            "Heard rows: recorded at a private PipeWire's null sink (pipewire, wireplumber, "
            "pipewire-pulse), monitor read with parec --latency-msec=10."));
        rows.note(QStringLiteral(
            "The player asks PipeWire's pulse server (pulsesink) for buffer-time 200 ms, "
            "latency-time 40 ms, writes 40 ms at a time once it is at most 40 ms ahead of what "
            "is heard, and takes back what it wrote past 13 ms at a stop or pause."));
    } else {
        rows.note(QStringLiteral(
            "Heard rows: recorded at a private PulseAudio server's null sink (pulseaudio -n, "
            "module-null-sink norewinds=1, 48 kHz float), monitor read with parec "
            "--latency-msec=10."));
        rows.note(QStringLiteral(
            "The player asks PulseAudio (pulsesink) for buffer-time 30 ms, latency-time 10 ms, "
            "and takes back what it wrote past 13 ms at a stop or pause."));
    }
    rows.note(QStringLiteral(
        "A new entry's sound is placed just after what the output has already written."));
    return 0;
}

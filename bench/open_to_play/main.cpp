// How quickly "OPEN" gets sound going, for each kind of medium: (a) from the
// "OPEN" command to the first audio buffer reaching the audio sink (and, for
// AVI, the first picture reaching the video sink), and (b) how long "OPEN"
// blocks its caller. Each kind is opened once to warm up (plugin loading,
// the soundfont), then --runs times.
//
// Compared in the same run on the same files: a plain playbin made for each
// open in this process (its first buffers taken the same way, at the sinks'
// pads), and gst-launch-1.0 playbin and mpv as whole processes, from the
// process start to their first buffer (fakesink's "preroll"/"chain"
// messages) or to mpv's "starting audio playback" / "first video frame"; a
// comparison program that is not installed is reported as missing.
//
//   open_to_play [--runs N] [--media DIR] [--rows FILE] [--fake-sinks]
//                [--kinds wav,mid,avi,cd] [--soundfont PATH] [--tag NAME]
//
// The first MIDI "OPEN" of the process is measured on its own: 1.25 s after
// the soundfont preload started, the moment the program's splash hands over
// to the main window, which may open a MIDI file at once.
//
// --soundfont makes our device and fluiddec (in-process playbin and
// gst-launch, through XDG_DATA_DIRS) play MIDI with that soundfont.
//
// Our sound goes to autoaudiosink unless --fake-sinks or ZORVI_FAKE_SINKS=1;
// the comparisons always sound to fakesink sync=true (mpv to --ao=null), and
// the report's note says which sink ours had.

#include "bench/common/benchmedia.h"
#include "bench/common/benchprocess.h"
#include "bench/common/benchrows.h"
#include "bench/common/benchstats.h"
#include "media/gst/gstreamerdevice.h"
#include "media/gst/probes.h"
#include "media/mcicontrol.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gst/gst.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using bench::nowMs;

// When something first happened on a streaming thread.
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
        const double now = nowMs();
        std::lock_guard lock(m_mutex);
        if (!m_at)
            m_at = now;
        m_seen.notify_all();
    }
    std::optional<double> waitUntil(double deadlineMs)
    {
        std::unique_lock lock(m_mutex);
        while (!m_at) {
            const double left = deadlineMs - nowMs();
            if (left <= 0)
                break;
            m_seen.wait_for(lock, std::chrono::microseconds(qint64(left * 1000)));
        }
        return m_at;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_seen;
    std::optional<double> m_at;
};

struct Case
{
    QString id;  // "wav"
    QString name;  // "WAV 1 s"
    QString deviceType;
    QString path;  // the file; for CD the cue sheet
    int track = 0;
    bool video = false;
    QString uri;  // for playbin
    QString mpvInput;  // for mpv
    QStringList mpvExtra;
    QString audioTarget;  // "le:20"
};

struct Sample
{
    double toAudio = 0;
    double toVideo = 0;
    double blocks = 0;
};

struct Series
{
    bench::Outcome outcome;
    std::vector<double> toAudio, toVideo, blocks;
    void add(const Sample &sample)
    {
        toAudio.push_back(sample.toAudio);
        toVideo.push_back(sample.toVideo);
        blocks.push_back(sample.blocks);
    }
};

constexpr double kPatienceMs = 10000;

// ---- Ours: the media control on the GStreamer device -----------------------

std::optional<Sample> openOurs(MciControl &control, Arrival &audio, Arrival &video, bool withVideo)
{
    audio.reset();
    video.reset();
    const double start = nowMs();
    control.setCommand(QStringLiteral("OPEN"));
    const double returned = nowMs();
    if (control.error() != 0) {
        std::fprintf(stderr, "open_to_play: OPEN failed with error %d\n", control.error());
        return std::nullopt;
    }
    const std::optional<double> heard = audio.waitUntil(returned + kPatienceMs);
    const std::optional<double> seen = withVideo ? video.waitUntil(returned + kPatienceMs) : heard;
    control.setCommand(QStringLiteral("CLOSE"));
    if (!heard || !seen) {
        std::fprintf(stderr, "open_to_play: no first buffer reached the sinks\n");
        return std::nullopt;
    }
    return Sample {*heard - start, *seen - start, returned - start};
}

Series measureOurs(const Case &c, const mci::GstDevice::Options &options, int runs,
                   Sample *firstOpen)
{
    Arrival audio, video;
    mci::gst::Probes probes;
    probes.firstAudioBuffer = [&audio] { audio.mark(); };
    probes.firstVideoFrame = [&video] { video.mark(); };
    auto device = std::make_unique<mci::GstDevice>(options);
    device->setProbes(std::move(probes));
    MciControl control(std::move(device));
    control.setDeviceType(c.deviceType);
    control.setFileName(c.path);
    if (c.track)
        control.setTrack(c.track);

    Series series;
    const std::optional<Sample> warmUp = openOurs(control, audio, video, c.video);
    if (!warmUp) {
        series.outcome = {QStringLiteral("failed"), QStringLiteral("OPEN failed")};
        return series;
    }
    *firstOpen = *warmUp;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Sample> sample = openOurs(control, audio, video, c.video);
        if (!sample) {
            series.outcome = {QStringLiteral("failed"), QStringLiteral("OPEN failed")};
            return series;
        }
        series.add(*sample);
    }
    return series;
}

// The first MIDI "OPEN" of the process, with its own device, made when the
// program's splash would hand over to the main window (1.25 s after start):
// the event loop runs meanwhile, as it does under the splash.
void measureFirstMidiOpen(const Case &c, const mci::GstDevice::Options &options, double startedMs,
                          bench::Rows &rows)
{
    constexpr double kSplashMs = 1250;
    QEventLoop splash;
    QTimer::singleShot(std::max(0, int(startedMs + kSplashMs - nowMs())), &splash,
                       &QEventLoop::quit);
    splash.exec();
    Sample first;
    const Series once = measureOurs(c, options, 0, &first);
    const QString label = QStringLiteral("First OPEN after start -> first audio buffer, ") + c.name;
    const QString id = QStringLiteral("open.first.") + c.id;
    if (!once.outcome.ok()) {
        rows.rowNotMeasured(id, label, QStringLiteral("ms"), once.outcome.status, once.outcome.why,
                            QStringLiteral("le:30"));
        return;
    }
    rows.row(id, label, QStringLiteral("ms"), bench::summarize({first.toAudio}),
             QStringLiteral("le:30"));
    rows.row(QStringLiteral("block.first.") + c.id,
             QStringLiteral("First OPEN after start blocks the caller, ") + c.name,
             QStringLiteral("ms"), bench::summarize({first.blocks}));
    std::printf("%s: first OPEN after start -> first audio buffer %.1f ms (blocked %.1f ms)\n",
                qPrintable(c.name), first.toAudio, first.blocks);
}

// ---- A plain playbin in this process ---------------------------------------

GstPadProbeReturn markArrival(GstPad *, GstPadProbeInfo *, gpointer arrival)
{
    static_cast<Arrival *>(arrival)->mark();
    return GST_PAD_PROBE_REMOVE;
}

GstElement *probedFakeSink(Arrival *arrival)
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    GstPad *pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad,
                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                      markArrival, arrival, nullptr);
    gst_object_unref(pad);
    return sink;
}

std::optional<Sample> openPlaybin(const Case &c)
{
    Arrival audio, video;
    const double start = nowMs();
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin)
        return std::nullopt;
    g_object_set(playbin, "uri", c.uri.toUtf8().constData(), "audio-sink", probedFakeSink(&audio),
                 "video-sink", probedFakeSink(&video), nullptr);
    const GstStateChangeReturn change = gst_element_set_state(playbin, GST_STATE_PAUSED);
    const double returned = nowMs();
    std::optional<double> heard, seen;
    if (change != GST_STATE_CHANGE_FAILURE) {
        heard = audio.waitUntil(returned + kPatienceMs);
        seen = c.video ? video.waitUntil(returned + kPatienceMs) : heard;
    }
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    if (!heard || !seen)
        return std::nullopt;
    return Sample {*heard - start, *seen - start, returned - start};
}

Series measurePlaybin(const Case &c, int runs)
{
    Series series;
    for (int i = 0; i <= runs; ++i) {  // the first one warms up
        const std::optional<Sample> sample = openPlaybin(c);
        if (!sample) {
            series.outcome = {QStringLiteral("failed"), QStringLiteral("no first buffer")};
            return series;
        }
        if (i > 0)
            series.add(*sample);
    }
    return series;
}

// ---- Whole processes: gst-launch-1.0 and mpv --------------------------------

struct ProcessPlan
{
    QString program;
    QStringList args;
    QStringList env;
    std::vector<std::string> audioMarks;  // any of them
    std::vector<std::string> videoMarks;
};

bool hasAny(const std::string &line, const std::vector<std::string> &marks)
{
    for (const std::string &mark : marks) {
        if (line.find(mark) != std::string::npos)
            return true;
    }
    return false;
}

// From the process start to the lines that mark the first buffers.
std::optional<Sample> runProcess(const ProcessPlan &plan, bool withVideo, std::string *why)
{
    bench::Child child;
    if (!child.start(plan.program, plan.args, plan.env)) {
        *why = "cannot start";
        return std::nullopt;
    }
    const double deadline = nowMs() + kPatienceMs;
    std::optional<double> heard, seen;
    while (!(heard && (seen || !withVideo))) {
        const std::optional<bench::Child::Line> line = child.nextLine(deadline);
        if (!line)
            break;
        if (!heard && hasAny(line->text, plan.audioMarks))
            heard = line->atMs;
        if (withVideo && !seen && hasAny(line->text, plan.videoMarks))
            seen = line->atMs;
    }
    child.signalGroup(SIGKILL);
    child.waitExit(nowMs() + 5000);
    if (!heard || (withVideo && !seen)) {
        *why = heard ? "showed no picture" : "played no sound";
        const std::string &said = child.transcript();
        std::fprintf(stderr, "open_to_play: %s %s; its output ended with:\n%s\n",
                     qPrintable(plan.program), why->c_str(),
                     said.substr(said.size() > 1500 ? said.size() - 1500 : 0).c_str());
        return std::nullopt;
    }
    return Sample {*heard - child.startedAtMs(), (withVideo ? *seen : *heard) - child.startedAtMs(),
                   0};
}

Series measureProcess(const ProcessPlan &plan, bool withVideo, int runs)
{
    Series series;
    if (plan.program.isEmpty()) {
        series.outcome = {QStringLiteral("missing"), QStringLiteral("not installed")};
        return series;
    }
    for (int i = 0; i <= runs; ++i) {  // the first one warms up the file cache
        std::string why;
        const std::optional<Sample> sample = runProcess(plan, withVideo, &why);
        if (!sample) {
            // A first run that never starts sound means the program cannot play it.
            series.outcome = {i == 0 ? QStringLiteral("n/a") : QStringLiteral("failed"),
                              QString::fromStdString(why)};
            return series;
        }
        if (i > 0)
            series.add(*sample);
    }
    return series;
}

ProcessPlan gstLaunchPlan(const Case &c, const QString &fluiddecDataDir)
{
    ProcessPlan plan;
    plan.program = bench::findProgram(QStringLiteral("gst-launch-1.0"));
    plan.args = {QStringLiteral("-v"), QStringLiteral("playbin"), QStringLiteral("uri=") + c.uri,
                 QStringLiteral("audio-sink=fakesink sync=true silent=false name=zorviaudio"),
                 QStringLiteral("video-sink=fakesink sync=true silent=false name=zorvivideo")};
    // cdparanoiasrc, ranked above cdiocddasrc, reads drives only, not cue images.
    plan.env = {QStringLiteral("GST_PLUGIN_FEATURE_RANK=cdparanoiasrc:NONE")};
    if (!fluiddecDataDir.isEmpty())
        plan.env << QStringLiteral("XDG_DATA_DIRS=") + fluiddecDataDir;
    // A sink's first buffer is its preroll buffer; the events before it say
    // "event". gst-launch reads the message when it prints it, so by then it
    // may already tell of the next buffer ("chain").
    plan.audioMarks = {"zorviaudio: last-message = preroll", "zorviaudio: last-message = chain"};
    plan.videoMarks = {"zorvivideo: last-message = preroll", "zorvivideo: last-message = chain"};
    return plan;
}

ProcessPlan mpvPlan(const Case &c)
{
    ProcessPlan plan;
    plan.program = bench::findProgram(QStringLiteral("mpv"));
    plan.args = QStringList {QStringLiteral("--no-config"), QStringLiteral("--quiet"),
                             QStringLiteral("--msg-level=all=warn,cplayer=v"),
                             QStringLiteral("--ao=null"), QStringLiteral("--vo=null")}
        + c.mpvExtra + QStringList {c.mpvInput};
    plan.audioMarks = {"starting audio playback"};
    plan.videoMarks = {"first video frame after restart shown"};
    return plan;
}

// ---- Report ----------------------------------------------------------------

void printSeries(const char *what, const QString &kind, const Series &series, bool video)
{
    if (!series.outcome.ok()) {
        std::printf("  %-44s %s: %s\n", qPrintable(kind + u' ' + QLatin1String(what)),
                    qPrintable(series.outcome.status), qPrintable(series.outcome.why));
        return;
    }
    const bench::Stats a = bench::summarize(video ? series.toVideo : series.toAudio);
    std::printf("  %-44s median %8.2f ms   min %8.2f   max %8.2f\n",
                qPrintable(kind + u' ' + QLatin1String(what)), a.median, a.min, a.max);
}

void addComparison(bench::Rows &rows, const QString &rowId, const QString &label,
                   const Series &series, bool video,
                   const QString &ratioTarget = QStringLiteral("-"))
{
    if (!series.outcome.ok())
        rows.comparisonNotMeasured(rowId, label, series.outcome.status, series.outcome.why,
                                   ratioTarget);
    else
        rows.comparison(rowId, label, bench::summarize(video ? series.toVideo : series.toAudio),
                        ratioTarget);
}

}  // namespace

int main(int argc, char **argv)
{
    // playbin picks cdparanoiasrc for cdda:// first, which reads drives only;
    // GStreamer reads this when it starts (the gst-launch runs get it too).
    qputenv("GST_PLUGIN_FEATURE_RANK", "cdparanoiasrc:NONE");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Measured opens per medium and program."),
                                        QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption fakeOption(QStringLiteral("fake-sinks"),
                                        QStringLiteral("Sound to fakesink sync=true."));
    const QCommandLineOption kindsOption(QStringLiteral("kinds"),
                                         QStringLiteral("wav,mid,avi,cd (all)."),
                                         QStringLiteral("LIST"), QStringLiteral("wav,mid,avi,cd"));
    parser.addOptions({runsOption, bench::mediaOption(), bench::rowsOption(), fakeOption,
                       kindsOption, bench::soundfontOption(), bench::tagOption()});
    parser.process(app);
    const QStringList kinds = parser.value(kindsOption).split(u',');
    bool ok = false;
    const int runs = parser.value(runsOption).toInt(&ok);
    if (!ok || runs < 1) {
        std::fprintf(stderr, "open_to_play: --runs needs a positive number\n");
        return 2;
    }

    QTemporaryDir scratch;
    mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
    options.fakeSinks = options.fakeSinks || parser.isSet(fakeOption);
    QString fluiddecDataDir;
    if (parser.isSet(bench::soundfontOption())) {
        options.soundfont = parser.value(bench::soundfontOption());
        // GLib reads XDG_DATA_DIRS once: set before any fluiddec looks.
        fluiddecDataDir = bench::fluiddecDataDir(options.soundfont, scratch.path());
        qputenv("XDG_DATA_DIRS", QFile::encodeName(fluiddecDataDir));
    }
    const double started = nowMs();
    mci::GstDevice::preloadSoundfont(options.soundfont);

    const bench::Media media = bench::mediaFromOptions(parser, scratch.path());
    options.cdDevice = media.cue;
    // Spaces and non-ASCII characters in a path are percent-encoded, as a URI needs.
    const auto fileUri = [](const QString &path) {
        gchar *uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
        const QString text = QString::fromUtf8(uri);
        g_free(uri);
        return text;
    };
    const QString trackText = QString::number(media.cdTrack);
    const QString cdUri = QStringLiteral("cdda://")
        + QString::fromLatin1(QUrl::toPercentEncoding(media.cue, "/")) + u'#' + trackText;
    const std::vector<Case> cases = {
        {QStringLiteral("wav"),
         QStringLiteral("WAV 1 s"),
         QStringLiteral("WAVEAUDIO"),
         media.shortWav,
         0,
         false,
         fileUri(media.shortWav),
         media.shortWav,
         {},
         QStringLiteral("le:20")},
        {QStringLiteral("mid"),
         QStringLiteral("MIDI 1 s"),
         QStringLiteral("SEQUENCER"),
         media.shortMid,
         0,
         false,
         fileUri(media.shortMid),
         media.shortMid,
         {},
         QStringLiteral("le:30")},
        {QStringLiteral("avi"),
         QStringLiteral("AVI 1 s"),
         QStringLiteral("AVIVideo"),
         media.shortAvi,
         0,
         true,
         fileUri(media.shortAvi),
         media.shortAvi,
         {},
         QStringLiteral("-")},
        {QStringLiteral("cd"),
         QStringLiteral("CD image track ") + trackText,
         QStringLiteral("CDAudio"),
         media.cue,
         media.cdTrack,
         false,
         cdUri,
         QStringLiteral("cdda://") + trackText,
         {QStringLiteral("--cdrom-device=") + media.cue},
         QStringLiteral("le:50")},
    };

    const QString sinkText = options.fakeSinks ? QStringLiteral("fakesink sync=true")
                                               : QStringLiteral("autoaudiosink");
    std::printf("open_to_play: %d runs per medium and program, our sound to %s\n", runs,
                qPrintable(sinkText));
    bench::Rows rows(parser.value(bench::rowsOption()), parser.value(bench::tagOption()));
    const QString playbinLabel = QStringLiteral("plain playbin, in-process");
    const QString gstLabel = QStringLiteral("gst-launch-1.0 playbin, process*");
    const QString mpvLabel = QStringLiteral("mpv, process*");
    bool allOk = true;
    std::vector<std::pair<const Case *, Series>> blocking;
    for (const Case &c : cases) {
        if (c.id == u"mid" && kinds.contains(c.id))
            measureFirstMidiOpen(c, options, started, rows);
    }
    for (const Case &c : cases) {
        if (!kinds.contains(c.id))
            continue;
        Sample first;
        const Series ours = measureOurs(c, options, runs, &first);
        const Series playbin = measurePlaybin(c, runs);
        const Series gstLaunch = measureProcess(gstLaunchPlan(c, fluiddecDataDir), c.video, runs);
        const Series mpv = measureProcess(mpvPlan(c), c.video, runs);
        allOk = allOk && ours.outcome.ok() && playbin.outcome.ok()
            && gstLaunch.outcome.status != u"failed";

        std::printf("%s (first OPEN blocked %.1f ms)\n", qPrintable(c.name), first.blocks);
        for (bool video : c.video ? std::vector<bool> {false, true} : std::vector<bool> {false}) {
            const char *what = video ? "-> first video frame" : "-> first audio buffer";
            printSeries(what, QStringLiteral("ours:   OPEN"), ours, video);
            printSeries(what, QStringLiteral("playbin:    "), playbin, video);
            printSeries(what, QStringLiteral("gst-launch: "), gstLaunch, video);
            printSeries(what, QStringLiteral("mpv:        "), mpv, video);

            const QString id
                = QStringLiteral("open.") + c.id + (video ? QStringLiteral(".video") : QString());
            const QString label
                = (video ? QStringLiteral("OPEN -> preroll frame at the video sink, ")
                         : QStringLiteral("OPEN -> preroll buffer at the sink, "))
                + c.name;
            const QString target = video ? QStringLiteral("le:60") : c.audioTarget;
            if (ours.outcome.ok())
                rows.row(id, label, QStringLiteral("ms"),
                         bench::summarize(video ? ours.toVideo : ours.toAudio), target);
            else
                rows.rowNotMeasured(id, label, QStringLiteral("ms"), ours.outcome.status,
                                    ours.outcome.why, target);
            // The plain playbin's fluiddec loads the soundfont at every open; ours keeps it.
            addComparison(rows, id, playbinLabel, playbin, video,
                          c.id == u"mid" ? QStringLiteral("le:0.25") : QStringLiteral("-"));
            addComparison(rows, id, gstLabel, gstLaunch, video);
            addComparison(rows, id, mpvLabel, mpv, video);
        }
        blocking.emplace_back(&c, ours);
    }
    for (const auto &[c, ours] : blocking) {
        const QString id = QStringLiteral("block.") + c->id;
        const QString label = QStringLiteral("OPEN blocks the caller, ") + c->name;
        if (ours.outcome.ok())
            rows.row(id, label, QStringLiteral("ms"), bench::summarize(ours.blocks));
        else
            rows.rowNotMeasured(id, label, QStringLiteral("ms"), ours.outcome.status,
                                ours.outcome.why);
    }
    const QString oursSound = options.fakeSinks
        ? QStringLiteral("ours to fakesink sync=true (ZORVI_FAKE_SINKS=1 or --fake-sinks)")
        : QStringLiteral("ours to autoaudiosink, a real sound output, while the comparisons sound "
                         "to fake sinks");
    rows.note(
        QStringLiteral("Sound: ") + oursSound
        + QStringLiteral(
            "; playbin and gst-launch "
            "audio-sink=fakesink sync=true (video-sink the same for the open rows); mpv --ao=null "
            "(--vo=null for the open rows). First buffers: ours and plain playbin at the sinks' "
            "pads; gst-launch -v fakesink's first preroll/chain message; mpv -v 'starting audio "
            "playback' / 'first video frame after restart shown'."));
    rows.note(QStringLiteral(
        "process* = a whole process: its figure includes process start, GStreamer or "
        "FFmpeg start-up and, for MIDI, the soundfont load."));
    rows.note(QStringLiteral(
        "Each open row: one warm-up open first (plugins, soundfont preload), then the runs. "
        "CD comparisons use cdda://, with cdparanoiasrc ranked out "
        "(GST_PLUGIN_FEATURE_RANK=cdparanoiasrc:NONE) so that cdiocddasrc reads the cue image."));
    return allOk ? 0 : 1;
}

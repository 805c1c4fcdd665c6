// How loud MIDI is heard: the real zorvi binary plays a tune into a private
// PulseAudio server (tests/fixtures/soundserver.h: a null sink with
// norewinds=1, the default), next to gst-launch-1.0 playbin (fluiddec) on
// the same sink. The sink's monitor is recorded with parec, stereo float as
// the sink holds it; from the first heard sample on, `seconds` of it (the
// tune's own length where that is shorter) go through ffmpeg's ebur128
// filter with true peak:
//
//   integrated loudness  EBU R128 I, in LUFS;
//   true peak            in dBTP;
//   short-term step      the largest change of the short-term loudness (S,
//                        a 3 s window, every 100 ms) within one second, from
//                        3 s after the first sound on: a level that moves
//                        once the tune is heard shows here, and so do the
//                        tune's own dynamics (gst-launch's figure, whose
//                        level never moves, shows how much);
//   level move           the same of the difference between our short-term
//                        loudness and that of FluidSynth's own file player
//                        rendering the file at a fixed level (the same
//                        synthesizer and soundfont as ours, before our
//                        level), frame by frame from the first sound of
//                        each: how far our level moved, the tune's own
//                        dynamics cancelled. The same against gst-launch's
//                        recording is shown beside it, and how far
//                        gst-launch's own rendering alone moves against
//                        FluidSynth's: fluiddec renders some tunes
//                        differently, by up to a few tenths of an LU within
//                        a second, which that measure would count as ours.
//
// The tunes: three General MIDI tunes shipped by a Debian game
// (planetblupi-music-midi), measured over their first `seconds` and again
// over their first `whole-seconds` (music003 is a two-minute piece whose
// first 20 s are a quiet opening), and the MIDI files of the run's media.
//
//   loudness --zorvi PATH [--media DIR] [--rows FILE] [--soundfont PATH]
//            [--seconds S] [--whole-seconds S] [--runs N]

#include "bench/common/benchconfig.h"
#include "bench/common/benchmedia.h"
#include "bench/common/benchprocess.h"
#include "bench/common/benchrows.h"
#include "bench/common/benchstats.h"
#include "media/gst/soundfontbank.h"
#include "tests/fixtures/soundserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using bench::nowMs;
using testmedia::SoundServer;

constexpr int kChannels = 2;
constexpr qint64 kFrameBytes = kChannels * qint64(sizeof(float));
constexpr float kSound = 1e-4f;  // the null sink's silence is exact zeros
constexpr double kStartPatienceMs = 30000;
constexpr double kStepFromSeconds = 3;  // a whole short-term window heard
constexpr double kGateLufs = -70;  // EBU R128's absolute gate
constexpr int kReferenceRate = 44100;  // as our synthesizer renders
const QString kGameFolder = QStringLiteral("/usr/share/planetblupi/music");

struct Tune
{
    QString id;
    QString name;
    QString path;
    double seconds;  // how much of it is measured
};

struct Player
{
    QString name;
    QString program;
    QString soundfont;  // ours: through its settings folder
    QString dataDir;  // gst-launch's fluiddec: through XDG_DATA_DIRS
    bool ours = false;
};

struct Loudness
{
    double integrated = 0;
    double truePeak = 0;
    std::map<int, double> shortTerm;  // by tenth of a second; silence left out
};

// The first frame with sound in the raw recording at `path`, looking on
// from frame `*scanned` (moved on to what has been read); -1 if none yet.
qint64 firstSound(const QString &path, qint64 *scanned)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(*scanned * kFrameBytes))
        return -1;
    const QByteArray bytes = file.read((file.size() / kFrameBytes - *scanned) * kFrameBytes);
    const auto *samples = reinterpret_cast<const float *>(bytes.constData());
    const qint64 count = bytes.size() / qint64(sizeof(float));
    for (qint64 i = 0; i < count; ++i) {
        if (std::fabs(samples[i]) >= kSound)
            return *scanned + i / kChannels;
    }
    *scanned += count / kChannels;
    return -1;
}

qint64 framesIn(const QString &path)
{
    return QFileInfo(path).size() / kFrameBytes;
}

// The largest change of a series of frames (by tenth of a second) within one
// second, from kStepFromSeconds on.
std::optional<double> largestStep(const std::map<int, double> &byTenth)
{
    std::optional<double> largest;
    for (const auto &[tenth, value] : byTenth) {
        const auto later = byTenth.find(tenth + 10);
        if (tenth >= kStepFromSeconds * 10 && later != byTenth.end())
            largest = std::max(largest.value_or(0.0), std::fabs(later->second - value));
    }
    return largest;
}

// Our short-term loudness less theirs, in the frames both have.
std::map<int, double> difference(const std::map<int, double> &ours,
                                 const std::map<int, double> &theirs)
{
    std::map<int, double> difference;
    for (const auto &[tenth, loudness] : ours) {
        if (const auto their = theirs.find(tenth); their != theirs.end())
            difference[tenth] = loudness - their->second;
    }
    return difference;
}

// The largest step of `a` less `b` into `moves`, when they share a second.
void addMove(std::vector<double> &moves, const std::map<int, double> &a,
             const std::map<int, double> &b)
{
    if (const std::optional<double> move = largestStep(difference(a, b)))
        moves.push_back(*move);
}

// ffmpeg's ebur128 over `seconds` of the raw recording (at `rate`) from frame `first`.
std::optional<Loudness> analyse(const QString &raw, qint64 first, double seconds, QString *why,
                                int rate = SoundServer::kRate)
{
    const QString ffmpeg = bench::findProgram(QStringLiteral("ffmpeg"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ffmpeg,
                  {QStringLiteral("-nostdin"),
                   QStringLiteral("-hide_banner"),
                   QStringLiteral("-nostats"),
                   QStringLiteral("-v"),
                   QStringLiteral("verbose"),
                   QStringLiteral("-f"),
                   QStringLiteral("f32le"),
                   QStringLiteral("-ar"),
                   QString::number(rate),
                   QStringLiteral("-ac"),
                   QString::number(kChannels),
                   QStringLiteral("-ss"),
                   QString::number(double(first) / rate, 'f', 6),
                   QStringLiteral("-t"),
                   QString::number(seconds, 'f', 3),
                   QStringLiteral("-i"),
                   raw,
                   QStringLiteral("-af"),
                   QStringLiteral("ebur128=peak=true:framelog=verbose"),
                   QStringLiteral("-f"),
                   QStringLiteral("null"),
                   QStringLiteral("-")});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        *why = QStringLiteral("ffmpeg failed");
        return std::nullopt;
    }
    const QString output = QString::fromUtf8(process.readAll());
    static const QRegularExpression frame(QStringLiteral(R"(t:\s*([\d.]+).*?S:\s*(-?[\d.]+))"));
    std::map<int, double> shortTerm;
    for (auto it = frame.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const double loudness = match.captured(2).toDouble();
        if (loudness >= kGateLufs)
            shortTerm[int(std::lround(match.captured(1).toDouble() * 10))] = loudness;
    }
    static const QRegularExpression summary(
        QStringLiteral(R"(Integrated loudness:\s*I:\s*(-?[\d.]+|-inf) LUFS)"
                       R"([\s\S]*True peak:\s*Peak:\s*(-?[\d.]+|-inf) dBFS)"));
    const QRegularExpressionMatch match = summary.match(output);
    if (!match.hasMatch()) {
        *why = QStringLiteral("no ebur128 summary from ffmpeg");
        return std::nullopt;
    }
    return Loudness {match.captured(1).toDouble(), match.captured(2).toDouble(), shortTerm};
}

struct FluidDelete
{
    void operator()(fluid_settings_t *settings) const { delete_fluid_settings(settings); }
    void operator()(fluid_synth_t *synth) const { delete_fluid_synth(synth); }
    void operator()(fluid_player_t *player) const { delete_fluid_player(player); }
};

// The loudness of `tune` as FluidSynth's own file player renders it with
// `soundfont` at its default settings, the file as it is: the tune's own
// dynamics at a level that never moves.
std::optional<Loudness> referenceLoudness(const Tune &tune, const QString &soundfont,
                                          const QString &scratch, QString *why)
{
    std::unique_ptr<fluid_settings_t, FluidDelete> settings(new_fluid_settings());
    fluid_settings_setnum(settings.get(), "synth.sample-rate", kReferenceRate);
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    std::unique_ptr<fluid_synth_t, FluidDelete> synth(new_fluid_synth(settings.get()));
    std::unique_ptr<fluid_player_t, FluidDelete> player(synth ? new_fluid_player(synth.get())
                                                              : nullptr);
    if (!player || fluid_synth_sfload(synth.get(), qPrintable(soundfont), 1) == FLUID_FAILED
        || fluid_player_add(player.get(), qPrintable(tune.path)) != FLUID_OK
        || fluid_player_play(player.get()) != FLUID_OK) {
        *why = QStringLiteral("FluidSynth cannot render the tune");
        return std::nullopt;
    }
    const QString raw = QDir(scratch).filePath(QStringLiteral("reference.raw"));
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = QStringLiteral("cannot write the reference");
        return std::nullopt;
    }
    constexpr int kChunkFrames = 441;
    std::vector<float> chunk(kChunkFrames * kChannels);
    qint64 frames = 0, first = -1;
    const auto measured = qint64((tune.seconds + 0.2) * kReferenceRate);
    while (first < 0 || frames < first + measured) {
        if (fluid_player_get_status(player.get()) == FLUID_PLAYER_DONE
            || frames > qint64(kStartPatienceMs / 1000 * kReferenceRate) + measured)
            break;  // the tune is shorter: what there is
        fluid_synth_write_float(synth.get(), kChunkFrames, chunk.data(), 0, kChannels, chunk.data(),
                                1, kChannels);
        for (int i = 0; first < 0 && i < int(chunk.size()); ++i) {
            if (std::fabs(chunk[size_t(i)]) >= kSound)
                first = frames + i / kChannels;
        }
        file.write(reinterpret_cast<const char *>(chunk.data()),
                   qint64(chunk.size() * sizeof(float)));
        frames += kChunkFrames;
    }
    file.close();
    if (first < 0) {
        *why = QStringLiteral("FluidSynth renders no sound of the tune");
        return std::nullopt;
    }
    return analyse(raw, first, tune.seconds, why, kReferenceRate);
}

class Bench
{
public:
    Bench(SoundServer &server, QString scratch) : m_server(server), m_scratch(std::move(scratch)) {}

    // `player` plays `tune` from its start: the loudness of what is heard.
    std::optional<Loudness> measure(const Player &player, const Tune &tune, QString *why)
    {
        const QString raw = QDir(m_scratch).filePath(QStringLiteral("heard.raw"));
        QFile::remove(raw);
        bench::Child parec;
        if (!parec.start(bench::findProgram(QStringLiteral("parec")),
                         {QStringLiteral("--server=") + m_server.address(),
                          QStringLiteral("--device=") + SoundServer::monitor(),
                          QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                          QStringLiteral("--rate=%1").arg(SoundServer::kRate),
                          QStringLiteral("--channels=%1").arg(kChannels),
                          QStringLiteral("--latency-msec=20"), raw})) {
            *why = QStringLiteral("parec did not start");
            return std::nullopt;
        }
        const std::optional<qint64> first = play(player, tune, raw, why);
        parec.signalGroup(SIGTERM);
        parec.waitExit(nowMs() + 2000);
        if (!first)
            return std::nullopt;
        return analyse(raw, *first, tune.seconds, why);
    }

private:
    // Plays until the recording at `raw` holds the tune's measured length
    // from its first sound on; that sound's frame.
    std::optional<qint64> play(const Player &player, const Tune &tune, const QString &raw,
                               QString *why)
    {
        const bench::Config config(player.soundfont);
        QStringList env = {QStringLiteral("PULSE_SERVER=") + m_server.address()};
        QStringList args = {tune.path};
        if (player.ours) {
            env << QStringLiteral("XDG_CONFIG_HOME=") + config.home()
                << QStringLiteral("QT_QPA_PLATFORM=offscreen");
        } else {
            args = {QStringLiteral("-q"), QStringLiteral("playbin"),
                    QStringLiteral("uri=") + QUrl::fromLocalFile(tune.path).toString(),
                    QStringLiteral("video-sink=fakesink")};
            if (!player.dataDir.isEmpty())
                env << QStringLiteral("XDG_DATA_DIRS=") + player.dataDir;
        }
        bench::Child child;
        if (!child.start(player.program, args, env, {QStringLiteral("ZORVI_FAKE_SINKS")})) {
            *why = QStringLiteral("cannot start");
            return std::nullopt;
        }
        qint64 scanned = 0, first = -1;
        const double startDeadline = nowMs() + kStartPatienceMs;
        while (first < 0 && nowMs() < startDeadline && !child.pollExit()) {
            child.drainUntil(nowMs() + 20);
            first = firstSound(raw, &scanned);
        }
        const qint64 want = first + qint64((tune.seconds + 0.2) * SoundServer::kRate);
        const double endDeadline = nowMs() + tune.seconds * 1000 + 10000;
        // The monitor records on after a program that has ended: silence.
        while (first >= 0 && framesIn(raw) < want && nowMs() < endDeadline) {
            if (child.pollExit())
                QThread::msleep(50);
            else
                child.drainUntil(nowMs() + 50);
        }
        const bool ended = child.exited();
        child.signalGroup(SIGTERM);
        child.waitExit(nowMs() + 5000);
        if (first < 0 || framesIn(raw) < want) {
            *why = first < 0 ? QStringLiteral("not heard") : QStringLiteral("heard too briefly");
            if (ended)
                *why += QStringLiteral(" (the program ended)");
            return std::nullopt;
        }
        return first;
    }

    SoundServer &m_server;
    QString m_scratch;
};

struct Series
{
    std::vector<double> integrated, truePeak, step;
    // Ours only: our level's largest move read against FluidSynth's own
    // render and against gst-launch's recording, and how far gst-launch's
    // rendering itself moves against FluidSynth's.
    std::vector<double> move, moveAgainstGst, gstAgainstFluidSynth;
    QString failure;
};

void addOurRow(bench::Rows &rows, const QString &id, const QString &label, const QString &unit,
               const Series &ours, const std::vector<double> Series::*figure, const QString &target)
{
    if ((ours.*figure).empty())
        rows.rowNotMeasured(
            id, label, unit, QStringLiteral("failed"),
            ours.failure.isEmpty() ? QStringLiteral("no measurement") : ours.failure, target);
    else
        rows.row(id, label, unit, bench::summarize(ours.*figure), target);
    std::printf("%-100s %7.1f %s\n", qPrintable(label), bench::summarize(ours.*figure).median,
                qPrintable(unit));
}

void addRow(bench::Rows &rows, const QString &id, const QString &label, const QString &unit,
            const Series &ours, const std::vector<double> Series::*figure, const Series &theirs,
            const QString &theirName, const QString &target = QStringLiteral("-"))
{
    addOurRow(rows, id, label, unit, ours, figure, target);
    if ((theirs.*figure).empty())
        rows.comparisonNotMeasured(id, theirName, QStringLiteral("failed"),
                                   theirs.failure.isEmpty() ? QStringLiteral("no measurement")
                                                            : theirs.failure);
    else
        rows.comparison(id, theirName, bench::summarize(theirs.*figure));
    std::printf("  %-98s %7.1f %s\n", qPrintable(theirName),
                bench::summarize(theirs.*figure).median, qPrintable(unit));
}

// The run's loudness into `series`; its short-term series stays in `*last`.
void record(Series &series, const std::optional<Loudness> &loudness, const QString &why,
            std::map<int, double> *last)
{
    last->clear();
    if (!loudness) {
        series.failure = why;
        return;
    }
    *last = loudness->shortTerm;
    series.integrated.push_back(loudness->integrated);
    series.truePeak.push_back(loudness->truePeak);
    if (const std::optional<double> step = largestStep(loudness->shortTerm))
        series.step.push_back(*step);
}

// The game tunes twice: their first `seconds`, and their first
// `wholeSeconds`, which for a tune that opens quietly is nearer the level
// of the entry as a whole.
std::vector<Tune> tunes(const bench::Media &media, double seconds, double wholeSeconds)
{
    std::vector<Tune> all;
    for (const double length : {seconds, wholeSeconds}) {
        for (const char *number : {"000", "003", "007"}) {
            const QString path
                = QDir(kGameFolder)
                      .filePath(QStringLiteral("music%1.mid").arg(QLatin1String(number)));
            const QString id = QStringLiteral("blupi") + QLatin1String(number)
                + (length == seconds ? QString() : QStringLiteral(".%1s").arg(length));
            all.push_back({id,
                           QStringLiteral("planetblupi music%1 (%2 s)")
                               .arg(QLatin1String(number))
                               .arg(length),
                           path, length});
        }
        if (wholeSeconds <= seconds)
            break;
    }
    const double longSeconds = std::min<double>(seconds, media.longSeconds);
    all.push_back({QStringLiteral("long"), QStringLiteral("our long tune (%1 s)").arg(longSeconds),
                   media.longMid, longSeconds});
    all.push_back(
        {QStringLiteral("short"), QStringLiteral("our short tune (1 s)"), media.shortMid, 1.0});
    return all;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption zorviOption = bench::zorviOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Seconds of each tune (14)."),
                                           QStringLiteral("S"), QStringLiteral("14"));
    const QCommandLineOption wholeOption(
        QStringLiteral("whole-seconds"),
        QStringLiteral(
            "Seconds of each game tune in its second, longer measurement (60; 0: none)."),
        QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Plays of each tune per program (1)."),
                                        QStringLiteral("N"), QStringLiteral("1"));
    parser.addOptions({zorviOption, secondsOption, wholeOption, runsOption, bench::mediaOption(),
                       bench::rowsOption(), bench::soundfontOption()});
    parser.process(app);
    const QString zorvi = parser.value(zorviOption);
    if (zorvi.isEmpty() || !QFile::exists(zorvi)) {
        std::fprintf(stderr, "loudness: --zorvi must name the program\n");
        return 2;
    }
    const double seconds = std::max(1.0, parser.value(secondsOption).toDouble());
    const double wholeSeconds = parser.value(wholeOption).toDouble();
    const int runs = std::max(1, parser.value(runsOption).toInt());
    bench::Rows rows(parser.value(bench::rowsOption()));
    QTemporaryDir scratch;
    const bench::Media media = bench::mediaFromOptions(parser, scratch.path());
    const QString soundfont = parser.value(bench::soundfontOption());

    for (const char *program : {"parec", "ffmpeg"}) {
        if (bench::findProgram(QLatin1String(program)).isEmpty()) {
            rows.note(QStringLiteral("Loudness rows: not measured, %1 is not installed")
                          .arg(QLatin1String(program)));
            return 0;
        }
    }
    SoundServer server;
    QString why;
    if (!server.start(&why)) {
        rows.note(QStringLiteral("Loudness rows: not measured, no private PulseAudio server (")
                  + why + u')');
        return 0;
    }
    Bench bench(server, scratch.path());
    const Player ours {QStringLiteral("zorvi"), zorvi, soundfont, {}, true};
    const Player gst {QStringLiteral("gst-launch-1.0 playbin (fluiddec)"),
                      bench::findProgram(QStringLiteral("gst-launch-1.0")),
                      {},
                      soundfont.isEmpty() ? QString()
                                          : bench::fluiddecDataDir(soundfont, scratch.path()),
                      false};

    const QString referenceSoundfont
        = soundfont.isEmpty() ? QString::fromLatin1(mci::gst::kDefaultSoundfont) : soundfont;
    for (const Tune &tune : tunes(media, seconds, wholeSeconds)) {
        Series our, their;
        if (!QFile::exists(tune.path)) {
            our.failure = their.failure
                = QStringLiteral("%1 is missing (planetblupi-music-midi)").arg(tune.path);
        }
        QString referenceWhy;
        const std::optional<Loudness> reference = our.failure.isEmpty()
            ? referenceLoudness(tune, referenceSoundfont, scratch.path(), &referenceWhy)
            : std::nullopt;
        const std::map<int, double> referenceShortTerm
            = reference ? reference->shortTerm : std::map<int, double>();
        for (int run = 0; run < runs && our.failure.isEmpty(); ++run) {
            QString runWhy;
            std::map<int, double> ourShortTerm, theirShortTerm;
            record(our, bench.measure(ours, tune, &runWhy), runWhy, &ourShortTerm);
            if (gst.program.isEmpty())
                their.failure = QStringLiteral("gst-launch-1.0 is not installed");
            else
                record(their, bench.measure(gst, tune, &runWhy), runWhy, &theirShortTerm);
            addMove(our.move, ourShortTerm, referenceShortTerm);
            addMove(our.moveAgainstGst, ourShortTerm, theirShortTerm);
            addMove(our.gstAgainstFluidSynth, theirShortTerm, referenceShortTerm);
        }
        if (!reference && our.failure.isEmpty())
            our.failure = referenceWhy;
        const QString id = QStringLiteral("loud.") + tune.id;
        addRow(rows, id, QStringLiteral("Integrated loudness, ") + tune.name,
               QStringLiteral("LUFS"), our, &Series::integrated, their, gst.name,
               QStringLiteral("in:-18:-13"));
        addRow(rows, id + QStringLiteral(".peak"), QStringLiteral("  True peak, ") + tune.name,
               QStringLiteral("dBTP"), our, &Series::truePeak, their, gst.name,
               QStringLiteral("maxle:-1"));
        if (tune.seconds >= kStepFromSeconds + 1) {
            addRow(rows, id + QStringLiteral(".step"),
                   QStringLiteral("  Largest short-term loudness step per second after 3 s, ")
                       + tune.name,
                   QStringLiteral("LU"), our, &Series::step, their, gst.name);
            addOurRow(rows, id + QStringLiteral(".move"),
                      QStringLiteral("  Our level's largest move per second after 3 s "
                                     "(short-term, less FluidSynth's own render), ")
                          + tune.name,
                      QStringLiteral("LU"), our, &Series::move, QStringLiteral("maxle:1"));
            addOurRow(rows, id + QStringLiteral(".move.gst"),
                      QStringLiteral("    the same, less gst-launch's recording, ") + tune.name,
                      QStringLiteral("LU"), our, &Series::moveAgainstGst, QStringLiteral("-"));
            addOurRow(rows, id + QStringLiteral(".gstmove"),
                      QStringLiteral("    gst-launch's own move so read (its recording less "
                                     "FluidSynth's render, both at fixed levels), ")
                          + tune.name,
                      QStringLiteral("LU"), our, &Series::gstAgainstFluidSynth,
                      QStringLiteral("-"));
        }
        std::fflush(stdout);
    }
    rows.note(
        QStringLiteral(
            "Loudness rows: %1 play(s) of each tune by each program, the zorvi binary (the file on "
            "its command line, a fresh settings folder) and gst-launch-1.0 playbin (fluiddec), "
            "into a private PulseAudio server's null sink (norewinds=1); the monitor recorded "
            "with parec as 48 kHz stereo float; from the first heard sample, the tune's measured "
            "length through ffmpeg's ebur128=peak=true (integrated loudness, true peak). Step: "
            "the largest change of the short-term loudness (3 s window, every 100 ms) within one "
            "second, from 3 s after the first sound, frames below -70 LUFS left out: the tune's "
            "own dynamics are in it. Our level's move: the same of our short-term loudness less "
            "that of FluidSynth's own file player rendering the file at a fixed level (default "
            "settings, the same soundfont), frame by frame, each from its first sound; beside it "
            "the same less gst-launch's recording, and gst-launch's recording less FluidSynth's "
            "render (fluiddec's rendering differs from FluidSynth's player: what that reading "
            "counts as ours). MIDI soundfont: %2.")
            .arg(runs)
            .arg(soundfont.isEmpty() ? QStringLiteral("each program's default") : soundfont));
    return 0;
}

// The gap between playlist entries: the real main window (offscreen) with
// the GStreamer device plays a playlist of three 1 s files round and round,
// advancing through the media control's Done event as the program does.
// For each change of entry it measures, on the streaming threads' clock:
//
//   played out      the device's played-out moment for entry n: the shared
//                   sound output has played the last of its sound;
//   first buffer    entry n + 1's preroll buffer reaches its appsink, inside
//                   "OPEN";
//   PLAY returned   the "PLAY" of entry n + 1 has returned.
//
// Neither is heard sound (bench/heard records that); they show how much of
// the heard gap the program's own work between entries takes. Alongside, every event the
// user-interface thread handles is timed (QApplication::notify), less the time spent inside the
// device's open(): the longest such event per entry shows whether anything but the synchronous
// "OPEN" holds the window up for more than a frame.
//
//   entry_gap [--runs N] [--media DIR] [--rows FILE]
//
// N changes of entry are measured for each of WAV, MIDI and AVI.

#include "bench/common/benchmedia.h"
#include "bench/common/benchprocess.h"
#include "bench/common/benchrows.h"
#include "bench/common/benchstats.h"
#include "media/gst/gstreamerdevice.h"
#include "media/gst/probes.h"
#include "media/mcicontrol.h"
#include "settings/settingsstore.h"
#include "tests/support/scriptedprompts.h"
#include "ui/main/frmzorvi.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using bench::nowMs;

// ---- Timing the user-interface thread --------------------------------------

struct SlowEvent
{
    double ms;
    QString what;
};

class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != thread() || m_depth > 0) {
            ++m_depth;
            const bool result = QApplication::notify(receiver, event);
            --m_depth;
            return result;
        }
        // Named before the delivery: the event may delete its receiver.
        const char *className = receiver->metaObject()->className();
        const QString objectName = receiver->objectName();
        const QEvent::Type type = event->type();
        ++m_depth;
        m_openMs = 0;
        const double start = nowMs();
        const bool result = QApplication::notify(receiver, event);
        const double ms = nowMs() - start - m_openMs;
        --m_depth;
        note(ms, className, objectName, type);
        return result;
    }

    // The device's open() ran for this long inside the current event.
    void addOpenTime(double ms) { m_openMs += ms; }
    // A new entry is opened: the longest event so far closes the last entry.
    void startEntry()
    {
        if (m_entryMax)
            m_entryMaxima.push_back(*m_entryMax);
        m_entryMax.reset();
    }
    const std::vector<double> &entryMaxima() const { return m_entryMaxima; }
    std::vector<SlowEvent> slowest() const { return m_slowest; }
    void clear()
    {
        m_entryMax.reset();
        m_entryMaxima.clear();
    }

private:
    void note(double ms, const char *className, const QString &objectName, QEvent::Type type)
    {
        m_entryMax = std::max(m_entryMax.value_or(0), ms);
        if (m_slowest.size() < 8 || ms > m_slowest.back().ms) {
            const QString what = QString::fromLatin1(className) + u' ' + objectName
                + QStringLiteral(" event ") + QString::number(int(type));
            m_slowest.push_back({ms, what});
            std::sort(m_slowest.begin(), m_slowest.end(),
                      [](const SlowEvent &a, const SlowEvent &b) { return a.ms > b.ms; });
            if (m_slowest.size() > 8)
                m_slowest.pop_back();
        }
    }

    int m_depth = 0;
    double m_openMs = 0;
    std::optional<double> m_entryMax;
    std::vector<double> m_entryMaxima;
    std::vector<SlowEvent> m_slowest;
};

TimingApplication *timingApp()
{
    return static_cast<TimingApplication *>(QCoreApplication::instance());
}

// ---- The moments of each change of entry -----------------------------------

class Moments
{
public:
    void playedOut()
    {
        const double now = nowMs();
        std::lock_guard lock(m_mutex);
        m_playedOut = now;
    }
    void firstBuffer()
    {
        const double now = nowMs();
        std::lock_guard lock(m_mutex);
        if (m_playedOut)
            m_gaps.push_back(now - *m_playedOut);
    }
    void playReturned()
    {
        const double now = nowMs();
        std::lock_guard lock(m_mutex);
        if (m_playedOut)
            m_toPlay.push_back(now - *m_playedOut);
        m_playedOut.reset();
    }
    size_t count()
    {
        std::lock_guard lock(m_mutex);
        return std::min(m_gaps.size(), m_toPlay.size());
    }
    std::vector<double> gaps()
    {
        std::lock_guard lock(m_mutex);
        return m_gaps;
    }
    std::vector<double> toPlay()
    {
        std::lock_guard lock(m_mutex);
        return m_toPlay;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_playedOut.reset();
        m_gaps.clear();
        m_toPlay.clear();
    }

private:
    std::mutex m_mutex;
    std::optional<double> m_playedOut;
    std::vector<double> m_gaps, m_toPlay;
};

// The GStreamer device, with the time of each open() and play() noted.
class TimedDevice : public mci::MciDevice
{
public:
    TimedDevice(std::unique_ptr<mci::GstDevice> inner, Moments &moments)
        : m_inner(std::move(inner)), m_moments(moments)
    {
        connect(m_inner.get(), &mci::MciDevice::playEnded, this, &mci::MciDevice::playEnded);
        connect(m_inner.get(), &mci::MciDevice::playFailed, this, &mci::MciDevice::playFailed);
    }

    int open(const QString &deviceType, const QString &fileName) override
    {
        timingApp()->startEntry();
        const double start = nowMs();
        const int error = m_inner->open(deviceType, fileName);
        timingApp()->addOpenTime(nowMs() - start);
        return error;
    }
    int play() override
    {
        const int error = m_inner->play();
        m_moments.playReturned();
        return error;
    }
    int pause() override { return m_inner->pause(); }
    int stop() override { return m_inner->stop(); }
    int close() override { return m_inner->close(); }
    int mode() const override { return m_inner->mode(); }
    qint32 length() const override { return m_inner->length(); }
    qint32 position() const override { return m_inner->position(); }
    int setTrack(qint32 track) override { return m_inner->setTrack(track); }
    qint32 trackLength(qint32 track) const override { return m_inner->trackLength(track); }
    qint32 trackPosition(qint32 track) const override { return m_inner->trackPosition(track); }

private:
    std::unique_ptr<mci::GstDevice> m_inner;
    Moments &m_moments;
};

// ---- A playlist played round ------------------------------------------------

struct Phase
{
    QString id;
    QString name;
    QString source;
    QString extension;
};

bool playRound(FRMZORVI &frm, Moments &moments, const QString &folder, const Phase &phase,
               int changes)
{
    frm.state.clearPlaylist();
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("entry%1").arg(i) + phase.extension;
        const QString path = QDir(folder).filePath(name);
        QFile::remove(path);
        if (!QFile::copy(phase.source, path))
            qFatal("Cannot copy %s", qPrintable(phase.source));
        frm.state.appendEntry(path, name);
    }
    frm.LBLNUM->setText(QStringLiteral("0"));
    moments.clear();
    timingApp()->clear();
    frm.MNUPLAYING_Click();

    QEventLoop loop;
    QTimer check;
    const double deadline = nowMs() + changes * 3000.0 + 10000;
    bool done = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (moments.count() >= size_t(changes))
            done = true;
        if (done || nowMs() > deadline)
            loop.quit();
    });
    check.start(20);
    loop.exec();
    frm.MNUSTOP_Click();
    timingApp()->startEntry();  // closes the last entry's record
    QCoreApplication::processEvents();
    return done;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Changes of entry per kind."),
                                        QStringLiteral("N"), QStringLiteral("20"));
    parser.addOptions({runsOption, bench::mediaOption(), bench::rowsOption()});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QTemporaryDir scratch;
    const bench::Media media = bench::mediaFromOptions(parser, scratch.path());

    const mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
    mci::GstDevice::preloadSoundfont(options.soundfont);
    Moments moments;
    mci::gst::Probes probes;
    probes.playedOut = [&moments] { moments.playedOut(); };
    probes.firstAudioBuffer = [&moments] { moments.firstBuffer(); };
    auto gst = std::make_unique<mci::GstDevice>(options);
    gst->setProbes(std::move(probes));
    SettingsStore store(scratch.filePath(QStringLiteral("config")));
    ScriptedPrompts prompts;
    FRMZORVI frm(std::make_unique<TimedDevice>(std::move(gst), moments), store, prompts);
    frm.show();
    // The window's first paint belongs to start-up, not to playing.
    const double settled = nowMs() + 300;
    while (nowMs() < settled)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const std::vector<Phase> phases = {
        {QStringLiteral("wav"), QStringLiteral("three 1 s WAVs"), media.shortWav,
         QStringLiteral(".wav")},
        {QStringLiteral("mid"), QStringLiteral("three 1 s MIDIs"), media.shortMid,
         QStringLiteral(".mid")},
        {QStringLiteral("avi"), QStringLiteral("three 1 s AVIs"), media.shortAvi,
         QStringLiteral(".avi")},
    };
    bench::Rows rows(parser.value(bench::rowsOption()));
    std::vector<double> entryMaxima;
    bool allOk = true;
    std::printf("entry_gap: %d changes of entry per playlist, sound to %s\n", runs,
                options.fakeSinks ? "fakesink sync=true" : "autoaudiosink");
    for (const Phase &phase : phases) {
        const bool ok = playRound(frm, moments, scratch.path(), phase, runs);
        allOk = allOk && ok;
        const bench::Stats gap = bench::summarize(moments.gaps());
        const bench::Stats toPlay = bench::summarize(moments.toPlay());
        std::printf(
            "%-16s played out -> first buffer  median %7.2f ms  min %7.2f  max %7.2f  (%d)\n",
            qPrintable(phase.name), gap.median, gap.min, gap.max, gap.n);
        std::printf("%-16s played out -> PLAY returned median %7.2f ms  min %7.2f  max %7.2f\n", "",
                    toPlay.median, toPlay.min, toPlay.max);
        const QString target = phase.id == u"avi" ? QStringLiteral("-") : QStringLiteral("le:50");
        const QString id = QStringLiteral("gap.") + phase.id;
        if (ok) {
            rows.row(id,
                     QStringLiteral("End of stream -> next preroll buffer at the sink, ")
                         + phase.name,
                     QStringLiteral("ms"), gap, target);
            rows.row(id + QStringLiteral(".play"),
                     QStringLiteral("  end of stream -> next PLAY returned, ") + phase.name,
                     QStringLiteral("ms"), toPlay);
        } else {
            rows.rowNotMeasured(id,
                                QStringLiteral("End of stream -> next preroll buffer at the sink, ")
                                    + phase.name,
                                QStringLiteral("ms"), QStringLiteral("failed"),
                                QStringLiteral("the playlist did not advance"), target);
        }
        const std::vector<double> &maxima = timingApp()->entryMaxima();
        entryMaxima.insert(entryMaxima.end(), maxima.begin(), maxima.end());
    }
    rows.row(QStringLiteral("ui.stall"),
             QStringLiteral("UI thread: longest event outside OPEN, per entry"),
             QStringLiteral("ms"), bench::summarize(entryMaxima), QStringLiteral("maxle:16"));
    std::printf("The longest events on the user-interface thread, less the time inside OPEN:\n");
    for (const SlowEvent &slow : timingApp()->slowest())
        std::printf("  %8.2f ms  %s\n", slow.ms, qPrintable(slow.what));
    rows.note(QStringLiteral(
        "Gap rows: the real main window (offscreen) and GStreamer device, a playlist of three 1 s "
        "files played round through Done; the clock starts when the device reports the entry "
        "played out (the shared output has played its last sound) and stops when the next "
        "entry's preroll buffer reaches its appsink inside OPEN, or when its PLAY returns. "
        "Nothing here is heard: the heard rows measure sound. The AVI rows have no target."));
    rows.note(QStringLiteral(
        "UI-thread row: every event the window's thread handles during the gap runs, timed in "
        "QApplication::notify less the time inside the device's open(); the longest per "
        "entry; the target bounds the maximum (one 16 ms frame)."));
    return allOk ? 0 : 1;
}

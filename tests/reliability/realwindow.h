#pragma once

#include "media/gst/gstreamerdevice.h"
#include "media/mcicontrol.h"
#include "player/module1.h"
#include "settings/settingsstore.h"
#include "tests/support/scriptedprompts.h"
#include "ui/main/frmzorvi.h"
#include "ui/mmcontrol/mmcontrol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

// The real main window on the real GStreamer device, its sound going to
// fakesinks that keep real time, with scripted prompts and a settings store
// in a temporary folder.
struct RealWindow
{
    static mci::GstDevice::Options deviceOptions(const QString &cdDevice = QString())
    {
        mci::GstDevice::Options options = mci::GstDevice::Options::fromEnvironment();
        options.fakeSinks = true;
        if (!cdDevice.isEmpty())
            options.cdDevice = cdDevice;
        return options;
    }

    explicit RealWindow(const QString &cdDevice = QString())
        : frm(
            new FRMZORVI(std::make_unique<mci::GstDevice>(deviceOptions(cdDevice)), store, prompts))
    {
    }

    void setPlaylist(const QStringList &paths)
    {
        frm->state.clearPlaylist();
        for (const QString &path : paths)
            frm->state.appendEntry(path, path.section(u'/', -1));
    }

    QTemporaryDir configDir;
    SettingsStore store {configDir.path()};
    ScriptedPrompts prompts;
    std::unique_ptr<FRMZORVI> frm;
};

// Measures how long the event loop goes without running a timer: a 50 ms
// timer beats, and the longest gap between two beats (or between the last
// beat and the end of the measurement) is the longest the program did not
// respond.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(50);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
    }

    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }

    // Stops the measurement; the time since the last beat counts as a gap.
    qint64 stop()
    {
        beat();
        m_timer.stop();
        return m_longest;
    }

    qint64 longestGapMs() const { return m_longest; }

private:
    void beat()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// What the process holds, from /proc/self.
namespace procstats {

inline int entries(const char *folder)
{
    return int(QDir(QString::fromLatin1(folder))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

inline int openDescriptors()
{
    return entries("/proc/self/fd");
}
inline int threads()
{
    return entries("/proc/self/task");
}

// Resident memory in kilobytes.
inline qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

}  // namespace procstats

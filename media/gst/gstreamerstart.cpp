#include "media/gst/gstreamerstart.h"

#include "base/logging.h"
#include "media/gst/handles.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gst/base/gsttypefindhelper.h>

#include <future>
#include <mutex>

namespace mci::gst {

namespace {

// What the first device and the first "OPEN" of a process would otherwise do
// while the user waits: start GStreamer (it reads its plugin registry), load
// the plugins and element classes the pipelines are made of, and the type
// finders that wavparse and decodebin consult.
void warmUp()
{
    if (!startGstreamer())
        return;
    static const char *const factories[] = {
        "filesrc",       "wavparse",     "audioconvert", "audioresample", "fakesink",   "pulsesink",
        "autoaudiosink", "appsrc",       "decodebin",    "typefind",      "multiqueue", "avidemux",
        "jpegdec",       "videoconvert", "appsink",      "cdiocddasrc"};
    for (const char *factory : factories)
        makeElement(factory);
    static const guint8 riff[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
    CapsPtr(gst_type_find_helper_for_data(nullptr, riff, sizeof riff, nullptr));
}

}  // namespace

bool startGstreamer()
{
    static const bool started = [] {
        GError *raw = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &raw);
        ErrorPtr error(raw);
        if (!ok)
            qCWarning(zorviLog, "GStreamer could not start: %s", error ? error->message : "");
        return ok;
    }();
    return started;
}

// Runs warmUp() once on a worker thread, from the event loop's first turn
// (at once without one). Not earlier: while GStreamer reads its registry it
// already says it is initialized (gst_is_initialized()), so code of the
// program's own start that trusts that and makes elements would find none;
// and the start of the event loop is when the splash is up and the user
// waits anyway.
void startWarmUp()
{
    static std::once_flag once;
    const auto start = [] {
        std::call_once(once, [] {
            // Kept until the program ends, whose exit then waits for a
            // warm-up still running rather than tear GStreamer down under it.
            static const std::future<void> job = std::async(std::launch::async, warmUp);
        });
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
        QTimer::singleShot(0, app, start);
    else
        start();
}

}  // namespace mci::gst

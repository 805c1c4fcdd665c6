/*
 * Finds out which server answers at the PulseAudio address by running a private event loop on the
 * calling thread. The context must be ready before the server's info is requested; the callback
 * then runs inside a turn of that loop and fills a local answer, so no locking is needed.
 */
#include "media/gst/pulseserver.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <cstring>
#include <memory>

namespace mci::gst {

namespace {

struct LoopFree
{
    void operator()(pa_mainloop *loop) const { pa_mainloop_free(loop); }
};

struct ContextEnd
{
    void operator()(pa_context *context) const
    {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

struct Answer
{
    bool given = false;
    PulseServer server = PulseServer::None;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *answer)
{
    auto *said = static_cast<Answer *>(answer);
    said->given = true;
    // A null info means the query failed: the wait ends, but the server stays None.
    if (info)
        said->server = info->server_name && std::strstr(info->server_name, "PipeWire")
            ? PulseServer::PipeWire
            : PulseServer::PulseAudio;
}

}  // namespace

PulseServer askPulseServer(std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers both waits: of 500 ms, a connection that takes 300 leaves 200 for the
    // answer.
    const Clock::time_point deadline = Clock::now() + patience;
    std::unique_ptr<pa_mainloop, LoopFree> loop(pa_mainloop_new());
    if (!loop)
        return PulseServer::None;
    // Declared after the loop so that it is destroyed first, while the loop it uses still exists.
    std::unique_ptr<pa_context, ContextEnd> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "zorvi"));
    // Without autospawn, asking never starts a server that was not running.
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return PulseServer::None;
    // One turn of the loop, waiting no longer than what is left.
    const auto turn = [&] {
        const auto left
            = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        // A negative timeout would make the loop wait without limit.
        if (left.count() <= 0 || pa_mainloop_prepare(loop.get(), int(left.count())) < 0)
            return false;
        return pa_mainloop_poll(loop.get()) >= 0 && pa_mainloop_dispatch(loop.get()) >= 0;
    };
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state) || !turn())
            return PulseServer::None;
    }
    Answer answer;
    pa_operation *asking = pa_context_get_server_info(context.get(), &onServerInfo, &answer);
    if (!asking)
        return PulseServer::None;
    // Running out of time or losing the connection leaves the answer at None.
    while (!answer.given && PA_CONTEXT_IS_GOOD(pa_context_get_state(context.get())) && turn()) {}
    pa_operation_unref(asking);
    return answer.server;
}

}  // namespace mci::gst

#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace mci::gst {

// A thread of a medium's own for the work that may wait on a file or a
// drive that does not answer: opening, rewinding, bringing the pipeline
// down. Its jobs run one after another in the order posted. The
// user-interface thread never blocks on one: it posts and goes on, or waits
// for the strand with its event loop running (waitIdle).
//
// Destroying the strand lets its thread go: the thread runs what is still
// posted and then ends. Until it has, it counts as left behind. A read that
// never returns keeps its strand for as long as it waits; leftBehind() lets
// the device refuse new work rather than pile up threads without bound.
class Strand
{
public:
    using Deadline = std::chrono::steady_clock::time_point;

    Strand();
    ~Strand();
    Strand(const Strand &) = delete;
    Strand &operator=(const Strand &) = delete;

    void post(std::function<void()> job);
    // On the user-interface thread: runs the event loop, holding back the
    // user's input, until every job posted so far has run (true) or the
    // deadline has passed (false). The window repaints and answers the
    // desktop meanwhile.
    bool waitIdle(Deadline deadline);
    bool idle() const;

    // Strands let go whose threads have not ended yet.
    static int leftBehind();
    // Those of them whose job has run longer than `patience`: threads that
    // wait on something that does not answer. A strand that brings down a
    // medium that answers ends within moments and is not counted.
    static int stuckFor(std::chrono::milliseconds patience);
    // Waits up to `patience` for every strand let go to end; true if they have.
    static bool waitLeftBehind(std::chrono::milliseconds patience);

private:
    struct State;
    static void run(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
};

}  // namespace mci::gst

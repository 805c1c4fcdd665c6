#include "media/gst/strand.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace mci::gst {

namespace {

using Clock = std::chrono::steady_clock;

// The strands let go whose threads still run.
struct LeftBehind
{
    std::mutex mutex;
    std::condition_variable ended;
    std::set<const void *> strands;  // their states
};

LeftBehind &leftBehindStrands()
{
    static auto *strands = new LeftBehind;  // never destroyed: threads may outlive main()
    return *strands;
}

}  // namespace

struct Strand::State
{
    mutable std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> jobs;
    int unfinished = 0;  // posted and not yet run to the end
    bool letGo = false;
    QEventLoop *waiter = nullptr;  // the loop of a waitIdle() in progress
    // When the job in progress started; zero between jobs.
    std::atomic<Clock::rep> busySince {0};
};

Strand::Strand() : m_state(std::make_shared<State>())
{
    std::thread([state = m_state] { run(state); }).detach();
}

// Counted before the thread can see that it is let go, so that the count
// never runs below the strands that really still run.
Strand::~Strand()
{
    {
        std::lock_guard lock(leftBehindStrands().mutex);
        leftBehindStrands().strands.insert(m_state.get());
    }
    {
        std::lock_guard lock(m_state->mutex);
        m_state->letGo = true;
    }
    m_state->posted.notify_one();
}

void Strand::run(const std::shared_ptr<State> &state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->posted.wait(lock, [&] { return !state->jobs.empty() || state->letGo; });
        if (state->jobs.empty())
            break;
        std::function<void()> job = std::move(state->jobs.front());
        state->jobs.pop_front();
        lock.unlock();
        state->busySince = Clock::now().time_since_epoch().count();
        job();
        job = nullptr;  // what the job held goes on this thread too
        state->busySince = 0;
        lock.lock();
        if (--state->unfinished == 0 && state->waiter)
            QMetaObject::invokeMethod(state->waiter, &QEventLoop::quit, Qt::QueuedConnection);
    }
    lock.unlock();
    LeftBehind &strands = leftBehindStrands();
    std::lock_guard ended(strands.mutex);
    strands.strands.erase(state.get());
    strands.ended.notify_all();
}

void Strand::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->jobs.push_back(std::move(job));
        ++m_state->unfinished;
    }
    m_state->posted.notify_one();
}

bool Strand::idle() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->unfinished == 0;
}

bool Strand::waitIdle(Deadline deadline)
{
    QEventLoop loop;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->unfinished == 0)
            return true;
        m_state->waiter = &loop;
    }
    const auto left
        = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    std::lock_guard lock(m_state->mutex);
    m_state->waiter = nullptr;
    return m_state->unfinished == 0;
}

int Strand::leftBehind()
{
    std::lock_guard lock(leftBehindStrands().mutex);
    return int(leftBehindStrands().strands.size());
}

int Strand::stuckFor(std::chrono::milliseconds patience)
{
    const Clock::rep before = (Clock::now() - patience).time_since_epoch().count();
    LeftBehind &left = leftBehindStrands();
    std::lock_guard lock(left.mutex);
    return int(
        std::count_if(left.strands.begin(), left.strands.end(), [before](const void *strand) {
            const Clock::rep since = static_cast<const State *>(strand)->busySince;
            return since != 0 && since < before;
        }));
}

bool Strand::waitLeftBehind(std::chrono::milliseconds patience)
{
    LeftBehind &strands = leftBehindStrands();
    std::unique_lock lock(strands.mutex);
    return strands.ended.wait_for(lock, patience, [&] { return strands.strands.empty(); });
}

}  // namespace mci::gst

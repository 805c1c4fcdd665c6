#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>

// Runs another program for a benchmark and watches it from outside: when
// each line of its output arrived, how much processor time the whole
// process (every thread, the ended ones too) has used so far, its peak
// resident memory, and its resource use at exit.
namespace bench {

// The monotonic clock in milliseconds: the clock of ZORVI_TRACE_STARTUP.
double nowMs();

// The full path of a program on PATH; empty when it is not installed.
QString findProgram(const QString &name);

// The scheduler's run time of each thread of process `pid` so far, in ns by
// thread id (/proc/PID/task/TID/schedstat), into `runNs`: a thread that has
// ended keeps its last reading there. False when the process has no threads
// left (it has gone).
bool readThreadRunTimes(qint64 pid, std::map<qint64, qint64> &runNs);

// Gives up the right to raise the priority of this thread, of the threads
// it starts from now on and of the programs they run (CAP_SYS_NICE out of
// every capability set, the bounding set too), as "setpriv
// --inh-caps=-sys_nice --bounding-set=-sys_nice" does for a program: a
// desktop user's player. A sound server started before keeps the right, as
// a desktop's has it from RealtimeKit. Call it before any other thread
// starts. False, with the reason, when it could not.
bool dropRightToRaisePriority(QString *why);

class Child
{
public:
    Child() = default;
    ~Child();  // ends the process group if it still runs
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Starts `program` in a process group of its own, with standard output
    // and standard error on one pipe, no standard input, and the environment
    // of this process changed by `setEnv` ("NAME=value") and `unsetEnv`.
    bool start(const QString &program, const QStringList &args, const QStringList &setEnv = {},
               const QStringList &unsetEnv = {});

    pid_t pid() const { return m_pid; }
    double startedAtMs() const { return m_startedAt; }

    struct Line
    {
        double atMs;
        std::string text;
    };
    // The next line of output, or nothing at end of output or at the deadline.
    std::optional<Line> nextLine(double deadlineMs);
    // Reads lines until one contains `needle`; its arrival time, or nothing.
    std::optional<double> waitFor(const std::string &needle, double deadlineMs,
                                  std::string *line = nullptr);
    // Reads and drops output until the deadline (or the end of output).
    void drainUntil(double deadlineMs);

    // Processor seconds of the whole process so far (ns resolution).
    double cpuSeconds() const;
    // The scheduler's run time of every thread seen so far, added up
    // (/proc/PID/task/*/schedstat, in ns): a thread that has ended counts
    // with its last reading, so the sum never goes back (drainUntil reads
    // them every 100 ms); -1 if unknown.
    double threadRunSeconds();
    // The peak resident set so far (VmHWM), in kB; -1 if unknown.
    long peakRssKb() const;

    // Signals the process group.
    void signalGroup(int signal);
    // Waits for the process to exit, reading its output meanwhile; after the
    // deadline the group is killed. Returns true if it exited by itself.
    bool waitExit(double deadlineMs);
    bool exited() const { return m_exited; }
    // Reads what output there is and notes an exit, without waiting.
    bool pollExit();
    double exitedAtMs() const { return m_exitedAt; }
    int exitStatus() const { return m_status; }
    // Resource use at exit: processor seconds and peak resident set in kB.
    double exitCpuSeconds() const;
    long exitPeakRssKb() const { return m_usage.ru_maxrss; }
    // Everything read so far (for messages on failure).
    const std::string &transcript() const { return m_transcript; }

private:
    bool fillBuffer(double deadlineMs);
    void reap(bool block);

    pid_t m_pid = -1;
    std::map<qint64, qint64> m_threadRunNs;  // by thread id
    int m_fd = -1;
    double m_startedAt = 0;
    double m_exitedAt = 0;
    bool m_exited = false;
    int m_status = 0;
    rusage m_usage {};
    std::string m_buffer;
    std::string m_transcript;
};

}  // namespace bench

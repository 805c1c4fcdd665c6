/*
 * Runs a program in its own process group and measures it from outside. Its output reaches the
 * parent through one non-blocking pipe, and the reading, draining and waiting methods all pull
 * from that pipe through a shared line buffer, so a line taken by one of them is gone for the
 * others. Processor time and memory come from the process clock and /proc while the child runs,
 * and from wait4 once it has been reaped. A successful start has to come first; the figures for
 * the exit hold only after waitExit or pollExit has noted it.
 */
#include "bench/common/benchprocess.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/capability.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

namespace {

// Keeps at most this much of a child's output for messages.
constexpr size_t kTranscriptLimit = 64 * 1024;

// Removals come before assignments, so a name in both lists ends up set. Each text is split at its
// first "=": "A=b=c" gives the name A and the value "b=c". An assignment without "=" is ignored,
// and for a repeated name the last one wins.
std::vector<std::string> environmentWith(const QStringList &setEnv, const QStringList &unsetEnv)
{
    std::map<std::string, std::string> variables;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const QString &name : unsetEnv)
        variables.erase(name.toStdString());
    for (const QString &assignment : setEnv) {
        const std::string text = assignment.toStdString();
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    std::vector<std::string> result;
    for (const auto &[name, value] : variables)
        result.push_back(name + '=' + value);
    return result;
}

double secondsOf(const timeval &value)
{
    return double(value.tv_sec) + double(value.tv_usec) / 1e6;
}

}  // namespace

double nowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// The blocking reap after the kill collects the child, so no zombie is left behind.
Child::~Child()
{
    if (m_pid > 0 && !m_exited) {
        signalGroup(SIGKILL);
        reap(true);
    }
    if (m_fd >= 0)
        ::close(m_fd);
}

// No PATH search takes place, so the program must be given as a path, such as findProgram returns.
// The parent closes its copy of the pipe's write end after the spawn; while it stayed open,
// reading would never meet the end of output.
bool Child::start(const QString &program, const QStringList &args, const QStringList &setEnv,
                  const QStringList &unsetEnv)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    const std::string path = program.toStdString();
    std::vector<std::string> argStrings {path};
    for (const QString &arg : args)
        argStrings.push_back(arg.toStdString());
    // These pointers lead into argStrings, which must be complete by now: a string added later
    // could move the others and leave the pointers dangling. The environment below follows the
    // same rule.
    std::vector<char *> argv;
    for (std::string &arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = environmentWith(setEnv, unsetEnv);
    std::vector<char *> envp;
    for (std::string &entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Taken before the spawn, so times measured from it include creating the process.
    m_startedAt = nowMs();
    const int error
        = posix_spawn(&m_pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        m_pid = -1;
        return false;
    }
    m_fd = fds[0];
    // With a non-blocking read end, fillBuffer can try a read first and leave the waiting to poll,
    // which knows the deadline.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    return true;
}

// Reads what is there, waiting until the deadline for something; false at
// end of output or at the deadline.
bool Child::fillBuffer(double deadlineMs)
{
    if (m_fd < 0)
        return false;
    for (;;) {
        char chunk[4096];
        const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
        if (got > 0) {
            m_buffer.append(chunk, size_t(got));
            if (m_transcript.size() < kTranscriptLimit)
                m_transcript.append(chunk, size_t(got));
            return true;
        }
        // Setting m_fd to -1 is how nextLine and waitExit tell the end of output from a passed
        // deadline.
        if (got == 0) {
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        if (errno != EAGAIN && errno != EINTR)
            return false;
        const double left = deadlineMs - nowMs();
        if (left <= 0)
            return false;
        pollfd waitFor {m_fd, POLLIN, 0};
        // Rounded up, because a remainder of 0.4 ms would otherwise become a timeout of 0 and the
        // loop would spin until the deadline.
        poll(&waitFor, 1, int(left) + 1);
    }
}

std::optional<Child::Line> Child::nextLine(double deadlineMs)
{
    for (;;) {
        const size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            // The time is taken as the line leaves the buffer, so it is close to the arrival only
            // while the caller is already waiting here.
            Line line {nowMs(), m_buffer.substr(0, end)};
            m_buffer.erase(0, end + 1);
            return line;
        }
        if (!fillBuffer(deadlineMs)) {
            // A last line without a newline is handed out only once the output has ended. At a
            // mere deadline the partial line stays buffered for the next call.
            if (m_fd < 0 && !m_buffer.empty()) {
                Line line {nowMs(), m_buffer};
                m_buffer.clear();
                return line;
            }
            return std::nullopt;
        }
    }
}

std::optional<double> Child::waitFor(const std::string &needle, double deadlineMs,
                                     std::string *text)
{
    while (const std::optional<Line> line = nextLine(deadlineMs)) {
        if (line->text.find(needle) != std::string::npos) {
            if (text)
                *text = line->text;
            return line->atMs;
        }
    }
    return std::nullopt;
}

// Works in steps of at most 100 ms, so 250 ms are split into about 100, 100 and 50. Each step
// starts by reading the thread times, which keeps a recent value for threads that end later.
void Child::drainUntil(double deadlineMs)
{
    for (;;) {
        readThreadRunTimes(m_pid, m_threadRunNs);
        const double stepEnd = std::min(deadlineMs, nowMs() + 100);
        while (nextLine(stepEnd)) {}
        const double left = stepEnd - nowMs();
        if (left > 0)
            usleep(useconds_t(left * 1000));
        if (nowMs() >= deadlineMs)
            return;
    }
}

double Child::cpuSeconds() const
{
    clockid_t clock;
    timespec used {};
    if (m_pid <= 0 || clock_getcpuclockid(m_pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1;
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// The first field of schedstat is the run time: "5000000 200 7" stores 5000000. Entries are
// overwritten but not erased, which is what preserves the reading of an ended thread.
bool readThreadRunTimes(qint64 pid, std::map<qint64, qint64> &runNs)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        QFile schedstat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))  // a thread may end meanwhile
            runNs[thread.toLongLong()] = schedstat.readAll().split(' ').value(0).toLongLong();
    }
    return !threads.isEmpty();
}

bool dropRightToRaisePriority(QString *why)
{
    // Without CAP_SETPCAP the bounding set stays as it is: enough where it
    // lacks the right already.
    if (prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0) != 0
        && prctl(PR_CAPBSET_READ, CAP_SYS_NICE, 0, 0, 0) != 0) {
        *why = QStringLiteral("prctl(PR_CAPBSET_DROP): ") + QString::fromUtf8(strerror(errno));
        return false;
    }
    // The result needs no check: the kernel keeps the ambient set within the permitted and
    // inheritable ones, and capset below takes the capability out of both.
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_LOWER, CAP_SYS_NICE, 0, 0);
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, sets) != 0) {
        *why = QStringLiteral("capget: ") + QString::fromUtf8(strerror(errno));
        return false;
    }
    __user_cap_data_struct &set = sets[CAP_TO_INDEX(CAP_SYS_NICE)];
    // Clears one bit and keeps the others as capget read them. CAP_SYS_NICE is 23, so the mask is
    // 0xFF7FFFFF in the first of the two words.
    const quint32 mask = ~quint32(CAP_TO_MASK(CAP_SYS_NICE));
    set.effective &= mask;
    set.permitted &= mask;
    set.inheritable &= mask;
    if (syscall(SYS_capset, &header, sets) != 0) {
        *why = QStringLiteral("capset: ") + QString::fromUtf8(strerror(errno));
        return false;
    }
    return true;
}

double Child::threadRunSeconds()
{
    if (m_pid <= 0)
        return -1;
    readThreadRunTimes(m_pid, m_threadRunNs);
    if (m_threadRunNs.empty())
        return -1;
    qint64 ns = 0;
    for (const auto &[thread, runNs] : m_threadRunNs)
        ns += runNs;
    return double(ns) / 1e9;
}

long Child::peakRssKb() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A negative pid addresses the whole group, whose id equals the child's pid because start asked
// for a new group. Nothing is sent after the reap, when the system may give that number to another
// process.
void Child::signalGroup(int signal)
{
    if (m_pid > 0 && !m_exited)
        ::kill(-m_pid, signal);
}

void Child::reap(bool block)
{
    if (m_pid <= 0 || m_exited)
        return;
    int status = 0;
    const pid_t done = wait4(m_pid, &status, block ? 0 : WNOHANG, &m_usage);
    if (done == m_pid) {
        m_exited = true;
        // This is when the exit was noticed, which can be somewhat later than the exit itself.
        m_exitedAt = nowMs();
        m_status = status;
    }
}

// Output is read between the checks because a child writing into a full pipe would block and never
// exit.
bool Child::waitExit(double deadlineMs)
{
    while (!m_exited) {
        // Output ends when the process (and every child holding the pipe) ends.
        while (nextLine(std::min(deadlineMs, nowMs() + 20))) {}
        reap(false);
        if (m_exited)
            return true;
        if (nowMs() >= deadlineMs)
            break;
        // Once the output has ended nextLine returns at once, so this pause keeps the loop from
        // spinning.
        if (m_fd < 0)
            usleep(1000);
    }
    if (m_exited)
        return true;
    signalGroup(SIGKILL);
    reap(true);
    return false;
}

bool Child::pollExit()
{
    while (nextLine(nowMs())) {}
    reap(false);
    return m_exited;
}

// User plus system time as wait4 reported it; 0 until the child has been reaped.
double Child::exitCpuSeconds() const
{
    return secondsOf(m_usage.ru_utime) + secondsOf(m_usage.ru_stime);
}

}  // namespace bench

// Linked into every test program of the ThreadSanitizer build, and only
// there: what the sanitizer cannot see of the libraries by itself.
//
// On Linux GLib builds GMutex and GCond on bare futexes, which
// ThreadSanitizer never sees: each hand-over between GStreamer's threads
// that goes through them (a buffer through a queue, an appsink's sample,
// a task started on a pooled thread) would look like a data race, and
// often in a stack that passes through our own code. A program's own
// definitions come before a shared library's for every library that calls
// GLib through its symbol table (GStreamer, its plugins, Qt), so these
// wrappers run in place of GLib's functions there: they call the real ones
// and tell ThreadSanitizer that a lock was taken or given back. GLib's
// calls to itself do not come through here; what they hand over stays
// unseen, which is why test.sh leaves the libraries' own accesses
// unchecked.

#include <glib.h>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {

template <typename Function> Function real(const char *name)
{
    void *symbol = dlsym(RTLD_NEXT, name);
    if (!symbol)
        g_error("tsan_hooks: GLib has no %s", name);
    return reinterpret_cast<Function>(symbol);
}

}  // namespace

extern "C" {

void g_mutex_lock(GMutex *mutex)
{
    static const auto lock = real<void (*)(GMutex *)>("g_mutex_lock");
    lock(mutex);
    __tsan_acquire(mutex);
}

gboolean g_mutex_trylock(GMutex *mutex)
{
    static const auto trylock = real<gboolean (*)(GMutex *)>("g_mutex_trylock");
    if (!trylock(mutex))
        return FALSE;
    __tsan_acquire(mutex);
    return TRUE;
}

void g_mutex_unlock(GMutex *mutex)
{
    static const auto unlock = real<void (*)(GMutex *)>("g_mutex_unlock");
    __tsan_release(mutex);
    unlock(mutex);
}

// A wait gives the mutex back and takes it again.
void g_cond_wait(GCond *cond, GMutex *mutex)
{
    static const auto wait = real<void (*)(GCond *, GMutex *)>("g_cond_wait");
    __tsan_release(mutex);
    wait(cond, mutex);
    __tsan_acquire(mutex);
}

gboolean g_cond_wait_until(GCond *cond, GMutex *mutex, gint64 endTime)
{
    static const auto waitUntil
        = real<gboolean (*)(GCond *, GMutex *, gint64)>("g_cond_wait_until");
    __tsan_release(mutex);
    const gboolean signalled = waitUntil(cond, mutex, endTime);
    __tsan_acquire(mutex);
    return signalled;
}

// A thread pool hands each task to its thread through a queue inside GLib.
// A pool made outside GLib (GStreamer's, for gst_element_call_async() and
// for its streaming threads) runs its tasks through runTask(), which tells
// ThreadSanitizer that the push came before the task.
namespace {

struct PoolTasks
{
    GFunc func;
    gpointer userData;
};

void runTask(gpointer data, gpointer tasks)
{
    __tsan_acquire(data);
    const auto *pool = static_cast<const PoolTasks *>(tasks);
    pool->func(data, pool->userData);
}

}  // namespace

GThreadPool *g_thread_pool_new(GFunc func, gpointer userData, gint maxThreads, gboolean exclusive,
                               GError **error)
{
    static const auto make
        = real<GThreadPool *(*)(GFunc, gpointer, gint, gboolean, GError **)>("g_thread_pool_new");
    auto *tasks = new PoolTasks {func, userData};
    GThreadPool *pool = make(runTask, tasks, maxThreads, exclusive, error);
    if (!pool)
        delete tasks;
    return pool;
}

gboolean g_thread_pool_push(GThreadPool *pool, gpointer data, GError **error)
{
    static const auto push
        = real<gboolean (*)(GThreadPool *, gpointer, GError **)>("g_thread_pool_push");
    __tsan_release(data);
    return push(pool, data, error);
}

void g_thread_pool_free(GThreadPool *pool, gboolean immediate, gboolean wait)
{
    static const auto free
        = real<void (*)(GThreadPool *, gboolean, gboolean)>("g_thread_pool_free");
    // GThreadPool's fields are public; a pool made by GLib itself keeps its own function.
    auto *tasks = pool->func == runTask ? static_cast<PoolTasks *>(pool->user_data) : nullptr;
    free(pool, immediate, wait);
    // Without waiting, tasks still queued may yet run: then the little it holds stays.
    if (wait)
        delete tasks;
}

// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): the child
// shares the parent's memory, and its thread-local state, until it execs.
// ThreadSanitizer (GCC 12's) takes every clone for a fork and, in such a
// child, marks the whole process as forked with threads running and stops
// watching the thread that called clone: the test would die at its next
// new thread, or see nothing more of its main thread. That child only
// execs, so it goes straight to the C library; every other clone goes on
// to ThreadSanitizer.
int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto libcClone = [] {
        void *libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        void *symbol = libc ? dlsym(libc, "clone") : nullptr;
        if (!symbol)
            g_error("tsan_hooks: the C library has no clone");
        return reinterpret_cast<Clone>(symbol);
    }();
    static const auto sanitizerClone = real<Clone>("clone");
    va_list rest;
    va_start(rest, arg);
    auto *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    auto *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    const bool vfork = (flags & CLONE_VM) && (flags & CLONE_VFORK);
    return (vfork ? libcClone : sanitizerClone)(fn, stack, flags, arg, parentTid, tls, childTid);
}

}  // extern "C"

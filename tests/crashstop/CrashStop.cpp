// Preloaded (LD_PRELOAD) into a process that writes a file, to prove that the write is
// crash-safe. It stands in front of every C library call that changes a file - opening for
// writing, write, truncate, sync, chmod, link, rename, unlink - and counts them once armed.
// At the k-th call it either stops the process on the spot (mode "stop": _exit, no clean-up,
// as a crash or a kill would) or makes that call and every later one fail with an errno
// (mode "fail": ENOSPC for a full disk, EROFS or EACCES for a folder that cannot be written).
//
// The process arms it through the C functions below, found with dlsym, so the same program
// runs unchanged without it. Nothing here is linked into the product.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>

namespace {

long g_count = -1;  // calls counted since arming; -1 while not armed
long g_at = 0;      // the call that stops or fails
bool g_fail = false; // fail instead of stopping
int g_errno = ENOSPC;

// Whether the call may go ahead; stops the process when it is the chosen one.
bool allowed()
{
    if (g_count < 0)
        return true;
    ++g_count;
    if (g_count < g_at)
        return true;
    if (!g_fail)
        _exit(86);
    errno = g_errno;
    return false;
}

template <typename F>
F real(F, const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

mode_t modeOf(int flags, va_list args)
{
#ifdef O_TMPFILE
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
#else
    if (flags & O_CREAT)
#endif
        return static_cast<mode_t>(va_arg(args, int));
    return 0;
}

} // namespace

extern "C" {

// Arms the counter: call `at` (from 1) stops the process (fail = 0) or fails with `error`
// from then on (fail = 1).
__attribute__((visibility("default"))) void storm_crash_stop_arm(long at, int fail, int error)
{
    g_at = at;
    g_fail = fail != 0;
    g_errno = error;
    g_count = 0;
}

// Disarms it and returns the number of calls counted.
__attribute__((visibility("default"))) long storm_crash_stop_disarm()
{
    const long n = g_count;
    g_count = -1;
    return n;
}

#define STORM_WRAP(ret, name, params, args, guard)                                                   \
    __attribute__((visibility("default"))) ret name params                                           \
    {                                                                                                \
        static auto next = real(static_cast<ret(*) params>(nullptr), #name);                        \
        if ((guard) && !allowed())                                                                   \
            return static_cast<ret>(-1);                                                             \
        return next args;                                                                            \
    }

STORM_WRAP(ssize_t, write, (int fd, const void *buf, size_t n), (fd, buf, n), fd > 2)
STORM_WRAP(ssize_t, pwrite, (int fd, const void *buf, size_t n, off_t o), (fd, buf, n, o), true)
STORM_WRAP(ssize_t, pwrite64, (int fd, const void *buf, size_t n, off64_t o), (fd, buf, n, o), true)
STORM_WRAP(ssize_t, writev, (int fd, const struct iovec *v, int c), (fd, v, c), fd > 2)
STORM_WRAP(int, ftruncate, (int fd, off_t n), (fd, n), true)
STORM_WRAP(int, ftruncate64, (int fd, off64_t n), (fd, n), true)
STORM_WRAP(int, fsync, (int fd), (fd), true)
STORM_WRAP(int, fdatasync, (int fd), (fd), true)
STORM_WRAP(int, fchmod, (int fd, mode_t m), (fd, m), true)
STORM_WRAP(int, chmod, (const char *p, mode_t m), (p, m), true)
STORM_WRAP(int, link, (const char *a, const char *b), (a, b), true)
STORM_WRAP(int, linkat, (int fa, const char *a, int fb, const char *b, int fl), (fa, a, fb, b, fl), true)
STORM_WRAP(int, rename, (const char *a, const char *b), (a, b), true)
STORM_WRAP(int, renameat, (int fa, const char *a, int fb, const char *b), (fa, a, fb, b), true)
STORM_WRAP(int, renameat2, (int fa, const char *a, int fb, const char *b, unsigned fl), (fa, a, fb, b, fl), true)
STORM_WRAP(int, unlink, (const char *p), (p), true)
STORM_WRAP(int, unlinkat, (int fd, const char *p, int fl), (fd, p, fl), true)
STORM_WRAP(int, mkdir, (const char *p, mode_t m), (p, m), true)

#define STORM_WRAP_OPEN(name)                                                                        \
    __attribute__((visibility("default"))) int name(const char *path, int flags, ...)                \
    {                                                                                                \
        static auto next = real(static_cast<int (*)(const char *, int, ...)>(nullptr), #name);       \
        va_list args;                                                                                \
        va_start(args, flags);                                                                       \
        const mode_t mode = modeOf(flags, args);                                                     \
        va_end(args);                                                                                \
        if (writes(flags) && !allowed())                                                             \
            return -1;                                                                               \
        return next(path, flags, mode);                                                              \
    }
#define STORM_WRAP_OPENAT(name)                                                                      \
    __attribute__((visibility("default"))) int name(int dir, const char *path, int flags, ...)       \
    {                                                                                                \
        static auto next = real(static_cast<int (*)(int, const char *, int, ...)>(nullptr), #name);  \
        va_list args;                                                                                \
        va_start(args, flags);                                                                       \
        const mode_t mode = modeOf(flags, args);                                                     \
        va_end(args);                                                                                \
        if (writes(flags) && !allowed())                                                             \
            return -1;                                                                               \
        return next(dir, path, flags, mode);                                                         \
    }
STORM_WRAP_OPEN(open)
STORM_WRAP_OPEN(open64)
STORM_WRAP_OPENAT(openat)
STORM_WRAP_OPENAT(openat64)

} // extern "C"

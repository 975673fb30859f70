#include "tests/support/ThreadState.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

pid_t currentThreadId() { return pid_t(::syscall(SYS_gettid)); }

bool sleepsOnFutex(pid_t tid) {
    // The file names the system call a blocked thread is in ("running" while
    // it runs). Read without allocating: the thread watched may be waiting
    // for the allocator's lock.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", int(tid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0 || text[0] < '0' || text[0] > '9') return false;
    const long call = std::strtol(text, nullptr, 10);
#ifdef SYS_futex_time64
    if (call == SYS_futex_time64) return true;
#endif
    return call == SYS_futex;
}

}  // namespace testing_support

#pragma once
#include <sys/types.h>

namespace testing_support {

// The kernel's id of the calling thread.
pid_t currentThreadId();

// Whether thread tid of this process sleeps in the kernel on a futex, as a
// thread blocked on a mutex, a semaphore or a condition does. For tests that
// must know another thread has come to such a wait before they go on.
bool sleepsOnFutex(pid_t tid);

}  // namespace testing_support

#include "platform/desktop/QuitOnSignals.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};   // [0] written by the handler, [1] read on the GUI thread
// [1] written by the handler (the signal's number) and the destructor (0), [0]
// read by the watchdog.
int watchEnds[2] = {-1, -1};

extern "C" void onQuitSignal(int signal) {
    const int saved = errno;
    char byte = 1;
    // A full pipe already holds a request; nothing else is safe here.
    [[maybe_unused]] ssize_t n = ::write(pipeEnds[0], &byte, 1);
    if (watchEnds[1] >= 0) {
        byte = char(signal);
        n = ::write(watchEnds[1], &byte, 1);
    }
    errno = saved;
}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

int64_t monotonicMs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Reads what arrived; 0 means the program ended on its own.
int readByte(int fd) {
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) return static_cast<unsigned char>(byte);
        if (n < 0 && errno == EINTR) continue;
        return 0;  // closed: nobody can tell it to go on
    }
}

// Waits for the first signal, then for the program to end within graceMs;
// when it does not, ends it as the signal would have without a handler.
void watch(int graceMs) {
    const int signal = readByte(watchEnds[0]);
    if (signal == 0) return;
    const int64_t deadline = monotonicMs() + graceMs;
    for (;;) {
        const int64_t left = deadline - monotonicMs();
        if (left <= 0) break;
        pollfd p{watchEnds[0], POLLIN, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && readByte(watchEnds[0]) == 0) return;  // a second signal keeps the first deadline
    }
    static const char message[] = "still running after the quit signal's grace period; ending now\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message, sizeof message - 1);
    setHandler(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // not reached: the default action ends the process
}

}  // namespace

QuitOnSignals::QuitOnSignals(int graceMs, QObject* parent) : QObject(parent) {
    if (pipeEnds[0] >= 0) return;  // one per program
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    if (graceMs > 0) {
        // The watchdog's reads block; the handler's writes never do (a full
        // pipe already holds a signal).
        if (::pipe2(watchEnds, O_CLOEXEC) == 0 && ::fcntl(watchEnds[1], F_SETFL, O_NONBLOCK) == 0) {
            watchdog_ = std::thread(watch, graceMs);
        } else {
            for (int& fd : watchEnds) {
                if (fd >= 0) ::close(fd);
                fd = -1;
            }
        }
    }
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::readSignal);
    setHandler(SIGTERM, onQuitSignal);
    setHandler(SIGINT, onQuitSignal);
}

QuitOnSignals::~QuitOnSignals() {
    if (!notifier_) return;
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    if (watchdog_.joinable()) {
        const char ended = 0;
        [[maybe_unused]] const ssize_t n = ::write(watchEnds[1], &ended, 1);
        watchdog_.join();
        ::close(watchEnds[0]);
        ::close(watchEnds[1]);
        watchEnds[0] = watchEnds[1] = -1;
    }
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void QuitOnSignals::readSignal() {
    char bytes[16];
    while (::read(pipeEnds[1], bytes, sizeof bytes) > 0) {
    }
    if (!requested_) {
        requested_ = true;
        // Loops started after this one (the main loop after a splash or a
        // modal box) end as soon as they would wait for events.
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    [] { QCoreApplication::exit(0); });
    }
    QCoreApplication::exit(0);
}

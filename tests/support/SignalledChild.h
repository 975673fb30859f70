#pragma once
// A program started as a child, told to end by a signal once it is ready, and
// how it ended.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include "tests/support/TempDir.h"

namespace testing_support {

struct Ended {
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    qint64 ms = 0;
    QByteArray output;
    QByteArray errors;
};

// Sends the signal once the child reports it is ready (a line "ready" on its
// output, or its handler for the signal installed) and waits for it to end. The
// wait is generous: a sanitizer build on a busy machine can take more than a
// second to unwind, and what matters is that the signal ends the program at all.
inline Ended signalChild(QProcess& child, int signal, bool waitForReadyLine, int readyWaitMs = 30000) {
    Ended e;
    QElapsedTimer wait;
    wait.start();
    auto handlerInstalled = [&] {
        QFile status(QStringLiteral("/proc/%1/status").arg(child.processId()));
        if (!status.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:")) return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1) != 0;
        return false;
    };
    while (wait.elapsed() < readyWaitMs && child.state() == QProcess::Running) {
        if (waitForReadyLine) {
            child.waitForReadyRead(100);
            e.output += child.readAllStandardOutput();
            if (e.output.contains("ready\n")) break;
        } else {
            if (handlerInstalled()) break;
            child.waitForFinished(20);
        }
    }
    if (child.state() != QProcess::Running) return e;
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(child.processId()), signal);
    e.finished = child.waitForFinished(15000);
    e.ms = timer.elapsed();
    e.exitCode = child.exitCode();
    e.status = child.exitStatus();
    e.output += child.readAllStandardOutput();
    e.errors = child.readAllStandardError();
    if (!e.finished) {
        child.kill();
        child.waitForFinished();
    }
    return e;
}

// The child's world: offscreen, SDL's dummy device, per-user folders in dir.
inline QProcessEnvironment childEnvironment(const TempDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.file("config"));
    env.insert("XDG_CACHE_HOME", dir.file("cache"));
    env.insert("XDG_DATA_HOME", dir.file("data"));
    env.insert("XDG_RUNTIME_DIR", dir.path());
    // Leak reports at exit are the sanitizer's time, not the program's.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    return env;
}

}  // namespace testing_support

// SIGTERM and SIGINT end the programs at once with exit code 0, also while the
// player holds a song on SDL's (dummy) device; and end them by force when
// something holds the program up past its grace period.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

namespace {

QByteArray silentWav(int seconds) { return testing_support::silentWav(seconds * 44100); }

QString besideTests(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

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
Ended signalChild(QProcess& child, int signal, bool waitForReadyLine) {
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
    while (wait.elapsed() < 30000 && child.state() == QProcess::Running) {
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
QProcessEnvironment childEnvironment(const testing_support::TempDir& dir) {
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

// Starts the program with a first step of the test's (see SignalChild.cpp).
void startChild(QProcess& child, const testing_support::TempDir& dir, const char* step, const QString& song) {
    child.setProcessEnvironment(childEnvironment(dir));
    child.start(besideTests("corvisk_signal_child"), {QString::fromLatin1(step), song});
}

TEST(SignalExit, TermAndIntEndTheProgramWhileItPlaysAtOnce) {
    testing_support::TempDir dir;
    const QString song = dir.write("song.wav", silentWav(30));
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess child;
        startChild(child, dir, "play", song);
        ASSERT_TRUE(child.waitForStarted());
        const Ended e = signalChild(child, signal, true);
        ASSERT_TRUE(e.output.contains("ready")) << e.output.constData() << e.errors.constData();
        EXPECT_TRUE(e.finished) << "still running 15 s after the signal";
        EXPECT_EQ(e.status, QProcess::NormalExit);
        EXPECT_EQ(e.exitCode, 0) << e.output.constData();
        EXPECT_TRUE(e.output.contains("ended"));
    }
}

// A sound device that never answers holds the window's thread, in the middle
// of a command or while the program ends: the signal still ends the program,
// by force once the grace period is over.
TEST(SignalExit, ADeviceThatNeverAnswersCannotKeepTheProgramAlive) {
    testing_support::TempDir dir;
    const QString song = dir.write("song.wav", silentWav(30));
    for (const char* step : {"stuck-open", "stuck-close"}) {
        SCOPED_TRACE(step);
        QProcess child;
        startChild(child, dir, step, song);
        ASSERT_TRUE(child.waitForStarted());
        const Ended e = signalChild(child, SIGTERM, true);
        ASSERT_TRUE(e.output.contains("ready")) << e.output.constData() << e.errors.constData();
        EXPECT_TRUE(e.finished) << "still running 15 s after the signal";
        EXPECT_EQ(e.status, QProcess::CrashExit);
        EXPECT_EQ(e.exitCode, SIGTERM) << "ended by the signal itself";
        EXPECT_TRUE(e.errors.contains("grace period")) << e.errors.constData();
        EXPECT_FALSE(e.output.contains("ended"));
    }
}

// The programs themselves: once their handler is in place, SIGTERM ends them
// with 0.
TEST(SignalExit, BothProgramsEndOnTerm) {
    for (const char* name : {"corvisk", "zandrel"}) {
        SCOPED_TRACE(name);
        const QString program = besideTests(name);
        if (!QFileInfo(program).isExecutable()) {
            // Corvisk is built with these tests; Zandrel only in a whole build.
            if (QLatin1String(name) == QLatin1String("corvisk")) ADD_FAILURE() << "not built: " << program.toStdString();
            continue;
        }
        testing_support::TempDir dir;
        QProcess child;
        child.setProcessEnvironment(childEnvironment(dir));
        // Zandrel: an argument keeps the splash away; Corvisk: started as by Zandrel, so no web page.
        child.start(program, {QStringLiteral("/Sorvel")});
        ASSERT_TRUE(child.waitForStarted());
        const Ended e = signalChild(child, SIGTERM, false);
        EXPECT_TRUE(e.finished) << "still running 15 s after the signal";
        EXPECT_EQ(e.status, QProcess::NormalExit);
        EXPECT_EQ(e.exitCode, 0);
    }
}

}  // namespace

// SIGTERM and SIGINT end the programs at once with exit code 0, also while the
// player holds a song on SDL's (dummy) device.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "lyrics-timer/ui/MainWindow.h"
#include "platform/desktop/QuitOnSignals.h"
#include "tests/support/WavFile.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace {

const char* const ChildSong = "CORVISK_SIGNAL_CHILD_SONG";

QByteArray silentWav(int seconds) { return testing_support::silentWav(seconds * 44100); }

// The whole run of the child: the window as the program builds it, with the
// real player, the song playing, the signal handling of main.
TEST(SignalExit, DISABLED_ChildPlaysASongUntilASignal) {
    const QString song = qEnvironmentVariable(ChildSong);
    ASSERT_FALSE(song.isEmpty());
    QuitOnSignals quit;
    ASSERT_TRUE(quit.installed());
    testing_support::FakeServiceSet fakes;
    testing_support::TempDir dir;
    TfrmMain window(fakes.services(), LyricsSettings(), dir.file("Options.rxs"));
    window.chooseMode(KaraokeMode);
    window.wizard().AudioFilename = song;
    window.trialListening();
    ASSERT_TRUE(window.player().isOpen()) << window.player().lastError().toStdString();
    window.show();
    std::puts("ready");
    std::fflush(stdout);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(quit.requested());
    std::puts("ended");
    std::fflush(stdout);
}

struct Ended {
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    qint64 ms = 0;
    QByteArray output;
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

TEST(SignalExit, TermAndIntEndTheWindowWithASongOpenAtOnce) {
    testing_support::TempDir dir;
    const QString song = dir.write("song.wav", silentWav(30));
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess child;
        QProcessEnvironment env = childEnvironment(dir);
        env.insert(ChildSong, song);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=SignalExit.DISABLED_ChildPlaysASongUntilASignal"});
        ASSERT_TRUE(child.waitForStarted());
        const Ended e = signalChild(child, signal, true);
        ASSERT_TRUE(e.output.contains("ready")) << e.output.constData();
        EXPECT_TRUE(e.finished) << "still running 15 s after the signal";
        EXPECT_EQ(e.status, QProcess::NormalExit);
        EXPECT_EQ(e.exitCode, 0) << e.output.constData();
        EXPECT_TRUE(e.output.contains("ended"));
    }
}

// The programs themselves: once their handler is in place, SIGTERM ends them
// with 0.
TEST(SignalExit, BothProgramsEndOnTerm) {
    for (const char* name : {"corvisk", "zandrel"}) {
        SCOPED_TRACE(name);
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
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

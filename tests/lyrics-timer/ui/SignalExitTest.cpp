// SIGTERM and SIGINT end the programs at once with exit code 0, also while the
// player holds a song on SDL's (dummy) device; and end them by force when
// something holds the program up past its grace period.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/SignalledChild.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

namespace {

using testing_support::childEnvironment;
using testing_support::Ended;
using testing_support::signalChild;

QByteArray silentWav(int seconds) { return testing_support::silentWav(seconds * 44100); }

QString besideTests(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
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

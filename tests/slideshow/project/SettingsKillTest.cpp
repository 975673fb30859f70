#include <gtest/gtest.h>

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "slideshow/project/Settings.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What one save of the options and lyrics dialogs writes.
struct SavedState {
    LrcStyle lrc;
    KscStyle ksc;
    int picFirst = 0;
    bool tensile = false;
};

SavedState stateA() {
    SavedState s;
    s.lrc.Name = QStringLiteral("Alpha Font");
    s.lrc.Size = 21;
    s.lrc.fColor = 0x111111;
    s.ksc.Name = QStringLiteral("Alpha Karaoke");
    s.ksc.Size = 31;
    s.ksc.ShadowColor = 0x222222;
    s.picFirst = 1;
    s.tensile = false;
    return s;
}

SavedState stateB() {
    SavedState s;
    s.lrc.Name = QStringLiteral("Beta Font, a longer name so that the file changes size");
    s.lrc.Size = 52;
    s.lrc.Position = 2;
    s.lrc.fColor = 0x333333;
    s.lrc.Direction = 3;
    s.ksc.Name = QStringLiteral("Beta Karaoke");
    s.ksc.Size = 62;
    s.ksc.AlphaValue = 40;
    s.ksc.ShadowColor = 0x444444;
    s.picFirst = 2;
    s.tensile = true;
    return s;
}

bool save(SlideshowSettings& settings, const SavedState& state) {
    SettingsBatch batch;
    bool ok = settings.setLrcStyle(state.lrc);
    ok &= settings.setKscStyle(state.ksc);
    ok &= settings.setPicFirstIndex(state.picFirst);
    ok &= settings.setTensile(state.tensile);
    return batch.commit() && ok;
}

// The state the file holds, read the way Init reads it, as a string of all keys.
QString fileState() {
    IniFile ini(SlideshowSettings::settingsFile());
    QString out;
    for (const QString& section : {QStringLiteral("LRC"), QStringLiteral("KSC"), QStringLiteral("options")})
        for (const QString& key : ini.keys(section)) out += section + '.' + key + '=' + ini.readString(section, key) + ';';
    return out;
}

class SettingsKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString exeDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
        AppPaths::setRoot(root.path(), exeDir);
    }
    void TearDown() override { AppPaths::reset(); }

    testing_support::TempDir root;
};

}  // namespace

TEST_F(SettingsKillTest, BatchWritesTheFileOnceAndOnlyOnCommit) {
    SlideshowSettings settings;
    ASSERT_TRUE(save(settings, stateA()));
    const QString before = fileState();
    {
        SettingsBatch batch;
        settings.setLrcStyle(stateB().lrc);
        settings.setTensile(true);
        EXPECT_EQ(fileState(), before) << "a write inside a batch reached the file";
        ASSERT_TRUE(batch.commit());
    }
    EXPECT_NE(fileState(), before);
    EXPECT_TRUE(fileState().contains(QStringLiteral("LRC.Name=") + stateB().lrc.Name));
    EXPECT_TRUE(fileState().contains(QStringLiteral("options.Tensile=1")));
}

// A save killed at any point leaves either the old file or the new one, whole.
TEST_F(SettingsKillTest, KilledSaveLeavesTheOldOrTheNewFileWhole) {
    SlideshowSettings settings;
    ASSERT_TRUE(save(settings, stateB()));
    const QString wholeB = fileState();
    ASSERT_TRUE(save(settings, stateA()));
    const QString wholeA = fileState();
    ASSERT_NE(wholeA, wholeB);

    constexpr int kRounds = 30;
    int sawA = 0, sawB = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        int pipeFd[2];
        ASSERT_EQ(pipe(pipeFd), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFd[0]);
            // Saves B, A, B, ... as fast as it can and says after each one that it finished.
            for (int n = 0;; ++n) {
                save(settings, n % 2 == 0 ? stateB() : stateA());
                const char done = 1;
                if (write(pipeFd[1], &done, 1) != 1) _exit(1);
            }
        }
        close(pipeFd[1]);
        // Let a varying number of saves finish, then kill the child in the middle of the next.
        const int finished = 1 + round % 5;
        for (int n = 0; n < finished; ++n) {
            char c;
            ASSERT_EQ(read(pipeFd[0], &c, 1), 1);
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeFd[0]);
        EXPECT_TRUE(WIFSIGNALED(status));

        const QString now = fileState();
        EXPECT_TRUE(now == wholeA || now == wholeB) << qPrintable(now);
        sawA += now == wholeA;
        sawB += now == wholeB;
    }
    // Kills land at different points of the save loop.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
}

/*
 * Tests the program options model and its dialog against SlideshowSettings under a temporary root.
 * Each check looks at the settings in memory and at restarted(), a fresh instance that reads the
 * stored file again as the next run would. env() routes prompts, folder dialogs, the optical-disc
 * test, the output-folder notice and the update-timer switch into fixture fields the tests
 * inspect. The cases cover which after-done choices survive a restart, the other options, refused
 * output folders, a cancel that keeps a picked folder, OK reading the controls, and a settings
 * file that cannot be written.
 */
#include "slideshow/ui/OptionsFrm.h"

#include "platform/base/AppPaths.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

class ProgramOptionsTest : public testing::Test {
protected:
    // The root must be set before Init so the settings file lands in the temporary folder. The
    // docs, out and disc folders give the pick tests real folders.
    void SetUp() override {
        AppPaths::setRoot(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("docs"));
        QDir(dir.path()).mkpath(QStringLiteral("out"));
        QDir(dir.path()).mkpath(QStringLiteral("disc"));
        settings.Init(environment());
    }
    void TearDown() override { AppPaths::reset(); }

    SettingsEnvironment environment() const {
        SettingsEnvironment e;
        e.documentsDir = dir.path() + QStringLiteral("/docs");
        return e;
    }
    SlideshowSettings restarted() const {
        SlideshowSettings s;
        s.Init(environment());
        return s;
    }
    OptionsEnvironment env() {
        OptionsEnvironment e;
        e.prompts = &prompts;
        e.dialogs = &dialogs;
        // Any folder ending in "/disc/" counts as an optical disc. The disc case answers dir/disc
        // without the slash and still expects OpticalDisc.
        e.isOpticalDisc = [](const QString& folder) { return folder.endsWith(QLatin1String("/disc/")); };
        // Stays empty unless the main window is told of a new output folder; the refused picks
        // expect it empty.
        e.outputFolderChanged = [this](const QString& folder) { mainOutput = folder; };
        // Records each switch of the update timer; turning AutoUpdate off must give exactly
        // {false}.
        e.setUpdateTimer = [this](bool on) { timer.push_back(on); };
        return e;
    }

    testing_support::TempDir dir;
    testing_support::FakePrompts prompts;
    testing_support::FakeFileDialogs dialogs;
    SlideshowSettings settings;
    QString mainOutput;
    std::vector<bool> timer;
};

TEST_F(ProgramOptionsTest, AfterDonePowerActionsLastForThisRunOnly) {
    struct Case {
        int chosen;
        int inMemory;
        int afterRestart;
    };
    // Indexes 0 and 2 are kept across a restart. Indexes 3, 4 and 5 hold in memory, but a restart
    // reads 1 for them.
    const Case cases[] = {{0, 0, 0}, {2, 2, 2}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Each case starts from 1, so the restart value cannot come from the case before it.
        ASSERT_TRUE(settings.setAfterDoneIndex(1));
        ProgramOptionsModel m(settings, env());
        m.AfterDone = c.chosen;
        EXPECT_TRUE(m.accept());
        EXPECT_EQ(settings.AfterDoneIndex, c.inMemory);
        EXPECT_EQ(restarted().AfterDoneIndex, c.afterRestart);
    }
}

TEST_F(ProgramOptionsTest, OkStoresEveryOtherOption) {
    ProgramOptionsModel m(settings, env());
    m.PicFirst = 3;
    m.MusicFirst = 2;
    m.AutoUpdate = false;
    m.SaveLoadList = false;
    m.Tensile = true;
    m.AutoAddLRC = false;
    ASSERT_TRUE(m.accept());
    EXPECT_EQ(timer, std::vector<bool>{false});
    // The same checks run on the live settings and on a restarted copy, so each value must be both
    // applied and stored.
    for (const SlideshowSettings& s : {static_cast<const SlideshowSettings&>(settings), restarted()}) {
        EXPECT_EQ(s.PicFirstIndex, 3);
        EXPECT_EQ(s.MusicFirstIndex, 2);
        EXPECT_FALSE(s.AutoUpdateChecked);
        EXPECT_FALSE(s.AutoSaveLoadList);
        EXPECT_TRUE(s.Tensile);
        EXPECT_FALSE(s.AutoAddLRC);
    }
}

TEST_F(ProgramOptionsTest, PickingTheOutputFolder) {
    struct Case {
        const char* name;
        QString answer;  // empty: cancelled
        ProgramOptionsModel::Pick expected;
        QString warning;
    };
    // An empty answer is a cancelled dialog and shows no warning; "gone" is never created, so it
    // counts as missing.
    const Case cases[] = {
        {"cancelled", QString(), ProgramOptionsModel::Pick::Cancelled, QString()},
        {"missing", dir.path() + "/gone", ProgramOptionsModel::Pick::Missing, LangOptionsfrmReSelect},
        {"optical disc", dir.path() + "/disc", ProgramOptionsModel::Pick::OpticalDisc, LangOptionsfrmSelCDROM},
    };
    const QString before = settings.OutputPath;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        dialogs.folderResults = {c.answer};
        ProgramOptionsModel m(settings, env());
        EXPECT_EQ(m.pickOutputFolder(), c.expected);
        EXPECT_EQ(prompts.texts(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        // No refused pick may change the model, the stored file or the main window's folder.
        EXPECT_EQ(m.OutputPath, before);
        EXPECT_EQ(restarted().OutputPath, before);
        EXPECT_TRUE(mainOutput.isEmpty());
    }
}

TEST_F(ProgramOptionsTest, DialogKeepsAPickedFolderWhenCancelled) {
    // Set directly rather than through setAfterDoneIndex, so the dialog must read its index from
    // memory.
    settings.AfterDoneIndex = 1;
    TfrmOptions dialog(settings, env());
    EXPECT_EQ(dialog.cbAfterDone->currentIndex(), 1);
    EXPECT_EQ(dialog.edtOutput->text(), settings.OutputPath);
    dialogs.folderResults = {dir.path() + "/out"};
    dialog.edtOutputButton->click();
    // The picked folder comes back with a trailing slash.
    const QString out = dir.path() + "/out/";
    EXPECT_EQ(dialog.edtOutput->text(), out);
    EXPECT_EQ(dialogs.calls.at(0).title, LangOptionsfrmSelOutPutDir);
    dialog.cbAfterDone->setCurrentIndex(0);
    dialog.chkTensile->setChecked(true);
    // Cancel keeps the folder already picked (stored and announced) but drops the after-done and
    // tensile changes made afterwards.
    dialog.btnCancel->click();
    EXPECT_EQ(settings.OutputPath, out);
    EXPECT_EQ(mainOutput, out);
    EXPECT_EQ(restarted().OutputPath, out);
    EXPECT_EQ(settings.AfterDoneIndex, 1);
    EXPECT_FALSE(restarted().Tensile);
}

TEST_F(ProgramOptionsTest, DialogOkReadsTheControls) {
    TfrmOptions dialog(settings, env());
    dialog.cbAfterDone->setCurrentIndex(3);
    dialog.cbMusicFirst->setCurrentIndex(0);
    dialog.chbAutoUpdate->setChecked(false);
    dialog.chkAutoAddLRC->setChecked(false);
    dialog.btnOK->click();
    EXPECT_EQ(settings.AfterDoneIndex, 3);
    EXPECT_EQ(settings.MusicFirstIndex, 0);
    EXPECT_FALSE(settings.AutoUpdateChecked);
    EXPECT_FALSE(settings.AutoAddLRC);
    EXPECT_EQ(timer, std::vector<bool>{false});
}

// A settings file that cannot be written is said, not taken as stored; the
// choices still hold for this run.
TEST_F(ProgramOptionsTest, OkTellsWhenTheSettingsFileTookNothing) {
    const QString file = SlideshowSettings::settingsFile();
    ASSERT_TRUE(QFile::remove(file));
    // With the settings file removed and a folder of the same name in its place, no write can
    // succeed.
    ASSERT_TRUE(QDir().mkpath(file));  // a folder where the file belongs: no write succeeds
    TfrmOptions dialog(settings, env());
    dialog.chkAutoAddLRC->setChecked(!settings.AutoAddLRC);
    const bool chosen = dialog.chkAutoAddLRC->isChecked();
    dialog.btnOK->click();
    EXPECT_EQ(prompts.texts(), QStringList{SettingsNotWrittenText()});
    // The choice still holds in memory for this run.
    EXPECT_EQ(settings.AutoAddLRC, chosen);
}

}  // namespace

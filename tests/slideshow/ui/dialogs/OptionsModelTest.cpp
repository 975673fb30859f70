/*
 * Tests ProgramOptionsModel, the logic behind the options dialog, against a real settings file in
 * a temporary folder. Each check compares the settings object in memory with a fresh one read back
 * by restarted(), which separates stored values from values kept for this run only. Output-folder
 * picking is checked for a cancelled, a missing and an optical-disc answer, none of which may
 * change anything.
 */
#include "slideshow/ui/dialogs/OptionsModel.h"

#include "slideshow/project/Language.h"
#include "tests/slideshow/ui/dialogs/ProgramOptionsFixture.h"

#include <gtest/gtest.h>

namespace {

using ProgramOptionsTest = testing_support::ProgramOptionsFixture;

TEST_F(ProgramOptionsTest, AfterDonePowerActionsLastForThisRunOnly) {
    struct Case {
        int chosen;
        int inMemory;
        int afterRestart;
    };
    // Choices 0 and 2 are stored as chosen; 3, 4 and 5 hold in memory, but a restart reads 1, so
    // they last for this run only.
    const Case cases[] = {{0, 0, 0}, {2, 2, 2}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Each case starts from a stored 1, so a restart that reads 1 shows that the chosen value
        // never reached the file.
        ASSERT_TRUE(settings.setAfterDoneIndex(1));
        ProgramOptionsModel m(settings, env());
        m.AfterDone = c.chosen;
        // accept returns true here because the fixture's settings file is writable.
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
    // Unchecking auto-update switches the timer off once.
    EXPECT_EQ(timer, std::vector<bool>{false});
    // The same checks run on the settings in memory and on a copy read back from the file.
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
        // No refused pick changes the model's path, the stored file or the main window's folder.
        EXPECT_EQ(m.OutputPath, before);
        EXPECT_EQ(restarted().OutputPath, before);
        EXPECT_TRUE(mainOutput.isEmpty());
    }
}

}  // namespace

/*
 * Tests the options dialog TfrmOptions over the shared program-options fixture. Controls start
 * from the settings and OK copies them back. Cancel drops the choices, but an output folder
 * already picked through the folder dialog stays stored. A settings file that cannot be written is
 * reported to the user while the choices still hold for the run.
 */
#include "slideshow/ui/dialogs/OptionsFrm.h"

#include "slideshow/project/Language.h"
#include "tests/slideshow/ui/dialogs/ProgramOptionsFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

using OptionsDialogTest = testing_support::ProgramOptionsFixture;

TEST_F(OptionsDialogTest, DialogKeepsAPickedFolderWhenCancelled) {
    settings.AfterDoneIndex = 1;
    TfrmOptions dialog(settings, env());
    EXPECT_EQ(dialog.cbAfterDone->currentIndex(), 1);
    EXPECT_EQ(dialog.edtOutput->text(), settings.OutputPath);
    // The fake folder dialog answers with this path, without a slash; the dialog adds the trailing
    // one seen below.
    dialogs.folderResults = {dir.path() + "/out"};
    dialog.edtOutputButton->click();
    const QString out = dir.path() + "/out/";
    EXPECT_EQ(dialog.edtOutput->text(), out);
    // The first recorded folder dialog call carries the select-output-folder title.
    EXPECT_EQ(dialogs.calls.at(0).title, LangOptionsfrmSelOutPutDir);
    dialog.cbAfterDone->setCurrentIndex(0);
    dialog.chkTensile->setChecked(true);
    // Cancel after a pick: the folder was already stored in memory, in the file (as restarted
    // shows) and sent to the main window through outputFolderChanged, while the AfterDone and
    // Tensile changes are dropped.
    dialog.btnCancel->click();
    EXPECT_EQ(settings.OutputPath, out);
    EXPECT_EQ(mainOutput, out);
    EXPECT_EQ(restarted().OutputPath, out);
    EXPECT_EQ(settings.AfterDoneIndex, 1);
    EXPECT_FALSE(restarted().Tensile);
}

TEST_F(OptionsDialogTest, DialogOkReadsTheControls) {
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
    // Unchecking auto-update makes OK switch the update timer off, recorded as a single false.
    EXPECT_EQ(timer, std::vector<bool>{false});
}

// A settings file that cannot be written is said, not taken as stored; the
// choices still hold for this run.
TEST_F(OptionsDialogTest, OkTellsWhenTheSettingsFileTookNothing) {
    const QString file = SlideshowSettings::settingsFile();
    // The file must exist for remove to succeed, which shows the fixture's Init wrote it; a folder
    // made at the same path then makes every write fail.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));  // a folder where the file belongs: no write succeeds
    TfrmOptions dialog(settings, env());
    // Flipping the current value ensures the in-memory setting really changes, so the last check
    // is not met by the old value.
    dialog.chkAutoAddLRC->setChecked(!settings.AutoAddLRC);
    const bool chosen = dialog.chkAutoAddLRC->isChecked();
    dialog.btnOK->click();
    EXPECT_EQ(prompts.texts(), QStringList{SettingsNotWrittenText()});
    EXPECT_EQ(settings.AutoAddLRC, chosen);
}

}  // namespace

/*
 * Runs two dialogs for the main window and feeds their results back into it. runProgramOptions
 * gives the program options dialog an environment of callbacks, so the dialog can start or stop
 * the web update timer and show a new output folder in the window's edit box without knowing the
 * window. runEncoderSettings edits the profile row chosen in the window's combo box, then copies
 * the new description into that row's tooltip and the new profile string into the window's project
 * settings.
 */
#include "slideshow/ui/main/OptionsCommands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "platform/base/Services.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/dialogs/OptionsFrm.h"
#include "slideshow/ui/main/BasicMainWindowHooks.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "slideshow/ui/output/SettingsFrm.h"

void runProgramOptions(TfrmSorvel& w, BasicMainWindowHooks& hooks, Prompts& prompts, FileDialogs* dialogs) {
    SlideshowSettings& settings = hooks.settings();
    OptionsEnvironment env;
    env.setUpdateTimer = [&hooks](bool on) {
        QTimer& timer = hooks.web().TimerUpdate;
        if (on) timer.start();
        else timer.stop();
    };
    env.prompts = &prompts;
    env.dialogs = dialogs;
    env.outputFolderChanged = [&w](const QString& folder) { w.edtOutput->setText(folder); };
    TfrmOptions::run(settings, env, &w);
}

void runEncoderSettings(TfrmSorvel& w, SlideshowSettings& settings, Prompts* prompts) {
    // currentIndex is -1 when the combo box has nothing chosen; qMax opens the dialog on row 0
    // then.
    const int row = qMax(0, w.cbxProfile->currentIndex());
    TfrmSettings dialog(settings, row, &w);
    dialog.exec();
    // Tag 1 marks OK; with no row chosen nothing is written back, even though the dialog opened on
    // row 0.
    if (dialog.Tag != 1 || w.cbxProfile->currentIndex() < 0) return;
    if (dialog.writeFailed && prompts) TellSettingsNotWritten(*prompts);
    w.cbxProfile->setItemData(row, dialog.model().description(w.cbxProfile->itemText(row)), Qt::ToolTipRole);
    w.cbxProfile->setToolTip(w.cbxProfile->itemData(row, Qt::ToolTipRole).toString());
    // The window's profile follows the changed row.
    SorvelLifeCycle& project = w.project();
    // The row may lie past either profile list. The string is copied only when both lists have it,
    // and the active profile follows only when the row is the one in use.
    if (row < settings.Profiles.size() && row < project.Settings.Profiles.size()) {
        project.Settings.Profiles[row].current = settings.Profiles.at(row).current;
        if (row == project.Settings.ProfileIndex) project.Profile = settings.Profiles.at(row).current;
    }
}

/*
 * Holds the options dialog's choices between the settings object and the widgets. The constructor
 * copies the settings, clamping each list index into its list's range. pickOutputFolder checks a
 * chosen folder and, if it passes, saves it at once. accept writes the remaining choices in one
 * batch and reports whether every write succeeded. Each hook in the environment is optional and is
 * skipped when it is unset.
 */
#include "slideshow/ui/dialogs/OptionsModel.h"

#include "platform/base/SafeWrite.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// For example, "/home/out" becomes "/home/out/", while "/home/out/" is returned unchanged.
QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Lower-cases the file system type reported for the folder, so "ISO9660" and "iso9660" both count.
bool onOpticalDisc(const QString& folder) {
    const QByteArray type = QStorageInfo(folder).fileSystemType().toLower();
    return type == "iso9660" || type == "udf";
}

}  // namespace

ProgramOptionsModel::ProgramOptionsModel(SlideshowSettings& settings, OptionsEnvironment env)
    : settings_(settings), env_(std::move(env)) {
    // Clamps to the combo box ranges, so a stored -1 becomes 0 and a stored 7 becomes 5.
    AfterDone = qBound(0, settings.AfterDoneIndex, 5);
    PicFirst = qBound(0, settings.PicFirstIndex, 3);
    MusicFirst = qBound(0, settings.MusicFirstIndex, 2);
    AutoUpdate = settings.AutoUpdateChecked;
    SaveLoadList = settings.AutoSaveLoadList;
    Tensile = settings.Tensile;
    AutoAddLRC = settings.AutoAddLRC;
    OutputPath = settings.OutputPath;
}

// Goes from cheapest to strictest check. There is no chooser or no choice (Cancelled), the path is
// not a directory (Missing), or it is on a disc (OpticalDisc). Only a folder that passes all three
// is stored.
ProgramOptionsModel::Pick ProgramOptionsModel::pickOutputFolder() {
    if (!env_.dialogs) return Pick::Cancelled;
    const QString chosen = env_.dialogs->chooseFolder(LangOptionsfrmSelOutPutDir, withSeparator(OutputPath));
    if (chosen.isEmpty()) return Pick::Cancelled;
    const QString folder = withSeparator(QDir::fromNativeSeparators(chosen));
    if (!QFileInfo(folder).isDir()) {
        if (env_.prompts) env_.prompts->warn(LangOptionsfrmReSelect);
        return Pick::Missing;
    }
    // An injected check takes the place of the storage lookup when one is given.
    if (env_.isOpticalDisc ? env_.isOpticalDisc(folder) : onOpticalDisc(folder)) {
        if (env_.prompts) env_.prompts->warn(LangOptionsfrmSelCDROM);
        return Pick::OpticalDisc;
    }
    OutputPath = folder;
    // The folder is kept for this run even when the file refuses it; the failure is only reported.
    if (!settings_.setOutputPath(folder) && env_.prompts) TellSettingsNotWritten(*env_.prompts);
    if (env_.outputFolderChanged) env_.outputFolderChanged(folder);
    return Pick::Taken;
}

bool ProgramOptionsModel::accept() {
    SettingsBatch batch;  // the whole dialog in one write of the file
    bool written = true;
    // Shutting down, hibernating or standing by is for this run only; the file
    // keeps the last of the first three.
    if (AfterDone <= 2) written &= settings_.setAfterDoneIndex(AfterDone);
    // The in-memory index always takes the choice, including 3 to 5, which the file never
    // receives.
    settings_.AfterDoneIndex = AfterDone;
    written &= settings_.setPicFirstIndex(PicFirst);
    written &= settings_.setMusicFirstIndex(MusicFirst);
    written &= settings_.setAutoUpdate(AutoUpdate);
    written &= settings_.setAutoSaveLoadList(SaveLoadList);
    written &= settings_.setTensile(Tensile);
    written &= settings_.setAutoAddLRC(AutoAddLRC);
    // Only memory is set here; the file got the path when it was picked.
    settings_.OutputPath = OutputPath;
    // A single failed setter or a failed commit makes the result false.
    written &= batch.commit();
    // The update timer follows the new choice whether or not the file was written.
    if (env_.setUpdateTimer) env_.setUpdateTimer(AutoUpdate);
    return written;
}

QString SettingsNotWrittenText() {
    return SafeWrite::userMessage(Language::writeFailureTexts(), SlideshowSettings::settingsFile(),
                                  SlideshowSettings::lastWriteFailure());
}

void TellSettingsNotWritten(Prompts& prompts) {
    // Skips the box when this failure has already been told, so one failed write never shows two
    // errors.
    if (!SettingsWriteNotice::lastFailureTold()) prompts.error(SettingsNotWrittenText());
}

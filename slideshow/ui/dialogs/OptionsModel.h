#pragma once
#include <QString>
#include <functional>

class FileDialogs;
class Prompts;
class SlideshowSettings;

// What the options dialog reaches outside itself. Every member may be left empty.
struct OptionsEnvironment {
    Prompts* prompts = nullptr;
    FileDialogs* dialogs = nullptr;
    // Default: the folder lies on an optical disc (ISO 9660 or UDF file system).
    std::function<bool(const QString& folder)> isOpticalDisc;
    // The main window's output folder edit follows a picked folder.
    std::function<void(const QString& folder)> outputFolderChanged;
    // The update timer runs exactly while announcing new versions is on.
    std::function<void(bool on)> setUpdateTimer;
};

// The rules of the program options dialog. The values are the dialog's
// working copies; the output folder is stored the moment it is picked, the
// rest on OK.
class ProgramOptionsModel {
public:
    ProgramOptionsModel(SlideshowSettings& settings, OptionsEnvironment env);

    int AfterDone = 1;   // 0..5
    int PicFirst = 0;    // 0..3
    int MusicFirst = 1;  // 0..2
    bool AutoUpdate = true;
    bool SaveLoadList = true;
    bool Tensile = false;
    bool AutoAddLRC = true;
    QString OutputPath;  // with a trailing separator

    enum class Pick { Cancelled, Missing, OpticalDisc, Taken };
    Pick pickOutputFolder();

    // OK: writes the file and sets the program's values; false when the file
    // could not be written (the values are in force for this run anyway).
    bool accept();

private:
    SlideshowSettings& settings_;
    OptionsEnvironment env_;
};

// Said when a write of the settings file failed: its name and the last failure's reason.
QString SettingsNotWrittenText();
// Tells it, unless the program's notice has just told this very failure.
void TellSettingsNotWritten(Prompts& prompts);

#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class FileDialogs;
class Prompts;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class BasicMainWindowHooks;
class SlideshowSettings;
class TfrmSorvel;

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

// The modal program options dialog.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    TfrmOptions(SlideshowSettings& settings, OptionsEnvironment env, QWidget* parent = nullptr);

    ProgramOptionsModel& model() { return model_; }
    // Opens the dialog modally; true after OK.
    static bool run(SlideshowSettings& settings, OptionsEnvironment env, QWidget* parent);

    QComboBox* cbAfterDone = nullptr;
    QComboBox* cbPicFirst = nullptr;
    QComboBox* cbMusicFirst = nullptr;
    QCheckBox* chbAutoUpdate = nullptr;
    QCheckBox* chkSaveLoadList = nullptr;
    QCheckBox* chkTensile = nullptr;
    QCheckBox* chkAutoAddLRC = nullptr;
    QLineEdit* edtOutput = nullptr;
    QPushButton* edtOutputButton = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void btnOKClick();

    Prompts* prompts_;
    ProgramOptionsModel model_;
};

// The main window's options command: the program options dialog over the settings file.
void runProgramOptions(TfrmSorvel& window, BasicMainWindowHooks& hooks, Prompts& prompts, FileDialogs* dialogs);
// The encoder settings of the profile row chosen in the window; after OK the
// row's description tells the new frame size and encoders.
void runEncoderSettings(TfrmSorvel& window, SlideshowSettings& settings, Prompts* prompts);
// Said when a write of the settings file failed: its name and the last failure's reason.
QString SettingsNotWrittenText();

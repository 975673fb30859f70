#pragma once
#include "slideshow/export/OutputRequest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Prompts;

// What the dialog reaches outside itself. Every member may be left empty.
struct OutputDialogEnvironment {
    Prompts* prompts = nullptr;
    // Default: the file exists on disk.
    std::function<bool(const QString& path)> fileExists;
    // The main window's profile list follows the dialog's and recomputes its size texts.
    std::function<void(int index)> profileSelected;
    // Writes [options] ProfileIndex of the settings file.
    std::function<void(int index)> saveProfileIndex;
    // While the dialog is up a document sent by a second start is not opened.
    std::function<void(bool ready)> setMainWindowReady;
    // Shows the more-settings dialog at a page (-1: as it was left) and answers
    // with the extras as they are afterwards.
    std::function<OutputExtras(int page)> openMoreSettings;
};

// The rules of the output dialog, without widgets.
class OutputDialogModel {
public:
    // What leaving the file-name field does to it.
    struct Leave {
        QString text;            // the field's text afterwards
        bool refocus = false;    // the focus goes back to the field
        bool selectAll = false;  // with its whole text selected
    };

    static constexpr int Width = 600;
    static constexpr int GroupTop = 86;  // where the visible mode group sits

    // Clears MainWindowReady, selects the profile (which proposes a file name)
    // and checks the preferred mode buttons.
    OutputDialogModel(OutputDialogRequest request, OutputDialogEnvironment env);
    ~OutputDialogModel();
    OutputDialogModel(const OutputDialogModel&) = delete;
    OutputDialogModel& operator=(const OutputDialogModel&) = delete;

    const OutputDialogRequest& request() const { return request_; }

    int clientHeight() const;
    int videoSettingsTop() const;
    int outputFileTop() const;
    bool imageMusicShown() const { return request_.MusicCount > 0; }

    // Selecting a profile row proposes a new file name for its extension.
    void selectProfile(int index);
    int profileIndex() const { return profileIndex_; }
    QString profile() const { return profile_; }
    // The output file's extension with its dot.
    QString outputExtension() const;

    // Mode buttons by mode number 1..7; modes 1-4 and 5-7 are two groups with
    // one button checked in each.
    bool isChecked(int mode) const;
    bool isEnabled(int mode) const;
    void check(int mode);  // ignored for a disabled button
    int checkedMode() const;  // what OK returns: from the visible group (8 when none)

    // A free output file name: the document's name, else the numbered default.
    QString GetOutputFile(const QString& ext) const;
    QString fileName() const { return fileName_; }
    // Entering the field: the extension at its end is taken off; the whole text is selected.
    QString enterFileName(const QString& text);
    Leave leaveFileName(const QString& text, bool towardCancel);

    const OutputExtras& extras() const { return extras_; }
    void openMoreSettings(int page);

    // The output file's name for the field's text: the text with the
    // extension, unless it ends with it already.
    QString nameOf(const QString& fieldText) const;
    // OK checks the field's name again as leaving the field does: false, with
    // the error box, when a file of that name is there now or the folder
    // cannot take a name that long.
    bool startAllowed(const QString& fieldText);
    // OK: the chosen mode and the field's name become the result.
    void accept(const QString& fieldText);
    // Every way of closing, once: stores the profile index and sets MainWindowReady.
    void close();
    OutputDialogResult result() const;

private:
    bool exists(const QString& name) const;
    bool fits(const QString& name) const;
    // Why name cannot be the output file's, as the error box says it; empty when it can.
    QString refusal(const QString& name) const;
    static bool inPicGroup(int mode) { return mode >= 1 && mode <= 4; }

    OutputDialogRequest request_;
    OutputDialogEnvironment env_;
    OutputExtras extras_;
    int profileIndex_ = 0;
    QString profile_;
    QString fileName_;        // the field
    QString outputFileName_;  // last proposed or accepted name
    QString refusedName_;     // the name last refused with a box
    int picChecked_ = 1;      // mode 1..4
    int musicChecked_ = 5;    // mode 5..7
    int tag_ = 0;
    bool closed_ = false;
};

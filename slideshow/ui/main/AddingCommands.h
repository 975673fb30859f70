#pragma once
#include "slideshow/project/ListNodes.h"

#include <QObject>
#include <QStringList>

#include <memory>

class Prompts;
class ScreenInfo;
class FileDialogs;
class SlideshowSettings;
class TfrmImageList;
class TfrmSorvel;
struct Services;

// The main window's commands that add pictures, clips and songs, and its side
// of a finished thumbnail batch (AddImagesToList): the adding panel, its gauge
// and cancel button, the enabling of the commands while a batch runs.
class AddingCommands : public QObject {
    Q_OBJECT
public:
    // settings: the settings file for the start folders and the lyrics
    // styles; null keeps them for this run only.
    AddingCommands(TfrmSorvel& window, const Services& services, Prompts& prompts, SlideshowSettings* settings);
    ~AddingCommands() override;

    // Puts the thumbnail window into the window's thumbnail panel (first activation).
    TfrmImageList* embedThumbnailWindow();
    TfrmImageList* imageList() const { return imageList_; }

    void btnAddImageFileClick();
    void MenuAddVideoFileClick();
    void btnAddAudioFileClick();
    // Stops the adding at any point: the thumbnail loading or the list half.
    void btnCancelAddClick();
    // Closing the window while pictures or clips are being added: the adding
    // stops as by Cancel, keeping what is finished, and the window is closed
    // again once it has ended. False when no adding runs.
    bool stopAddingForClose();
    void AddImagesToList(const QStringList& Files, const QStringList& Sizes, bool IsVideo, int FromIndex);

    bool CancelAdd = false;

private:
    bool loadLibraries(bool logFirst);
    void log(const QString& line);
    // The seven adding commands.
    void setAddingEnabled(bool on);
    void startBatch(bool clips);
    QString startFolder(int which) const;
    void setStartFolder(int which, const QString& path);
    QString outputWidthText() const;

    TfrmSorvel& w_;
    FileDialogs* dialogs_;
    ScreenInfo* screen_;
    Prompts& prompts_;
    SlideshowSettings* settings_;
    std::unique_ptr<SlideshowSettings> ownSettings_;
    std::unique_ptr<TemplateRandom> random_;
    TfrmImageList* imageList_ = nullptr;
    bool batchCancelled_ = false;  // the cancel came while this batch was loading or being listed
    bool batchRunning_ = false;    // from the chosen files to the last list item
    bool closeAfterAdding_ = false;
};

#pragma once
#include "slideshow/export/PicturePrep.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/Templates.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BasicMainWindowHooks;
class FileDialogs;
class PicPram;
class Prompts;
class QAction;
class QMenu;
class TfrmSorvel;
class UrlOpener;
struct Services;

// What the removal and clearing commands work on; every pointer but table is
// required. table: the window's parameter table, whose song and picture
// columns are ended with "END" when a list is emptied; null for none.
struct ListCommandState {
    MyRecList* pictures = nullptr;
    MyRecList* songs = nullptr;
    bool* ProjectModified = nullptr;
    PicPram* table = nullptr;
    // While an export runs it reads the lists: they are left alone then. Null: never.
    const bool* Converting = nullptr;
};

// Removing and clearing list items, apart from the widgets. Every destructive
// command asks first; the removals without a selection explain instead. No
// command changes the lists while an export runs.
class ListCommands {
public:
    ListCommands(const ListCommandState& state, Prompts& prompts) : s_(state), prompts_(prompts) {}

    // The thumbnail at k goes (its item is removed here, not by the window).
    std::function<void(int k)> removeThumbnail;
    std::function<void()> clearThumbnails;
    // The start (and preview) commands follow whether pictures remain.
    std::function<void(bool)> setStartEnabled;
    // The unsaved-document question once both lists are empty.
    std::function<void()> AskSaveModifiedDocument;
    std::function<void(int Mode)> UpdateStatus;

    // The selected thumbnails' items (positions, any order). False when nothing was removed.
    bool removeSelectedImages(const QList<int>& selected);
    // The selected songs (rows, any order).
    bool removeSelectedSongs(const std::vector<int>& selected);
    bool clearAllImages();
    bool clearAllAudios();
    // withSender: the menu command, which asks first and shows the welcome
    // panel; without, the open command's clearing.
    bool ClearAll(bool withSender);
    // Deletes the picture-list item at Id; false for no such item.
    bool RemoveImageFromList(int Id);

private:
    bool busy() const { return s_.Converting && *s_.Converting; }
    bool bothEmpty() const { return s_.pictures->isEmpty() && s_.songs->isEmpty(); }
    void markModified() { *s_.ProjectModified = true; }
    void startEnabled();
    void endColumn(int column);
    void askSave();
    void status(int mode);

    ListCommandState s_;
    Prompts& prompts_;
};

// The output folder chooser: the picked folder with a trailing separator, or
// empty when cancelled or refused (a missing folder or one on an optical disc,
// each with its error).
QString ChooseOutputFolder(FileDialogs& dialogs, Prompts& prompts, const QString& current,
                           const std::function<bool(const QString&)>& onOpticalDisc = {});
// Whether folder lies on a CD or DVD file system.
bool IsOnOpticalDisc(const QString& folder);

// The file whose folder "open file location" shows: the thumbnail under the
// pointer, else the first highlighted one, else the focused song when the song
// list has the focus; empty for none.
QString FileLocationTarget(int ImageSelectedID, const QList<int>& highlighted, const QStringList& ImageFileList,
                           bool songListFocused, const TMyRec* focusedSong);

struct FileMenuState {
    bool menuSaveDoc = false;
    bool menuOpenFileLocation = false;
    bool menuSaveDoc1 = false;
};
// The File menu's items when the pointer reaches the menu bar. A settings
// document is not offered while a complete document is open.
FileMenuState FileMenuEnabling(int pictures, int songs, const QString& CurrentDocPath, bool listHasSelection);

// The taskbar progress states; there is no taskbar list here, so only the
// mapped value is returned.
uint8_t SetProgressState(uint8_t Id);
// Shows nothing: callers go on without a hint.
inline void ShowHintDialog(const QString&, const QString&, const QString&, const QString&) {}

// Renders a picture's edits into its edit result "Temp/<Id>.jpg" and points
// ImageFileName at it, or at the unedited file when there is nothing to render.
class PreviewPictures {
public:
    explicit PreviewPictures(QString tempFolder) : tempFolder_(std::move(tempFolder)) {}

    QImage SourceBitmap;  // the unedited picture being edited
    QString PreviewPicId;
    // The thumbnail at Index shows file again; may be empty.
    std::function<void(const QString& file, int Index)> reloadThumbnail;

    // Reload: read OriginalImageFileName into the source bitmap first. False
    // when the edit result could not be written (ImageFileName then stays on
    // the unedited file) or there is no picture to render.
    bool showPreviewPic(PMyRec Data, bool Reload, int Index, bool Show);

private:
    QString tempFolder_;
};

// The main window's commands of this file wired to its widgets: removing and
// clearing, the removal popup, the output folder, the file location, the File
// menu enabling and the template menu.
class MainCommands : public QObject {
    Q_OBJECT
public:
    // hooks: settings file and document commands; null keeps the output
    // folder for this run only and asks nothing about the document.
    MainCommands(TfrmSorvel& window, const Services& services, Prompts& prompts, BasicMainWindowHooks* hooks);
    ~MainCommands() override;

    ListCommands& lists() { return *lists_; }
    TemplateCommands& templates() { return *templates_; }
    PreviewPictures& previews() { return *previews_; }

    // The removal popup of the remove button.
    QMenu* spSkinPopupMenuRemove = nullptr;
    QAction* popupmenuRemoveSelectedImage = nullptr;
    QAction* popupmenuRemoveSelectedAudio = nullptr;
    QAction* popupmenuClearAllImages = nullptr;
    QAction* popupmenuClearAllAudios = nullptr;
    QAction* popupmenuClearAll = nullptr;

    void btnRemoveSelectedClick();
    void popupRemoveSelectedImageClick();
    void menuRemoveSelectedAudioClick();
    void btnOpenClick();
    void edtOutputButtonClick();
    void popupOpenFileLocationClick();
    // Shows file in the file manager (its folder where the file cannot be selected).
    void openLocationOf(const QString& file);
    // Opens folder in the file manager; when nothing can, says so with the folder's path.
    bool openFolder(const QString& folder);
    // Shows a file selected in its folder; false when the desktop cannot.
    std::function<bool(const QString&)> showFileSelected;
    void spSkinMainMenuBar1MouseEnter();
    void templateItemClick(QAction* item);
    // A song, a thumbnail under the pointer or a highlighted thumbnail is selected.
    bool listHasSelection() const;

private:

    TfrmSorvel& w_;
    Prompts& prompts_;
    FileDialogs* dialogs_;
    UrlOpener* opener_;
    BasicMainWindowHooks* hooks_;
    std::unique_ptr<Clock> ownClock_;
    std::unique_ptr<TemplateRandom> random_;
    std::unique_ptr<ListCommands> lists_;
    std::unique_ptr<TemplateCommands> templates_;
    std::unique_ptr<PreviewPictures> previews_;
};

/*
 * Removes and clears items of the project's picture and song lists, chooses and checks the output
 * folder, picks the file for "open file location", works out the File menu's enabling, maps
 * progress states and renders edited pictures. MainCommands builds ListCommands, TemplateCommands
 * and PreviewPictures over the project's lists and flags. It fills their function hooks with calls
 * into the main window and its thumbnail window. Every hook is checked before it is called, so an
 * unset one is skipped. Every ListCommands command returns false at once while Converting is set.
 */
#include "slideshow/ui/main/MainCommands.h"

#include "slideshow/ui/edit/EditModel.h"

#include "common/ShellIntegration.h"
#include "platform/base/QtServices.h"
#include "platform/base/Services.h"
#include "platform/desktop/ShowInFileManager.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/dialogs/OptionsModel.h"
#include "slideshow/ui/edit/EditModel.h"
#include "slideshow/ui/main/BasicMainWindowHooks.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/SongListView.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QToolButton>

#include <algorithm>

// ---- removing and clearing ----

void ListCommands::startEnabled() {
    // In MainCommands the bool is ignored and the window refreshes all its commands.
    if (setStartEnabled) setStartEnabled(!s_.pictures->isEmpty());
}

void ListCommands::endColumn(int column) {
    // Writes the end marker into row 0 of the column. Without a table, nothing is written.
    if (s_.table) s_.table->setCell(column, 0, PicPram::EndMarker);
}

void ListCommands::askSave() {
    if (AskSaveModifiedDocument) AskSaveModifiedDocument();
}

void ListCommands::status(int mode) {
    if (UpdateStatus) UpdateStatus(mode);
}

// Nothing is asked here: the callers confirm first. Only the list item goes; the thumbnail is
// removed by the caller.
bool ListCommands::RemoveImageFromList(int Id) {
    if (busy()) return false;
    if (!s_.pictures->remove(Id)) return false;
    markModified();
    status(0);
    return true;
}

bool ListCommands::removeSelectedImages(const QList<int>& selected) {
    if (busy()) return false;
    // Out-of-range positions are dropped before asking. A selection made only of stale positions
    // therefore gets the "removed files" message instead of a confirmation.
    std::vector<int> positions;
    for (int k : selected)
        if (k >= 0 && k < s_.pictures->count()) positions.push_back(k);
    if (positions.empty()) {
        prompts_.show(LangDialogRemovedFiles, Prompts::Icon::Information, Prompts::Buttons::Ok);
        return false;
    }
    if (!prompts_.confirm(LangConfirmRemoveSelectedImages)) return false;
    // From the last to the first, so the positions still to come stay valid.
    std::sort(positions.begin(), positions.end());
    // Without this, a repeated position would remove two items. For example, the selection {3,1,3}
    // becomes {1,3}, and the loop removes 3 and then 1.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        // The thumbnail and the item go at the same position, so the two lists stay aligned.
        if (removeThumbnail) removeThumbnail(*it);
        // Each removal marks the project and updates the status, once per item.
        RemoveImageFromList(*it);
    }
    startEnabled();
    // The document question comes only once both lists are empty.
    if (bothEmpty()) askSave();
    return true;
}

bool ListCommands::removeSelectedSongs(const std::vector<int>& selected) {
    if (busy()) return false;
    std::vector<int> rows;
    for (int r : selected)
        if (r >= 0 && r < s_.songs->count()) rows.push_back(r);
    if (rows.empty()) {
        prompts_.show(LangDialogRemovedFiles, Prompts::Icon::Information, Prompts::Buttons::Ok);
        return false;
    }
    if (!prompts_.confirm(LangConfirmRemoveSelectedAudios)) return false;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Songs are removed directly from the list, with a single status update at the end.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) s_.songs->remove(*it);
    markModified();
    startEnabled();
    if (bothEmpty()) askSave();
    status(0);
    return true;
}

bool ListCommands::clearAllImages() {
    if (busy()) return false;
    if (!prompts_.confirm(LangConfirmClearAllImages)) return false;
    if (clearThumbnails) clearThumbnails();
    s_.pictures->clear();
    markModified();
    startEnabled();
    // Column 0 is ended because the picture list is now empty.
    endColumn(0);
    if (bothEmpty()) askSave();
    status(0);
    return true;
}

bool ListCommands::clearAllAudios() {
    if (busy()) return false;
    if (!prompts_.confirm(LangConfirmClearAllAudios)) return false;
    s_.songs->clear();
    markModified();
    // startEnabled is not called here, since start enabling depends only on the pictures.
    endColumn(PicPram::SongFileColumn);
    if (bothEmpty()) askSave();
    status(0);
    return true;
}

bool ListCommands::ClearAll(bool withSender) {
    if (busy()) return false;
    if (withSender && !prompts_.confirm(LangConfirmClearAll)) return false;
    if (clearThumbnails) clearThumbnails();
    s_.pictures->clear();
    s_.songs->clear();
    markModified();
    startEnabled();
    endColumn(0);
    endColumn(PicPram::SongFileColumn);
    // Both lists are empty now, so the document question always follows.
    askSave();
    // The open command fills the lists next: no welcome panel in between.
    status(withSender ? 0 : 1);
    return true;
}

// ---- output folder, file location, File menu ----

namespace {

// Converts to '/' separators and adds one trailing '/', so "C:\out" becomes "C:/out/". An empty
// string stays empty rather than turning into a root path.
QString withSeparator(const QString& folder) {
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

}  // namespace

bool IsOnOpticalDisc(const QString& folder) {
    const QStorageInfo storage(folder);
    // Storage that is not valid, such as a missing path, counts as not being on a disc.
    if (!storage.isValid()) return false;
    const QByteArray type = storage.fileSystemType().toLower();
    return type == "iso9660" || type == "udf";
}

QString ChooseOutputFolder(FileDialogs& dialogs, Prompts& prompts, const QString& current,
                           const std::function<bool(const QString&)>& onOpticalDisc) {
    // The current folder is offered with a trailing separator.
    const QString picked = dialogs.chooseFolder(LangOptionsfrmSelOutPutDir, withSeparator(current));
    if (picked.isEmpty()) return QString();
    const QString folder = withSeparator(picked);
    if (!QFileInfo(folder).isDir()) {
        prompts.error(LangOptionsfrmReSelect);
        return QString();
    }
    // When onOpticalDisc is given, it replaces the file-system check.
    if (onOpticalDisc ? onOpticalDisc(folder) : IsOnOpticalDisc(folder)) {
        prompts.error(LangOptionsfrmSelCDROM);
        return QString();
    }
    return folder;
}

QString FileLocationTarget(int ImageSelectedID, const QList<int>& highlighted, const QStringList& ImageFileList,
                           bool songListFocused, const TMyRec* focusedSong) {
    int k = ImageSelectedID;
    // From the File menu no thumbnail is under the pointer; the highlighted one stands in.
    if (k < 0 && !highlighted.isEmpty()) k = highlighted.first();
    // An index past the file list returns empty. It does not fall through to the song.
    if (k >= 0) return k < ImageFileList.size() ? ImageFileList[k] : QString();
    // Reached only when no thumbnail is under the pointer or highlighted.
    if (songListFocused && focusedSong) return focusedSong->OriginalImageFileName;
    return QString();
}

FileMenuState FileMenuEnabling(int pictures, int songs, const QString& CurrentDocPath, bool listHasSelection) {
    FileMenuState s;
    const bool hasItems = pictures > 0 || songs > 0;
    // The suffix is lowercased and tested by containment, so "show.PADX" disables the item. An
    // empty path has an empty suffix, which leaves the item enabled when there are items.
    s.menuSaveDoc = hasItems && !QFileInfo(CurrentDocPath).suffix().toLower().contains(QStringLiteral("padx"));
    s.menuOpenFileLocation = listHasSelection;
    s.menuSaveDoc1 = hasItems;
    return s;
}

// Maps 1 to 4 onto the bit values 1, 2, 4 and 8 (so 3 gives 4). Any other Id, including 0, gives
// 0.
uint8_t SetProgressState(uint8_t Id) {
    switch (Id) {
    case 1:
        return 1;  // indeterminate
    case 2:
        return 2;  // normal
    case 3:
        return 4;  // error
    case 4:
        return 8;  // paused
    default:
        return 0;  // none
    }
}

// ---- edited pictures ----

bool PreviewPictures::showPreviewPic(PMyRec Data, bool Reload, int Index, bool /*Show*/) {
    if (!Data) return false;
    // Without Reload, the render uses whatever SourceBitmap already holds from an earlier call.
    if (Reload) GetBitmap(SourceBitmap, Data->OriginalImageFileName);
    // A null bitmap returns false before any render and without reloading the thumbnail.
    if (SourceBitmap.isNull()) return false;
    // The edit dialog renders its results the same way: one routine for both.
    const bool ok = EditModel::renderEditResult(*Data, SourceBitmap, tempFolder_);
    // The thumbnail reloads even after a failed render, since ImageFileName then names the
    // unedited file.
    if (reloadThumbnail) reloadThumbnail(Data->ImageFileName, Index);
    return ok;
}

// ---- the window's side ----

MainCommands::MainCommands(TfrmSorvel& window, const Services& services, Prompts& prompts,
                           BasicMainWindowHooks* hooks)
    : QObject(&window), w_(window), prompts_(prompts), dialogs_(services.fileDialogs), opener_(services.opener),
      hooks_(hooks) {
    // ownClock_ is declared before random_, so the fallback clock is destroyed after the generator
    // that refers to it.
    Clock* clock = services.clock;
    if (!clock) {
        ownClock_ = std::make_unique<SteadyClock>();
        clock = ownClock_.get();
    }
    random_ = std::make_unique<TemplateRandom>(*clock);
    // With the program's own opener the file manager selects the file; fakes
    // in tests see the folder.
    if (dynamic_cast<DesktopUrlOpener*>(opener_)) showFileSelected = ShowInFileManager;
    SorvelLifeCycle& project = w_.project();

    ListCommandState state;
    state.pictures = &project.vsttree;
    state.songs = &project.vsttree1;
    // table is left null, so endColumn writes nothing for these commands.
    state.ProjectModified = &project.ProjectModified;
    state.Converting = &project.Converting;
    lists_ = std::make_unique<ListCommands>(state, prompts_);
    lists_->removeThumbnail = [this](int k) {
        if (!w_.frmImageList) return;
        // The list item is removed by the command itself.
        const QSignalBlocker blocker(w_.frmImageList);
        w_.frmImageList->RemoveThumbnail(k);
    };
    lists_->clearThumbnails = [this] {
        if (w_.frmImageList) w_.frmImageList->Clear();
    };
    lists_->setStartEnabled = [this](bool) { w_.refreshCommands(); };
    lists_->AskSaveModifiedDocument = [this] {
        if (hooks_ && hooks_->documents()) hooks_->documents()->AskSaveModifiedDocument();
    };
    lists_->UpdateStatus = [this](int mode) { w_.UpdateStatus(mode); };

    // Template commands share the picture list and the modified flag with the list commands.
    templates_ = std::make_unique<TemplateCommands>(project.vsttree, project.ProjectModified, prompts_, *random_);
    templates_->UpdateTemplateChecked = [this](int n) { w_.UpdateTemplateChecked(n); };
    templates_->repaintList = [this] {
        if (w_.frmImageList) w_.frmImageList->update();
    };

    previews_ = std::make_unique<PreviewPictures>(SorvelFolders::programTemp());
    previews_->reloadThumbnail = [this](const QString& file, int index) {
        if (w_.frmImageList) w_.frmImageList->GetImageFile(file, index);
    };

    // The removal popup of the remove button.
    spSkinPopupMenuRemove = new QMenu(&w_);
    spSkinPopupMenuRemove->setObjectName(QStringLiteral("spSkinPopupMenuRemove"));
    // The copy takes the icon and text once and then follows only later text changes. Its enabling
    // is set each time the popup opens.
    const auto twin = [this](QAction* of, const char* name) {
        QAction* item = spSkinPopupMenuRemove->addAction(of->icon(), of->text());
        item->setObjectName(QLatin1String(name));
        connect(of, &QAction::changed, item, [item, of] { item->setText(of->text()); });
        return item;
    };
    popupmenuRemoveSelectedImage = twin(w_.menuRemoveSelectedImage, "popupmenuRemoveSelectedImage");
    popupmenuRemoveSelectedAudio = twin(w_.menuRemoveSelectedAudio, "popupmenuRemoveSelectedAudio");
    spSkinPopupMenuRemove->addSeparator();
    popupmenuClearAllImages = twin(w_.menuClearAllImages, "popupmenuClearAllImages");
    popupmenuClearAllAudios = twin(w_.menuClearAllAudios, "popupmenuClearAllAudios");
    popupmenuClearAll = twin(w_.menuClearAll, "popupmenuClearAll");

    // The window's command table connects the items and buttons and decides their enabling.
}

MainCommands::~MainCommands() = default;

void MainCommands::btnRemoveSelectedClick() {
    // Enabling is recomputed from the window every time, just before the popup opens.
    const EditMenuState s = w_.UpdatePopupMenu();
    popupmenuRemoveSelectedImage->setEnabled(s.popupmenuRemoveSelectedImage);
    popupmenuRemoveSelectedAudio->setEnabled(s.popupmenuRemoveSelectedAudio);
    popupmenuClearAllImages->setEnabled(s.popupmenuClearAllImages);
    popupmenuClearAllAudios->setEnabled(s.popupmenuClearAllAudios);
    popupmenuClearAll->setEnabled(s.popupmenuClearAll);
    const QRect r = w_.btnRemoveSelected->rect();
    // The popup opens at the button's bottom-left corner, mapped to global coordinates.
    spSkinPopupMenuRemove->popup(w_.btnRemoveSelected->mapToGlobal(r.bottomLeft()));
}

void MainCommands::popupRemoveSelectedImageClick() {
    QList<int> selected;
    // Without a thumbnail window the selection is empty, which removeSelectedImages answers with
    // the "removed files" message.
    if (w_.frmImageList) selected = w_.frmImageList->highlightedIndexes();
    lists_->removeSelectedImages(selected);
}

void MainCommands::menuRemoveSelectedAudioClick() { lists_->removeSelectedSongs(w_.vsttree1View->selectedRows()); }

void MainCommands::btnOpenClick() {
    const QString folder = w_.edtOutput->text();
    // An empty field does nothing. Native separators are turned into '/' before the folder opens.
    if (!folder.isEmpty()) openFolder(QDir::fromNativeSeparators(folder));
}

bool MainCommands::openFolder(const QString& folder) {
    return ShellIntegration::openFolder(folder, opener_, &prompts_, LangDialogNoFileManager, &w_);
}

void MainCommands::edtOutputButtonClick() {
    // Without file dialogs, the button does nothing.
    if (!dialogs_) return;
    const QString folder = ChooseOutputFolder(*dialogs_, prompts_, w_.edtOutput->text());
    if (folder.isEmpty()) return;
    w_.edtOutput->setText(QDir::toNativeSeparators(folder));
    // A failed settings write only warns. The project's OutputPath is still set, so the folder
    // holds for this run.
    if (hooks_ && !hooks_->settings().setOutputPath(folder)) TellSettingsNotWritten(prompts_);
    w_.project().Settings.OutputPath = folder;
}

void MainCommands::popupOpenFileLocationClick() {
    const TfrmImageList* thumbs = w_.frmImageList;
    // A turned, flipped or captioned picture shows a copy in the cache; the
    // user's own file is the one to show.
    QStringList originals;
    const MyRecList& pictures = w_.project().vsttree;
    // Original file names are collected by position, so an index here matches the thumbnail's
    // index.
    for (int i = 0; i < pictures.count(); ++i) originals << pictures.at(i)->OriginalImageFileName;
    const QString file =
        FileLocationTarget(thumbs ? thumbs->ImageSelectedID : -1, thumbs ? thumbs->highlightedIndexes() : QList<int>(),
                           originals, w_.vsttree1View->hasFocus(), w_.vsttree1View->focusedSong());
    openLocationOf(file);
}

void MainCommands::openLocationOf(const QString& file) {
    if (file.isEmpty()) return;
    // The folder opens instead when there is no selecting function or it reports failure.
    if (showFileSelected && showFileSelected(file)) return;
    openFolder(QFileInfo(file).absolutePath());
}

bool MainCommands::listHasSelection() const {
    if (w_.vsttree1View->hasSelection()) return true;
    // A thumbnail under the pointer counts even when no thumbnail is highlighted.
    return w_.frmImageList && (w_.frmImageList->ImageSelectedID >= 0 || !w_.frmImageList->highlightedIndexes().isEmpty());
}

void MainCommands::spSkinMainMenuBar1MouseEnter() {
    const SorvelLifeCycle& project = w_.project();
    (void)project;
    w_.refreshCommands();
}

// The template number comes from the item's data. A refused choice, or one made during an export,
// checks the project's current template again.
void MainCommands::templateItemClick(QAction* item) {
    // The export reads the items' times and transitions while it runs.
    if (w_.project().Converting || !templates_->chooseTemplate(item->data().toInt(), item->text())) {
        // The group checked the clicked item already: back to the current one.
        for (QAction* a : w_.templateItems) a->setChecked(a->data().toInt() == w_.project().Template());
    }
}

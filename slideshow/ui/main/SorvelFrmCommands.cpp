/*
 * Builds the main window's command table and the handlers it calls that live in the window. Each
 * entry joins a name, the menu items, buttons and popup items that trigger it, a handler, and an
 * enable rule; the rules are lambdas that read the project's Converting and Opening flags and list
 * counts at the moment they run. refreshCommands re-runs every rule, and it is called whenever a
 * menu opens, so enabling always matches the current state. buildCommands dereferences
 * mainCommands, listPopup, the document commands and exportCommand, so it must run after they
 * exist. The picture edit buttons act on the one picture that editablePicture picks.
 */
#include "slideshow/ui/main/SorvelFrm.h"

#include "platform/base/AppPaths.h"
#include "slideshow/ui/dialogs/SplashFrm.h"
#include "slideshow/ui/dialogs/TemplateChooserFrm.h"
#include "slideshow/ui/edit/ClipSettingsFrm.h"
#include "slideshow/ui/edit/EditFrm.h"
#include "slideshow/ui/main/AddingCommands.h"
#include "slideshow/ui/main/BasicMainWindowHooks.h"
#include "slideshow/ui/main/CommandTable.h"
#include "slideshow/ui/main/DocumentWiring.h"
#include "slideshow/ui/main/EditCommands.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/LyricsCommand.h"
#include "slideshow/ui/main/MainCommands.h"
#include "slideshow/ui/main/OptionsCommands.h"
#include "slideshow/ui/main/SongListView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

// The main window's command table: every menu item and button with its handler and enable rule, and the handlers that live in the window.

void TfrmSorvel::buildCommands() {
    // Until this line refreshCommands does nothing, so any status update that runs earlier cannot
    // reach an unbuilt table.
    commands_ = new CommandTable(this);
    CommandTable& t = *commands_;
    SorvelLifeCycle& p = project_;
    // Uses the caller's prompts, or the window's own when none were given, which is the same
    // choice the constructor makes.
    Prompts& prompts = services_.prompts ? *services_.prompts : *ownPrompts_;
    // The document commands are attached to the hooks by attachDocumentCommands before this runs;
    // the lambdas below keep this raw pointer.
    DocumentPackage::DocumentCommands* documents = hooks_.documents();
    // Nothing that changes the lists while an export reads them or a batch is added.
    const auto idle = [&p] { return !p.Converting && !p.Opening; };
    // Recomputed on every call, so, for example, an empty song list turns song removal off at the
    // next refresh.
    const auto editMenu = [&p] { return ::UpdatePopupMenu(p.vsttree1.count(), p.vsttree.count(), p.Opening); };
    const auto clearing = [&p] { return ClearingItemsState(p.vsttree.count(), p.vsttree1.count(), p.Converting); };
    // Calls mainCommands, so it may only be evaluated once mainCommands is built.
    const auto fileMenu = [this, &p] {
        return FileMenuEnabling(p.vsttree.count(), p.vsttree1.count(), p.CurrentDocPath,
                                mainCommands->listHasSelection());
    };
    // The popup menu must already exist, because its items are listed as triggers below.
    MainCommands* m = mainCommands;
    ListPopupMenu& pop = *listPopup;

    // File
    t.add({QStringLiteral("openDocument"), {menuOpenDoc},
           [documents] { documents->menuOpenDocClick(true); },
           idle});
    // Both save commands need the window idle and the File menu rules' consent, which use the list
    // counts, the current document path and the list selection.
    t.add({QStringLiteral("saveDocument"), {menuSaveDoc},
           [documents] { documents->menuSaveDocClick(true); },
           [idle, fileMenu] { return idle() && fileMenu().menuSaveDoc; }});
    t.add({QStringLiteral("saveCompleteDocument"), {menuSaveDoc1},
           [documents] { documents->menuSaveDoc1Click(true); },
           [idle, fileMenu] { return idle() && fileMenu().menuSaveDoc1; }});
    // The thumbnails of a list read back (a document opened, the lists restored
    // at the start) load after the items are there: a new batch waits for them.
    const auto canAddBatch = [this, idle] { return idle() && !(frmImageList && frmImageList->isLoading()); };
    // One command drives the menu item, the header button and the popup item together, so all
    // three enable and disable as one.
    t.add({QStringLiteral("addPictures"), {menuAddImageFile, btnAddImageFile, pop.popupAddimage},
           [this] { adding->btnAddImageFileClick(); }, canAddBatch});
    t.add({QStringLiteral("addClips"), {menuAddVideoFile, btnAddVideoFiles, pop.popupMenuAddVideoFile},
           [this] { adding->MenuAddVideoFileClick(); }, canAddBatch});
    // Songs can still be added while a batch of pictures is being opened; only an export blocks
    // this.
    t.add({QStringLiteral("addSongs"), {menuAddAudioFile, btnAddAudioFile, pop.popupAddaudioFiles},
           [this] { adding->btnAddAudioFileClick(); }, [&p] { return !p.Converting; }});
    // Enabled exactly while Opening is set, the same condition under which the picture and clip
    // adds are off.
    t.add({QStringLiteral("cancelAdding"), {btnCancelAdd}, [this] { adding->btnCancelAddClick(); },
           [&p] { return p.Opening; }});
    AddDocumentCommands(*this, t, *documents);
    // With no selection in either list there is no location to open.
    t.add({QStringLiteral("openFileLocation"), {menuOpenFileLocation, pop.popupOpenFileLocation},
           [this, m] {
               // From the song list's popup the song's folder, whatever picture is selected.
               if (popupSender == PopupSender::SongList && vsttree1View->focusedSong())
                   m->openLocationOf(vsttree1View->focusedSong()->OriginalImageFileName);
               else
                   m->popupOpenFileLocationClick();
           },
           [m] { return m->listHasSelection(); }});
    t.add({QStringLiteral("openOutputFolder"), {menuOpenOutputFolder, btnOpen}, [m] { m->btnOpenClick(); }, {}});
    t.add({QStringLiteral("chooseOutputFolder"), {edtOutputButton}, [m] { m->edtOutputButtonClick(); },
           [&p] { return !p.Converting; }});
    // Goes through close(), so closeEvent's stop-adding and close query still decide.
    t.add({QStringLiteral("exit"), {menuExit}, [this] { close(); }, {}});

    // Edit
    t.add({QStringLiteral("editPicture"), {menuEditImage, pop.popupMenuEdit},
           [this] {
               // The thumbnail under the pointer comes first, then the first highlighted one. For
               // example, ImageSelectedID -1 with highlighted {3, 5} edits item 3.
               if (!frmImageList) return;
               int index = frmImageList->ImageSelectedID;
               if (index < 0 && !frmImageList->highlightedIndexes().isEmpty())
                   index = frmImageList->highlightedIndexes().first();
               if (index >= 0) editListItem(index);
           },
           // Without a thumbnail under the pointer or highlighted it does nothing.
           [&p] { return !p.Converting && !p.vsttree.isEmpty(); }});
    // With no song yet it says so and offers to add songs, so it stays usable.
    t.add({QStringLiteral("editLyrics"), {menuLRC, btnLRCSet, pop.popUpmenuLRC}, [this] { editFocusedSongLyrics(); },
           [&p] { return !p.Converting; }});
    // Also triggered by the removal popup item that MainCommands owns.
    t.add({QStringLiteral("removePictures"),
           {menuRemoveSelectedImage, pop.popupRemoveSelectedImage, m->popupmenuRemoveSelectedImage},
           [m] { m->popupRemoveSelectedImageClick(); },
           [&p, editMenu] { return !p.Converting && editMenu().menuRemoveSelectedImage; }});
    t.add({QStringLiteral("removeSongs"),
           {menuRemoveSelectedAudio, pop.popupRemoveSelectedAudio, m->popupmenuRemoveSelectedAudio},
           [m] { m->menuRemoveSelectedAudioClick(); },
           [&p, editMenu] { return !p.Converting && editMenu().menuRemoveSelectedAudio; }});
    t.add({QStringLiteral("clearPictures"), {menuClearAllImages, pop.popupClearAllImages, m->popupmenuClearAllImages},
           [m] { m->lists().clearAllImages(); },
           [&p, clearing] { return !p.Opening && clearing().clearAllImages; }});
    // Unlike the picture and all-items clearing, this one is not blocked by Opening here.
    t.add({QStringLiteral("clearSongs"), {menuClearAllAudios, pop.popupClearAllAudios, m->popupmenuClearAllAudios},
           [m] { m->lists().clearAllAudios(); }, [clearing] { return clearing().clearAllAudios; }});
    t.add({QStringLiteral("clearAll"), {menuClearAll, m->popupmenuClearAll}, [m] { m->lists().ClearAll(true); },
           [&p, clearing] { return !p.Opening && clearing().clearAll; }});
    t.add({QStringLiteral("removeMenu"), {btnRemoveSelected}, [m] { m->btnRemoveSelectedClick(); },
           [&p] { return !p.Converting; }});

    // The seven picture edit buttons.
    const auto canEditImage = [this] { return editablePicture() >= 0; };
    // The array order gives each button its action number 0..6 in editSelectedPicture, so
    // reordering it changes what each button does.
    const std::pair<const char*, QToolButton*> editButtons[] = {
        {"turnRight", btnTurnRight},          {"turnLeft", btnTurnLeft},   {"turn180", btnTurn180},
        {"flipHorizontal", btnFlipHorizontal}, {"flipVertical", btnFlipVertical}, {"addText", btnAddText},
        {"addFrame", btnAddEdge}};
    for (int action = 0; action < 7; ++action)
        t.add({QLatin1String(editButtons[action].first), {editButtons[action].second},
               [this, action] { editSelectedPicture(action); }, canEditImage});

    // Templates
    // The group checks a clicked item by itself; a refused click puts the mark back.
    const auto checkCurrentTemplate = [this] { checkTemplateItem(project_.Template()); };
    // One command per template item, named by its number, for example "template3"; the extra
    // callback puts the check mark back on the current template.
    for (QAction* item : templateItems)
        t.add({QStringLiteral("template%1").arg(item->data().toInt()), {item}, [m, item] { m->templateItemClick(item); },
               idle, checkCurrentTemplate});
    t.add({QStringLiteral("chooseTemplate"), {btnTemplate}, [this] { chooseTemplate(); }, idle});

    // Actions
    t.add({QStringLiteral("startExport"), {menuStartConverter, btnStartConvert},
           [this] { exportCommand->menuStartConverterClick(); },
           [this, &p] {
               // It stays enabled while an export runs, whatever the lists hold. Otherwise it
               // needs pictures, at least one profile and no batch being opened.
               return exportCommand->running() ||
                      (!p.Opening && !p.vsttree.isEmpty() && !p.Settings.Profiles.isEmpty());
           }});
    t.add({QStringLiteral("preview"), {menuStartPreview, btnStartPreview},
           [this] { exportCommand->openMoreSettings(-1); }, [&p, idle] { return idle() && !p.vsttree.isEmpty(); }});
    t.add({QStringLiteral("pause"), {menuPause},
           [this] {
               // Refreshing right away swaps Pause and Resume without waiting for the next menu
               // opening.
               exportCommand->menuPauseClick();
               refreshCommands();
           },
           [this] { return exportCommand->running() && !exportCommand->paused(); }});
    t.add({QStringLiteral("resume"), {menuResume},
           [this] {
               exportCommand->menuResumeClick();
               refreshCommands();
           },
           [this] { return exportCommand->running() && exportCommand->paused(); }});

    // Help and the header's tools
    WebShellCommands* web = &hooks_.web();
    // The web commands are given their own menu items, which the update check's rule depends on.
    web->setMenuItems(menuCheckforupdates, menuHomepage);
    t.add({QStringLiteral("helpContent"), {menuHelpContent, btnHelp}, [web] { web->menuHelpContentClick(); }, {}});
    t.add({QStringLiteral("homepage"), {menuHomepage}, [web] { web->menuHomepageClick(); }, {}});
    t.add({QStringLiteral("checkForUpdates"), {menuCheckforupdates}, [web] { web->menuCheckforupdatesClick(); },
           [web] { return !web->checkRunning(); }});
    t.add({QStringLiteral("about"), {menuAbout}, [this] { TSplashForm::ShowAbout(this); }, {}});
    t.add({QStringLiteral("share"), {btnShare},
           [this, web] { web->btnShareClick(this, QCoreApplication::applicationName()); }, {}});
    t.add({QStringLiteral("lyricsMaker"), {menuLRCMaker}, [this] { startLyricsMaker(); }, {}});
    t.add({QStringLiteral("options"), {btnOptions},
           [this, &prompts] { runProgramOptions(*this, hooks_, prompts, services_.fileDialogs); },
           [&p] { return !p.Converting; }});
    t.add({QStringLiteral("encoderSettings"), {btnSettings}, [this, &prompts] { runEncoderSettings(*this, hooks_.settings(), &prompts); },
           [this, &p] { return !p.Converting && cbxProfile->count() > 0; }});

    // The File menu's item means the thumbnails first, whoever opened the popup last.
    connect(menuFile, &QMenu::aboutToShow, this, [this] { popupSender = PopupSender::ThumbnailWindow; });
    // Menus and popups show the state of the moment they open.
    for (QMenu* menu : {menuFile, menuEdit, menuTemplate, menuActions, menuHelp, menuExtensionTools})
        connect(menu, &QMenu::aboutToShow, this, [this] { refreshCommands(); });
    // The first evaluation, so the initial enabling matches the state at construction.
    t.refresh();
}

void TfrmSorvel::refreshCommands() {
    if (commands_) commands_->refresh();
}

// A plain edit passes -1 as the page.
void TfrmSorvel::editListItem(int Id) { editListItemOnPage(Id, -1); }

void TfrmSorvel::editListItemOnPage(int Id, int page) {
    const PMyRec item = project_.vsttree.at(Id);
    if (!item) return;
    // A clip goes to the clip dialog, and the project is marked modified only when that dialog
    // reports a change.
    if (item->isVideo) {
        if (TfrmEditVideo::editClip(*item, this)) project_.ProjectModified = true;
        return;
    }
    editing->EditImagesOnPage(Id, page);
}

// Exactly one highlighted thumbnail is used. With none highlighted, the thumbnail under the
// pointer is used. With two or more, the index stays -1. A clip also gives -1. For example,
// highlighted {2} returns 2 unless item 2 is a clip.
int TfrmSorvel::editablePicture() const {
    if (project_.Converting || !frmImageList) return -1;
    const QList<int> highlighted = frmImageList->highlightedIndexes();
    int index = -1;
    if (highlighted.size() == 1)
        index = highlighted.first();
    else if (highlighted.isEmpty())
        index = frmImageList->ImageSelectedID;
    const PMyRec item = project_.vsttree.at(index);
    return item && !item->isVideo ? index : -1;
}

void TfrmSorvel::editSelectedPicture(int action) {
    const int index = editablePicture();
    const PMyRec item = project_.vsttree.at(index);
    if (!item) return;
    switch (action) {
    // Rotate stays in 0..359: for example, 270 + 90 = 360, which gives 0.
    case 0: item->Rotate = (item->Rotate + 90) % 360; break;
    // Turning left adds 270 instead of subtracting 90, so the C++ remainder never goes negative:
    // (0 + 270) % 360 is 270, where (0 - 90) % 360 would be -90.
    case 1: item->Rotate = (item->Rotate + 270) % 360; break;
    case 2: item->Rotate = (item->Rotate + 180) % 360; break;
    case 3: item->FlipHorizontal = !item->FlipHorizontal; break;
    case 4: item->FlipVertical = !item->FlipVertical; break;
    default:
        // Texts and frames are placed in the edit dialog, opened on their page.
        editListItemOnPage(index, action == 5 ? TfrmEdit::PageText : TfrmEdit::PageFrame);
        return;
    }
    // The edit result and the thumbnail show the turned or mirrored picture.
    mainCommands->previews().showPreviewPic(item, true, index, true);
    project_.ProjectModified = true;
}

void TfrmSorvel::editFocusedSongLyrics() {
    // Delegates to menuAddLRCFileClick with the same prompts choice used throughout the window.
    menuAddLRCFileClick(*this, services_.prompts ? *services_.prompts : *ownPrompts_);
}

void TfrmSorvel::startLyricsMaker() {
    // The lyrics timer lies beside this program; without it nothing happens.
    const QString program = AppPaths::programFile(QStringLiteral("corvisk"));
    // Returns silently when there is no launcher service or the file beside the program is not a
    // regular file.
    if (!services_.launcher || !QFileInfo(program).isFile()) return;
    // Starts detached, so the program keeps running independently of this window; the argument is
    // passed exactly as written.
    services_.launcher->startDetached(program, {QStringLiteral(" /Sorvel")});
}

void TfrmSorvel::chooseTemplate() {
    std::vector<TemplateRow> rows;
    // Rows keep the menu order, with each item's text and template number.
    for (QAction* item : templateItems) rows.push_back({item->text(), item->data().toInt()});
    TfrmTemplate dialog(rows, project_.Template(), this);
    dialog.exec();
    // Any result other than okTag 1 leaves the template unchanged.
    if (dialog.okTag() != 1) return;
    // The chosen template is applied as its menu item would.
    for (QAction* item : templateItems)
        if (item->data().toInt() == dialog.currentTemplate()) item->trigger();
}

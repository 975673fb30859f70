/*
 * Builds the program's main window, ties its menus, tool buttons and popup entries to commands,
 * and keeps the counts, welcome panel and status bar in step with the project's picture list and
 * song list. The constructor runs in a fixed order: menus, then widgets, then language texts and
 * settings in FormCreate, then the helper command objects, the document commands and finally the
 * command table, whose enabling rules read the project state each time refreshCommands runs. List
 * changes end in UpdateStatus, which refreshes the command table. The thumbnail window, the
 * project's start-up work and the recovery updates wait for the first activation in FormActivate,
 * and the destructor detaches the callbacks the hooks hold into this window.
 */
#include "slideshow/ui/SorvelFrm.h"

#include "slideshow/ui/EditCommands.h"
#include "slideshow/ui/EditFrm.h"
#include "slideshow/ui/ExportCommand.h"
#include "slideshow/ui/LyricsCommand.h"

#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "platform/ui/MessageBoxPrompts.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Profile.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/ui/AddingCommands.h"
#include "slideshow/ui/BasicMainWindowHooks.h"
#include "slideshow/ui/DocumentWiring.h"
#include "slideshow/ui/ClipSettingsFrm.h"
#include "slideshow/ui/CommandTable.h"
#include "slideshow/ui/SplashFrm.h"
#include "slideshow/ui/TemplateChooserFrm.h"
#include "slideshow/ui/ExportCommand.h"
#include "slideshow/ui/ImageListUnit.h"
#include "slideshow/ui/MainCommands.h"
#include "slideshow/ui/OptionsFrm.h"
#include "slideshow/ui/SongListView.h"
#include "slideshow/ui/SorvelIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Set to the live window by the constructor and cleared by the destructor only while it still
// points at that window.
TfrmSorvel* frmSorvel = nullptr;

namespace {

// Used as application name, window title, header text and welcome panel title.
const QString ApplicationTitle = QStringLiteral("TavorinFelvora");

// When the services supply no prompts, a MessageBoxPrompts over parent is created into own; later
// code makes the same choice by testing services_.prompts and falling back to *ownPrompts_.
Prompts& promptsOf(const Services& services, std::unique_ptr<Prompts>& own, QWidget* parent) {
    if (services.prompts) return *services.prompts;
    own = std::make_unique<MessageBoxPrompts>(parent);
    return *own;
}

// Hints of the language file mark line breaks with "@".
QString hintText(const QString& title, const QString& hint) {
    // For example title "Add" and hint "One@Two" give "Add", "One" and "Two" on three lines; an
    // empty title gives only the hint's lines.
    QString body = hint;
    body.replace(QLatin1Char('@'), QLatin1Char('\n'));
    return title.isEmpty() ? body : title + QLatin1Char('\n') + body;
}

// Header tool button with a 32-pixel icon above its caption; its tooltip stays up for ten seconds.
QToolButton* headerButton(QWidget* parent, SorvelIcons::Kind icon, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(SorvelIcons::icon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setMinimumWidth(58);
    button->setToolTipDuration(10000);
    return button;
}

void setButtonTexts(QToolButton* button, const QString& caption, const QString& hintTitle, const QString& hint) {
    button->setText(caption);
    // The tooltip is the hint title above the hint, joined by hintText.
    button->setToolTip(hintText(hintTitle, hint));
}

}  // namespace

TfrmSorvel::TfrmSorvel(BasicMainWindowHooks& hooks, const Services& services, const QStringList& arguments,
                       QWidget* parent)
    : QMainWindow(parent),
      hooks_(hooks),
      services_(services),
      arguments_(arguments),
      project_(hooks, promptsOf(services, ownPrompts_, this)) {
    // The single-instance name is also the window's class name.
    setObjectName(QStringLiteral("Tavorin_QOLVIRN_JPN_Class"));
    frmSorvel = this;
    // The project switches the whole window on and off through this callback.
    project_.setWindowEnabled = [this](bool on) { setEnabled(on); };
    // The song list model works on project_.vsttree1; its callbacks mark the project modified,
    // report whether an export runs, refresh the status and open a song's lyrics through the
    // hooks.
    songList = std::make_unique<SongListModel>(project_.vsttree1);
    songList->setModified = [this] { project_.ProjectModified = true; };
    songList->converting = [this] { return project_.Converting; };
    songList->updateStatus = [this] { UpdateStatus(0); };
    songList->editLyrics = [this](PMyRec song) { hooks_.editSongLyrics(song); };
    // Menus come first: buildWidgets hangs menuExtensionTools on its tool button and binds popup
    // entries to menu items, and FormCreate and GetLanguage then fill texts into both menus and
    // widgets.
    buildMenus();
    buildWidgets();
    FormCreate();
    // The item lists of the older recovery copies are read into these lists.
    hooks_.attachLists(&project_.vsttree, &project_.vsttree1, &project_.Ids);
    // The older recovery lists are read by the hooks; the window shows what they brought.
    hooks_.listsLoaded = [this] { listsLoaded(); };
    Prompts& prompts = services_.prompts ? *services_.prompts : *ownPrompts_;
    SlideshowSettings& settings = hooks_.settings();
    // The helper command objects get the same prompts the project got.
    adding = new AddingCommands(*this, services_, prompts, &settings);
    exportCommand = new ExportCommand(*this, services_, prompts, &settings);
    editing = new EditCommands(*this, prompts, &services_, &settings);
    hooks_.lyricsEditor = [this](PMyRec song) { EditSongLyrics(*this, song, &hooks_.settings(), services_); };
    // Needs menuSaveDoc and listsLoaded, so menus and widgets must already exist; it also makes
    // the document commands that buildCommands fetches from the hooks.
    attachDocumentCommands();
    exportCommand->attachHooks(hooks_);
    // The hooks reach the export's stopForClose through this callback.
    hooks_.exportStopper = [this] { exportCommand->stopForClose(); };
    // Made before buildCommands, whose rules, actions and popup item lists use it.
    mainCommands = new MainCommands(*this, services_, prompts, &hooks_);
    buildCommands();
    // Fills the status panels and sets every command's enabled state for the starting lists.
    UpdateStatus(0);
}

void TfrmSorvel::attachDocumentCommands() {
    // The document commands get pointers into project_, so they read and write the lists, id
    // counters and document flags directly rather than through copies.
    DocumentPackage::DocumentState state;
    state.pictures = &project_.vsttree;
    state.songs = &project_.vsttree1;
    state.ids = &project_.Ids;
    state.ProjectModified = &project_.ProjectModified;
    state.CurrentDocPath = &project_.CurrentDocPath;
    state.OpenDocPath = &project_.OpenDocPath;
    state.SaveSucceeded = &project_.SaveSucceeded;
    state.OpenByMessage = &project_.OpenByMessage;
    DocumentPackage::DocumentCommands::Environment env;
    env.prompts = services_.prompts ? services_.prompts : ownPrompts_.get();
    env.dialogs = services_.fileDialogs;
    env.settings = &hooks_.settings();
    env.loadContext.fonts = services_.fonts;
    env.recoveryDocument = SorvelFolders::recoveryDocument();
    env.openFolder = SorvelFolders::openedDocumentWork();
    env.setWindowEnabled = [this](bool on) { setEnabled(on); };
    // frmImageList is null until the first activation, so before that only the lists and the song
    // view are cleared.
    env.clearLists = [this] {
        if (frmImageList) frmImageList->Clear();
        project_.vsttree.clear();
        project_.vsttree1.clear();
        if (vsttree1View) vsttree1View->listChanged();
    };
    env.listsChanged = [this] { listsLoaded(); };
    env.showProgress = [this](bool on) {
        // The saving panel doubles as the loading panel; this label replaces the saving text
        // GetLanguage put there.
        lblSaving->setText(LangLoadingFile);
        savingPanel->setVisible(on);
        if (on) savingPanel->raise();
    };
    // Lets the window paint between streams; the window is disabled meanwhile.
    env.progress = [](int64_t, int64_t) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // The document commands read the enabled state the command table last gave the save item.
    env.saveCommandEnabled = [this] { return menuSaveDoc->isEnabled(); };
    // Ownership goes to the hooks, which hand the commands back through documents().
    hooks_.attachDocuments(std::make_unique<DocumentPackage::DocumentCommands>(state, std::move(env)));
    DocumentPackage::DocumentCommands* documents = hooks_.documents();
    // The menu items reach the commands through the command table.
    WireDocumentCommands(*this, *documents);
}

void TfrmSorvel::buildCommands() {
    // Each add takes a command name, the menu items and buttons it drives, the action and an
    // enabling rule; an empty rule is written as {}.
    commands_ = new CommandTable(this);
    CommandTable& t = *commands_;
    // The rules capture project_ by reference and read its state each time the table refreshes.
    SorvelLifeCycle& p = project_;
    Prompts& prompts = services_.prompts ? *services_.prompts : *ownPrompts_;
    DocumentPackage::DocumentCommands* documents = hooks_.documents();
    // Nothing that changes the lists while an export reads them or a batch is added.
    const auto idle = [&p] { return !p.Converting && !p.Opening; };
    // editMenu, clearing and fileMenu recompute their states on every call, so each rule follows
    // the lists' current counts.
    const auto editMenu = [&p] { return ::UpdatePopupMenu(p.vsttree1.count(), p.vsttree.count(), p.Opening); };
    const auto clearing = [&p] { return ClearingItemsState(p.vsttree.count(), p.vsttree1.count(), p.Converting); };
    const auto fileMenu = [this, &p] {
        return FileMenuEnabling(p.vsttree.count(), p.vsttree1.count(), p.CurrentDocPath,
                                mainCommands->listHasSelection());
    };
    MainCommands* m = mainCommands;
    ListPopupMenu& pop = *listPopup;

    // File
    t.add({QStringLiteral("openDocument"), {menuOpenDoc},
           [documents] { documents->menuOpenDocClick(true); },
           idle});
    // Both save commands need idle plus their own item's flag from FileMenuEnabling over the
    // counts, the document path and the list selection.
    t.add({QStringLiteral("saveDocument"), {menuSaveDoc},
           [documents] { documents->menuSaveDocClick(true); },
           [idle, fileMenu] { return idle() && fileMenu().menuSaveDoc; }});
    t.add({QStringLiteral("saveCompleteDocument"), {menuSaveDoc1},
           [documents] { documents->menuSaveDoc1Click(true); },
           [idle, fileMenu] { return idle() && fileMenu().menuSaveDoc1; }});
    t.add({QStringLiteral("addPictures"), {menuAddImageFile, btnAddImageFile, pop.popupAddimage},
           [this] { adding->btnAddImageFileClick(); }, idle});
    t.add({QStringLiteral("addClips"), {menuAddVideoFile, btnAddVideoFiles, pop.popupMenuAddVideoFile},
           [this] { adding->MenuAddVideoFileClick(); }, idle});
    // Unlike pictures and clips, songs stay addable while Opening is set; only Converting blocks
    // them.
    t.add({QStringLiteral("addSongs"), {menuAddAudioFile, btnAddAudioFile, pop.popupAddaudioFiles},
           [this] { adding->btnAddAudioFileClick(); }, [&p] { return !p.Converting; }});
    // Enabled exactly while Opening is set, so the cancel button is usable only during an add.
    t.add({QStringLiteral("cancelAdding"), {btnCancelAdd}, [this] { adding->btnCancelAddClick(); },
           [&p] { return p.Opening; }});
    // AddDocumentCommands puts further document commands into the same table.
    AddDocumentCommands(*this, t, *documents);
    t.add({QStringLiteral("openFileLocation"), {menuOpenFileLocation, pop.popupOpenFileLocation},
           [this, m] {
               // From the song list's popup the song's folder, whatever picture is selected.
               if (popupSender == PopupSender::SongList && vsttree1View->focusedSong())
                   m->openLocationOf(vsttree1View->focusedSong()->OriginalImageFileName);
               else
                   m->popupOpenFileLocationClick();
           },
           [m] { return m->listHasSelection(); }});
    // No rule: the output folder can be opened at any time, even during an export.
    t.add({QStringLiteral("openOutputFolder"), {menuOpenOutputFolder, btnOpen}, [m] { m->btnOpenClick(); }, {}});
    t.add({QStringLiteral("chooseOutputFolder"), {edtOutputButton}, [m] { m->edtOutputButtonClick(); },
           [&p] { return !p.Converting; }});
    // close() goes through closeEvent, where FormCloseQuery may refuse.
    t.add({QStringLiteral("exit"), {menuExit}, [this] { close(); }, {}});

    // Edit
    t.add({QStringLiteral("editPicture"), {menuEditImage, pop.popupMenuEdit},
           [this] {
               // frmImageList is null until FormActivate embeds it.
               if (!frmImageList) return;
               int index = frmImageList->ImageSelectedID;
               // The thumbnail under the pointer wins; the first highlighted one stands in only
               // when ImageSelectedID is negative.
               if (index < 0 && !frmImageList->highlightedIndexes().isEmpty())
                   index = frmImageList->highlightedIndexes().first();
               if (index >= 0) editListItem(index);
           },
           // Without a thumbnail under the pointer or highlighted it does nothing.
           [&p] { return !p.Converting && !p.vsttree.isEmpty(); }});
    // With no song yet it says so and offers to add songs, so it stays usable.
    t.add({QStringLiteral("editLyrics"), {menuLRC, btnLRCSet, pop.popUpmenuLRC}, [this] { editFocusedSongLyrics(); },
           [&p] { return !p.Converting; }});
    t.add({QStringLiteral("removePictures"),
           {menuRemoveSelectedImage, pop.popupRemoveSelectedImage, m->popupmenuRemoveSelectedImage},
           [m] { m->popupRemoveSelectedImageClick(); },
           [&p, editMenu] { return !p.Converting && editMenu().menuRemoveSelectedImage; }});
    t.add({QStringLiteral("removeSongs"),
           {menuRemoveSelectedAudio, pop.popupRemoveSelectedAudio, m->popupmenuRemoveSelectedAudio},
           [m] { m->menuRemoveSelectedAudioClick(); },
           [&p, editMenu] { return !p.Converting && editMenu().menuRemoveSelectedAudio; }});
    // clearPictures and clearAll also wait for an add to end; clearSongs has only clearing's own
    // rule.
    t.add({QStringLiteral("clearPictures"), {menuClearAllImages, pop.popupClearAllImages, m->popupmenuClearAllImages},
           [m] { m->lists().clearAllImages(); },
           [&p, clearing] { return !p.Opening && clearing().clearAllImages; }});
    t.add({QStringLiteral("clearSongs"), {menuClearAllAudios, pop.popupClearAllAudios, m->popupmenuClearAllAudios},
           [m] { m->lists().clearAllAudios(); }, [clearing] { return clearing().clearAllAudios; }});
    t.add({QStringLiteral("clearAll"), {menuClearAll, m->popupmenuClearAll}, [m] { m->lists().ClearAll(true); },
           [&p, clearing] { return !p.Opening && clearing().clearAll; }});
    t.add({QStringLiteral("removeMenu"), {btnRemoveSelected}, [m] { m->btnRemoveSelectedClick(); },
           [&p] { return !p.Converting; }});

    // The seven picture edit buttons.
    const auto canEditImage = [this] { return editablePicture() >= 0; };
    // The table's order fixes each button's action number for editSelectedPicture, from 0 for
    // turning right to 6 for adding a frame.
    const std::pair<const char*, QToolButton*> editButtons[] = {
        {"turnRight", btnTurnRight},          {"turnLeft", btnTurnLeft},   {"turn180", btnTurn180},
        {"flipHorizontal", btnFlipHorizontal}, {"flipVertical", btnFlipVertical}, {"addText", btnAddText},
        {"addFrame", btnAddEdge}};
    // All seven share canEditImage, so they go on and off together with editablePicture.
    for (int action = 0; action < 7; ++action)
        t.add({QLatin1String(editButtons[action].first), {editButtons[action].second},
               [this, action] { editSelectedPicture(action); }, canEditImage});

    // Templates
    // The group checks a clicked item by itself; a refused click puts the mark back.
    const auto checkCurrentTemplate = [this] { checkTemplateItem(project_.Template()); };
    // Command names carry the template number stored in the item, for example template13.
    for (QAction* item : templateItems)
        t.add({QStringLiteral("template%1").arg(item->data().toInt()), {item}, [m, item] { m->templateItemClick(item); },
               idle, checkCurrentTemplate});
    // The chooser is blocked by the same idle rule as the template items it triggers.
    t.add({QStringLiteral("chooseTemplate"), {btnTemplate}, [this] { chooseTemplate(); }, idle});

    // Actions
    t.add({QStringLiteral("startExport"), {menuStartConverter, btnStartConvert},
           [this] { exportCommand->menuStartConverterClick(); },
           [this, &p] {
               // Stays on while an export runs; otherwise it needs no add in progress, at least
               // one picture and a non-empty profile table.
               return exportCommand->running() ||
                      (!p.Opening && !p.vsttree.isEmpty() && !p.Settings.Profiles.isEmpty());
           }});
    t.add({QStringLiteral("preview"), {menuStartPreview, btnStartPreview},
           [this] { exportCommand->openMoreSettings(-1); }, [&p, idle] { return idle() && !p.vsttree.isEmpty(); }});
    t.add({QStringLiteral("pause"), {menuPause},
           [this] {
               exportCommand->menuPauseClick();
               // Refreshed at once so pause and resume swap their enabled states without waiting
               // for the next menu opening.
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
    web->setMenuItems(menuCheckforupdates, menuHomepage);
    t.add({QStringLiteral("helpContent"), {menuHelpContent}, [web] { web->menuHelpContentClick(); }, {}});
    t.add({QStringLiteral("homepage"), {menuHomepage}, [web] { web->menuHomepageClick(); }, {}});
    // Off while an update check is still running, so a second check cannot start on top of it.
    t.add({QStringLiteral("checkForUpdates"), {menuCheckforupdates}, [web] { web->menuCheckforupdatesClick(); },
           [web] { return !web->checkRunning(); }});
    t.add({QStringLiteral("about"), {menuAbout}, [this] { TSplashForm::ShowAbout(this); }, {}});
    // The share dialog gets the application name that FormCreate set to ApplicationTitle.
    t.add({QStringLiteral("share"), {btnShare},
           [this, web] { web->btnShareClick(this, QCoreApplication::applicationName()); }, {}});
    t.add({QStringLiteral("lyricsMaker"), {menuLRCMaker}, [this] { startLyricsMaker(); }, {}});
    // Options and encoder settings are off during an export; encoder settings also need at least
    // one row in the profile combo.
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
    // First pass over every rule; buildMenus and buildWidgets left the items off.
    t.refresh();
}

void TfrmSorvel::listsLoaded() {
    // The song view is told first, whether or not a thumbnail window exists yet.
    if (vsttree1View) vsttree1View->listChanged();
    if (frmImageList) {
        // The items exist already: the thumbnails are made without handing them over again.
        QStringList files;
        QList<bool> clipOf;
        for (int i = 0; i < project_.vsttree.count(); ++i) {
            files << project_.vsttree.at(i)->ImageFileName;
            clipOf << bool(project_.vsttree.at(i)->isVideo);
        }
        // The song list read after the picture list leaves the thumbnails (still loading) alone.
        if (files != frmImageList->ImageFileList()) frmImageList->Clear();
        // Thumbnails are shown only when none exist, after the clear above or before any were
        // made, and listRestore is set before ShowItems is called.
        if (!files.isEmpty() && frmImageList->ImageTotalCount() == 0) {
            frmImageList->listRestore = true;
            frmImageList->ShowItems(files, clipOf);
        }
    }
    UpdateStatus(0);
    // The loaded text replaces panel 0 only when pictures came back; otherwise the panel keeps its
    // text.
    if (!project_.vsttree.isEmpty()) statusPanels[0]->setText(LangThumbLoaded);
}

void TfrmSorvel::refreshCommands() {
    // The null check lets UpdateStatus and the thumbnail signals call this before buildCommands
    // has made the table.
    if (commands_) commands_->refresh();
}

// -1 is handed on as the page when no page is asked for.
void TfrmSorvel::editListItem(int Id) { editListItemOnPage(Id, -1); }

void TfrmSorvel::editListItemOnPage(int Id, int page) {
    const PMyRec item = project_.vsttree.at(Id);
    if (!item) return;
    // Clips go to their own dialog and mark the project modified only when that dialog reports a
    // change; pictures go to EditImagesOnPage with the page asked for.
    if (item->isVideo) {
        if (TfrmEditVideo::editClip(*item, this)) project_.ProjectModified = true;
        return;
    }
    editing->EditImagesOnPage(Id, page);
}

int TfrmSorvel::editablePicture() const {
    // During an export or before the thumbnail window exists the answer is -1.
    if (project_.Converting || !frmImageList) return -1;
    const QList<int> highlighted = frmImageList->highlightedIndexes();
    int index = -1;
    // One highlighted thumbnail is used; with none highlighted, ImageSelectedID; two or more
    // highlighted leave -1, and a clip also gives -1.
    if (highlighted.size() == 1)
        index = highlighted.first();
    else if (highlighted.isEmpty())
        index = frmImageList->ImageSelectedID;
    const PMyRec item = project_.vsttree.at(index);
    return item && !item->isVideo ? index : -1;
}

void TfrmSorvel::editSelectedPicture(int action) {
    // Works on editablePicture's choice, so each button acts on the same picture its enabling rule
    // looked at.
    const int index = editablePicture();
    const PMyRec item = project_.vsttree.at(index);
    if (!item) return;
    switch (action) {
    // Rotate stays within 0..359 when it starts there; turning left adds 270, so 0 becomes 270 and
    // 90 becomes 0.
    case 0: item->Rotate = (item->Rotate + 90) % 360; break;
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
    // Only turns and flips reach this line; text and frame return before it.
    project_.ProjectModified = true;
}

void TfrmSorvel::editFocusedSongLyrics() {
    menuAddLRCFileClick(*this, services_.prompts ? *services_.prompts : *ownPrompts_);
}

void TfrmSorvel::startLyricsMaker() {
    // The lyrics timer lies beside this program; without it nothing happens.
    const QString program = AppPaths::programFile(QStringLiteral("corvisk"));
    // Returns without a launcher service or when the program file is not found beside this
    // program; the argument is passed exactly as written, leading space included.
    if (!services_.launcher || !QFileInfo(program).isFile()) return;
    services_.launcher->startDetached(program, {QStringLiteral(" /Sorvel")});
}

void TfrmSorvel::chooseTemplate() {
    std::vector<TemplateRow> rows;
    // Rows are the template menu items in menu order, with their texts and numbers.
    for (QAction* item : templateItems) rows.push_back({item->text(), item->data().toInt()});
    TfrmTemplate dialog(rows, project_.Template(), this);
    dialog.exec();
    // Only an okTag of 1 applies the choice.
    if (dialog.okTag() != 1) return;
    // The chosen template is applied as its menu item would.
    for (QAction* item : templateItems)
        if (item->data().toInt() == dialog.currentTemplate()) item->trigger();
}

TfrmSorvel::~TfrmSorvel() {
    // The hooks' callbacks capture this; clearing them keeps later hook calls from reaching a
    // destroyed window.
    if (frmSorvel == this) frmSorvel = nullptr;
    // The document commands point into this window.
    hooks_.attachDocuments(nullptr);
    hooks_.listsLoaded = nullptr;
    hooks_.lyricsEditor = nullptr;
    hooks_.exportStopper = nullptr;
    // The song list view works on songList, which goes before the child widgets.
    delete vsttree1View;
    vsttree1View = nullptr;
}

void TfrmSorvel::buildMenus() {
    QMenuBar* bar = menuBar();
    // Titles and item texts start empty; GetLanguage fills them from the language file.
    menuFile = bar->addMenu(QString());
    menuOpenDoc = menuFile->addAction(QString());
    menuSaveDoc = menuFile->addAction(QString());
    menuSaveDoc1 = menuFile->addAction(QString());
    menuFile->addSeparator();
    menuAddImageFile = menuFile->addAction(SorvelIcons::icon(SorvelIcons::Kind::AddImage), QString());
    menuAddVideoFile = menuFile->addAction(SorvelIcons::icon(SorvelIcons::Kind::AddVideo), QString());
    menuAddAudioFile = menuFile->addAction(SorvelIcons::icon(SorvelIcons::Kind::AddAudio), QString());
    menuFile->addSeparator();
    menuOpenFileLocation = menuFile->addAction(QString());
    menuOpenOutputFolder = menuFile->addAction(SorvelIcons::icon(SorvelIcons::Kind::Folder), QString());
    menuFile->addSeparator();
    menuExit = menuFile->addAction(QString());

    menuEdit = bar->addMenu(QString());
    menuEditImage = menuEdit->addAction(QString());
    menuLRC = menuEdit->addAction(SorvelIcons::icon(SorvelIcons::Kind::Lyrics), QString());
    menuEdit->addSeparator();
    menuRemoveSelectedImage = menuEdit->addAction(QString());
    menuRemoveSelectedAudio = menuEdit->addAction(QString());
    menuEdit->addSeparator();
    menuClearAll = menuEdit->addAction(SorvelIcons::icon(SorvelIcons::Kind::Remove), QString());
    menuClearAllImages = menuEdit->addAction(QString());
    menuClearAllAudios = menuEdit->addAction(QString());

    // Menu order of the templates; -1 is the separator.
    menuTemplate = bar->addMenu(QString());
    auto* group = new QActionGroup(this);
    // Exclusive: checking one template item unchecks the others.
    group->setExclusive(true);
    for (int number : {0, 13, -1, 1, 4, 5, 2, 6, 12, 3, 7, 8, 9, 10, 11}) {
        if (number < 0) {
            menuTemplate->addSeparator();
            continue;
        }
        QAction* item = menuTemplate->addAction(QString());
        // Each number 0 to 13 appears once; the item's data later names its command and indexes
        // GetLanguage's table of template names.
        item->setData(number);
        item->setCheckable(true);
        group->addAction(item);
        templateItems << item;
    }

    menuActions = bar->addMenu(QString());
    menuStartConverter = menuActions->addAction(SorvelIcons::icon(SorvelIcons::Kind::Start), QString());
    menuStartPreview = menuActions->addAction(SorvelIcons::icon(SorvelIcons::Kind::Preview), QString());
    menuActions->addSeparator();
    menuPause = menuActions->addAction(QString());
    menuResume = menuActions->addAction(QString());

    menuHelp = bar->addMenu(QString());
    menuHelpContent = menuHelp->addAction(QString());
    menuHomepage = menuHelp->addAction(QString());
    menuCheckforupdates = menuHelp->addAction(QString());
    menuHelp->addSeparator();
    menuAbout = menuHelp->addAction(QString());

    // Not in the menu bar: buildWidgets hangs it on btnExtensionTools.
    menuExtensionTools = new QMenu(this);
    menuLRCMaker = menuExtensionTools->addAction(SorvelIcons::icon(SorvelIcons::Kind::Lyrics), QString());

    // Off until the command table decides.
    for (QAction* a : {menuOpenDoc, menuSaveDoc, menuSaveDoc1, menuAddImageFile, menuAddVideoFile, menuAddAudioFile,
                       menuOpenFileLocation, menuOpenOutputFolder, menuEditImage, menuLRC, menuRemoveSelectedImage,
                       menuRemoveSelectedAudio, menuClearAll, menuClearAllImages, menuClearAllAudios,
                       menuStartConverter, menuStartPreview, menuPause, menuResume, menuLRCMaker, menuHelpContent,
                       menuHomepage, menuCheckforupdates, menuAbout})
        a->setEnabled(false);
    // The templates wait for the table too; menuExit is not in the list above, so it is enabled
    // from the start.
    for (QAction* item : templateItems) item->setEnabled(false);
}

void TfrmSorvel::buildWidgets() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header strip: tool buttons on the left, the logo on the right.
    auto* header = new QFrame(central);
    header->setObjectName(QStringLiteral("headerStrip"));
    header->setFixedHeight(80);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 4, 10, 4);
    headerRow->setSpacing(2);
    using K = SorvelIcons::Kind;
    btnAddImageFile = headerButton(header, K::AddImage, "btnAddImageFile");
    btnAddVideoFiles = headerButton(header, K::AddVideo, "btnAddVideoFiles");
    btnAddAudioFile = headerButton(header, K::AddAudio, "btnAddAudioFile");
    btnRemoveSelected = headerButton(header, K::Remove, "btnRemoveSelected");
    btnLRCSet = headerButton(header, K::Lyrics, "btnLRCSet");
    btnTemplate = headerButton(header, K::Template, "btnTemplate");
    btnOptions = headerButton(header, K::Options, "btnOptions");
    btnShare = headerButton(header, K::Share, "btnShare");
    btnExtensionTools = headerButton(header, K::Tools, "btnExtensionTools");
    btnExtensionTools->setMenu(menuExtensionTools);
    // InstantPopup opens the tools menu on any press; the button runs no command of its own.
    btnExtensionTools->setPopupMode(QToolButton::InstantPopup);
    // Each call makes a new 48-pixel vertical line in the header.
    auto separator = [header] {
        auto* line = new QFrame(header);
        line->setFrameShape(QFrame::VLine);
        line->setStyleSheet(QStringLiteral("color: #D3DAE4;"));
        line->setFixedHeight(48);
        return line;
    };
    headerRow->addWidget(btnAddImageFile);
    headerRow->addWidget(btnAddVideoFiles);
    headerRow->addWidget(btnAddAudioFile);
    headerRow->addWidget(btnRemoveSelected);
    headerRow->addWidget(separator());
    headerRow->addWidget(btnLRCSet);
    headerRow->addWidget(btnTemplate);
    headerRow->addWidget(separator());
    headerRow->addWidget(btnOptions);
    headerRow->addWidget(btnShare);
    headerRow->addWidget(btnExtensionTools);
    headerRow->addStretch(1);
    auto* logoIcon = new QLabel(header);
    logoIcon->setPixmap(SorvelIcons::pixmap(K::Logo, 36));
    headerRow->addWidget(logoIcon);
    headerLogo = new QLabel(ApplicationTitle, header);
    headerLogo->setObjectName(QStringLiteral("headerLogo"));
    // An ignored horizontal policy with no minimum width lets the title text shrink to nothing, so
    // it sets no width for the header.
    headerLogo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLogo->setMinimumWidth(0);
    headerRow->addWidget(headerLogo, 0);
    column->addWidget(header);
    // btnExtensionTools is not in this list and stays usable; the rest wait for the command table.
    for (QToolButton* b : {btnAddImageFile, btnAddVideoFiles, btnAddAudioFile, btnRemoveSelected, btnLRCSet,
                           btnTemplate, btnOptions, btnShare})
        b->setEnabled(false);

    // The two lists.
    auto* body = new QWidget(central);
    auto* lists = new QVBoxLayout(body);
    lists->setContentsMargins(10, 10, 10, 8);
    lists->setSpacing(8);
    gbPreview = new QGroupBox(body);
    gbPreview->setObjectName(QStringLiteral("gbPreview"));
    auto* editRow = new QHBoxLayout(gbPreview);
    editRow->setContentsMargins(8, 2, 8, 2);
    editRow->setSpacing(4);
    // The picture edit buttons show text glyphs instead of icons.
    const auto editButton = [this](const char* name, const QString& glyph) {
        auto* b = new QToolButton(gbPreview);
        b->setObjectName(QLatin1String(name));
        b->setText(glyph);
        b->setAutoRaise(true);
        b->setMinimumWidth(34);
        return b;
    };
    btnTurnRight = editButton("btnTurnRight", QStringLiteral("↻"));
    btnTurnLeft = editButton("btnTurnLeft", QStringLiteral("↺"));
    btnTurn180 = editButton("btnTurn180", QStringLiteral("180°"));
    btnFlipHorizontal = editButton("btnFlipHorizontal", QStringLiteral("⇆"));
    btnFlipVertical = editButton("btnFlipVertical", QStringLiteral("⇅"));
    btnAddText = editButton("btnAddText", QStringLiteral("T"));
    btnAddEdge = editButton("btnAddEdge", QStringLiteral("▭"));
    for (QToolButton* b : {btnTurnRight, btnTurnLeft, btnTurn180, btnFlipHorizontal, btnFlipVertical, btnAddText,
                           btnAddEdge})
        editRow->addWidget(b);
    editRow->addStretch(1);
    lists->addWidget(gbPreview);
    pnlThumbnail = new QFrame(body);
    pnlThumbnail->setObjectName(QStringLiteral("thumbnailPanel"));
    pnlThumbnail->setMinimumHeight(120);
    // Stretch 3 against the song list's 1 gives the thumbnail panel three quarters of the spare
    // height.
    lists->addWidget(pnlThumbnail, 3);

    Prompts& prompts = services_.prompts ? *services_.prompts : *ownPrompts_;
    vsttree1View = new SongListView(*songList, prompts, body);
    vsttree1View->setObjectName(QStringLiteral("songList"));
    vsttree1View->setAlternatingRowColors(true);
    vsttree1View->setMinimumHeight(96);
    lists->addWidget(vsttree1View, 1);
    // Made after the menus so each popup entry can be bound to its menu item.
    listPopup = std::make_unique<ListPopupMenu>(this);
    ListPopupMenu::bind(listPopup->popupAddimage, menuAddImageFile);
    ListPopupMenu::bind(listPopup->popupMenuAddVideoFile, menuAddVideoFile);
    ListPopupMenu::bind(listPopup->popupAddaudioFiles, menuAddAudioFile);
    ListPopupMenu::bind(listPopup->popupMenuEdit, menuEditImage);
    ListPopupMenu::bind(listPopup->popUpmenuLRC, menuLRC);
    ListPopupMenu::bind(listPopup->popupRemoveSelectedImage, menuRemoveSelectedImage);
    ListPopupMenu::bind(listPopup->popupRemoveSelectedAudio, menuRemoveSelectedAudio);
    ListPopupMenu::bind(listPopup->popupClearAllImages, menuClearAllImages);
    ListPopupMenu::bind(listPopup->popupClearAllAudios, menuClearAllAudios);
    ListPopupMenu::bind(listPopup->popupOpenFileLocation, menuOpenFileLocation);
    // popupPrepare only updates the popup's state; popupRequested also shows the popup at the
    // given point.
    connect(vsttree1View, &SongListView::popupPrepare, this,
            [this] { UpdatePopupMenuInList(PopupSender::SongList); });
    connect(vsttree1View, &SongListView::popupRequested, this, [this](const QPoint& at) {
        UpdatePopupMenuInList(PopupSender::SongList);
        listPopup->menu->popup(at);
    });
    column->addWidget(body, 1);

    // Welcome panel over both lists while they are empty.
    PanelFG = new QFrame(body);
    PanelFG->setObjectName(QStringLiteral("panelFG"));
    auto* fg = new QVBoxLayout(PanelFG);
    fg->setAlignment(Qt::AlignCenter);
    fg->setSpacing(6);
    auto* fgGlyph = new QLabel(PanelFG);
    fgGlyph->setObjectName(QStringLiteral("panelFGGlyph"));
    fgGlyph->setPixmap(SorvelIcons::pixmap(K::Picture, 72));
    fgGlyph->setAlignment(Qt::AlignCenter);
    auto* fgTitle = new QLabel(ApplicationTitle, PanelFG);
    fgTitle->setObjectName(QStringLiteral("panelFGTitle"));
    fgTitle->setAlignment(Qt::AlignCenter);
    auto* fgText = new QLabel(PanelFG);
    fgText->setObjectName(QStringLiteral("panelFGText"));
    fgText->setAlignment(Qt::AlignCenter);
    fg->addWidget(fgGlyph);
    fg->addWidget(fgTitle);
    fg->addWidget(fgText);

    // Output folder, profile and the two big buttons.
    auto* bottom = new QFrame(central);
    bottom->setObjectName(QStringLiteral("bottomBar"));
    auto* grid = new QGridLayout(bottom);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    lblOutputFolder = new QLabel(bottom);
    edtOutput = new QLineEdit(bottom);
    edtOutput->setObjectName(QStringLiteral("edtOutput"));
    // The folder button is an action inside the line edit, off until the command table decides.
    edtOutputButton = edtOutput->addAction(SorvelIcons::icon(K::Folder), QLineEdit::TrailingPosition);
    edtOutputButton->setEnabled(false);
    btnOpen = new QPushButton(bottom);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setEnabled(false);
    lblProfile = new QLabel(bottom);
    cbxProfile = new QComboBox(bottom);
    cbxProfile->setObjectName(QStringLiteral("cbxProfile"));
    cbxProfile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxProfile->setMinimumContentsLength(16);
    btnSettings = new QPushButton(bottom);
    btnSettings->setObjectName(QStringLiteral("btnSettings"));
    btnSettings->setEnabled(false);
    btnStartPreview = new QPushButton(SorvelIcons::icon(K::Preview), QString(), bottom);
    btnStartPreview->setObjectName(QStringLiteral("btnStartPreview"));
    btnStartPreview->setIconSize(QSize(22, 22));
    btnStartConvert = new QPushButton(SorvelIcons::icon(K::Start), QString(), bottom);
    btnStartConvert->setObjectName(QStringLiteral("btnStartConvert"));
    btnStartConvert->setIconSize(QSize(24, 24));
    // Nothing to convert or preview while the lists are empty.
    btnStartPreview->setEnabled(false);
    btnStartConvert->setEnabled(false);
    grid->addWidget(lblOutputFolder, 0, 0);
    grid->addWidget(edtOutput, 0, 1);
    grid->addWidget(btnOpen, 0, 2);
    grid->addWidget(lblProfile, 1, 0);
    grid->addWidget(cbxProfile, 1, 1);
    grid->addWidget(btnSettings, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(3, 16);
    // Preview and convert each span both rows, in columns 4 and 5, with column 3 kept at least 16
    // pixels wide as a gap.
    grid->addWidget(btnStartPreview, 0, 4, 2, 1);
    grid->addWidget(btnStartConvert, 0, 5, 2, 1);
    btnStartPreview->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    btnStartConvert->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(bottom);

    // Shown over the thumbnail panel while pictures or clips are added.
    addingPanel = new QFrame(central);
    addingPanel->setObjectName(QStringLiteral("addingPanel"));
    auto* adding = new QVBoxLayout(addingPanel);
    lblAdding = new QLabel(addingPanel);
    addingGauge = new QProgressBar(addingPanel);
    btnCancelAdd = new QPushButton(addingPanel);
    adding->addWidget(lblAdding);
    adding->addWidget(addingGauge);
    adding->addWidget(btnCancelAdd, 0, Qt::AlignRight);
    addingPanel->hide();

    savingPanel = new QFrame(central);
    savingPanel->setObjectName(QStringLiteral("savingPanel"));
    auto* saving = new QVBoxLayout(savingPanel);
    lblSaving = new QLabel(savingPanel);
    lblSaving->setAlignment(Qt::AlignCenter);
    saving->addWidget(lblSaving);
    savingPanel->hide();

    // The log takes the encoder's and the loaders' messages; it is not shown.
    memoLog = new QPlainTextEdit(central);
    memoLog->setObjectName(QStringLiteral("memoLog"));
    memoLog->setReadOnly(true);
    // At most 5000 blocks are kept; the oldest lines are dropped first.
    memoLog->setMaximumBlockCount(5000);
    memoLog->hide();

    setCentralWidget(central);

    // Status bar: text, then icon and count of songs, pictures, clips and the template.
    QStatusBar* status = statusBar();
    status->setSizeGripEnabled(true);
    // Index order differs from display order: panel 0 stretches on the left, then music icon 1,
    // song count 2, picture icon 3, picture count 4, the separate clip icon, clip count 7,
    // template icon 5 and template name 6.
    for (int i = 0; i < 8; ++i) {
        statusPanels[i] = new QLabel(status);
        statusPanels[i]->setObjectName(QStringLiteral("statusPanel%1").arg(i));
    }
    statusPanels[0]->setMinimumWidth(120);
    statusPanels[1]->setPixmap(SorvelIcons::pixmap(K::Music, 16));
    statusPanels[3]->setPixmap(SorvelIcons::pixmap(K::Picture, 16));
    statusPanels[5]->setPixmap(SorvelIcons::pixmap(K::Template, 16));
    for (int i : {2, 4, 7}) statusPanels[i]->setProperty("role", QStringLiteral("count"));
    auto* clipIcon = new QLabel(status);
    clipIcon->setPixmap(SorvelIcons::pixmap(K::Film, 16));
    status->addWidget(statusPanels[0], 1);
    for (QWidget* w : {static_cast<QWidget*>(statusPanels[1]), static_cast<QWidget*>(statusPanels[2]),
                       static_cast<QWidget*>(statusPanels[3]), static_cast<QWidget*>(statusPanels[4]),
                       static_cast<QWidget*>(clipIcon), static_cast<QWidget*>(statusPanels[7]),
                       static_cast<QWidget*>(statusPanels[5]), static_cast<QWidget*>(statusPanels[6])})
        status->addPermanentWidget(w);
}

void TfrmSorvel::FormCreate() {
    resize(747, 578);
    setMinimumSize(747, 555);

    // The window counts as ready and unmodified before the language and settings are loaded below.
    project_.MainWindowReady = true;
    project_.ProjectModified = false;

    // Must load before the share hint below and before GetLanguage, which both read the Lang
    // texts.
    hooks_.LoadLanguage(AppPaths::programFile(QStringLiteral("Languages/Sorvel_JPN.lang")));

    btnShare->setText(QStringLiteral("共有"));
    btnShare->setToolTip(hintText(btnShare->text(), LangShareHint));
    btnExtensionTools->setText(QStringLiteral("拡張ツール"));

    GetLanguage();
    project_.Converting = false;

    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(SorvelFolders::programTemp());

    // The settings from hooks_.Init go to the project before anything below reads Settings.
    project_.takeSettings(hooks_.Init());

    hooks_.readProxySettings();

    // The item id counters start from their defaults.
    project_.Ids = ItemIdCounters{};

    // The title is the application's name, not a display name: Qt appends a
    // display name to every window title that does not end with it.
    QCoreApplication::setApplicationName(ApplicationTitle);
    setWindowTitle(ApplicationTitle);
    setWindowIcon(SorvelIcons::icon(SorvelIcons::Kind::Logo));

    // The stored path is shown with the platform's separators.
    edtOutput->setText(QDir::toNativeSeparators(project_.Settings.OutputPath));
    checkTemplateItem(project_.Template());

    cbxProfile->clear();
    cbxProfile->setIconSize(QSize(32, 16));
    // Each row's icon is chosen by its row index, its text is the row caption, and its tooltip is
    // the caption UpdateProfileItem derives from the row's current values.
    for (const StartupSettings::Profile& row : project_.Settings.Profiles) {
        const int index = cbxProfile->count();
        cbxProfile->addItem(SorvelIcons::formatIcon(SorvelIcons::formatIconOfRow(index)), row.caption);
        // Format, size and encoders of the row, shown as its hint.
        cbxProfile->setItemData(index, UpdateProfileItem(row.current).Caption, Qt::ToolTipRole);
    }
    // The selection is set before the change handler is connected, so the handler does not run for
    // the start value; the combo's tooltip is therefore copied by hand after the connect.
    if (cbxProfile->count() > 0) cbxProfile->setCurrentIndex(project_.ProfileIndex());
    // Without the profile table there is nothing to convert to: said at start,
    // and the start command stays off, instead of an export the encoder refuses.
    if (project_.Settings.Profiles.isEmpty())
        (services_.prompts ? *services_.prompts : *ownPrompts_)
            .warn(DelphiFormat::format(LangDialogNoProfileTable,
                                       {QDir::toNativeSeparators(ShippedProfileTableFile())}));
    // The chosen row is the profile of everything that follows: lyrics sizes,
    // the watermark canvas, the export.
    connect(cbxProfile, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Out-of-range indexes, including -1 from an emptied combo, change nothing.
        if (index < 0 || index >= project_.Settings.Profiles.size()) return;
        project_.Settings.ProfileIndex = index;
        project_.Profile = project_.Settings.Profiles.at(index).current;
        cbxProfile->setToolTip(cbxProfile->itemData(index, Qt::ToolTipRole).toString());
    });
    cbxProfile->setToolTip(cbxProfile->itemData(cbxProfile->currentIndex(), Qt::ToolTipRole).toString());

    // Both hooks run last, once the window and settings are in place.
    hooks_.startAdvertisement();
    hooks_.registerAssociations();
}

void TfrmSorvel::GetLanguage() {
    // Three spaces each side widen the menu bar titles; only Help gets the (&H) mnemonic.
    const QString pad(3, QLatin1Char(' '));
    menuFile->setTitle(pad + LangMenuFile + pad);
    menuEdit->setTitle(pad + LangMenuEdit + pad);
    menuActions->setTitle(pad + LangMenuActions + pad);
    menuHelp->setTitle(pad + LangMenuHelp + QStringLiteral("(&H)") + pad);
    menuTemplate->setTitle(pad + LangTemplateMenu + pad);

    menuAddImageFile->setText(LangMenuAddImageFile);
    menuAddVideoFile->setText(LangMenuAddVideoFile);
    menuAddAudioFile->setText(LangMenuAddAudioFile);
    menuOpenFileLocation->setText(LangMenuOpenFileLocation);
    menuOpenOutputFolder->setText(LangMenuOpenOutputFolder);
    menuExit->setText(LangMenuExit);
    menuOpenDoc->setText(LangOpenDocument);
    menuSaveDoc->setText(LangSaveSettingsDocument);
    menuSaveDoc1->setText(LangSaveCompleteDocument);
    // The edit and lyrics items get the (&E) and (&L) mnemonics after their toolbar texts.
    menuEditImage->setText(LangToolBarEditImage + QStringLiteral("(&E)"));
    menuRemoveSelectedImage->setText(LangMenuRemoveSelectedImage);
    menuRemoveSelectedAudio->setText(LangMenuRemoveSelectedAudio);
    menuClearAll->setText(LangMenuClearAll);
    menuClearAllImages->setText(LangMenuClearAllImages);
    menuClearAllAudios->setText(LangMenuClearAllAudios);
    menuStartConverter->setText(LangMenuStartConverter);
    menuStartPreview->setText(LangMenuStartPreview);
    menuPause->setText(LangMenuPause);
    menuResume->setText(LangMenuResume);
    menuLRCMaker->setText(LangLRCMake);
    menuHelpContent->setText(LangMenuHelpContent);
    menuHomepage->setText(LangMenuHomepage);
    menuCheckforupdates->setText(LangMenuCheckforupdates);
    menuAbout->setText(LangMenuAbout);
    menuLRC->setText(LangToolBarLRCSet + QStringLiteral("(&L)"));

    // Indexed by the number stored in each template item, so the order here is by template number,
    // not menu order.
    const QString* templateNames[kTemplateCount] = {
        &LangTemplate0, &LangTemplate1, &LangTemplate2,  &LangTemplate3,  &LangTemplate4,
        &LangTemplate5, &LangTemplate6, &LangTemplate7,  &LangTemplate8,  &LangTemplate9,
        &LangTemplate10, &LangTemplate11, &LangTemplate12, &LangTemplate13};
    for (QAction* item : templateItems) item->setText(*templateNames[item->data().toInt()]);

    setButtonTexts(btnAddImageFile, LangToolBarAddImageFile, LangToolBarAddImageFile, LangToolBarAddImageFileHint);
    setButtonTexts(btnAddAudioFile, LangToolBarAddAudioFile, LangToolBarAddAudioFile, LangToolBarAddAudioFileHint);
    setButtonTexts(btnAddVideoFiles, LangToolBarAddVideoFile, LangToolBarAddVideoFile, LangToolBarAddVideoFileHint);
    setButtonTexts(btnRemoveSelected, LangToolBarRemoveSelected, LangToolBarRemoveSelected,
                   LangToolBarRemoveSelectedHint);
    setButtonTexts(btnOptions, LangToolBarOptions, LangToolBarOptions, LangToolBarOptionsHint);
    setButtonTexts(btnLRCSet, LangToolBarLRCSet, LangToolBarLRCSet, LangToolBarLRCSetHint);
    setButtonTexts(btnTemplate, LangTemplateButton, LangTemplateButtonHintTitle, LangTemplateButtonHint);

    gbPreview->setTitle(LangMainPreview);
    btnTurnRight->setToolTip(LangEditfrmTurnRight);
    btnTurnLeft->setToolTip(LangEditfrmTurnLeft);
    btnTurn180->setToolTip(LangEditfrm180);
    btnFlipHorizontal->setToolTip(LangEditfrmHorizontal);
    btnFlipVertical->setToolTip(LangEditfrmVertical);
    btnAddText->setToolTip(LangEditfrmAddTextHint);
    btnAddEdge->setToolTip(LangEditfrmAddEdgeHint);

    btnStartPreview->setText(LangToolBarStartPreview);
    btnStartPreview->setToolTip(hintText(LangToolBarStartPreview, LangMenuSPHint));
    btnStartConvert->setText(LangToolBarStartConvert);
    btnStartConvert->setToolTip(hintText(LangToolBarStartConvert, LangMenuSCHint1));

    // Six column captions; the last column has none.
    vsttree1View->setCaptions({LangListColumns10, LangListColumns11, LangListColumns12, LangListColumns13,
                               LangSongColumnAction, QString()});

    statusPanels[0]->setText(LangStatusReady);
    btnCancelAdd->setText(LangMainCancel);
    btnSettings->setText(LangMainSettings);
    lblProfile->setText(LangSelectfrmFormats);
    lblOutputFolder->setText(LangMainOutputFolder);
    btnOpen->setText(LangMainOPen);
    lblSaving->setText(LangSavingWait);

    // Found by the object name buildWidgets gave it; the text lists the three add hints on
    // separate lines.
    if (auto* fgText = PanelFG->findChild<QLabel*>(QStringLiteral("panelFGText")))
        fgText->setText(LangToolBarAddImageFileHint + QLatin1Char('\n') + LangToolBarAddVideoFileHint +
                        QLatin1Char('\n') + LangToolBarAddAudioFileHint);
}

void TfrmSorvel::checkTemplateItem(int number) {
    // Checks the item carrying number and unchecks the others.
    for (QAction* item : templateItems) item->setChecked(item->data().toInt() == number);
}

void TfrmSorvel::UpdateStatus(int Mode) {
    // Every change of the lists ends here, so the song list shows them too.
    vsttree1View->listChanged();
    // Stays empty when no template item is checked.
    QString templateName;
    for (QAction* item : templateItems)
        if (item->isChecked()) templateName = item->text();
    // The free function computes the texts and the welcome flag from both lists, the template name
    // and the export flag; Mode is passed through unchanged.
    const StatusUpdate status =
        ::UpdateStatus(Mode, project_.vsttree, project_.vsttree1, templateName, project_.Converting);
    AddVideoCount = status.AddVideoCount;
    statusPanels[7]->setText(status.panelClips);
    statusPanels[4]->setText(status.panelPictures);
    statusPanels[2]->setText(status.panelSongs);
    statusPanels[6]->setText(status.panelTemplate);
    PanelFG->setVisible(status.welcomeVisible);
    // Raised so the welcome panel stays above the lists it covers.
    if (PanelFG->isVisible()) PanelFG->raise();
    // Each status update ends by re-evaluating the commands.
    refreshCommands();
}

void TfrmSorvel::UpdateTemplateChecked(int Id) {
    // The settings value changes before the write; a failed write shows an error, but the template
    // stays in force for this run.
    project_.Settings.Template = Id;
    QList<int> tags;
    for (QAction* item : templateItems) tags << item->data().toInt();
    // TemplateItemsChecked gets the items' numbers in menu order and gives one flag per item in
    // that order.
    const std::vector<bool> checked = TemplateItemsChecked(Id, tags);
    for (int i = 0; i < templateItems.size(); ++i) templateItems[i]->setChecked(checked[size_t(i)]);
    if (!hooks_.SaveOptionsToINI(QStringLiteral("Template"), QString::number(Id)))
        (services_.prompts ? *services_.prompts : *ownPrompts_).error(SettingsNotWrittenText());
    UpdateStatus(0);
}

EditMenuState TfrmSorvel::UpdatePopupMenu() {
    // The thumbnail window shows one thumbnail per picture-list item.
    const EditMenuState state = ::UpdatePopupMenu(project_.vsttree1.count(), project_.vsttree.count(), project_.Opening);
    // The table is refreshed first and the popup state applied on top, as in
    // UpdatePopupMenuInList.
    refreshCommands();
    listPopup->apply(state);
    return state;
}

void TfrmSorvel::UpdatePopupMenuInList(PopupSender sender, int ImageSelectedID) {
    // Every sender but the thumbnail window counts the song view's selection; the thumbnail window
    // passes false.
    const bool songs = sender != PopupSender::ThumbnailWindow;
    // Stored for openFileLocation, which opens the song's folder only when the song list sent the
    // popup.
    popupSender = sender;
    const ListPopupState state = ::UpdatePopupMenuInList(
        sender, project_.Converting, songs && vsttree1View->hasSelection(), ImageSelectedID, listPopup->popUpmenuLRC->data().toInt());
    if (state.focusSongList) vsttree1View->setFocus();
    // The commands' own rules first; what the sender adds comes on top.
    refreshCommands();
    listPopup->apply(state);
}

void TfrmSorvel::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Places the overlay panels once the layouts have their sizes.
    FormResize();
    // Without a window manager a window may never become active; the first
    // showing is then the first activation.
    if (!activated_) QTimer::singleShot(0, this, [this] { FormActivate(); });
}

bool TfrmSorvel::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !activated_) FormActivate();
    return QMainWindow::event(event);
}

void TfrmSorvel::FormActivate() {
    // Runs once, whether reached through showEvent's timer or a WindowActivate event.
    if (activated_) return;
    activated_ = true;
    UpdateStatus(0);
    // The thumbnail window first exists here; before this frmImageList is null and every use
    // checks it.
    frmImageList = adding->embedThumbnailWindow();
    // The edit icon and double click: pictures to the edit dialog, clips to theirs.
    if (frmImageList) connect(frmImageList, &TfrmImageList::editImage, this, &TfrmSorvel::editListItem);
    // The edit buttons follow the selection.
    if (frmImageList) connect(frmImageList, &TfrmImageList::selectionTouched, this, &TfrmSorvel::refreshCommands);
    // Without a screen service 768 is used as the available height.
    const int screenHeight = services_.screen ? services_.screen->availableSize().height() : 768;
    project_.activate(arguments_, screenHeight);
    // From here on the lists are the user's work: a crash before the first
    // export must not lose them.
    if (exportCommand) exportCommand->startRecoveryUpdates();
}

void TfrmSorvel::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmSorvel::FormResize() {
    // Guards calls made before buildWidgets has created the panels.
    if (!PanelFG) return;
    // Welcome panel over both lists.
    const QRect thumbs = pnlThumbnail->geometry();
    const QRect songs = vsttree1View->geometry();
    PanelFG->setGeometry(thumbs.united(songs));
    if (PanelFG->isVisible()) PanelFG->raise();

    // Adding panel: 60 % of the thumbnail panel's width, from 20 %, centred vertically.
    const QRect t = pnlThumbnail->geometry().translated(pnlThumbnail->parentWidget()->pos());
    const int w = t.width() * 60 / 100;
    const int h = addingPanel->sizeHint().height();
    addingPanel->setGeometry(t.left() + t.width() * 20 / 100, t.top() + (t.height() - h) / 2, w, h);
    // The saving panel takes the same width and left edge, centred by its own height.
    const int sh = savingPanel->sizeHint().height();
    savingPanel->setGeometry(t.left() + t.width() * 20 / 100, t.top() + (t.height() - sh) / 2, w, sh);
}

void TfrmSorvel::closeEvent(QCloseEvent* event) {
    // The window stays open when the project refuses to close.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// The project is given the profile row currently chosen in the combo.
bool TfrmSorvel::FormCloseQuery() { return project_.closeQuery(cbxProfile->currentIndex()); }

void TfrmSorvel::WMRestoreInstance() {
    // Un-minimise, keeping a maximised window maximised, and come to the front.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    // During an export the main window may be hidden behind the progress window.
    if (progressWindow) show();
}

void TfrmSorvel::WMOpenDocAtom(const QString& path) {
    // When the project does not take the document, the window is left where it is.
    if (!project_.openDocumentMessage(path)) return;
    raise();
    activateWindow();
    // A running progress window is put back above the main window.
    if (progressWindow) progressWindow->raise();
}

void TfrmSorvel::WMEditSongItem(PMyRec song) {
    // The song must be non-null and still in the song list; anything else is ignored.
    if (song && project_.vsttree1.indexOf(song) >= 0) hooks_.editSongLyrics(song);
}

#include "slideshow/ui/main/SorvelFrm.h"

#include "platform/ui/MessageBoxPrompts.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/dialogs/OptionsModel.h"
#include "slideshow/ui/main/AddingCommands.h"
#include "slideshow/ui/main/BasicMainWindowHooks.h"
#include "slideshow/ui/main/DocumentWiring.h"
#include "slideshow/ui/main/EditCommands.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/LyricsCommand.h"
#include "slideshow/ui/main/MainCommands.h"
#include "slideshow/ui/main/SongListView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QTimer>

TfrmSorvel* frmSorvel = nullptr;

namespace {

Prompts& promptsOf(const Services& services, std::unique_ptr<Prompts>& own, QWidget* parent) {
    if (services.prompts) return *services.prompts;
    own = std::make_unique<MessageBoxPrompts>(parent);
    return *own;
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
    project_.setWindowEnabled = [this](bool on) { setEnabled(on); };
    songList = std::make_unique<SongListModel>(project_.vsttree1);
    songList->setModified = [this] { project_.ProjectModified = true; };
    songList->converting = [this] { return project_.Converting; };
    songList->updateStatus = [this] { UpdateStatus(0); };
    songList->editLyrics = [this](PMyRec song) { hooks_.editSongLyrics(song); };
    buildMenus();
    buildWidgets();
    FormCreate();
    // The item lists of the older recovery copies are read into these lists.
    hooks_.attachLists(&project_.vsttree, &project_.vsttree1, &project_.Ids);
    // The older recovery lists are read by the hooks; the window shows what they brought.
    hooks_.listsLoaded = [this] { listsLoaded(); };
    Prompts& prompts = services_.prompts ? *services_.prompts : *ownPrompts_;
    SlideshowSettings& settings = hooks_.settings();
    adding = new AddingCommands(*this, services_, prompts, &settings);
    exportCommand = new ExportCommand(*this, services_, prompts, &settings);
    editing = new EditCommands(*this, prompts, &services_, &settings);
    hooks_.lyricsEditor = [this](PMyRec song) { EditSongLyrics(*this, song, &hooks_.settings(), services_); };
    attachDocumentCommands();
    exportCommand->attachHooks(hooks_);
    hooks_.exportStopper = [this] { exportCommand->stopForClose(); };
    hooks_.exportStopQuestion = [this] { return exportCommand->askStopForClose(); };
    mainCommands = new MainCommands(*this, services_, prompts, &hooks_);
    buildCommands();
    UpdateStatus(0);
}

TfrmSorvel::~TfrmSorvel() {
    if (frmSorvel == this) frmSorvel = nullptr;
    // The document commands point into this window.
    hooks_.attachDocuments(nullptr);
    hooks_.listsLoaded = nullptr;
    hooks_.lyricsEditor = nullptr;
    hooks_.exportStopper = nullptr;
    hooks_.exportStopQuestion = nullptr;
    // The song list view works on songList, which goes before the child widgets.
    delete vsttree1View;
    vsttree1View = nullptr;
}

void TfrmSorvel::attachDocumentCommands() {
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
    env.clearLists = [this] {
        if (frmImageList) frmImageList->Clear();
        project_.vsttree.clear();
        project_.vsttree1.clear();
        if (vsttree1View) vsttree1View->listChanged();
    };
    env.listsChanged = [this] { listsLoaded(); };
    env.showProgress = [this](bool on) {
        lblSaving->setText(LangLoadingFile);
        savingPanel->setVisible(on);
        if (on) savingPanel->raise();
    };
    // Lets the window paint between streams; the window is disabled meanwhile.
    env.progress = [](int64_t, int64_t) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    env.saveCommandEnabled = [this] { return menuSaveDoc->isEnabled(); };
    hooks_.attachDocuments(std::make_unique<DocumentPackage::DocumentCommands>(state, std::move(env)));
    DocumentPackage::DocumentCommands* documents = hooks_.documents();
    // The menu items reach the commands through the command table.
    WireDocumentCommands(*this, *documents);
}

void TfrmSorvel::listsLoaded() {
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
        if (!files.isEmpty() && frmImageList->ImageTotalCount() == 0) {
            frmImageList->listRestore = true;
            frmImageList->ShowItems(files, clipOf);
        }
    }
    UpdateStatus(0);
    // While the thumbnails load the status line says so; their end tells the loading done.
    if (!project_.vsttree.isEmpty() && !(frmImageList && frmImageList->isLoading()))
        statusPanels[0]->setText(LangThumbLoaded);
}

void TfrmSorvel::checkTemplateItem(int number) {
    for (QAction* item : templateItems) item->setChecked(item->data().toInt() == number);
}

void TfrmSorvel::UpdateStatus(int Mode) {
    // Every change of the lists ends here, so the song list shows them too.
    vsttree1View->listChanged();
    QString templateName;
    for (QAction* item : templateItems)
        if (item->isChecked()) templateName = item->text();
    const StatusUpdate status =
        ::UpdateStatus(Mode, project_.vsttree, project_.vsttree1, templateName, project_.Converting);
    AddVideoCount = status.AddVideoCount;
    statusPanels[7]->setText(status.panelClips);
    statusPanels[4]->setText(status.panelPictures);
    statusPanels[2]->setText(status.panelSongs);
    statusPanels[6]->setText(status.panelTemplate);
    PanelFG->setVisible(status.welcomeVisible);
    if (PanelFG->isVisible()) PanelFG->raise();
    refreshCommands();
}

void TfrmSorvel::UpdateTemplateChecked(int Id) {
    project_.Settings.Template = Id;
    QList<int> tags;
    for (QAction* item : templateItems) tags << item->data().toInt();
    const std::vector<bool> checked = TemplateItemsChecked(Id, tags);
    for (int i = 0; i < templateItems.size(); ++i) templateItems[i]->setChecked(checked[size_t(i)]);
    if (!hooks_.SaveOptionsToINI(QStringLiteral("Template"), QString::number(Id)))
        TellSettingsNotWritten(services_.prompts ? *services_.prompts : *ownPrompts_);
    UpdateStatus(0);
}

EditMenuState TfrmSorvel::UpdatePopupMenu() {
    // The thumbnail window shows one thumbnail per picture-list item.
    const EditMenuState state = ::UpdatePopupMenu(project_.vsttree1.count(), project_.vsttree.count(), project_.Opening);
    refreshCommands();
    listPopup->apply(state);
    return state;
}

void TfrmSorvel::UpdatePopupMenuInList(PopupSender sender, int ImageSelectedID) {
    const bool songs = sender != PopupSender::ThumbnailWindow;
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
    if (activated_) return;
    activated_ = true;
    UpdateStatus(0);
    frmImageList = adding->embedThumbnailWindow();
    // The edit icon and double click: pictures to the edit dialog, clips to theirs.
    if (frmImageList) connect(frmImageList, &TfrmImageList::editImage, this, &TfrmSorvel::editListItem);
    // The edit buttons follow the selection.
    if (frmImageList) connect(frmImageList, &TfrmImageList::selectionTouched, this, &TfrmSorvel::refreshCommands);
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
    const int sh = savingPanel->sizeHint().height();
    savingPanel->setGeometry(t.left() + t.width() * 20 / 100, t.top() + (t.height() - sh) / 2, w, sh);
}

void TfrmSorvel::closeEvent(QCloseEvent* event) {
    // The lists are still being filled: the adding stops first and closes the window when it has.
    if (adding && adding->stopAddingForClose()) {
        event->ignore();
        return;
    }
    if (FormCloseQuery()) {
        event->accept();
        return;
    }
    event->ignore();
    if (exportCommand) exportCommand->closeCalledOff();
    // A question of the close hands the focus back to this window, which a
    // running export keeps disabled: the progress window in front takes it.
    if (progressWindow && progressWindow->isVisible()) progressWindow->activateWindow();
}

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
    if (!project_.openDocumentMessage(path)) return;
    raise();
    activateWindow();
    if (progressWindow) progressWindow->raise();
}

void TfrmSorvel::WMEditSongItem(PMyRec song) {
    if (song && project_.vsttree1.indexOf(song) >= 0) hooks_.editSongLyrics(song);
}

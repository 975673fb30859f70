/*
 * Links the main window's adding commands to the media-adding code. Picture and clip batches start
 * in startBatch, which hands the chosen files to the thumbnail window. When that window signals
 * addImagesToList, AddImagesToList builds the list items and then trims any unmatched thumbnails.
 * Songs skip the thumbnail window and go straight to AddSongsToList. Several pieces of state
 * coordinate cancelling and closing during a batch: the project's Opening flag, batchRunning_,
 * batchCancelled_, CancelAdd and closeAfterAdding_. embedThumbnailWindow must run before any
 * batch, because startBatch does nothing while imageList_ is null.
 */
#include "slideshow/ui/main/AddingCommands.h"

#include "platform/base/DelphiFormat.h"
#include "platform/base/QtServices.h"
#include "platform/base/Services.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/SongListView.h"
#include "slideshow/ui/main/SorvelFrm.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The adding panel's side of the adding loop.
class PanelProgress : public AddingProgress {
public:
    // The timer starts here, but the first name is shown regardless through first_. Later names
    // are shown only after 40 ms have passed since the last one.
    explicit PanelProgress(TfrmSorvel& w) : w_(w) { shown_.start(); }
    void processEvents() override { QCoreApplication::processEvents(); }
    void fileStarted(const QString& name) override {
        // A picture takes well under a millisecond here: redrawing the label
        // for each would take longer than the adding. A few names a second
        // are all anyone can read.
        if (first_ || shown_.elapsed() >= 40) {
            w_.lblAdding->setText(LangMainAddCapton + QStringLiteral(" : ") + name);
            shown_.restart();
        }
        if (first_) w_.PanelFG->hide();
        first_ = false;
    }

private:
    TfrmSorvel& w_;
    QElapsedTimer shown_;
    bool first_ = true;
};

// This single function-local instance, made on first use, serves every command object when the
// services provide no clock.
Clock& fallbackClock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace

// The window is the QObject parent, so these commands are deleted with the window. When no
// settings are passed, a private SlideshowSettings is owned, so settings_ is never null after
// construction.
AddingCommands::AddingCommands(TfrmSorvel& window, const Services& services, Prompts& prompts,
                               SlideshowSettings* settings)
    : QObject(&window), w_(window), dialogs_(services.fileDialogs), screen_(services.screen), prompts_(prompts), settings_(settings) {
    if (!settings_) {
        ownSettings_ = std::make_unique<SlideshowSettings>();
        settings_ = ownSettings_.get();
    }
    random_ = std::make_unique<TemplateRandom>(services.clock ? *services.clock : fallbackClock());

    // The buttons and menu items reach these commands through the window's command table.
}

AddingCommands::~AddingCommands() = default;

// The window is created only once; later calls return the same one. Its signals write back into
// the project. A removal or move flags the project modified only when the tree reports that it
// changed something.
TfrmImageList* AddingCommands::embedThumbnailWindow() {
    if (imageList_) return imageList_;
    imageList_ = new TfrmImageList(prompts_, w_.pnlThumbnail);
    auto* layout = new QVBoxLayout(w_.pnlThumbnail);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(imageList_);
    imageList_->setPopupMenu(w_.listPopup->menu);

    connect(imageList_, &TfrmImageList::addImagesToList, this, &AddingCommands::AddImagesToList);
    connect(imageList_, &TfrmImageList::restoreFinished, this, [this] { w_.refreshCommands(); });
    connect(imageList_, &TfrmImageList::loadingProgress, this,
            [this](int finished) { w_.addingGauge->setValue(std::min(finished, w_.addingGauge->maximum())); });
    connect(imageList_, &TfrmImageList::statusText, this, [this](const QString& text) { w_.statusPanels[0]->setText(text); });
    connect(imageList_, &TfrmImageList::thumbnailShown, this, [this] { w_.PanelFG->hide(); });
    connect(imageList_, &TfrmImageList::preparePopupMenu, this,
            [this](int index) { w_.UpdatePopupMenuInList(PopupSender::ThumbnailWindow, index); });
    connect(imageList_, &TfrmImageList::removeListItem, this, [this](int index) {
        if (w_.project().vsttree.remove(index)) w_.project().ProjectModified = true;
        w_.UpdateStatus(0);
    });
    connect(imageList_, &TfrmImageList::moveListItem, this, [this](int from, int to) {
        if (w_.project().vsttree.move(from, to)) w_.project().ProjectModified = true;
    });
    imageList_->show();
    return imageList_;
}

bool AddingCommands::loadLibraries(bool logFirst) {
    return LoadMediaLibraries(prompts_, [this](const QString& line) { log(line); }, logFirst);
}

void AddingCommands::log(const QString& line) { w_.memoLog->appendPlainText(line); }

void AddingCommands::setAddingEnabled(bool on) {
    // Every adding command is off while a batch runs (Opening), so no second
    // batch can start and nothing clears the list under it.
    w_.project().Opening = !on;
    w_.refreshCommands();
}

// which is a StartFolder value cast to int, as startBatch and btnAddAudioFileClick pass it.
QString AddingCommands::startFolder(int which) const { return settings_->StartFolders[which]; }

void AddingCommands::setStartFolder(int which, const QString& path) {
    // Private settings are written directly. Shared settings go through their own setter instead.
    if (ownSettings_)
        settings_->StartFolders[which] = path;
    else
        settings_->setStartFolder(static_cast<StartFolder>(which), path);
}

QString AddingCommands::outputWidthText() const {
    QString width;
    QString size;
    // Without a screen service, a 1920×1080 screen is assumed. The size text it also fills is
    // discarded.
    GetOutputFrameWidth(w_.project().Profile, w_.project().vsttree, screen_ ? screen_->availableSize() : QSize(1920, 1080), width,
                        size);
    return width;
}

void AddingCommands::btnCancelAddClick() {
    // CancelAdd is always set, so the adding loop, which polls it through a pointer, stops. Only
    // during a batch (Opening) is the thumbnail loading cancelled and the cancel recorded for the
    // status message.
    CancelAdd = true;
    if (!w_.project().Opening) return;
    batchCancelled_ = true;
    if (imageList_) imageList_->cancelLoading();
}

// A true result tells the caller to hold the close. AddImagesToList asks for the close again once
// the batch ends.
bool AddingCommands::stopAddingForClose() {
    if (!batchRunning_) return false;
    closeAfterAdding_ = true;
    btnCancelAddClick();
    return true;
}

void AddingCommands::btnAddImageFileClick() { startBatch(false); }

void AddingCommands::MenuAddVideoFileClick() { startBatch(true); }

void AddingCommands::startBatch(bool clips) {
    // No batch starts without the libraries, a file dialog service, and an idle thumbnail window.
    if (!loadLibraries(false) || !dialogs_ || !imageList_ || imageList_->isLoading()) return;
    const int folder = static_cast<int>(clips ? StartFolder::VOD : StartFolder::IOD);
    const QString title = clips ? w_.btnAddVideoFiles->text() : w_.btnAddImageFile->text();
    const QStringList files = dialogs_->openFiles(title, startFolder(folder), clips ? ClipFilter() : PictureFilter());
    if (files.isEmpty()) return;

    w_.project().Opening = true;
    setAddingEnabled(false);
    w_.addingGauge->setValue(0);
    w_.lblAdding->setText(clips ? LangLoadingVideos : LangLoadingImages);
    w_.addingPanel->show();
    w_.addingPanel->raise();
    w_.addingPanel->repaint();
    // The folder of the first chosen file becomes the next starting folder.
    setStartFolder(folder, QFileInfo(files.first()).absolutePath());

    // The thumbnails are the work (the list half is about a millisecond a
    // picture): the run of finished thumbnails from the first fills the gauge.
    batchCancelled_ = false;
    w_.addingGauge->setMaximum(int(files.size()));
    w_.addingGauge->setValue(0);
    batchRunning_ = true;
    const bool started = clips ? imageList_->ShowVideo(files) : imageList_->ShowImage(files);
    // When the thumbnail window refuses the files, no addImagesToList signal will come. The panel,
    // flags and commands are therefore restored here.
    if (!started) {
        batchRunning_ = false;
        w_.addingPanel->hide();
        setAddingEnabled(true);
        w_.project().Opening = false;
    }
}

// This runs on the thumbnail window's signal once its loading ends. If the libraries fail to load,
// nothing is added, but the cleanup below still runs.
void AddingCommands::AddImagesToList(const QStringList& Files, const QStringList& Sizes, bool IsVideo,
                                     int FromIndex) {
    SorvelLifeCycle& project = w_.project();
    project.Opening = true;
    setAddingEnabled(false);
    const int before = project.vsttree.count();
    if (loadLibraries(false)) {
        CancelAdd = false;
        w_.addingPanel->show();
        w_.addingPanel->raise();
        AddingTarget target;
        target.pictures = &project.vsttree;
        target.songs = &project.vsttree1;
        target.ids = &project.Ids;
        target.random = random_.get();
        target.Template = project.Template();
        target.ProjectModified = &project.ProjectModified;
        // The progress object lives only for the adding loop. Its fileStarted throttles the label
        // updates.
        PanelProgress progress(w_);
        ::AddImagesToList(Files, Sizes, IsVideo, FromIndex, target, &progress, &CancelAdd);
        w_.addingPanel->hide();
        w_.lblAdding->clear();
    }
    setAddingEnabled(true);
    project.Opening = false;
    if (!imageList_) return;
    imageList_->setPanelEnabled(true);
    // Thumbnails that failed go, and so do those a cancel left without a list item.
    imageList_->ClearBadVideo();
    // Thumbnails beyond the list's count are removed from the end, so the two lists match one to
    // one.
    while (imageList_->ImageTotalCount() > project.vsttree.count())
        imageList_->RemoveThumbnail(imageList_->ImageTotalCount() - 1);
    w_.UpdateStatus(0);
    // std::exchange reads the cancel mark and clears it in one step, so the next batch starts
    // clean.
    if (std::exchange(batchCancelled_, false) || CancelAdd) {
        // The items kept are a run from the start of the user's order: naming
        // the last tells where to go on.
        const int added = std::max(0, project.vsttree.count() - before);
        if (added == 0) {
            w_.statusPanels[0]->setText(DelphiFormat::format(LangMainAddingCancelled, {added}));
        } else {
            const PMyRec last = project.vsttree.at(project.vsttree.count() - 1);
            w_.statusPanels[0]->setText(DelphiFormat::format(
                LangMainAddingCancelledLast, {QFileInfo(last->OriginalImageFileName).fileName(), added}));
        }
    }
    // The scroll is queued with a zero delay, so it runs after the events already waiting.
    QTimer::singleShot(0, imageList_, [list = imageList_] { list->scrollToBottom(); });
    batchRunning_ = false;
    // The close goes its normal way, the question about saving included.
    if (std::exchange(closeAfterAdding_, false)) QTimer::singleShot(0, &w_, [w = &w_] { w->close(); });
}

void AddingCommands::btnAddAudioFileClick() {
    // Passing true asks the library loading to log its first line.
    if (!loadLibraries(true) || !dialogs_) return;
    const int folder = static_cast<int>(StartFolder::AOD);
    const QStringList files = dialogs_->openFiles(w_.btnAddAudioFile->text(), startFolder(folder), SongFilter());
    // An empty selection still refreshes the status.
    if (files.isEmpty()) {
        w_.UpdateStatus(0);
        return;
    }
    setStartFolder(folder, QFileInfo(files.first()).absolutePath());

    SorvelLifeCycle& project = w_.project();
    AddingTarget target;
    target.pictures = &project.vsttree;
    target.songs = &project.vsttree1;
    target.ids = &project.Ids;
    target.random = random_.get();
    target.Template = project.Template();
    target.ProjectModified = &project.ProjectModified;
    // The auto-add flag, the default styles, and the current output width text go with each song,
    // so that its lyrics can be attached with those values.
    SongAddingOptions options;
    options.AutoAddLRC = settings_->AutoAddLRC;
    options.Lrc = settings_->Lrc;
    options.Ksc = settings_->Ksc;
    options.OutputWidthText = outputWidthText();
    AddSongsToList(files, target, options, prompts_, [this](const QString& line) { log(line); });
    // Also after a failing song: the songs before it are in the list.
    w_.UpdateStatus(0);
    w_.vsttree1View->scrollToBottom();
}

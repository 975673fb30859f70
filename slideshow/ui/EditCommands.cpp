/*
 * Opens the picture edit dialog for one entry of the image list. The request comes from the main
 * window's edit-image menu item or from an attached image list's editImage signal. EditImages
 * builds the dialog's environment from the project: the list, the prompts, callbacks that mark the
 * project modified, switch main-window readiness, load an entry's original picture and render the
 * edited copy back into the image list. Video entries are skipped. The dialog runs through
 * runDialog, which calls exec unless it is replaced.
 */
#include "slideshow/ui/EditCommands.h"

#include "common/WebQueries.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Services.h"
#include "slideshow/export/EditModel.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/ui/EditFrm.h"
#include "slideshow/ui/ImageListUnit.h"
#include "slideshow/ui/SorvelFrm.h"
#include "slideshow/ui/SorvelLifeCycle.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>

EditCommands::EditCommands(TfrmSorvel& window, Prompts& prompts, const Services* services)
    : QObject(&window), w_(window), prompts_(prompts), services_(services) {
    // Default runner: a modal exec; assigning another callable changes how the dialog is run
    // without changing how it is set up.
    runDialog = [](TfrmEdit& dialog) { dialog.exec(); };
    connect(w_.menuEditImage, &QAction::triggered, this, &EditCommands::menuEditImageClick);
    // Without a picture under the pointer or highlighted the item does nothing.
    w_.menuEditImage->setEnabled(true);
}

QString EditCommands::frameFolder() { return QDir(AppPaths::programDir()).filePath(QStringLiteral("pictures/rim")); }

void EditCommands::attachImageList(TfrmImageList* list) {
    // UniqueConnection keeps a single connection when the same list is attached more than once; a
    // null list is ignored.
    if (list) connect(list, &TfrmImageList::editImage, this, &EditCommands::EditImages, Qt::UniqueConnection);
}

void EditCommands::menuEditImageClick() {
    TfrmImageList* list = w_.frmImageList;
    if (!list) return;
    int index = list->ImageSelectedID;
    // The picture under the pointer wins; otherwise the first highlighted index is taken, and -1
    // from both means no edit.
    if (index < 0 && !list->highlightedIndexes().isEmpty()) index = list->highlightedIndexes().first();
    if (index >= 0) EditImages(index);
}

void EditCommands::EditImages(int Id) {
    SorvelLifeCycle& project = w_.project();
    const PMyRec item = project.vsttree.at(Id);
    if (!item || item->isVideo) return;  // clips have a dialog of their own

    TfrmEdit::Environment env;
    env.list = &project.vsttree;
    env.prompts = &prompts_;
    env.appTitle = QGuiApplication::applicationDisplayName();
    env.frameFolder = frameFolder();
    // These lambdas capture the project by reference; the dialog that holds them lives only until
    // the end of this call.
    env.setModified = [&project] { project.ProjectModified = true; };
    env.setMainWindowReady = [&project](bool on) { project.MainWindowReady = on; };
    env.loadSource = [](const TMyRec& rec) {
        QImage picture;
        GetBitmap(picture, rec.OriginalImageFileName);
        return picture;
    };
    // A render error is reported, but the list still reloads the entry's image file, so its
    // thumbnail shows whatever file is current.
    env.renderItem = [this](TMyRec& rec, int index, const QImage& source) {
        QString error;
        if (!EditModel::renderEditResult(rec, source, SorvelFolders::programTemp(), &error))
            prompts_.error(error);
        if (w_.frmImageList) w_.frmImageList->GetImageFile(rec.ImageFileName, index);
    };

    // Without a URL opener openFramePage stays empty, and the dialog then keeps its more-frames
    // button hidden.
    if (services_ && services_->opener) {
        UrlOpener* opener = services_->opener;
        WebService* web = services_->web;
        env.openFramePage = [opener, web] { opener->openUrl(WebQueries::framePage(WebQueries::baseUrl(web))); };
    }

    TfrmEdit dialog(env, &w_);
    dialog.openItem(Id);
    runDialog(dialog);
}

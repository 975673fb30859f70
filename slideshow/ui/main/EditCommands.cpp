/*
 * Opens the edit dialog for one picture of the list. Each call builds the dialog's environment:
 * the list, prompts, dialogs, fonts, and callbacks that mark the project modified, load the source
 * picture and render the edit result into the program's temp folder before the thumbnail is
 * reloaded. The dialog then runs through the replaceable runDialog. A static factory builds the
 * same kind of environment for the overlay editor of the more-settings dialog.
 */
#include "slideshow/ui/main/EditCommands.h"

#include "common/ShellIntegration.h"
#include "common/WebQueries.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/ui/edit/EditFrm.h"
#include "slideshow/ui/edit/EditModel.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"
#include "slideshow/ui/output/MoreSettingsModel.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QGuiApplication>

EditCommands::EditCommands(TfrmSorvel& window, Prompts& prompts, const Services* services,
                           SlideshowSettings* settings)
    : QObject(&window), w_(window), prompts_(prompts), services_(services), settings_(settings) {
    // The default runs the dialog modally, so EditImagesOnPage returns only once it has closed.
    runDialog = [](TfrmEdit& dialog) { dialog.exec(); };
    // The Edit menu item reaches menuEditImageClick's work through the window's command table.
}

QString EditCommands::frameFolder() { return QDir(AppPaths::programDir()).filePath(QStringLiteral("pictures/rim")); }

void EditCommands::attachImageList(TfrmImageList* list) {
    // UniqueConnection keeps a second attach of the same list from opening the dialog twice for
    // one signal.
    if (list) connect(list, &TfrmImageList::editImage, this, &EditCommands::EditImages, Qt::UniqueConnection);
}

void EditCommands::menuEditImageClick() {
    TfrmImageList* list = w_.frmImageList;
    if (!list) return;
    int index = list->ImageSelectedID;
    // A negative ImageSelectedID means no thumbnail is under the pointer; with nothing highlighted
    // either, no dialog opens.
    if (index < 0 && !list->highlightedIndexes().isEmpty()) index = list->highlightedIndexes().first();
    if (index >= 0) EditImages(index);
}

void EditCommands::EditImages(int Id) { EditImagesOnPage(Id, -1); }

void EditCommands::EditImagesOnPage(int Id, int page) {
    SorvelLifeCycle& project = w_.project();
    const PMyRec item = project.vsttree.at(Id);
    if (!item || item->isVideo) return;  // clips have a dialog of their own

    TfrmEdit::Environment env;
    env.list = &project.vsttree;
    env.prompts = &prompts_;
    env.fileDialogs = services_ ? services_->fileDialogs : nullptr;
    env.settings = settings_;
    if (services_ && services_->fonts) env.fonts = services_->fonts->families();
    env.appTitle = QGuiApplication::applicationDisplayName();
    env.frameFolder = frameFolder();
    // These callbacks hold the project by reference; the dialog lives only inside this call, so
    // they cannot outlive it.
    env.setModified = [&project] { project.ProjectModified = true; };
    env.setMainWindowReady = [&project](bool on) { project.MainWindowReady = on; };
    env.loadSource = [](const TMyRec& rec) {
        QImage picture;
        GetBitmap(picture, rec.OriginalImageFileName);
        return picture;
    };
    // The edit result is rendered into the temp folder, then the thumbnail at this index is
    // reloaded from the item's image file. The text renderEditResult left in error goes back to
    // the dialog.
    env.renderItem = [this](TMyRec& rec, int index, const QImage& source) {
        QString error;
        EditModel::renderEditResult(rec, source, SorvelFolders::programTemp(), &error);
        if (w_.frmImageList) w_.frmImageList->GetImageFile(rec.ImageFileName, index);
        return error;
    };

    // Without an opener the dialog gets no frame page callback.
    if (services_ && services_->opener) {
        UrlOpener* opener = services_->opener;
        WebService* web = services_->web;
        env.openFramePage = [opener, web](Prompts* tell) {
            ShellIntegration::openPage(WebQueries::framePage(WebQueries::baseUrl(web)), *opener, tell,
                                       LangDialogNoBrowser);
        };
    }

    TfrmEdit dialog(env, &w_);
    dialog.openItem(Id);
    // A negative page leaves the dialog on the page openItem chose.
    if (page >= 0) dialog.PageControl1->setCurrentIndex(page);
    runDialog(dialog);
}

std::function<void(OverlayEdit&, int)> EditCommands::overlayEditor(Prompts& prompts, const Services* services,
                                                                   SlideshowSettings* settings, QWidget* parent) {
    // prompts is held by reference: whoever keeps the returned function must keep prompts alive as
    // long.
    return [&prompts, services, settings, parent](OverlayEdit& record, int id) {
        TfrmEdit::Environment env;
        env.prompts = &prompts;
        env.fileDialogs = services ? services->fileDialogs : nullptr;
        env.settings = settings;
        if (services && services->fonts) env.fonts = services->fonts->families();
        env.appTitle = QGuiApplication::applicationDisplayName();
        env.frameFolder = frameFolder();
        // The dialog is owned by the modal window that is open, such as the more-settings dialog,
        // so it stacks above it; otherwise by parent.
        QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent;
        TfrmEdit::editOverlays(record, id, env, owner);
    };
}

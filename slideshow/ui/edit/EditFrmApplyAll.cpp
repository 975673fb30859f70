/*
 * Builds the checkable menu behind the apply-to-all button and runs the copy to the other
 * pictures. When the menu opens it shows only the current tab's items, and applyAllGroups turns
 * the checked items into a group mask. storeCurrent calls startApplyToAll, which locks the dialog
 * and starts a TApplyToAll worker that redraws each changed record and reports progress through
 * hooks. The worker's finished signal comes back queued to applyToAllDone, which clears the checks
 * and either accepts the dialog or unlocks it and makes any move that was waiting.
 */
#include "slideshow/ui/edit/EditFrm.h"

#include "slideshow/project/Language.h"
#include "slideshow/ui/edit/ApplyAll.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <utility>

// Apply to all: the menu of what to copy, and the worker that copies it to every other picture.

void TfrmEdit::buildApplyAllMenu() {
    applyAllMenu = new QMenu(btnApplyToAll);
    // Checking or unchecking an item enables Apply and marks the project changed, but without
    // markChange's visibility and filling checks.
    auto item = [this](const QString& text, const char* name) {
        QAction* a = applyAllMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this] {
            btnApplication->setEnabled(true);
            if (env_.setModified) env_.setModified();
        });
        return a;
    };
    popupAll = item(LangEditfrmApplyToAll0, "popupAll");
    applyAllMenu->addSeparator();
    popupTran = item(LangEditfrmApplyToAll1, "popupTran");
    popupShowMode = item(LangEditfrmApplyToAll8, "popupShowMode");
    popMenuPictureDelay = item(LangEditfrmApplyToAll9, "popMenuPictureDelay");
    popMenuTransitionDelay = item(LangEditfrmApplyToAll10, "popMenuTransitionDelay");
    // These separators are hidden, so they never show a line between the groups.
    applyAllMenu->addSeparator()->setVisible(false);
    popupAddText = item(LangEditfrmApplyToAll2, "popupAddText");
    popupAddImage = item(LangEditfrmApplyToAll3, "popupAddImage");
    popAddEdge = item(LangEditfrmApplyToAll7, "popAddEdge");
    applyAllMenu->addSeparator()->setVisible(false);
    popupHori = item(LangEditfrmApplyToAll4, "popupHori");
    popupVert = item(LangEditfrmApplyToAll5, "popupVert");
    popupRatate = item(LangEditfrmApplyToAll6, "popupRatate");
    btnApplyToAll->setMenu(applyAllMenu);
    connect(applyAllMenu, &QMenu::aboutToShow, this, [this] { applyAllMenuShown(); });
}

void TfrmEdit::applyAllMenuShown() {
    // Only the items of the open tab, with "all parameters".
    const int page = PageControl1->currentIndex();
    const std::pair<QAction*, int> items[] = {
        {popupTran, PageTransition}, {popupShowMode, PageTransition}, {popMenuPictureDelay, PageTransition},
        {popMenuTransitionDelay, PageTransition}, {popupAddText, PageText}, {popupAddImage, PageImage},
        {popAddEdge, PageFrame}, {popupHori, PageRotation}, {popupVert, PageRotation}, {popupRatate, PageRotation},
    };
    // Items of other tabs are only hidden, so their checks still count in applyAllGroups.
    for (const auto& [action, tab] : items) action->setVisible(tab == page);
}

unsigned TfrmEdit::applyAllGroups() const {
    // "All parameters" wins over the single items. Without it, checking the transition and
    // horizontal flip items gives ApplyTran | ApplyHori.
    if (popupAll->isChecked()) return ApplyAllGroups;
    const std::pair<QAction*, unsigned> items[] = {
        {popupTran, ApplyTran}, {popupShowMode, ApplyShowMode}, {popMenuPictureDelay, ApplyPictureDelay},
        {popMenuTransitionDelay, ApplyTransitionDelay}, {popupAddText, ApplyAddText}, {popupAddImage, ApplyAddImage},
        {popAddEdge, ApplyEdge}, {popupHori, ApplyHori}, {popupVert, ApplyVert}, {popupRatate, ApplyRotate},
    };
    unsigned groups = 0;
    for (const auto& [action, group] : items)
        if (action->isChecked()) groups |= group;
    return groups;
}

// The worker counts as running from its creation until applyToAllDone releases it.
bool TfrmEdit::applyToAllRunning() const { return applyAll_ != nullptr; }

void TfrmEdit::startApplyToAll(bool closeWindow) {
    // Needs a list and a valid EditImageID; storeCurrent has already checked the item.
    const PMyRec item = env_.list->at(EditImageID);
    waitPanel->show();
    btnCancel->setEnabled(false);
    btnPre->setEnabled(false);
    btnNext->setEnabled(false);
    btnApplyToAll->setEnabled(false);
    btnApplication->setEnabled(false);
    btnOk->setEnabled(false);
    PageControl1->setEnabled(false);
    spSkinGauge1->setValue(0);

    // The source is taken from the record as stored just before, together with the dialog's
    // current text and image strings.
    ApplyAllSource source{*item, aAddTexts, aAddImages};
    TApplyToAll::Hooks hooks;
    // Each record the worker changes is rendered again from its own picture. This is skipped when
    // there is no renderItem.
    hooks.redraw = [this](int index, PMyRec rec) {
        if (!env_.renderItem || !rec) return;
        const QImage picture = env_.loadSource ? env_.loadSource(*rec) : QImage();
        render(*rec, index, picture);
    };
    hooks.progress = [this](int value, int maximum) {
        // A maximum of 0 would make the bar a busy indicator, so the maximum is at least 1.
        spSkinGauge1->setMaximum(qMax(1, maximum));
        spSkinGauge1->setValue(value);
    };
    applyAll_ = std::make_unique<TApplyToAll>(*env_.list, source, applyAllGroups(), closeWindow, hooks);
    // The queued connection runs applyToAllDone on the dialog's thread once control is back in its
    // event loop.
    connect(applyAll_.get(), &TApplyToAll::finished, this, [this](bool close) { applyToAllDone(close); },
            Qt::QueuedConnection);
    applyAll_->start();
}

void TfrmEdit::applyToAllDone(bool closeWindow) {
    for (QAction* a : applyAllMenu->actions()) a->setChecked(false);
    // The worker's thread has ended; the object goes once this signal is through.
    applyAll_.release()->deleteLater();
    if (closeWindow) {
        // When closing was asked for, the dialog is accepted and the buttons are left as they are.
        accept();
        return;
    }
    waitPanel->hide();
    btnCancel->setEnabled(true);
    btnOk->setEnabled(true);
    btnApplication->setEnabled(false);
    PageControl1->setEnabled(true);
    // The same picture count as openItem: moving and apply to all need at least two pictures.
    int pictures = 0;
    for (int i = 0; i < env_.list->count(); ++i) pictures += env_.list->at(i)->isVideo ? 0 : 1;
    for (QPushButton* b : {btnPre, btnNext, btnApplyToAll}) b->setEnabled(pictures > 1);
    // std::exchange reads the waiting move and clears it, so the neighbour is read only after the
    // worker has written it.
    if (const int move = std::exchange(pendingMove_, 0)) openNeighbour(move > 0);
}

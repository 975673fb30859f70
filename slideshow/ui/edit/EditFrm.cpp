/*
 * Builds the picture edit dialog and runs its list navigation, storing and closing. The
 * constructor builds every widget, and openItem fills the controls from one record of the list
 * through EditModel::readItem. The isBeingProNexted flag is raised while the code fills controls,
 * so markChange does not enable Apply during that time. storeCurrent writes dialogState into the
 * record with EditModel::storeItem, renders it and may start the apply-to-all worker. While that
 * worker exists, reject, close and list moves are held back, and a move is kept in pendingMove_
 * until the worker finishes. editOverlays runs the same dialog over a one-record list for an
 * opening, closing or watermark picture.
 */
#include "slideshow/ui/edit/EditFrm.h"

#include "platform/base/Services.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/ui/edit/ApplyAll.h"
#include "slideshow/ui/edit/EditFrmShared.h"
#include "slideshow/ui/output/MoreSettingsModel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace edit_dialog {

// Keyboard tracking is off, so typing "150" emits one value change when editing ends rather than
// three changes for 1, 15 and 150.
ClampingSpinBox* intSpinner(QWidget* parent, int lo, int hi, int value, const char* name) {
    auto* s = new ClampingSpinBox(parent);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setKeyboardTracking(false);
    s->setObjectName(QLatin1String(name));
    return s;
}

// The object name lets the button be found by name, for example with findChild.
QPushButton* namedButton(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

}  // namespace edit_dialog

using edit_dialog::namedButton;

TfrmEdit::TfrmEdit(const Environment& env, QWidget* parent)
    : QDialog(parent), env_(env), prompts_(env.prompts, this) {
    // prompts_ is built from the caller's prompts and this dialog, and env_ then points at it, so
    // every box the dialog or its callbacks show goes through prompts_.
    env_.prompts = prompts_.get();
    setObjectName(QStringLiteral("frmEdit"));
    // Documents opened meanwhile would change the lists under the dialog.
    if (env_.setMainWindowReady) env_.setMainWindowReady(false);
    buildWidgets();
    buildFrameThumbnails();
}

TfrmEdit::~TfrmEdit() {
    applyAll_.reset();  // waits for a worker still running
    // This runs after the worker is gone, so the main window is marked ready again only once
    // nothing still writes the list.
    if (env_.setMainWindowReady) env_.setMainWindowReady(true);
}

void TfrmEdit::buildWidgets() {
    // An empty appTitle gives the caption alone; otherwise the title reads "appTitle - caption".
    setWindowTitle((env_.appTitle.isEmpty() ? QString() : env_.appTitle + QStringLiteral(" - ")) + LangEditfrmCaption);
    auto* root = new QVBoxLayout(this);
    root->addWidget(buildPreviewPanel(), 0, Qt::AlignHCenter);

    PageControl1 = new QTabWidget(this);
    PageControl1->setMinimumHeight(200);
    root->addWidget(PageControl1);
    PageControl1->addTab(buildTransitionTab(), LangEditfrmtab1Caption);
    // "&&" in the language text shows as one "&", as in the tab.
    PageControl1->addTab(buildRotationTab(), LangEditfrmtab2Caption);
    PageControl1->addTab(buildTextTab(), LangEditfrmtab3Caption);
    PageControl1->addTab(buildImageTab(), LangEditfrmtab4Caption);
    PageControl1->addTab(buildFrameTab(), LangEditfrmtab5Caption);
    btnMoreBorder = new QPushButton(LangEditfrmMoreBorder, PageControl1);
    PageControl1->setCornerWidget(btnMoreBorder, Qt::TopRightCorner);
    // The corner button stays hidden until tabChanged shows it on the frame tab.
    btnMoreBorder->setVisible(false);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) { tabChanged(page); });
    connect(btnMoreBorder, &QPushButton::clicked, this, [this] {
        if (env_.openFramePage) env_.openFramePage(env_.prompts);
    });

    // The waiting panel of apply to all covers the button row, whose buttons
    // are all disabled meanwhile: a row of its own below would make the dialog
    // taller for the time, past the bottom of a small screen.
    waitPanel = new QWidget(this);
    // Filling its background lets the panel hide the buttons that share its grid cell.
    waitPanel->setAutoFillBackground(true);
    auto* waitLayout = new QHBoxLayout(waitPanel);
    waitLayout->setContentsMargins(0, 0, 0, 0);
    waitLayout->addWidget(new QLabel(LangEditfrmWaitting, waitPanel));
    spSkinGauge1 = new QProgressBar(waitPanel);
    waitLayout->addWidget(spSkinGauge1);
    waitPanel->hide();

    auto* buttons = new QHBoxLayout;
    btnPre = new QPushButton(LangEditfrmPro, this);
    btnNext = new QPushButton(LangEditfrmNext, this);
    btnApplyToAll = namedButton(LangEditfrmApplyToAll, this, "btnApplyToAll");
    btnApplication = new QPushButton(LangEditfrmApply, this);
    btnApplication->setEnabled(false);
    btnCancel = new QPushButton(LangMainCancel, this);
    btnOk = new QPushButton(LangMainOK, this);
    btnOk->setDefault(true);
    buttons->addWidget(btnPre);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnApplyToAll);
    buttons->addStretch();
    buttons->addWidget(btnApplication);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOk);
    auto* bottom = new QGridLayout;
    bottom->addLayout(buttons, 0, 0);
    // The button row and the waiting panel share cell 0,0, and raise puts the panel on top
    // whenever it is shown.
    bottom->addWidget(waitPanel, 0, 0);
    waitPanel->raise();
    root->addLayout(bottom);
    buildApplyAllMenu();

    if (env_.otherEdited) {
        // Overlay editing has no list to move through or copy across, so these buttons are hidden
        // along with the transition and rotation tabs.
        for (QWidget* w : {static_cast<QWidget*>(btnPre), static_cast<QWidget*>(btnNext),
                           static_cast<QWidget*>(btnApplyToAll), static_cast<QWidget*>(btnApplication)})
            w->hide();
        PageControl1->setTabVisible(PageTransition, false);
        PageControl1->setTabVisible(PageRotation, false);
        static const QString* const titles[] = {&LangEditOpening, &LangEditEnding, &LangWatermarkDialogTitle};
        // qBound keeps the title index in 0..2, so an otherId of 5 gets the watermark title and -1
        // the opening title. Only an otherId of exactly 2 changes the tabs.
        setWindowTitle(*titles[qBound(0, env_.otherId, 2)]);
        if (env_.otherId == 2) {
            // The watermark takes texts only.
            PageControl1->setTabText(PageText, LangWatermarkText);
            PageControl1->setTabText(PageImage, LangWatermarkImage);
            PageControl1->setTabVisible(PageImage, false);
            PageControl1->setTabVisible(PageFrame, false);
        }
        // The first two tabs are hidden here, so the dialog opens on the text tab.
        PageControl1->setCurrentIndex(PageText);
    }

    connect(btnPre, &QPushButton::clicked, this, [this] { moveTo(false); });
    connect(btnNext, &QPushButton::clicked, this, [this] { moveTo(true); });
    connect(btnApplication, &QPushButton::clicked, this, [this] { ApplicationToCur(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TfrmEdit::openItem(int index) {
    // The old flag value is put back at the end, so a call from openNeighbour, which has already
    // set the flag, leaves it set until openNeighbour clears it.
    const bool wasSwitching = isBeingProNexted;
    isBeingProNexted = true;  // filling the controls is no change
    EditImageID = index;
    // Without a list there is no item, the source is an empty image and no controls are read.
    const PMyRec item = env_.list ? env_.list->at(index) : nullptr;
    source_ = item && env_.loadSource ? env_.loadSource(*item) : QImage();
    // A new picture needs a new fit, so the preview is refitted on the next redraw.
    fitted_ = false;
    loadError_.clear();
    if (item && source_.isNull()) showLoadFailure(*item);
    // Only pictures count, not clips: one picture with three clips gives 1, which disables moving
    // and apply to all.
    int pictures = 0;
    if (env_.list)
        for (int i = 0; i < env_.list->count(); ++i) pictures += env_.list->at(i)->isVideo ? 0 : 1;
    btnPre->setEnabled(pictures > 1);
    btnNext->setEnabled(pictures > 1);
    btnApplyToAll->setEnabled(pictures > 1);
    if (item) readControls(*item);
    redrawPreview();
    // The controls now match the record, so there is nothing to apply.
    btnApplication->setEnabled(false);
    isBeingProNexted = wasSwitching;
}

void TfrmEdit::showLoadFailure(const TMyRec& item) {
    // Shown in the preview panel instead of a black picture.
    loadError_ = LangDialogFileError + QLatin1Char('\n') + QDir::toNativeSeparators(item.OriginalImageFileName);
}

void TfrmEdit::readControls(const TMyRec& item) {
    const EditModel::EditState s = EditModel::readItem(item);
    // Overlay editing has no transition, so its combo always shows row 0. The tooltip repeats the
    // row's text, which the combo may cut short.
    spSkinComboBox1->setCurrentIndex(env_.otherEdited ? 0 : s.transitionRow);
    spSkinComboBox1->setToolTip(spSkinComboBox1->currentText());
    spSkinComboBox2->setCurrentIndex(s.displayRow);
    sePictureDelay->setValue(s.pictureSeconds);
    seTransitionDelay->setValue(s.transitionSeconds);

    GetAddTextParms(s.AddTexts);
    GetAddImageParms(s.AddImages);

    EdgeFileName = s.EdgeFileName;
    chkAddEdge->setChecked(s.EnableEdge);
    const int frame = EditModel::frameIndexOf(frames_, s.EdgeFileName);
    spSkinHorzListBox1->setCurrentRow(frame);
    // A frame that is not in frames_ gives row -1, and the selection is cleared as well so no
    // thumbnail stays highlighted.
    if (frame < 0) spSkinHorzListBox1->clearSelection();

    chbFlipReverse->setChecked(s.FlipHorizontal);
    chbVertReverse->setChecked(s.FlipVertical);
    chbTurnRigth->setChecked(s.rotationBox);
    // The three turn choices can be used only while the rotation box is checked.
    for (QRadioButton* r : {chbTurnRigth90, chbTurnRigth270, chbTurnRigth180}) r->setEnabled(s.rotationBox);
    setTurn(s.turn);
}

// The inverse of readControls. The texts and images come from the aAddTexts and aAddImages
// strings, not from the list widgets.
EditModel::EditState TfrmEdit::dialogState() const {
    EditModel::EditState s;
    s.transitionRow = spSkinComboBox1->currentIndex();
    s.displayRow = spSkinComboBox2->currentIndex();
    s.pictureSeconds = sePictureDelay->value();
    s.transitionSeconds = seTransitionDelay->value();
    s.AddTexts = aAddTexts;
    s.AddImages = aAddImages;
    s.EdgeFileName = EdgeFileName;
    s.EnableEdge = chkAddEdge->isChecked();
    s.FlipHorizontal = chbFlipReverse->isChecked();
    s.FlipVertical = chbVertReverse->isChecked();
    s.rotationBox = chbTurnRigth->isChecked();
    s.turn = chosenTurn();
    return s;
}

void TfrmEdit::markChange() {
    // Changes made while the dialog is still hidden or while its controls are being filled are not
    // user edits.
    if (!isVisible() || isBeingProNexted) return;
    btnApplication->setEnabled(true);
    if (env_.setModified) env_.setModified();
}

bool TfrmEdit::rebuildAllowed() const {
    // Returns false while the dialog is hidden, while controls are being filled, while a list
    // selection is being changed by code, or while a text or image is dragged in the preview.
    return isVisible() && !isBeingProNexted && !isChangeList && !DraggingText && !DraggingImage;
}

void TfrmEdit::tabChanged(int page) {
    // The button needs the frame tab and an openFramePage callback; without the callback it never
    // shows.
    btnMoreBorder->setVisible(page == PageFrame && env_.openFramePage);
    ImagePreview->update();
}

// ---- life cycle --------------------------------------------------------------

void TfrmEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show redraws the preview and clears Edited, so that drawing does not count as
    // an edit; later shows change nothing.
    if (activated_) return;
    activated_ = true;
    redrawPreview();
    Edited = false;
}

bool TfrmEdit::eventFilter(QObject* watched, QEvent* event) {
    // Over a list the hint is the edit's text (the text, or the image's file
    // name), which may be longer than the list's column shows.
    for (auto [list, edit] : {std::pair{chlbAddText, edtAddText}, std::pair{chlbAddImage, edtImageFile}}) {
        if (!list || watched != list->viewport()) continue;
        if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) list->setToolTip(edit->text());
        // The hint is drawn here and the event is consumed, so Qt does not show its own tip. An
        // empty edit text hides any tip that is showing.
        if (event->type() == QEvent::ToolTip) {
            list->setToolTip(edit->text());
            const auto* help = static_cast<QHelpEvent*>(event);
            if (edit->text().isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), edit->text(), list);
            return true;
        }
    }
    if (watched == edtAddText && event->type() == QEvent::Enter) edtAddText->setToolTip(edtAddText->text());
    // A click on the text or image page outside its controls: no entry is selected.
    if (event->type() == QEvent::MouseButtonPress && PageControl1 &&
        (watched == PageControl1->widget(PageText) || watched == PageControl1->widget(PageImage))) {
        const bool texts = watched == PageControl1->widget(PageText);
        // isChangeList is raised while the rows are deselected by code, so rebuildAllowed turns
        // down a rebuild of the added-item lists during that time.
        isChangeList = true;
        if (texts) {
            selTextRow_ = -1;
            chlbAddText->setCurrentRow(-1);
            chlbAddText->clearSelection();
            // With no row selected, the edit goes back to the input prompt text.
            edtAddText->setText(LangMainInputText);
            updateTextButtons();
        } else {
            selImageRow_ = -1;
            chlbAddImage->setCurrentRow(-1);
            chlbAddImage->clearSelection();
            fillImageControls(AddedItems::AddedImage{});
            updateImageButtons();
        }
        isChangeList = false;
        redrawPreview();
    }
    // A dropped-down list would hide under the transition list's hint.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        // Whichever combo drops its list down, the transition combo's tooltip is cleared while the
        // list is shown and gets its current text back when the list hides.
        for (QComboBox* c : {spSkinComboBox1, spSkinComboBox2})
            if (watched == c->view()->window())
                spSkinComboBox1->setToolTip(event->type() == QEvent::Show ? QString() : spSkinComboBox1->currentText());
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmEdit::reject() {
    // Esc is ignored while the worker runs, just like the close button in closeEvent.
    if (applyToAllRunning()) return;  // the worker closes the dialog itself
    QDialog::reject();
}

void TfrmEdit::closeEvent(QCloseEvent* event) {
    if (applyToAllRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmEdit::ApplicationToCur() { storeCurrent(false); }

void TfrmEdit::storeCurrent(bool closing) {
    // Apply is disabled first, so a return for a missing item also leaves nothing pending.
    btnApplication->setEnabled(false);
    const PMyRec item = env_.list ? env_.list->at(EditImageID) : nullptr;
    if (!item) return;
    // Overlay editing copies nothing to other pictures, so no group is chosen.
    const unsigned groups = env_.otherEdited ? 0u : applyAllGroups();
    // The warning comes only when added texts or images are copied to pictures of differing sizes
    // and at least one entry is enabled. It has only an OK button, so storing always goes on.
    if ((groups & (ApplyAddText | ApplyAddImage)) && env_.prompts && env_.list &&
        EditModel::picturesDifferInSize(*env_.list) &&
        (EditModel::hasEnabledEntry(aAddTexts) || EditModel::hasEnabledEntry(aAddImages))) {
        QString hint = LangDialogApplyToAll;
        // Each "%s" in the language text becomes line breaks.
        hint.replace(QLatin1String("%s"), QStringLiteral("\n\r\n\r"));
        env_.prompts->show(hint, Prompts::Icon::Warning, Prompts::Buttons::Ok);
    }
    EditModel::storeItem(dialogState(), beEdited, *item);
    // The rendering looks at the item's own edits, so a plain picture shown
    // after an edited one points at its own file again.
    render(*item, EditImageID, source_);
    // The worker starts after the store, so it copies from the record as just written.
    if (groups) startApplyToAll(closing);
}

void TfrmEdit::render(TMyRec& item, int index, const QImage& source) {
    // Overlay editing has no renderItem, so nothing is rendered. A failure text from the callback
    // is shown as an error.
    if (!env_.renderItem) return;
    const QString failure = env_.renderItem(item, index, source);
    if (!failure.isEmpty() && env_.prompts) env_.prompts->error(failure);
}

void TfrmEdit::btnOkClick() {
    // OK is disabled at once, so a second click cannot store again while the worker runs.
    btnOk->setEnabled(false);
    // Storing happens only if Apply is enabled, that is, after an unsaved change. When the store
    // starts the worker, the worker's end accepts the dialog.
    if (btnApplication->isEnabled()) storeCurrent(true);
    if (applyToAllRunning()) return;  // closes when the worker is done
    accept();
}

void TfrmEdit::moveTo(bool forward) {
    if (applyToAllRunning()) return;
    QPushButton* button = forward ? btnNext : btnPre;
    button->setEnabled(false);
    // The flag is raised while the question is asked and the changes are stored. Answering No, or
    // having no prompts, leaves the changes unstored when the dialog moves on.
    isBeingProNexted = true;
    if (btnApplication->isEnabled() && env_.prompts &&
        env_.prompts->show(LangDialogSaveChanged, Prompts::Icon::Confirmation, Prompts::Buttons::YesNo) ==
            Prompts::Answer::Yes)
        ApplicationToCur();
    isBeingProNexted = false;
    // The pressed button stays disabled here; applyToAllDone enables it again and then makes the
    // move.
    if (applyToAllRunning()) {
        // The neighbour is read once the worker has written it; read now, its
        // controls would hold the old values and a later store would put them back.
        pendingMove_ = forward ? 1 : -1;
        return;
    }
    openNeighbour(forward);
    button->setEnabled(true);
}

void TfrmEdit::openNeighbour(bool forward) {
    isBeingProNexted = true;
    // neighbourPicture gives -1 when there is no other picture, and the dialog then stays on the
    // current item.
    const int next = env_.list ? EditModel::neighbourPicture(*env_.list, EditImageID, forward) : -1;
    if (next >= 0) openItem(next);
    btnApplication->setEnabled(false);
    isBeingProNexted = false;
}

bool TfrmEdit::editOverlays(OverlayEdit& record, int id, Environment env, QWidget* parent,
                            const std::function<void(TfrmEdit&)>& run) {
    // The local list is declared before the dialog, so it outlives the dialog that points at it.
    MyRecList list;
    const PMyRec rec = list.append();
    // For example, id 2 gives the record Id "Other2".
    rec->Id = QStringLiteral("Other%1").arg(id);
    rec->OriginalImageFileName = record.OriginalImageFileName;
    rec->ImageFileName = record.OriginalImageFileName;
    rec->AddTexts = record.AddTexts;
    rec->hasAddText = AddedItems::hasEnabled(record.AddTexts);
    rec->AddImages = record.AddImages;
    rec->hasAddImage = AddedItems::hasEnabled(record.AddImages);
    rec->AddEdgeImage = record.AddEdgeImage;
    rec->EnableEdge = record.EnableEdge;
    // env is a copy, so these changes do not reach the caller's Environment.
    env.list = &list;
    env.otherEdited = true;
    env.otherId = id;
    env.renderItem = nullptr;  // these pictures get no rendered copy
    // Without a loader from the caller, the picture is read straight from its file.
    if (!env.loadSource)
        env.loadSource = [](const TMyRec& r) {
            QImage picture;
            GetBitmap(picture, r.OriginalImageFileName);
            return picture;
        };
    TfrmEdit dialog(env, parent);
    dialog.openItem(0);
    // run lets the caller drive the dialog; otherwise it runs modal.
    if (run) run(dialog);
    else dialog.exec();
    // The record takes the edits only when OK was pressed; on Cancel it keeps its old values.
    if (dialog.result() != QDialog::Accepted) return false;
    record.AddTexts = rec->AddTexts;
    record.AddImages = rec->AddImages;
    record.AddEdgeImage = rec->AddEdgeImage;
    record.EnableEdge = rec->EnableEdge;
    record.preview = dialog.shownPreview();
    return true;
}

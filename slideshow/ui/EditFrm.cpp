#include "slideshow/ui/EditFrm.h"

#include "effects/view/TransView.h"
#include "platform/base/Services.h"
#include "slideshow/export/PicturePrep.h"
#include "slideshow/project/AddedItems.h"
#include "slideshow/project/Language.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr QSize kPreviewSize(690, 420);
constexpr QSize kFrameThumbSize(96, 72);

const QString* const kDisplayTexts[EditModel::DisplayModeRows] = {
    &LangEditfrmDisplay0,  &LangEditfrmDisplay1,  &LangEditfrmDisplay2,  &LangEditfrmDisplay3,  &LangEditfrmDisplay4,
    &LangEditfrmDisplay5,  &LangEditfrmDisplay6,  &LangEditfrmDisplay7,  &LangEditfrmDisplay8,  &LangEditfrmDisplay9,
    &LangEditfrmDisplay10, &LangEditfrmDisplay11, &LangEditfrmDisplay12, &LangEditfrmDisplay13, &LangEditfrmDisplay14,
    &LangEditfrmDisplay15, &LangEditfrmDisplay16, &LangEditfrmDisplay17, &LangEditfrmDisplay18, &LangEditfrmDisplay19,
    &LangEditfrmDisplay20, &LangEditfrmDisplay21, &LangEditfrmDisplay22, &LangEditfrmDisplay23, &LangEditfrmDisplay24,
    &LangEditfrmDisplay25, &LangEditfrmDisplay26,
};

QDoubleSpinBox* delaySpinner(QWidget* parent, double lo, double hi, const QString& hint) {
    auto* s = new QDoubleSpinBox(parent);
    s->setRange(lo, hi);
    s->setSingleStep(EditModel::DelayStep);
    s->setDecimals(1);
    s->setToolTip(hint);
    s->setKeyboardTracking(false);
    return s;
}

}  // namespace

TfrmEdit::TfrmEdit(const Environment& env, QWidget* parent) : QDialog(parent), env_(env) {
    setObjectName(QStringLiteral("frmEdit"));
    // Documents opened meanwhile would change the lists under the dialog.
    if (env_.setMainWindowReady) env_.setMainWindowReady(false);
    buildWidgets();
    buildFrameThumbnails();
}

TfrmEdit::~TfrmEdit() {
    if (env_.setMainWindowReady) env_.setMainWindowReady(true);
}

void TfrmEdit::buildWidgets() {
    setWindowTitle((env_.appTitle.isEmpty() ? QString() : env_.appTitle + QStringLiteral(" - ")) + LangEditfrmCaption);
    auto* root = new QVBoxLayout(this);

    auto* PanelPreview = new QWidget(this);
    PanelPreview->setFixedSize(kPreviewSize);
    PanelPreview->setStyleSheet(QStringLiteral("background: black;"));
    ImagePreview = new QLabel(PanelPreview);
    ImagePreview->setObjectName(QStringLiteral("ImagePreview"));
    ImagePreview->setGeometry(QRect(QPoint(0, 0), kPreviewSize));
    ImagePreview->setAlignment(Qt::AlignCenter);
    TransView = new TTransView(PanelPreview);
    TransView->setGeometry(QRect(QPoint(0, 0), kPreviewSize));
    TransView->setColor(Qt::black);
    TransView->setCenter(true);
    TransView->setThreaded(false);
    TransView->setStep(6);
    TransView->setDelay(30);
    TransView->hide();
    root->addWidget(PanelPreview, 0, Qt::AlignHCenter);

    PageControl1 = new QTabWidget(this);
    PageControl1->setFixedHeight(184);
    root->addWidget(PageControl1);

    // Transition, display mode and times.
    auto* tab1 = new QWidget;
    auto* t1 = new QGridLayout(tab1);
    spSkinComboBox1 = new QComboBox(tab1);
    spSkinComboBox1->addItems(EditModel::transitionRowTexts());
    btnPreview = new QPushButton(LangEditfrmPreview, tab1);
    spSkinComboBox2 = new QComboBox(tab1);
    for (const QString* text : kDisplayTexts) spSkinComboBox2->addItem(*text);
    sePictureDelay = delaySpinner(tab1, EditModel::PictureDelayMin, EditModel::PictureDelayMax, LangSelectfrmPicDelayHint);
    sePictureDelay->setValue(2);
    seTransitionDelay =
        delaySpinner(tab1, EditModel::TransitionDelayMin, EditModel::TransitionDelayMax, LangSelectfrmTranDelayHint);
    seTransitionDelay->setValue(1);
    t1->addWidget(new QLabel(LangEditfrmTranEff, tab1), 0, 0);
    t1->addWidget(spSkinComboBox1, 0, 1);
    t1->addWidget(btnPreview, 0, 2);
    t1->addWidget(new QLabel(LangEditfrmDisplayMode, tab1), 1, 0);
    t1->addWidget(spSkinComboBox2, 1, 1, 1, 2);
    t1->addWidget(new QLabel(LangPreviewfrmImagedisplaytime, tab1), 2, 0);
    t1->addWidget(sePictureDelay, 2, 1, Qt::AlignLeft);
    t1->addWidget(new QLabel(LangPreviewfrmImageTranTime, tab1), 3, 0);
    t1->addWidget(seTransitionDelay, 3, 1, Qt::AlignLeft);
    PageControl1->addTab(tab1, LangEditfrmtab1Caption);

    // Rotation and flips.
    auto* tab2 = new QWidget;
    auto* t2 = new QVBoxLayout(tab2);
    chbTurnRigth = new QCheckBox(LangEditfrmRotation, tab2);
    auto* turns = new QHBoxLayout;
    chbTurnRigth90 = new QRadioButton(LangEditfrmTurnRight, tab2);
    chbTurnRigth270 = new QRadioButton(LangEditfrmTurnLeft, tab2);
    chbTurnRigth180 = new QRadioButton(QStringLiteral("180°"), tab2);
    turnGroup_ = new QButtonGroup(this);
    for (QRadioButton* r : {chbTurnRigth90, chbTurnRigth270, chbTurnRigth180}) {
        r->setEnabled(false);
        turnGroup_->addButton(r);
        turns->addWidget(r);
    }
    chbFlipReverse = new QCheckBox(LangEditfrmHorizontal, tab2);
    chbVertReverse = new QCheckBox(LangEditfrmVertical, tab2);
    t2->addWidget(chbTurnRigth);
    t2->addLayout(turns);
    t2->addWidget(chbFlipReverse);
    t2->addWidget(chbVertReverse);
    // "&&" in the language text shows as one "&", as in the tab.
    PageControl1->addTab(tab2, LangEditfrmtab2Caption);

    // Added texts and images: shown, edited elsewhere.
    addTextList = new QListWidget;
    addTextList->setSelectionMode(QAbstractItemView::NoSelection);
    PageControl1->addTab(addTextList, LangEditfrmtab3Caption);
    addImageList = new QListWidget;
    addImageList->setSelectionMode(QAbstractItemView::NoSelection);
    PageControl1->addTab(addImageList, LangEditfrmtab4Caption);

    // Frame.
    auto* tab5 = new QWidget;
    auto* t5 = new QVBoxLayout(tab5);
    chkAddEdge = new QGroupBox(LangEditfrmEnableBorder, tab5);
    chkAddEdge->setCheckable(true);
    chkAddEdge->setChecked(false);
    auto* edgeLayout = new QVBoxLayout(chkAddEdge);
    spSkinHorzListBox1 = new QListWidget(chkAddEdge);
    spSkinHorzListBox1->setViewMode(QListView::IconMode);
    spSkinHorzListBox1->setFlow(QListView::LeftToRight);
    spSkinHorzListBox1->setWrapping(false);
    spSkinHorzListBox1->setIconSize(kFrameThumbSize);
    spSkinHorzListBox1->setGridSize(QSize(110, kFrameThumbSize.height() + 30));
    spSkinHorzListBox1->setMovement(QListView::Static);
    edgeLayout->addWidget(spSkinHorzListBox1);
    t5->addWidget(chkAddEdge);
    PageControl1->addTab(tab5, LangEditfrmtab5Caption);
    btnMoreBorder = new QPushButton(LangEditfrmMoreBorder, PageControl1);
    PageControl1->setCornerWidget(btnMoreBorder, Qt::TopRightCorner);
    btnMoreBorder->setVisible(false);
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int page) { btnMoreBorder->setVisible(page == 4 && env_.openFramePage); });
    connect(btnMoreBorder, &QPushButton::clicked, this, [this] {
        if (env_.openFramePage) env_.openFramePage();
    });

    auto* buttons = new QHBoxLayout;
    btnPre = new QPushButton(LangEditfrmPro, this);
    btnNext = new QPushButton(LangEditfrmNext, this);
    btnApplication = new QPushButton(LangEditfrmApply, this);
    btnApplication->setEnabled(false);
    btnCancel = new QPushButton(LangMainCancel, this);
    btnOk = new QPushButton(LangMainOK, this);
    btnOk->setDefault(true);
    buttons->addWidget(btnPre);
    buttons->addWidget(btnNext);
    buttons->addStretch();
    buttons->addWidget(btnApplication);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOk);
    root->addLayout(buttons);

    auto listChanged = [this] {
        spSkinComboBox1->setToolTip(spSkinComboBox1->currentText());
        markChange();
    };
    connect(spSkinComboBox1, &QComboBox::currentIndexChanged, this, listChanged);
    connect(spSkinComboBox2, &QComboBox::currentIndexChanged, this, listChanged);
    connect(sePictureDelay, &QDoubleSpinBox::valueChanged, this, [this] { markChange(); });
    connect(seTransitionDelay, &QDoubleSpinBox::valueChanged, this, [this] { markChange(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });

    connect(chbTurnRigth, &QCheckBox::toggled, this, [this](bool on) { rotationBoxChanged(on); });
    connect(turnGroup_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
        if (!checked) return;
        redrawPreview();
        markChange();
    });
    for (QCheckBox* flip : {chbFlipReverse, chbVertReverse})
        connect(flip, &QCheckBox::toggled, this, [this] {
            redrawPreview();
            markChange();
        });
    connect(chkAddEdge, &QGroupBox::toggled, this, [this](bool on) { frameBoxChanged(on); });
    connect(spSkinHorzListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { frameClicked(spSkinHorzListBox1->row(item)); });

    connect(btnPre, &QPushButton::clicked, this, [this] { moveTo(false); });
    connect(btnNext, &QPushButton::clicked, this, [this] { moveTo(true); });
    connect(btnApplication, &QPushButton::clicked, this, [this] { ApplicationToCur(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

void TfrmEdit::buildFrameThumbnails() {
    spSkinHorzListBox1->clear();
    frames_ = EditModel::frameChoices(env_.frameFolder);
    for (const EditModel::FrameChoice& f : frames_) {
        QImage thumb = readPictureFile(f.path);
        QPixmap icon(kFrameThumbSize);
        icon.fill(Qt::transparent);
        if (!thumb.isNull())
            icon = QPixmap::fromImage(thumb.scaled(kFrameThumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        spSkinHorzListBox1->addItem(new QListWidgetItem(QIcon(icon), f.title));
    }
}

void TfrmEdit::openItem(int index) {
    const bool wasSwitching = isBeingProNexted;
    isBeingProNexted = true;  // filling the controls is no change
    EditImageID = index;
    const PMyRec item = env_.list ? env_.list->at(index) : nullptr;
    source_ = item && env_.loadSource ? env_.loadSource(*item) : QImage();
    EditPreviewBitmap = EditModel::fitImageToPreview(source_, kPreviewSize, &PreviewScale);
    int pictures = 0;
    if (env_.list)
        for (int i = 0; i < env_.list->count(); ++i) pictures += env_.list->at(i)->isVideo ? 0 : 1;
    btnPre->setEnabled(pictures > 1);
    btnNext->setEnabled(pictures > 1);
    if (item) readControls(*item);
    redrawPreview();
    btnApplication->setEnabled(false);
    isBeingProNexted = wasSwitching;
}

void TfrmEdit::readControls(const TMyRec& item) {
    const EditModel::EditState s = EditModel::readItem(item);
    spSkinComboBox1->setCurrentIndex(s.transitionRow);
    spSkinComboBox1->setToolTip(spSkinComboBox1->currentText());
    spSkinComboBox2->setCurrentIndex(s.displayRow);
    sePictureDelay->setValue(s.pictureSeconds);
    seTransitionDelay->setValue(s.transitionSeconds);

    aAddTexts = s.AddTexts;
    aAddImages = s.AddImages;
    addTextList->clear();
    for (const AddedItems::AddedText& t : AddedItems::dialogTexts(aAddTexts)) {
        auto* row = new QListWidgetItem(t.text, addTextList);
        row->setCheckState(t.enabled ? Qt::Checked : Qt::Unchecked);
        row->setFlags(Qt::ItemIsEnabled);
    }
    addImageList->clear();
    for (const AddedItems::AddedImage& i : AddedItems::dialogImages(aAddImages)) {
        auto* row = new QListWidgetItem(i.path, addImageList);
        row->setCheckState(i.enabled ? Qt::Checked : Qt::Unchecked);
        row->setFlags(Qt::ItemIsEnabled);
    }

    EdgeFileName = s.EdgeFileName;
    chkAddEdge->setChecked(s.EnableEdge);
    const int frame = EditModel::frameIndexOf(frames_, s.EdgeFileName);
    spSkinHorzListBox1->setCurrentRow(frame);
    if (frame < 0) spSkinHorzListBox1->clearSelection();

    chbFlipReverse->setChecked(s.FlipHorizontal);
    chbVertReverse->setChecked(s.FlipVertical);
    chbTurnRigth->setChecked(s.rotationBox);
    for (QRadioButton* r : {chbTurnRigth90, chbTurnRigth270, chbTurnRigth180}) r->setEnabled(s.rotationBox);
    setTurn(s.turn);
}

void TfrmEdit::setTurn(EditModel::Turn turn) {
    // An exclusive group cannot uncheck its last button.
    turnGroup_->setExclusive(false);
    chbTurnRigth90->setChecked(turn == EditModel::Turn::Right90);
    chbTurnRigth270->setChecked(turn == EditModel::Turn::Left90);
    chbTurnRigth180->setChecked(turn == EditModel::Turn::Half);
    turnGroup_->setExclusive(true);
}

EditModel::Turn TfrmEdit::chosenTurn() const {
    if (!chbTurnRigth->isChecked()) return EditModel::Turn::None;
    if (chbTurnRigth90->isChecked()) return EditModel::Turn::Right90;
    if (chbTurnRigth270->isChecked()) return EditModel::Turn::Left90;
    if (chbTurnRigth180->isChecked()) return EditModel::Turn::Half;
    return EditModel::Turn::None;
}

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
    if (!isVisible() || isBeingProNexted) return;
    btnApplication->setEnabled(true);
    if (env_.setModified) env_.setModified();
}

void TfrmEdit::rotationBoxChanged(bool on) {
    if (isBeingProNexted) return;
    markChange();
    for (QRadioButton* r : {chbTurnRigth90, chbTurnRigth270, chbTurnRigth180}) r->setEnabled(on);
    if (!on) {
        setTurn(EditModel::Turn::None);
        redrawPreview();
    }
}

void TfrmEdit::frameBoxChanged(bool on) {
    if (!isVisible() || isBeingProNexted || EdgeFileName.isEmpty()) return;
    if (!on) {
        EdgeFileName.clear();
        spSkinHorzListBox1->clearSelection();
        spSkinHorzListBox1->setCurrentRow(-1);
        markChange();
    }
    redrawPreview();
}

void TfrmEdit::frameClicked(int row) {
    if (row < 0 || row >= frames_.size()) return;
    EdgeFileName = frames_[row].path;
    redrawPreview();
    markChange();
}

void TfrmEdit::redrawPreview() {
    QImage work = EditPreviewBitmap;
    if (!work.isNull()) {
        // Flips change the exported picture as much as a turn does, so they
        // count as edits: without a rendered copy the export would show the
        // picture unflipped.
        if (chbFlipReverse->isChecked()) {
            FlipBitmapHorizontal(work, work);
            beEdited = true;
        }
        if (chbVertReverse->isChecked()) {
            FlipBitmapVertical(work, work);
            beEdited = true;
        }
        work = EditModel::rotateForPreview(work, chosenTurn(), beEdited);
        PictureContext ctx;
        ctx.PreviewScale = PreviewScale;
        if (!EdgeFileName.isEmpty()) {
            DrawEdgeImage(ctx, work, EdgeFileName);
            beEdited = true;
        }
        if (EditModel::hasEnabledEntry(aAddImages)) {
            DrawAddImages(ctx, work, aAddImages, true);
            beEdited = true;
        }
        if (EditModel::hasEnabledEntry(aAddTexts)) {
            QPainter canvas(&work);
            DrawAddTexts(canvas, aAddTexts, PreviewScale);
            beEdited = true;
        }
        // A turned picture may no longer fit the box.
        if (work.width() > kPreviewSize.width() || work.height() > kPreviewSize.height())
            work = work.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    shown_ = work;
    ImagePreview->setPixmap(QPixmap::fromImage(work));
    Edited = true;
}

void TfrmEdit::btnPreviewClick() {
    if (shown_.isNull() || TransView->Busy()) return;
    ImagePreview->hide();
    TransView->show();
    // From black each time, into the picture as it is shown now.
    TransView->Clear();
    TransView->setPicture(shown_);
    TransView->setStyle(effects::TShowStyle(spSkinComboBox1->currentIndex() + 1));
    btnPreview->setEnabled(false);
    TransView->Execute();  // not threaded: returns when the run has ended
    btnPreview->setEnabled(true);
    TransView->hide();
    ImagePreview->show();
}

void TfrmEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (activated_) return;
    activated_ = true;
    redrawPreview();
    Edited = false;
}

void TfrmEdit::ApplicationToCur() {
    btnApplication->setEnabled(false);
    const PMyRec item = env_.list ? env_.list->at(EditImageID) : nullptr;
    if (!item) return;
    EditModel::storeItem(dialogState(), beEdited, *item);
    // The rendering looks at the item's own edits, so a plain picture shown
    // after an edited one points at its own file again.
    if (env_.renderItem) env_.renderItem(*item, EditImageID, source_);
}

void TfrmEdit::btnOkClick() {
    btnOk->setEnabled(false);
    if (btnApplication->isEnabled()) ApplicationToCur();
    accept();
}

void TfrmEdit::moveTo(bool forward) {
    QPushButton* button = forward ? btnNext : btnPre;
    button->setEnabled(false);
    isBeingProNexted = true;
    if (btnApplication->isEnabled() && env_.prompts &&
        env_.prompts->show(LangDialogSaveChanged, Prompts::Icon::Confirmation, Prompts::Buttons::YesNo) ==
            Prompts::Answer::Yes)
        ApplicationToCur();
    const int next = env_.list ? EditModel::neighbourPicture(*env_.list, EditImageID, forward) : -1;
    if (next >= 0) openItem(next);
    btnApplication->setEnabled(false);
    isBeingProNexted = false;
    button->setEnabled(true);
}

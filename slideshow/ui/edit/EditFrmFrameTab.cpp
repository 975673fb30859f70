/*
 * Builds the rotation and frame tabs of the edit dialog and keeps their controls, the chosen frame
 * path and the preview in step. The rotation checkbox gates three radio buttons held in an
 * exclusive group: chosenTurn reads the turn back and setTurn writes it. The frame list is filled
 * from the frame folder into frames_, whose order matches the list rows, so a clicked row indexes
 * straight into it to set EdgeFileName. User changes on either tab end in redrawPreview and, for
 * real changes, markChange.
 */
#include "slideshow/ui/edit/EditFrm.h"

#include "slideshow/project/Language.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

// The rotation tab (turn and flips) and the frame tab (the frame pictures).

namespace {

// Every frame thumbnail is stretched to exactly this size.
constexpr QSize kFrameThumbSize(96, 72);

}  // namespace

QWidget* TfrmEdit::buildRotationTab() {
    // Rotation and flips.
    auto* tab2 = new QWidget;
    auto* t2 = new QVBoxLayout(tab2);
    chbTurnRigth = new QCheckBox(LangEditfrmRotation, tab2);
    auto* turns = new QHBoxLayout;
    chbTurnRigth90 = new QRadioButton(LangEditfrmTurnRight, tab2);
    chbTurnRigth270 = new QRadioButton(LangEditfrmTurnLeft, tab2);
    chbTurnRigth180 = new QRadioButton(QStringLiteral("180°"), tab2);
    // Parented to the dialog, not the tab, and exclusive from the start, so picking one turn
    // unchecks the others.
    turnGroup_ = new QButtonGroup(this);
    for (QRadioButton* r : {chbTurnRigth90, chbTurnRigth270, chbTurnRigth180}) {
        // The radios stay disabled until the rotation box is checked; rotationBoxChanged enables
        // them.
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

    connect(chbTurnRigth, &QCheckBox::toggled, this, [this](bool on) { rotationBoxChanged(on); });
    // A switch toggles two buttons, the old one off and the new one on; reacting only to the
    // checked one redraws once per choice.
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
    return tab2;
}

QWidget* TfrmEdit::buildFrameTab() {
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
    // Each cell is 110 wide and 72 + 30 = 102 high, leaving room under the thumbnail for its
    // caption.
    spSkinHorzListBox1->setGridSize(QSize(110, kFrameThumbSize.height() + 30));
    spSkinHorzListBox1->setMovement(QListView::Static);
    edgeLayout->addWidget(spSkinHorzListBox1);
    t5->addWidget(chkAddEdge);
    connect(chkAddEdge, &QGroupBox::toggled, this, [this](bool on) { frameBoxChanged(on); });
    connect(spSkinHorzListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { frameClicked(spSkinHorzListBox1->row(item)); });
    return tab5;
}

void TfrmEdit::buildFrameThumbnails() {
    spSkinHorzListBox1->clear();
    frames_ = EditModel::frameChoices(env_.frameFolder);
    for (const EditModel::FrameChoice& f : frames_) {
        QImage thumb = readPictureFile(f.path);
        // A picture that fails to load still gets a row with a transparent icon, so row numbers
        // keep matching frames_.
        QPixmap icon(kFrameThumbSize);
        icon.fill(Qt::transparent);
        if (!thumb.isNull())
            icon = QPixmap::fromImage(thumb.scaled(kFrameThumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        spSkinHorzListBox1->addItem(new QListWidgetItem(QIcon(icon), f.title));
    }
}

void TfrmEdit::setTurn(EditModel::Turn turn) {
    // An exclusive group cannot uncheck its last button.
    turnGroup_->setExclusive(false);
    // With Turn::None all three buttons end unchecked.
    chbTurnRigth90->setChecked(turn == EditModel::Turn::Right90);
    chbTurnRigth270->setChecked(turn == EditModel::Turn::Left90);
    chbTurnRigth180->setChecked(turn == EditModel::Turn::Half);
    turnGroup_->setExclusive(true);
}

EditModel::Turn TfrmEdit::chosenTurn() const {
    // An unchecked box means no turn even when a radio is still checked; a checked box with no
    // radio chosen also gives None.
    if (!chbTurnRigth->isChecked()) return EditModel::Turn::None;
    if (chbTurnRigth90->isChecked()) return EditModel::Turn::Right90;
    if (chbTurnRigth270->isChecked()) return EditModel::Turn::Left90;
    if (chbTurnRigth180->isChecked()) return EditModel::Turn::Half;
    return EditModel::Turn::None;
}

void TfrmEdit::rotationBoxChanged(bool on) {
    if (isBeingProNexted) return;
    markChange();
    for (QRadioButton* r : {chbTurnRigth90, chbTurnRigth270, chbTurnRigth180}) r->setEnabled(on);
    // Unchecking clears the radios and redraws; checking only enables them, so the preview stays
    // the same until a turn is picked.
    if (!on) {
        setTurn(EditModel::Turn::None);
        redrawPreview();
    }
}

void TfrmEdit::frameBoxChanged(bool on) {
    // Returns early while hidden, during isBeingProNexted, or when no frame is chosen, so checking
    // the box does nothing until a thumbnail is clicked.
    if (!isVisible() || isBeingProNexted || EdgeFileName.isEmpty()) return;
    if (!on) {
        // Turning the box off drops the frame path, the list selection and the current row.
        EdgeFileName.clear();
        spSkinHorzListBox1->clearSelection();
        spSkinHorzListBox1->setCurrentRow(-1);
        markChange();
    }
    redrawPreview();
}

void TfrmEdit::frameClicked(int row) {
    // row(item) gives -1 for an item not in the list, so both ends are checked before indexing
    // frames_.
    if (row < 0 || row >= frames_.size()) return;
    EdgeFileName = frames_[row].path;
    redrawPreview();
    markChange();
}

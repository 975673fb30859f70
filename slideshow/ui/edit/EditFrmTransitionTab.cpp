/*
 * Builds the transition tab, whose controls hold the transition, the display mode and the picture
 * and transition times, and runs a trial of the chosen transition in the preview area. The combo
 * boxes' indexes are the rows EditModel converts to and from the item's fields, and each change
 * here only marks the dialog changed. btnPreviewClick swaps the still preview for TransView during
 * one synchronous run.
 */
#include "slideshow/ui/edit/EditFrm.h"

#include "effects/view/TransView.h"
#include "slideshow/project/Language.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// The transition tab: the transition with its trial run in the preview, the
// display mode and the two times.

namespace {

// Holds one text per display-mode row in row order, so the combo's index is the row that
// displayModeRow gives and storeDisplayMode reads.
const QString* const kDisplayTexts[EditModel::DisplayModeRows] = {
    &LangEditfrmDisplay0,  &LangEditfrmDisplay1,  &LangEditfrmDisplay2,  &LangEditfrmDisplay3,  &LangEditfrmDisplay4,
    &LangEditfrmDisplay5,  &LangEditfrmDisplay6,  &LangEditfrmDisplay7,  &LangEditfrmDisplay8,  &LangEditfrmDisplay9,
    &LangEditfrmDisplay10, &LangEditfrmDisplay11, &LangEditfrmDisplay12, &LangEditfrmDisplay13, &LangEditfrmDisplay14,
    &LangEditfrmDisplay15, &LangEditfrmDisplay16, &LangEditfrmDisplay17, &LangEditfrmDisplay18, &LangEditfrmDisplay19,
    &LangEditfrmDisplay20, &LangEditfrmDisplay21, &LangEditfrmDisplay22, &LangEditfrmDisplay23, &LangEditfrmDisplay24,
    &LangEditfrmDisplay25, &LangEditfrmDisplay26,
};

// Seconds are shown with one decimal in steps of DelayStep. With keyboard tracking off,
// valueChanged fires when typing ends rather than on each keystroke.
ClampingDoubleSpinBox* delaySpinner(QWidget* parent, double lo, double hi, const QString& hint) {
    auto* s = new ClampingDoubleSpinBox(parent);
    s->setRange(lo, hi);
    s->setSingleStep(EditModel::DelayStep);
    s->setDecimals(1);
    s->setToolTip(hint);
    s->setKeyboardTracking(false);
    return s;
}

}  // namespace

QWidget* TfrmEdit::buildTransitionTab() {
    // Transition, display mode and times.
    auto* tab1 = new QWidget;
    auto* t1 = new QGridLayout(tab1);
    spSkinComboBox1 = new QComboBox(tab1);
    // With otherEdited set the list holds a single entry, so its index is always 0.
    if (env_.otherEdited) spSkinComboBox1->addItem(QStringLiteral("0"));
    else spSkinComboBox1->addItems(EditModel::transitionRowTexts());
    btnPreview = new QPushButton(LangEditfrmPreview, tab1);
    spSkinComboBox2 = new QComboBox(tab1);
    for (const QString* text : kDisplayTexts) spSkinComboBox2->addItem(*text);
    sePictureDelay = delaySpinner(tab1, EditModel::PictureDelayMin, EditModel::PictureDelayMax, LangSelectfrmPicDelayHint);
    sePictureDelay->setObjectName(QStringLiteral("sePictureDelay"));
    sePictureDelay->setValue(2);
    seTransitionDelay =
        delaySpinner(tab1, EditModel::TransitionDelayMin, EditModel::TransitionDelayMax, LangSelectfrmTranDelayHint);
    seTransitionDelay->setObjectName(QStringLiteral("seTransitionDelay"));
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
    // The hint is off while a list is dropped down.
    for (QComboBox* c : {spSkinComboBox1, spSkinComboBox2}) c->view()->window()->installEventFilter(this);

    // Both lists share this handler, and either change refreshes the transition list's hint with
    // its current text.
    auto listChanged = [this] {
        spSkinComboBox1->setToolTip(spSkinComboBox1->currentText());
        markChange();
    };
    connect(spSkinComboBox1, &QComboBox::currentIndexChanged, this, listChanged);
    connect(spSkinComboBox2, &QComboBox::currentIndexChanged, this, listChanged);
    connect(sePictureDelay, &QDoubleSpinBox::valueChanged, this, [this] { markChange(); });
    connect(seTransitionDelay, &QDoubleSpinBox::valueChanged, this, [this] { markChange(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    return tab1;
}

void TfrmEdit::btnPreviewClick() {
    // Nothing runs without a shown picture, and a run already in progress is not restarted.
    if (shown_.isNull() || TransView->Busy()) return;
    ImagePreview->hide();
    TransView->show();
    // From the background each time, into the picture as it is shown now.
    TransView->Clear();
    TransView->setPicture(shown_);
    // Transition IDs start at 1 while rows start at 0, so the row is shifted by one, the shift
    // transitionRow undoes.
    TransView->setStyle(effects::TShowStyle(spSkinComboBox1->currentIndex() + 1));
    // The button is off for the run, and the still preview comes back after it.
    btnPreview->setEnabled(false);
    TransView->Execute();  // not threaded: returns when the run has ended
    btnPreview->setEnabled(true);
    TransView->hide();
    ImagePreview->show();
}

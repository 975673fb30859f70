/*
 * Builds the added-images tab and keeps three things in step: imageRows_, the list widget that
 * shows them, and the controls for the selected row's file, position, size percents and
 * transparency. Data comes in as a composed string through GetAddImageParms, goes into imageRows_
 * and from there into the list and the controls. User edits flow back from the controls into the
 * selected row's body, and imagesChanged recomposes aAddImages, redraws and marks the change.
 * isChangeList is raised while code fills widgets, so the list handlers do not take those fills
 * for user edits. The full path of the shown file lives in edtImageFile's tooltip, while its text
 * holds only the caption.
 */
#include "slideshow/ui/edit/EditFrm.h"

#include "platform/base/Services.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/edit/EditFrmShared.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

// The images tab: the added images' list and the selected image's place, size and transparency.

namespace {

AddedItems::AddedImage imageOfBody(const QString& body) {
    // Parses one row's body, with the prefix, through dialogImages and takes the first image;
    // value(0) gives a default AddedImage when nothing parses.
    return AddedItems::dialogImages(QStringLiteral("|%|1&") + body).value(0);
}

}  // namespace

using edit_dialog::intSpinner;
using edit_dialog::kPositionLimit;
using edit_dialog::namedButton;

QWidget* TfrmEdit::buildImageTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    edtImageFile = new QLineEdit(tab);
    edtImageFile->setObjectName(QStringLiteral("edtImageFile"));
    edtImageFile->setReadOnly(true);
    // Offsets range from -kPositionLimit to kPositionLimit, while the size percents below run from
    // 1 to 1000.
    sEdAddImageLeft = intSpinner(tab, -kPositionLimit, kPositionLimit, 10, "sEdAddImageLeft");
    sEdAddImageTop = intSpinner(tab, -kPositionLimit, kPositionLimit, 10, "sEdAddImageTop");
    edtHPecent = intSpinner(tab, 1, 1000, 100, "edtHPecent");
    edtVPecent = intSpinner(tab, 1, 1000, 100, "edtVPecent");
    edtHPecent->setSuffix(QStringLiteral("%"));
    edtVPecent->setSuffix(QStringLiteral("%"));
    // The sliders share the percent boxes' 1–1000 range and start at 100, so any box value has a
    // matching bar position.
    auto percentBar = [tab](const char* name) {
        auto* bar = new QSlider(Qt::Horizontal, tab);
        bar->setObjectName(QLatin1String(name));
        bar->setRange(1, 1000);
        bar->setValue(100);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        return bar;
    };
    tbHPecent = percentBar("tbHPecent");
    tbVPecent = percentBar("tbVPecent");
    chkKeepProportion = new QCheckBox(LangEditfrmProportion, tab);
    sEAlphaBlendValue = intSpinner(tab, 0, 100, 100, "sEAlphaBlendValue");
    chlbAddImage = new QListWidget(tab);
    chlbAddImage->setObjectName(QStringLiteral("chlbAddImage"));
    btnAddImageBrower = namedButton(LangEditfrmAddImage, tab, "btnAddImageBrower");
    btnDeleteImage = namedButton(LangEditfrmDelete, tab, "btnDeleteImage");
    btnImageUp = namedButton(LangEditfrmUp, tab, "btnImageUp");
    btnImageDown = namedButton(LangEditfrmDown, tab, "btnImageDown");
    // Delete, Up and Down start disabled; updateImageButtons enables them once a row is selected.
    for (QPushButton* b : {btnDeleteImage, btnImageUp, btnImageDown}) b->setEnabled(false);

    auto label = [tab](const QString& text) { return new QLabel(text, tab); };
    grid->addWidget(label(LangEditfrmImage), 0, 0);
    grid->addWidget(edtImageFile, 0, 1, 1, 3);
    grid->addWidget(label(LangEditfrmLeft), 1, 0);
    grid->addWidget(sEdAddImageLeft, 1, 1);
    grid->addWidget(label(LangEditfrmTop), 1, 2);
    grid->addWidget(sEdAddImageTop, 1, 3);
    grid->addWidget(label(LangEditfrmHTensile), 2, 0);
    auto percentCell = [](ClampingSpinBox* box, QSlider* bar) {
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(bar, 1);
        return row;
    };
    grid->addLayout(percentCell(edtHPecent, tbHPecent), 2, 1);
    grid->addWidget(label(LangEditfrmVTensile), 2, 2);
    grid->addLayout(percentCell(edtVPecent, tbVPecent), 2, 3);
    grid->addWidget(chkKeepProportion, 3, 0, 1, 4);
    grid->addWidget(label(LangEditfrmTransparency), 4, 0);
    grid->addWidget(sEAlphaBlendValue, 4, 1);
    grid->addWidget(label(LangEditfrmDescription), 4, 2, 1, 2);
    // The list takes the right column across rows 0–3, with its four buttons under it in row 4.
    grid->addWidget(chlbAddImage, 0, 4, 4, 1);
    auto* rowButtons = new QHBoxLayout;
    for (QPushButton* b : {btnAddImageBrower, btnDeleteImage, btnImageUp, btnImageDown}) rowButtons->addWidget(b);
    grid->addLayout(rowButtons, 4, 4);

    // Position and transparency go straight to imageControlChanged; the percent boxes go through
    // percentTyped first so Keep proportion can copy the value.
    for (ClampingSpinBox* s : {sEdAddImageLeft, sEdAddImageTop, sEAlphaBlendValue})
        connect(s, &QSpinBox::valueChanged, this, [this] { imageControlChanged(); });
    // Each track bar follows its spin box whoever set it (typing, the other
    // percent, a drag in the preview, a row read); moving the bar sets the box,
    // which then does what a typed value does.
    for (const auto& link : {std::pair{edtHPecent, tbHPecent}, std::pair{edtVPecent, tbVPecent}}) {
        // Plain variables: Clang before 16 cannot capture structured bindings.
        auto* box = link.first;
        auto* bar = link.second;
        connect(box, &QSpinBox::valueChanged, bar, [bar](int v) {
            // The blocker stops the bar from sending the value back to the box, so one box change
            // makes one pass only.
            const QSignalBlocker quiet(bar);
            bar->setValue(v);
        });
        connect(bar, &QSlider::valueChanged, box, [box](int v) { box->setValue(v); });
    }
    connect(edtHPecent, &QSpinBox::valueChanged, this, [this] { percentTyped(true); });
    connect(edtVPecent, &QSpinBox::valueChanged, this, [this] { percentTyped(false); });
    connect(chlbAddImage, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row changes made while the list is being filled are ignored.
        if (!isChangeList) selectImageRow(row);
    });
    connect(chlbAddImage, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (isChangeList) return;
        // Ticking or unticking a row stores the new state in imageRows_, then recomposes and
        // redraws.
        imageRows_.setChecked(chlbAddImage->row(item), item->checkState() == Qt::Checked);
        imagesChanged(true);
    });
    // Events of the tab and of the list's viewport also pass through this dialog's eventFilter.
    tab->installEventFilter(this);
    chlbAddImage->viewport()->installEventFilter(this);
    connect(btnAddImageBrower, &QPushButton::clicked, this, [this] { addImageClick(); });
    connect(btnDeleteImage, &QPushButton::clicked, this, [this] { deleteImage(); });
    connect(btnImageUp, &QPushButton::clicked, this, [this] { moveImage(-1); });
    connect(btnImageDown, &QPushButton::clicked, this, [this] { moveImage(1); });
    return tab;
}

void TfrmEdit::GetAddImageParms(const QString& images) {
    aAddImages = images;
    isChangeList = true;
    imageRows_.readImages(images);
    // The first checked row becomes the selection; with none checked it is -1 and the controls get
    // a default AddedImage.
    selImageRow_ = imageRows_.firstChecked();
    fillImageRows();
    fillImageControls(selImageRow_ >= 0 ? imageOfBody(imageRows_.at(selImageRow_).body) : AddedItems::AddedImage{});
    isChangeList = false;
    updateImageButtons();
    loadOverlayImage();
}

void TfrmEdit::fillImageRows() {
    // Restores the caller's flag rather than clearing it, so a call from inside GetAddImageParms
    // keeps the guard up until that caller ends.
    const bool was = isChangeList;
    isChangeList = true;
    chlbAddImage->clear();
    for (int r = 0; r < imageRows_.count(); ++r) {
        auto* row = new QListWidgetItem(imageRows_.at(r).caption, chlbAddImage);
        // Rows can be checked and selected but not edited in place.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(imageRows_.at(r).checked ? Qt::Checked : Qt::Unchecked);
    }
    // Setting the current row fires currentRowChanged, which the raised flag turns away.
    chlbAddImage->setCurrentRow(selImageRow_);
    isChangeList = was;
}

void TfrmEdit::fillImageControls(const AddedItems::AddedImage& i) {
    const bool was = isChangeList;
    isChangeList = true;
    edtImageFile->setText(AddedItems::imageCaption(i.path));
    // The tooltip keeps the full path; imageFromControls and loadOverlayImage read it back from
    // there.
    edtImageFile->setToolTip(i.path);
    sEdAddImageLeft->setValue(i.left);
    sEdAddImageTop->setValue(i.top);
    edtHPecent->setValue(i.widthPercent);
    edtVPecent->setValue(i.heightPercent);
    sEAlphaBlendValue->setValue(i.alpha);
    isChangeList = was;
}

AddedItems::AddedImage TfrmEdit::imageFromControls() const {
    AddedItems::AddedImage i;
    i.path = edtImageFile->toolTip();
    i.left = sEdAddImageLeft->value();
    i.top = sEdAddImageTop->value();
    i.widthPercent = edtHPecent->value();
    i.heightPercent = edtVPecent->value();
    i.alpha = sEAlphaBlendValue->value();
    return i;
}

void TfrmEdit::imageControlChanged() {
    // With no row selected the controls edit nothing; otherwise the row keeps its caption and only
    // its body is rewritten.
    if (!rebuildAllowed() || selImageRow_ < 0) return;
    const AddedItems::AddedImage i = imageFromControls();
    imageRows_.setRow(selImageRow_, imageRows_.at(selImageRow_).caption, AddedItems::imageBody(i));
    imagesChanged(true);
}

void TfrmEdit::percentTyped(bool width) {
    if (!rebuildAllowed()) return;
    if (chkKeepProportion->isChecked()) {
        isChangeList = true;
        (width ? edtVPecent : edtHPecent)->setValue((width ? edtHPecent : edtVPecent)->value());
        isChangeList = false;
    }
    imageControlChanged();
}

void TfrmEdit::imagesChanged(bool redraw) {
    aAddImages = imageRows_.compose();
    if (redraw) redrawPreview();
    markChange();
}

void TfrmEdit::selectImageRow(int row) {
    selImageRow_ = row;
    // An out-of-range row, such as -1, leaves the controls as they were, but the overlay is still
    // reloaded from the tooltip path.
    if (row >= 0 && row < imageRows_.count()) fillImageControls(imageOfBody(imageRows_.at(row).body));
    loadOverlayImage();
    redrawPreview();
    updateImageButtons();
}

void TfrmEdit::addImageClick() {
    if (env_.fileDialogs) {
        // Without settings the dialog opens with an empty start folder.
        const QString start = env_.settings ? env_.settings->startFolder(StartFolder::DOD) : QString();
        const QString file = env_.fileDialogs->openFile(LangEditfrmAddImage, start, PictureFilter());
        if (!file.isEmpty()) {
            if (env_.settings)
                env_.settings->setStartFolder(StartFolder::DOD, QFileInfo(file).absolutePath() + QLatin1Char('/'));
            isChangeList = true;
            edtImageFile->setText(AddedItems::imageCaption(file));
            edtImageFile->setToolTip(file);
            isChangeList = false;
            // The new row goes on top with the new path and the placement and transparency now in
            // the controls, and becomes the selection.
            imageRows_.insertTop(AddedItems::imageCaption(file), AddedItems::imageBody(imageFromControls()));
            selImageRow_ = 0;
            fillImageRows();
            updateImageButtons();
            loadOverlayImage();
            // While isBeingProNexted is set, the images are recomposed and marked changed but not
            // redrawn.
            imagesChanged(!isBeingProNexted);
        }
    }
    loadOverlayImage();
}

void TfrmEdit::deleteImage() {
    if (selImageRow_ < 0) return;
    imageRows_.remove(selImageRow_);
    // After a delete nothing is selected, so updateImageButtons turns Delete, Up and Down off.
    selImageRow_ = -1;
    fillImageRows();
    // Only when no row remains is the file box emptied.
    if (imageRows_.count() == 0) {
        isChangeList = true;
        edtImageFile->clear();
        edtImageFile->setToolTip(QString());
        isChangeList = false;
    }
    updateImageButtons();
    imagesChanged(true);
}

void TfrmEdit::moveImage(int delta) {
    // A delta of -1 moves the row up and 1 moves it down; the selection follows only when swap
    // succeeds.
    if (!imageRows_.swap(selImageRow_, selImageRow_ + delta)) return;
    selImageRow_ += delta;
    fillImageRows();
    updateImageButtons();
    imagesChanged(true);
}

void TfrmEdit::updateImageButtons() {
    const int n = imageRows_.count();
    // With three rows: row 0 allows only Down, row 1 both, row 2 only Up, and no selection (-1)
    // neither.
    btnImageUp->setEnabled(n >= 2 && selImageRow_ > 0);
    btnImageDown->setEnabled(selImageRow_ >= 0 && selImageRow_ < n - 1);
    btnDeleteImage->setEnabled(selImageRow_ >= 0);
}

void TfrmEdit::loadOverlayImage() {
    const QString path = edtImageFile->toolTip();
    // An empty path gives a null overlay.
    OverlayImage = path.isEmpty() ? QImage() : readPictureFile(path);
}

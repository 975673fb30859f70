/*
 * The picture edit dialog shows one list entry in a fixed-size preview with its flips, turn,
 * frame, added images and added texts, and lets the user change them on five tabs and by dragging
 * in the preview. openItem reads an entry into the controls through EditModel::readItem while
 * isBeingProNexted mutes change tracking. Each later control change rewrites a row in textRows_ or
 * imageRows_, recomposes aAddTexts or aAddImages, redraws the preview and calls markChange.
 * storeCurrent writes dialogState back through EditModel::storeItem and renderItem, and can start
 * a TApplyToAll worker that copies the chosen groups to the other entries. The flags isChangeList,
 * isBeingProNexted and the drag flags stop control updates made by code from feeding back.
 * editOverlays reuses the dialog for opening, ending and watermark overlays on a one-entry
 * temporary list.
 */
#include "slideshow/ui/EditFrm.h"

#include "effects/view/TransView.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Services.h"
#include "slideshow/export/Colours.h"
#include "slideshow/export/MoreSettingsModel.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/ApplyAll.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Size of both the preview panel and the transition view stacked on it; the fitted picture is
// centred inside it through previewOffset.
constexpr QSize kPreviewSize(690, 420);
// Frame thumbnails are stretched to this size without keeping their aspect ratio; the list's grid
// adds room for the title.
constexpr QSize kFrameThumbSize(96, 72);
constexpr int kPositionLimit = 99999;  // left and top: practically unlimited

// Display-mode list rows in combo index order. The array length is EditModel::DisplayModeRows and
// buildWidgets dereferences every slot, so each slot needs a text.
const QString* const kDisplayTexts[EditModel::DisplayModeRows] = {
    &LangEditfrmDisplay0,  &LangEditfrmDisplay1,  &LangEditfrmDisplay2,  &LangEditfrmDisplay3,  &LangEditfrmDisplay4,
    &LangEditfrmDisplay5,  &LangEditfrmDisplay6,  &LangEditfrmDisplay7,  &LangEditfrmDisplay8,  &LangEditfrmDisplay9,
    &LangEditfrmDisplay10, &LangEditfrmDisplay11, &LangEditfrmDisplay12, &LangEditfrmDisplay13, &LangEditfrmDisplay14,
    &LangEditfrmDisplay15, &LangEditfrmDisplay16, &LangEditfrmDisplay17, &LangEditfrmDisplay18, &LangEditfrmDisplay19,
    &LangEditfrmDisplay20, &LangEditfrmDisplay21, &LangEditfrmDisplay22, &LangEditfrmDisplay23, &LangEditfrmDisplay24,
    &LangEditfrmDisplay25, &LangEditfrmDisplay26,
};

// Seconds spinner with one decimal that steps by EditModel::DelayStep. With keyboard tracking off,
// valueChanged fires when typing is committed rather than on each keystroke, so markChange does
// not run on every digit.
ClampingDoubleSpinBox* delaySpinner(QWidget* parent, double lo, double hi, const QString& hint) {
    auto* s = new ClampingDoubleSpinBox(parent);
    s->setRange(lo, hi);
    s->setSingleStep(EditModel::DelayStep);
    s->setDecimals(1);
    s->setToolTip(hint);
    s->setKeyboardTracking(false);
    return s;
}

// Integer spinner whose value is set before any handler is connected, so the start value triggers
// nothing. Keyboard tracking is off, so preview rebuilds happen once per committed value.
ClampingSpinBox* intSpinner(QWidget* parent, int lo, int hi, int value, const char* name) {
    auto* s = new ClampingSpinBox(parent);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setKeyboardTracking(false);
    s->setObjectName(QLatin1String(name));
    return s;
}

QPushButton* namedButton(const QString& text, QWidget* parent, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The transition preview starts from this background instead of plain black:
// the picture shipped beside the program, or a drawn gradient when it is missing.
QImage transitionBackground() {
    // The shipped picture is converted to RGB32, the same format the drawn fallback uses, so the
    // transition view always gets one format.
    const QImage shipped(QDir(AppPaths::programDir()).filePath(QStringLiteral("pictures/backdrop/bjtimage.png")));
    if (!shipped.isNull()) return shipped.convertToFormat(QImage::Format_RGB32);
    QImage bg(kPreviewSize, QImage::Format_RGB32);
    QPainter p(&bg);
    QLinearGradient g(0, 0, 0, kPreviewSize.height());
    g.setColorAt(0, QColor(24, 32, 48));
    g.setColorAt(1, QColor(4, 6, 12));
    p.fillRect(bg.rect(), g);
    return bg;
}

// The preview panel: the picture with its edits, the selected text's dashed
// frame, the selected image's handles and whatever is being dragged.
class EditPreviewPanel : public QWidget {
public:
    // Mouse tracking is on so moves without a pressed button still reach previewMove, which sets
    // the pointer shape over handles and boxes.
    EditPreviewPanel(TfrmEdit& dialog, QWidget* parent) : QWidget(parent), d_(dialog) {
        setObjectName(QStringLiteral("ImagePreview"));
        setMouseTracking(true);
    }

protected:
    // Painting and mouse input are forwarded to the dialog, which holds all preview state.
    // Positions stay in panel coordinates; the dialog subtracts ImageOffset itself.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        d_.paintPreview(p);
    }
    void mousePressEvent(QMouseEvent* e) override {
        d_.previewPress(e->position().toPoint(), e->buttons(), e->modifiers());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        d_.previewMove(e->position().toPoint(), e->buttons(), e->modifiers());
    }
    // Release passes no button state; previewRelease only needs the modifiers to decide whether a
    // resize keeps proportion.
    void mouseReleaseEvent(QMouseEvent* e) override { d_.previewRelease(e->position().toPoint(), e->modifiers()); }

private:
    TfrmEdit& d_;
};

// Default fields with the prompt text. Used when no text row is selected or a row body fails to
// parse.
AddedItems::AddedText defaultText() {
    AddedItems::AddedText t;
    t.text = LangMainInputText;
    return t;
}

// The row body is prefixed with a fixed header so dialogTexts parses it as a list. The first
// parsed entry is taken, or defaultText when the list comes back empty.
AddedItems::AddedText textOfBody(const QString& body) {
    return AddedItems::dialogTexts(QStringLiteral("|%|1&") + body).value(0, defaultText());
}

// Same parse for image rows; value(0) yields a default-constructed image entry when nothing
// parses.
AddedItems::AddedImage imageOfBody(const QString& body) {
    return AddedItems::dialogImages(QStringLiteral("|%|1&") + body).value(0);
}

}  // namespace

// The main window is marked not ready for as long as the dialog exists; the destructor marks it
// ready again.
TfrmEdit::TfrmEdit(const Environment& env, QWidget* parent) : QDialog(parent), env_(env) {
    setObjectName(QStringLiteral("frmEdit"));
    // Documents opened meanwhile would change the lists under the dialog.
    if (env_.setMainWindowReady) env_.setMainWindowReady(false);
    buildWidgets();
    // Runs after buildWidgets because it fills the frame list created there.
    buildFrameThumbnails();
}

TfrmEdit::~TfrmEdit() {
    applyAll_.reset();  // waits for a worker still running
    // The worker is destroyed first, so the main window is only marked ready once no worker can
    // still touch the list.
    if (env_.setMainWindowReady) env_.setMainWindowReady(true);
}

void TfrmEdit::buildWidgets() {
    // The title reads "app title - caption", or just the caption when the environment gives no
    // title.
    setWindowTitle((env_.appTitle.isEmpty() ? QString() : env_.appTitle + QStringLiteral(" - ")) + LangEditfrmCaption);
    auto* root = new QVBoxLayout(this);

    auto* PanelPreview = new QWidget(this);
    PanelPreview->setFixedSize(kPreviewSize);
    // The preview and the transition view occupy the same rectangle in PanelPreview;
    // btnPreviewClick hides one and shows the other.
    ImagePreview = new EditPreviewPanel(*this, PanelPreview);
    ImagePreview->setGeometry(QRect(QPoint(0, 0), kPreviewSize));
    TransView = new TTransView(PanelPreview);
    TransView->setGeometry(QRect(QPoint(0, 0), kPreviewSize));
    TransView->setColor(Qt::black);
    TransView->setCenter(true);
    // Not threaded, so Execute in btnPreviewClick blocks until the effect has finished.
    TransView->setThreaded(false);
    TransView->setStep(6);
    TransView->setDelay(30);
    TransView->setBgMode(TTransView::bmStretched);
    TransView->setBgPicture(transitionBackground());
    TransView->hide();
    root->addWidget(PanelPreview, 0, Qt::AlignHCenter);

    PageControl1 = new QTabWidget(this);
    PageControl1->setMinimumHeight(200);
    root->addWidget(PageControl1);

    // Transition, display mode and times.
    auto* tab1 = new QWidget;
    auto* t1 = new QGridLayout(tab1);
    spSkinComboBox1 = new QComboBox(tab1);
    // For overlays the transition list holds a single placeholder row, and readControls always
    // selects index 0.
    if (env_.otherEdited) spSkinComboBox1->addItem(QStringLiteral("0"));
    else spSkinComboBox1->addItems(EditModel::transitionRowTexts());
    btnPreview = new QPushButton(LangEditfrmPreview, tab1);
    spSkinComboBox2 = new QComboBox(tab1);
    // The order of kDisplayTexts defines the display row index that dialogState stores.
    for (const QString* text : kDisplayTexts) spSkinComboBox2->addItem(*text);
    sePictureDelay = delaySpinner(tab1, EditModel::PictureDelayMin, EditModel::PictureDelayMax, LangSelectfrmPicDelayHint);
    sePictureDelay->setObjectName(QStringLiteral("sePictureDelay"));
    // Start values only; openItem overwrites them from the entry before the dialog is shown.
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
    PageControl1->addTab(tab1, LangEditfrmtab1Caption);
    // The hint is off while a list is dropped down.
    for (QComboBox* c : {spSkinComboBox1, spSkinComboBox2}) c->view()->window()->installEventFilter(this);

    // Rotation and flips.
    auto* tab2 = new QWidget;
    auto* t2 = new QVBoxLayout(tab2);
    chbTurnRigth = new QCheckBox(LangEditfrmRotation, tab2);
    auto* turns = new QHBoxLayout;
    chbTurnRigth90 = new QRadioButton(LangEditfrmTurnRight, tab2);
    chbTurnRigth270 = new QRadioButton(LangEditfrmTurnLeft, tab2);
    chbTurnRigth180 = new QRadioButton(QStringLiteral("180°"), tab2);
    // The group is exclusive by default. Its radio buttons stay disabled until the rotation box is
    // checked.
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

    PageControl1->addTab(buildTextTab(), LangEditfrmtab3Caption);
    PageControl1->addTab(buildImageTab(), LangEditfrmtab4Caption);

    // Frame.
    auto* tab5 = new QWidget;
    auto* t5 = new QVBoxLayout(tab5);
    // A checkable group box disables its children while unchecked, so a frame can only be clicked
    // with the box checked.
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
    // Lives in the tab bar's corner and is shown by tabChanged only on the frame tab, and only
    // when openFramePage is set.
    btnMoreBorder = new QPushButton(LangEditfrmMoreBorder, PageControl1);
    PageControl1->setCornerWidget(btnMoreBorder, Qt::TopRightCorner);
    btnMoreBorder->setVisible(false);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) { tabChanged(page); });
    connect(btnMoreBorder, &QPushButton::clicked, this, [this] {
        if (env_.openFramePage) env_.openFramePage();
    });

    // The waiting panel of apply to all.
    waitPanel = new QWidget(this);
    // Stays hidden until startApplyToAll shows it; applyToAllDone hides it again.
    auto* waitLayout = new QHBoxLayout(waitPanel);
    waitLayout->addWidget(new QLabel(LangEditfrmWaitting, waitPanel));
    spSkinGauge1 = new QProgressBar(waitPanel);
    waitLayout->addWidget(spSkinGauge1);
    waitPanel->hide();
    root->addWidget(waitPanel);

    auto* buttons = new QHBoxLayout;
    btnPre = new QPushButton(LangEditfrmPro, this);
    btnNext = new QPushButton(LangEditfrmNext, this);
    btnApplyToAll = namedButton(LangEditfrmApplyToAll, this, "btnApplyToAll");
    btnApplication = new QPushButton(LangEditfrmApply, this);
    // Disabled until markChange or an apply-to-all menu choice enables it; storing disables it
    // again.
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
    root->addLayout(buttons);
    // Built here because btnApplyToAll, the menu's parent, now exists.
    buildApplyAllMenu();

    // For overlays there is no navigation and no apply-to-all, and the transition and rotation
    // tabs are hidden; only the title differs by otherId.
    if (env_.otherEdited) {
        for (QWidget* w : {static_cast<QWidget*>(btnPre), static_cast<QWidget*>(btnNext),
                           static_cast<QWidget*>(btnApplyToAll), static_cast<QWidget*>(btnApplication)})
            w->hide();
        PageControl1->setTabVisible(PageTransition, false);
        PageControl1->setTabVisible(PageRotation, false);
        static const QString* const titles[] = {&LangEditOpening, &LangEditEnding, &LangWatermarkDialogTitle};
        // An out-of-range otherId is clamped: a negative id takes the opening title, and 5 takes
        // the watermark title.
        setWindowTitle(*titles[qBound(0, env_.otherId, 2)]);
        // The watermark keeps only the text tab; the image tab is renamed but hidden together with
        // the frame tab.
        if (env_.otherId == 2) {
            // The watermark takes texts only.
            PageControl1->setTabText(PageText, LangWatermarkText);
            // The renamed image tab is hidden right after being renamed.
            PageControl1->setTabText(PageImage, LangWatermarkImage);
            PageControl1->setTabVisible(PageImage, false);
            PageControl1->setTabVisible(PageFrame, false);
        }
        PageControl1->setCurrentIndex(PageText);
    }

    // Shared by both lists; either one refreshes spSkinComboBox1's hint, since only that list
    // carries one.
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
    // When the checked radio changes, buttonToggled fires for the old button with false and for
    // the new one with true. Acting only on true gives one redraw per switch.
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
    // itemClicked rather than currentRowChanged, so setCurrentRow in readControls does not count
    // as choosing a frame.
    connect(spSkinHorzListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { frameClicked(spSkinHorzListBox1->row(item)); });

    connect(btnPre, &QPushButton::clicked, this, [this] { moveTo(false); });
    connect(btnNext, &QPushButton::clicked, this, [this] { moveTo(true); });
    connect(btnApplication, &QPushButton::clicked, this, [this] { ApplicationToCur(); });
    // Cancel goes through the overridden reject, which refuses while apply-to-all runs.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
}

QWidget* TfrmEdit::buildTextTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    // Starts with the prompt text, so Add is usable at once and adds the prompt as a text.
    edtAddText = new QLineEdit(LangMainInputText, tab);
    edtAddText->setObjectName(QStringLiteral("edtAddText"));
    // Left and top are in picture pixels, may be negative, and start at 10.
    seAddTextLeft = intSpinner(tab, -kPositionLimit, kPositionLimit, 10, "seAddTextLeft");
    seAddTextTop = intSpinner(tab, -kPositionLimit, kPositionLimit, 10, "seAddTextTop");
    comboFontName = new QComboBox(tab);
    comboFontName->setObjectName(QStringLiteral("comboFontName"));
    // A font list from the environment replaces the system's families. Names containing '@' are
    // left out of the list.
    const QStringList fonts = env_.fonts.isEmpty() ? QFontDatabase::families() : env_.fonts;
    for (const QString& f : fonts)
        if (!f.contains(QLatin1Char('@'))) comboFontName->addItem(f);
    // Texts whose font is not installed keep the list's choice: the interface's
    // font (it shows Japanese) rather than whatever family sorts first.
    const int uiFont = comboFontName->findText(QApplication::font().family(), Qt::MatchFixedString);
    // MatchFixedString compares case-insensitively; when the interface font is not in the list,
    // the first family stays selected.
    if (uiFont >= 0) comboFontName->setCurrentIndex(uiFont);
    combFontStyle = new QComboBox(tab);
    combFontStyle->addItems({LangLRCStyle1, LangLRCStyle2, LangLRCStyle3, LangLRCStyle4});
    // Index 1 is the default style for new texts.
    combFontStyle->setCurrentIndex(1);
    edtFontSize = intSpinner(tab, 5, 999, 30, "edtFontSize");
    FontfColor = namedButton(QString(), tab, "FontfColor");
    FonttColor = namedButton(QString(), tab, "FonttColor");
    // Packed as pickColour packs them, red in the low byte: 16777215 sets all three channels to
    // 255 and 255 sets red alone. This also fills textColour_.
    setColourButton(FontfColor, 16777215);
    setColourButton(FonttColor, 255);
    cmbDirection = new QComboBox(tab);
    cmbDirection->addItems({LangLRCGD1, LangLRCGD2, LangLRCGD3, LangLRCGD4});
    cmbDirection->setFixedWidth(90);
    // Stroke width in pixels, from 0 to 150.
    edtFontShadowCount = intSpinner(tab, 0, 150, 2, "edtFontShadowCount");
    sEAlphaBlendValue1 = intSpinner(tab, 0, 100, 100, "sEAlphaBlendValue1");
    chlbAddText = new QListWidget(tab);
    chlbAddText->setObjectName(QStringLiteral("chlbAddText"));
    btnAddText = namedButton(LangEditfrmAddText, tab, "btnAddText");
    btnDeleteText = namedButton(LangEditfrmDelete, tab, "btnDeleteText");
    btnTextUp = namedButton(LangEditfrmUp, tab, "btnTextUp");
    btnTextDown = namedButton(LangEditfrmDown, tab, "btnTextDown");
    for (QPushButton* b : {btnDeleteText, btnTextUp, btnTextDown}) b->setEnabled(false);

    auto label = [tab](const QString& text) { return new QLabel(text, tab); };
    grid->addWidget(label(LangEditfrmText), 0, 0);
    grid->addWidget(edtAddText, 0, 1, 1, 5);
    grid->addWidget(label(LangEditfrmLeft), 1, 0);
    grid->addWidget(seAddTextLeft, 1, 1);
    grid->addWidget(label(LangEditfrmTop), 1, 2);
    grid->addWidget(seAddTextTop, 1, 3);
    grid->addWidget(label(LangLRCFName), 2, 0);
    grid->addWidget(comboFontName, 2, 1);
    grid->addWidget(label(LangLRCFStyle), 2, 2);
    grid->addWidget(combFontStyle, 2, 3);
    grid->addWidget(label(LangLRCFSize), 2, 4);
    grid->addWidget(edtFontSize, 2, 5);
    grid->addWidget(label(LangLRCBeginCold), 3, 0);
    grid->addWidget(FontfColor, 3, 1);
    grid->addWidget(label(LangLRCEndColor), 3, 2);
    grid->addWidget(FonttColor, 3, 3);
    grid->addWidget(label(LangLRCGradientDirection), 3, 4);
    grid->addWidget(cmbDirection, 3, 5);
    grid->addWidget(label(LangLRCTextStroke), 4, 0);
    auto* stroke = new QHBoxLayout;
    stroke->addWidget(edtFontShadowCount);
    stroke->addWidget(label(LangLRCPixels));
    grid->addLayout(stroke, 4, 1);
    grid->addWidget(label(LangEditfrmTransparency), 4, 2);
    grid->addWidget(sEAlphaBlendValue1, 4, 3);
    grid->addWidget(label(LangEditfrmDescription), 4, 4, 1, 2);
    grid->addWidget(chlbAddText, 0, 6, 4, 1);
    auto* rowButtons = new QHBoxLayout;
    for (QPushButton* b : {btnAddText, btnDeleteText, btnTextUp, btnTextDown}) rowButtons->addWidget(b);
    grid->addLayout(rowButtons, 4, 6);

    connect(edtAddText, &QLineEdit::textChanged, this, [this](const QString& text) {
        // cleanText's result goes back through setText, so this handler runs once more with the
        // cleaned text and continues past this check.
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
            edtAddText->setText(AddedItems::cleanText(text));  // comes back here once more
            return;
        }
        // Add is offered only while the edit holds text.
        btnAddText->setEnabled(!text.isEmpty());
        textControlChanged();
    });
    for (ClampingSpinBox* s : {seAddTextLeft, seAddTextTop, edtFontSize, edtFontShadowCount, sEAlphaBlendValue1})
        connect(s, &QSpinBox::valueChanged, this, [this] { textControlChanged(); });
    for (QComboBox* c : {comboFontName, combFontStyle, cmbDirection})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { textControlChanged(); });
    connect(FontfColor, &QPushButton::clicked, this, [this] { pickColour(FontfColor); });
    connect(FonttColor, &QPushButton::clicked, this, [this] { pickColour(FonttColor); });
    // Row changes made by code while the list is refilled are ignored; only the user's choices
    // select a row.
    connect(chlbAddText, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!isChangeList) selectTextRow(row);
    });
    // Also fires when textControlChanged renames a row, which is why that rename sets
    // isChangeList.
    connect(chlbAddText, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (isChangeList) return;
        textRows_.setChecked(chlbAddText->row(item), item->checkState() == Qt::Checked);
        textsChanged(true);
    });
    tab->installEventFilter(this);  // a click on the page's background drops the selection
    chlbAddText->viewport()->installEventFilter(this);  // the list's hint shows the edit's text
    edtAddText->installEventFilter(this);
    connect(btnAddText, &QPushButton::clicked, this, [this] { addTextClick(); });
    connect(btnDeleteText, &QPushButton::clicked, this, [this] { deleteText(); });
    connect(btnTextUp, &QPushButton::clicked, this, [this] { moveText(-1); });
    connect(btnTextDown, &QPushButton::clicked, this, [this] { moveText(1); });
    return tab;
}

QWidget* TfrmEdit::buildImageTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    edtImageFile = new QLineEdit(tab);
    edtImageFile->setObjectName(QStringLiteral("edtImageFile"));
    // Read-only: the text shows the caption, and the full path lives in the tooltip, which
    // imageFromControls and loadOverlayImage read.
    edtImageFile->setReadOnly(true);
    sEdAddImageLeft = intSpinner(tab, -kPositionLimit, kPositionLimit, 10, "sEdAddImageLeft");
    sEdAddImageTop = intSpinner(tab, -kPositionLimit, kPositionLimit, 10, "sEdAddImageTop");
    // Width and height percents from 1 to 1000, starting at 100.
    edtHPecent = intSpinner(tab, 1, 1000, 100, "edtHPecent");
    edtVPecent = intSpinner(tab, 1, 1000, 100, "edtVPecent");
    edtHPecent->setSuffix(QStringLiteral("%"));
    edtVPecent->setSuffix(QStringLiteral("%"));
    auto percentBar = [tab](const char* name) {
        auto* bar = new QSlider(Qt::Horizontal, tab);
        bar->setObjectName(QLatin1String(name));
        // The sliders share the spinners' range, so a value copied either way is never clamped.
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
    grid->addWidget(chlbAddImage, 0, 4, 4, 1);
    auto* rowButtons = new QHBoxLayout;
    for (QPushButton* b : {btnAddImageBrower, btnDeleteImage, btnImageUp, btnImageDown}) rowButtons->addWidget(b);
    grid->addLayout(rowButtons, 4, 4);

    for (ClampingSpinBox* s : {sEdAddImageLeft, sEdAddImageTop, sEAlphaBlendValue})
        connect(s, &QSpinBox::valueChanged, this, [this] { imageControlChanged(); });
    // Each track bar follows its spin box whoever set it (typing, the other
    // percent, a drag in the preview, a row read); moving the bar sets the box,
    // which then does what a typed value does.
    for (auto [box, bar] : {std::pair{edtHPecent, tbHPecent}, std::pair{edtVPecent, tbVPecent}}) {
        // Blocking the bar stops its own valueChanged from writing the same value back into the
        // box.
        connect(box, &QSpinBox::valueChanged, bar, [bar](int v) {
            const QSignalBlocker quiet(bar);
            bar->setValue(v);
        });
        connect(bar, &QSlider::valueChanged, box, [box](int v) { box->setValue(v); });
    }
    // Both spinners also feed the keep-proportion copy before the row is rewritten.
    connect(edtHPecent, &QSpinBox::valueChanged, this, [this] { percentTyped(true); });
    connect(edtVPecent, &QSpinBox::valueChanged, this, [this] { percentTyped(false); });
    // Same guard as the text list: refills by code do not count as selections.
    connect(chlbAddImage, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!isChangeList) selectImageRow(row);
    });
    // Check toggles enable or disable an image entry and recompose aAddImages.
    connect(chlbAddImage, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (isChangeList) return;
        imageRows_.setChecked(chlbAddImage->row(item), item->checkState() == Qt::Checked);
        imagesChanged(true);
    });
    tab->installEventFilter(this);
    chlbAddImage->viewport()->installEventFilter(this);
    connect(btnAddImageBrower, &QPushButton::clicked, this, [this] { addImageClick(); });
    connect(btnDeleteImage, &QPushButton::clicked, this, [this] { deleteImage(); });
    connect(btnImageUp, &QPushButton::clicked, this, [this] { moveImage(-1); });
    connect(btnImageDown, &QPushButton::clicked, this, [this] { moveImage(1); });
    return tab;
}

void TfrmEdit::buildApplyAllMenu() {
    applyAllMenu = new QMenu(btnApplyToAll);
    // Every item is checkable. Triggering one enables Apply and marks the project modified
    // directly, bypassing markChange's visibility and switching checks, so a chosen group can be
    // stored right away.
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
    // The separators between groups stay hidden; only the one under "all" shows.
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
    // popupAll is not in this table and stays visible on every tab. Items of other tabs are only
    // hidden, so a check set earlier still counts in applyAllGroups.
    const std::pair<QAction*, int> items[] = {
        {popupTran, PageTransition}, {popupShowMode, PageTransition}, {popMenuPictureDelay, PageTransition},
        {popMenuTransitionDelay, PageTransition}, {popupAddText, PageText}, {popupAddImage, PageImage},
        {popAddEdge, PageFrame}, {popupHori, PageRotation}, {popupVert, PageRotation}, {popupRatate, PageRotation},
    };
    // Example: on the rotation tab only the horizontal, vertical and rotate items show.
    for (const auto& [action, tab] : items) action->setVisible(tab == page);
}

unsigned TfrmEdit::applyAllGroups() const {
    // "All" overrides the single items whatever their checks.
    if (popupAll->isChecked()) return ApplyAllGroups;
    const std::pair<QAction*, unsigned> items[] = {
        {popupTran, ApplyTran}, {popupShowMode, ApplyShowMode}, {popMenuPictureDelay, ApplyPictureDelay},
        {popMenuTransitionDelay, ApplyTransitionDelay}, {popupAddText, ApplyAddText}, {popupAddImage, ApplyAddImage},
        {popAddEdge, ApplyEdge}, {popupHori, ApplyHori}, {popupVert, ApplyVert}, {popupRatate, ApplyRotate},
    };
    unsigned groups = 0;
    // Checked items OR their bits: popupTran and popupHori give ApplyTran | ApplyHori; none
    // checked gives 0, so no worker starts.
    for (const auto& [action, group] : items)
        if (action->isChecked()) groups |= group;
    return groups;
}

// applyAll_ is set in startApplyToAll and released in applyToAllDone, so this is true exactly
// while a worker exists.
bool TfrmEdit::applyToAllRunning() const { return applyAll_ != nullptr; }

void TfrmEdit::buildFrameThumbnails() {
    spSkinHorzListBox1->clear();
    // Each row index in the list equals the index in frames_, which frameClicked and readControls
    // rely on.
    frames_ = EditModel::frameChoices(env_.frameFolder);
    for (const EditModel::FrameChoice& f : frames_) {
        QImage thumb = readPictureFile(f.path);
        QPixmap icon(kFrameThumbSize);
        icon.fill(Qt::transparent);
        // An unreadable frame file still gets a row with a transparent icon, so rows and frames_
        // stay aligned.
        if (!thumb.isNull())
            icon = QPixmap::fromImage(thumb.scaled(kFrameThumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        spSkinHorzListBox1->addItem(new QListWidgetItem(QIcon(icon), f.title));
    }
}

void TfrmEdit::openItem(int index) {
    // The previous value is restored because moveTo calls this with the flag already set and
    // clears it itself.
    const bool wasSwitching = isBeingProNexted;
    isBeingProNexted = true;  // filling the controls is no change
    EditImageID = index;
    const PMyRec item = env_.list ? env_.list->at(index) : nullptr;
    // source_ is the untouched original; every preview is built from it, never from the rendered
    // copy.
    source_ = item && env_.loadSource ? env_.loadSource(*item) : QImage();
    // Clearing fitted_ forces refitPreview to rebuild even when the flip and turn key matches that
    // of the previous picture.
    fitted_ = false;
    loadError_.clear();
    if (item && source_.isNull()) showLoadFailure(*item);
    int pictures = 0;
    // Videos are not counted. Navigation and apply-to-all need at least two pictures: a list of
    // one picture and three clips disables all three buttons.
    if (env_.list)
        for (int i = 0; i < env_.list->count(); ++i) pictures += env_.list->at(i)->isVideo ? 0 : 1;
    btnPre->setEnabled(pictures > 1);
    btnNext->setEnabled(pictures > 1);
    btnApplyToAll->setEnabled(pictures > 1);
    // Without an entry the controls keep their previous values.
    if (item) readControls(*item);
    redrawPreview();
    // Reading an entry leaves nothing to apply.
    btnApplication->setEnabled(false);
    isBeingProNexted = wasSwitching;
}

// loadError_ is drawn by paintPreview whenever there is no picture to show.
void TfrmEdit::showLoadFailure(const TMyRec& item) {
    // Shown in the preview panel instead of a black picture.
    loadError_ = LangDialogFileError + QLatin1Char('\n') + QDir::toNativeSeparators(item.OriginalImageFileName);
}

void TfrmEdit::readControls(const TMyRec& item) {
    const EditModel::EditState s = EditModel::readItem(item);
    // Overlays always use the placeholder row 0.
    spSkinComboBox1->setCurrentIndex(env_.otherEdited ? 0 : s.transitionRow);
    spSkinComboBox1->setToolTip(spSkinComboBox1->currentText());
    spSkinComboBox2->setCurrentIndex(s.displayRow);
    sePictureDelay->setValue(s.pictureSeconds);
    seTransitionDelay->setValue(s.transitionSeconds);

    GetAddTextParms(s.AddTexts);
    GetAddImageParms(s.AddImages);

    EdgeFileName = s.EdgeFileName;
    // The toggle handler returns early while switching, so this does not clear EdgeFileName.
    chkAddEdge->setChecked(s.EnableEdge);
    // frameIndexOf gives -1 for a frame that is not among the choices. The row is then cleared,
    // but EdgeFileName is kept and the frame is still drawn.
    const int frame = EditModel::frameIndexOf(frames_, s.EdgeFileName);
    spSkinHorzListBox1->setCurrentRow(frame);
    if (frame < 0) spSkinHorzListBox1->clearSelection();

    chbFlipReverse->setChecked(s.FlipHorizontal);
    chbVertReverse->setChecked(s.FlipVertical);
    chbTurnRigth->setChecked(s.rotationBox);
    // The radios follow the box here because rotationBoxChanged returns early while switching.
    for (QRadioButton* r : {chbTurnRigth90, chbTurnRigth270, chbTurnRigth180}) r->setEnabled(s.rotationBox);
    setTurn(s.turn);
}

// ---- added texts and images ------------------------------------------------

void TfrmEdit::GetAddTextParms(const QString& texts) {
    // isChangeList keeps the row and control refills from writing back. The selection starts at
    // the first checked row, and with none checked (-1) the controls get the defaults.
    aAddTexts = texts;
    isChangeList = true;
    textRows_.readTexts(texts);
    selTextRow_ = textRows_.firstChecked();
    fillTextRows();
    fillTextControls(selTextRow_ >= 0 ? textOfBody(textRows_.at(selTextRow_).body) : defaultText());
    isChangeList = false;
    updateTextButtons();
}

void TfrmEdit::GetAddImageParms(const QString& images) {
    aAddImages = images;
    isChangeList = true;
    imageRows_.readImages(images);
    selImageRow_ = imageRows_.firstChecked();
    fillImageRows();
    fillImageControls(selImageRow_ >= 0 ? imageOfBody(imageRows_.at(selImageRow_).body) : AddedItems::AddedImage{});
    isChangeList = false;
    updateImageButtons();
    // Reloads the overlay from the path fillImageControls just put in the tooltip.
    loadOverlayImage();
}

void TfrmEdit::fillTextRows() {
    // The flag is saved and restored because this also runs inside callers that have already set
    // it.
    const bool was = isChangeList;
    isChangeList = true;
    // Clearing and refilling fire currentRowChanged and itemChanged, which the guarded handlers
    // ignore.
    chlbAddText->clear();
    for (int r = 0; r < textRows_.count(); ++r) {
        auto* row = new QListWidgetItem(textRows_.at(r).caption, chlbAddText);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(textRows_.at(r).checked ? Qt::Checked : Qt::Unchecked);
    }
    // -1 leaves no current row.
    chlbAddText->setCurrentRow(selTextRow_);
    isChangeList = was;
}

void TfrmEdit::fillImageRows() {
    const bool was = isChangeList;
    isChangeList = true;
    chlbAddImage->clear();
    for (int r = 0; r < imageRows_.count(); ++r) {
        auto* row = new QListWidgetItem(imageRows_.at(r).caption, chlbAddImage);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(imageRows_.at(r).checked ? Qt::Checked : Qt::Unchecked);
    }
    chlbAddImage->setCurrentRow(selImageRow_);
    isChangeList = was;
}

void TfrmEdit::fillTextControls(const AddedItems::AddedText& t) {
    const bool was = isChangeList;
    isChangeList = true;
    edtAddText->setText(t.text);
    seAddTextLeft->setValue(t.left);
    seAddTextTop->setValue(t.top);
    // The font list stays as it is when the font is not installed.
    const int font = comboFontName->findText(t.font, Qt::MatchExactly);
    if (font >= 0) comboFontName->setCurrentIndex(font);
    edtFontSize->setValue(t.size);
    edtFontShadowCount->setValue(t.stroke);
    setColourButton(FontfColor, t.startColour);
    setColourButton(FonttColor, t.endColour);
    // Style and direction are clamped to the four list entries, so a stored 7 selects entry 3 and
    // a negative value selects 0.
    combFontStyle->setCurrentIndex(qBound(0, t.style, 3));
    cmbDirection->setCurrentIndex(qBound(0, t.direction, 3));
    sEAlphaBlendValue1->setValue(t.alpha);
    isChangeList = was;
}

void TfrmEdit::fillImageControls(const AddedItems::AddedImage& i) {
    const bool was = isChangeList;
    isChangeList = true;
    // The caption is shown and the full path is kept in the tooltip; an empty path clears both.
    edtImageFile->setText(AddedItems::imageCaption(i.path));
    edtImageFile->setToolTip(i.path);
    sEdAddImageLeft->setValue(i.left);
    sEdAddImageTop->setValue(i.top);
    edtHPecent->setValue(i.widthPercent);
    edtVPecent->setValue(i.heightPercent);
    sEAlphaBlendValue->setValue(i.alpha);
    isChangeList = was;
}

AddedItems::AddedText TfrmEdit::textFromControls() const {
    AddedItems::AddedText t;
    t.text = edtAddText->text();
    t.left = seAddTextLeft->value();
    t.top = seAddTextTop->value();
    t.font = comboFontName->currentText();
    t.size = edtFontSize->value();
    t.stroke = edtFontShadowCount->value();
    // The colours come from the textColour_ cache that setColourButton keeps, not from the
    // buttons.
    t.startColour = textColour_[0];
    t.endColour = textColour_[1];
    t.style = combFontStyle->currentIndex();
    t.direction = cmbDirection->currentIndex();
    t.alpha = sEAlphaBlendValue1->value();
    return t;
}

AddedItems::AddedImage TfrmEdit::imageFromControls() const {
    AddedItems::AddedImage i;
    // The path is read back from the tooltip, where the fill and add methods store it.
    i.path = edtImageFile->toolTip();
    i.left = sEdAddImageLeft->value();
    i.top = sEdAddImageTop->value();
    i.widthPercent = edtHPecent->value();
    i.heightPercent = edtVPecent->value();
    i.alpha = sEAlphaBlendValue->value();
    return i;
}

bool TfrmEdit::rebuildAllowed() const {
    // False before the dialog is shown, while an entry is read, while lists refill and during
    // drags, so values set by code never rewrite a row midway.
    return isVisible() && !isBeingProNexted && !isChangeList && !DraggingText && !DraggingImage;
}

void TfrmEdit::textControlChanged() {
    // With no selected row, control edits only change what the next Add uses.
    if (!rebuildAllowed() || selTextRow_ < 0) return;
    const AddedItems::AddedText t = textFromControls();
    textRows_.setRow(selTextRow_, t.text, AddedItems::textBody(t));
    // The caption is renamed under isChangeList so the list's itemChanged handler does not
    // recompose a second time.
    if (QListWidgetItem* row = chlbAddText->item(selTextRow_)) {
        const bool was = isChangeList;
        isChangeList = true;
        row->setText(t.text);
        isChangeList = was;
    }
    textsChanged(true);
}

void TfrmEdit::imageControlChanged() {
    if (!rebuildAllowed() || selImageRow_ < 0) return;
    const AddedItems::AddedImage i = imageFromControls();
    // The caption, the file name, stays; only the placement body changes.
    imageRows_.setRow(selImageRow_, imageRows_.at(selImageRow_).caption, AddedItems::imageBody(i));
    imagesChanged(true);
}

void TfrmEdit::percentTyped(bool width) {
    if (!rebuildAllowed()) return;
    if (chkKeepProportion->isChecked()) {
        // With keep proportion, the typed percent is copied as it stands: width 150 sets height
        // 150. The flag stops the other box's handler from running a second rebuild.
        isChangeList = true;
        (width ? edtVPecent : edtHPecent)->setValue((width ? edtHPecent : edtVPecent)->value());
        isChangeList = false;
    }
    // One rebuild for both values.
    imageControlChanged();
}

void TfrmEdit::textsChanged(bool redraw) {
    // The composed string is what dialogState hands to storeItem.
    aAddTexts = textRows_.compose();
    if (redraw) redrawPreview();
    markChange();
}

void TfrmEdit::imagesChanged(bool redraw) {
    aAddImages = imageRows_.compose();
    if (redraw) redrawPreview();
    markChange();
}

void TfrmEdit::selectTextRow(int row) {
    selTextRow_ = row;
    // An out-of-range row such as -1 leaves the controls as they are but still clears the
    // selection frame on the next redraw.
    if (row >= 0 && row < textRows_.count()) fillTextControls(textOfBody(textRows_.at(row).body));
    redrawPreview();
    updateTextButtons();
}

void TfrmEdit::selectImageRow(int row) {
    selImageRow_ = row;
    if (row >= 0 && row < imageRows_.count()) fillImageControls(imageOfBody(imageRows_.at(row).body));
    loadOverlayImage();
    redrawPreview();
    updateImageButtons();
}

void TfrmEdit::addTextClick() {
    // The next text goes a little further right and down, sized to the picture.
    const EditModel::NextText next =
        EditModel::nextTextPlace(seAddTextLeft->value(), seAddTextTop->value(), source_.size());
    // The place and size come from EditModel::nextTextPlace using the current left, top and
    // picture size. The flag keeps these three changes from rewriting the selected row.
    isChangeList = true;
    seAddTextLeft->setValue(next.left);
    seAddTextTop->setValue(next.top);
    edtFontSize->setValue(next.size);
    isChangeList = false;
    const QString text = edtAddText->text().trimmed();
    if (text.isEmpty()) return;
    AddedItems::AddedText t = textFromControls();
    t.text = text;
    // New texts go to the top of the list and become the selected row.
    textRows_.insertTop(text, AddedItems::textBody(t));
    selTextRow_ = 0;
    fillTextRows();
    updateTextButtons();
    // While switching entries the composed string is updated without a redraw.
    textsChanged(!isBeingProNexted);
}

void TfrmEdit::addImageClick() {
    if (env_.fileDialogs) {
        // The start folder comes from the settings' DOD slot, and the chosen file's folder, with a
        // trailing slash, is stored back there.
        const QString start = env_.settings ? env_.settings->startFolder(StartFolder::DOD) : QString();
        const QString file = env_.fileDialogs->openFile(LangEditfrmAddImage, start, PictureFilter());
        if (!file.isEmpty()) {
            if (env_.settings)
                env_.settings->setStartFolder(StartFolder::DOD, QFileInfo(file).absolutePath() + QLatin1Char('/'));
            isChangeList = true;
            edtImageFile->setText(AddedItems::imageCaption(file));
            edtImageFile->setToolTip(file);
            isChangeList = false;
            // The new image takes the current placement, percents and transparency, with the
            // chosen path.
            imageRows_.insertTop(AddedItems::imageCaption(file), AddedItems::imageBody(imageFromControls()));
            selImageRow_ = 0;
            fillImageRows();
            updateImageButtons();
            loadOverlayImage();
            imagesChanged(!isBeingProNexted);
        }
    }
    loadOverlayImage();
}

void TfrmEdit::deleteText() {
    if (selTextRow_ < 0) return;
    // The selection is dropped after removing the row.
    textRows_.remove(selTextRow_);
    selTextRow_ = -1;
    fillTextRows();
    // An emptied list puts the prompt text back, so Add stays enabled.
    if (textRows_.count() == 0) {
        isChangeList = true;
        edtAddText->setText(LangMainInputText);
        isChangeList = false;
    }
    updateTextButtons();
    textsChanged(true);
}

void TfrmEdit::deleteImage() {
    if (selImageRow_ < 0) return;
    imageRows_.remove(selImageRow_);
    selImageRow_ = -1;
    fillImageRows();
    // With no image rows left, the path is cleared, so loadOverlayImage yields no overlay.
    if (imageRows_.count() == 0) {
        isChangeList = true;
        edtImageFile->clear();
        edtImageFile->setToolTip(QString());
        isChangeList = false;
    }
    updateImageButtons();
    imagesChanged(true);
}

void TfrmEdit::moveText(int delta) {
    // Nothing happens when swap refuses, for example at either end of the list; otherwise the
    // selection follows the moved row.
    if (!textRows_.swap(selTextRow_, selTextRow_ + delta)) return;
    selTextRow_ += delta;
    fillTextRows();
    updateTextButtons();
    textsChanged(true);
}

void TfrmEdit::moveImage(int delta) {
    if (!imageRows_.swap(selImageRow_, selImageRow_ + delta)) return;
    selImageRow_ += delta;
    fillImageRows();
    updateImageButtons();
    imagesChanged(true);
}

void TfrmEdit::updateTextButtons() {
    const int n = textRows_.count();
    // With 3 rows and row 2 selected, Up is on and Down is off; with no selection (-1) both are
    // off.
    btnTextUp->setEnabled(n >= 2 && selTextRow_ > 0);
    btnTextDown->setEnabled(selTextRow_ >= 0 && selTextRow_ < n - 1);
    btnDeleteText->setEnabled(selTextRow_ >= 0);
    btnAddText->setEnabled(!edtAddText->text().isEmpty());
}

void TfrmEdit::updateImageButtons() {
    const int n = imageRows_.count();
    btnImageUp->setEnabled(n >= 2 && selImageRow_ > 0);
    btnImageDown->setEnabled(selImageRow_ >= 0 && selImageRow_ < n - 1);
    btnDeleteImage->setEnabled(selImageRow_ >= 0);
}

void TfrmEdit::loadOverlayImage() {
    const QString path = edtImageFile->toolTip();
    // OverlayImage is the picture drawn while an image is dragged or resized.
    OverlayImage = path.isEmpty() ? QImage() : readPictureFile(path);
}

void TfrmEdit::setColourButton(QPushButton* b, int bbggrr) {
    // The slot is chosen by button: FonttColor is the end colour (slot 1), any other button the
    // start colour (slot 0).
    textColour_[b == FonttColor ? 1 : 0] = bbggrr;
    const QColor c = Colours::fromBBGGRR(bbggrr);
    b->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
    b->setToolTip(c.name());
}

void TfrmEdit::pickColour(QPushButton* b) {
    const QColor now = Colours::fromBBGGRR(textColour_[b == FonttColor ? 1 : 0]);
    // A colour chooser from the environment replaces the standard dialog; a cancelled choice is
    // invalid and changes nothing.
    const QColor chosen = env_.chooseColour ? env_.chooseColour(now) : QColorDialog::getColor(now, this);
    if (!chosen.isValid()) return;
    // Packed as BBGGRR: RGB(10, 20, 30) gives 10 | 20<<8 | 30<<16 = 1971210.
    setColourButton(b, chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    textControlChanged();
}

void TfrmEdit::tabChanged(int page) {
    // A repaint follows because the text and image frames are drawn only on their own tabs.
    btnMoreBorder->setVisible(page == PageFrame && env_.openFramePage);
    ImagePreview->update();
}

// ---- rotation, flips, frame ------------------------------------------------

void TfrmEdit::setTurn(EditModel::Turn turn) {
    // An exclusive group cannot uncheck its last button.
    turnGroup_->setExclusive(false);
    // Changing the checks fires buttonToggled, whose redraw and markChange run unless switching or
    // hidden.
    chbTurnRigth90->setChecked(turn == EditModel::Turn::Right90);
    chbTurnRigth270->setChecked(turn == EditModel::Turn::Left90);
    chbTurnRigth180->setChecked(turn == EditModel::Turn::Half);
    turnGroup_->setExclusive(true);
}

EditModel::Turn TfrmEdit::chosenTurn() const {
    // An unchecked box means no turn, whatever radio remains checked.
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
    // Texts and images come from the composed strings, not from the controls of the selected row.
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
    // Changes made before the dialog is visible or while an entry is read are not edits.
    if (!isVisible() || isBeingProNexted) return;
    btnApplication->setEnabled(true);
    if (env_.setModified) env_.setModified();
}

void TfrmEdit::rotationBoxChanged(bool on) {
    if (isBeingProNexted) return;
    markChange();
    // Checking the box only enables the radios; the turn stays None until one is picked, so no
    // redraw is needed. Unchecking clears the radios and redraws.
    for (QRadioButton* r : {chbTurnRigth90, chbTurnRigth270, chbTurnRigth180}) r->setEnabled(on);
    if (!on) {
        setTurn(EditModel::Turn::None);
        redrawPreview();
    }
}

void TfrmEdit::frameBoxChanged(bool on) {
    // With no frame chosen, toggling the box does nothing and marks nothing.
    if (!isVisible() || isBeingProNexted || EdgeFileName.isEmpty()) return;
    // Unchecking forgets the frame; checking again only redraws, and a frame applies once a
    // thumbnail is clicked.
    if (!on) {
        EdgeFileName.clear();
        spSkinHorzListBox1->clearSelection();
        spSkinHorzListBox1->setCurrentRow(-1);
        markChange();
    }
    redrawPreview();
}

void TfrmEdit::frameClicked(int row) {
    // Guards against clicks outside frames_ as well as -1.
    if (row < 0 || row >= frames_.size()) return;
    EdgeFileName = frames_[row].path;
    redrawPreview();
    markChange();
}

// ---- preview ---------------------------------------------------------------

void TfrmEdit::refitPreview() {
    // Flips and turn work on the picture at its own size and the result is
    // fitted once, in the order the rendered copy uses, so the preview shows
    // what the export will show and is resampled only once.
    const int key = int(chosenTurn()) | (chbFlipReverse->isChecked() ? 16 : 0) | (chbVertReverse->isChecked() ? 32 : 0);
    if (fitted_ && key == fittedKey_) return;
    fitted_ = true;
    fittedKey_ = key;
    // No picture: an empty preview with scale 1.
    if (source_.isNull()) {
        EditPreviewBitmap = QImage();
        PreviewScale = 1.0;
        return;
    }
    // The flips run before the turn.
    QImage work = source_.convertToFormat(QImage::Format_RGB32);
    if (chbFlipReverse->isChecked()) FlipBitmapHorizontal(work, work);
    if (chbVertReverse->isChecked()) FlipBitmapVertical(work, work);
    bool turned = false;
    work = EditModel::rotateForPreview(work, chosenTurn(), turned);
    // PreviewScale receives the fitting factor and later converts between preview and picture
    // pixels in drags and placements.
    EditPreviewBitmap = EditModel::fitImageToPreview(work, kPreviewSize, &PreviewScale);
}

void TfrmEdit::redrawPreview() {
    refitPreview();
    QImage work = EditPreviewBitmap;
    // Set by every redraw; showEvent clears it after the first one.
    Edited = true;
    selection.SelectedTextIndex = textRows_.enabledIndex(selTextRow_);
    selection.SelectedImageIndex = imageRows_.enabledIndex(selImageRow_);
    selection.DraggingText = DraggingText;
    selection.MovingImage = MovingImage;
    selection.ResizingImage = ResizingImage;
    // Reset so a selection frame is not kept from a redraw in which the selected entry is no
    // longer drawn.
    selection.SelectedTextRect = QRectF();
    selection.SelectedImageRect = QRect();
    if (!work.isNull()) {
        // Flips and turns change the exported picture, so they count as edits:
        // without a rendered copy the export would show the picture unchanged.
        if (chbFlipReverse->isChecked() || chbVertReverse->isChecked() || chosenTurn() != EditModel::Turn::None)
            beEdited = true;
        // Drawing order is frame, then added images, then texts, so texts lie on top. The image
        // and text calls fill the selection rectangles and sizes used by the mouse handlers.
        PictureContext ctx;
        ctx.PreviewScale = PreviewScale;
        if (!EdgeFileName.isEmpty()) {
            DrawEdgeImage(ctx, work, EdgeFileName);
            beEdited = true;
        }
        if (EditModel::hasEnabledEntry(aAddImages)) {
            DrawAddImages(ctx, work, aAddImages, true, &selection);
            beEdited = true;
        }
        if (EditModel::hasEnabledEntry(aAddTexts)) {
            QPainter canvas(&work);
            DrawAddTexts(canvas, aAddTexts, PreviewScale, &selection);
            beEdited = true;
        }
    }
    shown_ = work;
    // The offset centres the drawn picture in the panel.
    ImageOffset = EditModel::previewOffset(work.size(), kPreviewSize);
    ImagePreview->update();
}

QRect TfrmEdit::textFrameInPanel() const {
    // Picture coordinates shifted to panel coordinates; empty when no checked text is selected or
    // it was not drawn.
    if (selection.SelectedTextIndex < 0 || selection.SelectedTextRect.isNull()) return QRect();
    return selection.SelectedTextRect.toAlignedRect().translated(ImageOffset);
}

QRect TfrmEdit::imageRectInPanel() const {
    // While an image is moved or resized, the dragged edges are shown instead of the drawn
    // rectangle.
    if (MovingImage || ResizingImage) return dragEdges_.rect().translated(ImageOffset);
    if (selection.SelectedImageIndex < 0 || selection.SelectedImageRect.isNull()) return QRect();
    return selection.SelectedImageRect.translated(ImageOffset);
}

void TfrmEdit::paintPreview(QPainter& p) const {
    // Black fill first, so margins around a picture narrower than the panel stay black.
    p.fillRect(QRect(QPoint(0, 0), kPreviewSize), Qt::black);
    if (shown_.isNull()) {
        if (!loadError_.isEmpty()) {
            p.setPen(Qt::white);
            p.drawText(QRect(QPoint(0, 0), kPreviewSize).adjusted(20, 20, -20, -20),
                       Qt::AlignCenter | Qt::TextWordWrap, loadError_);
        }
        return;
    }
    p.drawImage(ImageOffset, shown_);
    const int page = PageControl1->currentIndex();
    // Each frame is drawn solid black and then dashed white over it, so it shows on light and dark
    // pictures.
    QPen dashed(Qt::white, 1, Qt::DashLine);

    // A dragged text is drawn from its own overlay at the moving box, since redrawPreview left it
    // out of shown_.
    if (DraggingText && !dragOverlay_.isNull()) {
        const QRect box = dragTextBox_.translated(ImageOffset);
        p.drawImage(box.topLeft(), dragOverlay_);
        p.setPen(dashed);
        p.drawRect(box.adjusted(-1, -1, 1, 1));
    } else if (page == PageText) {
        const QRect box = textFrameInPanel();
        if (!box.isNull()) {
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(box.adjusted(-1, -1, 1, 1));
            p.setPen(dashed);
            p.drawRect(box.adjusted(-1, -1, 1, 1));
        }
    }

    if (page == PageImage) {
        const QRect r = imageRectInPanel();
        if (r.isNull()) return;
        if ((MovingImage || ResizingImage) && !dragOverlay_.isNull()) {
            p.save();
            // Smooth like the export, so a sticker grown a lot is not drawn blocky while it is dragged.
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The drag overlay uses the entry's transparency: 40 in the spinner draws it at 0.4
            // opacity.
            p.setOpacity(qBound(0, sEAlphaBlendValue->value(), 100) / 100.0);
            p.drawImage(r, dragOverlay_);
            p.restore();
        }
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(r);
        p.setPen(dashed);
        p.drawRect(r);
        const EditModel::Edges e = EditModel::Edges::of(r);
        // handlePoints is given the panel rectangle so the handles of an image larger than the
        // panel stay reachable.
        for (const QPoint& h : EditModel::handlePoints(e, ImagePreview->rect())) {
            const QRect square(h.x() - 3, h.y() - 3, 7, 7);
            p.fillRect(square, Qt::white);
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(square.adjusted(0, 0, -1, -1));
        }
    }
}

// Ties the handles to the panel in picture coordinates, so handleAt finds the same points that
// paintPreview draws.
QRect TfrmEdit::handleRoom() const {
    // The preview panel in the picture's pixels: handles of a larger image stay on it.
    return ImagePreview->rect().translated(-ImageOffset);
}

void TfrmEdit::previewPress(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    // p is in picture coordinates and pos in panel coordinates; the boxes are compared in
    // whichever space they are kept in.
    const QPoint p = pos - ImageOffset;
    const int page = PageControl1->currentIndex();
    HandleIndex = -1;
    MovingImage = ResizingImage = false;

    // A text: drag the selected, checked text by its box.
    if (page == PageText) {
        const QRect box = textFrameInPanel();
        // A text drag needs the left button alone, a press inside the selected text's frame and a
        // non-empty edit.
        if (buttons == Qt::LeftButton && !box.isNull() && box.contains(pos) && !edtAddText->text().isEmpty()) {
            DraggingText = true;
            dragTextBox_ = selection.SelectedTextRect.toAlignedRect();
            textGrab_ = p - dragTextBox_.topLeft();
            // The text alone, as the painter draws it, on a transparent overlay.
            AddedItems::AddedText t = textFromControls();
            // The text is drawn at 0,0 and enabled, so it fills the overlay from its top-left
            // whatever its stored place or check.
            t.left = 0;
            t.top = 0;
            t.enabled = true;
            // One pixel larger than the aligned box, so a right or bottom edge that rounds outward
            // is not cut off.
            QImage overlay(dragTextBox_.size() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
            overlay.fill(Qt::transparent);
            {
                QPainter canvas(&overlay);
                DrawAddTexts(canvas, AddedItems::composeTexts({t}), PreviewScale);
            }
            dragOverlay_ = overlay;
            redrawPreview();  // without the dragged text
        }
        return;
    }
    // Image gestures need the image tab and a selected, drawn image.
    if (page != PageImage || selection.SelectedImageIndex < 0) return;

    const EditModel::Edges edges = EditModel::Edges::of(selection.SelectedImageRect);
    const int handle = EditModel::handleAt(edges, p, handleRoom());
    if (handle >= 0) {
        HandleIndex = handle;
        // A handle hit with another button or modifier is recorded, but neither a resize nor a
        // move starts.
        ResizingImage = buttons == Qt::LeftButton && (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
        lastPoint_ = p;
    } else {
        // A move starts with the left button inside the image; a press elsewhere starts nothing.
        MovingImage = edges.contains(p) && buttons == Qt::LeftButton;
    }
    if (!MovingImage && !ResizingImage) return;
    dragEdges_ = edges;
    moveAnchor_ = p;
    // DraggingImage makes rebuildAllowed false, so the control updates made during the drag do not
    // rewrite the row.
    DraggingImage = true;
    dragOverlay_ = OverlayImage;
    redrawPreview();  // without the image being moved or resized
}

void TfrmEdit::previewMove(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    QPoint p = pos - ImageOffset;
    if (DraggingText) {
        if (buttons & Qt::LeftButton) {
            // The box keeps the offset at which it was grabbed, so the text does not jump to the
            // pointer.
            dragTextBox_.moveTopLeft(p - textGrab_);
            ImagePreview->update();
        }
        return;
    }
    if (MovingImage && DraggingImage) {
        const QPoint d = p - moveAnchor_;
        // Each move shifts all four edges by the step since the last one: anchor (100,50) and
        // pointer (104,47) move the box 4 right and 3 up.
        dragEdges_ = {dragEdges_.L + d.x(), dragEdges_.T + d.y(), dragEdges_.R + d.x(), dragEdges_.B + d.y()};
        moveAnchor_ = p;
        ImagePreview->update();
        return;
    }
    if (ResizingImage) {
        // Shift alone with the left button keeps the natural proportions during this step.
        const bool proportional = buttons == Qt::LeftButton && mods == Qt::ShiftModifier;
        lastPoint_ = EditModel::resizeStep(dragEdges_, HandleIndex, lastPoint_, p, proportional,
                                           selection.SelectedImageNaturalSize);
        // Converts the dragged edges back into picture left, top and percents through PreviewScale
        // and the natural size, keeping proportion when the box is checked or Shift is held.
        const EditModel::ImagePlacement place = EditModel::placementOf(
            dragEdges_, PreviewScale, selection.SelectedImageNaturalSize, chkKeepProportion->isChecked() || proportional);
        // The controls follow; their handlers wait for the release.
        sEdAddImageLeft->setValue(place.left);
        // The handlers of these spinners hit rebuildAllowed's drag check, so no row is rewritten
        // yet.
        sEdAddImageTop->setValue(place.top);
        edtHPecent->setValue(place.widthPercent);
        edtVPecent->setValue(place.heightPercent);
        ImagePreview->update();
        return;
    }
    // No gesture: the pointer's shape tells what a press would do.
    Qt::CursorShape shape = Qt::ArrowCursor;
    const int page = PageControl1->currentIndex();
    if (page == PageImage && selection.SelectedImageIndex >= 0) {
        const EditModel::Edges edges = EditModel::Edges::of(selection.SelectedImageRect);
        // Hovering also updates HandleIndex; a press recomputes it anyway.
        HandleIndex = EditModel::handleAt(edges, p, handleRoom());
        if (HandleIndex >= 0) shape = EditModel::handleCursor(HandleIndex);
        else if (edges.contains(p)) shape = Qt::SizeAllCursor;
    } else if (page == PageText && textFrameInPanel().contains(pos) && !edtAddText->text().isEmpty()) {
        shape = Qt::SizeAllCursor;
    }
    ImagePreview->setCursor(shape);
}

void TfrmEdit::previewRelease(QPoint pos, Qt::KeyboardModifiers mods) {
    const QPoint p = pos - ImageOffset;
    if (DraggingText) {
        DraggingText = false;
        dragOverlay_ = QImage();
        isChangeList = true;
        // The box is converted from preview to picture pixels, and with DraggingText now false
        // textControlChanged can rewrite the row.
        seAddTextLeft->setValue(EditModel::toPicture(dragTextBox_.left(), PreviewScale));
        seAddTextTop->setValue(EditModel::toPicture(dragTextBox_.top(), PreviewScale));
        isChangeList = false;
        textControlChanged();
        return;
    }
    ImagePreview->unsetCursor();
    // A press that started no gesture only forgets the handle.
    if (!MovingImage && !ResizingImage) {
        HandleIndex = -1;
        return;
    }
    // Proportional only with Shift held at release.
    const bool proportional = mods == Qt::ShiftModifier;
    // The last step is applied here, since the release point may differ from the last move.
    if (ResizingImage)
        EditModel::resizeStep(dragEdges_, HandleIndex, lastPoint_, p, proportional, selection.SelectedImageNaturalSize);
    else {
        const QPoint d = p - moveAnchor_;
        dragEdges_ = {dragEdges_.L + d.x(), dragEdges_.T + d.y(), dragEdges_.R + d.x(), dragEdges_.B + d.y()};
    }
    const EditModel::ImagePlacement place = EditModel::placementOf(
        dragEdges_, PreviewScale, selection.SelectedImageNaturalSize, chkKeepProportion->isChecked() || proportional);
    isChangeList = true;
    sEdAddImageLeft->setValue(place.left);
    sEdAddImageTop->setValue(place.top);
    // A move keeps the size, so only the position is written back.
    if (ResizingImage) {
        edtHPecent->setValue(place.widthPercent);
        edtVPecent->setValue(place.heightPercent);
    }
    isChangeList = false;
    // The flags are cleared before imageControlChanged so rebuildAllowed lets the single rewrite
    // through.
    MovingImage = ResizingImage = DraggingImage = false;
    HandleIndex = -1;
    dragOverlay_ = QImage();
    imageControlChanged();
}

void TfrmEdit::btnPreviewClick() {
    // Nothing is played without a picture or while an effect is still running.
    if (shown_.isNull() || TransView->Busy()) return;
    ImagePreview->hide();
    TransView->show();
    // From the background each time, into the picture as it is shown now.
    TransView->Clear();
    // Plays into the picture with its edits as shown now.
    TransView->setPicture(shown_);
    // Styles count from 1, so list row 0 plays style 1.
    TransView->setStyle(effects::TShowStyle(spSkinComboBox1->currentIndex() + 1));
    // Disabled for the run, since Execute blocks until it ends.
    btnPreview->setEnabled(false);
    TransView->Execute();  // not threaded: returns when the run has ended
    btnPreview->setEnabled(true);
    TransView->hide();
    ImagePreview->show();
}

// ---- life cycle --------------------------------------------------------------

void TfrmEdit::showEvent(QShowEvent* event) {
    // Only the first show redraws; the preview is built now that the dialog is visible, and Edited
    // is cleared so that draw counts as no edit.
    QDialog::showEvent(event);
    if (activated_) return;
    activated_ = true;
    redrawPreview();
    Edited = false;
}

bool TfrmEdit::eventFilter(QObject* watched, QEvent* event) {
    // Over a list the hint is the edit's text (the text, or the image's file
    // name), which may be longer than the list's column shows.
    for (auto [list, edit] : {std::pair{chlbAddText, edtAddText}, std::pair{chlbAddImage, edtImageFile}}) {
        // The hint is refreshed on enter and on each move, so a later change of the edit's text
        // shows the next time.
        if (!list || watched != list->viewport()) continue;
        if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) list->setToolTip(edit->text());
        if (event->type() == QEvent::ToolTip) {
            list->setToolTip(edit->text());
            const auto* help = static_cast<QHelpEvent*>(event);
            if (edit->text().isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), edit->text(), list);
            // The tooltip event is consumed so Qt does not show the stale hint as well.
            return true;
        }
    }
    if (watched == edtAddText && event->type() == QEvent::Enter) edtAddText->setToolTip(edtAddText->text());
    // A click on the text or image page outside its controls: no entry is selected.
    if (event->type() == QEvent::MouseButtonPress && PageControl1 &&
        (watched == PageControl1->widget(PageText) || watched == PageControl1->widget(PageImage))) {
        // A click on the page background clears the selection. The text edit gets the prompt back
        // and the image controls get the defaults; the press itself still goes on to the page.
        const bool texts = watched == PageControl1->widget(PageText);
        isChangeList = true;
        if (texts) {
            selTextRow_ = -1;
            chlbAddText->setCurrentRow(-1);
            chlbAddText->clearSelection();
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
        // While either popup is open the transition list's hint is emptied; when it closes the
        // hint is restored to the current text.
        for (QComboBox* c : {spSkinComboBox1, spSkinComboBox2})
            if (watched == c->view()->window())
                spSkinComboBox1->setToolTip(event->type() == QEvent::Show ? QString() : spSkinComboBox1->currentText());
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmEdit::reject() {
    // Escape or Cancel is refused while the worker runs.
    if (applyToAllRunning()) return;  // the worker closes the dialog itself
    QDialog::reject();
}

void TfrmEdit::closeEvent(QCloseEvent* event) {
    // The title-bar close is ignored while the worker runs, so the dialog stays alive until
    // applyToAllDone.
    if (applyToAllRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Stores the entry without closing.
void TfrmEdit::ApplicationToCur() { storeCurrent(false); }

void TfrmEdit::storeCurrent(bool closing) {
    // Disabled first, so an early return still leaves nothing to apply.
    btnApplication->setEnabled(false);
    const PMyRec item = env_.list ? env_.list->at(EditImageID) : nullptr;
    if (!item) return;
    // Overlays never apply to all.
    const unsigned groups = env_.otherEdited ? 0u : applyAllGroups();
    // A warning only: placements are in pixels, so texts or images copied to pictures of another
    // size may land elsewhere. Storing goes on either way.
    if ((groups & (ApplyAddText | ApplyAddImage)) && env_.prompts && env_.list &&
        EditModel::picturesDifferInSize(*env_.list) &&
        (EditModel::hasEnabledEntry(aAddTexts) || EditModel::hasEnabledEntry(aAddImages))) {
        QString hint = LangDialogApplyToAll;
        // The language text's "%s" markers become line breaks.
        hint.replace(QLatin1String("%s"), QStringLiteral("\n\r\n\r"));
        env_.prompts->show(hint, Prompts::Icon::Warning, Prompts::Buttons::Ok);
    }
    // beEdited tells storeItem whether the entry carries edits that need a rendered copy.
    EditModel::storeItem(dialogState(), beEdited, *item);
    // The rendering looks at the item's own edits, so a plain picture shown
    // after an edited one points at its own file again.
    if (env_.renderItem) env_.renderItem(*item, EditImageID, source_);
    // closing is handed to the worker, so OK closes only after it finishes.
    if (groups) startApplyToAll(closing);
}

void TfrmEdit::startApplyToAll(bool closeWindow) {
    const PMyRec item = env_.list->at(EditImageID);
    waitPanel->show();
    // Every control that could reopen, close or change the list is disabled until applyToAllDone.
    btnCancel->setEnabled(false);
    btnPre->setEnabled(false);
    btnNext->setEnabled(false);
    btnApplyToAll->setEnabled(false);
    btnApplication->setEnabled(false);
    btnOk->setEnabled(false);
    PageControl1->setEnabled(false);
    spSkinGauge1->setValue(0);

    // The source is a snapshot of the entry and its composed strings, taken after storeItem, so
    // later control changes do not reach the worker.
    ApplyAllSource source{*item, aAddTexts, aAddImages};
    TApplyToAll::Hooks hooks;
    // Each entry the worker changes is rendered from its own original picture, not from this
    // entry's source_.
    hooks.redraw = [this](int index, PMyRec rec) {
        if (!env_.renderItem || !rec) return;
        const QImage picture = env_.loadSource ? env_.loadSource(*rec) : QImage();
        env_.renderItem(*rec, index, picture);
    };
    hooks.progress = [this](int value, int maximum) {
        // The maximum is at least 1, because a bar whose maximum and minimum are both 0 shows a
        // busy animation instead of progress.
        spSkinGauge1->setMaximum(qMax(1, maximum));
        spSkinGauge1->setValue(value);
    };
    applyAll_ = std::make_unique<TApplyToAll>(*env_.list, source, applyAllGroups(), closeWindow, hooks);
    // Queued, so applyToAllDone runs from the dialog's event loop after the signal has been
    // delivered, not inside the emitting call.
    connect(applyAll_.get(), &TApplyToAll::finished, this, [this](bool close) { applyToAllDone(close); },
            Qt::QueuedConnection);
    applyAll_->start();
}

void TfrmEdit::applyToAllDone(bool closeWindow) {
    // All group checks are cleared, so the next Apply stores only the current entry.
    for (QAction* a : applyAllMenu->actions()) a->setChecked(false);
    // The worker's thread has ended; the object goes once this signal is through.
    applyAll_.release()->deleteLater();
    // With the close flag the dialog is accepted and none of the controls are restored.
    if (closeWindow) {
        accept();
        return;
    }
    waitPanel->hide();
    btnCancel->setEnabled(true);
    btnOk->setEnabled(true);
    btnApplication->setEnabled(false);
    PageControl1->setEnabled(true);
    int pictures = 0;
    for (int i = 0; i < env_.list->count(); ++i) pictures += env_.list->at(i)->isVideo ? 0 : 1;
    // Navigation is restored by the same rule as in openItem: at least two pictures.
    for (QPushButton* b : {btnPre, btnNext, btnApplyToAll}) b->setEnabled(pictures > 1);
}

void TfrmEdit::btnOkClick() {
    // Disabled against a second click, and it stays disabled while a worker runs.
    btnOk->setEnabled(false);
    // Stores only when there are unsaved changes; otherwise OK just closes.
    if (btnApplication->isEnabled()) storeCurrent(true);
    // applyToAllDone accepts the dialog once the worker has finished.
    if (applyToAllRunning()) return;  // closes when the worker is done
    accept();
}

void TfrmEdit::moveTo(bool forward) {
    if (applyToAllRunning()) return;
    QPushButton* button = forward ? btnNext : btnPre;
    // Disabled against repeated clicks while the save question is open.
    button->setEnabled(false);
    // Set before the question, so storing and openItem mark nothing as changed.
    isBeingProNexted = true;
    if (btnApplication->isEnabled() && env_.prompts &&
        env_.prompts->show(LangDialogSaveChanged, Prompts::Icon::Confirmation, Prompts::Buttons::YesNo) ==
            Prompts::Answer::Yes)
        ApplicationToCur();
    // neighbourPicture gives -1 when there is no other picture in that direction, and the dialog
    // then stays on the current entry.
    const int next = env_.list ? EditModel::neighbourPicture(*env_.list, EditImageID, forward) : -1;
    if (next >= 0) openItem(next);
    // The neighbour starts with nothing to apply, whether or not the user saved.
    btnApplication->setEnabled(false);
    isBeingProNexted = false;
    button->setEnabled(true);
}

// Edits an overlay record in a one-entry temporary list. env is taken by copy, so the changes here
// do not reach the caller's environment. The dialog holds a pointer to the local list only during
// this call. The record is written back, and true returned, only when the dialog is accepted.
bool TfrmEdit::editOverlays(OverlayEdit& record, int id, Environment env, QWidget* parent,
                            const std::function<void(TfrmEdit&)>& run) {
    MyRecList list;
    const PMyRec rec = list.append();
    rec->Id = QStringLiteral("Other%1").arg(id);
    rec->OriginalImageFileName = record.OriginalImageFileName;
    // The working file is the original itself, since no rendered copy is made for overlays.
    rec->ImageFileName = record.OriginalImageFileName;
    rec->AddTexts = record.AddTexts;
    rec->hasAddText = AddedItems::hasEnabled(record.AddTexts);
    rec->AddImages = record.AddImages;
    rec->hasAddImage = AddedItems::hasEnabled(record.AddImages);
    rec->AddEdgeImage = record.AddEdgeImage;
    rec->EnableEdge = record.EnableEdge;
    env.list = &list;
    env.otherEdited = true;
    env.otherId = id;
    env.renderItem = nullptr;  // these pictures get no rendered copy
    // The caller's loader is kept; otherwise the original is read from its file.
    if (!env.loadSource)
        env.loadSource = [](const TMyRec& r) {
            QImage picture;
            GetBitmap(picture, r.OriginalImageFileName);
            return picture;
        };
    TfrmEdit dialog(env, parent);
    dialog.openItem(0);
    // A supplied runner replaces exec, and the result is read from the dialog afterwards either
    // way.
    if (run) run(dialog);
    else dialog.exec();
    if (dialog.result() != QDialog::Accepted) return false;
    // Only the overlay fields are copied back; the entry's other fields are discarded with the
    // list.
    record.AddTexts = rec->AddTexts;
    record.AddImages = rec->AddImages;
    record.AddEdgeImage = rec->AddEdgeImage;
    record.EnableEdge = rec->EnableEdge;
    return true;
}

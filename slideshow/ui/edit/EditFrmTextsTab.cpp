/*
 * Builds and drives the texts tab of the edit dialog, keeping the list of added texts, the
 * selected text's controls and the stored text string in step. GetAddTextParms loads a stored
 * string into textRows_, which fills the list and, for the first checked row, the controls. Edits
 * in the controls go through textControlChanged into the selected row's caption and body.
 * textsChanged then recomposes aAddTexts from all rows, redraws the preview and marks the dialog
 * changed. The shared isChangeList flag is raised while code refills the list so the list's own
 * signals are ignored, and the two colours live in textColour_, written only through
 * setColourButton.
 */
#include "slideshow/ui/edit/EditFrm.h"

#include "slideshow/project/Colours.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/edit/EditFrmShared.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// The texts tab: the added texts' list, the selected text's controls and its colours.

namespace {

// Field defaults of AddedText with only the placeholder text set, used when no row is selected or
// a body yields no text.
AddedItems::AddedText defaultText() {
    AddedItems::AddedText t;
    t.text = LangMainInputText;
    return t;
}

// Parses a single row body by giving dialogTexts a one-entry string made of a fixed prefix and the
// body. When nothing parses, value(0, …) hands back defaultText rather than an empty text.
AddedItems::AddedText textOfBody(const QString& body) {
    return AddedItems::dialogTexts(QStringLiteral("|%|1&") + body).value(0, defaultText());
}

}  // namespace

using edit_dialog::intSpinner;
using edit_dialog::kPositionLimit;
using edit_dialog::namedButton;

// Creates every control of the tab with its starting value, lays them out on a seven-column grid
// with the list in the last column, and wires their signals. The widget pointers stored here are
// the ones every other method of this tab reads and writes.
QWidget* TfrmEdit::buildTextTab() {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    edtAddText = new QLineEdit(LangMainInputText, tab);
    edtAddText->setObjectName(QStringLiteral("edtAddText"));
    seAddTextLeft = intSpinner(tab, -kPositionLimit, kPositionLimit, 10, "seAddTextLeft");
    seAddTextTop = intSpinner(tab, -kPositionLimit, kPositionLimit, 10, "seAddTextTop");
    comboFontName = new QComboBox(tab);
    comboFontName->setObjectName(QStringLiteral("comboFontName"));
    // A non-empty env_.fonts replaces the installed families, and in either case names containing
    // '@' are left out of the list.
    const QStringList fonts = env_.fonts.isEmpty() ? QFontDatabase::families() : env_.fonts;
    for (const QString& f : fonts)
        if (!f.contains(QLatin1Char('@'))) comboFontName->addItem(f);
    // Texts whose font is not installed keep the list's choice: the interface's
    // font (it shows Japanese) rather than whatever family sorts first.
    const int uiFont = comboFontName->findText(QApplication::font().family(), Qt::MatchFixedString);
    if (uiFont >= 0) comboFontName->setCurrentIndex(uiFont);
    combFontStyle = new QComboBox(tab);
    combFontStyle->addItems({LangLRCStyle1, LangLRCStyle2, LangLRCStyle3, LangLRCStyle4});
    // The second of the four styles is preselected, and fillTextControls later bounds stored
    // styles to the same 0..3.
    combFontStyle->setCurrentIndex(1);
    // The size range 5..999 is the same one nextTextPlace clamps its suggested size into.
    edtFontSize = intSpinner(tab, 5, 999, 30, "edtFontSize");
    FontfColor = namedButton(QString(), tab, "FontfColor");
    FonttColor = namedButton(QString(), tab, "FonttColor");
    // Starting colours are in the packed form setColourButton takes, red in the low byte and blue
    // in the high one as pickColour builds it. These calls also seed textColour_.
    setColourButton(FontfColor, 16777215);
    setColourButton(FonttColor, 255);
    cmbDirection = new QComboBox(tab);
    cmbDirection->addItems({LangLRCGD1, LangLRCGD2, LangLRCGD3, LangLRCGD4});
    cmbDirection->setFixedWidth(90);
    edtFontShadowCount = intSpinner(tab, 0, 150, 2, "edtFontShadowCount");
    sEAlphaBlendValue1 = intSpinner(tab, 0, 100, 100, "sEAlphaBlendValue1");
    chlbAddText = new QListWidget(tab);
    chlbAddText->setObjectName(QStringLiteral("chlbAddText"));
    btnAddText = namedButton(LangEditfrmAddText, tab, "btnAddText");
    btnDeleteText = namedButton(LangEditfrmDelete, tab, "btnDeleteText");
    btnTextUp = namedButton(LangEditfrmUp, tab, "btnTextUp");
    btnTextDown = namedButton(LangEditfrmDown, tab, "btnTextDown");
    // Delete, up and down need a selected row, and updateTextButtons turns them on once one
    // exists.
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
        // Text with line breaks is replaced by its cleaned form, and that setText emits
        // textChanged again. The second pass does the enabling and the row update, so returning
        // here keeps them from running twice.
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
            edtAddText->setText(AddedItems::cleanText(text));  // comes back here once more
            return;
        }
        // Add is enabled for any non-empty text, though addTextClick also trims and ignores text
        // that is only blanks.
        btnAddText->setEnabled(!text.isEmpty());
        textControlChanged();
    });
    // Every value control reports through textControlChanged, which writes only when a row is
    // selected.
    for (ClampingSpinBox* s : {seAddTextLeft, seAddTextTop, edtFontSize, edtFontShadowCount, sEAlphaBlendValue1})
        connect(s, &QSpinBox::valueChanged, this, [this] { textControlChanged(); });
    for (QComboBox* c : {comboFontName, combFontStyle, cmbDirection})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { textControlChanged(); });
    connect(FontfColor, &QPushButton::clicked, this, [this] { pickColour(FontfColor); });
    connect(FonttColor, &QPushButton::clicked, this, [this] { pickColour(FonttColor); });
    // currentRowChanged also fires when fillTextRows clears and refills the list, and isChangeList
    // keeps those programmatic changes from reloading the controls.
    connect(chlbAddText, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!isChangeList) selectTextRow(row);
    });
    // This fires for a tick in a row's box, but also for setCheckState and setText done by code,
    // hence the early return while isChangeList is set. A user's tick updates only that row's
    // checked state and recomposes the string.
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

// Entry point for a stored text string. All of the loading runs with isChangeList set, and the
// first checked row becomes the selection. With a negative row the list has no current row and the
// controls show defaultText. The buttons are updated only after the flag is lowered.
void TfrmEdit::GetAddTextParms(const QString& texts) {
    aAddTexts = texts;
    isChangeList = true;
    textRows_.readTexts(texts);
    selTextRow_ = textRows_.firstChecked();
    fillTextRows();
    fillTextControls(selTextRow_ >= 0 ? textOfBody(textRows_.at(selTextRow_).body) : defaultText());
    isChangeList = false;
    updateTextButtons();
}

// Rebuilds the list items from textRows_, each user-checkable with its stored tick, then reselects
// selTextRow_. A value of -1 leaves no row current.
void TfrmEdit::fillTextRows() {
    // The flag is saved and restored rather than cleared, so a call made while a caller such as
    // GetAddTextParms already holds it leaves it raised.
    const bool was = isChangeList;
    isChangeList = true;
    chlbAddText->clear();
    for (int r = 0; r < textRows_.count(); ++r) {
        auto* row = new QListWidgetItem(textRows_.at(r).caption, chlbAddText);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(textRows_.at(r).checked ? Qt::Checked : Qt::Unchecked);
    }
    chlbAddText->setCurrentRow(selTextRow_);
    isChangeList = was;
}

// Copies one text's fields into the controls, with the same save-and-restore of isChangeList as
// fillTextRows.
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
    // Style and direction are bounded to 0..3, the four entries each combo holds, so a stored 7
    // shows as the last entry.
    combFontStyle->setCurrentIndex(qBound(0, t.style, 3));
    cmbDirection->setCurrentIndex(qBound(0, t.direction, 3));
    sEAlphaBlendValue1->setValue(t.alpha);
    isChangeList = was;
}

// The inverse of fillTextControls. Colours come from textColour_, because the buttons carry them
// only in their style sheets.
AddedItems::AddedText TfrmEdit::textFromControls() const {
    AddedItems::AddedText t;
    t.text = edtAddText->text();
    t.left = seAddTextLeft->value();
    t.top = seAddTextTop->value();
    t.font = comboFontName->currentText();
    t.size = edtFontSize->value();
    t.stroke = edtFontShadowCount->value();
    t.startColour = textColour_[0];
    t.endColour = textColour_[1];
    t.style = combFontStyle->currentIndex();
    t.direction = cmbDirection->currentIndex();
    t.alpha = sEAlphaBlendValue1->value();
    return t;
}

// Runs after each control change. It returns when rebuilding is not allowed or no row is selected.
// Otherwise it rewrites that row's caption and body from the controls and recomposes the string.
void TfrmEdit::textControlChanged() {
    if (!rebuildAllowed() || selTextRow_ < 0) return;
    const AddedItems::AddedText t = textFromControls();
    textRows_.setRow(selTextRow_, t.text, AddedItems::textBody(t));
    // The caption is changed under isChangeList because an item's setText emits itemChanged, whose
    // handler would otherwise also rewrite the checked state and recompose a second time.
    if (QListWidgetItem* row = chlbAddText->item(selTextRow_)) {
        const bool was = isChangeList;
        isChangeList = true;
        row->setText(t.text);
        isChangeList = was;
    }
    textsChanged(true);
}

// aAddTexts is always recomposed from textRows_, so it follows every list change. Only the redraw
// depends on the caller.
void TfrmEdit::textsChanged(bool redraw) {
    aAddTexts = textRows_.compose();
    if (redraw) redrawPreview();
    markChange();
}

// A row outside the list, such as -1 after the list is cleared, leaves the controls as they are,
// but the preview and buttons are still refreshed.
void TfrmEdit::selectTextRow(int row) {
    selTextRow_ = row;
    if (row >= 0 && row < textRows_.count()) fillTextControls(textOfBody(textRows_.at(row).body));
    redrawPreview();
    updateTextButtons();
}

// The position and size advance before the blank-text check, so a click with empty text still
// moves the suggestion on. For an 800x600 picture with left and top at 10, the controls become 50,
// 40 and size 48.
void TfrmEdit::addTextClick() {
    // The next text goes a little further right and down, sized to the picture.
    const EditModel::NextText next =
        EditModel::nextTextPlace(seAddTextLeft->value(), seAddTextTop->value(), source_.size());
    isChangeList = true;
    seAddTextLeft->setValue(next.left);
    seAddTextTop->setValue(next.top);
    edtFontSize->setValue(next.size);
    isChangeList = false;
    const QString text = edtAddText->text().trimmed();
    if (text.isEmpty()) return;
    AddedItems::AddedText t = textFromControls();
    t.text = text;
    // The new text goes to the top and becomes row 0. While isBeingProNexted the redraw is
    // skipped, but aAddTexts is still recomposed.
    textRows_.insertTop(text, AddedItems::textBody(t));
    selTextRow_ = 0;
    fillTextRows();
    updateTextButtons();
    textsChanged(!isBeingProNexted);
}

void TfrmEdit::deleteText() {
    if (selTextRow_ < 0) return;
    textRows_.remove(selTextRow_);
    // After removal nothing is selected, so the controls keep the deleted text's values until
    // another row is chosen. An emptied list gets the placeholder text back.
    selTextRow_ = -1;
    fillTextRows();
    if (textRows_.count() == 0) {
        isChangeList = true;
        edtAddText->setText(LangMainInputText);
        isChangeList = false;
    }
    updateTextButtons();
    textsChanged(true);
}

void TfrmEdit::moveText(int delta) {
    // swap refuses when either row is missing, and then nothing changes. Otherwise the selection
    // follows the moved text: with row 2 selected, delta -1 swaps rows 2 and 1 and selects 1.
    if (!textRows_.swap(selTextRow_, selTextRow_ + delta)) return;
    selTextRow_ += delta;
    fillTextRows();
    updateTextButtons();
    textsChanged(true);
}

// With three rows, selection 0 enables down only, selection 2 enables up only, and -1 enables
// neither and keeps delete off.
void TfrmEdit::updateTextButtons() {
    const int n = textRows_.count();
    btnTextUp->setEnabled(n >= 2 && selTextRow_ > 0);
    btnTextDown->setEnabled(selTextRow_ >= 0 && selTextRow_ < n - 1);
    btnDeleteText->setEnabled(selTextRow_ >= 0);
    btnAddText->setEnabled(!edtAddText->text().isEmpty());
}

// The button picks the slot: FonttColor writes textColour_[1] and any other button writes [0]. The
// button then shows the colour as its background and its hex name as its hint.
void TfrmEdit::setColourButton(QPushButton* b, int bbggrr) {
    textColour_[b == FonttColor ? 1 : 0] = bbggrr;
    const QColor c = Colours::fromBBGGRR(bbggrr);
    b->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
    b->setToolTip(c.name());
}

void TfrmEdit::pickColour(QPushButton* b) {
    const QColor now = Colours::fromBBGGRR(textColour_[b == FonttColor ? 1 : 0]);
    // When env_.chooseColour is set it replaces the standard dialog. An invalid colour, as
    // returned on cancel, leaves everything unchanged.
    const QColor chosen = env_.chooseColour ? env_.chooseColour(now) : QColorDialog::getColor(now, this);
    if (!chosen.isValid()) return;
    // Repacks with red lowest, so red 0x12, green 0x34 and blue 0x56 give 0x563412.
    // textControlChanged then stores it in the selected row.
    setColourButton(b, chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    textControlChanged();
}

/*
 * Builds the lyrics dialog and moves one song's two styles between its controls and the lrc_ and
 * ksc_ copies: showStyles fills the controls and readControls reads them back. The full lyrics
 * path lives in the file field's tooltip. setLyricsFile puts it there, and fileChanged derives
 * from it the mode, the OK state and which style group shows. btnOKClick stores the styles only
 * after the file passes its check, and result() hands everything to the caller.
 */
#include "slideshow/ui/LRCUnit.h"

#include "slideshow/project/Language.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace lyrics_dialog;

TLRCFrm::TLRCFrm(const LrcStyle& lrc, const KscStyle& ksc, const QString& outputWidthText, const QStringList& fonts,
                 QWidget* parent)
    : QDialog(parent), rate_(WidthRate(outputWidthText)), lrc_(lrc), ksc_(ksc) {
    setWindowTitle(LangToolBarLRCSet);
    QStringList names;
    for (const QString& f : fonts)
        if (!f.contains(QLatin1Char('@'))) names << f;  // vertical-writing fonts
    // fontLines_ keeps every family, one per line, including the '@' ones left out of the two
    // boxes, and it only feeds ResetStyle.
    fontLines_ = fonts.join(QLatin1Char('\n'));

    auto* top = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    edtLRCFile = new QLineEdit(this);
    edtLRCFile->setReadOnly(true);
    auto* btnAddLRC = new QPushButton(QStringLiteral("..."), this);
    btnDelete = new QPushButton(QStringLiteral("X"), this);
    btnDelete->setEnabled(false);
    fileRow->addWidget(edtLRCFile);
    fileRow->addWidget(btnAddLRC);
    fileRow->addWidget(btnDelete);
    top->addLayout(fileRow);

    auto spin = [this](int lo, int hi) {
        auto* s = new QSpinBox(this);
        s->setRange(lo, hi);
        return s;
    };
    gbText = new QGroupBox(this);
    auto* lf = new QFormLayout(gbText);
    comboFontName = new QComboBox(gbText);
    comboFontName->addItems(names);
    cboStyle = new QComboBox(gbText);
    cboStyle->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    edtSize = spin(5, 999);
    cboLocation = new QComboBox(gbText);
    // There are nine positions, shown as 1 to 9 and stored as the index 0 to 8.
    for (int i = 0; i < 9; ++i) cboLocation->addItem(QString::number(i + 1));
    sEAlphaBlendValue0 = spin(0, 100);
    edtPixels = spin(0, 20);
    lf->addRow(comboFontName);
    lf->addRow(cboStyle);
    lf->addRow(edtSize);
    lf->addRow(cboLocation);
    lf->addRow(sEAlphaBlendValue0);
    lf->addRow(edtPixels);
    top->addWidget(gbText);

    gbKSCText = new QGroupBox(this);
    auto* kf = new QFormLayout(gbKSCText);
    cboKSCFontName = new QComboBox(gbKSCText);
    cboKSCFontName->addItems(names);
    cboKSCStyle = new QComboBox(gbKSCText);
    cboKSCStyle->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    edtKSCSize = spin(5, 999);
    sEAlphaBlendValue1 = spin(0, 100);
    edtKscPixels = spin(0, 20);
    kf->addRow(cboKSCFontName);
    kf->addRow(cboKSCStyle);
    kf->addRow(edtKSCSize);
    kf->addRow(sEAlphaBlendValue1);
    kf->addRow(edtKscPixels);
    top->addWidget(gbKSCText);
    gbKSCText->hide();

    auto* buttons = new QHBoxLayout;
    auto* btnReset = new QPushButton(this);
    btnOK = new QPushButton(LangMainOK, this);
    btnOK->setEnabled(false);
    auto* btnCancel = new QPushButton(LangMainCancel, this);
    buttons->addWidget(btnReset);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);

    connect(btnAddLRC, &QPushButton::clicked, this, [this] { btnAddLRCClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOKClick()) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A size the user types replaces the scaled value the field was filled with.
    connect(edtSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!filling_) lineSize_ = v;
    });
    connect(edtKSCSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!filling_) kscSize_ = v;
    });
    showStyles();
}

void TLRCFrm::showStyles() {
    // filling_ is set before any setValue so the valueChanged handlers keep the unrounded scaled
    // size. For example, if ShownSize gives 23.6, the field shows 24 but lineSize_ stays 23.6, so
    // an untouched field hands StoredSize 23.6 back.
    filling_ = true;
    auto font = [](QComboBox* box, const QString& name) {
        const int i = box->findText(name);
        if (i >= 0) box->setCurrentIndex(i);
    };
    font(comboFontName, lrc_.Name);
    cboStyle->setCurrentIndex(lrc_.Style);
    lineSize_ = ShownSize(lrc_.Size, rate_);
    // The field holds whole numbers, so it shows the rounded size, and the spin box clamps it to
    // 5..999.
    edtSize->setValue(qRound(lineSize_));
    cboLocation->setCurrentIndex(lrc_.Position);
    sEAlphaBlendValue0->setValue(lrc_.AlphaValue);
    edtPixels->setValue(lrc_.Shadow);
    font(cboKSCFontName, ksc_.Name);
    cboKSCStyle->setCurrentIndex(ksc_.Style);
    kscSize_ = ShownSize(ksc_.Size, rate_);
    edtKSCSize->setValue(qRound(kscSize_));
    sEAlphaBlendValue1->setValue(ksc_.AlphaValue);
    edtKscPixels->setValue(ksc_.Shadow);
    filling_ = false;
}

void TLRCFrm::readControls() {
    // With no row chosen, as when the font list is empty, the stored name is kept.
    if (comboFontName->currentIndex() >= 0) lrc_.Name = comboFontName->currentText();
    lrc_.Style = cboStyle->currentIndex();
    // The kept size is used rather than the field, so an untouched size goes back unchanged.
    lrc_.Size = StoredSize(lineSize_, rate_);
    lrc_.Position = cboLocation->currentIndex();
    lrc_.AlphaValue = uint8_t(sEAlphaBlendValue0->value());
    lrc_.Shadow = edtPixels->value();
    if (cboKSCFontName->currentIndex() >= 0) ksc_.Name = cboKSCFontName->currentText();
    ksc_.Style = cboKSCStyle->currentIndex();
    ksc_.Size = StoredSize(kscSize_, rate_);
    ksc_.AlphaValue = uint8_t(sEAlphaBlendValue1->value());
    ksc_.Shadow = edtKscPixels->value();
}

void TLRCFrm::setLyricsFile(const QString& path) {
    edtLRCFile->setToolTip(path);
    // The full path goes to the tooltip, which the rest of the dialog reads; the field shows only
    // the file name, and an empty path clears both.
    edtLRCFile->setText(path.isEmpty() ? QString() : QFileInfo(path).fileName());
    fileChanged();
}

void TLRCFrm::fileChanged() {
    if (projectModified) projectModified();
    const QString path = edtLRCFile->toolTip();
    btnDelete->setEnabled(!path.isEmpty());
    // KindOfFile gets the current mode along with the path and returns the new mode and whether OK
    // may be pressed.
    const FileKind kind = KindOfFile(path, LyricsMode);
    LyricsMode = kind.mode;
    btnOK->setEnabled(kind.okEnabled);
    gbText->setVisible(LyricsMode != KaraokeMode);
    gbKSCText->setVisible(LyricsMode == KaraokeMode);
}

void TLRCFrm::btnAddLRCClick() {
    const QString path = chooseFile ? chooseFile() : QString();
    // With no chooser, or a cancelled choice, the file and mode stay as they were.
    if (path.isEmpty()) return;
    setLyricsFile(path);
}

void TLRCFrm::btnDeleteClick() {
    setLyricsFile(QString());
    // Removing the file can always be confirmed, whatever fileChanged decided for the empty path.
    btnOK->setEnabled(true);
}

void TLRCFrm::btnResetClick() {
    // Both groups are saved into lrc_ and ksc_ first, because showStyles refills both and would
    // drop unsaved edits in the group not being reset.
    readControls();
    // Only the style of the current mode is reset, using the full font list.
    if (LyricsMode == KaraokeMode)
        ResetStyle(ksc_, fontLines_);
    else
        ResetStyle(lrc_, fontLines_);
    showStyles();
}

void TLRCFrm::applyLinePreset(int preset) { ApplyPreset(lrc_, preset); }
void TLRCFrm::applyKaraokePreset(int preset) { ApplyPreset(ksc_, preset); }

bool TLRCFrm::btnOKClick() {
    const QString path = edtLRCFile->toolTip().trimmed();
    // The file is checked only when there is one and its mode is known, and the check also gets
    // the audio length.
    if (!path.isEmpty() && LyricsMode != UnknownMode && !CheckLyricsFile(path, LyricsMode, AudioFileDuration).ok) {
        QMessageBox::warning(this, windowTitle(), LangDialogErrorLRC);
        return false;
    }
    readControls();
    accepted_ = true;
    return true;
}

DialogResult TLRCFrm::result() const {
    DialogResult r;
    r.fileName = edtLRCFile->toolTip();
    r.mode = LyricsMode;
    r.audioDelayTime = AudioDelayTime;
    r.lrc = lrc_;
    r.ksc = ksc_;
    return r;
}

/*
 * The lyrics settings dialog: it picks a lyrics file, edits the line and karaoke lyric styles,
 * sets the lyrics' offset against the song, and draws the result on a sample picture that follows
 * the song's playback or the slider. The constructor builds the controls and fills them from lrc_
 * and ksc_ through showStyles. Every control change goes to styleChanged, which redraws through
 * UpdateLyricsPreview; that method reads the controls back into lrc_ and ksc_ first, so those two
 * always follow what is shown. The full file path lives in edtLRCFile's tool tip. The first show
 * reads the song fields and loads the preview; before it, fileChanged does not reload.
 */
#include "slideshow/ui/lyrics/LRCUnit.h"

#include "common/MyloadFile.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Services.h"
#include "platform/player/AudioPlayer.h"
#include "platform/ui/ButtonCaptions.h"
#include "platform/ui/ClampingSpinBox.h"
#include "slideshow/project/Colours.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace lyrics_dialog;

namespace {

// A swatch icon: the rim colour fills the whole pixmap, and a top-to-bottom gradient from `from`
// to `to` covers all but a 3-pixel border. A 28 x 20 icon gets a 22 x 14 gradient at (3, 3).
QIcon swatch(int from, int to, int rim, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Colours::fromBBGGRR(rim));
    QPainter p(&pixmap);
    const QRect inner = pixmap.rect().adjusted(3, 3, -3, -3);
    QLinearGradient g(inner.topLeft(), inner.bottomLeft());
    g.setColorAt(0, Colours::fromBBGGRR(from));
    g.setColorAt(1, Colours::fromBBGGRR(to));
    p.fillRect(inner, g);
    return QIcon(pixmap);
}

// Line presets: the fill's gradient in its outline. Karaoke presets: the sung
// colours above the unsung ones, each in its outline.
QIcon karaokeSwatch(const KaraokePreset& k, QSize size) {
    // The pixmap is not filled first: the two halves cover it. The lower half takes height - half
    // rows, so an odd height loses no row; 24 gives 12 and 12, and 25 gives 12 and 13.
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    const int half = size.height() / 2;
    p.drawPixmap(0, 0, swatch(k.AfterfColor, k.AftertColor, k.AfterShadowColor, QSize(size.width(), half)).pixmap(
                           QSize(size.width(), half)));
    p.drawPixmap(0, half,
                 swatch(k.fColor, k.tColor, k.ShadowColor, QSize(size.width(), size.height() - half))
                     .pixmap(QSize(size.width(), size.height() - half)));
    return QIcon(pixmap);
}

// The frame the export draws on; unknown, a 16:9 frame of the width, so
// that the picture keeps the sizes' scale.
QSize previewFrame(const QString& widthText, QSize frame) {
    // A known frame is returned as it is. Otherwise the height is width * 9 / 16 in whole pixels:
    // a width of 1280 gives 720, and 1000 gives 562.
    if (!frame.isEmpty()) return frame;
    const double rate = WidthRate(widthText);
    const int width = qRound(rate * SampleWidth);
    return QSize(width, width * 9 / 16);
}

}  // namespace

// A small button showing one BBGGRR colour as its icon. A click asks the choose hook when it is
// set, else the colour dialog. A cancelled choice gives an invalid colour and changes nothing, so
// changed runs only after a real pick.
LyricColourButton::LyricColourButton(QWidget* parent) : QPushButton(parent) {
    setFixedSize(48, 22);
    setIconSize(QSize(40, 14));
    setColour(0);
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor now = Colours::fromBBGGRR(colour_);
        const QColor picked = choose ? choose(now) : QColorDialog::getColor(now, window());
        if (!picked.isValid()) return;
        setColour(Colours::toBBGGRR(picked));
        if (changed) changed();
    });
}

// Only the low 24 bits are kept, so 0x01FF0000 is stored as 0xFF0000. The icon is redrawn at the
// current icon size.
void LyricColourButton::setColour(int bbggrr) {
    colour_ = bbggrr & 0xFFFFFF;
    QPixmap pixmap(iconSize());
    pixmap.fill(Colours::fromBBGGRR(colour_));
    setIcon(QIcon(pixmap));
}

// rate_ turns stored lyric sizes into the sizes shown in the spinners and back (ShownSize and
// StoredSize). preview_ draws on the export frame, or on a 16:9 frame from the width when the
// frame is empty.
TLRCFrm::TLRCFrm(const LrcStyle& lrc, const KscStyle& ksc, const QString& outputWidthText,
                 QSize outputFrame, const QStringList& fonts, QWidget* parent)
    : QDialog(parent),
      rate_(WidthRate(outputWidthText)),
      lrc_(lrc),
      ksc_(ksc),
      preview_(previewFrame(outputWidthText, outputFrame)),
      player_(std::make_unique<AudioPlayer>()) {
    setWindowTitle(LangToolBarLRCSet);
    QStringList names;
    for (const QString& f : fonts)
        if (!f.contains(QLatin1Char('@'))) names << f;  // vertical-writing fonts
    // fontLines_ keeps every font, including the '@' ones the combo boxes leave out; ResetStyle
    // receives this list.
    fontLines_ = fonts.join(QLatin1Char('\n'));
    preview_.idleLineText = LangLRCExample;
    preview_.idleUpperText = QStringLiteral("TavorinFelvora");
    preview_.idleLowerText = LangLRCKaraoke;

    auto* top = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(LangListColumns13 + QStringLiteral(" : "), this));
    // Only the file name shows here. setLyricsFile keeps the full path in the tool tip, and every
    // method that needs the path reads it from there.
    edtLRCFile = new QLineEdit(this);
    edtLRCFile->setReadOnly(true);
    btnAddLRC = new QPushButton(LangLRCBrowse, this);
    btnDelete = new QPushButton(LangLRCRemove, this);
    // Enabled by fileChanged once a path is set.
    btnDelete->setEnabled(false);
    btnMakeLyrics = new QPushButton(LangLRCMake, this);
    fileRow->addWidget(edtLRCFile, 1);
    fileRow->addWidget(btnAddLRC);
    fileRow->addWidget(btnDelete);
    fileRow->addWidget(btnMakeLyrics);
    top->addLayout(fileRow);
    lblMusicFile = new QLabel(this);
    top->addWidget(lblMusicFile);

    auto* middle = new QHBoxLayout;
    top->addLayout(middle);

    // The sample picture and the player under it.
    gbLRCExample = new QGroupBox(LangLRCLRCExample, this);
    auto* ex = new QVBoxLayout(gbLRCExample);
    gbExample = new QGroupBox(LangLRCTextExample, gbLRCExample);
    auto* picture = new QVBoxLayout(gbExample);
    Image1 = new QLabel(gbExample);
    // The label has the exact size of the picture the preview renders, so the pixmap is shown
    // without scaling.
    Image1->setFixedSize(preview_.pictureSize());
    picture->addWidget(Image1);
    ex->addWidget(gbExample);
    auto* playRow = new QHBoxLayout;
    btnPlay = new QPushButton(LangLRCPreview, gbLRCExample);
    // Its caption turns to the stop caption while the song plays: as wide as the wider of
    // the two, the slider beside it stays under the mouse.
    btnPlay->setFixedWidth(WidestCaptionWidth(btnPlay, {LangLRCPreview, LangLRCStop}));
    // The slider counts milliseconds of the song; a page step is 5 seconds. Its maximum is set on
    // the first show, from the song's duration.
    trcPreview = new QSlider(Qt::Horizontal, gbLRCExample);
    trcPreview->setSingleStep(1);
    trcPreview->setPageStep(5000);
    lblAudioTimeStr = new QLabel(QStringLiteral("00:00 / 00:00"), gbLRCExample);
    playRow->addWidget(btnPlay);
    playRow->addWidget(trcPreview, 1);
    playRow->addWidget(lblAudioTimeStr);
    ex->addLayout(playRow);
    auto* syncRow = new QHBoxLayout;
    syncRow->addWidget(new QLabel(LangLRCLyricsSyc, gbLRCExample));
    // Each sync button moves the offset by OffsetSteps[step]; the four buttons use indexes 0 to 3
    // in the order they appear.
    auto offsetButton = [this, gbox = gbLRCExample, syncRow](const char* caption, const QString& hint, int step) {
        auto* b = new QToolButton(gbox);
        b->setText(QString::fromLatin1(caption));
        b->setToolTip(hint);
        syncRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, step] { moveOffset(OffsetSteps[step]); });
        return b;
    };
    btnBack1 = offsetButton("<<", LangLRCBack1, 0);
    btnBack01 = offsetButton("<", LangLRCBack01, 1);
    btnForward01 = offsetButton(">", LangLRCForward01, 2);
    btnForward1 = offsetButton(">>", LangLRCForward1, 3);
    syncRow->addStretch();
    ex->addLayout(syncRow);
    middle->addWidget(gbLRCExample, 0, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    middle->addLayout(right, 1);
    auto spin = [](QWidget* owner, int lo, int hi) {
        auto* s = new ClampingSpinBox(owner);  // typed values outside the range are clamped into it
        s->setRange(lo, hi);
        return s;
    };
    auto styleList = [](QWidget* owner) {
        auto* c = new QComboBox(owner);
        c->addItems({LangLRCStyle1, LangLRCStyle2, LangLRCStyle3, LangLRCStyle4});
        return c;
    };
    auto directionList = [](QWidget* owner) {
        auto* c = new QComboBox(owner);
        c->addItems({LangLRCGD1, LangLRCGD2, LangLRCGD3, LangLRCGD4});
        return c;
    };
    auto outlineList = [](QWidget* owner) {
        auto* c = new QComboBox(owner);
        c->addItems({LangOutlineBlurred, LangOutlineSolid});
        return c;
    };
    // Every colour button goes through the dialog's chooseColour hook when it is set. Its changed
    // hook redraws through styleChanged.
    auto colour = [this](QWidget* owner) {
        auto* b = new LyricColourButton(owner);
        b->choose = [this](const QColor& c) {
            return chooseColour ? chooseColour(c) : QColorDialog::getColor(c, this);
        };
        b->changed = [this] { styleChanged(); };
        return b;
    };
    auto label = [](const QString& text, QWidget* owner) { return new QLabel(text, owner); };
    // The transparency field and its description span columns 1 to 3 of the group's grid.
    auto transparencyRow = [&](QGridLayout* g, int row, QSpinBox* field, QWidget* owner) {
        g->addWidget(label(LangEditfrmTransparency, owner), row, 0);
        auto* h = new QHBoxLayout;
        h->addWidget(field);
        h->addWidget(label(LangEditfrmDescription, owner));
        h->addStretch();
        g->addLayout(h, row, 1, 1, 3);
    };

    // Line lyrics.
    gbText = new QGroupBox(LangLRCText, this);
    auto* lg = new QGridLayout(gbText);
    comboFontName = new QComboBox(gbText);
    comboFontName->addItems(names);
    cboStyle = styleList(gbText);
    edtSize = spin(gbText, 5, 999);
    cboLocation = new QComboBox(gbText);
    cboLocation->addItems({LangLRCPos1, LangLRCPos2, LangLRCPos3, LangLRCPos4, LangLRCPos5, LangLRCPos6, LangLRCPos7,
                           LangLRCPos8, LangLRCPos9});
    sEAlphaBlendValue0 = spin(gbText, 0, 100);
    lg->addWidget(label(LangLRCFName, gbText), 0, 0);
    lg->addWidget(comboFontName, 0, 1, 1, 3);
    lg->addWidget(label(LangLRCFStyle, gbText), 1, 0);
    lg->addWidget(cboStyle, 1, 1);
    lg->addWidget(label(LangLRCFSize, gbText), 1, 2);
    lg->addWidget(edtSize, 1, 3);
    lg->addWidget(label(LangLRCFPos, gbText), 2, 0);
    lg->addWidget(cboLocation, 2, 1, 1, 3);
    transparencyRow(lg, 3, sEAlphaBlendValue0, gbText);
    right->addWidget(gbText);

    gbTextEffect = new QGroupBox(LangLRCTextEffects, this);
    auto* eg = new QGridLayout(gbTextEffect);
    spSkinColorButton1 = colour(gbTextEffect);
    spSkinColorButton2 = colour(gbTextEffect);
    cboDirection = directionList(gbTextEffect);
    edtPixels = spin(gbTextEffect, 0, 20);
    cmbTextStrokeMode1 = outlineList(gbTextEffect);
    spSkinColorButton9 = colour(gbTextEffect);
    eg->addWidget(label(LangLRCBeginCold, gbTextEffect), 0, 0);
    eg->addWidget(spSkinColorButton1, 0, 1);
    eg->addWidget(label(LangLRCEndColor, gbTextEffect), 0, 2);
    eg->addWidget(spSkinColorButton2, 0, 3);
    eg->addWidget(label(LangLRCGradientDirection, gbTextEffect), 1, 0);
    eg->addWidget(cboDirection, 1, 1, 1, 3);
    eg->addWidget(label(LangLRCTextStroke, gbTextEffect), 2, 0);
    auto* px = new QHBoxLayout;
    px->addWidget(edtPixels);
    px->addWidget(label(LangLRCPixels, gbTextEffect));
    eg->addLayout(px, 2, 1);
    eg->addWidget(label(LangOutline, gbTextEffect), 2, 2);
    eg->addWidget(cmbTextStrokeMode1, 2, 3);
    eg->addWidget(label(LangOutlineColor, gbTextEffect), 3, 0);
    eg->addWidget(spSkinColorButton9, 3, 1);
    eg->addWidget(label(LangLRCColorPreSet, gbTextEffect), 4, 0);
    auto* lp = new QGridLayout;
    // The line presets sit five to a row: preset 7 goes to row 1, column 2.
    for (int i = 0; i < int(LinePresets.size()); ++i) {
        auto* b = new QToolButton(gbTextEffect);
        b->setIconSize(QSize(28, 20));
        const LinePreset& p = LinePresets[size_t(i)];
        b->setIcon(swatch(p.fColor, p.tColor, p.ShadowColor, b->iconSize()));
        connect(b, &QToolButton::clicked, this, [this, i] { applyLinePreset(i); });
        lp->addWidget(b, i / 5, i % 5);
        linePresets << b;
    }
    eg->addLayout(lp, 4, 1, 2, 3);
    right->addWidget(gbTextEffect);

    // Karaoke lyrics.
    gbKSCText = new QGroupBox(LangLRCTextEffects, this);
    auto* kg = new QGridLayout(gbKSCText);
    cboKSCFontName = new QComboBox(gbKSCText);
    cboKSCFontName->addItems(names);
    cboKSCStyle = styleList(gbKSCText);
    edtKSCSize = spin(gbKSCText, 5, 999);
    sEAlphaBlendValue1 = spin(gbKSCText, 0, 100);
    spSkinColorButton5 = colour(gbKSCText);
    spSkinColorButton6 = colour(gbKSCText);
    spSkinColorButton3 = colour(gbKSCText);
    spSkinColorButton4 = colour(gbKSCText);
    cboKscDirection = directionList(gbKSCText);
    edtKscPixels = spin(gbKSCText, 0, 20);
    cmbTextStrokeMode = outlineList(gbKSCText);
    spSkinColorButton7 = colour(gbKSCText);
    spSkinColorButton8 = colour(gbKSCText);
    kg->addWidget(label(LangLRCFName, gbKSCText), 0, 0);
    kg->addWidget(cboKSCFontName, 0, 1, 1, 3);
    kg->addWidget(label(LangLRCFStyle, gbKSCText), 1, 0);
    kg->addWidget(cboKSCStyle, 1, 1);
    kg->addWidget(label(LangLRCFSize, gbKSCText), 1, 2);
    kg->addWidget(edtKSCSize, 1, 3);
    transparencyRow(kg, 2, sEAlphaBlendValue1, gbKSCText);
    kg->addWidget(label(LangLRCPlayBC, gbKSCText), 3, 0);
    kg->addWidget(spSkinColorButton5, 3, 1);
    kg->addWidget(label(LangLRCPlayEC, gbKSCText), 3, 2);
    kg->addWidget(spSkinColorButton6, 3, 3);
    kg->addWidget(label(LangLRCUnPlayBC, gbKSCText), 4, 0);
    kg->addWidget(spSkinColorButton3, 4, 1);
    kg->addWidget(label(LangLRCUnPlayEC, gbKSCText), 4, 2);
    kg->addWidget(spSkinColorButton4, 4, 3);
    kg->addWidget(label(LangLRCGradientDirection, gbKSCText), 5, 0);
    kg->addWidget(cboKscDirection, 5, 1, 1, 3);
    kg->addWidget(label(LangLRCTextStroke, gbKSCText), 6, 0);
    auto* kpx = new QHBoxLayout;
    kpx->addWidget(edtKscPixels);
    kpx->addWidget(label(LangLRCPixels, gbKSCText));
    kg->addLayout(kpx, 6, 1);
    kg->addWidget(label(LangOutline, gbKSCText), 6, 2);
    kg->addWidget(cmbTextStrokeMode, 6, 3);
    kg->addWidget(label(LangUnsungOutlineColor, gbKSCText), 7, 0);
    kg->addWidget(spSkinColorButton7, 7, 1);
    kg->addWidget(label(LangSungOutlineColor, gbKSCText), 7, 2);
    kg->addWidget(spSkinColorButton8, 7, 3);
    kg->addWidget(label(LangLRCColorPreSet, gbKSCText), 8, 0);
    auto* kp = new QHBoxLayout;
    for (int i = 0; i < int(KaraokePresets.size()); ++i) {
        auto* b = new QToolButton(gbKSCText);
        b->setIconSize(QSize(20, 24));
        b->setIcon(karaokeSwatch(KaraokePresets[size_t(i)], b->iconSize()));
        connect(b, &QToolButton::clicked, this, [this, i] { applyKaraokePreset(i); });
        kp->addWidget(b);
        karaokePresets << b;
    }
    kg->addLayout(kp, 9, 0, 1, 4);
    right->addWidget(gbKSCText);
    // Line mode shows first; fileChanged swaps the groups when a karaoke file is chosen.
    gbKSCText->hide();
    right->addStretch();

    auto* buttons = new QHBoxLayout;
    btnReset = new QPushButton(LangLRCReset, this);
    btnOK = new QPushButton(LangMainOK, this);
    // Enabled by fileChanged when the file kind allows it, or by btnDeleteClick.
    btnOK->setEnabled(false);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(LangMainCancel, this);
    buttons->addWidget(btnReset);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);

    connect(btnAddLRC, &QPushButton::clicked, this, [this] { btnAddLRCClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(btnMakeLyrics, &QPushButton::clicked, this, [this] {
        if (makeLyrics) makeLyrics();
    });
    // The dialog closes only when btnOKClick's checks pass.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (btnOKClick()) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlayClick(); });
    connect(trcPreview, &QSlider::valueChanged, this, [this](int ms) { sliderChanged(ms); });
    // A size the user types replaces the scaled value the field was filled with.
    connect(edtSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!filling_) lineSize_ = v;
    });
    connect(edtKSCSize, &QSpinBox::valueChanged, this, [this](int v) {
        if (!filling_) kscSize_ = v;
    });
    // Every combo box and spinner redraws the preview; while filling_ is set, styleChanged ignores
    // them.
    for (QComboBox* c : {comboFontName, cboStyle, cboLocation, cboDirection, cmbTextStrokeMode1, cboKSCFontName,
                         cboKSCStyle, cboKscDirection, cmbTextStrokeMode})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { styleChanged(); });
    for (QSpinBox* s : {edtSize, sEAlphaBlendValue0, edtPixels, edtKSCSize, sEAlphaBlendValue1, edtKscPixels})
        connect(s, &QSpinBox::valueChanged, this, [this] { styleChanged(); });

    connect(player_.get(), &AudioPlayer::stateChanged, this,
            [this](AudioPlayer::State s) { playerStateChanged(int(s)); });
    connect(player_.get(), &AudioPlayer::positionChanged, this, [this](qint64 pts) { playerPosition(pts); });
    connect(player_.get(), &AudioPlayer::opened, this, [this] {
        // The slider jumps to the start without seeking.
        trackChanging_ = true;
        setSlider(0);
        trackChanging_ = false;
    });
    // Fills the controls from the styles passed in, with filling_ set.
    showStyles();
}

TLRCFrm::~TLRCFrm() {
    // The player goes before the widgets its events reach.
    if (player_) {
        // Disconnecting first keeps whatever the close emits from reaching this dialog's handlers.
        player_->disconnect(this);
        player_->close();
    }
}

// The song fields are read only on the first show, guarded by activated_. A duration of
// 200,000,000 microseconds gives a slider maximum of 200,000 ms; a negative duration gives 0, and
// one too long for an int gives INT32_MAX.
void TLRCFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (activated_) return;
    activated_ = true;
    lblMusicFile->setText(LangListColumns10 + QStringLiteral(" : ") + QFileInfo(AudioFileName).fileName());
    setSlider(0);
    trcPreview->setMaximum(int(std::clamp<int64_t>(AudioFileDuration / 1000, 0, INT32_MAX)));
    lblAudioTimeStr->setText(FormatPlayTime(0) + QStringLiteral(" / ") + FormatPlayTime(AudioFileDuration));
    CurPTS = 0;
    loadPreviewLyrics();
    UpdateLyricsPreview();
}

// filling_ keeps the setValue and setCurrentIndex calls below from reaching styleChanged and from
// replacing lineSize_ and kscSize_. Out-of-range stored values are clamped into the combo boxes:
// style into 0..3, position into 0..8 and direction to at most 3. Any nonzero ShadowMode shows as
// the second outline choice.
void TLRCFrm::showStyles() {
    filling_ = true;
    // A font name missing from the list leaves the combo box's selection as it was.
    auto font = [](QComboBox* box, const QString& name) {
        const int i = box->findText(name);
        if (i >= 0) box->setCurrentIndex(i);
    };
    font(comboFontName, lrc_.Name);
    cboStyle->setCurrentIndex(std::clamp(lrc_.Style, 0, 3));
    lineSize_ = ShownSize(lrc_.Size, rate_);
    edtSize->setValue(qRound(lineSize_));
    cboLocation->setCurrentIndex(std::clamp(lrc_.Position, 0, 8));
    sEAlphaBlendValue0->setValue(lrc_.AlphaValue);
    edtPixels->setValue(lrc_.Shadow);
    cboDirection->setCurrentIndex(std::min<int>(lrc_.Direction, 3));
    cmbTextStrokeMode1->setCurrentIndex(lrc_.ShadowMode != 0 ? 1 : 0);
    font(cboKSCFontName, ksc_.Name);
    cboKSCStyle->setCurrentIndex(std::clamp(ksc_.Style, 0, 3));
    kscSize_ = ShownSize(ksc_.Size, rate_);
    edtKSCSize->setValue(qRound(kscSize_));
    sEAlphaBlendValue1->setValue(ksc_.AlphaValue);
    edtKscPixels->setValue(ksc_.Shadow);
    cboKscDirection->setCurrentIndex(std::min<int>(ksc_.Direction, 3));
    cmbTextStrokeMode->setCurrentIndex(ksc_.ShadowMode != 0 ? 1 : 0);
    showColours();
    filling_ = false;
}

// The sung colours (After*) go to buttons 5, 6 and 8 and the unsung ones to 3, 4 and 7, matching
// the labels the constructor placed beside them.
void TLRCFrm::showColours() {
    spSkinColorButton1->setColour(lrc_.fColor);
    spSkinColorButton2->setColour(lrc_.tColor);
    spSkinColorButton9->setColour(lrc_.ShadowColor);
    spSkinColorButton5->setColour(ksc_.AfterfColor);
    spSkinColorButton6->setColour(ksc_.AftertColor);
    spSkinColorButton3->setColour(ksc_.fColor);
    spSkinColorButton4->setColour(ksc_.tColor);
    spSkinColorButton7->setColour(ksc_.ShadowColor);
    spSkinColorButton8->setColour(ksc_.AfterShadowColor);
}

// Both styles are read whatever the mode. The sizes come from lineSize_ and kscSize_, not from the
// rounded spinners. A combo box with no current row (index -1) leaves the stored font name as it
// was and stores direction 0.
void TLRCFrm::readControls() {
    if (comboFontName->currentIndex() >= 0) lrc_.Name = comboFontName->currentText();
    lrc_.Style = cboStyle->currentIndex();
    lrc_.Size = StoredSize(lineSize_, rate_);
    lrc_.Position = cboLocation->currentIndex();
    lrc_.AlphaValue = uint8_t(sEAlphaBlendValue0->value());
    lrc_.Shadow = edtPixels->value();
    lrc_.Direction = uint8_t(std::max(0, cboDirection->currentIndex()));
    lrc_.ShadowMode = cmbTextStrokeMode1->currentIndex() == 1 ? 1 : 0;
    lrc_.fColor = spSkinColorButton1->colour();
    lrc_.tColor = spSkinColorButton2->colour();
    lrc_.ShadowColor = spSkinColorButton9->colour();
    if (cboKSCFontName->currentIndex() >= 0) ksc_.Name = cboKSCFontName->currentText();
    ksc_.Style = cboKSCStyle->currentIndex();
    ksc_.Size = StoredSize(kscSize_, rate_);
    ksc_.AlphaValue = uint8_t(sEAlphaBlendValue1->value());
    ksc_.Shadow = edtKscPixels->value();
    ksc_.Direction = uint8_t(std::max(0, cboKscDirection->currentIndex()));
    ksc_.ShadowMode = cmbTextStrokeMode->currentIndex() == 1 ? 1 : 0;
    ksc_.AfterfColor = spSkinColorButton5->colour();
    ksc_.AftertColor = spSkinColorButton6->colour();
    ksc_.fColor = spSkinColorButton3->colour();
    ksc_.tColor = spSkinColorButton4->colour();
    ksc_.ShadowColor = spSkinColorButton7->colour();
    ksc_.AfterShadowColor = spSkinColorButton8->colour();
}

// During filling_ nothing happens. While the song plays, only the next position event draws.
void TLRCFrm::styleChanged() {
    if (filling_) return;
    if (!isPlaying() && projectModified) projectModified();
    // Playing, the next position event draws with the new style.
    if (!isPlaying()) UpdateLyricsPreview();
}

// An empty path clears both the text and the tool tip.
void TLRCFrm::setLyricsFile(const QString& path) {
    edtLRCFile->setToolTip(path);
    edtLRCFile->setText(path.isEmpty() ? QString() : QFileInfo(path).fileName());
    fileChanged();
}

// KindOfFile decides the mode and whether OK may be pressed. FirstTime, which bounds the offset
// moves, is 0 unless the file is accepted. The line groups and the karaoke group are swapped to
// match the mode.
void TLRCFrm::fileChanged() {
    if (projectModified) projectModified();
    const QString path = edtLRCFile->toolTip();
    btnDelete->setEnabled(!path.isEmpty());
    const FileKind kind = KindOfFile(path, LyricsMode);
    LyricsMode = kind.mode;
    btnOK->setEnabled(kind.okEnabled);
    const bool karaoke = LyricsMode == KaraokeMode;
    // The groups going are hidden first: a group shown lays the dialog out at
    // once, and with both sets up it would grow by one of them for good.
    const QList<QWidget*> line = {gbText, gbTextEffect};
    for (QWidget* group : karaoke ? line : QList<QWidget*>{gbKSCText}) group->hide();
    for (QWidget* group : karaoke ? QList<QWidget*>{gbKSCText} : line) group->show();
    FirstTime = kind.okEnabled ? CheckLyricsFile(path, LyricsMode, AudioFileDuration).firstTime : 0;
    if (activated_) {
        CurPTS = 0;
        loadPreviewLyrics();
        UpdateLyricsPreview();
    }
}

// The lyrics are loaded only in line or karaoke mode; any other mode loads an empty path. Negating
// INT64_MIN would overflow, so it maps to INT64_MAX; any other delay is negated, so 500,000
// becomes -500,000.
void TLRCFrm::loadPreviewLyrics() {
    const QString path = edtLRCFile->toolTip().trimmed();
    // The export shifts every lyric by the song's delay, which is minus the offset.
    const bool known = LyricsMode == LineMode || LyricsMode == KaraokeMode;
    preview_.load(known ? path : QString(), AudioDelayTime == INT64_MIN ? INT64_MAX : -AudioDelayTime,
                  AudioFileDuration);
}

// Playback stops before the choice. An empty path from the chooseFile hook, or no hook at all,
// leaves the dialog as it was.
void TLRCFrm::btnAddLRCClick() {
    stopPreview();
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty()) return;
    // Never read: it could hold the dialog for good.
    if (RegularFile::isOther(path)) {
        warn(LyricsNotFileText(path));
        return;
    }
    setLyricsFile(path);
}

// OK is enabled after setLyricsFile, which set it from the empty path's kind, so a dialog without
// lyrics can be accepted.
void TLRCFrm::btnDeleteClick() {
    stopPreview();
    setLyricsFile(QString());
    btnOK->setEnabled(true);
}

// readControls runs first because showStyles refills both styles from lrc_ and ksc_; without it,
// unsaved edits to the style not being reset would be lost. Only the current mode's style is
// reset.
void TLRCFrm::btnResetClick() {
    readControls();
    if (LyricsMode == KaraokeMode)
        ResetStyle(ksc_, fontLines_);
    else
        ResetStyle(lrc_, fontLines_);
    showStyles();
    if (!isPlaying()) UpdateLyricsPreview();
}

// readControls first keeps the other control edits, since only the colours are refreshed from the
// preset. styleChanged runs once, after the refresh.
void TLRCFrm::applyLinePreset(int preset) {
    readControls();
    ApplyPreset(lrc_, preset);
    filling_ = true;
    showColours();
    filling_ = false;
    styleChanged();
}

void TLRCFrm::applyKaraokePreset(int preset) {
    readControls();
    ApplyPreset(ksc_, preset);
    filling_ = true;
    showColours();
    filling_ = false;
    styleChanged();
}

// The prompts service when set, else a plain message box.
void TLRCFrm::warn(const QString& text) {
    if (prompts)
        prompts->showOver(this, text, Prompts::Icon::Warning, Prompts::Buttons::Ok);
    else
        QMessageBox::warning(this, QApplication::applicationName(), text);
}

// An empty path passes both checks. A file is refused when it is over the text size limit or, in a
// known mode, when its content does not check. The preview stops before readControls, so the
// styles returned are the ones last shown.
bool TLRCFrm::btnOKClick() {
    const QString path = edtLRCFile->toolTip().trimmed();
    if (!path.isEmpty() && IsOverTextSizeLimit(path)) {
        warn(DelphiFormat::format(LangDialogFileTooLarge, {path, MaxTextFileSizeMiB}));
        return false;
    }
    if (!path.isEmpty() && LyricsMode != UnknownMode && !CheckLyricsFile(path, LyricsMode, AudioFileDuration).ok) {
        warn(LangDialogErrorLRC);
        return false;
    }
    stopPreview();
    readControls();
    accepted_ = true;
    return true;
}

// fileName is the tool tip as it is, without trimming.
DialogResult TLRCFrm::result() const {
    DialogResult r;
    r.fileName = edtLRCFile->toolTip();
    r.mode = LyricsMode;
    r.audioDelayTime = AudioDelayTime;
    r.lrc = lrc_;
    r.ksc = ksc_;
    return r;
}

// MovedOffset takes FirstTime into account when it moves the offset. The lyrics are reloaded so
// the new offset applies.
void TLRCFrm::moveOffset(int64_t delta) {
    if (projectModified) projectModified();
    AudioDelayTime = MovedOffset(AudioDelayTime, delta, FirstTime);
    loadPreviewLyrics();
    // Playing, the next position event draws with the new offset.
    if (!isPlaying()) UpdateLyricsPreview();
}

bool TLRCFrm::isPlaying() const { return playing_; }

// Toggles playback. The lyrics are reloaded before playing, so the latest offset and file apply. A
// file of a known mode that yields no lyrics is refused with the lyrics error.
void TLRCFrm::btnPlayClick() {
    if (!isPlaying()) {
        const QString path = edtLRCFile->toolTip().trimmed();
        loadPreviewLyrics();
        if (!path.isEmpty() && LyricsMode != UnknownMode && !preview_.hasLyrics()) {
            warn(LangDialogErrorLRC);
            return;
        }
        CurPTS = 0;
        trackChanging_ = false;
        if (!player_->open(AudioFileName, false)) {
            // No sound device, or a song that does not decode: said, not a button that does nothing.
            const MediaFault fault = player_->fault();
            warn(fault != MediaFault::None ? SongUnreadableText(AudioFileName, fault) : LangDialogSoundDeviceFailed);
            return;
        }
        // playing_ is set only after the player opened.
        playing_ = true;
        btnPlay->setText(LangLRCStop);
        return;
    }
    stopPreview();
}

// playing_ is cleared before close, so a Stop state event from the close is ignored by
// playerStateChanged. The slider returns to 0 without seeking, and the picture is redrawn at the
// start.
void TLRCFrm::stopPreview() {
    if (!isPlaying()) return;
    trackChanging_ = true;
    playing_ = false;
    player_->close();
    btnPlay->setText(LangLRCPreview);
    setSlider(0);
    trackChanging_ = false;
    CurPTS = 0;
    lblAudioTimeStr->setText(FormatPlayTime(0) + QStringLiteral(" / ") + FormatPlayTime(AudioFileDuration));
    UpdateLyricsPreview();
}

// Play keeps the button's caption on stop. Stop and End while playing_ is set stop the preview.
void TLRCFrm::playerStateChanged(int state) {
    switch (AudioPlayer::State(state)) {
    case AudioPlayer::State::Play:
        btnPlay->setText(LangLRCStop);
        break;
    case AudioPlayer::State::Stop:
    case AudioPlayer::State::End:
        // The end of the song: back to the start, not playing. The player is
        // closed from the event loop, not from inside its own signal.
        if (!playing_) break;
        QMetaObject::invokeMethod(this, [this] { stopPreview(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

// 30,000 microseconds is 30 ms. From CurPTS 1,000,000, a position of 1,020,000 is not drawn and
// CurPTS stays; 1,030,000 is drawn. The slider and the time label follow CurPTS, so they move in
// the drawn steps, and the slider is left alone while the user holds it.
void TLRCFrm::playerPosition(int64_t pts) {
    if (!isPlaying()) return;
    // Small forward steps are not drawn; a jump back (a seek) always is.
    if (pts >= CurPTS + 30000 || pts < CurPTS) {
        CurPTS = pts;
        UpdateLyricsPreview();
    }
    if (!trackChanging_ && !trcPreview->isSliderDown()) setSlider(int(CurPTS / 1000));
    lblAudioTimeStr->setText(FormatPlayTime(CurPTS) + QStringLiteral(" / ") + FormatPlayTime(AudioFileDuration));
}

// The flag is restored rather than cleared, so a call inside an already guarded section leaves the
// guard on.
void TLRCFrm::setSlider(int ms) {
    const bool was = trackChanging_;
    trackChanging_ = true;
    trcPreview->setValue(ms);
    trackChanging_ = was;
}

// Slider moves made in code (trackChanging_) are ignored. A user's move of ms milliseconds becomes
// ms * 1000 microseconds.
void TLRCFrm::sliderChanged(int ms) {
    if (trackChanging_) return;
    const int64_t to = int64_t(ms) * 1000;
    if (isPlaying()) {
        player_->seek(to);
        return;  // the position event that follows draws
    }
    // Not playing, the slider moves the sample picture through the song.
    CurPTS = to;
    lblAudioTimeStr->setText(FormatPlayTime(CurPTS) + QStringLiteral(" / ") + FormatPlayTime(AudioFileDuration));
    UpdateLyricsPreview();
}

// The controls are read back on every draw, so lrc_ and ksc_ match the controls after each redraw.
// Karaoke mode draws the karaoke style; every other mode draws the line style.
void TLRCFrm::UpdateLyricsPreview() {
    readControls();
    LyricStyleSettings style;
    style.Lrc = lrc_;
    style.Ksc = ksc_;
    preview_.setStyle(style);
    picture_ = preview_.render(CurPTS, LyricsMode == KaraokeMode);
    Image1->setPixmap(QPixmap::fromImage(picture_));
}

// The picture of the last draw; an empty image before the first one.
QImage TLRCFrm::previewPicture() const { return picture_; }

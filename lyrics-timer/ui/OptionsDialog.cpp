/*
 * A modal options dialog that edits two font groups, one for lyrics while timing and one for the
 * preview, plus the word-splitting flag. Each group's font, style and size controls redraw that
 * group's sample panel as they change. OK copies the controls into the shared LyricsSettings and
 * writes them to the ini file. If the write fails, it shows an error through the optional prompts.
 * It then emits timingFontChanged and accepts, whether or not the write succeeded.
 */
#include "lyrics-timer/ui/OptionsDialog.h"

#include "platform/ui/ClampingSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "lyrics-timer/ui/LyricsLanguage.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Services.h"

// Uses the stored name when fontListed accepts it, otherwise the fallback. An exact-match miss
// falls back again, then to index 0. Example: installed {A, B}, stored C not listed, fallback B
// gives 1; with fallback Z it gives 0. An empty list returns -1, so the combo selects nothing.
int chooseFontIndex(const QStringList& installed, const QString& stored, const QString& fallback) {
    const QString name = LyricsSettingsFile::fontListed(installed, stored) ? stored : fallback;
    int i = installed.indexOf(name);
    if (i < 0) i = installed.indexOf(fallback);
    if (i < 0 && !installed.isEmpty()) i = 0;
    return i;
}

// Style index 1 is bold, 2 is italic, 3 is both, and anything else is plain. Size is raised to at
// least 1 point, so style 3 with size 0 gives bold italic at 1pt.
QFont sampleFont(const QString& name, int style, int size) {
    QFont f(name);
    f.setPointSize(std::max(1, size));
    f.setBold(style == 1 || style == 3);
    f.setItalic(style == 2 || style == 3);
    return f;
}

// storeDefaultFont and prompts may both be null. A null storeDefaultFont never changes the
// fallback font, and null prompts report a failed write silently.
TfrmOptions::TfrmOptions(LyricsSettings& settings, QStringList installedFonts, QString iniPath, bool* storeDefaultFont,
                         Prompts* prompts, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      iniPath_(std::move(iniPath)),
      storeDefaultFont_(storeDefaultFont),
      prompts_(prompts) {
    setWindowTitle(LangMainSet);
    auto* root = new QVBoxLayout(this);
    // Takes the member pointers by reference so that each call fills in one group's widgets. The
    // two groups differ only in title and maximum size.
    auto makeGroup = [&](const QString& title, QComboBox*& font, QComboBox*& type, QSpinBox*& size, QLabel*& panel,
                         int maxSize) {
        auto* group = new QGroupBox(title, this);
        auto* grid = new QGridLayout(group);
        font = new QComboBox(group);
        font->addItems(installedFonts);
        type = new QComboBox(group);
        type->addItems({LangOptionsStyle1, LangOptionsStyle2, LangOptionsStyle3, LangOptionsStyle4});
        size = new ClampingSpinBox(group);  // a typed size outside the range is clamped into it
        size->setRange(LyricsSettingsFile::MinTextSize, maxSize);
        panel = new QLabel(group);
        panel->setFixedSize(430, 57);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        grid->addWidget(new QLabel(LangOptionsName, group), 0, 0);
        grid->addWidget(font, 0, 1);
        grid->addWidget(new QLabel(LangOptionsType, group), 1, 0);
        grid->addWidget(type, 1, 1);
        grid->addWidget(new QLabel(LangOptionsSize, group), 2, 0);
        grid->addWidget(size, 2, 1);
        grid->addWidget(panel, 3, 0, 1, 2);
        root->addWidget(group);
    };
    makeGroup(LangOptionsTextSize1, cmbFont1, cmbType1, spSkinSpinEdit1, Panel1, LyricsSettingsFile::MaxTextSize);
    makeGroup(LangOptionsTextSize2, cmbFont2, cmbType2, spSkinSpinEdit2, Panel2, LyricsSettingsFile::MaxPreviewSize);
    Panel1->setText(QStringLiteral("作成時の歌詞"));
    Panel2->setText(QStringLiteral("プレビュー時の歌詞"));
    chbSplitWithSpace = new QCheckBox(QStringLiteral("言葉を半角スペースで区切る(英語、ドイツ語など)"), this);
    root->addWidget(chbSplitWithSpace);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(LangLyricsInfoCancel, this);
    auto* ok = new QPushButton(LangLyricsInfoOK, this);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    root->addLayout(buttons);

    cmbFont1->setCurrentIndex(chooseFontIndex(installedFonts, settings_.DefaultFont1, settings_.DefaultFont));
    cmbFont2->setCurrentIndex(chooseFontIndex(installedFonts, settings_.DefaultFont2, settings_.DefaultFont));
    cmbType1->setCurrentIndex(settings_.DefaultType1);
    cmbType2->setCurrentIndex(settings_.DefaultType2);
    spSkinSpinEdit1->setValue(settings_.TextSize);
    spSkinSpinEdit2->setValue(settings_.TSize2);
    chbSplitWithSpace->setChecked(settings_.SplitWithSpace);
    // The samples are drawn once by hand here, because the signal connections below are made only
    // after the initial values are set.
    cmbFont1Change();
    cmbFont2Change();

    for (QComboBox* c : {cmbFont1, cmbType1})
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmOptions::cmbFont1Change);
    connect(spSkinSpinEdit1, &QSpinBox::valueChanged, this, &TfrmOptions::cmbFont1Change);
    for (QComboBox* c : {cmbFont2, cmbType2})
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmOptions::cmbFont2Change);
    connect(spSkinSpinEdit2, &QSpinBox::valueChanged, this, &TfrmOptions::cmbFont2Change);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { applyAndClose(); });
}

void TfrmOptions::cmbFont1Change() {
    Panel1->setFont(sampleFont(cmbFont1->currentText(), cmbType1->currentIndex(), spSkinSpinEdit1->value()));
}

void TfrmOptions::cmbFont2Change() {
    Panel2->setFont(sampleFont(cmbFont2->currentText(), cmbType2->currentIndex(), spSkinSpinEdit2->value()));
}

// Returns whether the ini write succeeded; the in-memory settings change either way.
bool TfrmOptions::applyAndClose() {
    LyricsSettings& s = settings_;
    s.TextSize = spSkinSpinEdit1->value();
    s.TSize2 = spSkinSpinEdit2->value();
    s.SplitWithSpace = chbSplitWithSpace->isChecked();
    // An unselected combo reports -1, which is stored as style 0 rather than wrapping around in
    // the uint8_t.
    s.DefaultType1 = std::uint8_t(std::max(0, cmbType1->currentIndex()));
    s.DefaultType2 = std::uint8_t(std::max(0, cmbType2->currentIndex()));
    // An empty list selects nothing; keep the names rather than store blanks.
    if (cmbFont1->currentIndex() >= 0) s.DefaultFont1 = cmbFont1->currentText();
    if (cmbFont2->currentIndex() >= 0) s.DefaultFont2 = cmbFont2->currentText();
    // A one-shot request: the flag is cleared once used. The timing font just chosen then becomes
    // the general DefaultFont, which is what both groups fall back to when their own font is not
    // listed.
    const bool storeDefault = storeDefaultFont_ && *storeDefaultFont_;
    if (storeDefault) {
        *storeDefaultFont_ = false;
        s.DefaultFont = s.DefaultFont1;
    }
    SafeWrite::Failure failure = SafeWrite::Failure::None;
    // storeDefault is passed along so the write covers DefaultFont only when it was just replaced.
    const bool written = LyricsSettingsFile::saveOptions(iniPath_, s, storeDefault, &failure);
    // The values hold for this run either way; the user learns the file kept the old ones.
    if (!written && prompts_)
        prompts_->showOver(this, SafeWrite::userMessage(LyricsLanguage::writeFailureTexts(), iniPath_, failure),
                           Prompts::Icon::Error, Prompts::Buttons::Ok);
    // Emitted even after a failed write, since the values in memory have already changed.
    emit timingFontChanged();
    accept();
    return written;
}

/*
 * Edits one encoder profile string through four choice lists: frame size, video encoder, frame
 * rate and audio encoder. The part before '+' reads "prefix@size&vcodec&fps&acodec"; SetParams
 * parses it into the current values. The part after '+' holds four '&'-separated choice strings,
 * which fill the lists. composedProfile rebuilds the string from the selections, falling back to
 * the parsed values. TfrmSettings copies the lists into combo boxes (showModel) and copies index
 * changes back (readBack). OK stores the composed string through setUserProfile. Default restores
 * the shipped profile and refills the boxes. run shows the dialog modally.
 */
#include "slideshow/ui/output/SettingsFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "slideshow/export/EncoderJob.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"

namespace {

// Fills a list from the profile's own choices, or keeps the designed items;
// either way every item that matches the current value is selected in turn,
// so the last match stays selected and no match leaves the selection alone.
void fillList(ChoiceList& list, const QString& offered, const QString& current) {
    // When the profile offers no choices, the designed items stay and only the matching below
    // runs.
    const QStringList items = ProfileString::choices(offered);
    if (!items.isEmpty()) {
        list.items = items;
        // Any old index pointed into the replaced items, so it is cleared before matching.
        list.selected = -1;
    }
    // Matching is exact, unlike the substring match used for frame sizes.
    for (int i = 0; i < list.items.size(); ++i)
        if (list.items[i] == current) list.selected = i;
}

QString choiceOr(const ChoiceList& list, const QString& fallback) {
    // An index of -1, or one out of range, yields the fallback.
    return list.selected >= 0 && list.selected < list.items.size() ? list.items[list.selected] : fallback;
}

// Also item 0 of designedFrameSizes.
const QString kAutomaticSize = QStringLiteral("自動");

// The current size of a profile string: empty, or without "*", for an automatic size.
QString currentSize(const QString& profile) {
    // Example: "p@1280*720&MPEG4&30&AAC+..." gives the head "p@1280*720&MPEG4&30&AAC", then
    // "1280*720"; without '@', indexOf gives -1 and the whole head is used.
    const int plus = profile.indexOf(QLatin1Char('+'));
    const QString head = plus >= 0 ? profile.left(plus) : profile;
    return head.mid(head.indexOf(QLatin1Char('@')) + 1).section(QLatin1Char('&'), 0, 0);
}

// Empty text and kAutomaticSize both count as automatic.
bool isAutomatic(const QString& size) { return !size.contains(QLatin1Char('*')); }

}  // namespace

EncoderSettingsModel::EncoderSettingsModel(SlideshowSettings& settings, int profileIndex)
    : settings_(settings), row_(profileIndex) {
    // Designed defaults, used when the profile offers no size choices of its own; list index n is
    // sizes[n-1], because the automatic item sits at 0.
    cboFrameSize.items = designedFrameSizes();
    cboFrameSize.selected = 26;
    cboVEncoder.items = {QStringLiteral("MPEG4")};
    cboVEncoder.selected = 0;
    cboFrameRate.items = designedFrameRates();
    // Index 3 is "25".
    cboFrameRate.selected = 3;
    cboAEncoder.items = {QStringLiteral("MP3"), QStringLiteral("AAC")};
    cboAEncoder.selected = 0;
    // With a row out of range, profile() is empty, so every parsed value is empty.
    SetParams(profile());
}

QStringList EncoderSettingsModel::designedFrameSizes() {
    static const char* const sizes[] = {
        "320*240",   "320*214",   "320*180",   "480*360",   "480*320",   "480*270",   "640*480",   "640*426",
        "640*360",   "720*540",   "720*480",   "720*406",   "800*600",   "800*534",   "800*450",   "960*720",
        "960*640",   "960*540",   "1024*768",  "1024*682",  "1024*576",  "1152*864",  "1152*768",  "1152*648",
        "1280*960",  "1280*852",  "1280*720",  "1440*1080", "1440*960",  "1440*810",  "1600*1200", "1600*1066",
        "1600*900",  "1920*1440", "1920*1280", "1920*1080"};
    static const char* const ratios[] = {"4:3", "3:2", "16:9"};
    QStringList list{QStringLiteral("自動")};
    // The ratio cycles with i % 3, so i = 2 gives "320*180 (16:9)"; the list holds 37 items in
    // all.
    for (int i = 0; i < 36; ++i)
        list << QStringLiteral("%1 (%2)").arg(QLatin1String(sizes[i]), QLatin1String(ratios[i % 3]));
    return list;
}

QStringList EncoderSettingsModel::designedFrameRates() {
    return {QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
            QStringLiteral("25"), QStringLiteral("29.97"), QStringLiteral("30")};
}

QString EncoderSettingsModel::profile() const {
    return row_ >= 0 && row_ < settings_.Profiles.size() ? settings_.Profiles[row_].current : QString();
}

QString EncoderSettingsModel::sizeText(const QString& item) {
    // "1280*720 (16:9)" becomes "1280*720"; text without " (" is returned as it is.
    const int cut = item.indexOf(QLatin1String(" ("));
    return cut >= 0 ? item.left(cut) : item;
}

void EncoderSettingsModel::SetParams(const QString& str) {
    if (!cboFrameSize.items.isEmpty()) cboFrameSize.items[0] = kAutomaticSize;

    const int plus = str.indexOf(QLatin1Char('+'));
    QString head = plus >= 0 ? str.left(plus) : str;
    head = head.mid(head.indexOf(QLatin1Char('@')) + 1);
    const QStringList current = head.split(QLatin1Char('&'));
    // value() gives an empty string for a missing field, so a short profile leaves the later
    // values empty.
    size_ = current.value(0);
    vcodec_ = current.value(1);
    fps_ = current.value(2);
    acodec_ = current.value(3);

    // Kept verbatim and appended again by composedProfile.
    LastStr = plus >= 0 ? str.mid(plus + 1) : QString();
    const QStringList lists = LastStr.split(QLatin1Char('&'));

    // A profile whose size is automatic (now, or as shipped) offers that as
    // an item of its own: the box then says what the export will do rather
    // than showing nothing, and OK keeps the size automatic.
    const bool automatic = isAutomatic(size_);
    const bool shippedAutomatic =
        row_ >= 0 && row_ < settings_.Profiles.size() && isAutomatic(currentSize(settings_.Profiles[row_].shipped));
    const bool offerAutomatic = automatic || shippedAutomatic;
    const QStringList sizes = ProfileString::choices(lists.value(0));
    if (!sizes.isEmpty()) {
        cboFrameSize.items.clear();
        cboFrameSize.selected = -1;
        if (offerAutomatic) cboFrameSize.items << kAutomaticSize;
        // The automatic item is at index 0, since offerAutomatic is then true.
        if (automatic) cboFrameSize.selected = 0;
        for (const QString& item : sizes) {
            const int star = item.indexOf(QLatin1Char('*'));
            const double w = item.left(star).toDouble();
            // left(-1) returns the whole string when there is no '*'; mid takes at most four
            // characters, so "1920*1080" gives 1080.
            const double h = star >= 0 ? item.mid(star + 1, 4).toDouble() : 0.0;
            // A height that is no number would divide by zero; such a size gets no ratio.
            const QString ratio = h > 0 ? AspectRatioToStr(w / h) : QString();
            cboFrameSize.items << item + QStringLiteral(" (") + ratio + QLatin1Char(')');
            // A substring match where the last matching item wins: size_ "640*360" selects
            // "640*360 (16:9)".
            if (!size_.isEmpty() && cboFrameSize.items.last().contains(size_))
                cboFrameSize.selected = static_cast<int>(cboFrameSize.items.size()) - 1;
        }
    } else if (automatic) {
        // -1 when the list has no automatic item.
        cboFrameSize.selected = static_cast<int>(cboFrameSize.items.indexOf(kAutomaticSize));
    } else {
        for (int i = 0; i < cboFrameSize.items.size(); ++i)
            if (cboFrameSize.items[i].contains(size_)) cboFrameSize.selected = i;
    }
    fillList(cboVEncoder, lists.value(1), vcodec_);
    fillList(cboFrameRate, lists.value(2), fps_);
    fillList(cboAEncoder, lists.value(3), acodec_);
}

QString EncoderSettingsModel::composedProfile() const {
    // A list without a selection (the profile's current value is not among its
    // own choices) keeps the current value rather than losing it.
    QString size = cboFrameSize.selected >= 0 ? sizeText(cboFrameSize.selectedText()) : size_;
    // Choosing the automatic caption writes the real automatic size text instead.
    if (size == kAutomaticSize) size = automaticSizeText();
    const QString p = profile();
    // Without '@', at is -1, so left(0) adds no prefix.
    const int at = p.indexOf(QLatin1Char('@'));
    // Example: prefix "p@", size "640*360", MPEG4, 30, AAC and LastStr "x" give
    // "p@640*360&MPEG4&30&AAC+x".
    return p.left(at + 1) + size + QLatin1Char('&') + choiceOr(cboVEncoder, vcodec_) + QLatin1Char('&') +
           choiceOr(cboFrameRate, fps_) + QLatin1Char('&') + choiceOr(cboAEncoder, acodec_) + QLatin1Char('+') +
           LastStr;
}

QString EncoderSettingsModel::automaticSizeText() const {
    // Keeps the current automatic text (possibly empty), otherwise takes the shipped one, and only
    // when neither is automatic falls back to the caption.
    if (isAutomatic(size_)) return size_;
    const QString shipped =
        row_ >= 0 && row_ < settings_.Profiles.size() ? currentSize(settings_.Profiles[row_].shipped) : QString();
    return isAutomatic(shipped) ? shipped : kAutomaticSize;
}

QString EncoderSettingsModel::description(const QString& caption) const {
    const QString lineBreak = QStringLiteral("\n\r - ");
    return caption + lineBreak + LangMainResolution + QStringLiteral(": ") + sizeText(cboFrameSize.selectedText()) +
           QStringLiteral(" , ") + LangMainVideoEncoder + QStringLiteral("：") + cboVEncoder.selectedText() +
           lineBreak + LangMainAudioEncoder + QStringLiteral(": ") + cboAEncoder.selectedText();
}

// Returns whatever setUserProfile reports.
bool EncoderSettingsModel::accept() { return settings_.setUserProfile(row_, composedProfile()); }

void EncoderSettingsModel::restoreDefault() {
    if (row_ < 0 || row_ >= settings_.Profiles.size()) return;
    // Writes into the settings at once, whether the dialog later ends with OK or Cancel.
    settings_.Profiles[row_].current = settings_.Profiles[row_].shipped;
    SetParams(settings_.Profiles[row_].current);
}

// ---------------------------------------------------------------------------

TfrmSettings::TfrmSettings(SlideshowSettings& settings, int profileIndex, QWidget* parent)
    : QDialog(parent), model_(settings, profileIndex) {
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - ") + LangSettingsfrmCaption);
    auto* grid = new QGridLayout;
    // Each row is a non-editable combo box with its label in column 0.
    auto addRow = [&](int row, const QString& text, QComboBox*& box, const char* name) {
        box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setEditable(false);
        grid->addWidget(new QLabel(text + QStringLiteral(" : "), this), row, 0);
        grid->addWidget(box, row, 1);
    };
    addRow(0, LangMainResolution, cboFrameSize, "cboFrameSize");
    addRow(1, LangMainVideoEncoder, cboVEncoder, "cboVEncoder");
    addRow(2, LangMainFrameRate, cboFrameRate, "cboFrameRate");
    addRow(3, LangMainAudioEncoder, cboAEncoder, "cboAEncoder");

    auto* notes = new QVBoxLayout;
    for (const char16_t* note : {u"注意：", u"1.解像度が高いほど、出力する動画の画質が高くなりますが、変換速度が遅くなります。",
                                 u"2.入力した画像ファイルの解像度と等しい又は近い解像度を設定してください。"}) {
        auto* label = new QLabel(QString::fromUtf16(note), this);
        label->setWordWrap(true);
        notes->addWidget(label);
    }

    btnDefualt = new QPushButton(LangSettingsfrmDefault, this);
    btnDefualt->setObjectName(QStringLiteral("btnDefualt"));
    btnDefualt->setMinimumWidth(115);
    btnOK = new QPushButton(LangMainOK, this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(LangMainCancel, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefualt);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(notes);
    layout->addLayout(buttons);

    for (QComboBox* box : {cboFrameSize, cboVEncoder, cboFrameRate, cboAEncoder})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { readBack(); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmSettings::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDefualt, &QPushButton::clicked, this, &TfrmSettings::btnDefualtClick);
    showModel();
}

void TfrmSettings::showModel() {
    // clear, addItems and setCurrentIndex all emit currentIndexChanged, which would otherwise
    // write intermediate indices into the model.
    filling_ = true;
    const std::pair<QComboBox*, const ChoiceList*> pairs[] = {{cboFrameSize, &model_.cboFrameSize},
                                                              {cboVEncoder, &model_.cboVEncoder},
                                                              {cboFrameRate, &model_.cboFrameRate},
                                                              {cboAEncoder, &model_.cboAEncoder}};
    for (const auto& [box, list] : pairs) {
        box->clear();
        box->addItems(list->items);
        // A selection of -1 leaves the box with no current item.
        box->setCurrentIndex(list->selected);
    }
    filling_ = false;
}

void TfrmSettings::readBack() {
    if (filling_) return;
    model_.cboFrameSize.selected = cboFrameSize->currentIndex();
    model_.cboVEncoder.selected = cboVEncoder->currentIndex();
    model_.cboFrameRate.selected = cboFrameRate->currentIndex();
    model_.cboAEncoder.selected = cboAEncoder->currentIndex();
}

void TfrmSettings::btnOKClick() {
    // A failed write is only recorded; the dialog still closes as accepted.
    writeFailed = !model_.accept();
    Tag = 1;
    accept();
}

void TfrmSettings::btnDefualtClick() {
    model_.restoreDefault();
    // Refills the boxes, since restoreDefault may have replaced the lists.
    showModel();
}

bool TfrmSettings::run(SlideshowSettings& settings, int profileIndex, QWidget* parent) {
    TfrmSettings dialog(settings, profileIndex, parent);
    dialog.exec();
    // True only when btnOKClick set Tag to 1; Cancel or closing the window does not set it.
    return dialog.Tag == 1;
}

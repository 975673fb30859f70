/*
 * Builds the tabbed more-settings dialog over a MoreSettingsModel and keeps the widgets and the
 * model in step. The constructor builds the opening and closing pages with buildSegmentPage, the
 * frame and background pages with buildFilePage, and a watermark page. Each widget signal calls
 * one model setter and then showSegment or showFile, which read the model back into that page's
 * widgets. The filling_ flag is raised while the pages are built, so the guarded handlers skip
 * that phase. Most changes reach the settings only when OK runs model_.accept(); Cancel just
 * closes the dialog.
 */
#include "slideshow/ui/output/MoreSetFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/ui/ClampingSpinBox.h"
#include "slideshow/export/PicturePrep.h"
#include "slideshow/project/Language.h"

namespace {

using Segment = MoreSettingsModel::Segment;
using Target = MoreSettingsModel::Target;

// Maps a segment to the target that pickFile takes; every value other than Opening gives Closing.
Target targetOf(Segment s) { return s == MoreSettingsModel::Opening ? Target::Opening : Target::Closing; }

// Creates a push button parented to parent, so the parent deletes it, and gives it the given
// object name.
QPushButton* button(QWidget* parent, const QString& text, const QString& name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

TfrmMoreSet::TfrmMoreSet(MoreSettings& settings, MoreSettingsEnvironment env, QWidget* parent)
    : QDialog(parent), model_(settings, std::move(env)) {
    setObjectName(QStringLiteral("frmMoreSet"));
    setWindowTitle(LangSelectfrmMoreFrmCaption);
    // The toggled and valueChanged handlers check this flag and call no model setter while it is
    // raised.
    filling_ = true;
    spSkinPageControl1 = new QTabWidget(this);
    spSkinPageControl1->setObjectName(QStringLiteral("spSkinPageControl1"));
    // The order of the addTab calls fixes the page numbers that run() accepts: 0 opening, 1
    // closing, 2 album frame, 3 background, 4 watermark.
    spSkinPageControl1->addTab(buildSegmentPage(header, MoreSettingsModel::Opening), LangSelectfrmHeader);
    spSkinPageControl1->addTab(buildSegmentPage(trailer, MoreSettingsModel::Closing), LangSelectfrmTrailer);
    spSkinPageControl1->addTab(
        buildFilePage(frame, Target::AlbumFrame, LangSelectfrmAddVideoFrame, LangSelectfrmFrameFile),
        LangSelectfrmFrameCaption);
    spSkinPageControl1->addTab(buildFilePage(bg, Target::Background, QStringLiteral("背景画像を有効にする"),
                                             QStringLiteral("画像ファイル：")),
                               QStringLiteral("背景画像"));
    auto* logoPage = new QWidget;
    auto* logoLayout = new QVBoxLayout(logoPage);
    auto* lblWaterMark =
        new QLabel(QStringLiteral("作成するムービーに透かし文字を挿入すると、ムービー全編に表示されます。"), logoPage);
    lblWaterMark->setWordWrap(true);
    btnSetWaterMark = button(logoPage, QStringLiteral("透かしを設定"), QStringLiteral("btnSetWaterMark"));
    // The watermark button, like the segment Edit buttons, is shown only when the model offers
    // editing.
    btnSetWaterMark->setVisible(model_.editOffered());
    logoLayout->addWidget(lblWaterMark);
    logoLayout->addWidget(btnSetWaterMark);
    logoLayout->addStretch();
    spSkinPageControl1->addTab(logoPage, QStringLiteral("透かし"));

    btnOk = button(this, LangMainOK, QStringLiteral("btnOk"));
    btnCancel = button(this, LangMainCancel, QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(spSkinPageControl1);
    layout->addLayout(buttons);

    connect(btnSetWaterMark, &QPushButton::clicked, this, [this] { model_.editWatermark(); });
    // The model writes its state into the settings before the dialog closes as accepted, so run()
    // sees Accepted only after that write.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        model_.accept();
        accept();
    });
    // Cancel rejects without calling model_.accept(), so changes held only in the model are
    // dropped.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // With building done, these four calls paint every page from the model: file names, enabled
    // buttons, visibility and previews.
    filling_ = false;
    showSegment(MoreSettingsModel::Opening);
    showSegment(MoreSettingsModel::Closing);
    showFile(Target::AlbumFrame);
    showFile(Target::Background);
}

// Builds one opening or closing page into p and returns the page widget; prefix forms the object
// names, for example edtHeaderFile or btnSelectTrailerFile.
QWidget* TfrmMoreSet::buildSegmentPage(SegmentPage& p, Segment s) {
    const bool opening = s == MoreSettingsModel::Opening;
    const QString prefix = opening ? QStringLiteral("Header") : QStringLiteral("Trailer");
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    p.group = new QGroupBox(opening ? LangSelectfrmAddHeader : LangSelectfrmAddTrailer, page);
    p.group->setObjectName(QStringLiteral("gbAdd") + prefix);
    p.group->setCheckable(true);
    // Initial values are set before the connects below, so these calls start no handlers.
    p.group->setChecked(model_.segment[s].checked);
    auto* grid = new QGridLayout(p.group);
    p.edit = new QLineEdit(p.group);
    p.edit->setObjectName(QStringLiteral("edt%1File").arg(prefix));
    // Key presses in the file edit go to eventFilter, which keeps the user from typing a path.
    p.edit->installEventFilter(this);
    p.select = button(p.group, LangSelectfrmSelectFrame, QStringLiteral("btnSelect%1File").arg(prefix));
    p.remove = button(p.group, LangSelectfrmRemoveFrame, QStringLiteral("btnRemove") + prefix);
    p.editButton = button(p.group, LangSelectfrmEdit, QStringLiteral("btnEdit%1File").arg(prefix));
    p.editButton->setVisible(model_.editOffered());
    p.timeLabel = new QLabel(opening ? LangSelectfrmHeaderTime : LangSelectfrmTrailerTime, p.group);
    p.seconds = new ClampingSpinBox(p.group);  // typed lengths outside 1..100 are clamped
    p.seconds->setObjectName(QStringLiteral("sedt") + prefix);
    p.seconds->setRange(1, 100);
    p.seconds->setValue(model_.segment[s].seconds);
    p.secondLabel = new QLabel(LangPreviewfrmSecond, p.group);
    p.mute = new QCheckBox(p.group);
    p.mute->setObjectName(opening ? QStringLiteral("chkHeaderMute") : QStringLiteral("chbTrailerMute"));
    p.mute->setChecked(model_.segment[s].mute);
    p.preview = new QLabel(p.group);
    p.preview->setObjectName(QStringLiteral("Image") + prefix);
    p.preview->setFixedSize(320, 180);
    p.preview->setAlignment(Qt::AlignCenter);

    grid->addWidget(new QLabel(opening ? LangSelectfrmHeaderFile : LangSelectfrmTrailerFile, p.group), 0, 0);
    grid->addWidget(p.edit, 0, 1);
    grid->addWidget(p.select, 0, 2);
    grid->addWidget(p.remove, 0, 3);
    grid->addWidget(p.editButton, 0, 4);
    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(2);
    timeRow->addWidget(p.timeLabel);
    timeRow->addWidget(p.seconds);
    timeRow->addWidget(p.secondLabel);
    timeRow->addStretch();
    grid->addLayout(timeRow, 1, 0, 1, 5);
    grid->addWidget(p.mute, 2, 0, 1, 5);
    grid->addWidget(p.preview, 3, 0, 1, 5);
    pageLayout->addWidget(p.group);
    pageLayout->addStretch();

    // A toggle stores the checked state and redraws the page, because the preview, Edit and Remove
    // all depend on it.
    connect(p.group, &QGroupBox::toggled, this, [this, s](bool on) {
        if (filling_) return;
        model_.setSegmentChecked(s, on);
        showSegment(s);
    });
    connect(p.seconds, &QSpinBox::valueChanged, this, [this, s](int v) {
        if (!filling_) model_.setSegmentSeconds(s, v);
    });
    // clicked fires only for user clicks, not for setChecked, so showing the model never writes
    // mute back into it.
    connect(p.mute, &QCheckBox::clicked, this, [this, s](bool on) { model_.setSegmentMute(s, on); });
    // pickFile returns false when there is no dialog service or the user cancels; the page is
    // redrawn only when a file was taken.
    connect(p.select, &QPushButton::clicked, this, [this, s] {
        if (model_.pickFile(targetOf(s))) showSegment(s);
    });
    // Remove stores an empty path; the segment then stops being editable, so its preview is
    // cleared.
    connect(p.remove, &QPushButton::clicked, this, [this, s] {
        model_.setSegmentFile(s, QString());
        showSegment(s);
    });
    // editSegment may change the file and the overlays, so the page is redrawn after it returns.
    connect(p.editButton, &QPushButton::clicked, this, [this, s] {
        model_.editSegment(s);
        showSegment(s);
    });
    return page;
}

// Builds the album-frame or background page; both share one layout, and only the object names, the
// texts and the model fields differ by t.
QWidget* TfrmMoreSet::buildFilePage(FilePage& p, Target t, const QString& groupText, const QString& fileLabel) {
    const bool isFrame = t == Target::AlbumFrame;
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    p.group = new QGroupBox(groupText, page);
    p.group->setObjectName(isFrame ? QStringLiteral("gbAddVedioFrame") : QStringLiteral("gbBG"));
    p.group->setCheckable(true);
    p.group->setChecked(isFrame ? model_.albumFrame.checked : model_.background.checked);
    auto* grid = new QGridLayout(p.group);
    p.edit = new QLineEdit(p.group);
    p.edit->setObjectName(isFrame ? QStringLiteral("edtFrameImageFile") : QStringLiteral("edtBGFile"));
    p.edit->installEventFilter(this);
    p.select = button(p.group, LangSelectfrmSelectFrame, isFrame ? QStringLiteral("btnSelect") : QStringLiteral("btnSelectBG"));
    p.remove = button(p.group, LangSelectfrmRemoveFrame,
                      isFrame ? QStringLiteral("btnRemoveFrame") : QStringLiteral("btnRemoveBG"));
    p.preview = new QLabel(p.group);
    p.preview->setObjectName(isFrame ? QStringLiteral("ImageFrameImage") : QStringLiteral("ImageBG"));
    p.preview->setFixedSize(320, 180);
    p.preview->setAlignment(Qt::AlignCenter);
    grid->addWidget(new QLabel(fileLabel, p.group), 0, 0);
    grid->addWidget(p.edit, 0, 1);
    grid->addWidget(p.select, 0, 2);
    grid->addWidget(p.preview, 1, 1);
    grid->addWidget(p.remove, 1, 2, Qt::AlignTop);
    pageLayout->addWidget(p.group);
    pageLayout->addStretch();

    connect(p.group, &QGroupBox::toggled, this, [this, t](bool on) {
        if (filling_) return;
        model_.setFileChecked(t, on);
        showFile(t);
    });
    connect(p.select, &QPushButton::clicked, this, [this, t] {
        if (model_.pickFile(t)) showFile(t);
    });
    connect(p.remove, &QPushButton::clicked, this, [this, t] {
        model_.setFile(t, QString());
        showFile(t);
    });
    return page;
}

void TfrmMoreSet::showPath(QLineEdit* edit, const QString& path) {
    // The edit shows the file name; the hint keeps the path that counts.
    edit->setToolTip(path);
    // An empty path gives an empty file name, which leaves the edit blank.
    edit->setText(QFileInfo(path).fileName());
}

// The file is read only when on is true; otherwise the null image clears the label.
void TfrmMoreSet::showPreview(QLabel* label, const QString& path, bool on) {
    showPicture(label, on ? readPictureFile(path) : QImage());
}

// A null image clears the label; any other image is scaled to the label's fixed 320 by 180 size,
// keeping its aspect, so a 1920x1080 picture shows at 320x180 and a 1000x1000 one at 180x180.
void TfrmMoreSet::showPicture(QLabel* label, const QImage& image) {
    if (image.isNull()) {
        label->clear();
        return;
    }
    label->setPixmap(QPixmap::fromImage(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Repaints one segment page from the model. Edit is enabled only for an editable picture segment,
// and Remove whenever editing is possible or a path is set, so a path can be cleared even when its
// file is missing.
void TfrmMoreSet::showSegment(Segment s) {
    SegmentPage& p = s == MoreSettingsModel::Opening ? header : trailer;
    const MoreSettingsModel::SegmentLayout l = model_.layout(s);
    showPath(p.edit, model_.segment[s].path);
    const bool editable = model_.segmentEditable(s);
    p.editButton->setEnabled(editable);
    p.remove->setEnabled(editable || !model_.segment[s].path.isEmpty());
    p.mute->setText(l.muteText);
    p.mute->setVisible(l.muteVisible);
    // A video segment hides the length controls and the preview together, because layout() sets
    // timeVisible to false for it.
    for (QWidget* w : {static_cast<QWidget*>(p.preview), static_cast<QWidget*>(p.timeLabel),
                       static_cast<QWidget*>(p.seconds), static_cast<QWidget*>(p.secondLabel)})
        w->setVisible(l.timeVisible);
    showPicture(p.preview, model_.segmentPreview[s]);
}

// Repaints a frame or background page. Remove and the preview follow fileUsable, so both are off
// when the box is unchecked or the file is missing.
void TfrmMoreSet::showFile(Target t) {
    FilePage& p = t == Target::AlbumFrame ? frame : bg;
    const MoreSettingsModel::FileControls& c = t == Target::AlbumFrame ? model_.albumFrame : model_.background;
    showPath(p.edit, c.path);
    const bool usable = model_.fileUsable(t);
    p.remove->setEnabled(usable);
    showPreview(p.preview, c.path, usable);
}

bool TfrmMoreSet::eventFilter(QObject* watched, QEvent* event) {
    // Events other than key presses pass to QDialog unchanged.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The file edits take no typing: Backspace empties one, every other key is dropped.
    const std::pair<QLineEdit*, Target> edits[] = {{header.edit, Target::Opening},
                                                   {trailer.edit, Target::Closing},
                                                   {frame.edit, Target::AlbumFrame},
                                                   {bg.edit, Target::Background}};
    for (const auto& [edit, target] : edits) {
        if (watched != edit) continue;
        // Returning false lets Tab and Backtab reach the edit so focus moves on; every other key
        // is consumed below by returning true.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;  // focus moves on
        // The model clears the target only for Backspace, and the page is redrawn either way.
        model_.keyInFileEdit(target, key->key() == Qt::Key_Backspace);
        if (target == Target::Opening) showSegment(MoreSettingsModel::Opening);
        else if (target == Target::Closing) showSegment(MoreSettingsModel::Closing);
        else showFile(target);
        return true;
    }
    // Key presses on any other watched object are left to QDialog.
    return QDialog::eventFilter(watched, event);
}

// Runs the dialog modally as a local object; a page index outside the tab count, such as -1,
// leaves the first tab current.
bool TfrmMoreSet::run(MoreSettings& settings, MoreSettingsEnvironment env, int page, QWidget* parent) {
    TfrmMoreSet dialog(settings, std::move(env), parent);
    if (page >= 0 && page < dialog.spSkinPageControl1->count()) dialog.spSkinPageControl1->setCurrentIndex(page);
    return dialog.exec() == QDialog::Accepted;
}

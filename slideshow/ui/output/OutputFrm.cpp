/*
 * Builds the widgets of the output dialog, places them from the model's sizes and passes the
 * user's actions on to OutputDialogModel. The constructor builds the controls, sets their texts
 * and layout, then copies the model's path, file name and mode buttons into them. Focus events on
 * the file-name edit call the model's enter and leave rules. The extras check boxes only show the
 * settings: any press on one opens the more-settings dialog at its page. OK checks the name once
 * more before accepting, and every way of closing runs through done, which closes the model.
 */
#include "slideshow/ui/output/OutputFrm.h"

#include "slideshow/project/Language.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

namespace {

// Dynamic property holding each extras box's page; eventFilter tells those boxes from the other
// watched widgets by whether it is set.
const char* const kPageProperty = "Tag";

// A 16x16 information icon taken from the parent's style.
QLabel* iconLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    label->setFixedSize(16, 16);
    return label;
}

}  // namespace

// prompts_ is declared before model_ in the class, so it is built first and can be handed to the
// model's environment here.
OutputFrm::OutputFrm(OutputDialogRequest request, OutputDialogEnvironment env, QWidget* owner)
    : QDialog(owner), prompts_(env.prompts, this), model_(std::move(request), prompts_.into(std::move(env))) {
    buildControls();
    setTexts();
    layoutControls();

    edtOutput->setText(model_.request().OutputPath);
    edtOutputFile->setText(model_.fileName());
    // Button i is mode i + 1. The toggled connection already exists, so checking a button reports
    // the same mode back to the model, which changes nothing.
    for (int i = 0; i < 7; ++i) {
        RadioButtons[i]->setChecked(model_.isChecked(i + 1));
        RadioButtons[i]->setEnabled(model_.isEnabled(i + 1));
    }
    // Called again on every show, so the boxes follow the extras as they are at that time.
    refreshExtras();
}

OutputFrm::~OutputFrm() = default;

void OutputFrm::buildControls() {
    // Only the context-help button is removed from the window frame.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    spPngImageView1 = iconLabel(this);
    spPngImageView2 = iconLabel(this);
    spPngImageView3 = iconLabel(this);
    lblImageTotal = new QLabel(this);
    lblMusicTotal = new QLabel(this);
    lblImageMusic = new QLabel(this);

    gbPicFirst = new QGroupBox(this);
    gbMusicFirst = new QGroupBox(this);
    // The first four buttons go to the picture group and the last three to the music group, each
    // restarting at row 0; RadioButton6 (i = 5) is row 1, at y 20 + 24 = 44.
    for (int i = 0; i < 7; ++i) {
        QGroupBox* group = i < 4 ? gbPicFirst : gbMusicFirst;
        const int row = i < 4 ? i : i - 4;
        RadioButtons[i] = new QRadioButton(group);
        RadioButtons[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        RadioButtons[i]->setGeometry(12, 20 + row * 24, 552, 22);
        const int mode = i + 1;
        // Only the button turning on is passed on; the other button of the same group also
        // toggles, to false, and is ignored.
        connect(RadioButtons[i], &QRadioButton::toggled, this, [this, mode](bool on) {
            if (on) model_.check(mode);
        });
    }

    gbVideoSettings = new QGroupBox(this);
    chkAddHeader = new QCheckBox(gbVideoSettings);
    chkAddTrailer = new QCheckBox(gbVideoSettings);
    chkAddVedioFrame = new QCheckBox(gbVideoSettings);
    chbAddBG = new QCheckBox(gbVideoSettings);
    chbAddLogo = new QCheckBox(gbVideoSettings);
    // Page numbers 0..4 in this order; two columns at x 12 and 290, rows 28 apart. Page 3
    // (background) sits at x 290, y 50, and page 4 (watermark) at x 12, y 78.
    QCheckBox* extras[] = {chkAddHeader, chkAddTrailer, chkAddVedioFrame, chbAddBG, chbAddLogo};
    for (int page = 0; page < 5; ++page) {
        extras[page]->setProperty(kPageProperty, page);
        extras[page]->installEventFilter(this);
        extras[page]->setGeometry(page % 2 == 0 ? 12 : 290, 22 + page / 2 * 28, 270, 22);
    }

    gbOutputFile = new QGroupBox(this);
    lblFileName = new QLabel(gbOutputFile);
    edtOutputFile = new QLineEdit(gbOutputFile);
    // The filter sees the field's focus and key events before the edit does.
    edtOutputFile->installEventFilter(this);

    btnOK = new QPushButton(this);
    btnCancel = new QPushButton(this);
    btnMore = new QPushButton(this);
    Button1 = new QPushButton(this);
    cbxProfile = new QComboBox(this);
    // Filled and kept in step with the model's profile index, but never shown; edtOutput likewise
    // only holds the output folder.
    cbxProfile->hide();
    edtOutput = new QLineEdit(this);
    edtOutput->hide();

    // Each row's caption is kept as the item's user data.
    for (const ProfileItem& item : model_.request().ProfileItems) cbxProfile->addItem(item.Title, item.Caption);
    cbxProfile->setCurrentIndex(model_.profileIndex());

    // A click beside the field while it has the focus leaves it, so its checks run.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(gbPicFirst),
                       static_cast<QWidget*>(gbMusicFirst), static_cast<QWidget*>(gbVideoSettings),
                       static_cast<QWidget*>(gbOutputFile), static_cast<QWidget*>(spPngImageView1),
                       static_cast<QWidget*>(spPngImageView2), static_cast<QWidget*>(spPngImageView3)})
        w->installEventFilter(this);

    connect(btnOK, &QPushButton::clicked, this, &OutputFrm::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnMore, &QPushButton::clicked, this, [this] { openMoreSettings(-1); });
}

void OutputFrm::setTexts() {
    const QString title = QGuiApplication::applicationDisplayName();
    // Without an application display name the caption alone is the title.
    setWindowTitle(title.isEmpty() ? LangSelectfrmCaption : title + QStringLiteral(" - ") + LangSelectfrmCaption);
    btnOK->setText(LangToolBarStartConvert);
    btnCancel->setText(LangMainCancel);
    btnMore->setText(LangSelectfrmMore);
    gbPicFirst->setTitle(LangSelectfrmOutputMode);
    gbMusicFirst->setTitle(LangSelectfrmOutputMode);
    const QString modes[7] = {LangOptionsfrmPicL0,         LangOptionsfrmPicL1,         LangOptionsfrmPicL2,
                              LangOptionsfrmPicL3,         LangOptionsfrmMusicLonger0, LangOptionsfrmMusicLonger1,
                              LangOptionsfrmMusicLonger2};
    for (int i = 0; i < 7; ++i) RadioButtons[i]->setText(modes[i]);
    gbVideoSettings->setTitle(LangSelectfrmVideoSettings);
    gbOutputFile->setTitle(LangSelectfrmOutputFile);
    lblFileName->setText(LangSelectfrmFileName);
    chkAddHeader->setText(LangSelectfrmAddHeader);
    chkAddTrailer->setText(LangSelectfrmAddTrailer);
    chkAddVedioFrame->setText(LangSelectfrmAddVideoFrame);
    chbAddBG->setText(LangAddBackground);
    chbAddLogo->setText(LangAddWatermark);

    const OutputDialogRequest& r = model_.request();
    lblImageTotal->setText(r.ImageTotal);
    lblMusicTotal->setText(r.MusicTotal);
    lblImageMusic->setText(r.ImageMusic);
}

void OutputFrm::layoutControls() {
    const int width = OutputDialogModel::Width;
    const int height = model_.clientHeight();
    setFixedSize(width, height);

    spPngImageView1->move(14, 12);
    lblImageTotal->setGeometry(36, 10, width - 50, 20);
    spPngImageView2->move(14, 36);
    lblMusicTotal->setGeometry(36, 34, width - 50, 20);
    // With no music the row is placed above the client area as well as hidden.
    const int imageMusicTop = model_.imageMusicShown() ? 58 : -200;
    spPngImageView3->move(14, imageMusicTop + 2);
    lblImageMusic->setGeometry(36, imageMusicTop, width - 50, 20);

    const OutputDialogRequest& r = model_.request();
    // A hidden group is both moved off the client area and made invisible; both groups use the
    // same top when visible.
    gbPicFirst->setGeometry(10, r.PicFirstVisible ? OutputDialogModel::GroupTop : -300, width - 20, 124);
    gbMusicFirst->setGeometry(10, r.MusicFirstVisible ? OutputDialogModel::GroupTop : -300, width - 20, 124);
    gbPicFirst->setVisible(r.PicFirstVisible);
    gbMusicFirst->setVisible(r.MusicFirstVisible);
    spPngImageView3->setVisible(model_.imageMusicShown());
    lblImageMusic->setVisible(model_.imageMusicShown());

    gbVideoSettings->setGeometry(10, model_.videoSettingsTop(), width - 20, 112);
    gbOutputFile->setGeometry(10, model_.outputFileTop(), width - 20, 57);
    lblFileName->setGeometry(12, 24, 100, 22);
    // x 135, width 600 - 20 - 135 - 12 = 433, so the edit ends 12 pixels inside the group's
    // 580-pixel width.
    edtOutputFile->setGeometry(112 + 23, 22, width - 20 - 135 - 12, 24);

    // 38 pixels above the bottom: 248 for the 286-high dialog without music, 422 for the 460-high
    // one.
    const int buttonTop = height - 38;
    btnMore->setGeometry(10, buttonTop, 110, 28);
    btnOK->setGeometry(width - 240, buttonTop, 110, 28);
    btnCancel->setGeometry(width - 120, buttonTop, 110, 28);
    Button1->setGeometry(0, -40, 20, 20);  // above the client area
}

void OutputFrm::refreshExtras() {
    const OutputExtras& e = model_.extras();
    chkAddHeader->setChecked(e.HeaderEnabled);
    chkAddTrailer->setChecked(e.TrailerEnabled);
    chkAddVedioFrame->setChecked(e.FrameImageEnabled);
    chbAddBG->setChecked(e.BackgroundEnabled);
    chbAddLogo->setChecked(e.TextLogoEnabled || e.ImageLogoEnabled);
}

void OutputFrm::showEvent(QShowEvent* event) {
    refreshExtras();
    QDialog::showEvent(event);
}

void OutputFrm::openMoreSettings(int page) {
    // The dialog stays up behind the more-settings dialog: hiding a Qt dialog
    // would end its modal loop.
    model_.openMoreSettings(page);
    // The model now holds the extras the more-settings dialog answered with, so the boxes are
    // redrawn from them.
    refreshExtras();
}

void OutputFrm::fileNameEntered() {
    // The model takes off the extension at the end of the text and the field shows the rest.
    edtOutputFile->setText(model_.enterFileName(edtOutputFile->text()));
    // Deferred: a mouse click that gives the focus would clear the selection.
    QTimer::singleShot(0, edtOutputFile, [edit = edtOutputFile] {
        if (edit->hasFocus()) edit->selectAll();
    });
}

void OutputFrm::fileNameLeft() {
    // The widget that takes the focus is already current while the field loses it.
    const bool towardCancel = QApplication::focusWidget() == btnCancel;
    // Leaving toward Cancel skips the refusal checks and puts a fresh proposed name in the field.
    const OutputDialogModel::Leave leave = model_.leaveFileName(edtOutputFile->text(), towardCancel);
    edtOutputFile->setText(leave.text);
    if (leave.refocus) {
        // Set until the deferred refocus runs, so an OK click handled in between does nothing.
        refocusPending_ = true;
        const bool selectAll = leave.selectAll;
        // Deferred so the focus change that is still under way finishes before the field takes the
        // focus back.
        QTimer::singleShot(0, this, [this, selectAll] {
            refocusPending_ = false;
            edtOutputFile->setFocus(Qt::OtherFocusReason);
            if (selectAll) edtOutputFile->selectAll();
        });
    }
}

void OutputFrm::okClicked() {
    // The field was just left with a name that was refused: stay.
    if (refocusPending_) return;
    // Another program may have made a file of that name since the field was
    // checked (a name never edited was checked when it was proposed).
    if (!model_.startAllowed(edtOutputFile->text())) {
        edtOutputFile->setFocus(Qt::OtherFocusReason);
        edtOutputFile->selectAll();
        return;
    }
    // Records the mode and the name; QDialog::accept then ends in done, which closes the model.
    model_.accept(edtOutputFile->text());
    accept();
}

// OK, Cancel, Escape and the window's close button all end here; the model's close runs its work
// only the first time.
void OutputFrm::done(int r) {
    model_.close();
    QDialog::done(r);
}

bool OutputFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtOutputFile) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A focus gained from window activation or a closing popup does not count as entering,
            // so the text is not cut and reselected.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) fileNameEntered();
            break;
        }
        case QEvent::FocusOut: {
            // Switching windows or opening a menu does not leave the field.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) fileNameLeft();
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return or Enter is swallowed and the focus moves to the hidden Button1, so the field
            // is left and its checks run instead of a button being pressed.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Button1->setFocus(Qt::OtherFocusReason);
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QDialog::eventFilter(watched, event);
    }

    // Unset on every watched widget that is not an extras box.
    const QVariant page = watched->property(kPageProperty);
    if (page.isValid()) {
        // The extras boxes only show the settings: any press opens the more-settings dialog.
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Tab still moves on, so the keyboard is not caught in the box.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return QDialog::eventFilter(watched, event);
            openMoreSettings(page.toInt());
            return true;
        }
        // The press opens the dialog; the release, double-click and key release are swallowed, so
        // the box never toggles itself.
        case QEvent::MouseButtonPress:
            openMoreSettings(page.toInt());
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
            return true;
        default:
            return QDialog::eventFilter(watched, event);
        }
    }

    // A click on the dialog or a group beside the focused field moves the focus to OK, so the
    // field's leave checks run; MouseFocusReason is not one of the reasons the FocusOut case
    // skips.
    if (event->type() == QEvent::MouseButtonPress && edtOutputFile->hasFocus())
        btnOK->setFocus(Qt::MouseFocusReason);
    return QDialog::eventFilter(watched, event);
}

// A new dialog for each request. After Cancel the result still carries the profile index and the
// last proposed name, with Tag 0, since only accept sets the tag.
OutputDialogResult OutputFrmDialog::run(const OutputDialogRequest& request) {
    OutputFrm frm(request, env_, owner_);
    frm.exec();
    return frm.result();
}

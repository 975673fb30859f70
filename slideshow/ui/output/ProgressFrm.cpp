#include "slideshow/ui/output/ProgressFrm.h"

#include "platform/ui/WindowPlacement.h"

#include "platform/base/Services.h"
#include "common/ShellIntegration.h"
#include "slideshow/export/ExportProgress.h"
#include "slideshow/project/Language.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace {

// Positions of the design, in the window's client area.
constexpr int kMargin = 10;
constexpr int kPanelWidth = 640;
constexpr int kPanelHeight = 360;
constexpr int kGaugeTop = 382;
constexpr int kGaugeWidth = 642;
constexpr int kButtonTop = 414;
constexpr int kAdTop = 452;
constexpr int kAdHeight = 166;
// The window loses the group and the gap under it when there is no advertisement.
constexpr int kAdGap = 30;

// The gauge shows the text it is given as it is: the bar's own format would
// read "%p", "%v" and "%m" in texts that come from language files.
class ProgressGauge : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    QString text() const override { return text_; }
    void setProgressText(const QString& text) {
        text_ = text;
        update();
    }

private:
    QString text_;
};

QFrame* blackPanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(palette);
    return panel;
}

// The picture shown when no advertisement picture was downloaded.
QPixmap builtInAdvertisement(QSize size) {
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(0xF4, 0xF7, 0xFB));
    gradient.setColorAt(1, QColor(0xD9, 0xE3, 0xF0));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(QColor(0x3A, 0x4A, 0x60));
    QFont font = painter.font();
    font.setPointSize(16);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, LangProgressProduct);
    return pixmap;
}

}  // namespace

TPregressFrm::TPregressFrm(ExportProgress& progress, UrlOpener& opener, const ProgressWindowSetup& setup,
                           ProgressWindowHooks hooks)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      progress_(progress),
      opener_(opener),
      hooks_(std::move(hooks)),
      advertisementPage_(setup.advertisementPage),
      owner_(setup.owner) {
    setObjectName(QStringLiteral("PregressFrm"));

    spSkinPanel1 = new QFrame(this);
    spSkinPanel1->setObjectName(QStringLiteral("spSkinPanel1"));
    spSkinPanel1->setFrameShape(QFrame::Box);
    spSkinPanel1->setGeometry(kMargin, kMargin, kPanelWidth + 2, kPanelHeight + 2);
    Panel1 = blackPanel(spSkinPanel1, "Panel1");
    Panel1->setGeometry(1, 1, kPanelWidth, kPanelHeight);
    Panel2 = blackPanel(Panel1, "Panel2");
    Panel2->setGeometry(80, 0, 480, kPanelHeight);
    PageControlFPreview = new QTabWidget(Panel2);
    PageControlFPreview->setObjectName(QStringLiteral("PageControlFPreview"));
    PageControlFPreview->setDocumentMode(true);
    PageControlFPreview->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: 1px; height: 1px; }"));
    anchorPreviewPage();
    PageControlFPreview->setEnabled(false);
    PageControlFPreview->hide();
    Panel2->installEventFilter(this);  // keeps the page control anchored on all sides

    auto* gauge = new ProgressGauge(this);
    spSkinGauge1 = gauge;
    spSkinGauge1->setObjectName(QStringLiteral("spSkinGauge1"));
    spSkinGauge1->setRange(0, 100);
    spSkinGauge1->setValue(0);
    spSkinGauge1->setTextVisible(true);
    spSkinGauge1->setAlignment(Qt::AlignCenter);
    spSkinGauge1->setGeometry(kMargin, kGaugeTop, kGaugeWidth, 24);

    btnPause = new QPushButton(this);
    btnPause->setObjectName(QStringLiteral("btnPause"));
    // Wide enough for the menu captions with their accelerator, "一時停止(&A)".
    btnPause->setGeometry(kMargin + kGaugeWidth - 230, kButtonTop, 110, 28);
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(kMargin + kGaugeWidth - 110, kButtonTop, 110, 28);

    gbAD = new QGroupBox(this);
    gbAD->setObjectName(QStringLiteral("gbAD"));
    ImageAD = new QLabel(gbAD);
    ImageAD->setObjectName(QStringLiteral("ImageAD"));
    ImageAD->setAlignment(Qt::AlignCenter);
    ImageAD->setCursor(Qt::PointingHandCursor);
    ImageAD->installEventFilter(this);

    connect(btnPause, &QPushButton::clicked, this, [this] { btnPauseClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(&progress_, &ExportProgress::progressChanged, this, &TPregressFrm::setProgress);
    connect(&progress_, &ExportProgress::pausedChanged, this,
            [this](bool paused) { btnPause->setText(ExportProgress::pauseCaption(paused)); });
    connect(&progress_, &ExportProgress::stopConfirmed, this, [this] {
        // Stopping: the window waits for the end of the job, which closes it.
        btnPause->setEnabled(false);
        btnOK->setEnabled(false);
    });
    connect(&progress_, &ExportProgress::exportEnded, this, [this] { closeByTermination(); });

    FormCreate(setup);
}

TPregressFrm::~TPregressFrm() {
    if (movie_) movie_->stop();
    releaseMainWindow();
}

void TPregressFrm::FormCreate(const ProgressWindowSetup& setup) {
    // A document sent by a second start is not opened while the export runs.
    if (hooks_.setMainWindowReady) hooks_.setMainWindowReady(false);

    setProgress(0, ProgressText(0.0, setup.TimeLength, QStringLiteral("00:00 / 00:00"), 0.0));
    UseCloseWindow = true;

    gbAD->setGeometry(kMargin, kAdTop, kGaugeWidth, kAdHeight);
    ImageAD->setGeometry(8, 22, kGaugeWidth - 16, kAdHeight - 30);
    ImageAD->setPixmap(builtInAdvertisement(ImageAD->size()));
    gbAD->setVisible(!setup.hideAdvertisement);
    gbAD->setTitle(setup.advertisementText.isEmpty() ? LangProgressRecommended : setup.advertisementText);
    if (setup.advertisementTag != -1 && !setup.advertisementPicture.isEmpty()) {
        if (setup.advertisementTag == 101) {
            movie_ = new QMovie(setup.advertisementPicture, QByteArray(), this);
            if (movie_->isValid()) {
                ImageAD->setMovie(movie_);
                movie_->start();
            } else {
                delete movie_;
                movie_ = nullptr;
            }
        } else {
            const QPixmap picture(setup.advertisementPicture);
            if (!picture.isNull()) ImageAD->setPixmap(picture);
        }
    }
    setFixedSize(kDesignWidth, setup.hideAdvertisement ? kDesignHeight - kAdHeight - kAdGap : kDesignHeight);

    setWindowTitle(LangProgressCaption);
    btnOK->setText(LangToolBarStopConvert);
    btnPause->setText(ExportProgress::pauseCaption(false));
}

void TPregressFrm::layoutPanel2(int frameWidth, int frameHeight) {
    if (frameWidth <= 0 || frameHeight <= 0) return;
    const int64_t fw = frameWidth, fh = frameHeight;
    QRect area = Panel2->geometry();
    if (fw * 9 == fh * 16) {
        area = QRect(0, 0, kPanelWidth, kPanelHeight);
    } else if (fw * 3 != fh * 4) {  // 4:3 keeps the design
        const int64_t w = fw * kPanelHeight / fh / 2 * 2;
        if (w <= kPanelWidth) {
            area = QRect(int(kPanelWidth - w) / 2, 0, int(w), kPanelHeight);
        } else {
            const int h = int(fh * kPanelWidth / fw);
            area = QRect(0, (kPanelHeight - h) / 2, kPanelWidth, h);
        }
    }
    Panel2->setGeometry(area);
    // A hidden panel gets its resize event only when shown; the page follows now.
    anchorPreviewPage();
}

void TPregressFrm::anchorPreviewPage() {
    PageControlFPreview->setGeometry(-2, -3, Panel2->width() + 4, Panel2->height() + 5);
}

void TPregressFrm::setProgress(int position, const QString& text) {
    spSkinGauge1->setValue(std::clamp(position, 0, 100));
    static_cast<ProgressGauge*>(spSkinGauge1)->setProgressText(text);
}

bool TPregressFrm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QWidget::event(event);
}

void TPregressFrm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window manager keeps a transient in front of its main window for
    // the whole export, also when a box over the main window raises that
    // window. A transient, not a child: a child would be disabled with it.
    if (owner_ && owner_->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(owner_->windowHandle());
    if (!centred_) {
        centred_ = true;
        QRect area;
        if (owner_ && owner_->isVisible())
            area = owner_->frameGeometry();
        else if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        if (area.isValid()) WindowPlacement::centreIn(this, area);
        // Centred on an owner smaller than this window, the title bar could lie above the screen.
        WindowPlacement::keepOnScreen(this);
    }
    // Without a window manager a window may never become active; being shown
    // then counts as the first activation.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TPregressFrm::FormActivate() {
    if (Tag != 0) return;
    Tag = 1;
    guarded([this] {
        if (hooks_.startEncoder)
            hooks_.startEncoder();
        else
            progress_.startEncoder();
    });
}

void TPregressFrm::btnPauseClick() { progress_.btnPauseClick(); }

void TPregressFrm::btnOKClick() {
    guarded([this] { progress_.StopConverter(this); });
}

void TPregressFrm::ImageADClick() {
    // Over this window: the main window is disabled while the export runs.
    // The box that says no browser opened may still be up when the job ends.
    if (advertisementPage_.isValid())
        guarded([this] {
            ShellIntegration::openPage(advertisementPage_, opener_, &progress_.prompts(), LangDialogNoBrowser, this);
        });
}

bool TPregressFrm::FormCloseQuery() {
    if (!UseCloseWindow) return true;
    // A confirmed stop does not close the window at once: the end of the job does.
    ++busy_;
    progress_.holdAfterDone();
    progress_.StopConverter(this);
    --busy_;
    // The job ended while the question was open: this close goes ahead.
    const bool endedMeanwhile = busy_ == 0 && closePending_;
    if (endedMeanwhile) {
        closePending_ = false;
        deleteLater();
    }
    progress_.releaseAfterDone();
    return endedMeanwhile;
}

void TPregressFrm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

void TPregressFrm::FormClose() { releaseMainWindow(); }

void TPregressFrm::releaseMainWindow() {
    if (released_) return;
    released_ = true;
    if (hooks_.setMainWindowReady) hooks_.setMainWindowReady(true);
    if (hooks_.setMainWindowEnabled) hooks_.setMainWindowEnabled(true);
}

void TPregressFrm::closeByTermination() {
    UseCloseWindow = false;
    // Nothing is left to pause or stop, also while a box of this window keeps it up.
    btnPause->setEnabled(false);
    btnOK->setEnabled(false);
    // Not deleted while one of its own handlers waits in a message box.
    if (busy_ > 0) {
        closePending_ = true;
        return;
    }
    close();
    deleteLater();
}

void TPregressFrm::guarded(const std::function<void()>& call) {
    ++busy_;
    progress_.holdAfterDone();
    call();
    --busy_;
    if (busy_ == 0 && closePending_) {
        closePending_ = false;
        close();
        deleteLater();
    }
    progress_.releaseAfterDone();
}

void TPregressFrm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimising the progress window minimises the program.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && owner_)
        owner_->showMinimized();
}

bool TPregressFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel2 && event->type() == QEvent::Resize) anchorPreviewPage();
    if (watched == ImageAD && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        ImageADClick();
    return QWidget::eventFilter(watched, event);
}

#pragma once
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>

class ExportProgress;
class UrlOpener;
class QFrame;
class QGroupBox;
class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class QTabWidget;

// What the progress window shows besides the progress.
struct ProgressWindowSetup {
    int64_t TimeLength = 0;            // whole output length (µs)
    bool hideAdvertisement = false;    // the advertisement reply said: none
    QString advertisementText;         // caption of the group; a default when empty
    QString advertisementPicture;      // file of the downloaded picture
    int advertisementTag = -1;         // -1 nothing downloaded, 100 still picture, 101 GIF
    QUrl advertisementPage;            // opened by a click on the picture
    QWidget* owner = nullptr;          // the main window: centred on it and minimised with it, not its parent
};

// What the window reaches in the main window.
struct ProgressWindowHooks {
    // The first activation; empty: ExportProgress::startEncoder.
    std::function<void()> startEncoder;
    // MainWindowReady of the main window: cleared while the window exists.
    std::function<void(bool)> setMainWindowReady;
    // Enables the main window again when this window goes.
    std::function<void(bool)> setMainWindowEnabled;
};

// The window shown while an export runs: the encoder's preview (filled by
// the preview page), a gauge with its text, pause and stop, and an
// advertisement. It is a window of its own without a parent, so that the
// disabled main window does not disable it, and the main window's transient,
// so that it stays in front of it. Its first activation starts the
// encoder; the end of the job closes and deletes it.
class TPregressFrm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 662;
    static constexpr int kDesignHeight = 648;

    TPregressFrm(ExportProgress& progress, UrlOpener& opener, const ProgressWindowSetup& setup,
                 ProgressWindowHooks hooks);
    ~TPregressFrm() override;

    // When true a close request asks whether to stop the export; the end of
    // the job clears it before it closes the window itself.
    bool UseCloseWindow = true;
    bool encoderStarted() const { return Tag != 0; }

    QFrame* spSkinPanel1 = nullptr;
    QFrame* Panel1 = nullptr;                    // black frame of the preview, 640 x 360
    QFrame* Panel2 = nullptr;                    // the preview area inside Panel1
    QTabWidget* PageControlFPreview = nullptr;   // takes the encoder's preview page
    QProgressBar* spSkinGauge1 = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnOK = nullptr;                // stops the export
    QGroupBox* gbAD = nullptr;
    QLabel* ImageAD = nullptr;

    // Sizes the preview area to the output frame's ratio: 16:9 fills Panel1,
    // 4:3 keeps the design, others are fitted and centred.
    void layoutPanel2(int frameWidth, int frameHeight);

    // The end of the job: turns pause and stop off, closes the window without
    // asking and deletes it (once a box of its own has been answered).
    void closeByTermination();

public slots:
    void setProgress(int position, const QString& text);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const ProgressWindowSetup& setup);
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    void btnPauseClick();
    void btnOKClick();
    void ImageADClick();
    // Runs call with this window's closing and deletion, and the run's
    // after-done step, held back until it returns: every handler that may
    // wait in a box goes through it, since the job can end meanwhile.
    void guarded(const std::function<void()>& call);
    void releaseMainWindow();
    void anchorPreviewPage();

    ExportProgress& progress_;
    UrlOpener& opener_;
    ProgressWindowHooks hooks_;
    QUrl advertisementPage_;
    QPointer<QWidget> owner_;
    QMovie* movie_ = nullptr;
    int Tag = 0;  // 1 once the encoder has been started
    int busy_ = 0;
    bool closePending_ = false;
    bool centred_ = false;
    bool released_ = false;
};

/*
 * Declares the more-settings dialog, which owns a MoreSettingsModel as the state behind its
 * widgets and groups each tab's widgets in a SegmentPage or FilePage record. The build helpers
 * create and store those widgets, and the show helpers repaint them from the model. The widget
 * pointers are public members.
 */
#pragma once
#include <QDialog>

#include "slideshow/ui/output/MoreSettingsModel.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The modal more-settings dialog: opening, closing, album frame, background
// and watermark of the exported video.
class TfrmMoreSet : public QDialog {
    Q_OBJECT
public:
    TfrmMoreSet(MoreSettings& settings, MoreSettingsEnvironment env, QWidget* parent = nullptr);

    MoreSettingsModel& model() { return model_; }

    // Shows the dialog at a page (-1: the first) and answers whether OK was pressed.
    static bool run(MoreSettings& settings, MoreSettingsEnvironment env, int page, QWidget* parent);

    // Widgets of one opening or closing page, filled in by buildSegmentPage and owned through
    // their Qt parents.
    struct SegmentPage {
        QGroupBox* group = nullptr;
        QLineEdit* edit = nullptr;
        QPushButton* select = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* editButton = nullptr;
        QLabel* timeLabel = nullptr;
        QSpinBox* seconds = nullptr;
        QLabel* secondLabel = nullptr;
        QCheckBox* mute = nullptr;
        QLabel* preview = nullptr;
    };
    // Widgets of the album-frame or background page, filled in by buildFilePage.
    struct FilePage {
        QGroupBox* group = nullptr;
        QLineEdit* edit = nullptr;
        QPushButton* select = nullptr;
        QPushButton* remove = nullptr;
        QLabel* preview = nullptr;
    };

    // Holds the five pages; run() chooses the starting page by index.
    QTabWidget* spSkinPageControl1 = nullptr;
    SegmentPage header;   // gbAddHeader, edtHeaderFile, ...
    SegmentPage trailer;  // gbAddTrailer, edtTrailerFile, ...
    FilePage frame;       // gbAddVedioFrame, edtFrameImageFile, ...
    FilePage bg;          // gbBG, edtBGFile, ...
    QPushButton* btnSetWaterMark = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSegmentPage(SegmentPage& page, MoreSettingsModel::Segment s);
    QWidget* buildFilePage(FilePage& page, MoreSettingsModel::Target t, const QString& groupText,
                           const QString& fileLabel);
    void showSegment(MoreSettingsModel::Segment s);
    void showFile(MoreSettingsModel::Target t);
    static void showPath(QLineEdit* edit, const QString& path);
    static void showPreview(QLabel* label, const QString& path, bool on);
    static void showPicture(QLabel* label, const QImage& image);

    // Holds the settings reference and every edited value; the widgets only display it.
    MoreSettingsModel model_;
    // Raised during construction so the toggled and valueChanged handlers leave the model alone.
    bool filling_ = false;
};

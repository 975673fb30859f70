#pragma once
#include "slideshow/export/LyricsDialogModel.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The lyrics appearance dialog of one song: the lyrics file, its kind and
// the style of that kind. The choice of file goes through chooseFile so the
// caller (and tests) decide how a path is picked.
class TLRCFrm : public QDialog {
public:
    TLRCFrm(const LrcStyle& lrc, const KscStyle& ksc, const QString& outputWidthText, const QStringList& fonts,
            QWidget* parent = nullptr);

    std::function<QString()> chooseFile;
    std::function<void()> projectModified;
    int64_t AudioFileDuration = 0;
    int64_t AudioDelayTime = 0;

    // Puts a path into the file field and runs the file-change rule.
    void setLyricsFile(const QString& path);
    void btnAddLRCClick();
    void btnDeleteClick();
    void btnResetClick();
    void applyLinePreset(int preset);
    void applyKaraokePreset(int preset);
    // Checks the file; false keeps the dialog open.
    bool btnOKClick();

    uint8_t LyricsMode = lyrics_dialog::LineMode;
    bool accepted() const { return accepted_; }
    lyrics_dialog::DialogResult result() const;

    QLineEdit* edtLRCFile = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnDelete = nullptr;
    QGroupBox* gbText = nullptr;
    QGroupBox* gbKSCText = nullptr;
    QComboBox* comboFontName = nullptr;
    QComboBox* cboStyle = nullptr;
    QSpinBox* edtSize = nullptr;
    QComboBox* cboLocation = nullptr;
    QSpinBox* sEAlphaBlendValue0 = nullptr;
    QSpinBox* edtPixels = nullptr;
    QComboBox* cboKSCFontName = nullptr;
    QComboBox* cboKSCStyle = nullptr;
    QSpinBox* edtKSCSize = nullptr;
    QSpinBox* sEAlphaBlendValue1 = nullptr;
    QSpinBox* edtKscPixels = nullptr;

private:
    void fileChanged();
    void showStyles();
    void readControls();

    double rate_ = 1.0;
    double lineSize_ = 0;
    double kscSize_ = 0;
    bool filling_ = false;
    bool accepted_ = false;
    QString fontLines_;
    LrcStyle lrc_;
    KscStyle ksc_;
};

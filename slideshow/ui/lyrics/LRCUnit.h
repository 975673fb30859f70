#pragma once
#include "slideshow/lyrics/LyricsPreview.h"
#include "slideshow/ui/lyrics/LyricsDialogModel.h"

#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <memory>

class AudioPlayer;
class Prompts;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QToolButton;

// A button that shows a colour (0x00BBGGRR) and lets the user pick another.
class LyricColourButton : public QPushButton {
public:
    explicit LyricColourButton(QWidget* parent = nullptr);
    int colour() const { return colour_; }
    // Shows the colour; runs changed only when the user picked it.
    void setColour(int bbggrr);
    // The picker: the current colour in, the chosen one out (invalid: cancelled).
    std::function<QColor(const QColor&)> choose;
    std::function<void()> changed;

private:
    int colour_ = 0;
};

// The lyrics appearance dialog of one song: the lyrics file, its kind, the
// style of that kind, a sample picture that plays the song with its lyrics
// drawn as the video will show them, and the timing offset.
class TLRCFrm : public QDialog {
public:
    // outputWidthText: the profile's frame width the sizes are stored for;
    // outputFrame: the canvas the export draws on, which the sample shows.
    TLRCFrm(const LrcStyle& lrc, const KscStyle& ksc, const QString& outputWidthText, QSize outputFrame,
            const QStringList& fonts, QWidget* parent = nullptr);
    ~TLRCFrm() override;

    std::function<QString()> chooseFile;
    std::function<void()> projectModified;
    std::function<void()> makeLyrics;
    std::function<QColor(const QColor&)> chooseColour;  // null: the system's colour dialog
    Prompts* prompts = nullptr;                          // null: a plain message box

    QString AudioFileName;
    int64_t AudioFileDuration = 0;
    int64_t AudioDelayTime = 0;  // positive shows the lyrics earlier
    int64_t CurPTS = 0;
    int64_t FirstTime = 0;  // of the loaded file's first line; the offset's upper bound

    // Puts a path into the file field and runs the file-change rule.
    void setLyricsFile(const QString& path);
    void btnAddLRCClick();
    void btnDeleteClick();
    void btnResetClick();
    void applyLinePreset(int preset);
    void applyKaraokePreset(int preset);
    // Checks the file; false keeps the dialog open.
    bool btnOKClick();
    void btnPlayClick();
    // Adds delta to the offset, at most FirstTime.
    void moveOffset(int64_t delta);
    bool isPlaying() const;
    // Draws the sample picture for CurPTS.
    void UpdateLyricsPreview();
    QImage previewPicture() const;

    uint8_t LyricsMode = lyrics_dialog::LineMode;
    bool accepted() const { return accepted_; }
    lyrics_dialog::DialogResult result() const;

    QLineEdit* edtLRCFile = nullptr;
    QPushButton* btnAddLRC = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnMakeLyrics = nullptr;
    QLabel* lblMusicFile = nullptr;
    QGroupBox* gbLRCExample = nullptr;  // the sample picture and its player
    QGroupBox* gbExample = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* btnPlay = nullptr;
    QSlider* trcPreview = nullptr;
    QLabel* lblAudioTimeStr = nullptr;
    QToolButton* btnBack1 = nullptr;
    QToolButton* btnBack01 = nullptr;
    QToolButton* btnForward01 = nullptr;
    QToolButton* btnForward1 = nullptr;

    QGroupBox* gbText = nullptr;
    QGroupBox* gbTextEffect = nullptr;
    QComboBox* comboFontName = nullptr;
    QComboBox* cboStyle = nullptr;
    QSpinBox* edtSize = nullptr;
    QComboBox* cboLocation = nullptr;
    QSpinBox* sEAlphaBlendValue0 = nullptr;
    LyricColourButton* spSkinColorButton1 = nullptr;  // gradient start
    LyricColourButton* spSkinColorButton2 = nullptr;  // gradient end
    QComboBox* cboDirection = nullptr;
    QSpinBox* edtPixels = nullptr;
    QComboBox* cmbTextStrokeMode1 = nullptr;
    LyricColourButton* spSkinColorButton9 = nullptr;  // outline
    QList<QToolButton*> linePresets;

    QGroupBox* gbKSCText = nullptr;
    QComboBox* cboKSCFontName = nullptr;
    QComboBox* cboKSCStyle = nullptr;
    QSpinBox* edtKSCSize = nullptr;
    QSpinBox* sEAlphaBlendValue1 = nullptr;
    LyricColourButton* spSkinColorButton5 = nullptr;  // sung start
    LyricColourButton* spSkinColorButton6 = nullptr;  // sung end
    LyricColourButton* spSkinColorButton3 = nullptr;  // unsung start
    LyricColourButton* spSkinColorButton4 = nullptr;  // unsung end
    QComboBox* cboKscDirection = nullptr;
    QSpinBox* edtKscPixels = nullptr;
    QComboBox* cmbTextStrokeMode = nullptr;
    LyricColourButton* spSkinColorButton7 = nullptr;  // unsung outline
    LyricColourButton* spSkinColorButton8 = nullptr;  // sung outline
    QList<QToolButton*> karaokePresets;

    AudioPlayer* player() const { return player_.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fileChanged();
    void showStyles();
    void showColours();
    void readControls();
    void styleChanged();
    void loadPreviewLyrics();
    void stopPreview();
    void playerStateChanged(int state);
    void playerPosition(int64_t pts);
    void sliderChanged(int ms);
    void setSlider(int ms);
    void warn(const QString& text);

    double rate_ = 1.0;
    double lineSize_ = 0;
    double kscSize_ = 0;
    bool filling_ = false;
    bool accepted_ = false;
    bool activated_ = false;
    bool trackChanging_ = false;
    bool playing_ = false;
    QString fontLines_;
    LrcStyle lrc_;
    KscStyle ksc_;
    LyricsPreview preview_;
    QImage picture_;
    std::unique_ptr<AudioPlayer> player_;
};

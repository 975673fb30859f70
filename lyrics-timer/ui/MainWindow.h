#pragma once
#include <QDialog>
#include <QMainWindow>
#include <memory>

#include "common/ShellIntegration.h"
#include "lyrics-timer/ui/KaraokePreview.h"
#include "lyrics-timer/ui/LyricsSettings.h"
#include "lyrics-timer/ui/LyricsWizard.h"
#include "platform/base/Services.h"
#include "platform/player/AudioPlayer.h"
#include "platform/player/EventTimeMap.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTextBrowser;
class QToolButton;
class CorviskWeb;
class SaveConvert;
class TimingEditor;
class TimingPlayer;
class TimingView;

// The lyrics-information dialog: four edits filled from the tags, OK writes
// the tags of the edits that are not blank.
class TfrmLRCInfo : public QDialog {
    Q_OBJECT
public:
    TfrmLRCInfo(LyricsWizard& wizard, QWidget* parent = nullptr);
    QLineEdit* edit(int index) const { return edits_[index]; }  // 0 title, 1 artist, 2 album, 3 author
    void applyAndClose();

private:
    LyricsWizard& wizard_;
    QLineEdit* edits_[4] = {};
};

// Corvisk's one window, TfrmMain: the start panel with the two mode buttons
// and the wizard pages around the wizard rules.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Which use the one player serves.
    enum class PlayerUse { Timing = 0, Preview = 1, Trial = 2 };

    TfrmMain(const Services& services, LyricsSettings settings, QString iniPath,
             std::unique_ptr<AudioPlayer> player = nullptr, QWidget* parent = nullptr);
    ~TfrmMain() override;

    LyricsWizard& wizard() { return *wizard_; }
    LyricsSettings& settings() { return settings_; }
    AudioPlayer& player() { return *player_; }
    PlayerUse playerUse() const { return playerUse_; }

    // The About box's text.
    static QString aboutText();

    // Where the desktop ties live: the .aks file type is registered at once,
    // and the first show checks the first-run marker in registryPath. Without
    // a call nothing is written.
    struct Shell {
        ShellIntegration::AssociationPaths associations;
        QString registryPath;
    };
    void registerShell(const Shell& shell);
    CorviskWeb& web() { return *web_; }

    // Commands, as the buttons run them.
    void chooseMode(int mode);
    void trialListening();
    void openSongForTiming();
    void toggleTimingPause();
    // Page 3: one timing key as the window's key preview hands it on; false
    // when the key is not the editor's. A key stamps the sample heard at
    // pressedAtUs (the player's clock), or now when that is -1.
    bool timingKey(int key, int64_t pressedAtUs = -1);
    // Page 4: preview, stop, re-time one line, save.
    void previewClick();
    void stopPreview();
    void modifyClick();
    void saveLyrics();

    TimingEditor& timingEditor() { return *editor_; }
    KaraokePreview& preview() { return preview_; }
    QPushButton* previewButton() const { return btnPreview_; }
    QPushButton* modifyButton() const { return btnModify_; }
    QPushButton* saveButton() const { return btnExport_; }
    QMenu* conversionMenu() const { return popMenuConverter_; }

    // Controls the tests look at.
    QPushButton* backButton() const { return btnPre_; }
    QPushButton* nextButton() const { return btnNext_; }
    QPushButton* homeButton() const { return btnFinished_; }
    QPushButton* trialButton() const { return btnPlayMP3_; }
    QPushButton* pauseButton() const { return btnPaP_; }
    QPlainTextEdit* lyricMemo() const { return MemoLRCText_; }
    QLineEdit* songEdit() const { return edtMusicFile_; }
    QLabel* songLabel() const { return lblMusicFile_; }
    QStackedWidget* pages() const { return StepPage_; }
    QWidget* startPanel() const { return startPanel_; }
    QAction* homePageItem() const { return popMenuHomePage_; }
    QAction* updateItem() const { return popMenuCheckforupdates_; }
    QLabel* trialTimeLabel() const { return lblTimeStrTrail_; }
    QSlider* trialSlider() const { return SliderTrail_; }
    QWidget* trialStrip() const { return trialStrip_; }
    QAction* optionsItem() const { return popMenuOptions_; }
    QAction* aboutItem() const { return popMenuAbout_; }
    QPushButton* helpButton() const { return btnHelp_; }
    QLabel* adPicture() const { return ImageAD_; }
    QLabel* adLabel() const { return LabelAd_; }
    QTextBrowser* adBrowser() const { return WebBrowser1_; }
    QLabel* keyPicture(std::uint8_t mode) const { return mode == KaraokeMode ? ImageAKS_ : ImageLRC_; }
    TimingView* timingView() const { return timingView_; }
    QPushButton* stopButton() const { return btnStop_; }
    QSlider* previewSlider() const { return trcPreview_; }
    QLabel* previewTimeLabel() const { return lblAudioTimeStr1_; }

    // The options dialog, not yet shown (the menu item shows it modally).
    std::unique_ptr<class TfrmOptions> makeOptionsDialog();
    // Set when a drawing routine found its font missing: the next OK of the
    // options dialog makes the first font the fallback.
    bool missingFontTag = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void SetMainCaptions();
    void refresh();
    void stopSong();
    // Opens the chosen song for use. A song that is missing, cannot be read or
    // finds no sound device is told in a box naming it, and nothing plays.
    bool openSong(PlayerUse use, bool paused);
    void onPlayerOpened(qint64 durationUs);
    void onPlayerState(AudioPlayer::State state);
    void onPlayerPosition(qint64 positionUs);
    void showModeHint(int mode);
    void updateTimingView();
    void drawPreview();
    void onPlayerClosed();
    // A box over the timing page holds the playing song until it is answered:
    // the user reads it while the song would run on past the place the keys need.
    void holdSongUnderBox();
    void releaseSongAfterBox();
    // A slider's thumb moves only while its song is open and not stopped;
    // otherwise it stays at 0, as the time beside it says.
    static void setSliderLive(QSlider* slider, bool live);
    // A font that the installed fonts lack: the message, then the options
    // dialog, whose OK makes its first font the fallback. False when the
    // drawing should wait (the font was missing).
    bool fontUsable(const QString& name);

    Services services_;
    LyricsSettings settings_;
    QString iniPath_;
    std::unique_ptr<AudioPlayer> player_;
    std::unique_ptr<LyricsWizard> wizard_;
    PlayerUse playerUse_ = PlayerUse::Timing;
    std::unique_ptr<TimingPlayer> timingPlayer_;
    std::unique_ptr<TimingEditor> editor_;
    std::unique_ptr<SaveConvert> saveConvert_;
    KaraokePreview preview_;
    std::unique_ptr<CorviskWeb> web_;
    QString registryPath_;
    bool activated_ = false;
    bool fontDialogOpen_ = false;
    QString reportedMissingFont_;
    bool keyPreview_ = false;
    bool songHeldUnderBox_ = false;
    EventTimeMap keyTimes_;
    int shownPage_ = -1;

    QStackedWidget* rootStack_ = nullptr;  // start panel or the wizard
    QWidget* startPanel_ = nullptr;
    QStackedWidget* StepPage_ = nullptr;
    QLabel* banner_ = nullptr;
    QString bannerText_;  // the full step text; banner_ shows it elided to its width
    void elideBanner();
    QLabel* ImageHint_ = nullptr;
    QWidget* PanelAD_ = nullptr;
    QLabel* ImageAD_ = nullptr;
    QTextBrowser* WebBrowser1_ = nullptr;
    QLabel* LabelAd_ = nullptr;
    QPushButton* btnLRC_ = nullptr;
    QPushButton* btnAKS_ = nullptr;
    QToolButton* btnMore_ = nullptr;
    QPushButton* btnHelp_ = nullptr;
    QMenu* moreMenu_ = nullptr;
    QAction* popMenuHomePage_ = nullptr;
    QAction* popMenuOptions_ = nullptr;
    QMenu* popMenuConverter_ = nullptr;
    QAction* popMenuCheckforupdates_ = nullptr;
    QAction* popMenuAbout_ = nullptr;
    QPushButton* btnPre_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QPushButton* btnFinished_ = nullptr;
    // page 1
    QLabel* lbl_Step1Hint1_ = nullptr;
    QLabel* lbl_Step1Hint2_ = nullptr;
    QPushButton* btnImportMusic_ = nullptr;
    QLineEdit* edtMusicFile_ = nullptr;
    QLabel* lblMusicFile_ = nullptr;
    QWidget* trialStrip_ = nullptr;
    QPushButton* btnPlayMP3_ = nullptr;
    QSlider* SliderTrail_ = nullptr;
    QLabel* lblTimeStrTrail_ = nullptr;
    // page 2
    QLabel* lbl_Step2Hint1_ = nullptr;
    QLabel* lbl_Step2Hint2_ = nullptr;
    QPushButton* btnImportLyrics_ = nullptr;
    QPushButton* btnAddLyricsInfo_ = nullptr;
    QPlainTextEdit* MemoLRCText_ = nullptr;
    // page 3
    TimingView* timingView_ = nullptr;
    QLabel* ImageAKS_ = nullptr;
    QLabel* ImageLRC_ = nullptr;
    QPushButton* btnPaP_ = nullptr;
    QSlider* SliderProcess_ = nullptr;
    QLabel* lblAudioTimeStr_ = nullptr;
    // page 4
    QLabel* lbl_Step4Hint1_ = nullptr;
    QLabel* lbl_Step4Hint2_ = nullptr;
    QLabel* lbl_Step4Hint3_ = nullptr;
    QPushButton* btnPreview_ = nullptr;
    QPushButton* btnStop_ = nullptr;
    QPushButton* btnModify_ = nullptr;
    QPushButton* btnExport_ = nullptr;
    KaraokePreviewView* previewView_ = nullptr;
    QSlider* trcPreview_ = nullptr;
    QLabel* lblAudioTimeStr1_ = nullptr;
};

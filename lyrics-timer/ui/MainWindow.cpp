/*
 * The main window of the lyrics timer. It builds the start panel and the four wizard pages, and on
 * each changed signal from LyricsWizard it redraws itself from the wizard's state in refresh().
 * The window forwards button presses back to the wizard. One AudioPlayer serves trial listening,
 * timing and preview in turn; playerUse_ records which of the three owns it, and every player
 * signal handler branches on it. An application-wide event filter passes the space and arrow keys
 * to the TimingEditor while the timing page is shown, and it pauses the timing song while a modal
 * box is open. TfrmLRCInfo edits the wizard's lyrics information tags.
 */
#include "lyrics-timer/ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "lyrics-timer/core/TimeText.h"
#include "lyrics-timer/ui/CorviskWeb.h"
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/OptionsDialog.h"
#include "lyrics-timer/ui/SaveConvert.h"
#include "lyrics-timer/ui/TimingEditor.h"
#include "platform/ui/ButtonCaptions.h"
#include "platform/ui/WindowPlacement.h"

namespace {

// Base pixel size of the hint text; drawModeHint draws it 4 px larger, at 18 px.
constexpr int HintTextSize = 14;

// Hint labels wrap, so a long hint text folds onto several lines inside the page.
QLabel* wrappedLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    return l;
}

// The mode description shown while the mouse is over a mode button: two lines
// of white outlined text.
QImage drawModeHint(const QString& line1, const QString& line2, const QString& fontName, QSize size) {
    // The image has no alpha channel; the gradient below covers every pixel before any text is
    // drawn.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient bg(0, 0, 0, size.height());
    bg.setColorAt(0, QColor(70, 110, 160));
    bg.setColorAt(1, QColor(40, 70, 115));
    p.fillRect(image.rect(), bg);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(fontName);
    font.setPixelSize(HintTextSize + 4);
    const QFontMetrics fm(font);
    QPainterPath path;
    // Baseline of the first line, chosen so that the two lines of fm.height() sit centred in the
    // image. For example, with a height of 80, fm.height() of 22 and an ascent of 17: (80 - 44) /
    // 2 + 17 = 35. The second baseline is then 35 + 22 + 4 = 61.
    const int top = (size.height() - 2 * fm.height()) / 2 + fm.ascent();
    path.addText(16, top, font, line1);
    path.addText(16, top + fm.height() + 4, font, line2);
    // Wide soft outline first, the narrow ones over it.
    for (int width = 4; width >= 1; --width) {
        // Nearly black with alpha 62. The strokes of width 4, 3, 2 and 1 pile up, so the outline
        // is darkest next to the glyphs and fades outward.
        p.setPen(QPen(QColor(0, 2, 2, 62), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // Filled last, so the white glyphs cover the inner half of every outline stroke.
    p.fillPath(path, Qt::white);
    return image;
}

// Mode buttons show the description while hovered.
class HoverFilter : public QObject {
public:
    // The window is the parent, so the filter is deleted with the window.
    HoverFilter(std::function<void(bool)> onHover, QObject* parent) : QObject(parent), onHover_(std::move(onHover)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Enter reports true and Leave reports false; the window shows or clears the mode
        // description accordingly.
        if (event->type() == QEvent::Enter) onHover_(true);
        if (event->type() == QEvent::Leave) onHover_(false);
        // The base filter returns false, so the button still receives every event; this filter
        // only watches.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> onHover_;
};

// A picture or text that runs a command when clicked.
class ClickLabel : public QLabel {
public:
    ClickLabel(std::function<void()> onClick, QWidget* parent) : QLabel(parent), onClick_(std::move(onClick)) {
        // The pointing hand is the only sign that the label can be clicked.
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        // The click fires only for a left-button release inside the label. Pressing and then
        // dragging out before release does nothing, as with a button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onClick_();
    }

private:
    std::function<void()> onClick_;
};

// The picture shown where the advertisement page would stand until (unless)
// the page arrives.
QPixmap drawAdPicture(QSize size) {
    // Horizontal gradient. The title sits in the upper three fifths and the format line in the
    // lower two fifths. For a height of 80, the title box spans 0 to 48 and is bottom-aligned; the
    // format line spans 48 to 80 and is top-aligned. Both keep 20 px margins.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient bg(0, 0, size.width(), 0);
    bg.setColorAt(0, QColor(30, 70, 130));
    bg.setColorAt(1, QColor(90, 150, 210));
    p.fillRect(image.rect(), bg);
    p.setRenderHint(QPainter::Antialiasing);
    QFont title = p.font();
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(20, 0, size.width() - 40, size.height() * 3 / 5), Qt::AlignLeft | Qt::AlignBottom,
               LyricsWizard::applicationTitle());
    QFont line = p.font();
    line.setPixelSize(14);
    line.setBold(false);
    p.setFont(line);
    p.drawText(QRect(20, size.height() * 3 / 5, size.width() - 40, size.height() * 2 / 5),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("AKS / LRC / SRT / TXT"));
    return QPixmap::fromImage(image);
}

// The one player as the timing keys see it.
class WindowTimingPlayer : public TimingPlayer {
public:
    // Holds a reference to the window, which owns this object through timingPlayer_ and so
    // outlives it.
    explicit WindowTimingPlayer(TfrmMain& window) : window_(window) {}
    // Returns true only while the player serves timing, is open and is playing. Trial or preview
    // playback never counts as resumed timing.
    bool resumed() override {
        return window_.playerUse() == TfrmMain::PlayerUse::Timing && window_.player().isOpen() &&
               window_.player().isPlaying();
    }
    void seek(int64_t positionUs) override {
        // A seek with no song open is ignored.
        if (window_.player().isOpen()) window_.player().seek(positionUs);
    }
    // Goes through the window so that Start's open-on-demand path also applies to the pause key.
    void togglePause() override { window_.toggleTimingPause(); }

private:
    TfrmMain& window_;
};

void fitWidestText(QPushButton* button, std::initializer_list<QString> texts) {
    // The minimum width is the widest of the given captions, so a later change of text does not
    // move the neighbouring widgets.
    button->setMinimumWidth(WidestCaptionWidth(button, texts));
}
}  // namespace

// ---- TfrmLRCInfo ------------------------------------------------------------

TfrmLRCInfo::TfrmLRCInfo(LyricsWizard& wizard, QWidget* parent) : QDialog(parent), wizard_(wizard) {
    setWindowTitle(LangMainAddLyricsInfo);
    auto* layout = new QVBoxLayout(this);
    const QString labels[4] = {LangLyricsInfoSongName, LangLyricsInfoArtist, LangLyricsInfoAlbum, LangLyricsInfoBy};
    // The current tags are split into the four values. The order title, artist, album, author
    // matches labels[] index by index.
    const auto values = LyricsWizard::infoValues(wizard.LyricsInfoTags);
    const QString texts[4] = {values.title, values.artist, values.album, values.author};
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(labels[i], this);
        label->setMinimumWidth(120);
        // edits_[i] keeps the InfoValues order, which applyAndClose relies on.
        edits_[i] = new QLineEdit(texts[i], this);
        row->addWidget(label);
        row->addWidget(edits_[i], 1);
        layout->addLayout(row);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(LangLyricsInfoCancel, this);
    auto* ok = new QPushButton(LangLyricsInfoOK, this);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Cancel only rejects the dialog; the wizard's tags change only on OK.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &TfrmLRCInfo::applyAndClose);
    // 420 px wide; the height comes from the layout's size hint.
    resize(420, sizeHint().height());
}

void TfrmLRCInfo::applyAndClose() {
    // The edits are read in InfoValues field order (title, artist, album, author); setInfoValues
    // turns them back into tags.
    wizard_.setInfoValues({edits_[0]->text(), edits_[1]->text(), edits_[2]->text(), edits_[3]->text()});
    accept();
}

// ---- TfrmMain ---------------------------------------------------------------

TfrmMain::TfrmMain(const Services& services, LyricsSettings settings, QString iniPath,
                   std::unique_ptr<AudioPlayer> player, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      settings_(std::move(settings)),
      iniPath_(std::move(iniPath)),
      player_(player ? std::move(player) : std::make_unique<AudioPlayer>()) {
    // Every window and dialog of the program stays inside the screen.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) WindowPlacement::install(*app);
    // Both song probes are left empty together, as the Deps comments require of them (one is never
    // faked without the other).
    LyricsWizard::Deps deps;
    deps.prompts = services_.prompts;
    deps.dialogs = services_.fileDialogs;
    deps.settings = &settings_;
    deps.iniPath = iniPath_;
    // The wizard is made before the editor, which keeps references to it and to timingPlayer_.
    wizard_ = std::make_unique<LyricsWizard>(deps);
    timingPlayer_ = std::make_unique<WindowTimingPlayer>(*this);
    editor_ = std::make_unique<TimingEditor>(*wizard_, *timingPlayer_, *services_.prompts, settings_);
    // The converter shares the window's prompts, file dialogs, settings and ini path with the
    // wizard.
    saveConvert_ = std::make_unique<SaveConvert>(
        SaveConvert::Deps{services_.prompts, services_.fileDialogs, &settings_, iniPath_});

    setWindowTitle(LyricsWizard::applicationTitle());
    // web_ must exist before buildUi: the advertisement and Help handlers created there call it.
    web_ = std::make_unique<CorviskWeb>(services_, WebQueries::MachineCode());
    // buildUi creates the actions and labels that SetMainCaptions and web_->attach use, so it runs
    // before both.
    buildUi();
    SetMainCaptions();
    // Started by Zandrel: no home page and no update check.
    popMenuHomePage_->setVisible(!settings_.StartedByHost);
    popMenuCheckforupdates_->setVisible(!settings_.StartedByHost);
    // The update checker gets the two menu actions it drives.
    web_->attach(popMenuCheckforupdates_, popMenuHomePage_);
    if (!settings_.StartedByHost) web_->TimerUpdate.start();
    // Once the advertisement HTML is accepted, the browser replaces the fallback picture. Both
    // have the same geometry, so one hides the other.
    connect(web_.get(), &CorviskWeb::advertisementAccepted, this, [this](const QString& html) {
        WebBrowser1_->setHtml(html);
        WebBrowser1_->show();
        ImageAD_->hide();
    });

    connect(wizard_.get(), &LyricsWizard::changed, this, &TfrmMain::refresh);
    connect(wizard_.get(), &LyricsWizard::stopSong, this, &TfrmMain::stopSong);
    connect(wizard_.get(), &LyricsWizard::openSongForTiming, this, &TfrmMain::openSongForTiming);
    // Every player signal goes to a handler that picks its controls by playerUse_.
    connect(player_.get(), &AudioPlayer::opened, this, &TfrmMain::onPlayerOpened);
    connect(player_.get(), &AudioPlayer::stateChanged, this, &TfrmMain::onPlayerState);
    connect(player_.get(), &AudioPlayer::positionChanged, this, &TfrmMain::onPlayerPosition);
    connect(player_.get(), &AudioPlayer::closed, this, &TfrmMain::onPlayerClosed);
    // The timing page: a fresh cursor on entering, the script on leaving.
    wizard_->startProcess = [this] {
        editor_->CurLine = editor_->CurCol = 0;
        editor_->view = {};
        editor_->StartProcess();
    };
    // The wizard asks the editor whether the timing is complete before Next leaves page 3.
    wizard_->checkFinished = [this] { return editor_->CheckFinished(); };
    wizard_->saveCommand = [this] { saveLyrics(); };
    editor_->viewChanged = [this] { updateTimingView(); };
    editor_->startPreview = [this] { previewClick(); };
    // Lets the editor switch the key preview off and on, for example while it shows a question of
    // its own.
    editor_->setKeyPreview = [this](bool on) { keyPreview_ = on; };
    // Filtering the whole application lets one filter see key presses in any widget and the
    // Show/Hide of modal boxes in any window.
    qApp->installEventFilter(this);
    // The first refresh shows the start page and sets the caption.
    refresh();
}

TfrmMain::~TfrmMain() {
    // Removed first, so no event reaches the filter while members are being destroyed.
    qApp->removeEventFilter(this);
    // The player's signals reach this window; end them before the widgets go.
    player_->disconnect(this);
    // Closed after disconnecting, so the closed signal cannot reach onPlayerClosed and touch
    // widgets that are being destroyed.
    player_->close();
}

std::unique_ptr<TfrmOptions> TfrmMain::makeOptionsDialog() {
    // With no font service the dialog gets an empty list of families.
    const QStringList fonts = services_.fonts ? services_.fonts->families() : QStringList();
    auto dialog = std::make_unique<TfrmOptions>(settings_, fonts, iniPath_, &missingFontTag, services_.prompts, this);
    // OK shows the new fonts and sizes at once, in the timing view and in the
    // preview, idle or playing; new fonts may be reported again.
    connect(dialog.get(), &TfrmOptions::timingFontChanged, this, [this] {
        // Forgetting the reported font lets fontUsable report a missing font again after the user
        // has chosen new ones.
        reportedMissingFont_.clear();
        if (wizard_->page() == LyricsWizard::TimingPage) updateTimingView();
        if (wizard_->page() == LyricsWizard::SavePage) drawPreview();
    });
    // The caller owns the dialog; the Options action runs exec() on it and drops it at the end of
    // that statement.
    return dialog;
}

void TfrmMain::registerShell(const Shell& shell) {
    // The path is kept for web_->FormActivate, which runs on the first show.
    registryPath_ = shell.registryPath;
    const QString failed = ShellIntegration::failureMessage(CorviskWeb::RegisterAksFileType(shell.associations),
                                                            LyricsLanguage::writeFailureTexts());
    // The failure message is empty when every registration write succeeded; nothing is shown then,
    // or when there are no prompts.
    if (!failed.isEmpty() && services_.prompts) services_.prompts->error(failed);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // activated_ limits this to the first show; later shows (after a minimise, for example) do
    // nothing here.
    if (activated_) return;
    // The singleShot(0) below runs FormActivate after the window has appeared, not inside the show
    // event.
    activated_ = true;
    // Started by Zandrel: no install notice and no advertisement page.
    if (!settings_.StartedByHost)
        QTimer::singleShot(0, this, [this] { web_->FormActivate(registryPath_); });
}

// Returns true when the font is installed or no font list exists. A missing font is reported once
// per name: the error box appears, then the Options dialog opens. Calls that arrive while that
// dialog is open, such as a hover redraw, just return false.
bool TfrmMain::fontUsable(const QString& name) {
    const QStringList installed = services_.fonts ? services_.fonts->families() : QStringList();
    // Without a list of fonts nothing can be said to be missing.
    if (installed.isEmpty() || installed.contains(name, Qt::CaseInsensitive)) return true;
    // Repeats stay silent: the same missing name, or any call made while the report is open,
    // returns false with no second message.
    if (fontDialogOpen_ || reportedMissingFont_ == name) return false;
    reportedMissingFont_ = name;
    fontDialogOpen_ = true;
    services_.prompts->error(LangDialogNoFont);
    // Set before Options opens, so the dialog receives the missing-font mark through the pointer
    // given in makeOptionsDialog.
    missingFontTag = true;
    // trigger() runs the Options action, which calls exec() and returns only when the dialog
    // closes.
    popMenuOptions_->trigger();
    fontDialogOpen_ = false;
    // Still false even if a new font was chosen; the timingFontChanged handler redraws the views
    // after OK.
    return false;
}

QString TfrmMain::aboutText() {
    const QString gap = QStringLiteral("\n\r\n\r");
    return QStringLiteral("  ") + LyricsWizard::applicationTitle() + gap + QStringLiteral("  Version 1.00.1102") + gap +
           QStringLiteral("  ") + LangMainCopyright;
}

void TfrmMain::buildUi() {
    auto* central = new QWidget(this);
    auto* root = new QVBoxLayout(central);

    // Top bar: the step banner, More and Help.
    auto* top = new QHBoxLayout;
    banner_ = new QLabel(central);
    banner_->setObjectName(QStringLiteral("banner"));
    QFont bannerFont = banner_->font();
    bannerFont.setPointSize(bannerFont.pointSize() + 4);
    bannerFont.setBold(true);
    banner_->setFont(bannerFont);
    // A long step text (the last step's is a whole sentence) is elided instead of widening the window.
    banner_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(banner_, 1);
    btnMore_ = new QToolButton(central);
    // InstantPopup opens the menu on any click; the button has no action of its own.
    btnMore_->setPopupMode(QToolButton::InstantPopup);
    // Room for the menu arrow beside the text, and the height of the Help button beside it.
    btnMore_->setStyleSheet(QStringLiteral("QToolButton { padding: 5px 20px 5px 10px; }"));
    moreMenu_ = new QMenu(btnMore_);
    // The menu texts start empty; SetMainCaptions fills them in the current language.
    popMenuHomePage_ = moreMenu_->addAction(QString());
    moreMenu_->addSeparator();
    popMenuOptions_ = moreMenu_->addAction(QString());
    moreMenu_->addSeparator();
    popMenuConverter_ = moreMenu_->addMenu(QString());
    // One converter entry per conversion kind. The kind is captured by value, so each action runs
    // its own conversion.
    for (ConversionKind kind : SaveConvert::conversionKinds())
        connect(popMenuConverter_->addAction(SaveConvert::menuCaption(kind)), &QAction::triggered, this,
                [this, kind] { RunConversionCommand(*saveConvert_, kind, this); });
    moreMenu_->addSeparator();
    popMenuCheckforupdates_ = moreMenu_->addAction(QString());
    moreMenu_->addSeparator();
    popMenuAbout_ = moreMenu_->addAction(QString());
    btnMore_->setMenu(moreMenu_);
    btnHelp_ = new QPushButton(central);
    connect(btnHelp_, &QPushButton::clicked, this, [this] { web_->btnHelpClick(); });
    top->addWidget(btnMore_);
    top->addWidget(btnHelp_);
    root->addLayout(top);
    // A fresh dialog is made for every trigger and destroyed once exec() returns.
    connect(popMenuOptions_, &QAction::triggered, this, [this] { makeOptionsDialog()->exec(); });
    connect(popMenuAbout_, &QAction::triggered, this, [this] {
        QMessageBox::about(this, LangMainAbout, aboutText());
    });

    // Index 0 holds the start panel and index 1 the wizard panel; refresh picks between them in
    // that order.
    rootStack_ = new QStackedWidget(central);
    root->addWidget(rootStack_, 1);

    // Start panel: the two modes and the description of the one under the mouse.
    startPanel_ = new QWidget(rootStack_);
    {
        auto* v = new QVBoxLayout(startPanel_);
        auto* buttons = new QHBoxLayout;
        btnLRC_ = new QPushButton(QStringLiteral("LRC"), startPanel_);
        btnAKS_ = new QPushButton(QStringLiteral("AKS"), startPanel_);
        for (QPushButton* b : {btnLRC_, btnAKS_}) {
            // The sheet's own minimum height would make these ordinary buttons.
            b->setStyleSheet(QStringLiteral("QPushButton { min-height: 120px; min-width: 220px; }"));
            QFont f = b->font();
            f.setPointSize(f.pointSize() + 14);
            f.setBold(true);
            b->setFont(f);
            buttons->addWidget(b);
        }
        v->addStretch(1);
        v->addLayout(buttons);
        // Filled by showModeHint while a mode button is hovered and cleared when the mouse leaves.
        ImageHint_ = new QLabel(startPanel_);
        // The 90 px minimum holds the 80 px hint picture, so showing it does not shift the
        // buttons.
        ImageHint_->setMinimumHeight(90);
        ImageHint_->setAlignment(Qt::AlignCenter);
        v->addWidget(ImageHint_);
        v->addStretch(1);
        // The advertisement: the maker's page over the fallback picture, and
        // the text beside them.
        auto* adRow = new QHBoxLayout;
        // A fixed panel in which the picture and the browser are stacked at the same 740 by 80
        // geometry.
        PanelAD_ = new QWidget(startPanel_);
        PanelAD_->setFixedSize(740, 80);
        ImageAD_ = new ClickLabel([this] { web_->ImageADClick(); }, PanelAD_);
        ImageAD_->setObjectName(QStringLiteral("ImageAD"));
        ImageAD_->setGeometry(0, 0, 740, 80);
        ImageAD_->setPixmap(drawAdPicture(QSize(740, 80)));
        // Hidden until web_ accepts an advertisement page.
        WebBrowser1_ = new QTextBrowser(PanelAD_);
        WebBrowser1_->setObjectName(QStringLiteral("WebBrowser1"));
        WebBrowser1_->setGeometry(0, 0, 740, 80);
        WebBrowser1_->setFrameShape(QFrame::NoFrame);
        WebBrowser1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        WebBrowser1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        WebBrowser1_->document()->setDocumentMargin(0);
        // Links are not followed inside the browser; clicks arrive at anchorClicked instead.
        WebBrowser1_->setOpenLinks(false);
        WebBrowser1_->hide();
        connect(WebBrowser1_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            // Only http and https links are opened, and the whole URL is lower-cased before
            // opening.
            if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                web_->openPage(QUrl(url.toString().toLower()));
        });
        LabelAd_ = new ClickLabel([this] { web_->LabelAdClick(); }, startPanel_);
        LabelAd_->setObjectName(QStringLiteral("LabelAd"));
        // The link text is the underlined host of the advertisement target.
        LabelAd_->setText(QStringLiteral("<u>%1</u>").arg(WebQueries::corviskAdvertisementTarget(
                                                             WebQueries::baseUrl(services_.web), 1).host()));
        adRow->addStretch(1);
        adRow->addWidget(PanelAD_);
        adRow->addWidget(LabelAd_);
        adRow->addStretch(1);
        v->addLayout(adRow);
        connect(btnLRC_, &QPushButton::clicked, this, [this] { chooseMode(LineMode); });
        connect(btnAKS_, &QPushButton::clicked, this, [this] { chooseMode(KaraokeMode); });
        // Leaving a mode button passes -1, which clears the hint.
        btnLRC_->installEventFilter(new HoverFilter([this](bool on) { showModeHint(on ? LineMode : -1); }, this));
        btnAKS_->installEventFilter(new HoverFilter([this](bool on) { showModeHint(on ? KaraokeMode : -1); }, this));
    }
    rootStack_->addWidget(startPanel_);

    auto* wizardPanel = new QWidget(rootStack_);
    auto* wv = new QVBoxLayout(wizardPanel);
    StepPage_ = new QStackedWidget(wizardPanel);
    wv->addWidget(StepPage_, 1);
    // This placeholder makes each StepPage_ index equal the wizard's page number, so refresh can
    // call setCurrentIndex(page()).
    StepPage_->addWidget(new QWidget(StepPage_));  // page 0 lives in the start panel

    // Page 1: the song.
    {
        auto* page = new QWidget(StepPage_);
        auto* v = new QVBoxLayout(page);
        lbl_Step1Hint1_ = wrappedLabel(page);
        lbl_Step1Hint2_ = wrappedLabel(page);
        btnImportMusic_ = new QPushButton(page);
        edtMusicFile_ = new QLineEdit(page);
        // Read-only: only a successful song import changes the shown file name.
        edtMusicFile_->setReadOnly(true);
        lblMusicFile_ = new QLabel(page);
        v->addWidget(lbl_Step1Hint1_);
        v->addWidget(lbl_Step1Hint2_);
        v->addSpacing(12);
        auto* row = new QHBoxLayout;
        row->addWidget(btnImportMusic_);
        row->addWidget(edtMusicFile_, 1);
        v->addLayout(row);
        v->addWidget(lblMusicFile_);
        v->addStretch(1);
        StepPage_->addWidget(page);
        connect(btnImportMusic_, &QPushButton::clicked, this, [this] {
            // Only a chosen song updates the name and label; a refused file leaves the earlier
            // song shown.
            if (wizard_->importSong()) {
                edtMusicFile_->setText(wizard_->AudioFilename);
                lblMusicFile_->setText(wizard_->songLabel());
            }
        });
        // Trial play is possible once a file name is shown; clearing the field disables it again.
        connect(edtMusicFile_, &QLineEdit::textChanged, this,
                [this](const QString& t) { btnPlayMP3_->setEnabled(!t.isEmpty()); });
    }
    // Page 2: the lyric text.
    {
        auto* page = new QWidget(StepPage_);
        auto* v = new QVBoxLayout(page);
        lbl_Step2Hint1_ = wrappedLabel(page);
        lbl_Step2Hint2_ = wrappedLabel(page);
        btnImportLyrics_ = new QPushButton(page);
        btnAddLyricsInfo_ = new QPushButton(page);
        btnAddLyricsInfo_->setObjectName(QStringLiteral("btnAddLyricsInfo"));
        MemoLRCText_ = new QPlainTextEdit(page);
        // No wrapping, so each memo line on screen is one lyric line as memoLines counts it.
        MemoLRCText_->setLineWrapMode(QPlainTextEdit::NoWrap);
        MemoLRCText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        v->addWidget(lbl_Step2Hint1_);
        v->addWidget(lbl_Step2Hint2_);
        auto* row = new QHBoxLayout;
        row->addWidget(btnImportLyrics_);
        row->addWidget(btnAddLyricsInfo_);
        row->addStretch(1);
        v->addLayout(row);
        v->addWidget(MemoLRCText_, 1);
        StepPage_->addWidget(page);
        // Every edit is pushed to the wizard. The text comparison in refresh keeps the memo from
        // being reset while the user types.
        connect(MemoLRCText_, &QPlainTextEdit::textChanged, this,
                [this] { wizard_->setLyricText(MemoLRCText_->toPlainText()); });
        // The result is not needed here: after an import, the wizard's changed signal makes
        // refresh load the new text into the memo.
        connect(btnImportLyrics_, &QPushButton::clicked, this, [this] { wizard_->importLyrics(); });
        connect(btnAddLyricsInfo_, &QPushButton::clicked, this, [this] {
            // A modal dialog on the stack; it writes to the wizard's tags only when OK is pressed.
            TfrmLRCInfo dialog(*wizard_, this);
            dialog.exec();
        });
    }
    // Page 3: the timing page; the editor's view takes this place.
    {
        auto* page = new QWidget(StepPage_);
        auto* v = new QVBoxLayout(page);
        timingView_ = new TimingView(page);
        auto* play = new QHBoxLayout;
        btnPaP_ = new QPushButton(page);
        SliderProcess_ = new QSlider(Qt::Horizontal, page);
        // Only shows where the song is: the keys move it.
        SliderProcess_->setAttribute(Qt::WA_TransparentForMouseEvents);
        SliderProcess_->setFocusPolicy(Qt::NoFocus);
        lblAudioTimeStr_ = new QLabel(QStringLiteral("00:00 / 00:00"), page);
        play->addWidget(btnPaP_);
        play->addWidget(SliderProcess_, 1);
        play->addWidget(lblAudioTimeStr_);
        v->addWidget(timingView_, 1);
        v->addLayout(play);
        // Which key does what: one picture per mode, the mode's shown.
        for (QLabel** image : {&ImageAKS_, &ImageLRC_}) {
            *image = new QLabel(page);
            // The pointer comparison tells the karaoke picture from the line picture.
            const bool karaoke = image == &ImageAKS_;
            (*image)->setObjectName(karaoke ? QStringLiteral("ImageAKS") : QStringLiteral("ImageLRC"));
            (*image)->setPixmap(QPixmap::fromImage(DrawKeyPicture(karaoke, QSize(620, 104))));
            (*image)->hide();
            v->addWidget(*image, 0, Qt::AlignHCenter);
        }
        StepPage_->addWidget(page);
        connect(btnPaP_, &QPushButton::clicked, this, &TfrmMain::toggleTimingPause);
    }
    // Page 4: preview and save.
    {
        auto* page = new QWidget(StepPage_);
        auto* v = new QVBoxLayout(page);
        lbl_Step4Hint1_ = wrappedLabel(page);
        lbl_Step4Hint2_ = wrappedLabel(page);
        lbl_Step4Hint3_ = wrappedLabel(page);
        v->addWidget(lbl_Step4Hint1_);
        v->addWidget(lbl_Step4Hint2_);
        v->addWidget(lbl_Step4Hint3_);
        // The view draws the window's preview_ state; drawPreview fills it and asks the view to
        // repaint.
        previewView_ = new KaraokePreviewView(preview_, page);
        v->addWidget(previewView_, 0, Qt::AlignHCenter);
        auto* seekRow = new QHBoxLayout;
        trcPreview_ = new QSlider(Qt::Horizontal, page);
        // Disabled until the preview song opens; setSliderLive switches it on.
        trcPreview_->setEnabled(false);
        lblAudioTimeStr1_ = new QLabel(QStringLiteral("00:00 / 00:00"), page);
        seekRow->addWidget(trcPreview_, 1);
        seekRow->addWidget(lblAudioTimeStr1_);
        v->addLayout(seekRow);
        v->addStretch(1);
        auto* row = new QHBoxLayout;
        btnPreview_ = new QPushButton(page);
        btnStop_ = new QPushButton(page);
        btnModify_ = new QPushButton(page);
        btnExport_ = new QPushButton(page);
        for (QPushButton* b : {btnPreview_, btnStop_, btnModify_, btnExport_}) row->addWidget(b);
        row->addStretch(1);
        v->addLayout(row);
        StepPage_->addWidget(page);
        // Stop and Modify wait until the preview plays.
        btnStop_->setEnabled(false);
        btnModify_->setEnabled(false);
        connect(btnPreview_, &QPushButton::clicked, this, &TfrmMain::previewClick);
        connect(btnStop_, &QPushButton::clicked, this, &TfrmMain::stopPreview);
        connect(btnModify_, &QPushButton::clicked, this, &TfrmMain::modifyClick);
        connect(btnExport_, &QPushButton::clicked, this, &TfrmMain::saveLyrics);
        // The seek happens only on release, and only while the preview owns an open song. Slider
        // milliseconds times 1000 give microseconds, so 83 500 becomes 83 500 000.
        connect(trcPreview_, &QSlider::sliderReleased, this, [this] {
            if (playerUse_ == PlayerUse::Preview && player_->isOpen())
                player_->seek(int64_t(trcPreview_->value()) * 1000);
        });
    }
    // Trial listening, shared by the song and the lyrics pages.
    trialStrip_ = new QWidget(wizardPanel);
    {
        auto* play = new QHBoxLayout(trialStrip_);
        btnPlayMP3_ = new QPushButton(trialStrip_);
        // Disabled until the song field shows a file name.
        btnPlayMP3_->setEnabled(false);
        SliderTrail_ = new QSlider(Qt::Horizontal, trialStrip_);
        SliderTrail_->setEnabled(false);
        lblTimeStrTrail_ = new QLabel(QStringLiteral("00:00 / 00:00"), trialStrip_);
        play->addWidget(btnPlayMP3_);
        play->addWidget(SliderTrail_, 1);
        play->addWidget(lblTimeStrTrail_);
        wv->addWidget(trialStrip_);
        connect(btnPlayMP3_, &QPushButton::clicked, this, &TfrmMain::trialListening);
        // A released thumb moves the song only while trial listening owns the player.
        connect(SliderTrail_, &QSlider::sliderReleased, this, [this] {
            if (playerUse_ == PlayerUse::Trial) player_->seek(int64_t(SliderTrail_->value()) * 1000);
        });
    }
    rootStack_->addWidget(wizardPanel);

    // Bottom bar.
    auto* bottom = new QHBoxLayout;
    btnFinished_ = new QPushButton(central);
    btnPre_ = new QPushButton(central);
    btnNext_ = new QPushButton(central);
    bottom->addWidget(btnFinished_);
    bottom->addStretch(1);
    bottom->addWidget(btnPre_);
    bottom->addWidget(btnNext_);
    root->addLayout(bottom);
    // The results of next() and back() are not used; the wizard's changed signal drives the
    // redraw.
    connect(btnNext_, &QPushButton::clicked, this, [this] { wizard_->next(); });
    connect(btnPre_, &QPushButton::clicked, this, [this] { wizard_->back(); });
    connect(btnFinished_, &QPushButton::clicked, this, [this] {
        // Going home from the finished timing forgets the song; the page may
        // have changed to it while the question was open, so ask the wizard.
        if (wizard_->goHome() && wizard_->AudioFilename.isEmpty()) {
            // The song field, the memo and the label return to their empty state.
            edtMusicFile_->clear();
            MemoLRCText_->clear();
            lblMusicFile_->setText(LangMainMusicFile);
        }
    });

    setCentralWidget(central);
    // Starting size of the window; layouts distribute the space.
    resize(900, 620);
}

void TfrmMain::SetMainCaptions() {
    btnMore_->setText(LangMainMore);
    popMenuHomePage_->setText(LangMainHomePage);
    btnHelp_->setText(LangMainHelp);
    popMenuCheckforupdates_->setText(LangMainNewVer);
    popMenuAbout_->setText(LangMainAbout);
    popMenuOptions_->setText(LangMainSet);
    popMenuConverter_->setTitle(LangMainConvert);
    btnPre_->setText(LangMainPre);
    btnNext_->setText(LangMainNext);
    btnFinished_->setText(LangMainHome);
    lbl_Step1Hint1_->setText(LangMainStep1_Hint1);
    lbl_Step1Hint2_->setText(LangMainStep1_Hint2);
    btnImportMusic_->setText(LangMainImportMusic);
    lbl_Step2Hint1_->setText(LangMainStep2_Hint1);
    lbl_Step2Hint2_->setText(LangMainStep2_Hint2);
    btnImportLyrics_->setText(LangMainImportLyrics);
    btnAddLyricsInfo_->setText(LangMainAddLyricsInfo);
    lblMusicFile_->setText(LangMainMusicFile);
    btnPlayMP3_->setText(LangMainPlay);
    btnPaP_->setText(LangMainStart);
    btnPreview_->setText(LangMainPlay);
    btnStop_->setText(LangMainStop);
    lbl_Step4Hint1_->setText(LangMainStep4_Hint1);
    lbl_Step4Hint2_->setText(LangMainStep4_Hint2);
    lbl_Step4Hint3_->setText(LangMainStep4_Hint3);
    btnModify_->setText(LangMainModify);
    btnExport_->setText(LangMainSave);
    // The play buttons change their text while a song plays; wide enough for each, the buttons
    // and the slider beside them stay where they are.
    fitWidestText(btnPlayMP3_, {LangMainPlay, LangMainStop});
    fitWidestText(btnPaP_, {LangMainStart, LangMainPause, LangMainResume});
    fitWidestText(btnPreview_, {LangMainPlay, LangMainPause});
}

void TfrmMain::refresh() {
    const LyricsWizard& w = *wizard_;
    setWindowTitle(w.caption());
    // The start panel is shown only on page 0; every other page uses the wizard panel.
    rootStack_->setCurrentIndex(w.startPanelVisible() ? 0 : 1);
    StepPage_->setCurrentIndex(w.page());
    btnPre_->setVisible(w.backVisible());
    btnPre_->setEnabled(w.backEnabled());
    btnNext_->setVisible(w.nextVisible());
    btnNext_->setEnabled(w.nextEnabled());
    btnFinished_->setEnabled(w.homeEnabled());
    trialStrip_->setVisible(w.page() == LyricsWizard::SongPage || w.page() == LyricsWizard::LyricsPage);
    btnFinished_->setText(w.homeIsFinished() ? LangMainFinished : LangMainHome);
    // Indexed by banner(): 0 shows no step, 1 song, 2 lyrics, 3 the mode's timing text, 4 preview
    // and save, and 5 a line being re-timed.
    const QString banners[] = {QString(), LangMainImportMusic, LangMainImportLyrics,
                               w.LRCMode == KaraokeMode ? LangMainProduction2 : LangMainProduction1,
                               LangMainStep4_Hint1, LangMainModify};
    const int b = w.banner();
    // The step number is capped at 4, so banner 5 (re-timing) reads "4 / 4" followed by the Modify
    // text. Surrounding spaces are trimmed from the step text.
    bannerText_ = b == 0 ? LyricsWizard::applicationTitle()
                         : QStringLiteral("%1 / 4   %2").arg(std::min(b, 4)).arg(banners[b].trimmed());
    elideBanner();
    // Keys are previewed on the timing page only.
    keyPreview_ = w.page() == LyricsWizard::TimingPage;
    // On the timing page the editor decides Next, overriding the wizard's answer.
    if (w.page() == LyricsWizard::TimingPage) btnNext_->setEnabled(editor_->nextEnabled());
    // Back would clear the whole timing while one line is re-timed.
    if (w.page() == LyricsWizard::TimingPage && w.Modifing) {
        btnPre_->setEnabled(false);
        btnFinished_->setEnabled(false);
    }
    ImageAKS_->setVisible(w.page() == LyricsWizard::TimingPage && w.LRCMode == KaraokeMode);
    ImageLRC_->setVisible(w.page() == LyricsWizard::TimingPage && w.LRCMode != KaraokeMode);
    // Built only when page 4 is newly entered; later refreshes on that page leave a running
    // preview alone.
    if (w.page() == LyricsWizard::SavePage && shownPage_ != LyricsWizard::SavePage) {
        // The mode's example until the preview plays.
        preview_.build(w.LRCMode == KaraokeMode, editor_->MemoKSC, w.AudioFileDuration);
        // The example starts with the intro bar shown, at time 0, with the preview not busy.
        preview_.IntiBarShow = true;
        preview_.CurPTS = 0;
        preview_.busy = false;
        drawPreview();
    }
    // Remembered so the check above can tell an entry to page 4 from a refresh already on it.
    shownPage_ = w.page();
    // An import replaces the memo's text; typing in it must not be undone.
    if (MemoLRCText_->toPlainText() != w.lyricText()) MemoLRCText_->setPlainText(w.lyricText());
}

void TfrmMain::showModeHint(int mode) {
    if (mode < 0) {
        ImageHint_->clear();
        return;
    }
    // When the default font is missing, the hint is left as it was after the report.
    if (!fontUsable(settings_.DefaultFont)) return;
    const QString l1 = mode == KaraokeMode ? LangMainStep0_Hint1 : LangMainStep0_Hint3;
    const QString l2 = mode == KaraokeMode ? LangMainStep0_Hint2 : LangMainStep0_Hint4;
    // At least 600 px wide, growing with the label; always 80 px high.
    const QSize size(std::max(600, ImageHint_->width()), 80);
    ImageHint_->setPixmap(QPixmap::fromImage(drawModeHint(l1, l2, settings_.DefaultFont, size)));
}

// 0 is line mode and 1 is karaoke mode; the wizard receives the mode as a byte.
void TfrmMain::chooseMode(int mode) { wizard_->chooseMode(std::uint8_t(mode)); }

void TfrmMain::stopSong() {
    if (player_->isOpen()) player_->close();
    // The trial strip and the timing button are reset whether or not a song was open.
    btnPlayMP3_->setText(LangMainPlay);
    setSliderLive(SliderTrail_, false);
    lblTimeStrTrail_->setText(QStringLiteral("00:00 / 00:00"));
    btnPaP_->setText(LangMainStart);
}

bool TfrmMain::openSong(PlayerUse use, bool paused) {
    // A missing file is told by the wizard and leaves the player and playerUse_ untouched.
    if (!wizard_->checkSongExists()) return false;
    // Set before open, so opened and state signals sent while opening go to this use's controls.
    playerUse_ = use;
    if (player_->open(wizard_->AudioFilename, paused)) return true;
    // The song was chosen before; it may have been removed or spoiled since,
    // or the sound device is taken or gone. Whatever was open has closed, and
    // with it every control that said a song plays.
    services_.prompts->warn(LyricsLanguage::songNotPlayableText(wizard_->AudioFilename, player_->fault()));
    return false;
}

void TfrmMain::trialListening() {
    // A second click while trial listening plays stops it.
    if (playerUse_ == PlayerUse::Trial && player_->isOpen()) {
        stopSong();
        return;
    }
    openSong(PlayerUse::Trial, false);
}

void TfrmMain::openSongForTiming() {
    // Already open for timing: the song keeps its place and state.
    if (playerUse_ == PlayerUse::Timing && player_->isOpen()) return;
    // A trial or preview song is closed before the timing song opens.
    if (player_->isOpen()) player_->close();
    // A song that does not open leaves the timing page idle: the stamping keys
    // act only while it plays, and Start tries (and tells) again.
    openSong(PlayerUse::Timing, wizard_->BeginProcess);
}

void TfrmMain::toggleTimingPause() {
    if (playerUse_ != PlayerUse::Timing || !player_->isOpen()) {
        // The song could not be opened on entering the page: Start opens it
        // now and starts it, as it would have started it then.
        openSongForTiming();
        // After opening, a song that waits paused is started, so one press of Start both opens and
        // plays.
        if (playerUse_ == PlayerUse::Timing && player_->isOpen() && player_->state() == AudioPlayer::State::Pause)
            player_->resume();
        return;
    }
    // A stopped or ended song plays again; otherwise the press switches between pause and resume.
    if (player_->state() == AudioPlayer::State::Stop || player_->state() == AudioPlayer::State::End)
        player_->play();
    else
        player_->togglePause();
}

void TfrmMain::onPlayerOpened(qint64 durationUs) {
    // The slider of the current use receives the song's length.
    QSlider* slider = playerUse_ == PlayerUse::Trial     ? SliderTrail_
                      : playerUse_ == PlayerUse::Preview ? trcPreview_
                                                         : SliderProcess_;
    // The range is in milliseconds, capped at INT32_MAX: a 245 300 000 µs song gives 0 to 245 300.
    slider->setRange(0, int(std::min<qint64>(durationUs / 1000, INT32_MAX)));
    setSliderLive(slider, true);
}

void TfrmMain::onPlayerState(AudioPlayer::State state) {
    using S = AudioPlayer::State;
    if (playerUse_ == PlayerUse::Trial) {
        // Trial: a playing song turns the button into Stop.
        if (state == S::Play || state == S::Resume) {
            btnPlayMP3_->setText(LangMainStop);
        } else if (state == S::Stop || state == S::End) {
            btnPlayMP3_->setText(LangMainPlay);
            setSliderLive(SliderTrail_, false);
            // A stopped or ended trial song is closed, so the next Play click opens it again from
            // the start.
            player_->close();
            lblTimeStrTrail_->setText(QStringLiteral("00:00 / 00:00"));
        }
    } else if (playerUse_ == PlayerUse::Timing) {
        if (state == S::Pause) btnPaP_->setText(LangMainResume);
        if (state == S::Play || state == S::Resume) btnPaP_->setText(LangMainPause);
        // The end of the song resets the timing controls and tells the editor only while page 3 is
        // shown.
        if (state == S::End && wizard_->page() == LyricsWizard::TimingPage) {
            btnPaP_->setText(LangMainStart);
            SliderProcess_->setValue(0);
            lblAudioTimeStr_->setText(QStringLiteral("00:00 / 00:00"));
            editor_->songEnded();
        }
    } else if (playerUse_ == PlayerUse::Preview) {
        if (state == S::Play || state == S::Resume) {
            btnPreview_->setText(LangMainPause);
            btnStop_->setEnabled(true);
        } else if (state == S::Pause) {
            btnPreview_->setText(LangMainPlay);
            // While paused, Modify is not offered; onPlayerPosition copies CanModified to the
            // button.
            preview_.CanModified = false;
        } else if (state == S::Stop || state == S::End) {
            btnPreview_->setText(LangMainPlay);
            btnStop_->setEnabled(false);
            btnModify_->setEnabled(false);
            setSliderLive(trcPreview_, false);
            preview_.CanModified = false;
            lblAudioTimeStr1_->setText(QStringLiteral("00:00 / 00:00"));
        }
    }
}

void TfrmMain::onPlayerClosed() {
    // Whatever closed the song, no control may still say it plays.
    btnPreview_->setText(LangMainPlay);
    btnStop_->setEnabled(false);
    btnModify_->setEnabled(false);
    setSliderLive(trcPreview_, false);
    lblAudioTimeStr1_->setText(QStringLiteral("00:00 / 00:00"));
    preview_.CanModified = false;
    btnPaP_->setText(LangMainStart);
    SliderProcess_->setValue(0);
    lblAudioTimeStr_->setText(QStringLiteral("00:00 / 00:00"));
    btnPlayMP3_->setText(LangMainPlay);
    setSliderLive(SliderTrail_, false);
    lblTimeStrTrail_->setText(QStringLiteral("00:00 / 00:00"));
    // A closed song is not resumed when a modal box goes away.
    songHeldUnderBox_ = false;
}

void TfrmMain::onPlayerPosition(qint64 positionUs) {
    // The editor stamps keys with this time unless timingKey gives it a more exact one.
    if (playerUse_ == PlayerUse::Timing) editor_->CurrentTime = positionUs;
    if (playerUse_ == PlayerUse::Preview) {
        if (!trcPreview_->isSliderDown()) trcPreview_->setValue(int(std::min<qint64>(positionUs / 1000, INT32_MAX)));
        // Drawn about every 160 ms; the wipe is paced by that.
        if (positionUs >= preview_.CurPTS + 160000 || positionUs < preview_.CurPTS) {
            preview_.CurPTS = positionUs;
            drawPreview();
        }
        btnModify_->setEnabled(preview_.CanModified);
        // The clock shows CurPTS rather than the exact position, so it matches the frame on
        // screen.
        lblAudioTimeStr1_->setText(FormatClock(preview_.CurPTS) + QStringLiteral(" / ") +
                                   FormatClock(player_->durationUs()));
        return;
    }
    const QString text = FormatClock(positionUs) + QStringLiteral(" / ") + FormatClock(player_->durationUs());
    // Outside preview, the position belongs to either the trial strip or the timing page.
    QSlider* slider = playerUse_ == PlayerUse::Trial ? SliderTrail_ : SliderProcess_;
    // Leave the thumb alone while the user drags it.
    if (!slider->isSliderDown()) slider->setValue(int(std::min<qint64>(positionUs / 1000, INT32_MAX)));
    (playerUse_ == PlayerUse::Trial ? lblTimeStrTrail_ : lblAudioTimeStr_)->setText(text);
}

void TfrmMain::updateTimingView() {
    // The timing view uses the first font settings and the wizard's colour for the sung text.
    TimingViewStyle style;
    style.fontName = settings_.DefaultFont1;
    style.textSize = settings_.TextSize;
    style.fontStyle = settings_.DefaultType1;
    style.sungColor = wizard_->TextColor;
    timingView_->setTexts(editor_->view, style);
    timingView_->setMarkerVisible(editor_->imageLeftVisible);
    if (wizard_->page() == LyricsWizard::TimingPage) btnNext_->setEnabled(editor_->nextEnabled());
}

void TfrmMain::drawPreview() {
    // When the preview font is missing, the old frame stays after the report.
    if (!fontUsable(settings_.DefaultFont2)) return;
    preview_.style.fontName = settings_.DefaultFont2;
    preview_.style.fontStyle = settings_.DefaultType2;
    preview_.style.size = settings_.TSize2;
    preview_.style.sungColor = wizard_->TextColor;
    preview_.DrawPreviewFrame();
    previewView_->update();
}

bool TfrmMain::timingKey(int key, int64_t pressedAtUs) {
    // Returns false, leaving the key alone, off the timing page or while the key preview is off.
    if (!keyPreview_ || wizard_->page() != LyricsWizard::TimingPage) return false;
    // The stamp is the sample heard when the key went down, however long the
    // key waited for this thread.
    if (playerUse_ == PlayerUse::Timing && player_->isOpen())
        editor_->CurrentTime = pressedAtUs < 0 ? player_->positionUs() : player_->pressPositionUs(pressedAtUs);
    // The editor's answer tells whether the key was used.
    return editor_->FormKeyDown(key);
}

void TfrmMain::elideBanner() {
    // The text is cut to the banner's current width, with an ellipsis at the right.
    const QString shown = banner_->fontMetrics().elidedText(bannerText_, Qt::ElideRight, banner_->contentsRect().width());
    banner_->setText(shown);
    // The full text appears as a tooltip only when it was cut.
    banner_->setToolTip(shown == bannerText_ ? QString() : bannerText_);
}

void TfrmMain::holdSongUnderBox() {
    // Only a timing song that is actually playing is held. A paused song stays paused and is not
    // resumed later, because the flag stays false.
    if (wizard_->page() != LyricsWizard::TimingPage || playerUse_ != PlayerUse::Timing || !player_->isOpen() ||
        !player_->isPlaying())
        return;
    player_->pause();
    songHeldUnderBox_ = true;
}

void TfrmMain::releaseSongAfterBox() {
    // The answer may open another box at once: the song goes on after the last.
    if (!songHeldUnderBox_ || QApplication::activeModalWidget()) return;
    // Cleared before resuming, so a later box starts over from the song's current state.
    songHeldUnderBox_ = false;
    // An answer that left the page or closed the song has settled it.
    if (wizard_->page() == LyricsWizard::TimingPage && playerUse_ == PlayerUse::Timing && player_->isOpen() &&
        player_->state() == AudioPlayer::State::Pause)
        player_->resume();
}

void TfrmMain::setSliderLive(QSlider* slider, bool live) {
    // Disabled first: a slider let go as it is disabled takes the place it was dragged to.
    slider->setEnabled(live);
    // A disabled slider goes back to 0.
    if (!live) slider->setValue(0);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // The banner's text is cut again whenever the banner is resized.
    if (watched == banner_ && event->type() == QEvent::Resize) elideBanner();
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
        const auto* shown = static_cast<QWidget*>(watched);
        // Modal top-level windows other than the main window count as boxes; their Show holds the
        // song and their Hide releases it.
        if (shown != this && shown->isWindow() && shown->isModal()) {
            if (event->type() == QEvent::Show)
                holdSongUnderBox();
            else
                // After the answer has been acted on, once the box's own loop has ended.
                QTimer::singleShot(0, this, [this] { releaseSongAfterBox(); });
        }
    }
    // The timing page previews the keys of every widget of this window.
    if (event->type() == QEvent::KeyPress && keyPreview_ && wizard_->page() == LyricsWizard::TimingPage &&
        watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        // Space and the four arrows are the timing keys; all other keys reach the widgets as
        // usual.
        const bool timing = key == Qt::Key_Space || key == Qt::Key_Left || key == Qt::Key_Up ||
                            key == Qt::Key_Right || key == Qt::Key_Down;
        // Taken whole, so a key the editor ignores is not handed on again
        // through the parents (nor clicks the focused button).
        if (timing) {
            // The event's timestamp is mapped to the player's clock, so the stamp is taken at the
            // press and not when the event is handled.
            timingKey(key, keyTimes_.map(keyEvent->timestamp(), player_->nowUs()));
            return true;
        }
    }
    // Every other event goes on to its widget unchanged.
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::previewClick() {
    using S = AudioPlayer::State;
    // A preview that is playing, paused or resumed just pauses or resumes; any other state starts
    // it afresh.
    if (playerUse_ == PlayerUse::Preview && player_->isOpen() &&
        (player_->state() == S::Play || player_->state() == S::Pause || player_->state() == S::Resume)) {
        player_->togglePause();
        return;
    }
    // Whatever use held the song is closed before the preview opens.
    if (player_->isOpen()) player_->close();
    if (!openSong(PlayerUse::Preview, false)) return;
    // The length probed when the song was chosen is used; when it is unknown, the player's own
    // length is used.
    const int64_t length = wizard_->AudioFileDuration > 0 ? wizard_->AudioFileDuration : player_->durationUs();
    preview_.build(wizard_->LRCMode == KaraokeMode, editor_->MemoKSC, length);
    btnStop_->setEnabled(true);
    // Coming back from a re-timed line, the preview starts 3 s before the changed point: 42 000
    // 000 µs seeks to 39 000 000. Points in the first 3 s play from the start.
    if (editor_->ModifyPointTime > 3000000) player_->seek(editor_->ModifyPointTime - 3000000);
    // Cleared, so the next preview plays from the beginning.
    editor_->ModifyPointTime = 0;
}

void TfrmMain::stopPreview() {
    // Only a preview song is stopped. The button and slider reset in any case.
    if (playerUse_ == PlayerUse::Preview && player_->isOpen()) player_->stop();
    btnPreview_->setText(LangMainPlay);
    setSliderLive(trcPreview_, false);
}

void TfrmMain::modifyClick() {
    // Acts only on the preview page.
    if (wizard_->page() != LyricsWizard::SavePage) return;
    // The preview time is taken before the song closes, since closing resets the preview controls.
    const int64_t at = preview_.CurPTS;
    if (player_->isOpen()) player_->close();
    // Opened before the page changes: a song that cannot be played now is
    // told, and the preview page stays with the timing as it was.
    if (!openSong(PlayerUse::Timing, true)) return;
    // The page changes only after the song has opened paused for timing.
    wizard_->retimeLine();
    wizard_->BeginProcess = true;
    // Starts the paused song, so re-timing begins with the song playing.
    player_->togglePause();
    // The editor moves to the line at the preview time that was taken.
    editor_->beginModify(at);
    keyPreview_ = true;
    // The wizard's new page is drawn first, then the editor's view for the line.
    refresh();
    updateTimingView();
}

void TfrmMain::saveLyrics() {
    // Only a completed save clears NoSave and BeginProcess; a cancelled or failed save leaves both
    // as they were.
    if (saveConvert_->btnExportClick(wizard_->LRCMode, editor_->MemoKSC, wizard_->AudioFilename,
                                     wizard_->LyricsInfoTags)) {
        wizard_->NoSave = false;
        wizard_->BeginProcess = false;
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The wizard may ask about unsaved work; false keeps the window open.
    if (!wizard_->closeQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

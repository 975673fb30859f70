/*
 * Builds the main window in code and gives it its first state. buildMenus creates the menu actions
 * with empty text and turns all of them off except Exit. buildWidgets lays out the header buttons,
 * the two lists, the bottom bar, the hidden panels and the status bar, and ties the list's popup
 * to the menu actions. FormCreate loads the language file, fills the texts through GetLanguage,
 * takes the settings, and then fills the output path, the checked template and the profile list.
 * buildWidgets uses actions from buildMenus, and GetLanguage uses widgets from both, so the three
 * need to run in that order.
 */
#include "slideshow/ui/main/SorvelFrm.h"

#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Profile.h"
#include "slideshow/ui/main/BasicMainWindowHooks.h"
#include "slideshow/ui/main/SongListView.h"
#include "slideshow/ui/main/SorvelIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

// The main window's menus, header, lists, bottom bar and status bar, their texts, and the first fill from the settings.

QString TfrmSorvel::programTitle() { return QStringLiteral("TavorinFelvora"); }

namespace {

// Hints of the language file mark line breaks with "@".
QString hintText(const QString& title, const QString& hint) {
    // Works on a copy so the caller's string is untouched. With title "Add" and hint "Pick
    // files@or drag", the result is "Add", "Pick files" and "or drag" on three lines. With an
    // empty title, the result is only the two body lines.
    QString body = hint;
    body.replace(QLatin1Char('@'), QLatin1Char('\n'));
    return title.isEmpty() ? body : title + QLatin1Char('\n') + body;
}

// Gives each header button the same look: a 32-pixel icon above its text, flat until hovered, at
// least 58 pixels wide, and a tooltip that stays up for 10 seconds. The object name lets the
// button be found by name. Its caption and tooltip are set later through setButtonTexts.
QToolButton* headerButton(QWidget* parent, SorvelIcons::Kind icon, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(SorvelIcons::icon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setMinimumWidth(58);
    button->setToolTipDuration(10000);
    return button;
}

// The caption and the hint title are separate arguments because the template button uses a
// different title in its tooltip than on its face.
void setButtonTexts(QToolButton* button, const QString& caption, const QString& hintTitle, const QString& hint) {
    button->setText(caption);
    button->setToolTip(hintText(hintTitle, hint));
}

}  // namespace

// Every action starts with empty text, and GetLanguage sets all titles and captions later.
// menuExtensionTools is never added to the menu bar; buildWidgets hangs it on the extension tools
// button, so this has to run first.
void TfrmSorvel::buildMenus() {
    QMenuBar* bar = menuBar();
    menuFile = bar->addMenu(QString());
    menuOpenDoc = menuFile->addAction(QString());
    menuSaveDoc = menuFile->addAction(QString());
    menuSaveDoc1 = menuFile->addAction(QString());
    menuFile->addSeparator();
    menuAddImageFile = menuFile->addAction(SorvelIcons::icon(SorvelIcons::Kind::AddImage), QString());
    menuAddVideoFile = menuFile->addAction(SorvelIcons::icon(SorvelIcons::Kind::AddVideo), QString());
    menuAddAudioFile = menuFile->addAction(SorvelIcons::icon(SorvelIcons::Kind::AddAudio), QString());
    menuFile->addSeparator();
    menuOpenFileLocation = menuFile->addAction(QString());
    menuOpenOutputFolder = menuFile->addAction(SorvelIcons::icon(SorvelIcons::Kind::Folder), QString());
    menuFile->addSeparator();
    menuExit = menuFile->addAction(QString());

    menuEdit = bar->addMenu(QString());
    menuEditImage = menuEdit->addAction(QString());
    menuLRC = menuEdit->addAction(SorvelIcons::icon(SorvelIcons::Kind::Lyrics), QString());
    menuEdit->addSeparator();
    menuRemoveSelectedImage = menuEdit->addAction(QString());
    menuRemoveSelectedAudio = menuEdit->addAction(QString());
    menuEdit->addSeparator();
    menuClearAll = menuEdit->addAction(SorvelIcons::icon(SorvelIcons::Kind::Remove), QString());
    menuClearAllImages = menuEdit->addAction(QString());
    menuClearAllAudios = menuEdit->addAction(QString());

    // Menu order of the templates; -1 is the separator.
    menuTemplate = bar->addMenu(QString());
    // The exclusive group lets only one template be checked at a time: checking one unchecks the
    // one before it.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    // Each entry is a template number, stored as the action's data. GetLanguage uses that data as
    // the index into its name table, so the values must stay within 0–13. The list holds each of
    // 0–13 once, so templateItems ends up with 14 actions in menu order, not in number order.
    for (int number : {0, 13, -1, 1, 4, 5, 2, 6, 12, 3, 7, 8, 9, 10, 11}) {
        if (number < 0) {
            menuTemplate->addSeparator();
            continue;
        }
        QAction* item = menuTemplate->addAction(QString());
        item->setData(number);
        item->setCheckable(true);
        group->addAction(item);
        templateItems << item;
    }

    menuActions = bar->addMenu(QString());
    menuStartConverter = menuActions->addAction(SorvelIcons::icon(SorvelIcons::Kind::Start), QString());
    menuStartPreview = menuActions->addAction(SorvelIcons::icon(SorvelIcons::Kind::Preview), QString());
    menuActions->addSeparator();
    menuPause = menuActions->addAction(QString());
    menuResume = menuActions->addAction(QString());

    menuHelp = bar->addMenu(QString());
    menuHelpContent = menuHelp->addAction(QString());
    menuHomepage = menuHelp->addAction(QString());
    menuCheckforupdates = menuHelp->addAction(QString());
    menuHelp->addSeparator();
    menuAbout = menuHelp->addAction(QString());

    // Parented to the window so that it lives as long as the window, even though no menu bar holds
    // it.
    menuExtensionTools = new QMenu(this);
    menuLRCMaker = menuExtensionTools->addAction(SorvelIcons::icon(SorvelIcons::Kind::Lyrics), QString());

    // Off until the command table decides.
    for (QAction* a : {menuOpenDoc, menuSaveDoc, menuSaveDoc1, menuAddImageFile, menuAddVideoFile, menuAddAudioFile,
                       menuOpenFileLocation, menuOpenOutputFolder, menuEditImage, menuLRC, menuRemoveSelectedImage,
                       menuRemoveSelectedAudio, menuClearAll, menuClearAllImages, menuClearAllAudios,
                       menuStartConverter, menuStartPreview, menuPause, menuResume, menuLRCMaker, menuHelpContent,
                       menuHomepage, menuCheckforupdates, menuAbout})
        a->setEnabled(false);
    // menuExit is left out of the list above, so it stays on and the window can always be closed.
    // The template items are turned off the same way.
    for (QAction* item : templateItems) item->setEnabled(false);
}

// Creates everything below the menu bar. It reads menuExtensionTools and the list actions made by
// buildMenus, and it needs songList and a Prompts source to be set already. Several panels are
// children that have no place in any layout, so they sit over other widgets when shown.
void TfrmSorvel::buildWidgets() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    // Zero margins and spacing let the header, the body and the bottom bar meet edge to edge.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header strip: tool buttons on the left, the logo on the right.
    auto* header = new QFrame(central);
    header->setObjectName(QStringLiteral("headerStrip"));
    // A fixed 80 pixels holds the 32-pixel icons with their text underneath, plus the 4-pixel top
    // and bottom margins, at any window height.
    header->setFixedHeight(80);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 4, 10, 4);
    headerRow->setSpacing(2);
    using K = SorvelIcons::Kind;
    btnAddImageFile = headerButton(header, K::AddImage, "btnAddImageFile");
    btnAddVideoFiles = headerButton(header, K::AddVideo, "btnAddVideoFiles");
    btnAddAudioFile = headerButton(header, K::AddAudio, "btnAddAudioFile");
    btnRemoveSelected = headerButton(header, K::Remove, "btnRemoveSelected");
    btnLRCSet = headerButton(header, K::Lyrics, "btnLRCSet");
    btnTemplate = headerButton(header, K::Template, "btnTemplate");
    btnOptions = headerButton(header, K::Options, "btnOptions");
    btnShare = headerButton(header, K::Share, "btnShare");
    btnExtensionTools = headerButton(header, K::Tools, "btnExtensionTools");
    // InstantPopup opens the menu on any click, because this button has no action of its own.
    btnExtensionTools->setMenu(menuExtensionTools);
    btnExtensionTools->setPopupMode(QToolButton::InstantPopup);
    btnHelp = headerButton(header, K::Help, "btnHelp");
    // Makes a new line on each call, because a widget can sit in a layout only once.
    auto separator = [header] {
        auto* line = new QFrame(header);
        line->setFrameShape(QFrame::VLine);
        line->setStyleSheet(QStringLiteral("color: #D3DAE4;"));
        line->setFixedHeight(48);
        return line;
    };
    headerRow->addWidget(btnAddImageFile);
    headerRow->addWidget(btnAddVideoFiles);
    headerRow->addWidget(btnAddAudioFile);
    headerRow->addWidget(btnRemoveSelected);
    headerRow->addWidget(separator());
    headerRow->addWidget(btnLRCSet);
    headerRow->addWidget(btnTemplate);
    headerRow->addWidget(separator());
    headerRow->addWidget(btnOptions);
    headerRow->addWidget(btnShare);
    headerRow->addWidget(btnExtensionTools);
    headerRow->addWidget(btnHelp);
    headerRow->addStretch(1);
    auto* logoIcon = new QLabel(header);
    logoIcon->setPixmap(SorvelIcons::pixmap(K::Logo, 36));
    headerRow->addWidget(logoIcon);
    headerLogo = new QLabel(TfrmSorvel::programTitle(), header);
    headerLogo->setObjectName(QStringLiteral("headerLogo"));
    // The Ignored width policy with a zero minimum lets the title shrink or be cut off when the
    // window narrows. Without it, the title would force the header, and so the window, to stay
    // wider.
    headerLogo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLogo->setMinimumWidth(0);
    headerRow->addWidget(headerLogo, 0);
    column->addWidget(header);
    // Extension tools and help are not in this list, so they are usable from the start.
    for (QToolButton* b : {btnAddImageFile, btnAddVideoFiles, btnAddAudioFile, btnRemoveSelected, btnLRCSet,
                           btnTemplate, btnOptions, btnShare})
        b->setEnabled(false);

    // The two lists.
    auto* body = new QWidget(central);
    auto* lists = new QVBoxLayout(body);
    lists->setContentsMargins(10, 10, 10, 8);
    lists->setSpacing(8);
    gbPreview = new QGroupBox(body);
    gbPreview->setObjectName(QStringLiteral("gbPreview"));
    auto* editRow = new QHBoxLayout(gbPreview);
    editRow->setContentsMargins(8, 2, 8, 2);
    editRow->setSpacing(4);
    // Captures this in order to parent each button to gbPreview, so it has to be defined after
    // gbPreview exists. The glyphs are plain text; only the tooltips are filled in later by
    // GetLanguage.
    const auto editButton = [this](const char* name, const QString& glyph) {
        auto* b = new QToolButton(gbPreview);
        b->setObjectName(QLatin1String(name));
        b->setText(glyph);
        b->setAutoRaise(true);
        b->setMinimumWidth(34);
        return b;
    };
    btnTurnRight = editButton("btnTurnRight", QStringLiteral("↻"));
    btnTurnLeft = editButton("btnTurnLeft", QStringLiteral("↺"));
    btnTurn180 = editButton("btnTurn180", QStringLiteral("180°"));
    btnFlipHorizontal = editButton("btnFlipHorizontal", QStringLiteral("⇆"));
    btnFlipVertical = editButton("btnFlipVertical", QStringLiteral("⇅"));
    btnAddText = editButton("btnAddText", QStringLiteral("T"));
    btnAddEdge = editButton("btnAddEdge", QStringLiteral("▭"));
    for (QToolButton* b : {btnTurnRight, btnTurnLeft, btnTurn180, btnFlipHorizontal, btnFlipVertical, btnAddText,
                           btnAddEdge})
        editRow->addWidget(b);
    editRow->addStretch(1);
    lists->addWidget(gbPreview);
    pnlThumbnail = new QFrame(body);
    pnlThumbnail->setObjectName(QStringLiteral("thumbnailPanel"));
    pnlThumbnail->setMinimumHeight(120);
    // A stretch of 3 against the song list's 1 gives the thumbnail panel three quarters of any
    // extra height.
    lists->addWidget(pnlThumbnail, 3);

    // Uses the injected prompts when they are given, otherwise the window's own. The view keeps
    // the reference, so whichever object is chosen must outlive the view.
    Prompts& prompts = services_.prompts ? *services_.prompts : *ownPrompts_;
    // Dereferences songList, which must already be set at this point.
    vsttree1View = new SongListView(*songList, prompts, body);
    vsttree1View->setObjectName(QStringLiteral("songList"));
    vsttree1View->setAlternatingRowColors(true);
    vsttree1View->setMinimumHeight(96);
    lists->addWidget(vsttree1View, 1);
    // Each bind pairs a popup entry with its menu action, so the list popup depends on the actions
    // made in buildMenus.
    listPopup = std::make_unique<ListPopupMenu>(this);
    ListPopupMenu::bind(listPopup->popupAddimage, menuAddImageFile);
    ListPopupMenu::bind(listPopup->popupMenuAddVideoFile, menuAddVideoFile);
    ListPopupMenu::bind(listPopup->popupAddaudioFiles, menuAddAudioFile);
    ListPopupMenu::bind(listPopup->popupMenuEdit, menuEditImage);
    ListPopupMenu::bind(listPopup->popUpmenuLRC, menuLRC);
    ListPopupMenu::bind(listPopup->popupRemoveSelectedImage, menuRemoveSelectedImage);
    ListPopupMenu::bind(listPopup->popupRemoveSelectedAudio, menuRemoveSelectedAudio);
    ListPopupMenu::bind(listPopup->popupClearAllImages, menuClearAllImages);
    ListPopupMenu::bind(listPopup->popupClearAllAudios, menuClearAllAudios);
    ListPopupMenu::bind(listPopup->popupOpenFileLocation, menuOpenFileLocation);
    // Both signals call UpdatePopupMenuInList for the song list. popupRequested does it again just
    // before showing the menu at the given point, so the entries are refreshed right before they
    // are displayed.
    connect(vsttree1View, &SongListView::popupPrepare, this,
            [this] { UpdatePopupMenuInList(PopupSender::SongList); });
    connect(vsttree1View, &SongListView::popupRequested, this, [this](const QPoint& at) {
        UpdatePopupMenuInList(PopupSender::SongList);
        listPopup->menu->popup(at);
    });
    column->addWidget(body, 1);

    // Welcome panel over both lists while they are empty.
    PanelFG = new QFrame(body);
    // PanelFG is a child of body but is never added to the lists layout. It takes no space and,
    // when shown, covers the lists.
    PanelFG->setObjectName(QStringLiteral("panelFG"));
    auto* fg = new QVBoxLayout(PanelFG);
    fg->setAlignment(Qt::AlignCenter);
    fg->setSpacing(6);
    auto* fgGlyph = new QLabel(PanelFG);
    fgGlyph->setObjectName(QStringLiteral("panelFGGlyph"));
    fgGlyph->setPixmap(SorvelIcons::pixmap(K::Picture, 72));
    fgGlyph->setAlignment(Qt::AlignCenter);
    auto* fgTitle = new QLabel(TfrmSorvel::programTitle(), PanelFG);
    fgTitle->setObjectName(QStringLiteral("panelFGTitle"));
    fgTitle->setAlignment(Qt::AlignCenter);
    auto* fgText = new QLabel(PanelFG);
    // GetLanguage finds this label by the name panelFGText to set the welcome text, so renaming it
    // leaves the label blank.
    fgText->setObjectName(QStringLiteral("panelFGText"));
    fgText->setAlignment(Qt::AlignCenter);
    fg->addWidget(fgGlyph);
    fg->addWidget(fgTitle);
    fg->addWidget(fgText);

    // Output folder, profile and the two big buttons.
    auto* bottom = new QFrame(central);
    bottom->setObjectName(QStringLiteral("bottomBar"));
    auto* grid = new QGridLayout(bottom);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    lblOutputFolder = new QLabel(bottom);
    edtOutput = new QLineEdit(bottom);
    edtOutput->setObjectName(QStringLiteral("edtOutput"));
    // The folder action sits inside the right end of the edit. Like btnOpen and btnSettings, it
    // starts off.
    edtOutputButton = edtOutput->addAction(SorvelIcons::icon(K::Folder), QLineEdit::TrailingPosition);
    edtOutputButton->setEnabled(false);
    btnOpen = new QPushButton(bottom);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setEnabled(false);
    lblProfile = new QLabel(bottom);
    cbxProfile = new QComboBox(bottom);
    cbxProfile->setObjectName(QStringLiteral("cbxProfile"));
    // Keeps the width at about 16 characters plus the icon, so a long profile caption does not
    // widen the bottom bar.
    cbxProfile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbxProfile->setMinimumContentsLength(16);
    btnSettings = new QPushButton(bottom);
    btnSettings->setObjectName(QStringLiteral("btnSettings"));
    btnSettings->setEnabled(false);
    btnStartPreview = new QPushButton(SorvelIcons::icon(K::Preview), QString(), bottom);
    btnStartPreview->setObjectName(QStringLiteral("btnStartPreview"));
    btnStartPreview->setIconSize(QSize(22, 22));
    btnStartConvert = new QPushButton(SorvelIcons::icon(K::Start), QString(), bottom);
    btnStartConvert->setObjectName(QStringLiteral("btnStartConvert"));
    btnStartConvert->setIconSize(QSize(24, 24));
    // Nothing to convert or preview while the lists are empty.
    btnStartPreview->setEnabled(false);
    btnStartConvert->setEnabled(false);
    grid->addWidget(lblOutputFolder, 0, 0);
    grid->addWidget(edtOutput, 0, 1);
    grid->addWidget(btnOpen, 0, 2);
    grid->addWidget(lblProfile, 1, 0);
    grid->addWidget(cbxProfile, 1, 1);
    grid->addWidget(btnSettings, 1, 2);
    grid->setColumnStretch(1, 1);
    // Column 3 holds no widget. Its 16-pixel minimum width is the gap between the left controls
    // and the two big buttons.
    grid->setColumnMinimumWidth(3, 16);
    // Both big buttons span rows 0 and 1. With the expanding vertical policy set below, each one
    // fills the height of both rows.
    grid->addWidget(btnStartPreview, 0, 4, 2, 1);
    grid->addWidget(btnStartConvert, 0, 5, 2, 1);
    btnStartPreview->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    btnStartConvert->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(bottom);

    // Shown over the thumbnail panel while pictures or clips are added.
    addingPanel = new QFrame(central);
    // A child of central with no place in the layout, hidden until it is needed. It stacks the
    // text, the progress gauge and a right-aligned cancel button.
    addingPanel->setObjectName(QStringLiteral("addingPanel"));
    auto* adding = new QVBoxLayout(addingPanel);
    lblAdding = new QLabel(addingPanel);
    addingGauge = new QProgressBar(addingPanel);
    btnCancelAdd = new QPushButton(addingPanel);
    adding->addWidget(lblAdding);
    adding->addWidget(addingGauge);
    adding->addWidget(btnCancelAdd, 0, Qt::AlignRight);
    addingPanel->hide();

    savingPanel = new QFrame(central);
    // Like addingPanel, it is placed outside the layout and hidden; it holds a single centred
    // label.
    savingPanel->setObjectName(QStringLiteral("savingPanel"));
    auto* saving = new QVBoxLayout(savingPanel);
    lblSaving = new QLabel(savingPanel);
    lblSaving->setAlignment(Qt::AlignCenter);
    saving->addWidget(lblSaving);
    savingPanel->hide();

    // The log takes the encoder's and the loaders' messages; it is not shown.
    memoLog = new QPlainTextEdit(central);
    memoLog->setObjectName(QStringLiteral("memoLog"));
    memoLog->setReadOnly(true);
    // Past 5000 blocks the oldest are dropped, which bounds the log's size during long jobs.
    memoLog->setMaximumBlockCount(5000);
    memoLog->hide();

    setCentralWidget(central);

    // Status bar: text, then icon and count of songs, pictures, clips and the template.
    QStatusBar* status = statusBar();
    status->setSizeGripEnabled(true);
    // Eight labels, indexed 0 to 7. Panels 2, 4 and 7 get the "count" role property below, and
    // panels 1, 3 and 5 get icons.
    for (int i = 0; i < 8; ++i) {
        statusPanels[i] = new QLabel(status);
        statusPanels[i]->setObjectName(QStringLiteral("statusPanel%1").arg(i));
    }
    statusPanels[0]->setMinimumWidth(120);
    statusPanels[1]->setPixmap(SorvelIcons::pixmap(K::Music, 16));
    statusPanels[3]->setPixmap(SorvelIcons::pixmap(K::Picture, 16));
    statusPanels[5]->setPixmap(SorvelIcons::pixmap(K::Template, 16));
    for (int i : {2, 4, 7}) statusPanels[i]->setProperty("role", QStringLiteral("count"));
    auto* clipIcon = new QLabel(status);
    clipIcon->setPixmap(SorvelIcons::pixmap(K::Film, 16));
    // Panel 0 is an ordinary widget on the left that takes the spare width. The others are
    // permanent widgets on the right, in this order: icon 1, count 2, icon 3, count 4, the film
    // icon, count 7, icon 5, then panel 6. The indices therefore do not follow the order on
    // screen.
    status->addWidget(statusPanels[0], 1);
    for (QWidget* w : {static_cast<QWidget*>(statusPanels[1]), static_cast<QWidget*>(statusPanels[2]),
                       static_cast<QWidget*>(statusPanels[3]), static_cast<QWidget*>(statusPanels[4]),
                       static_cast<QWidget*>(clipIcon), static_cast<QWidget*>(statusPanels[7]),
                       static_cast<QWidget*>(statusPanels[5]), static_cast<QWidget*>(statusPanels[6])})
        status->addPermanentWidget(w);
}

// Sets the window's first state. The language file is loaded before any text is read from it, and
// the settings are taken before the output path, the template and the profile list are filled from
// them.
void TfrmSorvel::FormCreate() {
    // The minimum height is 23 pixels below the starting height, while the width can never shrink
    // below its starting value.
    resize(747, 578);
    setMinimumSize(747, 555);

    project_.MainWindowReady = true;
    project_.ProjectModified = false;

    hooks_.LoadLanguage(AppPaths::programFile(QStringLiteral("Languages/Sorvel_JPN.lang")));

    // These two captions are literals. GetLanguage never sets the text of btnShare or
    // btnExtensionTools, so they keep them.
    btnShare->setText(QStringLiteral("共有"));
    btnShare->setToolTip(hintText(btnShare->text(), LangShareHint));
    btnExtensionTools->setText(QStringLiteral("拡張ツール"));

    GetLanguage();
    project_.Converting = false;

    // mkpath also creates any missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(SorvelFolders::programTemp());

    // The settings from hooks_.Init() supply the output path, the template and the profile rows
    // used below, so this must come before them.
    project_.takeSettings(hooks_.Init());

    hooks_.readProxySettings();

    // Resets the item id counters to their default state.
    project_.Ids = ItemIdCounters{};

    // The title is the application's name, not a display name: Qt appends a
    // display name to every window title that does not end with it.
    QCoreApplication::setApplicationName(TfrmSorvel::programTitle());
    setWindowTitle(TfrmSorvel::programTitle());
    setWindowIcon(SorvelIcons::icon(SorvelIcons::Kind::Logo));

    edtOutput->setText(QDir::toNativeSeparators(project_.Settings.OutputPath));
    // Checks the template action whose number matches the project's template; the exclusive group
    // unchecks the rest.
    checkTemplateItem(project_.Template());

    cbxProfile->clear();
    // 32 by 16 matches the 2:1 badges drawn by formatIcon.
    cbxProfile->setIconSize(QSize(32, 16));
    for (const StartupSettings::Profile& row : project_.Settings.Profiles) {
        const int index = cbxProfile->count();
        // The badge depends on the row's position, not on its content: for example, row 7 gets
        // badge 1 through formatIconOfRow.
        cbxProfile->addItem(SorvelIcons::formatIcon(SorvelIcons::formatIconOfRow(index)), row.caption);
        // Format, size and encoders of the row, shown as its hint.
        cbxProfile->setItemData(index, UpdateProfileItem(row.current).Caption, Qt::ToolTipRole);
    }
    // The index is set before the handler below is connected, so this first selection does not run
    // the handler; its tooltip is set by hand at the end instead. With no rows, the current index
    // stays at -1 and that tooltip is empty.
    if (cbxProfile->count() > 0) cbxProfile->setCurrentIndex(project_.ProfileIndex());
    // Without the profile table there is nothing to convert to: said at start,
    // and the start command stays off, instead of an export the encoder refuses.
    if (project_.Settings.Profiles.isEmpty())
        (services_.prompts ? *services_.prompts : *ownPrompts_)
            .warn(DelphiFormat::format(LangDialogNoProfileTable,
                                       {QDir::toNativeSeparators(ShippedProfileTableFile())}));
    // The chosen row is the profile of everything that follows: lyrics sizes,
    // the watermark canvas, the export.
    connect(cbxProfile, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1, as when the combo is cleared, or any index past the rows changes
        // nothing.
        if (index < 0 || index >= project_.Settings.Profiles.size()) return;
        project_.Settings.ProfileIndex = index;
        // Copies the row's profile into the project, where the later steps read it.
        project_.Profile = project_.Settings.Profiles.at(index).current;
        cbxProfile->setToolTip(cbxProfile->itemData(index, Qt::ToolTipRole).toString());
    });
    cbxProfile->setToolTip(cbxProfile->itemData(cbxProfile->currentIndex(), Qt::ToolTipRole).toString());

    // These two hooks run last, after the window already holds its settings and texts.
    hooks_.startAdvertisement();
    hooks_.registerAssociations();
}

// Sets every visible text from the loaded language strings. It only sets texts, so calling it
// again simply overwrites them.
void TfrmSorvel::GetLanguage() {
    // Each menu title is padded with three spaces on both sides.
    const QString pad(3, QLatin1Char(' '));
    menuFile->setTitle(pad + LangMenuFile + pad);
    menuEdit->setTitle(pad + LangMenuEdit + pad);
    menuActions->setTitle(pad + LangMenuActions + pad);
    // "(&H)" makes H the mnemonic, so Alt+H opens this menu. "(&E)" and "(&L)" below do the same
    // for their items.
    menuHelp->setTitle(pad + LangMenuHelp + QStringLiteral("(&H)") + pad);
    btnHelp->setText(LangMenuHelp);
    menuTemplate->setTitle(pad + LangTemplateMenu + pad);

    menuAddImageFile->setText(LangMenuAddImageFile);
    menuAddVideoFile->setText(LangMenuAddVideoFile);
    menuAddAudioFile->setText(LangMenuAddAudioFile);
    menuOpenFileLocation->setText(LangMenuOpenFileLocation);
    menuOpenOutputFolder->setText(LangMenuOpenOutputFolder);
    menuExit->setText(LangMenuExit);
    menuOpenDoc->setText(LangOpenDocument);
    menuSaveDoc->setText(LangSaveSettingsDocument);
    menuSaveDoc1->setText(LangSaveCompleteDocument);
    menuEditImage->setText(LangToolBarEditImage + QStringLiteral("(&E)"));
    menuRemoveSelectedImage->setText(LangMenuRemoveSelectedImage);
    menuRemoveSelectedAudio->setText(LangMenuRemoveSelectedAudio);
    menuClearAll->setText(LangMenuClearAll);
    menuClearAllImages->setText(LangMenuClearAllImages);
    menuClearAllAudios->setText(LangMenuClearAllAudios);
    menuStartConverter->setText(LangMenuStartConverter);
    menuStartPreview->setText(LangMenuStartPreview);
    menuPause->setText(LangMenuPause);
    menuResume->setText(LangMenuResume);
    menuLRCMaker->setText(LangLRCMake);
    menuHelpContent->setText(LangMenuHelpContent);
    menuHomepage->setText(LangMenuHomepage);
    menuCheckforupdates->setText(LangMenuCheckforupdates);
    menuAbout->setText(LangMenuAbout);
    menuLRC->setText(LangToolBarLRCSet + QStringLiteral("(&L)"));

    // Indexed by each template action's data, not by its menu position. For example, the second
    // menu item carries 13 and gets LangTemplate13.
    const QString* templateNames[kTemplateCount] = {
        &LangTemplate0, &LangTemplate1, &LangTemplate2,  &LangTemplate3,  &LangTemplate4,
        &LangTemplate5, &LangTemplate6, &LangTemplate7,  &LangTemplate8,  &LangTemplate9,
        &LangTemplate10, &LangTemplate11, &LangTemplate12, &LangTemplate13};
    for (QAction* item : templateItems) item->setText(*templateNames[item->data().toInt()]);

    setButtonTexts(btnAddImageFile, LangToolBarAddImageFile, LangToolBarAddImageFile, LangToolBarAddImageFileHint);
    setButtonTexts(btnAddAudioFile, LangToolBarAddAudioFile, LangToolBarAddAudioFile, LangToolBarAddAudioFileHint);
    setButtonTexts(btnAddVideoFiles, LangToolBarAddVideoFile, LangToolBarAddVideoFile, LangToolBarAddVideoFileHint);
    setButtonTexts(btnRemoveSelected, LangToolBarRemoveSelected, LangToolBarRemoveSelected,
                   LangToolBarRemoveSelectedHint);
    setButtonTexts(btnOptions, LangToolBarOptions, LangToolBarOptions, LangToolBarOptionsHint);
    setButtonTexts(btnLRCSet, LangToolBarLRCSet, LangToolBarLRCSet, LangToolBarLRCSetHint);
    setButtonTexts(btnTemplate, LangTemplateButton, LangTemplateButtonHintTitle, LangTemplateButtonHint);

    gbPreview->setTitle(LangMainPreview);
    btnTurnRight->setToolTip(LangEditfrmTurnRight);
    btnTurnLeft->setToolTip(LangEditfrmTurnLeft);
    btnTurn180->setToolTip(LangEditfrm180);
    btnFlipHorizontal->setToolTip(LangEditfrmHorizontal);
    btnFlipVertical->setToolTip(LangEditfrmVertical);
    btnAddText->setToolTip(LangEditfrmAddTextHint);
    btnAddEdge->setToolTip(LangEditfrmAddEdgeHint);

    btnStartPreview->setText(LangToolBarStartPreview);
    btnStartPreview->setToolTip(hintText(LangToolBarStartPreview, LangMenuSPHint));
    btnStartConvert->setText(LangToolBarStartConvert);
    btnStartConvert->setToolTip(hintText(LangToolBarStartConvert, LangMenuSCHint1));

    // Six column captions; the last column has none.
    vsttree1View->setCaptions({LangListColumns10, LangListColumns11, LangListColumns12, LangListColumns13,
                               LangSongColumnAction, QString()});

    statusPanels[0]->setText(LangStatusReady);
    btnCancelAdd->setText(LangMainCancel);
    btnSettings->setText(LangMainSettings);
    lblProfile->setText(LangSelectfrmFormats);
    lblOutputFolder->setText(LangMainOutputFolder);
    btnOpen->setText(LangMainOPen);
    lblSaving->setText(LangSavingWait);

    // The label is found by the object name set in buildWidgets; if it is not found, nothing is
    // set. It shows the three add hints, one per line.
    if (auto* fgText = PanelFG->findChild<QLabel*>(QStringLiteral("panelFGText")))
        fgText->setText(LangToolBarAddImageFileHint + QLatin1Char('\n') + LangToolBarAddVideoFileHint +
                        QLatin1Char('\n') + LangToolBarAddAudioFileHint);
}

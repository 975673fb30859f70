#pragma once
#include "platform/base/Services.h"
#include "slideshow/project/ListStatus.h"
#include "slideshow/project/SongListModel.h"
#include "slideshow/ui/main/MainWindowHooks.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;
class AddingCommands;
class BasicMainWindowHooks;
class CommandTable;
class EditCommands;
class ExportCommand;
class ListPopupMenu;
class MainCommands;
class TfrmImageList;
class SongListView;

// Zandrel's main window. It owns the project (lists, state, settings values)
// for the whole run; dialogs reach it through frmSorvel.
class TfrmSorvel : public QMainWindow {
    Q_OBJECT
public:
    // arguments: the command line without the program name. The hooks are the
    // program's own; the window wires its commands, documents and export into them.
    TfrmSorvel(BasicMainWindowHooks& hooks, const Services& services, const QStringList& arguments,
               QWidget* parent = nullptr);
    ~TfrmSorvel() override;

    // The program's name in the window's title and in every box it raises.
    static QString programTitle();

    SorvelLifeCycle& project() { return project_; }
    // Every command of the window, with its triggers and enabling.
    CommandTable& commands() { return *commands_; }
    // Re-evaluates every command's enabling from the window's state.
    void refreshCommands();
    // After a document, a recovery copy or an item list was read into the
    // lists: thumbnails, song rows, counts, status text and commands follow.
    void listsLoaded();

    // The private messages: restore and come to the front (from a second
    // start), open a document, and edit a song's lyrics (internal only).
    void WMRestoreInstance();
    void WMOpenDocAtom(const QString& path);
    void WMEditSongItem(PMyRec song);

    // Status bar counts and the welcome panel; Mode 1 keeps the welcome panel
    // hidden even when both lists are empty.
    void UpdateStatus(int Mode);
    // Makes Id the current template: its menu items checked, the settings
    // file told, the status bar updated.
    void UpdateTemplateChecked(int Id);
    // Enables the Edit menu's removal and clearing items; the returned state
    // also holds the removal popup's.
    EditMenuState UpdatePopupMenu();
    // Prepares the list popup menu for the song list or the thumbnail window
    // (with its selected thumbnail, -1 for none).
    void UpdatePopupMenuInList(PopupSender sender, int ImageSelectedID = -1);
    int AddVideoCount = 0;  // clips in the picture list, counted by UpdateStatus
    // Who opened the list popup last: its file-location item means that list's item.
    PopupSender popupSender = PopupSender::ThumbnailWindow;

    // The progress window while an export runs.
    QPointer<QWidget> progressWindow;

    // Menus and commands.
    QMenu* menuFile = nullptr;
    QMenu* menuEdit = nullptr;
    QMenu* menuTemplate = nullptr;
    QMenu* menuActions = nullptr;
    QMenu* menuHelp = nullptr;
    QMenu* menuExtensionTools = nullptr;
    QAction* menuOpenDoc = nullptr;
    QAction* menuSaveDoc = nullptr;
    QAction* menuSaveDoc1 = nullptr;
    QAction* menuAddImageFile = nullptr;
    QAction* menuAddVideoFile = nullptr;
    QAction* menuAddAudioFile = nullptr;
    QAction* menuOpenFileLocation = nullptr;
    QAction* menuOpenOutputFolder = nullptr;
    QAction* menuExit = nullptr;
    QAction* menuEditImage = nullptr;
    QAction* menuLRC = nullptr;
    QAction* menuRemoveSelectedImage = nullptr;
    QAction* menuRemoveSelectedAudio = nullptr;
    QAction* menuClearAll = nullptr;
    QAction* menuClearAllImages = nullptr;
    QAction* menuClearAllAudios = nullptr;
    QAction* menuStartConverter = nullptr;
    QAction* menuStartPreview = nullptr;
    QAction* menuPause = nullptr;
    QAction* menuResume = nullptr;
    QAction* menuLRCMaker = nullptr;
    QAction* menuHelpContent = nullptr;
    QAction* menuHomepage = nullptr;
    QAction* menuCheckforupdates = nullptr;
    QAction* menuAbout = nullptr;
    QList<QAction*> templateItems;  // in menu order; data() is the template number

    // Tool buttons of the header strip.
    QToolButton* btnAddImageFile = nullptr;
    QToolButton* btnAddVideoFiles = nullptr;
    QToolButton* btnAddAudioFile = nullptr;
    QToolButton* btnRemoveSelected = nullptr;
    QToolButton* btnLRCSet = nullptr;
    QToolButton* btnTemplate = nullptr;
    QToolButton* btnOptions = nullptr;
    QToolButton* btnShare = nullptr;
    QToolButton* btnExtensionTools = nullptr;
    QToolButton* btnHelp = nullptr;
    QLabel* headerLogo = nullptr;

    // The picture edit buttons over the thumbnails (the preview group), usable
    // while exactly one picture is selected and no export runs.
    QGroupBox* gbPreview = nullptr;
    QToolButton* btnTurnRight = nullptr;
    QToolButton* btnTurnLeft = nullptr;
    QToolButton* btnTurn180 = nullptr;
    QToolButton* btnFlipHorizontal = nullptr;
    QToolButton* btnFlipVertical = nullptr;
    QToolButton* btnAddText = nullptr;
    QToolButton* btnAddEdge = nullptr;
    // The one selected picture's position, or -1 (none, several, or a clip).
    int editablePicture() const;

    // The lists: the thumbnail panel takes the thumbnail window; the song list;
    // the welcome panel lies over both while they are empty.
    QFrame* pnlThumbnail = nullptr;
    SongListView* vsttree1View = nullptr;
    std::unique_ptr<SongListModel> songList;   // the rules of the song list
    std::unique_ptr<ListPopupMenu> listPopup;  // shared by the song list and the thumbnail window
    QFrame* PanelFG = nullptr;
    // The thumbnail window, in pnlThumbnail from the first activation on.
    TfrmImageList* frmImageList = nullptr;
    // Adding pictures, clips and songs.
    AddingCommands* adding = nullptr;
    ExportCommand* exportCommand = nullptr;
    EditCommands* editing = nullptr;  // the picture edit dialog
    // Removing, clearing, output folder, file location and templates.
    MainCommands* mainCommands = nullptr;

    // Below the lists.
    QLabel* lblOutputFolder = nullptr;
    QLineEdit* edtOutput = nullptr;
    QAction* edtOutputButton = nullptr;
    QPushButton* btnOpen = nullptr;
    QLabel* lblProfile = nullptr;
    QComboBox* cbxProfile = nullptr;
    QPushButton* btnSettings = nullptr;
    QPushButton* btnStartPreview = nullptr;
    QPushButton* btnStartConvert = nullptr;

    // Panels shown while files are added or a document is saved, and the log.
    QFrame* addingPanel = nullptr;
    QLabel* lblAdding = nullptr;
    QProgressBar* addingGauge = nullptr;
    QPushButton* btnCancelAdd = nullptr;
    QFrame* savingPanel = nullptr;
    QLabel* lblSaving = nullptr;
    QPlainTextEdit* memoLog = nullptr;

    // Status bar panels 0..7: 0 state, 2 songs, 4 pictures, 6 template, 7 clips;
    // 1, 3 and 5 carry icons.
    QLabel* statusPanels[8] = {};

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildMenus();
    void buildWidgets();
    void FormCreate();
    void FormActivate();
    void FormResize();
    bool FormCloseQuery();
    void GetLanguage();
    void checkTemplateItem(int number);
    // Open document, Save document and Save all, on this window's project.
    void attachDocumentCommands();
    // The command table: every menu item, header button and popup item.
    void buildCommands();
    // The picture or clip at position Id of the picture list: the edit dialog
    // for a picture, the clip dialog for a clip.
    void editListItem(int Id);
    // A picture opens the edit dialog on that page (TfrmEdit::Page).
    void editListItemOnPage(int Id, int page);
    void editFocusedSongLyrics();
    void startLyricsMaker();
    void chooseTemplate();
    // The edit buttons: 0 turn right, 1 turn left, 2 turn 180, 3 flip horizontal,
    // 4 flip vertical, 5 add text, 6 add frame.
    void editSelectedPicture(int action);

    BasicMainWindowHooks& hooks_;
    Services services_;
    QStringList arguments_;
    std::unique_ptr<Prompts> ownPrompts_;  // when the caller gave none
    SorvelLifeCycle project_;
    bool activated_ = false;
    CommandTable* commands_ = nullptr;
};

// The main window, for dialogs; null before it is created and after it is gone.
extern TfrmSorvel* frmSorvel;

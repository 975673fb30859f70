#pragma once
#include "platform/base/Services.h"
#include "platform/ui/ClampingSpinBox.h"
#include "slideshow/export/PicturePrep.h"
#include "slideshow/project/AddedItems.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/ui/edit/EditModel.h"

#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>

class FileDialogs;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class SlideshowSettings;
class TApplyToAll;
class TTransView;
struct OverlayEdit;

// The picture edit dialog: transition, display mode and times, rotation and
// flips, the frame, the added texts and images with their drag handles, and
// copying settings to every other picture. It edits the records of the
// picture list in place and reaches the main window only through the
// callbacks of its environment. With otherEdited it edits the overlays of an
// opening, closing or watermark picture instead (no list navigation, no
// transition or rotation).
class TfrmEdit : public QDialog {
    Q_OBJECT
public:
    struct Environment {
        MyRecList* list = nullptr;  // the picture-and-clip list
        Prompts* prompts = nullptr;
        FileDialogs* fileDialogs = nullptr;     // the image tab's file choice
        SlideshowSettings* settings = nullptr;  // its start folder (DOD)
        QString appTitle;
        QString frameFolder;                              // the frame pictures (*.png)
        QStringList fonts;                                // empty: the installed fonts
        std::function<QColor(const QColor&)> chooseColour;  // null: the colour dialog
        std::function<void()> setModified;                // the project has changed
        std::function<QImage(const TMyRec&)> loadSource;  // the item's own picture; null when unreadable
        // Makes the item's rendered copy from its own picture (full size) and
        // refreshes its thumbnail; the failure to tell, or empty. Null: no copy
        // is made (opening, closing, watermark).
        std::function<QString(TMyRec& item, int index, const QImage& source)> renderItem;
        std::function<void(bool)> setMainWindowReady;
        // Further frames on the web, a failure told through tell (may be
        // null); null hides the button.
        std::function<void(Prompts* tell)> openFramePage;
        bool otherEdited = false;
        // With otherEdited: 0 opening, 1 closing, 2 watermark (titles and tabs).
        int otherId = 0;
    };

    explicit TfrmEdit(const Environment& env, QWidget* parent = nullptr);
    ~TfrmEdit() override;

    // Shows list item index (a picture) in every control; Apply is disabled.
    void openItem(int index);

    // Stores the dialog into the current item (Apply).
    void ApplicationToCur();

    // Edits the overlays of an opening (id 0), closing (1) or watermark (2)
    // picture; the record takes the result when OK is pressed. run shows the
    // dialog (modal when null).
    static bool editOverlays(OverlayEdit& record, int id, Environment env, QWidget* parent,
                             const std::function<void(TfrmEdit&)>& run = {});

    int EditImageID = -1;     // the item being edited
    bool beEdited = false;    // a shown picture needs a rendered copy
    bool Edited = false;      // the preview was redrawn
    bool isBeingProNexted = false;
    QString EdgeFileName;
    double PreviewScale = 1.0;
    QImage EditPreviewBitmap;  // the fitted (turned) picture without overlays
    QImage OverlayImage;       // the selected added image's file
    OverlaySelection selection;
    QPoint ImageOffset;        // the preview picture's corner in the panel
    bool DraggingText = false, DraggingImage = false, MovingImage = false, ResizingImage = false;
    int HandleIndex = -1;

    // The preview as shown (picture and overlays, without handles).
    const QImage& shownPreview() const { return shown_; }
    // The selected text's box and the selected image's rectangle in panel pixels.
    QRect textFrameInPanel() const;
    QRect imageRectInPanel() const;
    bool applyToAllRunning() const;

    // Controls.
    QWidget* ImagePreview = nullptr;  // the preview panel with handles
    TTransView* TransView = nullptr;  // over the preview while a transition plays
    QTabWidget* PageControl1 = nullptr;
    QComboBox* spSkinComboBox1 = nullptr;  // transitions
    QPushButton* btnPreview = nullptr;
    QComboBox* spSkinComboBox2 = nullptr;  // display mode
    ClampingDoubleSpinBox* sePictureDelay = nullptr;
    ClampingDoubleSpinBox* seTransitionDelay = nullptr;
    QCheckBox* chbTurnRigth = nullptr;
    QRadioButton* chbTurnRigth90 = nullptr;
    QRadioButton* chbTurnRigth270 = nullptr;
    QRadioButton* chbTurnRigth180 = nullptr;
    QCheckBox* chbFlipReverse = nullptr;
    QCheckBox* chbVertReverse = nullptr;
    // Text tab.
    QLineEdit* edtAddText = nullptr;
    ClampingSpinBox* seAddTextLeft = nullptr;
    ClampingSpinBox* seAddTextTop = nullptr;
    QComboBox* comboFontName = nullptr;
    QComboBox* combFontStyle = nullptr;
    ClampingSpinBox* edtFontSize = nullptr;
    QPushButton* FontfColor = nullptr;
    QPushButton* FonttColor = nullptr;
    QComboBox* cmbDirection = nullptr;
    ClampingSpinBox* edtFontShadowCount = nullptr;
    ClampingSpinBox* sEAlphaBlendValue1 = nullptr;
    QListWidget* chlbAddText = nullptr;
    QPushButton* btnAddText = nullptr;
    QPushButton* btnDeleteText = nullptr;
    QPushButton* btnTextUp = nullptr;
    QPushButton* btnTextDown = nullptr;
    // Image tab.
    QLineEdit* edtImageFile = nullptr;
    ClampingSpinBox* sEdAddImageLeft = nullptr;
    ClampingSpinBox* sEdAddImageTop = nullptr;
    ClampingSpinBox* edtHPecent = nullptr;
    ClampingSpinBox* edtVPecent = nullptr;
    QSlider* tbHPecent = nullptr;  // track bars kept in step with the two percents
    QSlider* tbVPecent = nullptr;
    QCheckBox* chkKeepProportion = nullptr;
    ClampingSpinBox* sEAlphaBlendValue = nullptr;
    QListWidget* chlbAddImage = nullptr;
    QPushButton* btnAddImageBrower = nullptr;
    QPushButton* btnDeleteImage = nullptr;
    QPushButton* btnImageUp = nullptr;
    QPushButton* btnImageDown = nullptr;
    // Frame tab.
    QGroupBox* chkAddEdge = nullptr;
    QListWidget* spSkinHorzListBox1 = nullptr;
    QPushButton* btnMoreBorder = nullptr;  // shown with the frame tab
    // Apply to all.
    QPushButton* btnApplyToAll = nullptr;
    QMenu* applyAllMenu = nullptr;
    QAction* popupAll = nullptr;
    QAction* popupTran = nullptr;
    QAction* popupShowMode = nullptr;
    QAction* popMenuPictureDelay = nullptr;
    QAction* popMenuTransitionDelay = nullptr;
    QAction* popupAddText = nullptr;
    QAction* popupAddImage = nullptr;
    QAction* popAddEdge = nullptr;
    QAction* popupHori = nullptr;
    QAction* popupVert = nullptr;
    QAction* popupRatate = nullptr;
    QWidget* waitPanel = nullptr;
    QProgressBar* spSkinGauge1 = nullptr;
    // Buttons.
    QPushButton* btnPre = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnApplication = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOk = nullptr;

    // The tab pages, in order.
    enum Page { PageTransition = 0, PageRotation = 1, PageText = 2, PageImage = 3, PageFrame = 4 };

    // The preview panel's pointer handling and drawing (panel coordinates).
    void previewPress(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void previewMove(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void previewRelease(QPoint pos, Qt::KeyboardModifiers mods);
    void paintPreview(QPainter& p) const;
    // Where the selected image's handles may lie (picture coordinates).
    QRect handleRoom() const;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    QWidget* buildPreviewPanel();
    QWidget* buildTransitionTab();
    QWidget* buildRotationTab();
    QWidget* buildTextTab();
    QWidget* buildImageTab();
    QWidget* buildFrameTab();
    void buildApplyAllMenu();
    void buildFrameThumbnails();
    void readControls(const TMyRec& item);
    EditModel::EditState dialogState() const;
    EditModel::Turn chosenTurn() const;
    void markChange();
    void redrawPreview();
    void btnPreviewClick();
    void moveTo(bool forward);
    void openNeighbour(bool forward);
    void btnOkClick();
    void storeCurrent(bool closing);
    void rotationBoxChanged(bool on);
    void frameBoxChanged(bool on);
    void frameClicked(int row);
    void setTurn(EditModel::Turn turn);
    void refitPreview();
    EditModel::Edges movedImage(QPoint p) const;
    void showLoadFailure(const TMyRec& item);
    void render(TMyRec& item, int index, const QImage& source);

    // Added texts and images.
    void GetAddTextParms(const QString& texts);
    void GetAddImageParms(const QString& images);
    void fillTextRows();
    void fillImageRows();
    void fillTextControls(const AddedItems::AddedText& t);
    void fillImageControls(const AddedItems::AddedImage& i);
    AddedItems::AddedText textFromControls() const;
    AddedItems::AddedImage imageFromControls() const;
    bool rebuildAllowed() const;
    void textControlChanged();
    void imageControlChanged();
    void percentTyped(bool width);
    void textsChanged(bool redraw);
    void imagesChanged(bool redraw);
    void selectTextRow(int row);
    void selectImageRow(int row);
    void addTextClick();
    void addImageClick();
    void deleteText();
    void deleteImage();
    void moveText(int delta);
    void moveImage(int delta);
    void updateTextButtons();
    void updateImageButtons();
    void loadOverlayImage();
    void setColourButton(QPushButton* b, int bbggrr);
    void pickColour(QPushButton* b);
    void tabChanged(int page);

    // Apply to all.
    unsigned applyAllGroups() const;
    void applyAllMenuShown();
    void startApplyToAll(bool closeWindow);
    void applyToAllDone(bool closeWindow);

    Environment env_;
    PromptsOver prompts_;  // env_'s prompts: every box of the dialog goes over it
    QImage source_;  // the item's own picture at full size
    QImage shown_;   // the preview as drawn, with its edits
    QString aAddTexts;
    QString aAddImages;
    AddedItems::EntryRows textRows_;
    AddedItems::EntryRows imageRows_;
    int selTextRow_ = -1;
    int selImageRow_ = -1;
    bool isChangeList = false;
    int textColour_[2] = {16777215, 12810270};
    QList<EditModel::FrameChoice> frames_;
    QButtonGroup* turnGroup_ = nullptr;
    bool activated_ = false;
    int fittedKey_ = -1;
    bool fitted_ = false;
    QString loadError_;  // the picture could not be read: shown in the panel

    // Gesture state (preview pixels relative to the picture).
    QPoint lastPoint_, moveAnchor_, textGrab_;
    QRect dragTextBox_;
    QRect textBoxStart_;  // the text's box when its drag began
    EditModel::Edges dragEdges_;
    EditModel::Edges dragStart_;  // the image's edges when its move began
    EditModel::ImagePlacement placeStart_;  // and its place in the tab's controls
    QImage dragOverlay_;
    std::unique_ptr<TApplyToAll> applyAll_;
    int pendingMove_ = 0;  // 1 next, -1 previous: a move waiting for the worker
};

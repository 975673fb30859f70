#pragma once
#include "slideshow/export/EditModel.h"
#include "slideshow/project/MyRec.h"

#include <QDialog>
#include <QImage>
#include <functional>

class Prompts;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TTransView;

// The picture edit dialog: transition, display mode and times, rotation and
// flips, the frame; the added texts and images are shown as they are. It edits
// the records of the picture list in place and reaches the main window only
// through the callbacks of its environment.
class TfrmEdit : public QDialog {
    Q_OBJECT
public:
    struct Environment {
        MyRecList* list = nullptr;  // the picture-and-clip list
        Prompts* prompts = nullptr;
        QString appTitle;
        QString frameFolder;                              // the frame pictures (*.png)
        std::function<void()> setModified;                // the project has changed
        std::function<QImage(const TMyRec&)> loadSource;  // the item's own picture; null when unreadable
        // Makes the item's rendered copy from its own picture (full size) and
        // refreshes its thumbnail.
        std::function<void(TMyRec& item, int index, const QImage& source)> renderItem;
        std::function<void(bool)> setMainWindowReady;
        std::function<void()> openFramePage;  // further frames on the web; null hides the button
    };

    explicit TfrmEdit(const Environment& env, QWidget* parent = nullptr);
    ~TfrmEdit() override;

    // Shows list item index (a picture) in every control; Apply is disabled.
    void openItem(int index);

    // Stores the dialog into the current item (Apply).
    void ApplicationToCur();

    int EditImageID = -1;     // the item being edited
    bool beEdited = false;    // a shown picture needs a rendered copy
    bool Edited = false;      // the preview was redrawn
    bool isBeingProNexted = false;
    QString EdgeFileName;
    double PreviewScale = 1.0;
    QImage EditPreviewBitmap;

    // Controls.
    QLabel* ImagePreview = nullptr;
    TTransView* TransView = nullptr;  // over the preview while a transition plays
    QTabWidget* PageControl1 = nullptr;
    QComboBox* spSkinComboBox1 = nullptr;  // transitions
    QPushButton* btnPreview = nullptr;
    QComboBox* spSkinComboBox2 = nullptr;  // display mode
    QDoubleSpinBox* sePictureDelay = nullptr;
    QDoubleSpinBox* seTransitionDelay = nullptr;
    QCheckBox* chbTurnRigth = nullptr;
    QRadioButton* chbTurnRigth90 = nullptr;
    QRadioButton* chbTurnRigth270 = nullptr;
    QRadioButton* chbTurnRigth180 = nullptr;
    QCheckBox* chbFlipReverse = nullptr;
    QCheckBox* chbVertReverse = nullptr;
    QListWidget* addTextList = nullptr;
    QListWidget* addImageList = nullptr;
    QGroupBox* chkAddEdge = nullptr;
    QListWidget* spSkinHorzListBox1 = nullptr;
    QPushButton* btnMoreBorder = nullptr;  // shown with the frame tab
    QPushButton* btnPre = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnApplication = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildWidgets();
    void buildFrameThumbnails();
    void readControls(const TMyRec& item);
    EditModel::EditState dialogState() const;
    EditModel::Turn chosenTurn() const;
    void markChange();
    void redrawPreview();
    void btnPreviewClick();
    void moveTo(bool forward);
    void btnOkClick();
    void rotationBoxChanged(bool on);
    void frameBoxChanged(bool on);
    void frameClicked(int row);
    void setTurn(EditModel::Turn turn);

    Environment env_;
    QImage source_;  // the item's own picture at full size
    QImage shown_;   // the preview as drawn, with its edits
    QString aAddTexts;
    QString aAddImages;
    QList<EditModel::FrameChoice> frames_;
    QButtonGroup* turnGroup_ = nullptr;
    bool activated_ = false;
};

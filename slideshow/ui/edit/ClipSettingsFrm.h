#pragma once
#include <QDialog>

#include "slideshow/project/MyRec.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The modal clip settings dialog: whether a clip keeps its own sound and the
// volumes of that sound and of the added music while the clip plays.
class TfrmEditVideo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditVideo(QWidget* parent = nullptr);

    // Fills the controls from a clip record.
    void loadFrom(const TMyRec& rec);
    // Writes the controls into the record; done only after OK.
    void storeTo(TMyRec& rec) const;

    // Opens the dialog for a clip (other items are ignored) and stores the
    // result after OK. Answers whether anything was stored.
    static bool editClip(TMyRec& rec, QWidget* parent);

    int tag() const { return tag_; }

    QCheckBox* chbEnableAudio = nullptr;
    QGroupBox* spSkinGroupBox1 = nullptr;
    QLabel* spSkinStdLabel2 = nullptr;
    QLabel* lblVol = nullptr;
    QSpinBox* spSkinSpinEdit1 = nullptr;
    QLabel* lblVol1 = nullptr;
    QSpinBox* spSkinSpinEdit2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void updateEnabled();
    int tag_ = 0;
};

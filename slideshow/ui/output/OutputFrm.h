#pragma once
#include "platform/base/Services.h"
#include "slideshow/ui/output/OutputDialogModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The output dialog shown before every export: totals of the two lists, the
// output mode, the extras in use and the output file name. The rules live in
// OutputDialogModel; this widget shows it and passes the user's actions on.
class OutputFrm : public QDialog {
    Q_OBJECT
public:
    OutputFrm(OutputDialogRequest request, OutputDialogEnvironment env, QWidget* owner = nullptr);
    ~OutputFrm() override;

    OutputDialogModel& model() { return model_; }
    OutputDialogResult result() const { return model_.result(); }

    void done(int r) override;

    QLabel* lblImageTotal = nullptr;
    QLabel* lblMusicTotal = nullptr;
    QLabel* lblImageMusic = nullptr;
    QLabel* spPngImageView1 = nullptr;
    QLabel* spPngImageView2 = nullptr;
    QLabel* spPngImageView3 = nullptr;
    QGroupBox* gbPicFirst = nullptr;
    QGroupBox* gbMusicFirst = nullptr;
    QRadioButton* RadioButtons[7] = {};  // RadioButton1 .. RadioButton7, mode = index + 1
    QGroupBox* gbVideoSettings = nullptr;
    QCheckBox* chkAddHeader = nullptr;
    QCheckBox* chkAddTrailer = nullptr;
    QCheckBox* chkAddVedioFrame = nullptr;
    QCheckBox* chbAddBG = nullptr;
    QCheckBox* chbAddLogo = nullptr;
    QGroupBox* gbOutputFile = nullptr;
    QLabel* lblFileName = nullptr;
    QLineEdit* edtOutputFile = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnMore = nullptr;
    QPushButton* Button1 = nullptr;  // out of sight; takes the focus on Enter
    QComboBox* cbxProfile = nullptr;  // never shown
    QLineEdit* edtOutput = nullptr;   // never shown

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void setTexts();
    void layoutControls();
    void refreshExtras();
    void openMoreSettings(int page);
    void fileNameEntered();
    void fileNameLeft();
    void okClicked();

    PromptsOver prompts_;  // the model's boxes go over the dialog
    OutputDialogModel model_;
    bool refocusPending_ = false;
};

// Shows OutputFrm modally for the export command.
class OutputFrmDialog : public OutputDialog {
public:
    OutputFrmDialog(QWidget* owner, OutputDialogEnvironment env) : owner_(owner), env_(std::move(env)) {}
    OutputDialogResult run(const OutputDialogRequest& request) override;

private:
    QWidget* owner_;
    OutputDialogEnvironment env_;
};

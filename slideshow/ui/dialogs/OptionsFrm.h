/*
 * Declares the options dialog. Its widget pointers are public and set by the constructor, and
 * model() exposes the model that holds and saves the choices.
 */
#pragma once
#include "platform/base/Services.h"
#include "slideshow/ui/dialogs/OptionsModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The modal program options dialog.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    TfrmOptions(SlideshowSettings& settings, OptionsEnvironment env, QWidget* parent = nullptr);

    // Gives callers the live model, so they can pick folders or accept without going through the
    // widgets.
    ProgramOptionsModel& model() { return model_; }
    // Opens the dialog modally; true after OK.
    static bool run(SlideshowSettings& settings, OptionsEnvironment env, QWidget* parent);

    // Null until the constructor creates each widget as a child of the dialog.
    QComboBox* cbAfterDone = nullptr;
    QComboBox* cbPicFirst = nullptr;
    QComboBox* cbMusicFirst = nullptr;
    QCheckBox* chbAutoUpdate = nullptr;
    QCheckBox* chkSaveLoadList = nullptr;
    QCheckBox* chkTensile = nullptr;
    QCheckBox* chkAutoAddLRC = nullptr;
    QLineEdit* edtOutput = nullptr;
    QPushButton* edtOutputButton = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void btnOKClick();

    PromptsOver prompts_;  // the model's boxes go over the dialog
    // It must stay declared after prompts_, because its initialiser reads prompts_.
    ProgramOptionsModel model_;
};

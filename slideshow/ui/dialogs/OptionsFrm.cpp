/*
 * Builds the modal program options dialog on top of a ProgramOptionsModel. Each combo box and
 * check box starts from the matching model field, and OK copies the widgets back into the model
 * before the model writes them. The folder button goes straight to the model, which may take a new
 * output path at once, so Cancel drops the widget choices but not a folder already taken. prompts_
 * is declared before model_ and so is built first, which lets the model's constructor receive
 * prompts_.into(env) and show its message boxes over this dialog.
 */
#include "slideshow/ui/dialogs/OptionsFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/base/Services.h"
#include "slideshow/project/Language.h"

TfrmOptions::TfrmOptions(SlideshowSettings& settings, OptionsEnvironment env, QWidget* parent)
    : QDialog(parent), prompts_(env.prompts, this), model_(settings, prompts_.into(std::move(env))) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - ") + LangOptionsfrmCaption);
    // The index is set after the items are added. The model has already clamped each stored index
    // to its list, so it always names a real entry.
    auto makeList = [this](const char* name, const QStringList& items, int selected) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->addItems(items);
        box->setCurrentIndex(selected);
        return box;
    };
    // Six entries match the model's 0..5 range for AfterDone; a stored 9, for example, arrives
    // here as 5.
    cbAfterDone = makeList("cbAfterDone",
                           {LangOptionsfrmAfterDone0, LangOptionsfrmAfterDone1, LangOptionsfrmAfterDone2,
                            LangOptionsfrmAfterDone3, LangOptionsfrmAfterDone4, LangOptionsfrmAfterDone5},
                           model_.AfterDone);
    // Four entries match PicFirst's 0..3 range, and the next list's three entries match
    // MusicFirst's 0..2.
    cbPicFirst = makeList("cbPicFirst", {LangOptionsfrmPicL0, LangOptionsfrmPicL1, LangOptionsfrmPicL2, LangOptionsfrmPicL3},
                          model_.PicFirst);
    cbMusicFirst = makeList("cbMusicFirst",
                            {LangOptionsfrmMusicLonger0, LangOptionsfrmMusicLonger1, LangOptionsfrmMusicLonger2},
                            model_.MusicFirst);
    auto makeBox = [this](const char* name, const QString& text, bool on) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QLatin1String(name));
        box->setChecked(on);
        return box;
    };
    chbAutoUpdate = makeBox("chbAutoUpdate", LangOptionsfrmAutoDetect, model_.AutoUpdate);
    chkSaveLoadList = makeBox("chkSaveLoadList", LangOptionsfrmSaveLoadList, model_.SaveLoadList);
    chkTensile = makeBox("chkTensile", LangOptionsfrmTensile, model_.Tensile);
    chkAutoAddLRC = makeBox("chkAutoAddLRC", LangOptionsfrmAutoAddLRC, model_.AutoAddLRC);
    edtOutput = new QLineEdit(model_.OutputPath, this);
    edtOutput->setObjectName(QStringLiteral("edtOutput"));
    // Read-only, so the path changes only through the folder button and the model's checks.
    edtOutput->setReadOnly(true);
    edtOutputButton = new QPushButton(QStringLiteral("..."), this);
    edtOutputButton->setObjectName(QStringLiteral("edtOutputButton"));

    auto* afterRow = new QHBoxLayout;
    afterRow->setSpacing(5);
    afterRow->addWidget(new QLabel(LangOptionsfrmAfterDone, this));
    afterRow->addWidget(cbAfterDone, 1);
    auto* spSkinGroupBox1 = new QGroupBox(LangOptionsfrmOutputMode, this);
    auto* modes = new QVBoxLayout(spSkinGroupBox1);
    modes->addWidget(new QLabel(LangOptionsfrmPicLengther, spSkinGroupBox1));
    modes->addWidget(cbPicFirst);
    modes->addWidget(new QLabel(LangOptionsfrmMusicLonger, spSkinGroupBox1));
    modes->addWidget(cbMusicFirst);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(new QLabel(LangOptionsfrmOutput, this));
    outputRow->addWidget(edtOutput, 1);
    outputRow->addWidget(edtOutputButton);
    btnOK = new QPushButton(LangMainOK, this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(LangMainCancel, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(afterRow);
    layout->addWidget(spSkinGroupBox1);
    layout->addLayout(outputRow);
    // The four options are stacked in this order under the output row.
    for (QCheckBox* box : {chbAutoUpdate, chkSaveLoadList, chkTensile, chkAutoAddLRC}) layout->addWidget(box);
    layout->addLayout(buttons);
    // The width is fixed at 600, and the height comes from the laid-out contents.
    resize(600, sizeHint().height());

    // The text is refreshed only for Taken; Cancelled, Missing and OpticalDisc leave the old path
    // shown.
    connect(edtOutputButton, &QPushButton::clicked, this, [this] {
        if (model_.pickOutputFolder() == ProgramOptionsModel::Pick::Taken) edtOutput->setText(model_.OutputPath);
    });
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies every widget into the model first, because model_.accept() writes from the model's fields
// and not from the widgets.
void TfrmOptions::btnOKClick() {
    model_.AfterDone = cbAfterDone->currentIndex();
    model_.PicFirst = cbPicFirst->currentIndex();
    model_.MusicFirst = cbMusicFirst->currentIndex();
    model_.AutoUpdate = chbAutoUpdate->isChecked();
    model_.SaveLoadList = chkSaveLoadList->isChecked();
    model_.Tensile = chkTensile->isChecked();
    model_.AutoAddLRC = chkAutoAddLRC->isChecked();
    // The choices hold for this run either way; a file that took none is said.
    if (!model_.accept() && prompts_.get()) TellSettingsNotWritten(prompts_);
    // The dialog is accepted even when the write failed, so run still returns true.
    accept();
}

bool TfrmOptions::run(SlideshowSettings& settings, OptionsEnvironment env, QWidget* parent) {
    // A stack dialog: exec blocks until OK or Cancel, and the widgets go with it.
    TfrmOptions dialog(settings, std::move(env), parent);
    return dialog.exec() == QDialog::Accepted;
}

/*
 * Runs the program options dialog and the encoder settings dialog from the main window.
 * ProgramOptionsModel copies the settings in, clamped to the list ranges. TfrmOptions shows them
 * and copies the controls back on OK, and accept() writes them in one batch, telling the user when
 * the write fails. An output folder chosen through pickOutputFolder is checked and written at
 * once, before OK. runProgramOptions connects the dialog to the update timer and to the main
 * window's output field, and runEncoderSettings copies a confirmed profile back into the window's
 * project.
 */
#include "slideshow/ui/OptionsFrm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/base/SafeWrite.h"
#include "platform/base/Services.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/BasicMainWindowHooks.h"
#include "slideshow/ui/ExportCommand.h"
#include "slideshow/ui/SettingsFrm.h"
#include "slideshow/ui/SorvelFrm.h"

namespace {

// Appends a slash unless one already ends the folder: "C:/out" becomes "C:/out/", and an empty
// string becomes "/".
QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool onOpticalDisc(const QString& folder) {
    // Only the filesystem type is checked, lowercased, against the two optical-disc formats.
    const QByteArray type = QStorageInfo(folder).fileSystemType().toLower();
    return type == "iso9660" || type == "udf";
}

}  // namespace

ProgramOptionsModel::ProgramOptionsModel(SlideshowSettings& settings, OptionsEnvironment env)
    : settings_(settings), env_(std::move(env)) {
    // Each index is clamped to its list, which has six after-done choices and four and three
    // output modes, so a stored 7 shows as 5.
    AfterDone = qBound(0, settings.AfterDoneIndex, 5);
    PicFirst = qBound(0, settings.PicFirstIndex, 3);
    MusicFirst = qBound(0, settings.MusicFirstIndex, 2);
    AutoUpdate = settings.AutoUpdateChecked;
    SaveLoadList = settings.AutoSaveLoadList;
    Tensile = settings.Tensile;
    AutoAddLRC = settings.AutoAddLRC;
    OutputPath = settings.OutputPath;
}

ProgramOptionsModel::Pick ProgramOptionsModel::pickOutputFolder() {
    // Without a dialog service nothing can be chosen.
    if (!env_.dialogs) return Pick::Cancelled;
    const QString chosen = env_.dialogs->chooseFolder(LangOptionsfrmSelOutPutDir, withSeparator(OutputPath));
    if (chosen.isEmpty()) return Pick::Cancelled;
    // The chosen path gets forward slashes and a trailing slash before it is checked or stored.
    const QString folder = withSeparator(QDir::fromNativeSeparators(chosen));
    if (!QFileInfo(folder).isDir()) {
        if (env_.prompts) env_.prompts->warn(LangOptionsfrmReSelect);
        return Pick::Missing;
    }
    // An isOpticalDisc from the environment takes the place of the storage check.
    if (env_.isOpticalDisc ? env_.isOpticalDisc(folder) : onOpticalDisc(folder)) {
        if (env_.prompts) env_.prompts->warn(LangOptionsfrmSelCDROM);
        return Pick::OpticalDisc;
    }
    OutputPath = folder;
    // The folder is written at once, not at OK; a failed write is reported, but the folder is
    // still taken and Taken is returned.
    if (!settings_.setOutputPath(folder) && env_.prompts) env_.prompts->error(SettingsNotWrittenText());
    if (env_.outputFolderChanged) env_.outputFolderChanged(folder);
    return Pick::Taken;
}

bool ProgramOptionsModel::accept() {
    SettingsBatch batch;  // the whole dialog in one write of the file
    // written starts true and each setter's result is and-ed into it, so one failed write makes
    // accept() return false.
    bool written = true;
    // Shutting down, hibernating or standing by is for this run only; the file
    // keeps the last of the first three.
    if (AfterDone <= 2) written &= settings_.setAfterDoneIndex(AfterDone);
    // The in-memory index takes any of the six choices, so this run acts on it.
    settings_.AfterDoneIndex = AfterDone;
    written &= settings_.setPicFirstIndex(PicFirst);
    written &= settings_.setMusicFirstIndex(MusicFirst);
    written &= settings_.setAutoUpdate(AutoUpdate);
    written &= settings_.setAutoSaveLoadList(SaveLoadList);
    written &= settings_.setTensile(Tensile);
    written &= settings_.setAutoAddLRC(AutoAddLRC);
    // The output path is set in memory only, since pickOutputFolder has already written it.
    settings_.OutputPath = OutputPath;
    // The commit's result joins the setters' results.
    written &= batch.commit();
    // The update timer follows the choice even when the write failed.
    if (env_.setUpdateTimer) env_.setUpdateTimer(AutoUpdate);
    return written;
}

// ---------------------------------------------------------------------------

TfrmOptions::TfrmOptions(SlideshowSettings& settings, OptionsEnvironment env, QWidget* parent)
    : QDialog(parent), prompts_(env.prompts), model_(settings, std::move(env)) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QApplication::applicationName() + QStringLiteral(" - ") + LangOptionsfrmCaption);
    auto makeList = [this](const char* name, const QStringList& items, int selected) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->addItems(items);
        // The index is set after the items exist, so the clamped model index is always a valid
        // row.
        box->setCurrentIndex(selected);
        return box;
    };
    cbAfterDone = makeList("cbAfterDone",
                           {LangOptionsfrmAfterDone0, LangOptionsfrmAfterDone1, LangOptionsfrmAfterDone2,
                            LangOptionsfrmAfterDone3, LangOptionsfrmAfterDone4, LangOptionsfrmAfterDone5},
                           model_.AfterDone);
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
    // The field is read-only, so the folder changes only through the button and pickOutputFolder.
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
    for (QCheckBox* box : {chbAutoUpdate, chkSaveLoadList, chkTensile, chkAutoAddLRC}) layout->addWidget(box);
    layout->addLayout(buttons);
    resize(600, sizeHint().height());

    connect(edtOutputButton, &QPushButton::clicked, this, [this] {
        // The field changes only when the folder was taken; refusals and cancels leave it as it
        // was.
        if (model_.pickOutputFolder() == ProgramOptionsModel::Pick::Taken) edtOutput->setText(model_.OutputPath);
    });
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOptions::btnOKClick() {
    // The controls are copied into the model only here, so Cancel leaves the settings as they
    // were, apart from an output folder already picked.
    model_.AfterDone = cbAfterDone->currentIndex();
    model_.PicFirst = cbPicFirst->currentIndex();
    model_.MusicFirst = cbMusicFirst->currentIndex();
    model_.AutoUpdate = chbAutoUpdate->isChecked();
    model_.SaveLoadList = chkSaveLoadList->isChecked();
    model_.Tensile = chkTensile->isChecked();
    model_.AutoAddLRC = chkAutoAddLRC->isChecked();
    // The choices hold for this run either way; a file that took none is said.
    if (!model_.accept() && prompts_) prompts_->error(SettingsNotWrittenText());
    // The dialog closes as accepted even when nothing was written.
    accept();
}

bool TfrmOptions::run(SlideshowSettings& settings, OptionsEnvironment env, QWidget* parent) {
    TfrmOptions dialog(settings, std::move(env), parent);
    // Returns true only when the dialog closed through OK.
    return dialog.exec() == QDialog::Accepted;
}

void runProgramOptions(TfrmSorvel& w, BasicMainWindowHooks& hooks, Prompts& prompts, FileDialogs* dialogs) {
    SlideshowSettings& settings = hooks.settings();
    OptionsEnvironment env;
    env.setUpdateTimer = [&hooks](bool on) {
        // The checkbox starts or stops the program's update timer directly.
        QTimer& timer = hooks.web().TimerUpdate;
        if (on) timer.start();
        else timer.stop();
    };
    env.prompts = &prompts;
    env.dialogs = dialogs;
    // The main window's output field updates as soon as a folder is taken.
    env.outputFolderChanged = [&w](const QString& folder) { w.edtOutput->setText(folder); };
    // isOpticalDisc stays unset, so the storage-type check is used.
    TfrmOptions::run(settings, env, &w);
}

QString SettingsNotWrittenText() {
    // Builds the user message from the write-failure texts, the settings file path and the last
    // write failure.
    return SafeWrite::userMessage(Language::writeFailureTexts(), SlideshowSettings::settingsFile(),
                                  SlideshowSettings::lastWriteFailure());
}

void runEncoderSettings(TfrmSorvel& w, SlideshowSettings& settings, Prompts* prompts) {
    // A missing profile row (-1) opens row 0.
    const int row = qMax(0, w.cbxProfile->currentIndex());
    TfrmSettings dialog(settings, row, &w);
    dialog.exec();
    // Nothing more happens unless the dialog set Tag to 1 and the profile box still has a current
    // row.
    if (dialog.Tag != 1 || w.cbxProfile->currentIndex() < 0) return;
    if (dialog.writeFailed && prompts) prompts->error(SettingsNotWrittenText());
    // The row's tooltip is rebuilt from the model's description of the row text, and the box's own
    // tooltip is copied from it.
    w.cbxProfile->setItemData(row, dialog.model().description(w.cbxProfile->itemText(row)), Qt::ToolTipRole);
    w.cbxProfile->setToolTip(w.cbxProfile->itemData(row, Qt::ToolTipRole).toString());
    // The window's profile follows the changed row.
    SorvelLifeCycle& project = w.project();
    // Both lists are bounds-checked, since the row comes from the box and either list may be
    // shorter.
    if (row < settings.Profiles.size() && row < project.Settings.Profiles.size()) {
        project.Settings.Profiles[row].current = settings.Profiles.at(row).current;
        // The active Profile changes too only when the changed row is the project's chosen
        // profile.
        if (row == project.Settings.ProfileIndex) project.Profile = settings.Profiles.at(row).current;
    }
}

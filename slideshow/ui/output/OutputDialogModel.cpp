#include "slideshow/ui/output/OutputDialogModel.h"

#include "platform/base/DelphiFormat.h"
#include "platform/base/Services.h"
#include "platform/encoder/OutputFiles.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/project/Language.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool hasIllegalCharacter(const QString& text) {
    static const QString illegal = QStringLiteral("/\\|<>?:*\"");
    for (QChar c : text)
        if (illegal.contains(c)) return true;
    return false;
}

QString inFolder(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

}  // namespace

OutputDialogModel::OutputDialogModel(OutputDialogRequest request, OutputDialogEnvironment env)
    : request_(std::move(request)), env_(std::move(env)), extras_(request_.Extras) {
    if (env_.setMainWindowReady) env_.setMainWindowReady(false);
    selectProfile(request_.ProfileIndex);
    outputFileName_ = GetOutputFile(outputExtension());
    fileName_ = outputFileName_;

    if (request_.PicFirstIndex >= 0 && request_.PicFirstIndex <= 3) picChecked_ = 1 + request_.PicFirstIndex;
    if (request_.MusicFirstIndex >= 0 && request_.MusicFirstIndex <= 2) musicChecked_ = 5 + request_.MusicFirstIndex;
    // A preferred mode that cannot work here gives way to the first one that can.
    if (!isEnabled(picChecked_)) picChecked_ = 1;
    if (!isEnabled(musicChecked_)) musicChecked_ = 5;
}

OutputDialogModel::~OutputDialogModel() { close(); }

int OutputDialogModel::clientHeight() const { return request_.MusicCount == 0 ? 286 : 460; }
int OutputDialogModel::videoSettingsTop() const { return request_.MusicCount == 0 ? 60 : 233; }
int OutputDialogModel::outputFileTop() const { return request_.MusicCount == 0 ? 182 : 355; }

void OutputDialogModel::selectProfile(int index) {
    if (index < 0 || index >= request_.Profiles.size()) index = 0;
    profileIndex_ = index;
    profile_ = request_.Profiles.value(index);
    if (env_.profileSelected) env_.profileSelected(index);
    fileName_ = GetOutputFile(outputExtension());
}

QString OutputDialogModel::outputExtension() const { return GetOutputFileExt(profile_); }

bool OutputDialogModel::isChecked(int mode) const { return mode == picChecked_ || mode == musicChecked_; }

bool OutputDialogModel::isEnabled(int mode) const {
    if (mode < 1 || mode > 7) return false;
    if (mode == 3 || mode == 7) return request_.AutoFitEnabled;
    return true;
}

void OutputDialogModel::check(int mode) {
    if (!isEnabled(mode)) return;
    if (inPicGroup(mode))
        picChecked_ = mode;
    else
        musicChecked_ = mode;
}

int OutputDialogModel::checkedMode() const {
    // Hidden picture group: the music group counts, also when both are hidden.
    const int mode = request_.PicFirstVisible ? picChecked_ : musicChecked_;
    return mode >= 1 && mode <= 7 ? mode : 8;
}

bool OutputDialogModel::exists(const QString& name) const {
    const QString path = inFolder(request_.OutputPath, name);
    if (env_.fileExists) return env_.fileExists(path);
    return QFileInfo::exists(path);
}

bool OutputDialogModel::fits(const QString& name) const {
    return encoder::fileNameFits(QFile::encodeName(request_.OutputPath).toStdString(), name.toStdString());
}

QString OutputDialogModel::refusal(const QString& name) const {
    // A name too long in the export's own words: the dialog and the export say the same.
    if (!fits(name)) return LangDialogOutputNameTooLong;
    if (exists(name)) return DelphiFormat::format(LangSelectfrmFileExist, {name});
    return {};
}

QString OutputDialogModel::GetOutputFile(const QString& ext) const {
    QString name = request_.CurrentDocPath.isEmpty() ? LangSelectfrmMyVideoAlbum
                                                     : QFileInfo(request_.CurrentDocPath).completeBaseName();
    name += ext;
    // Numbered names always come from the default name, also after a
    // document's, and also when the document's name is too long for the folder.
    for (int n = 1; (exists(name) || !fits(name)) && n > 0; ++n)
        name = LangSelectfrmMyVideoAlbum + QString::number(n) + ext;
    return name;
}

QString OutputDialogModel::nameOf(const QString& fieldText) const {
    const QString ext = outputExtension();
    // A name typed with the extension already gets it once.
    return !ext.isEmpty() && fieldText.endsWith(ext, Qt::CaseInsensitive) ? fieldText : fieldText + ext;
}

QString OutputDialogModel::enterFileName(const QString& text) {
    fileName_ = text;
    const QString ext = outputExtension();
    // Only an extension at the end is the file's: "a.mp4.txt" keeps its ".mp4".
    if (!ext.isEmpty() && fileName_.endsWith(ext, Qt::CaseSensitive)) fileName_.chop(ext.size());
    return fileName_;
}

OutputDialogModel::Leave OutputDialogModel::leaveFileName(const QString& text, bool towardCancel) {
    Leave leave;
    const QString ext = outputExtension();
    if (text.isEmpty()) {
        fileName_ = GetOutputFile(ext);
        leave.text = fileName_;
        return leave;
    }
    if (hasIllegalCharacter(text)) {
        if (env_.prompts) env_.prompts->error(LangSelectfrmIllegalFN);
        fileName_ = outputFileName_;
        leave.text = fileName_;
        leave.refocus = true;
        return leave;
    }
    const QString name = nameOf(text);
    if (const QString why = towardCancel ? QString() : refusal(name); !why.isEmpty()) {
        fileName_ = text;
        leave.text = text;
        // Told once for a name: leaving the field again with it unchanged (a
        // click on a mode button) neither asks again nor takes the focus back.
        // The start button refuses it with the box.
        if (name == refusedName_) return leave;
        refusedName_ = name;
        if (env_.prompts) env_.prompts->error(why);
        leave.refocus = true;
        leave.selectAll = true;
        return leave;
    }
    refusedName_.clear();
    if (towardCancel) {
        fileName_ = GetOutputFile(ext);
    } else {
        fileName_ = name;
        outputFileName_ = name;
    }
    leave.text = fileName_;
    return leave;
}

void OutputDialogModel::openMoreSettings(int page) {
    if (env_.openMoreSettings) extras_ = env_.openMoreSettings(page);
}

bool OutputDialogModel::startAllowed(const QString& fieldText) {
    if (fieldText.isEmpty()) return true;
    const QString name = nameOf(fieldText);
    const QString why = refusal(name);
    if (why.isEmpty()) return true;
    refusedName_ = name;
    if (env_.prompts) env_.prompts->error(why);
    return false;
}

void OutputDialogModel::accept(const QString& fieldText) {
    // A name refused when the field was left keeps the text as typed, without the extension.
    outputFileName_ = fieldText.isEmpty() ? fieldText : nameOf(fieldText);
    fileName_ = outputFileName_;
    tag_ = checkedMode();
}

void OutputDialogModel::close() {
    if (closed_) return;
    closed_ = true;
    if (env_.saveProfileIndex) env_.saveProfileIndex(profileIndex_);
    if (env_.setMainWindowReady) env_.setMainWindowReady(true);
}

OutputDialogResult OutputDialogModel::result() const {
    OutputDialogResult r;
    r.Tag = tag_;
    r.OutputFileName = outputFileName_;
    r.ProfileIndex = profileIndex_;
    return r;
}

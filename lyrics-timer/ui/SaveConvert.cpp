/*
 * Builds the save and conversion commands on top of the prompt, file-dialog and settings services
 * in Deps. A save goes from the chosen filter text to a format, then to a file name carrying that
 * format's extension, then to the overwrite question, the writer for that format and mode, and a
 * message. A conversion opens TfrmConvert, whose ConvertForm collects an input and an output name;
 * only after the dialog closes with the form's confirmed flag set does RunConversionCommand pass
 * both to runConversion, which checks the input again before converting. Each folder the user
 * picks is written back to the settings and the settings file through storeFolder.
 */
#include "lyrics-timer/ui/SaveConvert.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/MyloadFile.h"
#include "lyrics-timer/core/TimingGrids.h"
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "platform/base/BoxText.h"
#include "platform/base/DelphiFormat.h"

namespace {

// One choice of the save dialog: the format it selects, the word shown in the filter and the
// extension with its dot.
struct Offer {
    SaveConvert::Format format;
    const char* name;
    const char* ext;
};

// Karaoke mode lists AKS first and every other mode value starts with LRC, so the first entry
// depends on the mode; it names the suggested file and is formatForFilter's fallback.
QList<Offer> offers(std::uint8_t mode) {
    if (mode == KaraokeMode)
        return {{SaveConvert::Format::AKS, "AKS", ".aks"},
                {SaveConvert::Format::LRC, "LRC", ".lrc"},
                {SaveConvert::Format::TXT, "TXT", ".txt"},
                {SaveConvert::Format::SRT, "SRT", ".srt"}};
    return {{SaveConvert::Format::LRC, "LRC", ".lrc"},
            {SaveConvert::Format::TXT, "TXT", ".txt"},
            {SaveConvert::Format::SRT, "SRT", ".srt"}};
}

// formatForFilter compares the dialog's answer against this exact text, so both the filter and the
// match must be built here.
QString filterEntry(const QString& kind, const QString& ext) {
    return kind + QLatin1Char(' ') + LangMainFile + QStringLiteral(" (*") + ext + QLatin1Char(')');
}

// A box's text with the file it is about on a line of its own.
QString withFileName(const QString& text, const QString& file) {
    return text + QLatin1Char('\n') + BreakableForBox(QDir::toNativeSeparators(file));
}

// A file the disk refused: the failure, then which file and why.
QString writeFailureText(const QString& failed, SaveStatus status, const QString& file, SafeWrite::Failure failure) {
    if (status != SaveStatus::WriteFailed) return failed;
    return failed + QLatin1Char('\n') + SafeWrite::userMessage(LyricsLanguage::writeFailureTexts(), file, failure);
}

QString skippedText(const QString& inputName, const ConversionResult& result) {
    return LyricsLanguage::leftOutText(LangDialogConvertSkipped, inputName, result.skippedItems, result.skippedLines);
}

}  // namespace

// Entries are joined by ";;", the separator Qt's file dialogs read between filters.
QString SaveConvert::saveFilter(std::uint8_t mode) {
    QStringList parts;
    for (const Offer& o : offers(mode)) parts << filterEntry(QLatin1String(o.name), QLatin1String(o.ext));
    return parts.join(QStringLiteral(";;"));
}

// Only the song's bare file name is kept, and the folder is prefixed as it is, with no separator
// added.
QString SaveConvert::suggestedSaveName(std::uint8_t mode, const QString& songFile, const QString& folder) {
    const QString name = ChangeFileExt(QFileInfo(songFile).fileName(), QLatin1String(offers(mode).first().ext));
    return folder + name;
}

// This is an exact text match against each entry; any other text, an empty one included, falls
// back to the mode's first format.
SaveConvert::Format SaveConvert::formatForFilter(std::uint8_t mode, const QString& selectedFilter) {
    const QList<Offer> list = offers(mode);
    for (const Offer& o : list)
        if (selectedFilter == filterEntry(QLatin1String(o.name), QLatin1String(o.ext))) return o.format;
    return list.first().format;
}

QString SaveConvert::extension(Format format) {
    switch (format) {
    case Format::AKS: return QStringLiteral(".aks");
    case Format::LRC: return QStringLiteral(".lrc");
    case Format::TXT: return QStringLiteral(".txt");
    case Format::SRT: return QStringLiteral(".srt");
    }
    // Reached only for a value outside the four enumerators, which gets an empty extension.
    return QString();
}

QString SaveConvert::nameForFormat(const QString& fileName, Format format) {
    const QString ext = extension(format);
    const QFileInfo info(fileName);
    // Lowercased so that ".LRC" counts as LRC; a name without a suffix gives "." here, which
    // matches no extension and falls through to the append.
    const QString suffix = QLatin1Char('.') + info.suffix().toLower();
    if (suffix == ext) return fileName;
    // Only the four lyrics extensions are replaced: "song.srt" saved as LRC becomes "song.lrc",
    // while "notes.bak" becomes "notes.bak.lrc".
    for (Format other : {Format::AKS, Format::LRC, Format::TXT, Format::SRT})
        if (suffix == extension(other)) return ChangeFileExt(fileName, ext);
    return fileName + ext;
}

// The in-memory setting is changed first and kept even when the file write fails; with no settings
// object only the file is written, and with no ini path only memory changes.
void SaveConvert::storeFolder(QString LyricsSettings::*member, const QString& key, const QString& chosenFile) {
    const QString folder = LyricsSettingsFile::folderOf(chosenFile);
    if (deps_.settings) deps_.settings->*member = folder;
    if (deps_.iniPath.isEmpty()) return;
    SafeWrite::Failure failure = SafeWrite::Failure::None;
    // A failed write is reported only when prompts are present; otherwise it passes silently.
    if (!LyricsSettingsFile::SaveToIni(deps_.iniPath, LyricsSettingsFile::Dir, key, folder, &failure) && deps_.prompts)
        deps_.prompts->error(SafeWrite::userMessage(LyricsLanguage::writeFailureTexts(), deps_.iniPath, failure));
}

bool SaveConvert::btnExportClick(std::uint8_t mode, const QStringList& script, const QString& songFile,
                                 const QStringList& infoTags) {
    // An empty script opens no dialog and writes nothing.
    if (script.isEmpty()) return false;
    const bool karaoke = mode == KaraokeMode;
    // Karaoke and the other modes remember separate folders, SaveDir1 and SaveDir0; settings is
    // read here without a null check.
    const QString folder = karaoke ? deps_.settings->SaveDir1 : deps_.settings->SaveDir0;
    const QString filter = saveFilter(mode);
    // Starts as the first entry, the one the suggested name's extension matches; it is passed to
    // the dialog by reference and read afterwards by formatForFilter.
    QString chosenFilter = filter.section(QStringLiteral(";;"), 0, 0);
    const QString chosen = deps_.dialogs->saveFileWithFilter(
        LangDialogSaveFile, suggestedSaveName(mode, songFile, folder), filter, chosenFilter);
    // A cancelled dialog gives an empty name, so nothing is stored or written.
    if (chosen.isEmpty()) return false;
    // The folder is remembered as soon as a name is chosen, so it is kept even if the overwrite
    // question is declined or the write fails.
    if (karaoke)
        storeFolder(&LyricsSettings::SaveDir1, QStringLiteral("SaveDir1"), chosen);
    else
        storeFolder(&LyricsSettings::SaveDir0, QStringLiteral("SaveDir0"), chosen);
    // The filter says the format, whatever the typed name; the dialog asked
    // nothing, so the one question is about the name really written.
    const Format format = formatForFilter(mode, chosenFilter);
    const QString name = nameForFormat(chosen, format);
    // Named, because it may not be the name typed (song.srt saved as LRC
    // replaces song.lrc).
    if (QFileInfo::exists(name) && !deps_.prompts->confirm(withFileName(LangDialogSaveConfirm, name))) return false;

    SaveResult result;
    // AKS is offered only in karaoke mode, so it has a single writer; each of the other three
    // formats picks a karaoke or a line-mode writer.
    switch (format) {
    case Format::AKS: result = SaveToFileAKS(name, script); break;
    case Format::LRC:
        result = karaoke ? SaveToFileLRC(name, script, infoTags) : LineModeSaveToFileLRC(name, script, infoTags);
        break;
    case Format::TXT: result = karaoke ? SaveToFileTXT(name, script) : LRCSaveToFileTXT(name, script); break;
    case Format::SRT: result = karaoke ? SaveToFileSRT(name, script) : LRCSaveToFileSRT(name, script); break;
    }
    // A file that could not be written is reported as a failure in both modes.
    if (!result.ok()) {
        // Messages name result.fileName, the file the writer reports.
        deps_.prompts->error(writeFailureText(LangDialogSaveFailed, result.status, result.fileName, result.failure));
        return false;
    }
    deps_.prompts->show(withFileName(LangDialogSaveSucceed, result.fileName), Prompts::Icon::Information,
                        Prompts::Buttons::Ok);
    return true;
}

// A function-local static, built on the first call and returned by reference from then on.
const QList<ConversionKind>& SaveConvert::conversionKinds() {
    static const QList<ConversionKind> kinds = {ConversionKind::AksToLrc, ConversionKind::AksToSrt,
                                                ConversionKind::AksToTxt, ConversionKind::LrcToSrt,
                                                ConversionKind::LrcToTxt, ConversionKind::SrtToLrc,
                                                ConversionKind::SrtToTxt};
    return kinds;
}

QString SaveConvert::menuCaption(ConversionKind kind) {
    // mid(1) drops the leading dot of each extension, so the caption shows only the upper-cased
    // letters on each side of the arrow.
    return SourceExtension(kind).mid(1).toUpper() + QStringLiteral(" --> ") + TargetExtension(kind).mid(1).toUpper();
}

QString SaveConvert::dialogCaption(ConversionKind kind) {
    return LangMainConvert + QStringLiteral(" - ( ") + menuCaption(kind) + QStringLiteral(" ) ");
}

QString SaveConvert::inputFilter(ConversionKind kind) {
    const QString ext = SourceExtension(kind);
    // The source format comes first, so it is the preselected filter; an all-files entry follows
    // for inputs named otherwise.
    return filterEntry(ext.mid(1).toUpper(), ext) + QStringLiteral(";;") + LangMainAllFile + QStringLiteral(" (*)");
}

QString SaveConvert::outputFilter(ConversionKind kind) {
    const QString ext = TargetExtension(kind);
    return filterEntry(ext.mid(1).toUpper(), ext);
}

bool SaveConvert::runConversion(ConversionKind kind, const QString& inputName, const QString& outputName) {
    // An empty input name returns false without a message.
    if (inputName.isEmpty()) return false;
    // The input may be gone since it was chosen.
    if (const ReadFault fault = FileReadFault(inputName); fault != ReadFault::None) {
        deps_.prompts->error(LangDialogConvertFailed + QLatin1Char('\n') +
                             LyricsLanguage::readFailureText(inputName, fault));
        return false;
    }
    // The size is checked only after the read check has passed; a file that is too large gets a
    // warning, and nothing is written.
    if (IsOverTextSizeLimit(inputName)) {
        deps_.prompts->warn(DelphiFormat::format(LangDialogFileTooLarge, {inputName, MaxTextFileSizeMiB}));
        return false;
    }
    // A file cut short, or one whose entries would be left out, is no file to
    // convert quietly: the user hears what is missing before anything is written.
    const ConversionResult result = ConvertLyricsFile(
        kind, inputName, outputName,
        [&](int linesRead) {
            // Asked when the input ends early, with the number of lines read so far; the answer
            // goes back to ConvertLyricsFile.
            return deps_.prompts->confirm(DelphiFormat::format(LangDialogConvertEndsEarly, {inputName, linesRead}));
        },
        [&](const ConversionResult& skipping) {
            return deps_.prompts->confirm(skippedText(inputName, skipping) + QLatin1Char('\n') +
                                          LangDialogConvertSkippedGoOn);
        });
    // Declining a question ends the conversion without a further message.
    if (result.declined) return false;
    if (!result.ok()) {
        QString text = writeFailureText(LangDialogConvertFailed, result.status, outputName, result.failure);
        // Adds at most one detail: an input that ended before its first whole line gets the
        // no-whole-line note; otherwise, if entries were skipped, they are listed.
        if (result.endsEarly && result.linesRead == 0)
            text += QLatin1Char('\n') + DelphiFormat::format(LangDialogConvertNoWholeLine, {inputName});
        else if (result.skippedItems > 0)
            text += QLatin1Char('\n') + skippedText(inputName, result);
        deps_.prompts->error(text);
        return false;
    }
    // The success message names the output as the user chose it.
    deps_.prompts->show(withFileName(LangDialogConvertSucceed, outputName), Prompts::Icon::Information,
                        Prompts::Buttons::Ok);
    return true;
}

// ---- ConvertForm ---------------------------------------------------------------

void ConvertForm::browseInput() {
    // settings is dereferenced without a check here and in browseOutput.
    LyricsSettings& s = *commands_.deps().settings;
    const QString name = commands_.deps().dialogs->openFile(LangConvertOpen, s.ConvertDir, SaveConvert::inputFilter(kind_));
    if (name.isEmpty()) return;
    // The folder is stored before the read check, so an unreadable file's folder is still
    // remembered.
    commands_.storeFolder(&LyricsSettings::ConvertDir, QStringLiteral("ConvertDir"), name);
    if (const ReadFault fault = FileReadFault(name); fault != ReadFault::None) {
        // Emptying the input also disables the output browse button at the next refresh.
        input.clear();
        ask(LyricsLanguage::readFailureText(name, fault), Prompts::Icon::Warning, Prompts::Buttons::Ok);
        return;
    }
    input = name;
    // The output starts as the input's path with the target extension; browseOutput can replace
    // it.
    output = ChangeFileExt(name, tExt());
    // Kept apart from input so that browseOutput can still build its suggested name from it.
    lastInput_ = name;
}

// Checks the disk on each call, so an input removed after it was chosen disables the output
// browse.
bool ConvertForm::outputBrowseEnabled() const { return !input.isEmpty() && QFileInfo::exists(input); }

void ConvertForm::browseOutput() {
    if (!outputBrowseEnabled()) return;
    LyricsSettings& s = *commands_.deps().settings;
    // The input's bare file name with the target extension, in the remembered SaveDir2 folder,
    // joined without a separator.
    const QString suggested = s.SaveDir2 + ChangeFileExt(QFileInfo(lastInput_).fileName(), tExt());
    // OK asks before overwriting, so the dialog itself does not.
    const QString filter = SaveConvert::outputFilter(kind_);
    // The filter has a single entry, the target format, so that entry is also the preselected one.
    QString chosenFilter = filter;
    QString name = commands_.deps().dialogs->saveFileWithFilter(LangConvertSave, suggested, filter, chosenFilter);
    if (name.isEmpty()) return;
    // A name typed with no suffix gets the target extension; a name with any other suffix is kept
    // as typed.
    if (QFileInfo(name).suffix().isEmpty()) name += tExt();
    commands_.storeFolder(&LyricsSettings::SaveDir2, QStringLiteral("SaveDir2"), name);
    output = name;
}

Prompts::Answer ConvertForm::ask(const QString& text, Prompts::Icon icon, Prompts::Buttons buttons) {
    return commands_.deps().prompts->showOver(owner_, text, icon, buttons);
}

bool ConvertForm::confirm() {
    if (input.isEmpty()) {
        ask(LangDialogConvertNoInput, Prompts::Icon::Warning, Prompts::Buttons::Ok);
        return false;
    }
    // An empty output skips the overwrite question; any answer other than Yes keeps the dialog
    // open.
    if (!output.isEmpty() && QFileInfo::exists(output) &&
        ask(withFileName(LangDialogSaveConfirm, output), Prompts::Icon::Confirmation, Prompts::Buttons::YesNo) !=
            Prompts::Answer::Yes)
        return false;
    // RunConversionCommand checks this flag, not the dialog's exec result.
    confirmed = true;
    return true;
}

// ---- TfrmConvert ----------------------------------------------------------------

TfrmConvert::TfrmConvert(SaveConvert& commands, ConversionKind kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), form_(commands, kind, this) {
    // CustomizeWindowHint with only WindowTitleHint asks for a title bar without the usual window
    // buttons.
    setWindowTitle(SaveConvert::dialogCaption(kind));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    inputEdit_ = new QLineEdit(this);
    outputEdit_ = new QLineEdit(this);
    // Read-only: names reach the form only through the browse buttons, and refresh copies them
    // back from the form.
    inputEdit_->setReadOnly(true);
    outputEdit_->setReadOnly(true);
    auto* inputBrowse = new QPushButton(LangConvertBrowse, this);
    outputBrowse_ = new QPushButton(LangConvertBrowse, this);
    grid->addWidget(new QLabel(LangConvertinput, this), 0, 0);
    grid->addWidget(inputEdit_, 0, 1);
    grid->addWidget(inputBrowse, 0, 2);
    grid->addWidget(new QLabel(LangConvertoutput, this), 1, 0);
    grid->addWidget(outputEdit_, 1, 1);
    grid->addWidget(outputBrowse_, 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(LangLyricsInfoCancel, this);
    auto* ok = new QPushButton(LangLyricsInfoOK, this);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Each browse updates the form's fields; refresh then mirrors them in the edits and sets the
    // output button's enabled state.
    connect(inputBrowse, &QPushButton::clicked, this, [this] {
        form_.browseInput();
        refresh();
    });
    connect(outputBrowse_, &QPushButton::clicked, this, [this] {
        form_.browseOutput();
        refresh();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK closes the dialog only when confirm agrees; otherwise it stays open with its names.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (form_.confirm()) accept();
    });
    // The width is fixed at 520 and the height is taken from the layout.
    resize(520, sizeHint().height());
    // First sync: both names are empty, so the output browse button starts disabled.
    refresh();
}

void TfrmConvert::refresh() {
    inputEdit_->setText(form_.input);
    outputEdit_->setText(form_.output);
    outputBrowse_->setEnabled(form_.outputBrowseEnabled());
}

// The dialog stays on the stack until the conversion is done, so its form's names can be read
// after exec returns.
void RunConversionCommand(SaveConvert& commands, ConversionKind kind, QWidget* parent) {
    TfrmConvert dialog(commands, kind, parent);
    dialog.exec();
    // Runs only when OK passed confirm; Cancel leaves confirmed false, so nothing is converted.
    if (dialog.form().confirmed) commands.runConversion(kind, dialog.form().input, dialog.form().output);
}

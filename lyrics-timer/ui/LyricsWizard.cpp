/*
 * Drives the lyrics wizard's pages, from the start page through the song and lyrics pages to
 * timing and saving. page_ is the only position; next, back, retimeLine and goHome move it and
 * emit changed for the window to redraw. stopSong and openSongForTiming let the window run
 * playback. The flags BeginProcess, NoSave and Modifing record how far a job has come, and goHome
 * and closeQuery consult them before leaving. Imports go through file dialogs and prompts held in
 * Deps, remember the chosen folder and filter index in settings and the options file, and tell
 * every read or media fault before changing any state.
 */
#include "lyrics-timer/ui/LyricsWizard.h"

#include <QFileInfo>

#include <algorithm>

#include "common/MyloadFile.h"
#include "lyrics-timer/core/LyricsFiles.h"
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "platform/base/DelphiFormat.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaProbe.h"

namespace {

// Qt reads the patterns of a filter from its last parentheses.
QString filterEntry(const QString& description, const QString& patterns) {
    // The split drops the empty piece after a trailing ';', so "*.mp3;" gives "(*.mp3)" and
    // "*.lrc;*.txt" gives "(*.lrc *.txt)".
    return description + QStringLiteral(" (") + patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

// The dialog's filter entry for a 1-based index, and the index of the entry
// the user chose (the remembered index when the answer is no entry).
QString filterAt(const QString& filter, int index) {
    const QStringList entries = filter.split(QStringLiteral(";;"));
    // The clamp keeps a stored index from pointing outside the list: 0 or a negative gives the
    // first entry, and 99 gives the last.
    return entries.value(std::clamp(index, 1, int(entries.size())) - 1);
}

int filterIndexOf(const QString& filter, const QString& chosen, int fallback) {
    // An answer that matches no entry, such as an empty one, keeps the fallback index.
    const int i = int(filter.split(QStringLiteral(";;")).indexOf(chosen));
    return i >= 0 ? i + 1 : fallback;
}

}  // namespace

QStringList memoLines(const QString& text) {
    // An empty text gives no lines at all, unlike split, which would give one empty line.
    if (text.isEmpty()) return {};
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // Only one trailing empty piece is dropped, so "a\nb\n" gives two lines. A lone "\n" gives one
    // empty line, and "a\n\n" keeps one blank line.
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

LyricsWizard::LyricsWizard(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    // The default songFault is installed only when neither function was injected. A caller that
    // injects probeDurationUs alone gets no song check, and importSong then treats every file as
    // playable.
    if (!deps_.probeDurationUs && !deps_.songFault)
        deps_.songFault = [](const QString& path) { return AudioDecoder().openSong(path); };
    if (!deps_.probeDurationUs) {
        deps_.probeDurationUs = [](const QString& path) -> std::optional<int64_t> {
            const auto v = MediaProbe::read(path);
            if (!v) return std::nullopt;
            // A file MediaProbe cannot read gives nullopt, and importSong keeps the old length. A
            // file it reads without a known duration gives 0.
            return v->durationUs.value_or(0);
        };
    }
    caption_ = applicationTitle();
}

bool LyricsWizard::nextEnabled() const {
    switch (page_) {
    case SongPage: return !AudioFilename.isEmpty();
    case LyricsPage: return !lyricText_.trimmed().isEmpty();
    case TimingPage: return true;
    default: return false;
    }
}

int LyricsWizard::banner() const {
    if (page_ == StartPage) return 0;
    // 5 is a banner of its own for timing while Modifing is set; every other page shows its own
    // number.
    if (page_ == TimingPage && Modifing) return 5;
    return page_;
}

void LyricsWizard::setPage(int page) {
    page_ = page;
    emit changed();
}

void LyricsWizard::chooseMode(std::uint8_t mode) {
    // UpdateStrs resets the grid for the new mode before the first page change.
    NeedToClearTimeAndText = false;
    LRCMode = mode;
    UpdateStrs(Grids, 0);
    TextColor = mode == KaraokeMode ? QColor(128, 255, 0) : QColor(255, 255, 0);
    next();
}

bool LyricsWizard::next() {
    // The caption is set before the checks, so it shows the mode even when the page does not move.
    caption_ = applicationTitle() + QStringLiteral(" - [ ") +
               (LRCMode == KaraokeMode ? LangMainProduction2 : LangMainProduction1) + QStringLiteral(" ]");
    if (page_ >= SavePage) {
        emit changed();
        return false;
    }
    if (page_ == TimingPage) {
        // Without a checkFinished callback, the timing page always counts as finished.
        if (checkFinished && !checkFinished()) {
            emit changed();
            return false;
        }
        // NoSave marks timing that is not yet saved. goHome and closeQuery ask about it on the
        // save page.
        NoSave = true;
        Modifing = false;
        emit stopSong();
    } else if (page_ == LyricsPage) {
        if (lyricText_.trimmed().isEmpty()) {
            deps_.prompts->show(LangDialogInputLyrics, Prompts::Icon::Information, Prompts::Buttons::Ok);
            emit changed();
            return false;
        }
        // Counts memo lines, so two lines of which one is blank pass here.
        if (memoLines(lyricText_).size() == 1) {
            deps_.prompts->error(LangDialogInputLyrics1);
            emit changed();
            return false;
        }
    }
    // The increment happens after all checks, so a refusal leaves page_ unchanged. Only the
    // arrival at TimingPage starts a timing run.
    page_ += 1;
    if (page_ == TimingPage) {
        if (startProcess) startProcess();
        BeginProcess = true;
        emit stopSong();
        // Shown first: a song that cannot be opened is told over the page it is for.
        emit changed();
        // The song is opened only after the earlier stopSong, so a song left playing is stopped
        // first.
        emit openSongForTiming();
    }
    emit changed();
    return true;
}

void LyricsWizard::back() {
    if (page_ == TimingPage) {
        emit stopSong();
        // Leaving the timing page backwards resets the grid, as chooseMode does.
        UpdateStrs(Grids, 0);
    } else if (page_ == SavePage) {
        emit stopSong();
    }
    // At StartPage, back only re-emits changed.
    if (page_ > StartPage) page_ -= 1;
    if (page_ == StartPage) caption_ = applicationTitle();
    emit changed();
}

void LyricsWizard::retimeLine() {
    if (page_ == SavePage) setPage(TimingPage);
}

bool LyricsWizard::goHome() {
    if (page_ == SavePage) {
        // A yes answer runs saveCommand and stays on the save page. A no answer, or no unsaved
        // timing, drops the song, lyrics and info tags and goes home.
        if (NoSave && deps_.prompts->confirm(LangDialogGiveUpSave)) {
            if (saveCommand) saveCommand();
            return false;
        }
        emit stopSong();
        NoSave = false;
        BeginProcess = false;
        AudioFilename.clear();
        AudioFileDuration = 0;
        lyricText_.clear();
        LyricsInfoTags.clear();
    } else {
        if (BeginProcess && page_ == TimingPage) {
            // A no answer leaves everything, including the page, unchanged.
            if (!deps_.prompts->confirm(LangDialogReturnHome)) return false;
            // The song's end may have finished the timing while the question
            // was open: the answer was for the timing page, and the finished
            // timing asks its own question first.
            if (page_ != TimingPage) return goHome();
        }
        emit stopSong();
    }
    caption_ = applicationTitle();
    setPage(StartPage);
    return true;
}

bool LyricsWizard::closeQuery() {
    if (NoSave && page_ == SavePage) {
        // A yes answer saves and cancels the close; a no answer falls through and allows it.
        if (deps_.prompts->confirm(LangDialogGiveUpSave)) {
            if (saveCommand) saveCommand();
            return false;
        }
    }
    if (BeginProcess && page_ == TimingPage) {
        if (!deps_.prompts->confirm(LangDialogLyricsNotFinished)) return false;
        // As for going home: a timing finished meanwhile is asked about anew.
        if (page_ != TimingPage) return closeQuery();
    }
    emit stopSong();
    return true;
}

QString LyricsWizard::songFilter() {
    const QString f = LangMainFile;
    const QStringList entries = {
        filterEntry(LangMainAllSupportedFile + QStringLiteral(" (*.mp3;*.aac;...)"),
                    QStringLiteral("*.mp3;*.aac;*.wav;*.wma;*.ac3;*.aiff;*.m4a;*.mp2;*.ogg;*.ra;*.mka;*.flac;*.au;"
                                   "*.mp4;*.avi;*.flv;*.mkv;*.rm;*.rmvb;*.wmv;*.3gp;*.m4v;*.mov;*.mpeg;*.mpg;*.mod;"
                                   "*.tod;*.vob;*.asf;*.webm;*.mts;*.m2ts;*.ts;*.m2v;*.f4v;*.swf;*.3g2;*.amr;*.dat;"
                                   "*.qt;*.mid")),
        filterEntry(QStringLiteral("MP3 %1 (*.mp3)").arg(f), QStringLiteral("*.mp3;")),
        filterEntry(QStringLiteral("AAC %1 (*.aac)").arg(f), QStringLiteral("*.aac;")),
        filterEntry(QStringLiteral("WAV %1 (*.wav)").arg(f), QStringLiteral("*.wav;")),
        filterEntry(QStringLiteral("WMA %1 (*.wma)").arg(f), QStringLiteral("*.wma;")),
        filterEntry(LangMainAllFile + QStringLiteral(" (*.*)"), QStringLiteral("*")),
    };
    // ";;" is the separator that filterAt and filterIndexOf split on.
    return entries.join(QStringLiteral(";;"));
}

QString LyricsWizard::lyricsFilter() {
    const QString f = LangMainFile;
    const QStringList entries = {
        filterEntry(LangMainAllSupportedFile, QStringLiteral("*.lrc;*.txt;*.ksc")),
        filterEntry(QStringLiteral("LRC %1 (*.lrc)").arg(f), QStringLiteral("*.lrc;")),
        filterEntry(QStringLiteral("TXT %1 (*.txt)").arg(f), QStringLiteral("*.txt;")),
        filterEntry(QStringLiteral("KSC %1 (*.ksc)").arg(f), QStringLiteral("*.ksc;")),
        filterEntry(LangMainAllFile + QStringLiteral(" (*.*)"), QStringLiteral("*")),
    };
    return entries.join(QStringLiteral(";;"));
}

bool LyricsWizard::importSong() {
    LyricsSettings& s = *deps_.settings;
    const QString filter = songFilter();
    // chosenFilter goes in as the preselected entry and comes back as the one the user picked.
    QString chosenFilter = filterAt(filter, s.SongsDirFIndex);
    const QString file = deps_.dialogs->openFileWithFilter(LangMainImportMusic, s.SongsDir, filter, chosenFilter);
    // A cancelled dialog changes nothing, not even the remembered folder.
    if (file.isEmpty()) return false;
    // Told now, not first when the song is played; the song chosen before stays.
    if (const ReadFault fault = FileReadFault(file); fault != ReadFault::None) {
        deps_.prompts->warn(LyricsLanguage::readFailureText(file, fault));
        return false;
    }
    // By the rule the play commands tell a song by: a text named .mp3 is no
    // music file, a clip without sound has none.
    if (const MediaFault fault = deps_.songFault ? deps_.songFault(file) : MediaFault::None;
        fault != MediaFault::None) {
        deps_.prompts->warn(LyricsLanguage::songNotPlayableText(file, fault));
        return false;
    }
    // The folder and filter index are stored only after both checks pass, so a rejected file is
    // not remembered.
    s.SongsDir = LyricsSettingsFile::folderOf(file);
    s.SongsDirFIndex = filterIndexOf(filter, chosenFilter, s.SongsDirFIndex);
    storeFolder(QStringLiteral("SongsDir"), s.SongsDir, QStringLiteral("SongsDirFIndex"), s.SongsDirFIndex);
    // The song played so far, on trial or for the timing, is not the chosen one.
    emit stopSong();
    AudioFilename = file;
    // A file that cannot be probed keeps the length it had.
    if (const auto d = deps_.probeDurationUs(file)) AudioFileDuration = *d;
    emit changed();
    return true;
}

QString LyricsWizard::songLabel() const {
    if (AudioFilename.isEmpty()) return LangMainMusicFile;
    return LangMainMusicFile + QFileInfo(AudioFilename).fileName();
}

bool LyricsWizard::checkSongExists() {
    // An empty name and a path that is no longer a regular file both fail; the message leaves out
    // the name when it is empty.
    if (!AudioFilename.isEmpty() && QFileInfo(AudioFilename).isFile()) return true;
    deps_.prompts->warn(LyricsLanguage::songMissingText(AudioFilename));
    return false;
}

void LyricsWizard::setLyricText(const QString& text) {
    // Setting the same text emits nothing, so no redraw loops back through changed.
    if (text == lyricText_) return;
    lyricText_ = text;
    emit changed();
}

void LyricsWizard::storeFolder(const QString& folderKey, const QString& folder, const QString& indexKey, int index) {
    // An empty iniPath means settings are kept only in memory, and no write is tried.
    if (deps_.iniPath.isEmpty()) return;
    SafeWrite::Failure failure = SafeWrite::Failure::None;
    // Without prompts, a failed write goes untold.
    if (!LyricsSettingsFile::saveFolder(deps_.iniPath, folderKey, folder, indexKey, index, &failure) && deps_.prompts)
        deps_.prompts->error(SafeWrite::userMessage(LyricsLanguage::writeFailureTexts(), deps_.iniPath, failure));
}

bool LyricsWizard::importLyrics() {
    LyricsSettings& s = *deps_.settings;
    const QString filter = lyricsFilter();
    QString chosenFilter = filterAt(filter, s.LyricsDirFIndex);
    const QString file = deps_.dialogs->openFileWithFilter(LangMainImportLyrics, s.LyricsDir, filter, chosenFilter);
    if (file.isEmpty()) return false;
    // Unlike a song import, the folder is stored before the file is read, so it is remembered even
    // when the import fails.
    s.LyricsDir = LyricsSettingsFile::folderOf(file);
    s.LyricsDirFIndex = filterIndexOf(filter, chosenFilter, s.LyricsDirFIndex);
    storeFolder(QStringLiteral("LyricsDir"), s.LyricsDir, QStringLiteral("LyricsDirFIndex"), s.LyricsDirFIndex);
    return importLyricsFile(file);
}

bool LyricsWizard::importLyricsFile(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    // Any other extension is refused without a message.
    if (ext != QLatin1String("lrc") && ext != QLatin1String("txt") && ext != QLatin1String("ksc")) return false;
    // The editor keeps its lyrics; a pipe is never opened, it would hold the window.
    if (const ReadFault fault = FileReadFault(fileName); fault != ReadFault::None) {
        deps_.prompts->warn(LyricsLanguage::readFailureText(fileName, fault));
        return false;
    }
    std::optional<QStringList> lines;
    std::vector<KscLeftOut> leftOut;
    if (ext == QLatin1String("lrc"))
        lines = ImportLrcLyrics(fileName);
    else if (ext == QLatin1String("txt"))
        lines = ImportTxtLyrics(fileName);
    else
        lines = ImportKscLyrics(fileName, &leftOut);
    // The size limit is checked after the import and before its result is used. An oversized file
    // is told as too large even when the reader returned nothing.
    if (IsOverTextSizeLimit(fileName)) {
        deps_.prompts->warn(DelphiFormat::format(LangDialogFileTooLarge, {fileName, MaxTextFileSizeMiB}));
        return false;
    }
    if (!lines) {
        // The fault is asked for anew, and it may now be None, which readFailureText tells as a
        // read error.
        deps_.prompts->warn(LyricsLanguage::readFailureText(fileName, FileReadFault(fileName)));
        return false;
    }
    const QString skipped = leftOut.empty() ? QString() : LyricsLanguage::kscLeftOutText(fileName, leftOut);
    // The editor may hold lyrics typed or imported before: a file without any
    // replaces nothing.
    if (std::all_of(lines->begin(), lines->end(), [](const QString& l) { return l.trimmed().isEmpty(); })) {
        QString text = DelphiFormat::format(LangDialogImportNoLyrics, {fileName});
        if (!skipped.isEmpty()) text += QLatin1Char('\n') + skipped;
        deps_.prompts->warn(text);
        return false;
    }
    // Left-out lines need the user's consent. A no answer keeps the editor's earlier text.
    if (!skipped.isEmpty() && !deps_.prompts->confirm(skipped + QLatin1Char('\n') + LangDialogImportSkippedGoOn))
        return false;
    // Lines are joined with "\n" only, so memoLines reads them back unchanged.
    setLyricText(lines->join(QLatin1Char('\n')));
    return true;
}

LyricsWizard::InfoValues LyricsWizard::infoValues(const QStringList& tags) {
    InfoValues v;
    for (const QString& line : tags) {
        // Under five characters, no value can fit between "[xx:" and the closing character.
        if (line.size() < 5) continue;
        const QString kind = line.mid(1, 2);
        // Example: "[ti:Song]" has 9 characters, so mid(1,2) is "ti" and mid(4,4) is "Song".
        // Character 3 and the last character are skipped unchecked, and a repeated kind keeps its
        // last value.
        const QString value = line.mid(4, line.size() - 5);
        if (kind == QLatin1String("ti"))
            v.title = value;
        else if (kind == QLatin1String("ar"))
            v.artist = value;
        else if (kind == QLatin1String("al"))
            v.album = value;
        else if (kind == QLatin1String("by"))
            v.author = value;
    }
    return v;
}

void LyricsWizard::setInfoValues(const InfoValues& v) {
    // The tags are rebuilt from all four values, so a value left empty in v replaces any earlier
    // one.
    LyricsInfoTags = MakeLyricsInfoTags(v.title, v.artist, v.album, v.author);
}

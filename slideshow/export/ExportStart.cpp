/*
 * Checks an export's sources and output folder, and carries the start command from the menu click
 * to a ready plan. FindSourceProblems probes each picture, clip, song and opening or closing file
 * once, and records the missing or unreadable ones with reasons, plus the decoded length of each
 * song that opens. LeaveOutUnreadable copies only the readable records into a ReadableItems, and
 * the ExportState then switches its list pointers to those copies. menuStartConverterClick runs
 * its steps in a fixed order: source check, parameter gathering, output dialog, folder check,
 * recovery copy, frame size, confirmations, output mode, frame counts and last the priming of the
 * first item. Each refusal returns its own Outcome and leaves the plan partly filled.
 */
#include "slideshow/export/ExportStart.h"

#include "common/MyloadFile.h"
#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/QtServices.h"
#include "platform/base/Services.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaFault.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/export/FrameProducer.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/ListStatus.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/Profile.h"
#include "slideshow/project/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

// Passed as the only format argument to the confirmation texts and to the too-many-images text.
const QString kLineBreaks = QStringLiteral("\n\r\n\r");
const QString kLengthenError = QStringLiteral("Automatically adjust the image display time error!");
// The pictures (or the mode chosen) leave the video without length.
const QString kNoLengthError =
    QStringLiteral("出力する動画の長さが0秒になります。画像の表示時間を0秒より長く設定してください。");

// True as soon as one song has a lyrics file whose LrcFrameWidth differs from the current output
// width text. Songs without lyrics never count, and an empty list gives false.
bool lyricsNeedReset(const MyRecList& songs, const QString& outputWidthText) {
    for (int i = 0; i < songs.count(); ++i) {
        const TMyRec& song = *songs.at(i);
        if (!song.LrcFileName.isEmpty() && song.LrcFrameWidth != outputWidthText) return true;
    }
    return false;
}

}  // namespace

// Compares in native separator form, because FindSourceProblems stores its names that way. An
// empty name is never named, so records without a file are always kept.
bool SourceProblems::names(const QString& file) const {
    const QString shown = QDir::toNativeSeparators(file);
    return !file.isEmpty() && (missing.contains(shown) || unreadable.contains(shown));
}

// A song that never opened has no entry in soundLengths, so SongLengthHeld is given 0 for its held
// length.
int64_t SourceProblems::plannedLength(const TMyRec& song) const {
    return SongLengthHeld(song.MusicDuration, soundLengths.value(song.ImageFileName, 0));
}

// Any difference here makes the start command rebuild the lists, even when no file is missing or
// unreadable.
bool SourceProblems::shortensSongs(const MyRecList& songs) const {
    for (int i = 0; i < songs.count(); ++i)
        if (plannedLength(*songs.at(i)) != songs.at(i)->MusicDuration) return true;
    return false;
}

// Missing files come before unreadable ones, each followed by " : reason" when a reason was
// stored. Then comes one formatted line for each oversized lyrics file.
QStringList SourceProblems::leftOut() const {
    QStringList files;
    for (const QString& file : missing + unreadable) {
        const QString why = reasons.value(file);
        files << (why.isEmpty() ? file : file + QStringLiteral(" : ") + why);
    }
    for (const QString& lyrics : lyricsTooLarge)
        files << DelphiFormat::format(LangDialogFileTooLarge, {lyrics, MaxTextFileSizeMiB});
    return files;
}

// Pictures are judged by the picture fault check that adding uses. Clips and songs that are not a
// regular file count as missing before any decoder opens them. Songs are opened with an audio
// decoder, and clips with a video clip source.
SourceProblems FindSourceProblems(const MyRecList& pictures, const MyRecList& songs, const OutputExtras& extras) {
    SourceProblems problems;
    QSet<QString> checked;
    enum Kind { Picture, Clip, Song };
    auto check = [&](const QString& file, Kind kind) {
        // Duplicates are skipped by raw path, so a file used by several records is opened and
        // reported once, and only as the kind it was first met as.
        if (file.isEmpty() || checked.contains(file)) return;
        checked.insert(file);
        const QString shown = QDir::toNativeSeparators(file);
        QString why;
        if (kind == Picture) {
            // Judged as adding judged it: what adding refuses is left out here.
            why = PictureFaultText(PictureFaultOf(file));
        } else if (!QFileInfo(file).isFile()) {
            // Covers a path that is gone and also one that names a folder.
            why = MediaFaultText(MediaFault::Missing);
        } else if (kind == Song) {
            // Only a song that opens gets its length stored. plannedLength later reads that
            // length.
            AudioDecoder decoder;
            if (const MediaFault fault = decoder.openSong(file); fault == MediaFault::None)
                problems.soundLengths.insert(file, decoder.soundLengthUs());
            else
                why = MediaFaultText(fault);
        } else {
            // Each clip gets a fresh source, which is closed whether or not it opened.
            const std::unique_ptr<ClipFrameSource> clip = makeVideoClipSource();
            if (!clip->open(file)) why = MediaFaultText(MediaFaults::ofOpening(file, 0));
            clip->close();
        }
        if (why.isEmpty()) return;
        (QFileInfo(file).isFile() ? problems.unreadable : problems.missing) << shown;
        problems.reasons.insert(shown, why);
    };
    for (int i = 0; i < pictures.count(); ++i)
        check(pictures.at(i)->ImageFileName, pictures.at(i)->isVideo ? Clip : Picture);
    for (int i = 0; i < songs.count(); ++i) {
        check(songs.at(i)->ImageFileName, Song);
        // The readers refuse such a file unread: the song would go without its lyrics unsaid.
        const QString lyrics = songs.at(i)->LrcFileName;
        // Oversized lyrics are listed once under their native name, which is the form
        // LeaveOutUnreadable matches against.
        if (!lyrics.isEmpty() && IsOverTextSizeLimit(lyrics) &&
            !problems.lyricsTooLarge.contains(QDir::toNativeSeparators(lyrics)))
            problems.lyricsTooLarge << QDir::toNativeSeparators(lyrics);
    }
    // Mode 0 is checked as a picture and any other mode as a clip. Disabled openings and closings
    // are not checked.
    if (extras.HeaderEnabled) check(extras.HeaderFileName, extras.HeaderMode == 0 ? Picture : Clip);
    if (extras.TrailerEnabled) check(extras.TrailerFileName, extras.TrailerMode == 0 ? Picture : Clip);
    return problems;
}

// Returns copies, never the caller's records. pictureOrigins holds the original record for each
// kept picture in the same order, so fitted times can be written back later. Song copies take
// their planned length and drop oversized lyrics. extras is changed in place.
std::shared_ptr<ReadableItems> LeaveOutUnreadable(const MyRecList& pictures, const MyRecList& songs,
                                                  OutputExtras& extras, const SourceProblems& problems) {
    auto kept = std::make_shared<ReadableItems>();
    kept->leftOut = problems.leftOut();
    for (int i = 0; i < pictures.count(); ++i) {
        const PMyRec rec = pictures.at(i);
        if (problems.names(rec->ImageFileName)) continue;
        *kept->pictures.append() = *rec;
        kept->pictureOrigins.push_back(rec);
    }
    for (int i = 0; i < songs.count(); ++i) {
        const TMyRec& song = *songs.at(i);
        if (problems.names(song.ImageFileName)) continue;
        PMyRec copy = kept->songs.append();
        *copy = song;
        copy->MusicDuration = problems.plannedLength(song);
        if (problems.lyricsTooLarge.contains(QDir::toNativeSeparators(song.LrcFileName))) copy->LrcFileName.clear();
    }
    // An opening or closing without its picture or clip is left out whole.
    if (extras.HeaderEnabled && problems.names(extras.HeaderFileName)) extras.HeaderEnabled = false;
    if (extras.TrailerEnabled && problems.names(extras.TrailerFileName)) extras.TrailerEnabled = false;
    return kept;
}

// An empty path and a path that is not a folder are Missing. A stat failure with ENOENT or ENOTDIR
// is Missing, and any other failure, such as EACCES, is NotWritable.
OutputFolderState CheckOutputFolder(const QString& folder) {
    if (folder.isEmpty()) return OutputFolderState::Missing;
    // stat tells a folder that is not there from one that may not be looked into.
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? OutputFolderState::Missing : OutputFolderState::NotWritable;
    if (!S_ISDIR(st.st_mode)) return OutputFolderState::Missing;
    // Creating a real temporary file proves that the folder takes files. QTemporaryFile removes it
    // when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zandrel-XXXXXX")));
    return probe.open() ? OutputFolderState::TakesFiles : OutputFolderState::NotWritable;
}

// Stop, cancel and ready get no status text. The two folder outcomes get their own texts, and
// every other outcome gets the generic one.
QString NotStartedStatus(ExportStart::Outcome outcome) {
    switch (outcome) {
    case ExportStart::Outcome::StopRequested:
    case ExportStart::Outcome::Cancelled:
    case ExportStart::Outcome::Ready: return {};
    case ExportStart::Outcome::OutputFolderMissing: return LangStatusNotStartedFolderMissing;
    case ExportStart::Outcome::OutputNotWritable: return LangStatusNotStartedFolderUnwritable;
    default: return LangStatusNotStarted;
    }
}

ExportStart::ExportStart(ExportStartServices services) : services_(std::move(services)) {
    // The default factory makes a new AudioDecoder on each call.
    if (!services_.makeDecoder) services_.makeDecoder = [] { return std::make_shared<AudioDecoder>(); };
}


// The still-picture count is picCount minus AddVideoCount, and the clip count is AddVideoCount,
// both taken from the summary.
OutputDialogRequest ExportStart::dialogRequest(const ExportState& state, int picCount, int musicCount) {
    const ExportSummary& s = *state.summary;
    OutputDialogRequest r;
    r.ProfileItems = state.ProfileItems;
    for (int row = 0; row < state.ProfileItems.size(); ++row)
        r.Profiles.append(state.table->cell(PicPram::ProfileColumn, row));
    r.ProfileIndex = state.ProfileIndex;
    // Free names are looked for where the video goes: the window's folder.
    r.OutputPath = state.OutputPath;
    // The settings' folder is used only when the window gave none.
    if (state.settings) {
        if (r.OutputPath.isEmpty()) r.OutputPath = state.settings->OutputPath;
        r.PicFirstIndex = state.settings->PicFirstIndex;
        r.MusicFirstIndex = state.settings->MusicFirstIndex;
    }
    r.CurrentDocPath = state.CurrentDocPath;
    r.MusicCount = musicCount;
    r.Extras = state.Extras;

    r.ImageTotal = DelphiFormat::format(
        LangSelectfrmImageTotal, {FormatDuration(1, s.VideoDuration), picCount - s.AddVideoCount, s.AddVideoCount});
    if (musicCount == 0) {
        r.MusicTotal = LangSelectfrmNoMusic;
    } else {
        r.MusicTotal = DelphiFormat::format(LangSelectfrmMusicTotal, {FormatDuration(1, s.AudioDuration), musicCount});
        const QString format = QStringLiteral("%s : %s");
        // For example, 90 s of pictures against 60 s of music shows the picture side with 30 s.
        // Equal lengths fall to the music side with 0 s.
        if (s.VideoDuration > s.AudioDuration) {
            r.PicFirstVisible = true;
            r.ImageMusic =
                DelphiFormat::format(format, {LangSelectfrmImageMusic, FormatDuration(1, s.VideoDuration - s.AudioDuration)});
        } else {
            r.MusicFirstVisible = true;
            r.ImageMusic = DelphiFormat::format(format,
                                                {LangSelectfrmImageMusic1, FormatDuration(1, s.AudioDuration - s.VideoDuration)});
        }
    }
    // Fitting is offered only when some items are not clips and VDuration is still shorter than
    // the music.
    r.AutoFitEnabled = !(picCount == s.AddVideoCount || s.VDuration >= s.AudioDuration);
    return r;
}

// While a conversion runs, this click only asks for a stop.
ExportStart::Result ExportStart::menuStartConverterClick(ExportState& state) {
    Result result;
    if (state.Converting) {
        if (services_.StopConverter) services_.StopConverter();
        result.outcome = Outcome::StopRequested;
        return result;
    }
    if (services_.clearLyricsPreview) services_.clearLyricsPreview();

    // Files that are gone or will not decode would leave black or half-drawn
    // parts in a video reported as finished: the user decides first, and the
    // export goes on with the readable items alone.
    // A song cut short is planned at the length it holds, without a question.
    if (const SourceProblems problems = FindSourceProblems(*state.pictures, *state.songs, state.Extras);
        !problems.empty() || problems.shortensSongs(*state.songs)) {
        // The extras are changed on a copy, so the state takes them only after the user has
        // accepted.
        OutputExtras extras = state.Extras;
        std::shared_ptr<ReadableItems> kept = LeaveOutUnreadable(*state.pictures, *state.songs, extras, problems);
        // A long name without a place to wrap would run past the box's edge.
        QStringList shown;
        for (const QString& line : kept->leftOut) shown << BreakableForBox(line);
        const QString list = QStringLiteral("\n\n") + shown.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
        // Stops only when every picture was left out of a list that had some. An empty list goes
        // on.
        if (kept->pictures.isEmpty() && !state.pictures->isEmpty()) {
            if (services_.prompts) services_.prompts->error(DelphiFormat::format(LangDialogNothingReadable, {list}));
            result.outcome = Outcome::NothingReadable;
            return result;
        }
        // Only real problems ask the user: a song that is merely cut short goes on without a
        // question, and without prompts the export also goes on.
        if (!problems.empty() && services_.prompts &&
            !services_.prompts->confirm(DelphiFormat::format(LangDialogSourcesMissing, {list}))) {
            result.outcome = Outcome::SourcesMissing;
            return result;
        }
        // From here the state's list pointers point into readable, which the state keeps alive
        // through its shared_ptr.
        state.Extras = extras;
        state.readable = std::move(kept);
        state.pictures = &state.readable->pictures;
        state.songs = &state.readable->songs;
    }

    ExportSummary& summary = *state.summary;
    MyRecList& pictures = *state.pictures;
    // Both calls fill the summary that dialogRequest reads, so they must run before the dialog.
    const int picCount = GetPictruePara(pictures, summary, services_.makeDecoder);
    const int musicCount = GetMusicPara(*state.songs, *state.table, summary);

    // The output dialog.
    int mode = 0;
    if (services_.dialog) {
        const OutputDialogResult answer = services_.dialog->run(dialogRequest(state, picCount, musicCount));
        // A Tag of 0 means the dialog was cancelled. Without a dialog service mode stays 0, so the
        // export is always cancelled.
        mode = answer.Tag;
        if (mode != 0) {
            state.OutputFileName = answer.OutputFileName;
            state.ProfileIndex = answer.ProfileIndex;
            state.Profile = state.table->cell(PicPram::ProfileColumn, answer.ProfileIndex);
        }
    }
    if (mode == 0) {
        result.outcome = Outcome::Cancelled;
        return result;
    }

    // The folder is checked before anything is written or the progress window opens.
    const QString folder =
        !state.OutputPath.isEmpty() ? state.OutputPath : (state.settings ? state.settings->OutputPath : QString());
    // Uses the same window-then-settings fallback as the dialog request.
    if (const OutputFolderState folderState = CheckOutputFolder(folder); folderState != OutputFolderState::TakesFiles) {
        const bool missing = folderState == OutputFolderState::Missing;
        if (services_.prompts)
            services_.prompts->error((missing ? LangDialogOutputFolderNotFound : LangDialogOutputFolderUnwritable) +
                                     QStringLiteral("\n") + BreakableForBox(QDir::toNativeSeparators(folder)));
        result.outcome = missing ? Outcome::OutputFolderMissing : Outcome::OutputNotWritable;
        return result;
    }

    // Recovery copy of the lists, written in the background.
    if (!pictures.isEmpty() || !state.songs->isEmpty()) {
        // Stale recovery files are removed before the background copy starts. The non-normal-exit
        // flag is set first, so an interrupted run can be recovered.
        for (const char* name : {"lastimage.lif", "lastMusic.lif"}) {
            const QString path = AppPaths::userFile(QString::fromLatin1(name));
            if (QFile::exists(path)) QFile::remove(path);
        }
        if (state.settings) {
            state.settings->setNonNormalExit(true);
            state.settings->setLastFileName(state.CurrentDocPath);
        }
        if (services_.startRecoveryCopy) services_.startRecoveryCopy();
    }

    ExportPlan& plan = result.plan;
    plan.PicCount = picCount;
    plan.MusicCount = musicCount;
    plan.OutputMode = uint8_t(mode);

    // The screen's available size is passed only for a profile with an automatic size. Without a
    // screen service the primary screen is used.
    const ProfileString profile = ProfileString::parse(state.Profile);
    PrimaryScreenInfo primary;
    ScreenInfo* screen = services_.screen ? services_.screen : &primary;
    const QSize frame = ExportCanvasSize(state.Profile, QSize(summary.ImageWidth, summary.ImageHeight),
                                         profile.hasAutomaticSize() ? screen->availableSize() : QSize(),
                                         &plan.OutFrameSize);
    // A size the encoder cannot take would end in a box about the input files.
    if (!FrameSizeEncodable(plan.OutFrameSize)) {
        if (services_.prompts)
            services_.prompts->error(DelphiFormat::format(
                LangDialogFrameSizeUnusable, {plan.OutFrameSize, QString::number(MaximumFrameSide)}));
        result.outcome = Outcome::FrameSizeUnusable;
        return result;
    }

    // Without prompts each confirmation counts as Yes.
    auto confirmed = [&](const QString& text) {
        return !services_.prompts || services_.prompts->confirm(DelphiFormat::format(text, {kLineBreaks}));
    };
    if (lyricsNeedReset(*state.songs, state.OutputWidthText) && !confirmed(LangLyricsSizeChanged)) {
        result.outcome = Outcome::Declined;
        return result;
    }
    // Asked only when a text or image logo is on and the current frame size text differs from the
    // size the watermark was placed for.
    if ((state.Extras.TextLogoEnabled || state.Extras.ImageLogoEnabled) &&
        state.OutputSizeText != state.Extras.WatermarkFrameSize && !confirmed(LangWatermarkSizeChanged)) {
        result.outcome = Outcome::Declined;
        return result;
    }

    const QString discAspect = DiscDisplayAspect(profile.format, summary.OrgImageWidth, summary.OrgImageHeight);
    plan.FFrameWidth = frame.width();
    plan.FFrameHeight = frame.height();

    auto error = [&](const QString& text) {
        if (services_.prompts) services_.prompts->error(text);
    };
    // ApplyOutputMode may change the pictures' display and transition times in place, so they must
    // be applied before the frame counts.
    switch (ApplyOutputMode(plan.OutputMode, pictures, summary, plan)) {
    case ModeOutcome::Applied:
        // Fitted times belong to the list's own records, as when nothing is left out.
        if (state.readable) {
            for (int i = 0; i < pictures.count(); ++i) {
                state.readable->pictureOrigins[size_t(i)]->PictureDelay = pictures.at(i)->PictureDelay;
                state.readable->pictureOrigins[size_t(i)]->TransitionDelay = pictures.at(i)->TransitionDelay;
            }
        }
        break;
    case ModeOutcome::ShortenFailed:
        error(DelphiFormat::format(LangTooManyImages, {kLineBreaks}));
        result.outcome = Outcome::ModeFailed;
        return result;
    case ModeOutcome::LengthenFailed:
        error(kLengthenError);
        result.outcome = Outcome::ModeFailed;
        return result;
    case ModeOutcome::NoLength:
        error(kNoLengthError);
        result.outcome = Outcome::NoLength;
        return result;
    }

    PMyRec first = pictures.at(0);
    // The frame counts come from the profile's fps, the summary and the first record.
    SetFrameCounts(plan, summary, profile.fps, first);
    // A disc display aspect, when present, rules out the 4:3 stretch.
    plan.StretchFourThree = discAspect.isEmpty() &&
                            StretchesFourThree(summary.OrgImageWidth, summary.OrgImageHeight, profile.format);
    // A frame-rate adaptation is made only for openings and closings that play a clip, which is
    // mode 1.
    if (state.Extras.HeaderEnabled && state.Extras.HeaderMode == 1)
        plan.Header = FrameRateAdaptation::of(state.Extras.HeaderFrameRate, plan.InputFrameRate);
    if (state.Extras.TrailerEnabled && state.Extras.TrailerMode == 1)
        plan.Trailer = FrameRateAdaptation::of(state.Extras.TrailerFrameRate, plan.InputFrameRate);
    // Primed last, so that a refused export leaves no clip file open.
    if (first) PrimeFirstItem(summary, *first);

    // The plan is complete and the summary primed, so the runner can build the job.
    result.outcome = Outcome::Ready;
    return result;
}

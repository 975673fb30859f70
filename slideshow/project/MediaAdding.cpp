/*
 * Builds the open-dialog filters, sets up the media layer, and reads and judges picture files,
 * then turns chosen files into records for the picture and song lists. JudgePicture is the one
 * picture check; each verdict it reaches is kept in a table under a mutex, keyed by absolute path
 * with the file's stat state, so PictureFaultOf can answer again without decoding while the file
 * is unchanged. Clip records get fixed defaults first, then MediaProbe's values, with a full
 * decode as the last way to a length. AddSongsToList opens each song with its own AudioDecoder,
 * stops at the first failure and names the files left.
 */
#include "slideshow/project/MediaAdding.h"

#include "platform/base/DelphiFormat.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Services.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaLayer.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/UprightPicture.h"
#include "platform/media/VideoDecoder.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/ThumbnailLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace {

// "(*.gif *.GIF *.png *.PNG)" from "gif", "png".
QString patterns(std::initializer_list<const char*> extensions) {
    QStringList out;
    for (const char* e : extensions) {
        const QString ext = QString::fromLatin1(e);
        // Lower case first, then upper; with case-sensitive matching a mixed-case name such as
        // a.Jpg matches neither pattern.
        out << QStringLiteral("*.") + ext.toLower() << QStringLiteral("*.") + ext.toUpper();
    }
    return QLatin1Char('(') + out.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// Written as brace lists so they can go straight into patterns' initializer_list; the clip list
// serves both ClipFilter and SongFilter.
#define CLIP_EXTENSIONS                                                                                            \
    {"mp4", "avi", "mkv", "rmvb", "rm", "mov", "flv", "f4v", "m4v", "webm", "wmv", "mpeg", "mpg", "asf", "vob",   \
     "ts", "swf", "m2v", "mts", "m2ts", "mod", "tod", "3gp", "3g2", "dat"}
#define SONG_EXTENSIONS                                                                                            \
    {"aac", "ac3", "ape", "dts", "flac", "m4a", "mka", "mp2", "mp3", "mpa", "mpc", "ofr", "ogg", "ra", "tta",     \
     "wav", "wma"}

// The whole trimmed text must be a number: " 640 " gives 640, while "640px" or an empty text give
// 0.
int leadingInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

QString PictureFilter() {
    const QString all = patterns({"gif", "png", "jpg", "jpe", "jpeg", "bmp"});
    // The first filter covers every format, then one filter per format; ";;" is the separator
    // between filters in Qt's filter form.
    return QStringList{
        LangDialogAllSupportedFile + QLatin1Char(' ') + all,
        QStringLiteral("GIF ") + LangDialogImageFormat + QLatin1Char(' ') + patterns({"gif"}),
        QStringLiteral("Portable Network Graphics ") + patterns({"png"}),
        QStringLiteral("JPEG ") + LangDialogImageFormat + QLatin1Char(' ') + patterns({"jpg", "jpe", "jpeg"}),
        QStringLiteral("Bitmaps ") + patterns({"bmp"}),
    }
        .join(QStringLiteral(";;"));
}

QString ClipFilter() { return LangDialogAllSupportedFile + QLatin1Char(' ') + patterns(CLIP_EXTENSIONS); }

QString SongFilter() {
    return QStringList{
        LangMainAudioFiles + QLatin1Char(' ') + patterns(SONG_EXTENSIONS),
        LangMainVideoFiles + QLatin1Char(' ') + patterns(CLIP_EXTENSIONS),
        LangMainAllFiles + QStringLiteral(" (*)"),
    }
        .join(QStringLiteral(";;"));
}

// True at once when the layer is ready. log is a std::function that may be empty, so it is tested
// before each call; logFirst only moves the log line before or after the prompt.
bool LoadMediaLibraries(Prompts& prompts, const std::function<void(const QString&)>& log, bool logFirst) {
    QString error;
    if (MediaLayer::ensureInitialised(&error)) return true;
    if (logFirst && log) log(error);
    prompts.error(LangDialogLoadLibErr);
    if (!logFirst && log) log(error);
    return false;
}

bool IsImageFile(const QString& FileName) {
    const QString ext = QFileInfo(FileName).suffix().toLower();
    // Matches by substring after lower-casing, so an extension such as "jpgx" counts as well; a
    // name without a suffix gives an empty extension and false.
    for (const char* kind : {"jpg", "jpeg", "jpe", "bmp", "gif", "png"})
        if (ext.contains(QLatin1String(kind))) return true;
    return false;
}

void AllowLargePictures() {
    static std::once_flag once;
    // call_once keeps the limit set a single time even when the first pictures are read on several
    // threads at once.
    std::call_once(once, [] { QImageReader::setAllocationLimit(PictureAllocationLimitMb); });
}

QImage ReadPictureFile(const QString& FileName, QString* error, QSize scaledTo) {
    if (!RegularFile::is(FileName)) {
        // Only a path that is no regular file reaches here; isOther chooses NotFile over Missing.
        if (error) *error = PictureFaultText(RegularFile::isOther(FileName) ? PictureFault::NotFile : PictureFault::Missing);
        return QImage();
    }
    AllowLargePictures();
    QImageReader reader(FileName);
    // The format comes from the content, so a picture with a wrong extension is still read.
    reader.setDecideFormatFromContent(true);
    QImage image = UprightPicture::read(reader, scaledTo);
    // The reader's error string is only taken when the image is null.
    if (image.isNull() && error) *error = reader.errorString();
    return image;
}

namespace {

// The verdicts given so far, each for the file as it was then (its size, inode
// and times to the nanosecond). The export's check asks about every picture
// again; decoding them all once more would hold up its start by seconds on a
// long list.
struct FileState {
    // size -1 marks a state never read; the defaulted operator== compares all four fields, so any
    // change of size, inode or either time is a new state.
    qint64 size = -1;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileState&) const = default;
};
std::optional<FileState> fileState(const QString& path) {
    struct stat st {};
    // When stat fails or the path is no regular file there is no state, and then no verdict is
    // stored or looked up.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Seconds and nanoseconds combine into one count: tv_sec 10 with tv_nsec 5 gives 10000000005.
    return FileState{qint64(st.st_size), quint64(st.st_ino),
                     qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}
struct KnownVerdict {
    FileState file;
    PictureFault fault = PictureFault::None;
};
std::mutex knownVerdictsLock;
// A function-local static, built on first use; both remember and PictureFaultOf reach it only
// under knownVerdictsLock.
QHash<QString, KnownVerdict>& knownVerdicts() {
    static QHash<QString, KnownVerdict> verdicts;
    return verdicts;
}
constexpr qsizetype MaxKnownVerdicts = 100000;

void remember(const QString& path, const std::optional<FileState>& state, PictureFault fault) {
    if (!state) return;
    const std::lock_guard lock(knownVerdictsLock);
    QHash<QString, KnownVerdict>& verdicts = knownVerdicts();
    // At 100000 entries the table is emptied whole rather than trimmed; a path no longer found is
    // simply judged again.
    if (verdicts.size() >= MaxKnownVerdicts) verdicts.clear();
    // The absolute path is the key, so a relative and an absolute name of one file share an entry;
    // insert replaces an older verdict.
    verdicts.insert(QFileInfo(path).absoluteFilePath(), {*state, fault});
}

}  // namespace

PictureVerdict JudgePicture(const QString& FileName) {
    PictureVerdict verdict;
    const QFileInfo info(FileName);
    // Taken before the file is read: a change while it is read is seen next time.
    const std::optional<FileState> state = fileState(FileName);
    // Every fault path runs through this lambda, so the image is cleared and the verdict stored
    // the same way each time.
    auto fault = [&](PictureFault f) {
        verdict.fault = f;
        verdict.image = QImage();
        remember(FileName, state, f);
        return verdict;
    };
    // Checked before isFile, because a folder also fails isFile and would else be reported as
    // Missing.
    if (RegularFile::isOther(FileName)) return fault(PictureFault::NotFile);
    if (FileName.isEmpty() || !info.isFile()) return fault(PictureFault::Missing);
    QFile file(FileName);
    // Opening proves the file can be read; it is closed at once since QImageReader opens the file
    // itself.
    if (!file.open(QIODevice::ReadOnly)) return fault(PictureFault::NoAccess);
    file.close();
    if (info.size() == 0) return fault(PictureFault::Empty);

    AllowLargePictures();
    QImageReader reader(FileName);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return fault(PictureFault::NotPicture);
    verdict.size = UprightPicture::size(reader);
    // A size the reader cannot give, or one with a zero side, counts as damaged before any
    // decoding.
    if (!verdict.size.isValid() || verdict.size.isEmpty()) return fault(PictureFault::Damaged);
    // Only a JPEG reduces while it decodes; anything else is held whole first.
    const int64_t reduction = reader.format() == "jpeg" ? 8 : 1;
    // Each side is divided rounding up, at 4 bytes a pixel. A JPEG of 8000×6000 needs 1000×750×4 =
    // 3000000 bytes; a PNG of 12000×12000 needs 576000000, above 512 << 20 = 536870912, so it is
    // TooLarge.
    const int64_t bytes = (verdict.size.width() + reduction - 1) / reduction *
                          ((verdict.size.height() + reduction - 1) / reduction) * 4;
    if (bytes > int64_t(PictureAllocationLimitMb) << 20) return fault(PictureFault::TooLarge);
    // One decode at the thumbnail size both proves the picture usable and gives the image the
    // verdict returns.
    verdict.image = UprightPicture::read(reader, ThumbnailShrinkSize(verdict.size));
    if (verdict.image.isNull()) return fault(PictureFault::Damaged);
    // Success is stored too, so a later PictureFaultOf for the unchanged file needs no decode.
    remember(FileName, state, PictureFault::None);
    return verdict;
}

PictureFault PictureFaultOf(const QString& FileName) {
    if (const std::optional<FileState> state = fileState(FileName)) {
        // The lock lives only in this block and is released before JudgePicture, whose remember
        // takes the same mutex again.
        const std::lock_guard lock(knownVerdictsLock);
        const auto known = knownVerdicts().constFind(QFileInfo(FileName).absoluteFilePath());
        // A stored verdict counts only when all four state fields match; otherwise the file is
        // judged afresh, which also renews its entry.
        if (known != knownVerdicts().cend() && known->file == *state) return known->fault;
    }
    return JudgePicture(FileName).fault;
}

QString PictureFaultText(PictureFault fault) {
    switch (fault) {
    case PictureFault::None: return {};
    case PictureFault::Missing: return LangDialogMediaMissing;
    case PictureFault::NoAccess: return LangDialogMediaNoAccess;
    case PictureFault::NotFile: return LangDialogMediaNotFile;
    case PictureFault::Empty: return LangDialogMediaEmpty;
    case PictureFault::NotPicture: return LangDialogPictureNotPicture;
    case PictureFault::TooLarge: return LangDialogPictureTooLarge;
    case PictureFault::Damaged: return LangDialogMediaDamaged;
    }
    // Reached only by a value outside the listed enumerators.
    return LangDialogMediaDamaged;
}

QString MediaFaultText(MediaFault fault) {
    // The texts are handed over by position in one list.
    return MediaFaults::text(fault, {LangDialogLoadLibErr.trimmed(), LangDialogMediaMissing, LangDialogMediaNoAccess,
                                     LangDialogMediaNotFile, LangDialogMediaEmpty, LangDialogMediaNotMedia,
                                     LangDialogMediaDamaged, LangDialogMediaUnsupported, LangDialogNotAudio});
}

bool GetBitmap(QImage& Bitmap, const QString& FileName) {
    const QImage picture = ReadPictureFile(FileName);
    if (picture.isNull()) return false;
    // A null Bitmap has no format of its own to keep, so RGB32 is used.
    const QImage::Format format = Bitmap.isNull() ? QImage::Format_RGB32 : Bitmap.format();
    QImage out(picture.size(), format);
    if (out.isNull()) return false;
    // Filled black first, so transparent parts of the picture end black in a format without alpha.
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    painter.end();
    // Bitmap is assigned only here, so every earlier return leaves it as it was.
    Bitmap = out;
    return true;
}

int WholeFrameRate(double rate) {
    if (rate > 29.9 && rate < 30) return 30;
    if (rate > 23.9 && rate < 24) return 24;
    // Other rates are cut, not rounded: 59.94 gives 59, 30.0 gives 30, and 0.5 gives 0.
    return int(std::trunc(rate));
}

int64_t MeasureClipDuration(const QString& FileName) {
    VideoDecoder decoder;
    if (!decoder.open(FileName)) return 0;
    VideoDecoder::Frame frame;
    int64_t first = -1, last = -1;
    // Every frame is decoded, so the time grows with the clip's length.
    while (decoder.readFrame(frame)) {
        if (first < 0) first = frame.timeUs;
        last = std::max(last, frame.timeUs);
    }
    // No frame was read, so the clip has no length.
    if (first < 0) return 0;
    const double rate = decoder.frameRate();
    // Example: frames from 0 to 9960000 µs at 25 fps give 9960000 + 40000 = 10000000 µs; an
    // unknown rate also uses 40000.
    const int64_t frameLength = rate > 0 ? int64_t(std::llround(1000000.0 / rate)) : 40000;
    return last - first + frameLength;
}

void GetVideoInfo(TMyRec& Data) {
    // Defaults first, so that nothing of an earlier clip can stay behind.
    Data.PictureDelay = 0;
    Data.VideoFrameRate = 25;
    Data.hasAudio = false;
    Data.AspectRatio = 1.333;
    // A missing file keeps all the defaults, with a display time of 0.
    if (!QFileInfo(Data.ImageFileName).isFile()) return;

    const std::optional<MediaInfoValues> info = MediaProbe::read(Data.ImageFileName);
    if (!info) return;
    Data.PictureDelay = info->videoDurationUs.value_or(0);
    // A clip whose headers give no length (raw streams, damaged indexes) would
    // get a display time of 0: take the file's, else the clip's measured one.
    if (Data.PictureDelay <= 0) Data.PictureDelay = std::max<int64_t>(0, info->durationUs.value_or(0));
    if (Data.PictureDelay <= 0) Data.PictureDelay = MeasureClipDuration(Data.ImageFileName);
    // Below one frame a second the rate is not usable for the export.
    if (info->frameRate && *info->frameRate >= 1) Data.VideoFrameRate = WholeFrameRate(*info->frameRate);
    Data.hasAudio = info->audioCount > 0;
    if (info->displayAspectRatio && *info->displayAspectRatio > 0) Data.AspectRatio = *info->displayAspectRatio;
}

void GetMediaInfo(const QString& FileName, int64_t& Duration) {
    // The early return leaves Duration untouched; a file MediaProbe cannot read sets 0.
    if (!QFileInfo::exists(FileName)) return;
    const std::optional<MediaInfoValues> info = MediaProbe::read(FileName);
    Duration = info ? info->durationUs.value_or(0) : 0;
}

// Header 180026122 µs with decoded 180000000 µs gives 180000000; a decoded length of 0 or less
// gives the header's.
int64_t SongLengthHeld(int64_t headerUs, int64_t holdsUs) { return holdsUs > 0 ? holdsUs : headerUs; }

namespace {
QString unreadableText(const QString& format, const QString& path, const QString& why) {
    // The path stands alone between blank lines, with native separators, as the format's first
    // argument; the reason is its second.
    const QString file = QStringLiteral("\n\n") + QDir::toNativeSeparators(path) + QStringLiteral("\n\n");
    return DelphiFormat::format(format, {file, why});
}
}  // namespace

QString SongUnreadableText(const QString& path, MediaFault fault) {
    return unreadableText(LangDialogSongUnreadable, path, MediaFaultText(fault));
}

QString LyricsNotFileText(const QString& path) {
    return unreadableText(LangDialogLyricsUnreadable, path, LangDialogMediaNotFile);
}

QSize ParseSizeText(const QString& text) {
    const int star = text.indexOf(QLatin1Char('*'));
    // Without '*' the text is the width only: "640" gives 640×0. Only the first '*' splits:
    // "640*480" gives 640×480, "640*480*2" gives 640×0, since "480*2" is no number.
    if (star < 0) return {leadingInt(text), 0};
    return {leadingInt(text.left(star)), leadingInt(text.mid(star + 1))};
}

QString FindLyricsFile(const QString& songPath) {
    const QFileInfo song(songPath);
    const QString base = song.completeBaseName();
    const QDir dir = song.dir();
    QStringList siblings;
    bool listed = false;
    for (const char* e : {"aks", "ksc", "lrc"}) {
        const QString ext = QString::fromLatin1(e);
        const QString exact = dir.filePath(base + QLatin1Char('.') + ext);
        // The exact name is tried first and needs no folder listing.
        if (QFileInfo(exact).isFile()) return exact;
        if (!listed) {
            // The folder is listed once, at the first miss, and the list is reused for the later
            // extensions; hidden files are included.
            siblings = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
            listed = true;
        }
        for (const QString& name : siblings) {
            // The length test rejects names such as "base.x.lrc" or "base2.lrc"; the base part
            // must match case-sensitively, only the extension is compared without case.
            if (name.size() != base.size() + 1 + ext.size() || !name.startsWith(base) ||
                name.at(base.size()) != QLatin1Char('.'))
                continue;
            // Extensions go in the order aks, ksc, lrc, so a "song.AKS" wins over an exact
            // "song.lrc".
            if (name.mid(base.size() + 1).compare(ext, Qt::CaseInsensitive) == 0) return dir.filePath(name);
        }
    }
    return {};
}

QString KaraokeStyleString(const QString& prefix, const KscStyle& k) {
    QStringList fields{prefix + k.Name};
    // The loop's order is the order of the twelve numbers in the string, each after a '|'
    // following the prefixed name.
    for (int v : {k.Size, k.Style, k.Shadow, k.AfterfColor, k.AftertColor, k.fColor, k.tColor, int(k.Direction),
                  int(k.AlphaValue), k.ShadowColor, k.AfterShadowColor, k.ShadowMode})
        fields << QString::number(v);
    return fields.join(QLatin1Char('|'));
}

QString LineStyleString(const LrcStyle& l) {
    QStringList fields{QStringLiteral("0-") + l.Name};
    // Eight numbers after "0-" and the name, in this order.
    for (int v : {l.Size, l.Style, l.Position, l.Shadow, l.fColor, l.tColor, int(l.Direction), int(l.AlphaValue)})
        fields << QString::number(v);
    return fields.join(QLatin1Char('|'));
}

QString LyricsStyleFor(const QString& lyricsFile, const LrcStyle& lrc, const KscStyle& ksc) {
    // Lower-cased, so the same three extensions that FindLyricsFile finds in any case are
    // recognised here.
    const QString ext = QFileInfo(lyricsFile).suffix().toLower();
    if (ext == QLatin1String("aks")) return KaraokeStyleString(QStringLiteral("2-"), ksc);
    if (ext == QLatin1String("ksc")) return KaraokeStyleString(QStringLiteral("1-"), ksc);
    if (ext == QLatin1String("lrc")) return LineStyleString(lrc);
    return {};
}

int AddImagesToList(const QStringList& Files, const QStringList& Sizes, bool IsVideo, int FromIndex,
                    AddingTarget& target, AddingProgress* progress, const bool* CancelAdd) {
    int added = 0;
    // A negative FromIndex starts at the first file.
    for (int i = std::max(FromIndex, 0); i < Files.size(); ++i) {
        // Pending events are handled before the cancel flag is read, so a click already waiting
        // stops this file rather than the next.
        if (progress) progress->processEvents();
        if (CancelAdd && *CancelAdd) break;

        TMyRec D;  // fresh for each file: nothing carries over from the one before
        D.OriginalImageFileName = Files.at(i);
        D.ImageFileName = Files.at(i);
        D.Text = QFileInfo(Files.at(i)).fileName();
        D.ImageIndex = 4;
        D.Id = QStringLiteral("Pictrues");
        if (progress) progress->fileStarted(D.Text);

        // A Sizes list shorter than Files gives 0×0 for the files beyond it.
        const QSize size = ParseSizeText(i < Sizes.size() ? Sizes.at(i) : QString());
        D.ImageSizeW = size.width();
        D.ImageSizeH = size.height();

        D.isVideo = IsVideo;
        if (IsVideo) {
            GetVideoInfo(D);
            // A clip with sound starts at volumes 100 and 50; one without gets 0 for both.
            D.keepAudio = bool(D.hasAudio);
            D.Volume = D.hasAudio ? 100 : 0;
            D.Volume0 = D.hasAudio ? 50 : 0;
            D.TransitionDelay = 0;
        }
        if (progress) progress->advance();

        // pictures, ids and random are dereferenced unchecked, so they must be set when any file
        // is added.
        AddNodeToList(*target.pictures, D, target.Template, *target.ids, *target.random);
        if (target.ProjectModified) *target.ProjectModified = true;
        ++added;
    }
    return added;
}

QString SongsNotAddedText(const QString& path, MediaFault fault, const QStringList& after) {
    QString text = SongUnreadableText(path, fault);
    if (after.isEmpty()) return text;
    QStringList names;
    // At most kListedSongs names; with 20 files left, 15 names follow and then "... (20)", the
    // count of all of them.
    for (const QString& file : after.mid(0, kListedSongs)) names << QFileInfo(file).fileName();
    if (after.size() > kListedSongs) names << QStringLiteral("... (%1)").arg(after.size());
    return text + QStringLiteral("\n\n") +
           DelphiFormat::format(LangDialogSongsNotAdded, {QStringLiteral("\n\n") + names.join(QLatin1Char('\n'))});
}

int AddSongsToList(const QStringList& Files, AddingTarget& target, const SongAddingOptions& options,
                   Prompts& prompts, const std::function<void(const QString&)>& log) {
    int added = 0;
    for (qsizetype i = 0; i < Files.size(); ++i) {
        const QString& path = Files.at(i);
        // A fresh decoder for each file, so nothing of the song before carries over.
        AudioDecoder decoder;
        if (const MediaFault fault = decoder.openSong(path); fault != MediaFault::None) {
            // The log gets a line only when the decoder gave a reason in words.
            if (log && !decoder.lastError().isEmpty())
                log(QDir::toNativeSeparators(path) + QStringLiteral(": ") + decoder.lastError());
            // The command ends here: the files chosen after this one are named too.
            prompts.error(SongsNotAddedText(path, fault, Files.mid(i + 1)));
            break;
        }
        TMyRec D;
        int64_t header = 0;
        // header starts at 0, which it keeps when the file does not exist.
        GetMediaInfo(path, header);
        // Listed, saved and planned at the length the export plays.
        D.MusicDuration = SongLengthHeld(header, decoder.soundLengthUs());
        // The list shows the part before the bracket.
        D.MusicFormat = decoder.codecDescription();
        // Closed only after the length and codec description have been read from it.
        decoder.close();

        D.OriginalImageFileName = path;
        D.ImageFileName = path;
        D.Text = QFileInfo(path).fileName();
        D.ImageIndex = 1;
        D.Id = QStringLiteral("Musics");
        if (options.AutoAddLRC) {
            const QString lyrics = FindLyricsFile(path);
            if (!lyrics.isEmpty()) {
                D.LrcFileName = lyrics;
                D.LrcTextProperty = LyricsStyleFor(lyrics, options.Lrc, options.Ksc);
            }
        }
        // Set for every song, with lyrics found or not.
        D.LrcFrameWidth = options.OutputWidthText;

        AddMusicNodeToList(*target.songs, D, *target.ids);
        ++added;
    }
    // Songs added before a failing one stay, so the project has changed.
    if (added > 0 && target.ProjectModified) *target.ProjectModified = true;
    return added;
}

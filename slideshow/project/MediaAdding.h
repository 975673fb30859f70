#pragma once
#include "platform/media/MediaFault.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/Settings.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class Prompts;

// Adding pictures, clips and songs to the lists, apart from the widgets: the
// file filters, the media set-up on first need, the records made for each file
// and the lyrics found beside a song.

// Open-dialog filters in Qt's form. Every pattern is given in lower and upper
// case, since the dialogs match names case-sensitively here.
QString PictureFilter();
QString ClipFilter();
QString SongFilter();

// Sets up the media libraries once per run. On failure shows [Dialog] LoadLibErr
// (error, OK) and hands the reason to log; logFirst puts the log line before
// the message (the song command's order). A failure is retried on the next call.
bool LoadMediaLibraries(Prompts& prompts, const std::function<void(const QString&)>& log, bool logFirst = false);

// True when the lower-cased extension contains jpg, jpeg, jpe, bmp, gif or png.
bool IsImageFile(const QString& FileName);

// Reads a picture upright by its EXIF orientation and in sRGB, with no size
// limit below the one the export uses. A null image, and the reason in error,
// when it cannot be read. scaledTo, when valid, is the upright size to decode
// at (cheap for JPEG).
QImage ReadPictureFile(const QString& FileName, QString* error = nullptr, QSize scaledTo = {});

// The most a decoded picture may take, in MB, wherever pictures are read. The
// reader's own limit (256 MB) would refuse pictures the export can use.
constexpr int PictureAllocationLimitMb = 512;
// Sets that limit for every picture reader. The limit is global to the reader
// and pictures are read on several threads at once, so it is set once only.
void AllowLargePictures();

// Why a picture file cannot be used; None when it can.
enum class PictureFault { None, Missing, NoAccess, NotFile, Empty, NotPicture, TooLarge, Damaged };

// What JudgePicture found: the fault, and without one the picture decoded
// upright at thumbnail size (its longer side at most 192) and its upright size.
struct PictureVerdict {
    PictureFault fault = PictureFault::None;
    QImage image;
    QSize size;
};

// The one rule by which adding and the export's check judge a picture: it is
// usable when it decodes, read as the thumbnail reads it. A decoder that fills
// in what a file lacks (a JPEG cut short shows grey below) gives a picture,
// which is used as it shows; one that stops gives none, and the file is
// damaged. A picture the export could not hold decoded (at 32 bits a pixel
// within the allocation limit, a JPEG at 1/8 at the least) is too large.
PictureVerdict JudgePicture(const QString& FileName);
// JudgePicture's fault for FileName, without decoding it again while the file
// has the size and time it had when it was last judged (when it was added).
PictureFault PictureFaultOf(const QString& FileName);

// The reason for fault in the interface's language; empty for None.
QString PictureFaultText(PictureFault fault);
// Why a media file cannot be used, in the interface's language.
QString MediaFaultText(MediaFault fault);

// Makes Bitmap the picture of FileName at the picture's own size, keeping
// Bitmap's pixel format (RGB32 when Bitmap is null). False, and Bitmap left
// as it was, when the file cannot be read.
bool GetBitmap(QImage& Bitmap, const QString& FileName);

// Whole frames per second from a clip's stored rate: 29.97 gives 30, 23.976
// gives 24, any other rate its integer part (59.94 gives 59).
int WholeFrameRate(double rate);

// The length of a clip found by decoding it whole: from its first to its last
// frame plus one frame. 0 when it cannot be decoded.
int64_t MeasureClipDuration(const QString& FileName);

// Fills a clip's duration, frame rate, sound flag and aspect ratio from
// MediaInfo. What cannot be read gets a fixed default, never a value of
// another clip: frame rate 25, no sound, aspect 1.333. A clip without a length
// in its headers is measured; one that cannot be decoded gets 0.
void GetVideoInfo(TMyRec& Data);

// A song's duration in microseconds, 0 when MediaInfo gives none; Duration
// stays as it was when the file does not exist.
void GetMediaInfo(const QString& FileName, int64_t& Duration);

// The length a song is listed and played at, from the length its header gives
// and the length its sound runs as decoding gives it (measured from its
// packets, without the encoder's delay and padding): the decoded one wherever
// it was measured (a file cut short keeps its header's length; an MP3's header
// counts the padding too), else the header's.
int64_t SongLengthHeld(int64_t headerUs, int64_t holdsUs);

// The message for a file that cannot be used as a song: the file, with native
// separators, and why, in the interface's language.
QString SongUnreadableText(const QString& path, MediaFault fault);

// The message for a lyrics file chosen that is a folder, a pipe or a device,
// in the same words.
QString LyricsNotFileText(const QString& path);

// The message for the song that ends the song command: SongUnreadableText,
// then the names of the files chosen after it, which are not added either
// (the first kListedSongs of them, and how many in all when there are more).
constexpr int kListedSongs = 15;
QString SongsNotAddedText(const QString& path, MediaFault fault, const QStringList& after);

// "W*H" as the thumbnail window stores sizes; a part that is no number gives 0.
QSize ParseSizeText(const QString& text);

// The lyrics file beside a song: base name + .aks, then .ksc, then .lrc, with
// the extension in any case. Empty when there is none.
QString FindLyricsFile(const QString& songPath);

// The lyrics style string for a lyrics file from the current style settings:
// "2-" (AKS) or "1-" (KSC) with the karaoke fields, "0-" with the line
// fields for an LRC file; empty for any other file.
QString LyricsStyleFor(const QString& lyricsFile, const LrcStyle& lrc, const KscStyle& ksc);
QString KaraokeStyleString(const QString& prefix, const KscStyle& ksc);
QString LineStyleString(const LrcStyle& lrc);

// The project parts that adding changes.
struct AddingTarget {
    MyRecList* pictures = nullptr;  // vsttree
    MyRecList* songs = nullptr;     // vsttree1
    ItemIdCounters* ids = nullptr;
    TemplateRandom* random = nullptr;
    int Template = 0;
    bool* ProjectModified = nullptr;
};

// What the adding loop reports while it runs; the main window shows it.
class AddingProgress {
public:
    virtual ~AddingProgress() = default;
    // Before each file: lets pending input (the cancel button) be handled.
    virtual void processEvents() {}
    // The file about to be added (its name without folder).
    virtual void fileStarted(const QString& name) { (void)name; }
    // One file done.
    virtual void advance() {}
};

// Adds Files[FromIndex..] as pictures or clips with the sizes at the same
// indices; stops before the next file once *CancelAdd is set. Each file gets a
// record of its own. Returns the number added.
int AddImagesToList(const QStringList& Files, const QStringList& Sizes, bool IsVideo, int FromIndex,
                    AddingTarget& target, AddingProgress* progress = nullptr, const bool* CancelAdd = nullptr);

// What the song command needs besides the lists.
struct SongAddingOptions {
    bool AutoAddLRC = true;
    LrcStyle Lrc;
    KscStyle Ksc;
    QString OutputWidthText;  // frame width of the current output profile
};

// Opens and measures each song and adds it to the song list. A song that
// cannot be opened, has no sound or does not decode is reported (FFmpeg's
// words to the log, SongsNotAddedText to the user) and ends the command
// there; the songs added before it stay, and the project is marked modified
// when any was added. Returns the number added.
int AddSongsToList(const QStringList& Files, AddingTarget& target, const SongAddingOptions& options,
                   Prompts& prompts, const std::function<void(const QString&)>& log);

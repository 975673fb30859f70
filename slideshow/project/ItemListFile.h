#pragma once
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class FontCatalog;
class Prompts;

// The item list file (.lif): one list of the main window as an INI file, one
// section per item ("0", "1", ...) with the record's fields under numbered
// keys, and in the picture list's file the project-wide extras after the items.
// Mode 0 keeps media paths as they are; mode 1 (complete documents) copies every
// media file into the list file's folder and stores bare names.

// The opening or closing segment ([Header] / [Trailer]).
struct ItemListSegment {
    bool Enabled = false;
    int32_t Mode = 0;  // 0 picture, 1 clip
    QString FileName;
    QString AddTexts;
    QString AddImages;
    QString EdgeImage;  // never copied in mode 1
    bool EnableEdge = false;
    int64_t Duration = 5;  // microseconds; the raw 5 is the untouched default
    bool Mute = false;     // picture: songs play during it; clip: its sound unused
    bool Flag9 = false;    // kept and written back, nothing else uses it
    double AspectRatio = 1.778;
    int32_t FrameRate = 25;
    bool operator==(const ItemListSegment&) const = default;
};

// The project-wide settings that the picture list's file carries.
struct ItemListProject {
    ItemListSegment Header;
    ItemListSegment Trailer;
    QString FrameImageFileName;  // [VFrame]
    bool FrameImageEnabled = false;
    QString BackgroundFileName;  // [BG]
    bool BackgroundEnabled = false;
    bool TextLogoEnabled = false;  // [Logo]
    QString TextLogoStr;
    bool ImageLogoEnabled = false;
    QString ImageLogoStr;
    int32_t ProfileIndex = 0;  // [Options]
    QString Profile;           // profile string of that row

    // Start of the songs against the video: they start with a picture opening
    // whose songs play during it.
    int64_t HeaderMusicShift() const {
        return (Header.Mute && Header.Mode == 0) ? -Header.Duration : 0;
    }
    bool operator==(const ItemListProject&) const = default;
};

enum class ItemListKind { Pictures, Songs };

struct ItemListSaveOptions {
    int SaveMode = 0;  // 0 paths as they are, 1 media copied beside the file
    // Written after the items of a picture list; null writes no project sections.
    const ItemListProject* project = nullptr;
    // Saving gauge: (position, maximum). Left empty off the GUI thread.
    std::function<void(int, int)> progress;
    // Asked after each step of the gauge; true stops the save, which then
    // writes no file and keeps an existing one.
    std::function<bool()> cancelled;
};

struct ItemListSaveResult {
    bool ok = false;       // the file was written (or the list was empty)
    bool written = false;  // a file was created
    bool cancelled = false;  // stopped by the options' cancelled()
    QString error;         // why the file could not be written
    // Items left out because their media could not be stored (mode 1), by path.
    QStringList leftOut;
    // Other media of written items kept by path because they could not be
    // copied (mode 1), one line each.
    QStringList problems;
};

// Writes the list as a new file; an existing file is replaced only when the new
// one has been written completely. An empty list writes nothing. An item the
// file cannot take fails the whole save; only an item whose medium cannot be
// stored in mode 1 is left out, and is named in leftOut.
ItemListSaveResult AutoSaveLastImageAudio(const QList<TMyRec>& items, ItemListKind kind, const QString& FileName,
                                          const ItemListSaveOptions& options = {});
ItemListSaveResult AutoSaveLastImageAudio(const MyRecList& Tree, ItemListKind kind, const QString& FileName,
                                          const ItemListSaveOptions& options = {});

// A copy of the records for a writer on another thread.
QList<TMyRec> SnapshotRecords(const MyRecList& Tree);

struct ItemListLoadContext {
    ItemIdCounters* ids = nullptr;  // required: restored items get new Ids
    Prompts* prompts = nullptr;     // missing files and the font warning
    FontCatalog* fonts = nullptr;   // null: fonts are not checked
    // Project sections read replace these values; null: they are ignored.
    ItemListProject* project = nullptr;
    int profileRowCount = 0;            // bounds [Options] "0" when above 0
    QString outputFrameWidth;           // a song's lyrics frame width when the file has none
    QString editResultFolder;           // where edit results "<Id>.jpg" live
    std::function<bool()> cancelled;    // checked between sections
    std::function<void(int, int)> progress;  // (position, maximum)
    // An edited item read, to have its edit result rendered again.
    std::function<void(PMyRec)> renderEdited;
};

struct ItemListLoadResult {
    int added = 0;
    QStringList missingFiles;  // media not found; those items were skipped
    bool fontsReplaced = false;
    bool projectRead = false;  // a project section was applied
    // The picture list's media in file order, for the thumbnail window.
    QStringList thumbnailFiles;
};

// Appends the file's items to Tree. A file that does not exist adds nothing.
// Each missing medium gives one error message and skips that item; the rest
// is read. After the items, a warning tells when fonts were replaced.
ItemListLoadResult AutoLoadLastImage(MyRecList& Tree, const QString& FileName, int LoadMode,
                                     ItemListLoadContext& context);

// How many item sections the list file holds (0 for a file that cannot be
// read or is too large to read), without reading the items.
int ItemSectionCount(const QString& FileName);

// Font names of an added-text list string that are not installed become
// "Tahoma"; replaced is set when one was.
QString ReplaceMissingFonts(const QString& Texts, FontCatalog* fonts, bool& replaced);

// Same size and same bytes, read in blocks (64 MiB when BlockSize is 0).
// Missing files are never equal.
bool FilesEqual(const QString& FileName1, const QString& FileName2, int BlockSize = 0);

// Target itself when it is free or holds the same bytes as Source, else the
// first free "<base>_N<ext>" beside it.
QString UniqueTargetName(const QString& Source, const QString& Target);

// Values as the list file holds them: any text, including line breaks, NUL,
// Tabs and blanks at its ends, reads back as it was written.
QString EncodeListValue(const QString& value);
QString DecodeListValue(const QString& stored);

// Joins a stored bare file name with the list file's folder; empty when the
// name would leave the folder (separators, "." or "..").
QString JoinStoredName(const QString& folder, const QString& name);

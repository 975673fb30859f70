#pragma once
#include "slideshow/export/ExportPlan.h"
#include "slideshow/export/OutputRequest.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/PicPram.h"

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Prompts;
class ScreenInfo;
class SlideshowSettings;

// The items an export keeps when it leaves out files it cannot read, or when
// a song holds less sound than its record says: copies of the readable
// records, in list order.
struct ReadableItems {
    MyRecList pictures;
    MyRecList songs;
    std::vector<PMyRec> pictureOrigins;  // the list's record each kept picture was copied from
    QStringList leftOut;                 // the files left out, as the question named them
};

// The main window's values that the export command reads and writes. The
// pointers are owned by the main window and must be set.
struct ExportState {
    MyRecList* pictures = nullptr;
    const MyRecList* songs = nullptr;
    PicPram* table = nullptr;
    ExportSummary* summary = nullptr;
    SlideshowSettings* settings = nullptr;  // preferred modes, output folder, recovery keys

    QList<ProfileItem> ProfileItems;  // the profile list; its strings are column 10 of the table
    int ProfileIndex = 0;             // written back by the output dialog's OK
    QString Profile;                  // the current profile string, likewise
    QString OutputFileName;           // likewise
    QString OutputPath;               // the output folder; empty: the settings' folder
    QString CurrentDocPath;
    QString OutputWidthText;          // frame width of the current profile, for the lyrics check
    QString OutputSizeText;           // its size, for the watermark check
    OutputExtras Extras;
    bool Converting = false;          // an export runs: the command stops it instead
    // Set by the export command when files are left out: pictures and songs
    // then point into it, and an opening or closing it cannot read is off in
    // Extras. The caller keeps it for as long as it uses those pointers.
    std::shared_ptr<ReadableItems> readable;
};

// What the export command reaches outside the main window.
struct ExportStartServices {
    Prompts* prompts = nullptr;
    ScreenInfo* screen = nullptr;  // null: the primary screen
    OutputDialog* dialog = nullptr;
    AudioDecoderFactory makeDecoder;  // empty: the platform's audio decoder
    std::function<void()> StopConverter;           // asked while an export runs
    std::function<void()> clearLyricsPreview;      // the appearance dialog's cached preview lines
    std::function<void()> startRecoveryCopy;       // the background copy of the lists
};

// The files an export would read that are not there (pictures, clips, songs,
// opening and closing), the pictures, clips and songs that cannot be decoded
// and the songs' lyrics files too large to read, each named once with why;
// and how long each readable song's sound runs. Pictures are judged by
// JudgePicture, as adding judges them.
struct SourceProblems {
    QStringList missing;
    QStringList unreadable;
    QHash<QString, QString> reasons;  // file as named -> why, in the interface's language
    QStringList lyricsTooLarge;
    QHash<QString, int64_t> soundLengths;  // song file -> microseconds its sound runs

    bool empty() const { return missing.isEmpty() && unreadable.isEmpty() && lyricsTooLarge.isEmpty(); }
    bool names(const QString& file) const;
    // The length song is planned at: its record's, or the length its file
    // holds when that is shorter (a file cut short keeps its header's length).
    int64_t plannedLength(const TMyRec& song) const;
    bool shortensSongs(const MyRecList& songs) const;
    // Each file left out, as the question about them names it: with why.
    QStringList leftOut() const;
};
SourceProblems FindSourceProblems(const MyRecList& pictures, const MyRecList& songs, const OutputExtras& extras);
// Copies of the items whose files are not named in problems; an opening or
// closing whose file is named is turned off in extras. Songs keep their sound
// without lyrics too large to read, at their planned length.
std::shared_ptr<ReadableItems> LeaveOutUnreadable(const MyRecList& pictures, const MyRecList& songs,
                                                  OutputExtras& extras, const SourceProblems& problems);
// What an output folder is to a new video: there and taking new files, not
// there (nor any folder of that name), or there but refusing them.
enum class OutputFolderState { TakesFiles, Missing, NotWritable };
OutputFolderState CheckOutputFolder(const QString& folder);

// The export command of the main window: rebuilds the parameter table, asks
// for the output mode and file, and plans the export. Starting the encoder is
// left to the caller, which receives the plan.
class ExportStart {
public:
    enum class Outcome {
        StopRequested,  // an export was running; StopConverter was called
        Cancelled,      // the output dialog was cancelled
        Declined,       // a confirmation was answered No
        ModeFailed,     // the automatic fitting of mode 3 or 7 could not work
        NoLength,       // the video would last 0 s or less
        FrameSizeUnusable,  // the output size cannot be encoded (the user was told)
        SourcesMissing,     // files of the lists are gone or unreadable and the user did not go on
        NothingReadable,    // no picture or clip of the list can be read (the user was told)
        OutputFolderMissing,  // the output folder does not exist (the user was told)
        OutputNotWritable,  // the output folder cannot take the video (the user was told)
        Ready,          // plan holds the export
    };
    struct Result {
        Outcome outcome = Outcome::Cancelled;
        ExportPlan plan;
    };

    explicit ExportStart(ExportStartServices services);

    Result menuStartConverterClick(ExportState& state);

    // The output dialog's request: profile rows, totals, which mode group is
    // offered and whether the automatic fitting can work.
    static OutputDialogRequest dialogRequest(const ExportState& state, int picCount, int musicCount);

private:
    ExportStartServices services_;
};

// The status line after a start that did not go ahead, so that the end of the
// export before does not stand there as this one's; empty where the user only
// cancelled the output dialog or asked to stop.
QString NotStartedStatus(ExportStart::Outcome outcome);

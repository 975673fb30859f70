#pragma once
#include "slideshow/project/MyRec.h"
#include "slideshow/project/Profile.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class AudioDecoder;  // platform/media; made by the factory the export passes in

// The main window's table of texts, addressed by (column, row) from 0. A cell
// never written reads as empty, and rows have no upper bound.
class PicPram {
public:
    static constexpr int SongFileColumn = 8;          // song files, "END" after the last
    static constexpr int ProfileColumn = 10;          // current profile strings
    static constexpr int ShippedProfileColumn = 11;   // profile strings as shipped
    static constexpr int LyricsStyleColumn = 13;      // lyrics style string of each song
    static inline const QString EndMarker = QStringLiteral("END");

    QString cell(int column, int row) const;
    // Negative addresses are not cells: nothing is written.
    void setCell(int column, int row, const QString& text);
    void clear() { cells_.clear(); }

    // Columns 10 and 11 from the profile table, one row per profile.
    void setProfiles(const QList<ProfileRow>& rows);

private:
    std::map<std::pair<int, int>, QString> cells_;
};

using AudioDecoderFactory = std::function<std::shared_ptr<AudioDecoder>()>;

// One entry of the clip-audio ring: the decoder of a clip whose sound is kept,
// and its state while the export runs.
struct ClipAudioEntry {
    std::shared_ptr<AudioDecoder> decoder;
    int64_t BeginDecodeTime = -1;                   // -1: not started
    int64_t EndDecodeTime = 0;                      // 0: none
    std::array<bool, 2> ClipAudioEnded{false, false};  // song, clip
    std::array<bool, 2> ClipAudioActive{true, true};   // song, clip
    std::array<int, 2> ClipAudioVolumes{50, 100};      // music, clip; 128 = 100 %
};

// A span in which the music pauses for one item with AudioPaused.
struct PausedSpan {
    int64_t AudioPausedBeginTime = -1;  // -1: not set
    int64_t AudioPausedEndTime = 0;
};

// What the export needs to know about the two lists, rebuilt just before each
// export by GetPictruePara and GetMusicPara. Times are microseconds.
struct ExportSummary {
    int64_t AudioDuration = 0;  // all songs
    int64_t VideoDuration = 0;  // PictureDelay + TransitionDelay of all items
    int64_t VDuration = 0;      // the same over clips only
    // Reference size for an automatic output size: the first landscape item,
    // else the last item.
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t OrgImageWidth = 0;
    int32_t OrgImageHeight = 0;
    // VideoFrameRate of the first clip, 0 without clips; the export start sets
    // it to the profile's rate when it is 0.
    int32_t InputFrameRate = 0;
    int32_t AddVideoCount = 0;  // clips in the picture list
    bool HasClipAudio = false;  // some clip has isVideo, hasAudio and keepAudio

    std::vector<ClipAudioEntry> ClipAudio;  // one per clip with kept sound
    int ClipAudioSlot = -1;                 // frame producer's counter
    int ClipAudioIndex = 0;                 // audio read's counter
    std::vector<PausedSpan> PausedSpans;    // one per item with AudioPaused
    int PausedSpanSlot = -1;
    int PausedSpanIndex = 0;

    int ClipAudioCount() const { return int(ClipAudio.size()); }
    int PausedSpanCount() const { return int(PausedSpans.size()); }

    // Drops the clip-audio decoders and empties the schedule and the spans.
    void FreeDecoders();
};

// Song part of the rebuild: AudioDuration, and in the table each song's file
// (column 8) and lyrics style (column 13), then "END" in the row after the
// last song. Rows below that keep what an earlier, longer rebuild left; readers
// stop at "END". Returns the number of songs.
int GetMusicPara(const MyRecList& songs, PicPram& table, ExportSummary& summary);

// Picture part of the rebuild: durations, reference size, first clip rate, and
// a fresh clip-audio schedule (decoders from makeDecoder, which may give null
// in tests) and paused spans. Returns the number of items.
int GetPictruePara(const MyRecList& pictures, ExportSummary& summary, const AudioDecoderFactory& makeDecoder);

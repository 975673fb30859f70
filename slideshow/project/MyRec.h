#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// A 32-bit boolean as the item files and the export keep it: true is stored as
// -1, and any non-zero value counts as true.
class Flag32 {
public:
    constexpr Flag32() = default;
    constexpr Flag32(bool on) : value_(on ? -1 : 0) {}
    Flag32(int) = delete;  // say true/false, or fromRaw() for stored values
    static constexpr Flag32 fromRaw(int32_t raw) {
        Flag32 f;
        f.value_ = raw;
        return f;
    }
    constexpr int32_t raw() const { return value_; }
    constexpr operator bool() const { return value_ != 0; }

private:
    int32_t value_ = 0;
};

// Kind of list node; only vtNone (pictures and clips) and vtButton (songs) occur.
enum TMyValueType : uint8_t { vtNone, vtButton, vtString, vtPickString, vtNumber, vtPickNumber, vtMemo, vtDate };

// One entry of the picture-and-clip list or of the song list. Times are
// microseconds. A new record is all zeros and empty strings.
struct TMyRec {
    TMyValueType ValueType = vtNone;
    QString Text;                   // file name without folder, as listed
    int32_t ImageIndex = 0;         // 4 picture or clip, 1 song
    QString Id;                     // "Pictrues"N or "Musics"N; names the edit result file
    QString OriginalImageFileName;  // the file as the user added it
    QString ImageFileName;          // what is rendered: the file or its edit result
    int64_t PictureDelay = 0;       // display time; a clip's duration
    int64_t TransitionDelay = 0;    // transition into this item
    int32_t TransitionID = 0;       // 1..176
    uint8_t PushPullLen = 0;        // 0 static, 1 pull, 2 push, 3 pan
    uint8_t LenDirection = 0;       // push/pull 0..8, pan 1..8
    Flag32 isVideo;
    Flag32 hasAudio;
    Flag32 keepAudio;
    int32_t VideoFrameRate = 0;     // whole frames per second
    int32_t Volume = 0;             // percent, the clip's own sound
    int32_t Volume0 = 0;            // percent, the music while the clip plays
    double AspectRatio = 0.0;       // display width / height
    QString LrcFrameWidth;          // frame width the lyrics style was made for
    Flag32 AudioPaused;
    int32_t ImageSizeW = 0;
    int32_t ImageSizeH = 0;
    int64_t MusicDuration = 0;
    QString ImageFormat;
    QString MusicFormat;            // codec name of the first audio stream
    QString LrcFileName;            // LRC, KSC or AKS; empty when none
    int64_t LrcDelayTime = 0;
    QString LrcTextProperty;        // lyrics style string
    Flag32 hasAddText;
    QString AddTexts;
    QString AddImages;
    Flag32 hasAddImage;
    QString AddEdgeImage;           // frame picture (PNG)
    Flag32 EnableEdge;
    Flag32 FlipHorizontal;
    Flag32 FlipVertical;
    int32_t Rotate = 0;             // 0, 90, 180, 270 clockwise
    Flag32 beEdited;

    // Flags compare by truth, not by their stored value.
    bool operator==(const TMyRec&) const = default;
};

using PMyRec = TMyRec*;

// The records of one list in list order. A record keeps its address from its
// creation until it is removed or the list is cleared, so dialogs and workers
// may hold a PMyRec meanwhile.
class MyRecList {
public:
    int count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    // Null when index is out of range.
    PMyRec at(int index) const;
    // -1 when rec is not in this list.
    int indexOf(const TMyRec* rec) const;

    // A new zero-filled record at the end.
    PMyRec append();
    bool remove(int index);
    void clear() { items_.clear(); }
    // Takes the record at from out and puts it at position to (counted after
    // the removal); both must be positions of the list.
    bool move(int from, int to);

private:
    std::vector<std::unique_ptr<TMyRec>> items_;
};

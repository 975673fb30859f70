#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/encoder/EncoderTypes.h"
#include "platform/media/MediaFault.h"
#include "slideshow/lyrics/LyricHooks.h"

class AudioDecoder;
class PicPram;
struct ExportSummary;
struct TMyRec;

// The audio of an export: songs in order, the kept sound of clips mixed in,
// pauses of the music, the sound of a video opening or closing. Everything is
// 44100 Hz, 2 channels, signed 16-bit little-endian, interleaved.

// A decoded sound as the audio read uses it: a decoder that hands out its
// current block and decodes the next one only when that is used up.
class ExportAudioSource {
public:
    virtual ~ExportAudioSource() = default;
    virtual bool open(const QString& path) = 0;
    virtual void close() = 0;
    virtual QString fileName() const = 0;
    // Copies up to maxBytes of the current block; 0 at the end, negative on failure.
    virtual int read(uint8_t* buffer, int maxBytes) = 0;
    // How many bytes the next read can give (at most maxBytes), decoding a block
    // when none is pending; nothing is consumed. 0 at the end, negative on failure.
    virtual int available(int maxBytes) = 0;
    virtual bool seekToStart() = 0;
    virtual QString lastError() const = 0;
    // Why the last open or read failed.
    virtual MediaFault fault() const { return MediaFault::Damaged; }
};

// The platform's decoder behind that interface.
class DecoderAudioSource final : public ExportAudioSource {
public:
    explicit DecoderAudioSource(std::shared_ptr<AudioDecoder> decoder);
    // A decoder owned by someone else (the main window's song decoder), which must outlive this.
    static std::shared_ptr<DecoderAudioSource> borrow(AudioDecoder& decoder);

    bool open(const QString& path) override;
    void close() override;
    QString fileName() const override;
    int read(uint8_t* buffer, int maxBytes) override;
    int available(int maxBytes) override;
    bool seekToStart() override;
    QString lastError() const override;
    MediaFault fault() const override;

private:
    std::shared_ptr<AudioDecoder> decoder_;
};

using ExportAudioSourceFactory = std::function<std::shared_ptr<ExportAudioSource>()>;

// One clip of the picture list whose sound is kept.
struct ScheduledClipAudio {
    std::shared_ptr<ExportAudioSource> decoder;
    int64_t BeginDecodeTime = -1;  // output time of the clip's first frame; -1 not started or closed
    int64_t EndDecodeTime = 0;     // 0: none
    enum { Song = 0, Clip = 1 };
    std::array<bool, 2> ClipAudioActive{true, true};
    std::array<bool, 2> ClipAudioEnded{false, false};
    std::array<int, 2> ClipAudioVolumes{50, 100};  // music, clip; 128 is unity gain
};

// The time in which the music pauses for an item with AudioPaused.
struct ScheduledPause {
    int64_t AudioPausedBeginTime = -1;  // -1: not set
    int64_t AudioPausedEndTime = 0;
};

// The clip-audio schedule and the paused-music spans. The frame producer (main
// thread) starts entries, the audio read (encoder worker) closes them; both
// hold mutex while they touch anything here, entry decoders included. Entries
// are rings: the producer's slot and the audio read's index run on, an entry
// is counter mod count.
class ExportSchedule {
public:
    mutable std::mutex mutex;

    std::vector<ScheduledClipAudio> ClipAudio;
    int ClipAudioSlot = -1;  // producer
    int ClipAudioIndex = 0;  // audio read
    std::vector<ScheduledPause> PausedSpans;
    int PausedSpanSlot = -1;
    int PausedSpanIndex = 0;

    int ClipAudioCount() const { return int(ClipAudio.size()); }
    int PausedSpanCount() const { return int(PausedSpans.size()); }

    // counter mod count, or -1 when there is no entry for it.
    static int ringEntry(int counter, int count);

    // The schedule of a rebuilt (and possibly primed) summary; each clip entry
    // gets a source over the summary's decoder, shared with it.
    static std::shared_ptr<ExportSchedule> fromSummary(const ExportSummary& summary);

    // Producer side; the caller holds mutex.
    // A clip with kept sound becomes the current item: the next entry is
    // opened on its file with both sources active and its volumes.
    void startClipAudio(const TMyRec& clip);
    // The current entry's span, unless it has one: [TS, TS + length].
    void beginClipAudio(int64_t TS, int64_t length);
    void beginPausedSpan(int64_t TS, int64_t length);
    // What the export start does for the item that opens the list: its clip
    // sound gets the first entry, its paused span starts at 0. Takes the lock.
    void primeFirstItem(const TMyRec& first);

    // Audio side; the caller holds mutex.
    void closeClipAudio(ScheduledClipAudio& entry);
    void closePausedSpan(ScheduledPause& span);
};

// FFmpeg's end-of-file code, one of the two ways the audio read ends its input.
constexpr int AudioEndOfFile = -541478725;

// Adds the 16-bit samples of source, times volume / 128 (truncated toward
// zero), to those of packet, saturating; bytes / 2 samples. Volume is taken
// as 0..255; 0 adds nothing.
void MixAudioS16(const uint8_t* source, uint8_t* packet, int bytes, int volume);

// What the export start decided for the audio. Times are microseconds.
struct ExportAudioSetup {
    int MusicCount = 0;
    QStringList SongFiles;  // one per song, in order
    QStringList LrcStyles;  // the lyrics style string of each song
    bool LoopMusic = false;
    int64_t FOutputDuration = 0;  // D: the body of the video; 0 or less: no limit

    bool HeaderEnabled = false;
    int HeaderMode = 0;  // 0 picture, 1 video
    QString HeaderFileName;
    int64_t HeaderDuration = 0;    // H, 0 when the opening is off
    int64_t HeaderMusicShift = 0;  // S
    bool HeaderMute = false;

    bool TrailerEnabled = false;
    int TrailerMode = 0;
    QString TrailerFileName;
    int64_t TrailerDuration = 0;  // T
    bool TrailerMute = false;

    // Song rows 0 .. musicCount - 1 of the table (files and lyrics styles).
    void takeSongs(const PicPram& table, int musicCount);
};

struct ExportAudioServices {
    // The song decoder with the first song open (the encoder job opened it); null without songs.
    std::shared_ptr<ExportAudioSource> song;
    // Decoders for the opening and closing sound; empty: the platform's decoder.
    ExportAudioSourceFactory makeSource;
    LyricHooks* lyrics = nullptr;  // null: no lyrics
    // Both are called on the encoder's worker, without any lock held; they must
    // not wait for the main thread (post to it instead).
    std::function<void(const QString&)> log;        // the log memo
    std::function<void(const QString&)> showError;  // an error box with the application title (a song that
                                                    // stops decoding: SongUnreadableText)
};

// The wave input of the export: WIAReadWaveData is asked for one packet at a
// time on the encoder's worker thread.
class ExportAudio final : public encoder::WaveSource {
public:
    ExportAudio(ExportAudioSetup setup, std::shared_ptr<ExportSchedule> schedule, ExportAudioServices services);
    ~ExportAudio() override;

    // Fills data (room for frameSize bytes) with the packet that starts at
    // output time ts; returns the bytes given (1 .. frameSize), or -1 or
    // AudioEndOfFile to end the input.
    int WIAReadWaveData(uint8_t* data, int frameSize, int64_t ts);
    // The encoder closes the input: the song decoder closes.
    void WIAReadClose();

    // FBuffer holds at least size bytes afterwards; it never shrinks.
    void EnsureAudioBuffer(int size);
    int bufferSize() const { return FBufSize; }

    // Read by the output hook on the same worker and by the main thread.
    int MusicIndex() const { return musicIndex_.load(); }

    int readWave(uint8_t* data, const encoder::WavePacketInfo& info) override;
    void closeWave() override { WIAReadClose(); }

private:
    struct Deferred;
    int withSongs(uint8_t* data, int frameSize, int64_t ts, std::unique_lock<std::mutex>& lock, Deferred& out);
    int withoutSongs(uint8_t* data, int frameSize, int64_t ts);
    int mixClip(uint8_t* data, int frameSize, int64_t ts, int entry, std::unique_lock<std::mutex>& lock,
                Deferred& out);
    int nextSong(int64_t ts);
    bool inOpening(int64_t ts) const;
    bool inClosing(int64_t ts) const;
    int segmentSound(ExportAudioSource* source, uint8_t* data, int frameSize);

    ExportAudioSetup setup_;
    std::shared_ptr<ExportSchedule> schedule_;
    ExportAudioServices services_;
    std::shared_ptr<ExportAudioSource> headerAudio_;
    std::shared_ptr<ExportAudioSource> trailerAudio_;
    std::unique_ptr<uint8_t[]> FBuffer;
    int FBufSize = 0;
    bool musicOver_ = false;  // the last song has ended and nothing loops
    std::atomic<int> musicIndex_{0};
};

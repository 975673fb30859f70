#pragma once
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "slideshow/lyrics/LrcLyrics.h"
#include "slideshow/lyrics/LyricTables.h"

// What the audio read asks of the lyrics when the song changes. This base does
// nothing (an export without lyrics); ExportLyrics below does the work. The
// hooks are called on the encoder's worker thread and must not wait for the
// main thread.
class LyricHooks {
public:
    virtual ~LyricHooks() = default;

    // Rebuilds the karaoke tables for song row songIndex.
    virtual void LoadKscFile(int songIndex) { (void)songIndex; }
    // Rebuilds the LRC line table for song row songIndex.
    virtual void SetLRC(int songIndex) { (void)songIndex; }
    // Applies a song's lyrics style string.
    virtual void SetLrcProperty(const QString& style) { (void)style; }
    // The only song starts over: karaoke line positions and the LRC line index go back to 0.
    virtual void ResetLyricPositions() {}
    // A song starts (or the only one starts over) at output time at, its
    // lyric clock at songStartTime; the calls that follow belong to it.
    virtual void SongStarts(int64_t at, int64_t songStartTime) {
        (void)at;
        (void)songStartTime;
    }
};

// The hooks of an export: each song change rebuilds the shared tables from
// the songs' lyrics files. songs are copies taken at the export start.
//
// The audio read meets a song's start before the frame of that moment is
// drawn (at a song that ends on a frame's time, that frame is still to come),
// so a change announced by SongStarts is held, with the calls that follow it,
// until the output hook asks for the clock of a frame at or after its time.
// Calls without a change pending are carried out at once.
class ExportLyrics final : public LyricHooks {
public:
    ExportLyrics(std::shared_ptr<LyricState> state, std::vector<LyricSong> songs);

    void LoadKscFile(int songIndex) override;
    void SetLRC(int songIndex) override;
    // A style string that does not read leaves the current style as it is.
    void SetLrcProperty(const QString& style) override;
    void ResetLyricPositions() override;
    void SongStarts(int64_t at, int64_t songStartTime) override;

    // Carries out the changes due at output time pts, in order, and gives the
    // lyric clock's start for that frame (0 before any change).
    int64_t songStartAt(int64_t pts);

    const std::shared_ptr<LyricState>& state() const { return state_; }

private:
    struct Change {
        int64_t at = 0;
        int64_t songStartTime = 0;
        std::vector<std::function<void()>> calls;
    };
    // Holds call for the change pending last, or carries it out when none is.
    void carryOut(std::function<void()> call);

    std::shared_ptr<LyricState> state_;
    std::vector<LyricSong> songs_;
    std::mutex changesMutex_;
    std::deque<Change> pending_;
    int64_t songStartTime_ = 0;
};

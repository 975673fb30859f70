#pragma once
#include <QString>

#include <memory>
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
};

// The hooks of an export: each song change rebuilds the shared tables from
// the songs' lyrics files. songs are copies taken at the export start.
class ExportLyrics final : public LyricHooks {
public:
    ExportLyrics(std::shared_ptr<LyricState> state, std::vector<LyricSong> songs);

    void LoadKscFile(int songIndex) override;
    void SetLRC(int songIndex) override;
    // A style string that does not read leaves the current style as it is.
    void SetLrcProperty(const QString& style) override;
    void ResetLyricPositions() override;

    const std::shared_ptr<LyricState>& state() const { return state_; }

private:
    std::shared_ptr<LyricState> state_;
    std::vector<LyricSong> songs_;
};

#pragma once
#include <QString>

// What the audio read asks of the lyrics when the song changes. The lyric
// tables themselves are built elsewhere; until then every hook does nothing.
// The hooks are called on the encoder's worker thread and must not wait for
// the main thread.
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

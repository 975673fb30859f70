#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <vector>

#include "slideshow/project/Settings.h"  // LrcStyle, KscStyle

// The lyrics of the song being exported, as the output hook draws them. The
// audio read rebuilds them at every song change on the encoder's worker; the
// output hook reads them on the same worker and the lyrics dialog's preview on
// the main thread. Whoever touches a LyricState holds its mutex; the loaders
// build a whole table without the lock and swap it in under it.

// Timed LRC lines. Times are microseconds on the song's time line (0 = the
// song's start), ascending; an empty text ends the display of the line before.
struct LrcLineTable {
    std::vector<int64_t> LrcTimes;
    QStringList LrcTexts;
    int LrcCount = 0;
    int LrcIndex = 0;  // the line shown now; the output hook moves it on

    void clear() {
        LrcTimes.clear();
        LrcTexts.clear();
        LrcCount = 0;
        LrcIndex = 0;
    }
};

// The karaoke tables: each list runs parallel to its times (microseconds on
// the song's time line, ascending).
struct KaraokeTables {
    // "●●●●●" .. "●", then an empty entry where the marks end.
    QStringList CountdownList;
    std::vector<int64_t> CountdownTimes;
    // Whole line texts of script lines 0, 2, 4 ...; empty clears the track.
    QStringList UpperLineList;
    std::vector<int64_t> UpperLineTimes;
    // The same for script lines 1, 3, 5 ...
    QStringList LowerLineList;
    std::vector<int64_t> LowerLineTimes;
    // Track digit ("0" upper, "1" lower) + the line's text up to the end of
    // the unit starting at that time; the digit alone at the line's end.
    QStringList SungTextList;
    std::vector<int64_t> SungTextTimes;

    // When the first script line is sung, every shift applied; its tracks show
    // earlier, during the lead-in. 0 without lines.
    int64_t FirstLineTime = 0;

    // Scan positions of the output hook's lookup.
    int CountdownIndex = 0;
    int UpperLineIndex = 0;
    int LowerLineIndex = 0;
    int SungTextIndex = 0;

    void resetPositions() { CountdownIndex = UpperLineIndex = LowerLineIndex = SungTextIndex = 0; }
    void clear() {
        CountdownList.clear();
        CountdownTimes.clear();
        UpperLineList.clear();
        UpperLineTimes.clear();
        LowerLineList.clear();
        LowerLineTimes.clear();
        SungTextList.clear();
        SungTextTimes.clear();
        FirstLineTime = 0;
        resetPositions();
    }
    bool empty() const {
        return CountdownList.isEmpty() && UpperLineList.isEmpty() && LowerLineList.isEmpty() &&
               SungTextList.isEmpty();
    }
};

// The current song's drawing style: filled from [LRC] and [KSC] of the
// settings at start, then from each song's lyrics style string.
struct LyricStyleSettings {
    LrcStyle Lrc;
    KscStyle Ksc;
};

struct WipeRectangle {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// How far the sung colour has advanced over the current karaoke line.
struct KaraokeWipeState {
    double LastSungWidth = 1.0;
    double PrevSungWidth = 1.0;
    double WipeAdvance = 0.0;
    WipeRectangle WipeRect;  // written by the karaoke frame drawing, read by the output hook
};

// Everything the audio read and the output hook share about lyrics.
struct LyricState {
    mutable std::mutex mutex;
    LrcLineTable lines;
    KaraokeTables karaoke;
    LyricStyleSettings style;
    KaraokeWipeState wipe;
};

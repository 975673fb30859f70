#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The karaoke script line, as both programs read it:
//   karaoke.add('<start>', '<end>', '<units>', '<durations>');
// One rule decides which lines of a script are lyric lines, so the video and
// the lyrics program's import take the same lines from the same file.

// A line with more units is not a lyric line.
constexpr int MaxKaraokeUnits = 512;
// Nor is a longer one (characters).
constexpr int MaxKaraokeLineLength = 4096;

struct KaraokeLine {
    std::int64_t start = 0;  // microseconds
    std::int64_t end = 0;
    QString text;            // the units as written, brackets included
    QStringList durations;   // milliseconds per unit, as written; empty when the line has none
};

// Why a line calling the script is no lyric line.
enum class KaraokeLineFault {
    None,
    Shape,           // another shape, too many units or too long a line
    Time,            // a time that does not read, or a start before the song
    EndBeforeStart,
    StartBeforeLast,  // a start before the start of the line taken before it
};

// The line taken apart, or nothing when it is no lyric line: another shape
// (fields parted by exactly "', '", closed by "');"), a time that does not
// read (any form of an LRC time tag), a start before the song, an end before
// the start, a start before previousStart (the start of the line taken
// before it: a script runs forward), too many units or too long a line. A text
// holding "', '" runs to the last separator. fault, when given, gets why.
std::optional<KaraokeLine> ReadKaraokeLine(const QString& line, std::optional<std::int64_t> previousStart = {},
                                           KaraokeLineFault* fault = nullptr);

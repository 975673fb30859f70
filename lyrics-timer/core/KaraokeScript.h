#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "lyrics-timer/core/TimingGrids.h"

// The karaoke script line:
//   karaoke.add('<start>', '<end>', '<units>', '<durations>');
// with millisecond time texts, the units concatenated (bracketed where the
// reader needs it) and one duration in milliseconds per unit.

inline const QString KscMarker = QStringLiteral("karaoke.add");

// A unit is written in brackets when it holds a space, or when its text in the
// code page holds no double-byte character; a lone double-byte character stays
// bare (the readers take a bare character as one unit).
bool UnitNeedsBrackets(const QString& unit, int codePage);

// units.size() + 1 times: the start of every unit and the end of the last.
// Throws TimeConversionError on fewer times than that.
QString ComposeKscLine(const QStringList& units, const std::vector<std::int64_t>& times,
                       int codePage);

struct ScriptFields {
    QString start;
    QString end;
    QString text;       // as written, brackets included
    QString durations;
};

// Splits a script line at its "', '" separators. Accepts both time forms and a
// text holding "'," (the text runs to the last separator). Nothing when the line
// holds no "karaoke.add('" or too few fields.
std::optional<ScriptFields> SplitScriptLine(const QString& line);

// Every "[" and "]" removed.
QString RemoveBrackets(const QString& text);

struct TimeSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// The karaoke LRC and SRT times: every start half a second earlier but not
// before the previous moved end (or 0); every end moved into the gap to the
// next line (half of a gap up to one second, else half a second) and the last
// one 3 seconds later.
std::vector<TimeSpan> MoveScriptTimes(const std::vector<TimeSpan>& script);

// The finished script from the grids: karaoke script lines, or in line mode
// "[start]line", "[end mark]" where one is set and "[end]" for the last line.
// Nothing when a stamp is empty or unreadable, when a line starts before the
// line above it (line mode), when an end mark lies outside its line's start and
// the next line's start (line mode), or when a stamp lies before the one before
// it (karaoke mode, across lines).
std::optional<QStringList> ComposeScript(const TimingGrids& grids, std::uint8_t lrcMode, int codePage);

#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The time tags of LRC files, read and written alike by both programs.

// Microseconds from the text between the brackets of a time tag: m:ss with
// minutes of any count (75:12.34), or the older hour form h:mm:ss, either with
// an optional fraction after ".", read as a decimal fraction of a second (.5 is
// 500 ms, .05 is 50 ms, .005 is 5 ms) to the millisecond; digits past the
// third are ignored. A leading "-" gives a negative time, which callers drop.
// Anything else (a bare number, blanks, letters, a missing field) reads as
// nothing. The result is bounded at 99 hours either way.
std::optional<std::int64_t> ReadLrcTimeTag(QStringView inner);

// The text of an LRC line without the word times of extended LRC files
// ("<00:29.326>word"), which are timing, not lyrics. A tag between two blanks
// takes one of them with it, and a tag at the start or the end of the text the
// blanks between it and that end.
QString RemoveWordTimeTags(QStringView text);


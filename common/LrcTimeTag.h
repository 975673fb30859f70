#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The time tags of LRC files, read and written alike by both programs.

// Microseconds from the text between the brackets of a time tag: m:ss with
// minutes of any count (75:12.34), or the older hour form h:mm:ss, either with
// an optional fraction after ".". Two fraction digits are hundredths; one or
// three are milliseconds as written; digits past the third are ignored. A
// leading "-" gives a negative time, which callers drop. Anything else (a bare
// number, blanks, letters, a missing field) reads as nothing. The result is
// bounded at 99 hours either way.
std::optional<std::int64_t> ReadLrcTimeTag(QStringView inner);


/*
 * Builds and takes apart karaoke script lines, and turns the timing grids into a finished script.
 * ComposeScript walks the grid rows until an end row and checks that the time order holds. In
 * karaoke mode it passes each row's units and stamps to ComposeKscLine, which asks
 * UnitNeedsBrackets about every unit. In line mode it writes "[time]text" lines, an end-mark line
 * where one is set, and a closing time. SplitScriptLine and RemoveBrackets read these lines back,
 * and MoveScriptTimes shifts their spans for the LRC and SRT outputs.
 */
#include "lyrics-timer/core/KaraokeScript.h"

#include "lyrics-timer/core/TimeText.h"

bool UnitNeedsBrackets(const QString& unit, int codePage)
{
    if (unit.contains(QLatin1Char(' ')))
        return true;
    // The space test comes first and wins. Otherwise a single lead byte anywhere in the unit's
    // code-page form leaves it bare, even when its other characters are single-byte.
    const AnsiLine ansi = MakeAnsiLine(unit, codePage);
    for (bool lead : ansi.leadByte)
        if (lead)
            return false;
    return true;
}

QString ComposeKscLine(const QStringList& units, const std::vector<std::int64_t>& times, int codePage)
{
    // Empty units also throw, and any times beyond units.size() + 1 are ignored.
    if (times.size() < std::size_t(units.size()) + 1 || units.isEmpty())
        throw TimeConversionError(QString());
    QString text;
    QStringList durations;
    for (qsizetype i = 0; i < units.size(); ++i) {
        text += UnitNeedsBrackets(units[i], codePage) ? QLatin1Char('[') + units[i] + QLatin1Char(']')
                                                       : units[i];
        // Each duration is the gap between consecutive stamps divided by 1000 and truncated:
        // stamps 0, 1500000 and 2400000 give "1500,900".
        durations << QString::number((times[i + 1] - times[i]) / 1000);
    }
    return QStringLiteral("karaoke.add('%1', '%2', '%3', '%4');")
        .arg(FormatTimeText(TimeTextMilliseconds, times.front()),
             FormatTimeText(TimeTextMilliseconds, times[units.size()]), text, durations.join(QLatin1Char(',')));
}

std::optional<ScriptFields> SplitScriptLine(const QString& line)
{
    static const QString open = QStringLiteral("karaoke.add('");
    static const QString sep = QStringLiteral("', '");
    // Anything before "karaoke.add('" is ignored, and the first two separators bound the start and
    // end fields.
    const qsizetype at = line.indexOf(open);
    if (at < 0)
        return std::nullopt;
    const qsizetype s0 = at + open.size();
    const qsizetype s1 = line.indexOf(sep, s0);
    if (s1 < 0)
        return std::nullopt;
    const qsizetype s2 = line.indexOf(sep, s1 + sep.size());
    if (s2 < 0)
        return std::nullopt;
    ScriptFields f;
    f.start = line.mid(s0, s1 - s0);
    f.end = line.mid(s1 + sep.size(), s2 - s1 - sep.size());
    const qsizetype textStart = s2 + sep.size();
    const qsizetype s3 = line.lastIndexOf(sep);
    // When the line has only two separators, the last one is s2 itself, which lies before
    // textStart, so the line is read as having no durations.
    if (s3 >= textStart) {
        f.text = line.mid(textStart, s3 - textStart);
        const qsizetype d0 = s3 + sep.size();
        const qsizetype d1 = line.indexOf(QLatin1Char('\''), d0);
        // The durations end at the next quote, or run to the end of the line when there is none.
        f.durations = d1 < 0 ? line.mid(d0) : line.mid(d0, d1 - d0);
    } else {
        // A line without durations: the text runs to its closing quote.
        const qsizetype close = line.lastIndexOf(QLatin1Char('\''));
        f.text = close >= textStart ? line.mid(textStart, close - textStart) : line.mid(textStart);
    }
    return f;
}

QString RemoveBrackets(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char('['));
    t.remove(QLatin1Char(']'));
    return t;
}

std::vector<TimeSpan> MoveScriptTimes(const std::vector<TimeSpan>& script)
{
    std::vector<TimeSpan> moved;
    moved.reserve(script.size());
    // Starting previousEnd at 0 keeps the first start from going below zero. In microseconds,
    // spans [1000000, 3000000] and [3400000, 5000000] give a first start of 500000 and, with a gap
    // of 400000, a first end of 3200000. The second start, 2900000, is raised to 3200000, and the
    // second end is 8000000.
    std::int64_t previousEnd = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        TimeSpan m;
        m.start = SaturatingSub(script[i].start, 500000);
        if (m.start < previousEnd)
            m.start = previousEnd;
        if (i + 1 < script.size()) {
            const std::int64_t gap = SaturatingSub(script[i + 1].start, script[i].end);
            // When two lines overlap, the gap is negative and so at most one second; the end then
            // moves back by half the overlap.
            m.end = gap <= 1000000 ? SaturatingAdd(script[i].end, gap / 2) : SaturatingAdd(script[i].end, 500000);
        } else {
            m.end = SaturatingAdd(script[i].end, 3000000);
        }
        previousEnd = m.end;
        moved.push_back(m);
    }
    return moved;
}

std::optional<QStringList> ComposeScript(const TimingGrids& grids, std::uint8_t lrcMode, int codePage)
{
    const StringGrid& text = grids.LyricsStr;
    const StringGrid& time = grids.LyricsTimeStr;
    QStringList script;
    // A row ends the script when its first cell starts with EndRowMarker or when it lies past the
    // grid's last row.
    auto isEndRow = [&](int row) { return text.cell(0, row).startsWith(EndRowMarker) || row >= text.rowCount(); };
    if (lrcMode == KaraokeMode) {
        // Every stamp at or after the one before it, across lines too: a unit
        // stamped early (after Left went back) would give a negative length, and
        // a line ending after the next one starts would end inside that line.
        std::optional<std::int64_t> before;
        for (int r = 0; !isEndRow(r); ++r) {
            const int k = UnitCount(text, r);
            if (k <= 0)
                return std::nullopt;
            QStringList units;
            std::vector<std::int64_t> times;
            // Columns 1 to k+1 hold the k unit starts and the end of the last unit. A row with no
            // units rejects the whole script.
            for (int c = 1; c <= k + 1; ++c) {
                const auto t = TryParseTimeText(time.cell(c, r));
                if (!t || (before && *t < *before))
                    return std::nullopt;
                // before carries over from row to row, so a row's first stamp may equal the
                // previous row's last stamp but may not precede it.
                before = t;
                times.push_back(*t);
                if (c <= k)
                    units << UnitText(text, c, r);
            }
            script << ComposeKscLine(units, times, codePage);
        }
        return script;
    }
    std::optional<std::int64_t> previous;
    int r = 0;
    for (; !isEndRow(r); ++r) {
        const auto start = TryParseTimeText(time.cell(1, r));
        if (!start || (previous && *previous > *start))
            return std::nullopt;
        previous = start;
        // The time cell's text is copied exactly as written; it is only parsed to check the order.
        script << QLatin1Char('[') + time.cell(1, r) + QLatin1Char(']') + text.cell(1, r);
        const QString endMark = time.cell(2, r);
        if (!endMark.isEmpty()) {
            // An end mark belongs between its line's start and the next line's
            // start (the row after the last line holds the last line's end); one
            // left from an earlier run would clear another line.
            const auto end = TryParseTimeText(endMark);
            // For the last line, row r + 1 is the end row, whose first time column holds the final
            // time. If the next start cannot be read, the upper bound is not checked.
            const auto next = TryParseTimeText(time.cell(1, r + 1));
            if (!end || *end < *start || (next && *end > *next))
                return std::nullopt;
            script << QLatin1Char('[') + endMark + QLatin1Char(']');
        }
    }
    // After the loop, r is the end row. Its first time column is the last line's end, written as a
    // bare "[time]", and it must not come before the last start. An empty grid gives just this one
    // line.
    const auto last = TryParseTimeText(time.cell(1, r));
    if (!last || (previous && *previous > *last))
        return std::nullopt;
    script << QLatin1Char('[') + time.cell(1, r) + QLatin1Char(']');
    return script;
}

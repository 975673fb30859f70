/*
 * Takes one karaoke script line apart: it finds the opening call text, cuts the body at the last
 * "');", splits it on the separator, then checks the two times against each other and against the
 * start of the line taken before it. Every rejection goes through one lambda, which records the
 * fault when a pointer was given.
 */
#include "common/KaraokeLine.h"

#include "common/LrcTimeTag.h"

std::optional<KaraokeLine> ReadKaraokeLine(const QString& line, std::optional<std::int64_t> previousStart,
                                           KaraokeLineFault* fault) {
    static const QString open = QStringLiteral("karaoke.add('");
    static const QString separator = QStringLiteral("', '");
    const auto refuse = [fault](KaraokeLineFault why) -> std::optional<KaraokeLine> {
        if (fault) *fault = why;
        return std::nullopt;
    };
    // Cleared first, so a caller reusing one variable never sees the reason of an earlier line
    // after a success.
    if (fault) *fault = KaraokeLineFault::None;
    if (line.size() > MaxKaraokeLineLength) return refuse(KaraokeLineFault::Shape);
    const qsizetype at = line.indexOf(open);
    if (at < 0) return refuse(KaraokeLineFault::Shape);
    QString body = line.mid(at + open.size());
    // The last close is taken, so a text that itself holds "');" still reaches the real end of the
    // call.
    const qsizetype close = body.lastIndexOf(QLatin1String("');"));
    if (close < 0) return refuse(KaraokeLineFault::Shape);
    body.truncate(close);
    QStringList fields = body.split(separator);
    if (fields.size() < 3) return refuse(KaraokeLineFault::Shape);
    // A line whose times do not read, lie before the song or run backwards
    // cannot be placed.
    const std::optional<std::int64_t> start = ReadLrcTimeTag(fields[0]);
    const std::optional<std::int64_t> end = ReadLrcTimeTag(fields[1]);
    if (!start || !end || *start < 0) return refuse(KaraokeLineFault::Time);
    if (*end < *start) return refuse(KaraokeLineFault::EndBeforeStart);
    if (previousStart && *start < *previousStart) return refuse(KaraokeLineFault::StartBeforeLast);
    KaraokeLine k;
    k.start = *start;
    k.end = *end;
    // With exactly three fields the line has no durations and the third field is the whole text.
    if (fields.size() == 3) {
        k.text = fields[2];
    } else {
        // Example: fields "a", "b", "x", "y", "100,200" give durations "100" and "200" and the
        // text "x', 'y", the middle fields joined back with the separator.
        const QString durations = fields.takeLast();
        k.text = fields.mid(2).join(separator);
        if (!durations.isEmpty()) k.durations = durations.split(QLatin1Char(','));
    }
    if (k.durations.size() > MaxKaraokeUnits) return refuse(KaraokeLineFault::Shape);
    return k;
}

#include "common/KaraokeLine.h"

#include "common/LrcTimeTag.h"

std::optional<KaraokeLine> ReadKaraokeLine(const QString& line, std::optional<std::int64_t> previousStart) {
    static const QString open = QStringLiteral("karaoke.add('");
    static const QString separator = QStringLiteral("', '");
    if (line.size() > MaxKaraokeLineLength) return std::nullopt;
    const qsizetype at = line.indexOf(open);
    if (at < 0) return std::nullopt;
    QString body = line.mid(at + open.size());
    const qsizetype close = body.lastIndexOf(QLatin1String("');"));
    if (close < 0) return std::nullopt;
    body.truncate(close);
    QStringList fields = body.split(separator);
    if (fields.size() < 3) return std::nullopt;
    // A line whose times do not read, lie before the song or run backwards
    // cannot be placed.
    const std::optional<std::int64_t> start = ReadLrcTimeTag(fields[0]);
    const std::optional<std::int64_t> end = ReadLrcTimeTag(fields[1]);
    if (!start || !end || *start < 0 || *end < *start) return std::nullopt;
    if (previousStart && *start < *previousStart) return std::nullopt;
    KaraokeLine k;
    k.start = *start;
    k.end = *end;
    if (fields.size() == 3) {
        k.text = fields[2];
    } else {
        const QString durations = fields.takeLast();
        k.text = fields.mid(2).join(separator);
        if (!durations.isEmpty()) k.durations = durations.split(QLatin1Char(','));
    }
    if (k.durations.size() > MaxKaraokeUnits) return std::nullopt;
    return k;
}

#include "common/LrcTimeTag.h"

#include <algorithm>

namespace {

constexpr std::int64_t Second = 1000000;
constexpr std::int64_t Bound = std::int64_t(99) * 3600 * Second;
// The longest text a tag that reads can hold: a sign, 9 minute digits (or 6
// hour digits and 2 minute digits with their colon), the colon, 2 second
// digits, the dot and 9 fraction digits.
constexpr qsizetype MaxTagText = 1 + 9 + 1 + 2 + 1 + 9;

// Digits only, at least one and at most maxDigits; no sign, no blanks.
std::optional<std::int64_t> digits(QStringView s, qsizetype maxDigits) {
    if (s.isEmpty() || s.size() > maxDigits) return std::nullopt;
    std::int64_t v = 0;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

}  // namespace

std::optional<std::int64_t> ReadLrcTimeTag(QStringView inner) {
    const bool negative = inner.startsWith(QLatin1Char('-'));
    if (negative) inner = inner.mid(1);

    QStringView clock = inner;
    std::int64_t fractionUs = 0;
    if (const qsizetype dot = inner.indexOf(QLatin1Char('.')); dot >= 0) {
        clock = inner.left(dot);
        const QStringView all = inner.mid(dot + 1);
        // Long fractions are accepted, but only so long.
        if (!digits(all, 9)) return std::nullopt;
        const QStringView fraction = all.left(3);
        std::int64_t f = *digits(fraction, 3);
        for (qsizetype n = fraction.size(); n < 3; ++n) f *= 10;
        fractionUs = f * 1000;
    }

    const qsizetype first = clock.indexOf(QLatin1Char(':'));
    if (first < 0) return std::nullopt;
    const qsizetype second = clock.indexOf(QLatin1Char(':'), first + 1);
    std::optional<std::int64_t> hours = 0, minutes, seconds;
    // Field widths are capped so that the sum below cannot overflow; the bound
    // takes care of the size of the result.
    if (second < 0) {
        minutes = digits(clock.left(first), 9);
        seconds = digits(clock.mid(first + 1), 2);
    } else {
        hours = digits(clock.left(first), 6);
        minutes = digits(clock.mid(first + 1, second - first - 1), 2);
        seconds = digits(clock.mid(second + 1), 2);
    }
    if (!hours || !minutes || !seconds) return std::nullopt;
    const std::int64_t t =
        std::min((*hours * 3600 + *minutes * 60 + *seconds) * Second + fractionUs, Bound);
    return negative ? -t : t;
}


QString RemoveWordTimeTags(QStringView text) {
    // Past the last character that is no blank, only blanks follow.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) --end;
    QString out;
    out.reserve(text.size());
    bool words = false;  // out holds more than blanks
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('<')) {
            // Looked for only as far as a tag reaches: a long line of '<' must
            // not be searched to its end once for each of them.
            const qsizetype close = text.mid(i + 1, MaxTagText + 1).indexOf(QLatin1Char('>')) + i + 1;
            if (close > i && ReadLrcTimeTag(text.mid(i + 1, close - i - 1))) {
                i = close + 1;
                if (!words) {
                    // The blanks that set the tag apart at the start go with it.
                    out.clear();
                    while (i < text.size() && text[i].isSpace()) ++i;
                } else if (i >= end) {
                    while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
                    i = text.size();
                } else if (out.back().isSpace() && text[i].isSpace()) {
                    ++i;
                }
                continue;
            }
        }
        words = words || !c.isSpace();
        out += c;
        ++i;
    }
    return out;
}

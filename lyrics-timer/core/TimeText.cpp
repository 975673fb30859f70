/*
 * Turns microsecond times into the time texts of lyrics files and player labels, and reads time
 * texts back. The formatters compute fields from the magnitude and put "-" before the text of a
 * negative time; formatPositive serves both the plain form and the LRC tag form. Both parsers
 * split a text into a main part and a fraction. combine then reads fixed two-character fields,
 * checks each multiplication and addition for overflow, and bounds the result with BoundReadTime.
 * The Try forms return nothing for an unreadable text, and the others throw TimeConversionError.
 */
#include "lyrics-timer/core/TimeText.h"

#include <cstdlib>

namespace {

// Microseconds per second, the unit every time here is counted in.
constexpr std::int64_t Second = 1000000;

QString two(std::int64_t v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }
QString three(std::int64_t v) { return QString::number(v).rightJustified(3, QLatin1Char('0')); }

// Magnitude as unsigned so the smallest value does not overflow.
std::uint64_t magnitude(std::int64_t t) { return t < 0 ? 0 - std::uint64_t(t) : std::uint64_t(t); }

// With hoursAsMinutes, minutes go on past 59 instead of an hour field.
QString formatPositive(std::uint8_t mode, std::uint64_t t, bool hoursAsMinutes = false)
{
    if (mode == TimeTextMilliseconds) {
        const std::uint64_t hours = hoursAsMinutes ? 0 : t / Second / 3600;
        const std::uint64_t minutes = hoursAsMinutes ? t / Second / 60 : (t / Second / 60) % 60;
        const std::uint64_t seconds = (t / Second) % 60;
        // Milliseconds are truncated, not rounded: 1,234,567 µs gives 234 ms.
        const std::uint64_t ms = (t % Second) * 1000 / Second;
        if (hours > 0)
            return two(hours) + ':' + two(minutes) + ':' + two(seconds) + '.' + three(ms);
        return two(minutes) + ':' + two(seconds) + '.' + three(ms);
    }
    // Above 994 ms the rounding would give 100: carry into the second instead.
    if ((t % Second) * 1000 / Second > 994)
        t += 5000;
    const std::uint64_t hours = hoursAsMinutes ? 0 : t / Second / 3600;
    const std::uint64_t minutes = hoursAsMinutes ? t / Second / 60 : (t / Second / 60) % 60;
    const std::uint64_t seconds = (t / Second) % 60;
    const std::uint64_t within = t % Second;
    std::uint64_t cs = within / 10000;
    const std::uint64_t rest = within % 10000;
    // Rounding is half to even. 125,000 µs within the second gives cs 12 and rest 5000, so it
    // stays 12. 135,000 µs gives cs 13, which is odd, so it becomes 14.
    if (rest > 5000 || (rest == 5000 && (cs & 1)))
        ++cs;
    if (hours > 0)
        return two(hours) + ':' + two(minutes) + ':' + two(seconds) + '.' + two(cs);
    return two(minutes) + ':' + two(seconds) + '.' + two(cs);
}

// A signed decimal 64-bit number, nothing else.
bool readInt(const QString& s, std::int64_t& out)
{
    // Checked first so that front() and back() below are never called on an empty string.
    if (s.isEmpty())
        return false;
    bool ok = false;
    out = s.toLongLong(&ok, 10);
    if (!ok)
        return false;
    // toLongLong accepts surrounding blanks; the time fields do not.
    return !s.front().isSpace() && !s.back().isSpace();
}

std::optional<std::int64_t> combine(const QString& main, const QString& fraction)
{
    std::int64_t h = 0, m = 0, s = 0, f = 0;
    // A main part shorter than six characters is read as mm:ss from positions 0 and 3, and a
    // longer one as hh:mm:ss from 0, 3 and 6. Only these two-character fields are read, so "1:02"
    // fails on "1:".
    if (main.size() < 6) {
        if (!readInt(main.mid(0, 2), m) || !readInt(main.mid(3, 2), s))
            return std::nullopt;
    } else {
        if (!readInt(main.mid(0, 2), h) || !readInt(main.mid(3, 2), m) || !readInt(main.mid(6, 2), s))
            return std::nullopt;
    }
    // The fraction is milliseconds. For "01:02.5" it arrives padded as "500". An empty fraction,
    // as in "01:02.", fails here.
    if (!readInt(fraction, f))
        return std::nullopt;
    std::int64_t whole = 0, frac = 0, result = 0;
    // For "01:02.5" this computes 62 × 1,000,000 + 500 × 1000 = 62,500,000 µs.
    if (__builtin_mul_overflow(h * 3600 + m * 60 + s, Second, &whole) ||
        __builtin_mul_overflow(f, std::int64_t(1000), &frac) ||
        __builtin_add_overflow(whole, frac, &result))
        return std::nullopt;
    // The bound still matters after the overflow checks: 99:59:59 and large bare millisecond
    // counts exceed 99 hours and are held at MaxFileTime.
    return BoundReadTime(result);
}

}  // namespace

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Addition can only overflow past the end that b's sign points to.
    return b > 0 ? INT64_MAX : INT64_MIN;
}

std::int64_t SaturatingSub(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    // Subtracting a negative b overflows upward, and subtracting a positive b overflows downward.
    return b < 0 ? INT64_MAX : INT64_MIN;
}

TimeConversionError::TimeConversionError(const QString& text)
    : std::runtime_error(QStringLiteral("'%1' is not a valid time").arg(text).toStdString())
{
}

QString FormatTimeText(std::uint8_t mode, std::int64_t time)
{
    const QString text = formatPositive(mode, magnitude(time));
    return time < 0 ? QLatin1Char('-') + text : text;
}

QString FormatLrcTag(std::uint8_t mode, std::int64_t time)
{
    // Most LRC readers take no hour field; minutes past 59 they read.
    const QString text = formatPositive(mode, magnitude(time), true);
    // The sign goes inside the brackets. In centisecond mode, -1.5 s gives "[-00:01.50]".
    return QLatin1Char('[') + (time < 0 ? QLatin1Char('-') + text : text) + QLatin1Char(']');
}

QString FormatSrtTime(std::int64_t time)
{
    const std::uint64_t t = magnitude(time);
    // Hours are not wrapped, so 100 hours and more take three digits.
    const QString text = two(t / Second / 3600) + ':' + two((t / Second / 60) % 60) + ':' +
                         two((t / Second) % 60) + ',' + three((t % Second) * 1000 / Second);
    return time < 0 ? QLatin1Char('-') + text : text;
}

QString FormatClock(std::int64_t time)
{
    const std::uint64_t t = magnitude(time);
    // Seconds are truncated, and hours are taken from the total minutes.
    const std::uint64_t m = t / Second / 60;
    const std::uint64_t h = m / 60;
    const std::uint64_t s = (t / Second) % 60;
    const QString text = h > 0 ? two(h) + ':' + two(m % 60) + ':' + two(s) : two(m) + ':' + two(s);
    return time < 0 ? QLatin1Char('-') + text : text;
}

QString FormatKscTime(std::int64_t time)
{
    // The marker is checked before any arithmetic so it shows as "N/A" rather than as a huge
    // negative time.
    if (time == NoTimeValue)
        return QStringLiteral("N/A");
    const std::uint64_t t = magnitude(time);
    // Hours are dropped: 3,725 s gives minute 62 % 60 = 2, that is "02:05.000".
    const QString text = two((t / Second / 60) % 60) + ':' + two((t / Second) % 60) + '.' +
                         three((t % Second) * 1000 / Second);
    return time < 0 ? QLatin1Char('-') + text : text;
}

std::optional<std::int64_t> TryParseTimeText(const QString& text)
{
    QString main, fraction;
    // Only the first "." splits the text.
    if (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(','))) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return std::nullopt;  // "," alone leaves no main part
        main = text.left(dot);
        // A decimal fraction of the second: .5 is 500 ms, .05 is 50 ms.
        fraction = text.mid(dot + 1, 3);
        if (!fraction.isEmpty())
            fraction = fraction.leftJustified(3, QLatin1Char('0'));
    } else if (text.contains(QLatin1Char(':'))) {
        main = text;
        // A text without a fraction has zero milliseconds.
        fraction = QStringLiteral("0");
    } else {
        // With "00:00" as the main part, "1500" becomes 1,500,000 µs and "-500" becomes -500,000
        // µs.
        main = QStringLiteral("00:00");
        fraction = text;  // a bare number is milliseconds
    }
    return combine(main, fraction);
}

std::int64_t ParseTimeText(const QString& text)
{
    if (auto t = TryParseTimeText(text))
        return *t;
    throw TimeConversionError(text);
}

std::optional<std::int64_t> TryParseSrtTime(const QString& text)
{
    QString main, fraction;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        main = text.left(comma);
        // Unlike TryParseTimeText, the fraction is not padded, so "00:00:01,5" is 1 s and 5 ms.
        fraction = text.mid(comma + 1, 3);
    } else if (text.contains(QLatin1Char(':'))) {
        main = text;
        fraction = QStringLiteral("0");
    } else {
        main = QStringLiteral("00:00");
        fraction = text;
    }
    return combine(main, fraction);
}

std::int64_t ParseSrtTime(const QString& text)
{
    if (auto t = TryParseSrtTime(text))
        return *t;
    throw TimeConversionError(text);
}

#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

// Time texts of the lyrics files. Times are microseconds.
//
// Millisecond form: mm:ss.mmm below one hour, hh:mm:ss.mmm from one hour on.
// Centisecond form: mm:ss.cc / hh:mm:ss.cc; centiseconds are rounded half to
// even, and a time whose milliseconds are above 994 is moved 5 ms later first so
// that "100" is never written (59.996 s gives 01:00.00). Hours are not wrapped.
// A negative time is written as "-" followed by the text of its magnitude.

// Raised by the parsers on a text they cannot read.
class TimeConversionError : public std::runtime_error {
public:
    explicit TimeConversionError(const QString& text);
};

constexpr std::uint8_t TimeTextMilliseconds = 3;
constexpr std::uint8_t TimeTextCentiseconds = 2;

// Mode 3: millisecond form; any other mode: centisecond form.
QString FormatTimeText(std::uint8_t mode, std::int64_t time);
// The same texts in "[" and "]", but minutes go on past 59 ("[75:12.34]")
// instead of an hour field, which most LRC readers do not take.
QString FormatLrcTag(std::uint8_t mode, std::int64_t time);
// hh:mm:ss,mmm (milliseconds truncated; hours two digits or more).
QString FormatSrtTime(std::int64_t time);
// Player position labels: mm:ss, or hh:mm:ss from one hour on.
QString FormatClock(std::int64_t time);
// "N/A" for NoTimeValue; else mm:ss.mmm with minutes wrapped after one hour.
QString FormatKscTime(std::int64_t time);
// The player library's marker for a missing time.
constexpr std::int64_t NoTimeValue = INT64_MIN;

// Times read from files are kept within -99 .. 99 hours, so that arithmetic on
// them cannot overflow; times written by a conversion within 0 .. 99 hours, so
// that a converted file never holds a negative time.
constexpr std::int64_t MaxFileTime = std::int64_t(99) * 3600 * 1000000;
constexpr std::int64_t BoundReadTime(std::int64_t t) { return t < -MaxFileTime ? -MaxFileTime : t > MaxFileTime ? MaxFileTime : t; }
constexpr std::int64_t BoundFileTime(std::int64_t t) { return t < 0 ? 0 : t > MaxFileTime ? MaxFileTime : t; }
// a + b and a - b, held at the ends of the 64-bit range instead of wrapping.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b);
std::int64_t SaturatingSub(std::int64_t a, std::int64_t b);

// mm:ss, mm:ss.x, mm:ss.xx, mm:ss.xxx (a decimal fraction of the second:
// tenths, hundredths, milliseconds), hh:mm:ss.xxx, or a bare number of
// milliseconds. Minutes and seconds need two characters each. The
// result is bounded by BoundReadTime.
std::int64_t ParseTimeText(const QString& text);        // throws TimeConversionError
std::optional<std::int64_t> TryParseTimeText(const QString& text);
// As ParseTimeText with "," as the only fraction separator and no padding of
// a two-digit fraction: 00:00:01,500 is 1.5 s.
std::int64_t ParseSrtTime(const QString& text);         // throws TimeConversionError
std::optional<std::int64_t> TryParseSrtTime(const QString& text);

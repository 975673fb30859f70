#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// AKS karaoke scripts: "AKS10", two seed bytes, then the plain body (UTF-16LE
// with mark, lines of the script without "karaoke.add(" and ");") scrambled
// byte by byte. Files without the "AKS" header are the older zlib form, read
// only.

constexpr std::uint8_t AksSeedA = 0x3C;
constexpr std::uint8_t AksSeedB = 0x59;
// Largest AKS file (and inflated older body) that is read.
constexpr qint64 MaxAksFileSize = qint64(64) * 1024 * 1024;

// The body scrambler; the counter restarts every 10000 bytes, the accumulators
// run on.
QByteArray ScrambleAksBody(const QByteArray& plain);
QByteArray DescrambleAksBody(const QByteArray& stored);

// Header + scrambled body.
QByteArray ScrambleAksFile(const QByteArray& plainBody);

// The whole AKS file for karaoke script lines (12 leading and 2 trailing
// characters of each are left out).
QByteArray BuildAksFile(const QStringList& scriptLines);

// The script lines of AKS file bytes in either form, each "karaoke.add(" + line
// + ");". Nothing when the seeds differ or the older form does not inflate or
// decode. A whole body holds at least one line and every line ends with CR LF:
// a body that stops elsewhere was cut short, and a last, partial line is left
// out; endsEarly (when given) tells so.
std::optional<QStringList> ParseAksBytes(const QByteArray& bytes, bool* endsEarly = nullptr);
// The same from a file; nothing also when it cannot be read or is too large.
std::optional<QStringList> LoadAksFile(const QString& fileName, bool* endsEarly = nullptr);

// The older form: 32-bit little-endian length, then a zlib stream.
std::optional<QByteArray> InflateAksStream(const QByteArray& stream);
// Hex digit pairs decoded with the key; nothing on a bad hex pair.
std::optional<QByteArray> DecodeLegacyAksText(const QByteArray& hexText);

/*
 * Reads and writes AKS karaoke scripts in two forms. Writing keeps the inner text of each script
 * line, encodes it as a UTF-16LE body with a mark, shifts every byte by the position-driven
 * runScrambler sequence, and puts "AKS10" and the two seed bytes in front. ParseAksBytes reverses
 * this and wraps each line back into a karaoke.add call. Input without the "AKS" prefix takes the
 * older path: InflateAksStream unpacks a length-prefixed zlib stream whose text is hex pairs,
 * DecodeLegacyAksText turns them into bytes, and those are decoded as text of unknown encoding.
 * LoadAksFile adds the size limit and the read check before parsing.
 */
#include "lyrics-timer/core/AksFile.h"

#include <QFile>
#include <zlib.h>

#include "common/MyloadFile.h"
#include "platform/base/LegacyCodePage.h"

namespace {

// The step n runs 1, 2, ..., 10000 and then starts again at 1, so the byte at index 10000 gets n =
// 1 once more while a and b carry on from where they were.
constexpr int AksBlockSize = 10000;

// The amounts added to (writing) or taken from (reading) every body byte.
template <typename Apply>
QByteArray runScrambler(const QByteArray& in, Apply apply)
{
    QByteArray out(in.size(), '\0');
    std::uint8_t a = AksSeedA;
    std::uint8_t b = AksSeedB;
    // The delta depends only on the byte's position and never on the data, so both directions
    // produce the same sequence and descrambling subtracts exactly what scrambling added.
    for (qsizetype k = 0; k < in.size(); ++k) {
        const int n = int(k % AksBlockSize) + 1;
        a = std::uint8_t(a - n);
        // First byte: n = 1, a = 0x3C - 1 = 0x3B, b = 0x59 + 1 = 0x5A; n is odd, so delta = 0 -
        // 0x3B = 0xC5. Second byte: n = 2, a = 0x39, b = 0x5C, and delta = 0x5C.
        b = std::uint8_t(b + n);
        // Odd n: the byte moves by -A; even n: by +B.
        const std::uint8_t delta = (n & 1) ? std::uint8_t(0 - a) : b;
        out[k] = char(apply(std::uint8_t(in[k]), delta));
    }
    return out;
}

QByteArray utf16Body(const QStringList& lines)
{
    // The body is the FF FE mark, then each QChar low byte first, with CR LF after every line
    // including the last.
    QByteArray body("\xFF\xFE", 2);
    for (const QString& line : lines) {
        const QString l = line + QStringLiteral("\r\n");
        for (QChar c : l) {
            body.append(char(c.unicode() & 0xFF));
            body.append(char(c.unicode() >> 8));
        }
    }
    return body;
}

QStringList wrapScriptLines(const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& l : lines)
        out << QStringLiteral("karaoke.add(") + l + QStringLiteral(");");
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Near the end of the text only the digits that are left are read: a lone final "A" gives 10. Any
// non-hex character gives nothing.
std::optional<int> hexPair(const QByteArray& text, qsizetype at)
{
    int v = 0;
    for (qsizetype i = at; i < std::min(at + 2, text.size()); ++i) {
        const int d = hexValue(text[i]);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

QByteArray ScrambleAksBody(const QByteArray& plain)
{
    return runScrambler(plain, [](std::uint8_t p, std::uint8_t d) { return std::uint8_t(p + d); });
}

QByteArray DescrambleAksBody(const QByteArray& stored)
{
    return runScrambler(stored, [](std::uint8_t s, std::uint8_t d) { return std::uint8_t(s - d); });
}

QByteArray ScrambleAksFile(const QByteArray& plainBody)
{
    QByteArray file("AKS10");
    file.append(char(AksSeedA));
    file.append(char(AksSeedB));
    file.append(ScrambleAksBody(plainBody));
    return file;
}

QByteArray BuildAksFile(const QStringList& scriptLines)
{
    QStringList body;
    for (const QString& line : scriptLines)
        body << line.mid(12, std::max<qsizetype>(line.size() - 14, 0));
    return ScrambleAksFile(utf16Body(body));
}

std::optional<QByteArray> InflateAksStream(const QByteArray& stream)
{
    if (stream.size() < 4)
        return std::nullopt;
    // The first four bytes give the expected inflated size, little-endian: bytes 10 00 00 00 give
    // 16. The size is checked against the limit before the buffer is allocated.
    const quint32 n = quint32(std::uint8_t(stream[0])) | quint32(std::uint8_t(stream[1])) << 8 |
                      quint32(std::uint8_t(stream[2])) << 16 | quint32(std::uint8_t(stream[3])) << 24;
    if (qint64(n) > MaxAksFileSize)
        return std::nullopt;
    QByteArray out(qsizetype(n), '\0');
    uLongf outLen = n;
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen,
                              reinterpret_cast<const Bytef*>(stream.constData() + 4), uLong(stream.size() - 4));
    // uncompress fails when the data would inflate past n bytes, and a shorter result is cut to
    // the length it reports.
    if (rc != Z_OK)
        return std::nullopt;
    out.truncate(qsizetype(outLen));
    return out;
}

std::optional<QByteArray> DecodeLegacyAksText(const QByteArray& hexText)
{
    static const char key[] = "Vormaxel";
    // An empty text gives an empty result rather than nothing. A single pair only seeds prev and
    // also gives an empty result.
    if (hexText.isEmpty())
        return QByteArray();
    auto first = hexPair(hexText, 0);
    if (!first)
        return std::nullopt;
    int prev = *first;
    int k = 0;
    QByteArray out;
    for (qsizetype i = 2; i < hexText.size(); i += 2) {
        const auto c = hexPair(hexText, i);
        if (!c)
            return std::nullopt;
        // k runs 1 to 8 and then back to 1, so key[k - 1] takes the eight key characters in turn,
        // starting with the second pair.
        k = k == 8 ? 1 : k + 1;
        const int d = *c ^ std::uint8_t(key[k - 1]);
        // Written this way (255, not 256) by the program that made these files.
        out.append(char(std::uint8_t(prev < d ? d - prev : d - prev + 255)));
        prev = *c;
    }
    return out;
}

std::optional<QStringList> ParseAksBytes(const QByteArray& bytes, bool* endsEarly)
{
    if (endsEarly)
        *endsEarly = false;
    if (bytes.startsWith("AKS")) {
        // Only "AKS" and the seed bytes at offsets 5 and 6 are checked; the two characters between
        // them are not.
        if (bytes.size() < 7 || std::uint8_t(bytes[5]) != AksSeedA || std::uint8_t(bytes[6]) != AksSeedB)
            return std::nullopt;
        QByteArray plain = DescrambleAksBody(bytes.mid(7));
        // The mark, or as much of it as the file holds.
        if (QByteArrayView("\xFF\xFE", 2).startsWith(plain.left(2)))
            plain.remove(0, 2);
        // An odd trailing byte is dropped by the division, and cut records it below.
        QString text(plain.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(std::uint8_t(plain[2 * i]) | std::uint8_t(plain[2 * i + 1]) << 8));
        QStringList lines = SplitTextLines(text);
        // Written whole, the body is the mark and at least one line, each
        // ending with CR LF; anything else stopped early. A line cut before its
        // CR is partial.
        const bool cut = plain.size() % 2 != 0 || !text.endsWith(QLatin1Char('\n'));
        // A body ending "...\r\nab" loses the partial line "ab", while one ending "ab\r" keeps it;
        // both are reported as cut.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')) &&
            !lines.isEmpty())
            lines.removeLast();
        if (endsEarly)
            *endsEarly = cut;
        return wrapScriptLines(lines);
    }
    const auto inflated = InflateAksStream(bytes);
    if (!inflated)
        return std::nullopt;
    // The inflated text is one line of hex pairs in any encoding; the decoded
    // bytes are legacy text, read as the text loader reads a file of them.
    const QString hex = SplitTextLines(DecodeTextStream(*inflated)).join(QStringLiteral("\r\n"));
    // A character outside Latin-1 becomes '?', which is not a hex digit, so the decode then gives
    // nothing.
    const auto decoded = DecodeLegacyAksText(hex.toLatin1());
    if (!decoded)
        return std::nullopt;
    return wrapScriptLines(SplitTextLines(DecodeUnknownText(*decoded)));
}

std::optional<QStringList> LoadAksFile(const QString& fileName, bool* endsEarly)
{
    QFile f(fileName);
    // The size is checked before readAll, so an oversized file is never loaded into memory, and a
    // read error after the open also gives nothing.
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxAksFileSize)
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return ParseAksBytes(bytes, endsEarly);
}

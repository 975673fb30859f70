/*
 * Builds test inputs in the program's file formats and runs ffprobe to read packet timings.
 * scriptLine passes millisecond stamps to ComposeKscLine as microseconds, and utf16Lines writes
 * marked UTF-16LE text. legacyAksFile enciphers ANSI bytes with a chained key, writes them as hex,
 * and zlib-compresses them behind a length prefix. probePackets reports through *skipped whether
 * the tool was found.
 */
#include "tests/lyrics-timer/core/LyricsFixtures.h"

#include <QProcess>
#include <QStandardPaths>
#include <zlib.h>

#include "lyrics-timer/core/KaraokeScript.h"
#include "platform/base/LegacyCodePage.h"

namespace lyrics_fixtures {

QString scriptLine(const QStringList& units, const std::vector<std::int64_t>& stampsMs)
{
    // ComposeKscLine takes microseconds, so a stamp of 1200 ms is passed as 1200000.
    std::vector<std::int64_t> us;
    for (auto ms : stampsMs)
        us.push_back(ms * 1000);
    return ComposeKscLine(units, us, LegacyCodePage::Japanese);
}

QByteArray utf16Lines(const QStringList& lines)
{
    // The output starts with the FF FE mark. {"a"} gives FF FE 61 00 0D 00 0A 00, and an empty
    // list gives the mark and one CR LF.
    QByteArray out("\xFF\xFE", 2);
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QByteArray legacyAksFile(const QByteArray& ansiText)
{
    // Encoder of the key cipher: find for every byte the pair value that the
    // decoder turns into it.
    static const char key[] = "Vormaxel";
    // The chain's starting value is written first as hex, and each value found becomes prev for
    // the next byte.
    int prev = 0x41;
    QByteArray hex = QByteArray::number(prev, 16).rightJustified(2, '0').toUpper();
    int k = 0;
    for (char ch : ansiText) {
        k = k == 8 ? 1 : k + 1;
        const int want = std::uint8_t(ch);
        int found = -1;
        for (int c = 0; c < 256 && found < 0; ++c) {
            const int d = c ^ std::uint8_t(key[k - 1]);
            // This mirrors the decoder, which subtracts prev and adds 255 when prev is not below
            // d; the first c whose low byte matches is taken.
            const int out = prev < d ? d - prev : d - prev + 255;
            if ((out & 0xFF) == want)
                found = c;
        }
        hex += QByteArray::number(found, 16).rightJustified(2, '0').toUpper();
        prev = found;
    }
    uLongf size = compressBound(uLong(hex.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(hex.constData()),
             uLong(hex.size()));
    packed.truncate(qsizetype(size));
    // The little-endian prefix is the hex length before compression: three text bytes give 8 hex
    // characters, so 08 00 00 00.
    const quint32 n = quint32(hex.size());
    QByteArray file;
    for (int i = 0; i < 4; ++i)
        file.append(char((n >> (8 * i)) & 0xFF));
    return file + packed;
}

QStringList probePackets(const QString& file, const QString& format, bool* skipped)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    *skipped = program.isEmpty();
    if (*skipped)
        return {};
    QProcess p;
    p.start(program, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), format,
                      QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,duration_time"),
                      QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    // A timeout returns a one-line message instead of packets, so comparisons against expected
    // packets fail and show it.
    if (!p.waitForFinished(120000))
        return {QStringLiteral("ffprobe did not finish")};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace lyrics_fixtures

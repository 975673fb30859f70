/*
 * Detects how text bytes are encoded and turns them into a UTF-16LE stream with a byte-order mark,
 * which DecodeTextStream then turns into a QString. A load runs LoadTextFileUtf16 (size cap,
 * chunked read), then LoadTextBytesUtf16 (byte-order marks first), then ConvertStreamToUtf16,
 * DetectStreamEncoding and guessEncoding. guessEncoding rules out UTF-16 and binary by their zero
 * and control bytes, prefers UTF-8, and otherwise scores the sample as Shift-JIS, GB and Big5. A
 * GB/Big5 tie can be settled by a round trip through two replaceable converter hooks. Converted
 * text is appended to the caller's dest.
 */
#include "common/MyloadFile.h"

#include <QFileInfo>

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <climits>

#include "common/GB2BigUni.h"
#include "platform/base/LegacyCodePage.h"
#include "platform/base/RegularFile.h"

// Hooks used by GuessChineseByRoundTrip; they start as the library conversions, and an empty hook
// falls back to them in convertWith.
ChineseBytesConverter GbToBig5Converter = GbToBig5;
ChineseBytesConverter Big5ToGbConverter = Big5ToGb;

namespace {

void appendUtf16LE(QByteArray& dest, const QString& text) {
    const qsizetype start = dest.size();
    // dest grows once to its final size; each unit is written low byte first, so the output is
    // UTF-16LE whatever the host's byte order.
    dest.resize(start + text.size() * 2);
    char* d = dest.data() + start;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *d++ = char(u & 0xFF);
        *d++ = char(u >> 8);
    }
}

// A lone last byte cannot be half a code unit of anything we know: it shows as U+FFFD.
QString utf16FromBytes(const char* p, qsizetype n, bool bigEndian) {
    // An odd byte count gets one extra unit for the replacement character. Example: n = 5 gives
    // two units from bytes 0 to 3, then U+FFFD for byte 4.
    QString out(n / 2 + (n & 1), Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype k = 0; k + 1 < n; k += 2) {
        const auto a = uchar(p[k]), b = uchar(p[k + 1]);
        *o++ = QChar(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a));
    }
    if (n & 1) *o = QChar::ReplacementCharacter;
    return out;
}

bool startsWith(const QByteArray& bytes, const char* mark) { return bytes.startsWith(QByteArray(mark)); }

bool isContinuation(uchar b) { return b >= 0x80 && b <= 0xBF; }

QByteArray convertWith(const ChineseBytesConverter& hook, QByteArray (*fallback)(const QByteArray&),
                       const QByteArray& bytes) {
    return hook ? hook(bytes) : fallback(bytes);
}

}  // namespace

bool IsSimplifiedChineseLocale() { return LegacyCodePage::system() == LegacyCodePage::SimplifiedChinese; }

bool IsTraditionalChineseLocale() { return LegacyCodePage::system() == LegacyCodePage::TraditionalChinese; }

void WriteUtf16Bom(QByteArray& dest) { dest.append("\xFF\xFE", 2); }

void AnsiToUtf16Stream(QIODevice& source, QByteArray& dest) {
    // The rest of the device is decoded in one piece and appended without a byte-order mark; the
    // callers write the mark.
    appendUtf16LE(dest, LegacyCodePage::decodeAnsi(source.readAll()));
}

void Utf8ToUtf16Stream(QIODevice& source, QByteArray& dest) {
    appendUtf16LE(dest, QString::fromUtf8(source.readAll()));
}

// The bytes go across unchanged; LoadTextBytesUtf16 does not seek past an FF FE mark, so the
// source's own mark becomes the output's.
void CopyUtf16Stream(QIODevice& source, QByteArray& dest) { dest.append(source.readAll()); }

void SwapUtf16Stream(QIODevice& source, QByteArray& dest) {
    for (;;) {
        // A short block ends the loop, so a lone trailing byte becomes FD FF, U+FFFD in
        // little-endian order.
        const QByteArray block = source.read(TextSampleSize);
        const qsizetype even = block.size() & ~qsizetype(1);
        for (qsizetype k = 0; k < even; k += 2) {
            dest.append(block[k + 1]);
            dest.append(block[k]);
        }
        if (block.size() & 1) dest.append("\xFD\xFF", 2);
        if (block.size() < TextSampleSize) break;
    }
}

// The result is UTF-16 anyway, so the script is mapped on the decoded text:
// nothing is lost to a code page that lacks a character. The bytes are always
// decoded in their own code page, whatever the system's is.
void GbAnsiToUtf16Stream(QIODevice& source, QByteArray& dest) {
    const QString text = CodePageToWide(source.readAll(), LegacyCodePage::SimplifiedChinese);
    // Only a traditional-script locale gets the mapping; otherwise the text stays as decoded.
    appendUtf16LE(dest, IsTraditionalChineseLocale() ? SimplifiedToTraditional(text) : text);
}

void Big5AnsiToUtf16Stream(QIODevice& source, QByteArray& dest) {
    const QString text = CodePageToWide(source.readAll(), LegacyCodePage::TraditionalChinese);
    appendUtf16LE(dest, IsSimplifiedChineseLocale() ? TraditionalToSimplified(text) : text);
}

void ShiftJisToUtf16Stream(QIODevice& source, QByteArray& dest) {
    appendUtf16LE(dest, CodePageToWide(source.readAll(), LegacyCodePage::Japanese));
}

// Returns true only when the bytes are strict UTF-8 and hold at least one non-ASCII sequence:
// plain ASCII gives false. With mayBeCut a sequence cut off by the end passes; example: a text
// ending in E4 B8 gives mayBeCut rather than false.
bool IsUtf8Text(const QByteArray& bytes, bool mayBeCut) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    bool wide = false;
    qsizetype i = 0;
    while (i < n) {
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        wide = true;
        int more = 0;
        // Only the first continuation byte has a narrowed range, for the E0, ED, F0 and F4 leads;
        // later ones are always 80 to BF.
        uchar low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0) low = 0xA0;   // overlong
            if (b == 0xED) high = 0x9F;  // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0) low = 0x90;   // overlong
            if (b == 0xF4) high = 0x8F;  // beyond U+10FFFF
        } else {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            // The sequence runs past the end of the data, which only a cut-off sample excuses.
            if (i + k >= n) return mayBeCut;
            const uchar c = p[i + k];
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
        }
        i += more + 1;
    }
    // wide is false for pure ASCII, so guessEncoding does not take such text for UTF-8 here.
    return wide;
}

namespace {

// Each walker reads one code page's double-byte structure. Scores: +2 for kana
// in Shift-JIS (no Chinese text read as Shift-JIS gives runs of them), +1 for
// the most used characters and punctuation of the code page, 0 for other
// assigned characters, -1 for characters that real text hardly uses, and bad
// for bytes that are no character at all or user-defined ones.
void scoreShiftJis(const uchar* p, qsizetype n, LegacyFit& fit) {
    qsizetype i = 0;
    while (i < n) {
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xA1 && b <= 0xDF) {
            --fit.score;  // half-width katakana: what Chinese text read as Shift-JIS looks like
            ++i;
        } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            // A lead byte as the sample's last byte ends the walk without a penalty.
            if (i + 1 >= n) break;  // cut at the end of the sample
            const uchar t = p[i + 1];
            // On a bad trail byte only one byte is skipped, so the trail byte is read again as a
            // possible lead.
            if (t < 0x40 || t == 0x7F || t > 0xFC) {
                ++fit.bad;
                ++i;
                continue;
            }
            if ((b == 0x82 && t >= 0x9F && t <= 0xF1) || (b == 0x83 && t <= 0x96))
                fit.score += 2;
            else if ((b == 0x81 && t <= 0xAC) || (b == 0x88 && t >= 0x9F) || (b >= 0x89 && b <= 0x97) ||
                     (b == 0x98 && t <= 0x72))
                ++fit.score;
            else if (b == 0x85 || b == 0x86 || b == 0xEB || b == 0xEC || (b >= 0xEF && b <= 0xF9))
                ++fit.bad;
            else if (b == 0xED || b == 0xEE || b >= 0xFA)
                --fit.score;
            i += 2;
        } else {
            ++fit.bad;
            ++i;
        }
    }
}

void scoreGb(const uchar* p, qsizetype n, LegacyFit& fit) {
    qsizetype i = 0;
    while (i < n) {
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // 0x80 and 0xFF never start a GB character.
        if (b == 0x80 || b == 0xFF) {
            ++fit.bad;
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        const uchar t = p[i + 1];
        // A second byte of 30 to 39 can only belong to a four-byte sequence; a malformed one costs
        // one bad byte and the walk moves on by one.
        if (t >= 0x30 && t <= 0x39) {
            // A four-byte GB18030 sequence: valid, but no GBK text has them.
            if (i + 3 < n && p[i + 2] >= 0x81 && p[i + 2] <= 0xFE && p[i + 3] >= 0x30 && p[i + 3] <= 0x39) {
                --fit.score;
                i += 4;
            } else {
                ++fit.bad;
                ++i;
            }
            continue;
        }
        if (t < 0x40 || t == 0x7F || t == 0xFF) {
            ++fit.bad;
            ++i;
            continue;
        }
        // Trail bytes from A1 up form the GB2312 region; lower trails belong to the GBK extension.
        const bool highTrail = t >= 0xA1;
        if (highTrail && (b == 0xA1 || (b >= 0xB0 && b <= 0xD7)))
            ++fit.score;  // punctuation and the first level of characters
        else if (highTrail && ((b >= 0xAA && b <= 0xAF) || b >= 0xF8))
            ++fit.bad;  // user-defined
        else if (!highTrail && b >= 0xA1 && b <= 0xA7)
            ++fit.bad;  // user-defined
        else if (!highTrail || b < 0xA1)
            --fit.score;  // the GBK extension: rare characters
        i += 2;
    }
}

void scoreBig5(const uchar* p, qsizetype n, LegacyFit& fit) {
    qsizetype i = 0;
    while (i < n) {
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b < 0xA1 || b > 0xF9) {
            ++fit.bad;  // no lead byte, or user-defined
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        const uchar t = p[i + 1];
        if (!((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE))) {
            ++fit.bad;
            ++i;
            continue;
        }
        // Example: lead A4 with trail 40 gives 0xA440, the start of the range counted as frequent.
        const int code = b << 8 | t;
        if (b == 0xA1 || (code >= 0xA440 && code <= 0xC67E))
            ++fit.score;  // punctuation and the frequent characters
        else if (code >= 0xC6A1 && code <= 0xC8FE)
            ++fit.bad;  // reserved
        i += 2;
    }
}

}  // namespace

// Any other code page returns the fit as default-constructed.
LegacyFit ScoreLegacyText(const QByteArray& bytes, int codePage) {
    LegacyFit fit;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    switch (codePage) {
    case LegacyCodePage::Japanese: scoreShiftJis(p, bytes.size(), fit); break;
    case LegacyCodePage::SimplifiedChinese: scoreGb(p, bytes.size(), fit); break;
    case LegacyCodePage::TraditionalChinese: scoreBig5(p, bytes.size(), fit); break;
    default: break;
    }
    return fit;
}

TextEncoding ChooseLegacyEncoding(const QByteArray& sample, bool roundTrip) {
    struct Candidate {
        int codePage;
        TextEncoding code;
        int value;
    };
    // The order of the candidates decides ties that the system code page does not: Shift-JIS, then
    // GB, then Big5.
    Candidate candidates[] = {
        {LegacyCodePage::Japanese, TextEncoding::ShiftJis, 0},
        {LegacyCodePage::SimplifiedChinese, TextEncoding::Gb, 0},
        {LegacyCodePage::TraditionalChinese, TextEncoding::Big5, 0},
    };
    int best = INT_MIN;
    for (Candidate& c : candidates) {
        c.value = ScoreLegacyText(sample, c.codePage).value();
        best = std::max(best, c.value);
    }
    const auto tied = [&](TextEncoding code) {
        for (const Candidate& c : candidates)
            if (c.code == code) return c.value == best;
        return false;
    };
    // The round trip is tried only when GB and Big5 share the best value and the locale is
    // simplified or traditional Chinese.
    if (roundTrip && tied(TextEncoding::Gb) && tied(TextEncoding::Big5) &&
        (IsSimplifiedChineseLocale() || IsTraditionalChineseLocale()))
        return GuessChineseByRoundTrip(sample);
    // Among the best candidates the system's own code page wins.
    for (const Candidate& c : candidates)
        if (c.value == best && c.codePage == LegacyCodePage::system()) return c.code;
    for (const Candidate& c : candidates)
        if (c.value == best) return c.code;
    return TextEncoding::Ansi;
}

// position is 1-based: true when bytes position to position + 2 are an E0 to EF lead followed by
// two continuation bytes.
bool IsUtf8TripleAt(const QByteArray& sample, qsizetype position) {
    if (position < 1 || position + 2 > sample.size()) return false;
    const auto b = [&](qsizetype p) { return uchar(sample[p - 1]); };
    return b(position) >= 0xE0 && b(position) <= 0xEF && isContinuation(b(position + 1)) &&
           isContinuation(b(position + 2));
}

// Compares two byte strings with 1-based indexes, letting either side carry one extra byte at a
// spot without that counting as a mismatch, as when a round trip turns one character into a
// different number of bytes.
bool TextsNearlyEqual(const QByteArray& s, const QByteArray& t) {
    const qsizetype ls = s.size(), lt = t.size();
    const auto S = [&](qsizetype k) { return s[k - 1]; };
    const auto T = [&](qsizetype k) { return t[k - 1]; };
    qsizetype i = 1, j = 1, mismatches = 0;
    while (i <= ls && j <= lt) {
        if (S(i) == T(j)) {
            ++i;
            ++j;
        } else if (i + 2 <= ls && j + 2 <= lt && S(i + 1) == T(j) && S(i + 2) == T(j + 1)) {
            i += 2;
            j += 1;
        } else if (i + 2 <= ls && j + 2 <= lt && S(i) == T(j + 1) && S(i + 1) == T(j + 2)) {
            i += 1;
            j += 2;
        } else {
            ++mismatches;
            ++i;
            ++j;
        }
    }
    // Whatever one side has beyond the other's end differs too; otherwise a text
    // compared with an empty or cut-off one would pass as equal.
    mismatches += (ls - i + 1) + (lt - j + 1);
    // Passes with at most 6 percent of s's length mismatched. Example: s of 100 bytes with 6
    // mismatches passes, 7 fail; an empty s against a 1-byte t gives 100 and fails.
    return mismatches * 100 / std::max<qsizetype>(ls, 1) <= 6;
}

// The sample goes to the other script's code page and back; if it returns nearly unchanged it was
// in the locale's own code page, otherwise in the other one. Outside Chinese locales the result is
// Ansi.
TextEncoding GuessChineseByRoundTrip(const QByteArray& sample) {
    if (IsSimplifiedChineseLocale()) {
        const QByteArray other = convertWith(Big5ToGbConverter, Big5ToGb,
                                             convertWith(GbToBig5Converter, GbToBig5, sample));
        return TextsNearlyEqual(sample, other) ? TextEncoding::Gb : TextEncoding::Big5;
    }
    if (IsTraditionalChineseLocale()) {
        const QByteArray other = convertWith(GbToBig5Converter, GbToBig5,
                                             convertWith(Big5ToGbConverter, Big5ToGb, sample));
        return TextsNearlyEqual(sample, other) ? TextEncoding::Big5 : TextEncoding::Gb;
    }
    return TextEncoding::Ansi;
}

namespace {

// utf8: whether the whole text is UTF-8 by IsUtf8Text.
TextEncoding guessEncoding(const QByteArray& sample, bool roundTrip, bool utf8) {
    const qsizetype n = sample.size();
    // Nothing to judge by: the fallback, rather than a guess from empty ratios.
    if (n == 0) return TextEncoding::Ansi;
    // at takes 1-based positions, as the loop below does.
    const auto at = [&](qsizetype p) { return uchar(sample[p - 1]); };

    qint64 big5Pairs = 0, gbPairs = 0, controlBytes = 0, zeroPairs = 0, zerosFirst = 0, zerosSecond = 0;
    qint64 gbkScore = 0, eucScore = 0, leadBytes = 0, utf8Score = 0, utf8Sequences = 0;

    // After a lead byte from 80 to BF, looks for a UTF-8 triple at the next byte, or one byte
    // further when the next byte is a continuation, and weighs it 32 in UTF-8's favour.
    const auto lookAhead = [&](qsizetype i) {
        qsizetype p = i + 1;
        if (i + 1 < n && isContinuation(at(i + 1))) p = i + 2;
        if (IsUtf8TripleAt(sample, p)) {
            utf8Score += 32;
            ++utf8Sequences;
        }
    };

    qsizetype i = 1;
    while (i <= n) {
        const uchar c0 = at(i);
        if (i < n) {
            const uchar c1 = at(i + 1);
            if ((c0 >= 0xA1 && c0 <= 0xA7 && c1 >= 0x40 && c1 <= 0xA0) ||
                (((c0 >= 0xAA && c0 <= 0xAF) || (c0 >= 0xF8 && c0 <= 0xFE)) && c1 >= 0xA1 && c1 <= 0xFE))
                ++big5Pairs;
            if ((c1 >= 0x7F && c1 <= 0xA0) || ((c0 == 0xC7 || c0 == 0xC8) && c1 >= 0x40 && c1 <= 0xFE) ||
                (c0 == 0xC6 && c1 >= 0xA1 && c1 <= 0xFE))
                ++gbPairs;
        }

        if (c0 == 0x00) {
            ++controlBytes;
            if (i < n && at(i + 1) == 0x00) ++zeroPairs;
            // i is 1-based, so an even i is the second byte of a pair. Example: "A\0" counts its
            // zero in zerosSecond, the pattern of UTF-16LE ASCII.
            if (i % 2 == 0)
                ++zerosSecond;
            else
                ++zerosFirst;
            i += 1;
        } else if (c0 < 0x20 && c0 != 0x09 && c0 != 0x0A && c0 != 0x0D) {
            ++controlBytes;
            i += 1;
        } else if (c0 < 0x80 || c0 == 0xFF) {
            i += 1;
        } else if (c0 == 0x80) {
            lookAhead(i);
            i += 1;
        } else if (c0 <= 0xBF) {
            gbkScore += 8;
            if (c0 >= 0xA1) eucScore += 8;
            ++leadBytes;
            lookAhead(i);
            // Two bytes are consumed: the trail byte is not read as a lead of its own.
            i += 2;
        } else if (c0 <= 0xDF) {
            if (i < n && isContinuation(at(i + 1))) {
                utf8Score += 1;
                ++utf8Sequences;
                ++leadBytes;
                // A trail from A1 up fits both GBK and EUC; a lower one only GBK, which scores it
                // higher.
                if (at(i + 1) >= 0xA1) {
                    gbkScore += 1;
                    eucScore += 1;
                } else {
                    gbkScore += 4;
                }
            } else {
                gbkScore += 1;
                eucScore += 1;
                ++leadBytes;
            }
            i += 2;
        } else if (c0 <= 0xEF) {
            // A lead from E0 to EF with two continuation bytes is a full UTF-8 triple and weighs
            // 32.
            if (i + 2 <= n && isContinuation(at(i + 1)) && isContinuation(at(i + 2))) {
                utf8Score += 32;
                ++utf8Sequences;
            }
            gbkScore += 1;
            eucScore += 1;
            ++leadBytes;
            i += 2;
        } else {  // F0-FE
            gbkScore += 8;
            // Leads from FA up score twice for GBK.
            if (c0 >= 0xFA) gbkScore += 8;
            eucScore += 8;
            ++leadBytes;
            i += 2;
        }
    }

    // More than one control or zero byte, or one making up an eighth of the sample, sends the
    // sample to the UTF-16 or binary test. Example: one control byte in a 4-byte sample gives 8 >=
    // 4.
    if (controlBytes > 1 || zerosFirst > 1 || zerosSecond > 1 || 8 * controlBytes >= n || 8 * zerosFirst >= n ||
        8 * zerosSecond >= n) {
        // Not text when the control bytes are not mostly zeros in one column, when there are over
        // ten double zeros, or when double zeros are too frequent against the zeros of either
        // column.
        if ((controlBytes > 2 * zerosSecond && controlBytes > 2 * zerosFirst) || zeroPairs > 10 ||
            std::max(zerosFirst, zerosSecond) < 8 * zeroPairs)
            return TextEncoding::NotText;
        // Zeros in the second byte of pairs mean little-endian; a tie also picks little-endian.
        return zerosSecond >= zerosFirst ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
    }

    // Valid UTF-8 with non-ASCII in it is UTF-8: legacy double-byte text
    // almost never is, while single accented letters, quotes or kana among
    // ASCII would score as legacy lead bytes below.
    if (utf8) return TextEncoding::Utf8;
    // Mostly UTF-8 with a damaged byte here and there.
    if (gbkScore < utf8Score && eucScore < utf8Score && 2 * utf8Sequences > leadBytes) return TextEncoding::Utf8;
    if (std::none_of(sample.begin(), sample.end(), [](char c) { return uchar(c) >= 0x80; }))
        return TextEncoding::Ansi;  // plain ASCII
    // The old pair and score rules told GB from Big5 but took Shift-JIS for GB
    // and leaned on the locale; the scored reading weighs all three.
    return ChooseLegacyEncoding(sample, roundTrip);
}

}  // namespace

TextEncoding GuessTextEncoding(const QByteArray& sample, bool roundTrip) {
    // A sample as long as TextSampleSize may end mid-sequence, so a cut one is not held against
    // UTF-8.
    return guessEncoding(sample, roundTrip, IsUtf8Text(sample, sample.size() >= TextSampleSize));
}

TextEncoding DetectStreamEncoding(QIODevice& source, bool roundTrip) {
    const qint64 start = source.pos();
    const QByteArray sample = source.read(TextSampleSize);
    // The sample was the whole rest of the device, so its end is a real end and is judged
    // strictly.
    if (source.atEnd()) return guessEncoding(sample, roundTrip, IsUtf8Text(sample));
    // One bad byte past the sample makes the file something else than UTF-8.
    const bool utf8 = IsUtf8Text(sample + source.readAll());
    // The device is left just past the sample, as in the short case above.
    source.seek(start + sample.size());
    return guessEncoding(sample, roundTrip, utf8);
}

TextEncoding ConvertStreamToUtf16(QIODevice& source, QByteArray& dest, bool roundTrip) {
    const TextEncoding code = DetectStreamEncoding(source, roundTrip);
    // NotText gets no mark, so its raw bytes are passed on as they are.
    if (code != TextEncoding::NotText) WriteUtf16Bom(dest);
    // Conversion restarts at offset 0, not where detection began.
    source.seek(0);
    switch (code) {
    case TextEncoding::Ansi: AnsiToUtf16Stream(source, dest); break;
    case TextEncoding::Utf8: Utf8ToUtf16Stream(source, dest); break;
    case TextEncoding::Utf16LE: CopyUtf16Stream(source, dest); break;
    case TextEncoding::Utf16BE: SwapUtf16Stream(source, dest); break;
    case TextEncoding::Gb: GbAnsiToUtf16Stream(source, dest); break;
    case TextEncoding::Big5: Big5AnsiToUtf16Stream(source, dest); break;
    case TextEncoding::ShiftJis: ShiftJisToUtf16Stream(source, dest); break;
    case TextEncoding::NotText: dest.append(source.readAll()); break;
    }
    return code;
}

QByteArray ReadAtMost(QIODevice& source, qint64 maxBytes) {
    QByteArray bytes;
    while (bytes.size() < maxBytes) {
        // Reads in pieces of at most 64 KiB and stops at maxBytes or the first empty read; a
        // maxBytes of zero or less gives an empty array.
        const QByteArray chunk = source.read(std::min<qint64>(64 * 1024, maxBytes - bytes.size()));
        if (chunk.isEmpty()) break;
        bytes += chunk;
    }
    return bytes;
}

TextLoadResult LoadTextFileUtf16(const QString& fileName, QByteArray& dest, bool detect, bool roundTrip) {
    QFile file(fileName);
    if (!RegularFile::open(file)) return {TextEncoding::Ansi, TextFileError::CannotOpen};
    // A size past the cap is refused before anything is read.
    if (file.size() > MaxTextFileSize) return {TextEncoding::Ansi, TextFileError::TooLarge};

    // Read in pieces up to the cap: the size is only a hint for files that grow
    // or for devices that report none.
    QByteArray bytes;
    bytes.reserve(qsizetype(file.size()));
    char chunk[65536];
    for (;;) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0) return {TextEncoding::Ansi, TextFileError::ReadFailed};
        if (got == 0) break;
        // Checked again while reading because the size above may be wrong for growing files or
        // devices that report none.
        if (bytes.size() + got > MaxTextFileSize) return {TextEncoding::Ansi, TextFileError::TooLarge};
        bytes.append(chunk, qsizetype(got));
    }
    file.close();
    return {LoadTextBytesUtf16(bytes, dest, detect, roundTrip), TextFileError::None};
}

TextEncoding LoadTextBytesUtf16(const QByteArray& bytes, QByteArray& dest, bool detect, bool roundTrip) {
    // Empty input appends nothing to dest and reports Ansi.
    if (bytes.isEmpty()) return TextEncoding::Ansi;
    QByteArray copy = bytes;  // QBuffer wants a non-const array
    QBuffer source(&copy);
    source.open(QIODevice::ReadOnly);
    QByteArray out;
    TextEncoding code = TextEncoding::Ansi;
    // A UTF-8 mark is skipped and replaced by a UTF-16LE mark.
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        code = TextEncoding::Utf8;
        source.seek(3);
        WriteUtf16Bom(out);
        Utf8ToUtf16Stream(source, out);
    } else if (startsWith(bytes, "\xFF\xFE")) {
        code = TextEncoding::Utf16LE;
        CopyUtf16Stream(source, out);
    } else if (startsWith(bytes, "\xFE\xFF")) {
        code = TextEncoding::Utf16BE;
        source.seek(2);
        WriteUtf16Bom(out);
        SwapUtf16Stream(source, out);
    } else if (detect) {
        code = ConvertStreamToUtf16(source, out, roundTrip);
    } else {
        out = bytes;
    }
    // The output is built apart and appended only at the end.
    dest.append(out);
    return code;
}

QString DecodeUnknownText(const QByteArray& bytes) {
    QByteArray stream;
    // Detection and the round trip are both on; the reported encoding is not used.
    LoadTextBytesUtf16(bytes, stream, true, true);
    return DecodeTextStream(stream);
}

ByteOrderCode DetectTextEncoding(const QString& fileName) {
    QFile file(fileName);
    if (!RegularFile::open(file)) return ByteOrderCode::Unknown;
    const QByteArray head = file.read(2);
    // Files shorter than two bytes are Unknown.
    if (head.size() < 2) return ByteOrderCode::Unknown;
    const QByteArray rest = file.read(8);
    // This six-byte run directly after the first two bytes is checked before any mark.
    if (rest.size() >= 6 && rest.startsWith(QByteArray("\x3F\x00\x3F\x00\x3F\x00", 6))) return ByteOrderCode::Utf8;
    if (head == "\xFF\xFE") return ByteOrderCode::Utf16LE;
    if (head == "\xFE\xFF") return ByteOrderCode::Utf16BE;
    if (head == "\xEF\xBB") return ByteOrderCode::Utf8;
    return ByteOrderCode::Unknown;
}

QString DecodeTextStream(const QByteArray& stream) {
    // Marks are tried in order; a stream with none is decoded with LegacyCodePage::decodeAnsi.
    if (startsWith(stream, "\xFF\xFE")) return utf16FromBytes(stream.constData() + 2, stream.size() - 2, false);
    if (startsWith(stream, "\xFE\xFF")) return utf16FromBytes(stream.constData() + 2, stream.size() - 2, true);
    if (startsWith(stream, "\xEF\xBB\xBF")) return QString::fromUtf8(stream.constData() + 3, stream.size() - 3);
    return LegacyCodePage::decodeAnsi(stream);
}

// CR, LF and CRLF each end a line, and a final line break adds no empty line. Example: "a\r\nb\n"
// gives "a", "b"; "a\n\nb" gives "a", "", "b"; empty text gives no lines.
QStringList SplitTextLines(const QString& text) {
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const QChar c = text.at(k);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines.append(text.mid(start, k - start));
        if (c == QLatin1Char('\r') && k + 1 < n && text.at(k + 1) == QLatin1Char('\n')) ++k;
        start = k + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

namespace {

std::optional<QString> loadText(const QString& fileName, TextFileError* error) {
    QByteArray stream;
    const TextLoadResult result = LoadTextFileUtf16(fileName, stream, true, true);
    // The error is written on success too, as TextFileError::None.
    if (error) *error = result.error;
    if (!result.ok()) return std::nullopt;
    return DecodeTextStream(stream);
}

}  // namespace

std::optional<QStringList> LoadTextFileToMemo(const QString& fileName, TextFileError* error) {
    std::optional<QString> text = loadText(fileName, error);
    if (!text) return std::nullopt;
    return SplitTextLines(*text);
}

std::optional<QString> LoadTextFileToString(const QString& fileName, TextFileError* error) {
    return loadText(fileName, error);
}

bool IsOverTextSizeLimit(const QString& fileName) {
    const QFileInfo info(fileName);
    // Missing paths and anything that is not a regular file report false.
    return info.isFile() && info.size() > MaxTextFileSize;
}

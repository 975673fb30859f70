#pragma once
// One table of lyrics files in the encodings people have them in, with the text
// each program must read from them under a Japanese, a simplified- and a
// traditional-Chinese system. Zandrel's and Corvisk's readers are each checked
// against it, so both read the same text from the same file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#include "common/KaraokeLine.h"
#include "platform/base/LegacyCodePage.h"

namespace shared_lyrics {

constexpr std::array<int, 3> Systems = {932, 936, 950};

struct FileCase {
    std::string name;
    // The same two lines of lyrics as an LRC, a KSC, a TXT and an older-form
    // AKS file, all in one encoding.
    QByteArray lrc, ksc, txt, aks;
    // The two lines under each of Systems.
    std::array<QStringList, 3> expected;
};

inline QString u(const char16_t* text) { return QString::fromUtf16(text); }

// An AKS file of the older form: the text's bytes under the key cipher as hex
// pairs, deflated, after the hex text's length.
inline QByteArray olderAksFile(const QByteArray& text) {
    static const char key[] = "Vormaxel";
    int prev = 0x41;
    QByteArray hex = QByteArray::number(prev, 16).rightJustified(2, '0').toUpper();
    int k = 0;
    for (const char ch : text) {
        k = k == 8 ? 1 : k + 1;
        int found = 0;
        for (int c = 0; c < 256; ++c) {
            const int d = c ^ std::uint8_t(key[k - 1]);
            if (((prev < d ? d - prev : d - prev + 255) & 0xFF) == std::uint8_t(ch)) {
                found = c;
                break;
            }
        }
        hex += QByteArray::number(found, 16).rightJustified(2, '0').toUpper();
        prev = found;
    }
    uLongf size = compressBound(uLong(hex.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(hex.constData()),
             uLong(hex.size()));
    packed.truncate(qsizetype(size));
    QByteArray file;
    for (int i = 0; i < 4; ++i) file.append(char((quint32(hex.size()) >> (8 * i)) & 0xFF));
    return file + packed;
}

inline std::vector<FileCase> fileCases() {
    struct Lyrics {
        const char* name;
        QStringList lines;
        int legacyCodePage;     // 0: only Unicode encodings
        QStringList simplified;  // under 936 when read from Big5
        QStringList traditional; // under 950 when read from GB
    };
    const Lyrics lyrics[] = {
        {"accented Latin", {u(u"Für Elise"), u(u"plain words, then déjà vu")}, 0, {}, {}},
        {"curly quotes", {u(u"“Don’t stop” she said"), u(u"and then we’re gone")}, 0, {}, {}},
        {"Cyrillic", {u(u"Калинка, калинка"), u(u"калинка моя")}, 0, {}, {}},
        {"Japanese", {u(u"さくら さくら"), u(u"やよいの空は 見わたす限り")}, 932, {}, {}},
        {"simplified Chinese", {u(u"月亮代表我的心"), u(u"你问我爱你有多深")}, 936, {},
         {u(u"月亮代表我的心"), u(u"你問我愛你有多深")}},
        {"traditional Chinese", {u(u"好像花兒開在春風裡"), u(u"在哪裡見過你")}, 950,
         {u(u"好像花儿开在春风里"), u(u"在哪里见过你")}, {}},
    };
    const auto utf16 = [](const QString& text) {
        QByteArray out("\xFF\xFE");
        for (const QChar c : text) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        return out;
    };

    std::vector<FileCase> cases;
    for (const Lyrics& l : lyrics) {
        const QString lrc = "[ti:Song]\r\n[00:01.00]" + l.lines[0] + "\r\n[00:04.00]" + l.lines[1] + "\r\n";
        const QString script = "'00:01.000', '00:03.000', '" + l.lines[0] + "', '2000'\r\n'00:04.000', '00:06.000', '" +
                               l.lines[1] + "', '2000'";
        QString ksc;
        for (const QString& line : script.split(QStringLiteral("\r\n"))) ksc += "karaoke.add(" + line + ");\r\n";
        const QString txt = l.lines.join(QStringLiteral("\r\n")) + "\r\n";

        for (const char* encoding : {"UTF-8", "UTF-16LE with mark", "legacy"}) {
            const bool legacy = std::string(encoding) == "legacy";
            if (legacy && l.legacyCodePage == 0) continue;
            const auto encode = [&](const QString& text) {
                if (legacy) return LegacyCodePage::encode(text, l.legacyCodePage);
                return std::string(encoding) == "UTF-8" ? text.toUtf8() : utf16(text);
            };
            FileCase c;
            c.name = std::string(l.name) + ", " +
                     (legacy ? "code page " + std::to_string(l.legacyCodePage) : std::string(encoding));
            c.lrc = encode(lrc);
            c.ksc = encode(ksc);
            c.txt = encode(txt);
            // The older AKS form holds 8-bit text only.
            c.aks = olderAksFile(legacy ? LegacyCodePage::encode(script, l.legacyCodePage) : script.toUtf8());
            c.expected = {l.lines, l.lines, l.lines};
            // GB and Big5 text is shown in the script of a Chinese system of the other script.
            if (legacy && !l.simplified.isEmpty()) c.expected[1] = l.simplified;
            if (legacy && !l.traditional.isEmpty()) c.expected[2] = l.traditional;
            cases.push_back(c);
        }
    }
    return cases;
}

// LRC files with the time tags people's files have, and the lines (time in
// microseconds, text) both programs must read from them, in time order.
struct TimeTagCase {
    std::string name;
    QByteArray lrc;
    std::vector<std::pair<std::int64_t, QString>> lines;
    // FFmpeg's LRC reader gives the same times (it keeps word times in the
    // text, reads an hour field as minutes and keeps tags the programs drop).
    bool ffmpegTimesAlike = false;
};

inline std::vector<TimeTagCase> timeTagCases() {
    constexpr std::int64_t s = 1000000;
    const auto line = [](std::int64_t t, const char* text) { return std::pair{t, QString::fromUtf8(text)}; };
    return {
        {"minutes and seconds", "[01:02]a\r\n", {line(62 * s, "a")}, true},
        {"tenths", "[00:03.5]a\r\n", {line(3 * s + 500000, "a")}, true},
        {"hundredths", "[01:02.35]a\r\n", {line(62 * s + 350000, "a")}, true},
        {"milliseconds", "[01:02.345]a\r\n", {line(62 * s + 345000, "a")}, true},
        {"one, two and three digits after the dot",
         "[00:03.5]a\r\n[00:04.05]b\r\n[00:05.005]c\r\n[00:06.50]d\r\n",
         {line(3 * s + 500000, "a"), line(4 * s + 50000, "b"), line(5 * s + 5000, "c"), line(6 * s + 500000, "d")},
         true},
        {"tenths and hundredths in time order, not text order", "[00:09.5]later\r\n[00:09.10]sooner\r\n",
         {line(9 * s + 100000, "sooner"), line(9 * s + 500000, "later")}, true},
        {"minutes past 59", "[75:12.34]a\r\n", {line(4512 * s + 340000, "a")}, true},
        {"three-digit minutes", "[123:04.50]a\r\n", {line((123 * 60 + 4) * s + 500000, "a")}, true},
        {"one-digit minute", "[1:02.50]a\r\n", {line(62 * s + 500000, "a")}, true},
        {"word times of an extended file",
         "[00:29.00]<00:29.326>\xE6\x80\x9D<00:30.023>\xE4\xB9\xA1<00:30.5>\r\n[00:31.00]<00:31.00>\r\n",
         {line(29 * s, "\xE6\x80\x9D\xE4\xB9\xA1"), line(31 * s, "")}, true},
        {"word times between words",
         "[00:00.04] <00:00.04> When <00:00.16> the <00:00.82> truth <00:01.5>\r\n"
         "[00:02.00]<00:02.00>Once<00:02.50> upon\r\n",
         {line(40000, "When the truth"), line(2 * s, "Once upon")}, true},
        {"angle brackets that hold no time", "[00:01.00]1 < 2 and <b>so</b> <00:01>\r\n",
         {line(1 * s, "1 < 2 and <b>so</b>")}, true},
        {"the longest word times there are, and one digit more",
         "[00:01.00]a<-000000075:12.123456789>b<000001:02:03.123456789>c<0000000075:12.123456789>d\r\n",
         {line(1 * s, "abc<0000000075:12.123456789>d")}},
        {"older hour form", "[01:02:03.50]a\r\n", {line(3723 * s + 500000, "a")}},
        {"one-digit hour", "[0:00:01]a\r\n", {line(1 * s, "a")}},
        {"hour form read as hours", "[03:04:05.06]a\r\n", {line((3 * 3600 + 4 * 60 + 5) * s + 60000, "a")}},
        {"bare seconds are no tag", "[10.00]a\r\n[00:01.00]b\r\n", {line(1 * s, "b")}},
        {"negative tag", "[-00:05.00]a\r\n[00:01.00]b\r\n", {line(1 * s, "b")}},
        {"negative tag before a good one", "[-00:05.00][00:07.00]a\r\n", {line(7 * s, "a")}},
        {"letters in a tag", "[00:0x.00]a\r\n[0x:04.000]b\r\n[00:02.00]c\r\n", {line(2 * s, "c")}},
        {"blank inside a tag", "[ 00:01.00]a\r\n[00:02.00]b\r\n", {line(2 * s, "b")}},
        {"a typical song file",
         "[ti:Morning Song]\r\n[ar:Someone]\r\n[al:Some Album]\r\n[by:me]\r\n[length: 03:25]\r\n\r\n"
         "[00:12.50]First line\r\n[00:17.20][01:45.00]The chorus\r\n[00:22.05]Second line\r\n"
         "[01:50.8]Last line\r\n[02:30.00]\r\n",
         {line(12 * s + 500000, "First line"), line(17 * s + 200000, "The chorus"),
          line(22 * s + 50000, "Second line"), line(105 * s, "The chorus"), line(110 * s + 800000, "Last line"),
          line(150 * s, "")},
         true},
    };
}

// Karaoke script files and the lyric lines both programs take from them: the
// video draws them, the lyrics program imports their texts. Each file starts
// with the line "Anchor" (5 s to 6 s), so a line may also be judged against the
// line before it.
struct KaraokeLineCase {
    std::string name;
    QStringList lines;  // after the anchor
    QStringList texts;  // the texts taken after "Anchor", brackets removed
    // The lines (the anchor is line 1) that call karaoke.add but are not
    // taken, and why: the lyrics program tells them when it imports the file.
    std::vector<std::pair<int, KaraokeLineFault>> leftOut;
};

inline QByteArray karaokeScriptFile(const QStringList& lines) {
    QString text = QStringLiteral("karaoke.add('00:05.000', '00:06.000', 'Anchor', '1000');\r\n");
    for (const QString& l : lines) text += l + QStringLiteral("\r\n");
    return text.toUtf8();
}

inline std::vector<KaraokeLineCase> karaokeLineCases() {
    using enum KaraokeLineFault;
    QString manyUnits, manyDurations;
    for (int i = 0; i <= 512; ++i) {
        manyUnits += QLatin1Char('x');
        manyDurations += i ? QStringLiteral(",1") : QStringLiteral("1");
    }
    return {
        {"a well-formed line", {"karaoke.add('00:07.000', '00:09.000', '[Hello ][world]', '1000,1000');"},
         {"Hello world"}, {}},
        {"end before start", {"karaoke.add('10:01.000', '00:03.000', 'Backwards', '1000');"}, {}, {{2, EndBeforeStart}}},
        {"end before start, then a good line",
         {"karaoke.add('10:01.000', '00:03.000', 'Backwards', '1000');",
          "karaoke.add('00:07.000', '00:08.000', 'Good', '1000');"},
         {"Good"}, {{2, EndBeforeStart}}},
        {"end at start", {"karaoke.add('00:07.000', '00:07.000', 'Instant', '0');"}, {"Instant"}, {}},
        {"start before the line before", {"karaoke.add('00:04.000', '00:05.500', 'Earlier', '1000');"}, {},
         {{2, KaraokeLineFault::StartBeforeLast}}},
        {"start with the line before", {"karaoke.add('00:05.000', '00:07.000', 'Along', '1000');"}, {"Along"}, {}},
        {"a letter in a time", {"karaoke.add('00:0x.000', '00:09.000', 'Letter', '1000');"}, {}, {{2, Time}}},
        {"a negative start", {"karaoke.add('-00:01.000', '00:09.000', 'Negative', '1000');"}, {}, {{2, Time}}},
        {"hour form", {"karaoke.add('00:00:07.000', '00:00:09.000', 'Hours', '1000');"}, {"Hours"}, {}},
        {"no durations", {"karaoke.add('00:07.000', '00:09.000', 'Bare');"}, {"Bare"}, {}},
        {"a text holding the separator", {"karaoke.add('00:07.000', '00:09.000', 'a', 'b', '1000');"},
         {"a', 'b"}, {}},
        {"no closing", {"karaoke.add('00:07.000', '00:09.000', 'Open', '1000'"}, {}, {{2, Shape}}},
        {"too few fields", {"karaoke.add('00:07.000', '00:09.000');"}, {}, {{2, Shape}}},
        {"too many units",
         {"karaoke.add('00:07.000', '00:09.000', '" + manyUnits + "', '" + manyDurations + "');"}, {},
         {{2, Shape}}},
        {"too long a line",
         {"karaoke.add('00:07.000', '00:09.000', '" + QString(4096, QLatin1Char('y')) + "', '1');"}, {},
         {{2, Shape}}},
        {"no script line", {"// karaoke.add is called below", "karaoke.TimeOffset := 0;"}, {}, {}},
    };
}

}  // namespace shared_lyrics

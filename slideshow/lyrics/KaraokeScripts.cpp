#include "slideshow/lyrics/KaraokeScripts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>

#include "common/KaraokeLine.h"
#include "common/MyloadFile.h"
#include "platform/base/RegularFile.h"
#include "platform/base/LegacyCodePage.h"

namespace {

// Script, countdown and sung times are whole milliseconds, never negative.
int64_t tableTime(int64_t t) { return std::max<int64_t>(t, 0) / 1000 * 1000; }

int64_t numberOrZero(const QString& text, int64_t limit) {
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok ? std::clamp<int64_t>(v, -limit, limit) : 0;
}

struct ScriptLine {
    int64_t start = 0;
    int64_t end = 0;
    QString text;          // units, bracketed where longer than one character
    QStringList durations; // milliseconds per unit
    bool shownEarly = false;  // follows a long gap: shown 5 s before it is sung
};

// A lyric line of the script by the rule both programs share; nothing for
// any other line.
std::optional<ScriptLine> takeApart(const QString& line, std::optional<int64_t> previousStart) {
    std::optional<KaraokeLine> k = ReadKaraokeLine(line, previousStart);
    if (!k) return std::nullopt;
    ScriptLine s;
    s.start = k->start;
    s.end = k->end;
    s.text = std::move(k->text);
    s.durations = std::move(k->durations);
    return s;
}

struct Table {
    QStringList* texts;
    std::vector<int64_t>* times;
    void add(int64_t t, const QString& text) const {
        times->push_back(tableTime(t));
        texts->push_back(text);
    }
};

const QString kMarks[] = {QStringLiteral("●●●●●"), QStringLiteral("●●●●"), QStringLiteral("●●●"),
                          QStringLiteral("●●"), QStringLiteral("●"), QString()};

uint8_t hexValue(const QByteArray& pair, bool& ok) {
    int v = 0;
    for (char ch : pair) {
        int digit;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        else {
            ok = false;
            return 0;
        }
        v = v * 16 + digit;
    }
    return uint8_t(v);
}

QByteArray readFile(const QString& fileName) {
    QFile file(fileName);
    if (file.size() > MaxTextFileSize || !RegularFile::open(file)) return {};
    return ReadAtMost(file, MaxTextFileSize);
}

}  // namespace

QByteArray DescrambleAksBody(const QByteArray& body) {
    QByteArray plain(body.size(), Qt::Uninitialized);
    uint8_t a = AksSeedA;
    uint8_t b = AksSeedB;
    for (qsizetype k = 0; k < body.size(); ++k) {
        const int n = int(k % 10000) + 1;  // restarts every block; a and b run on
        a = uint8_t(a - n);
        b = uint8_t(b + n);
        const uint8_t stored = uint8_t(body[k]);
        plain[k] = char(n % 2 ? uint8_t(stored + a) : uint8_t(stored - b));
    }
    return plain;
}

std::optional<QByteArray> InflateAksStream(const QByteArray& stream) {
    if (stream.isEmpty()) return QByteArray();
    if (stream.size() < 4) return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(stream.constData());
    const uint32_t length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    // The length is the file's word; refuse what no script comes near.
    if (length > uint64_t(MaxTextFileSize)) return std::nullopt;

    QByteArray out(qsizetype(length), '\0');
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    zs.next_in = const_cast<Bytef*>(p + 4);
    zs.avail_in = uInt(stream.size() - 4);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(length);
    const int rc = inflate(&zs, Z_FINISH);
    const uInt left = zs.avail_out;
    inflateEnd(&zs);
    if (rc == Z_STREAM_END) {
        out.truncate(qsizetype(length - left));
        return out;
    }
    // The buffer of N bytes is full: what the stream holds beyond it is not read.
    if ((rc == Z_OK || rc == Z_BUF_ERROR) && left == 0) return out;
    return std::nullopt;
}

std::optional<QByteArray> DecodeLegacyAksText(const QByteArray& text) {
    static constexpr char key[] = "Vormaxel";
    if (text.isEmpty()) return std::nullopt;
    bool ok = true;
    uint8_t prev = hexValue(text.left(2), ok);
    QByteArray out;
    out.reserve(text.size() / 2);
    int k = 0;
    for (qsizetype i = 2; i < text.size(); i += 2) {
        const uint8_t c = hexValue(text.mid(i, 2), ok);
        k = k == 8 ? 1 : k + 1;
        const uint8_t d = c ^ uint8_t(key[k - 1]);
        // 255, not 256: the files were written that way.
        out.push_back(char(prev < d ? uint8_t(d - prev) : uint8_t(d - prev + 255)));
        prev = c;
    }
    if (!ok) return std::nullopt;
    return out;
}

QStringList LoadAksFile(const QString& fileName) {
    const QByteArray bytes = readFile(fileName);
    QStringList lines;
    if (bytes.startsWith("AKS")) {
        // The version digits do not matter; other seeds are not ours.
        if (bytes.size() < 7 || uint8_t(bytes[5]) != AksSeedA || uint8_t(bytes[6]) != AksSeedB) return {};
        QByteArray plain = DescrambleAksBody(bytes.mid(7));
        if (plain.startsWith("\xFF\xFE")) plain.remove(0, 2);
        lines = SplitTextLines(QStringDecoder(QStringDecoder::Utf16LE)(plain));
    } else {
        const std::optional<QByteArray> inflated = InflateAksStream(bytes);
        if (!inflated) return {};
        const QString hexText = SplitTextLines(DecodeTextStream(*inflated)).join(QLatin1String("\r\n"));
        const std::optional<QByteArray> decoded = DecodeLegacyAksText(LegacyCodePage::encodeAnsi(hexText));
        if (!decoded) return {};
        // The same reading as any lyrics file without a mark.
        lines = SplitTextLines(DecodeUnknownText(*decoded));
    }
    if (lines.size() > MaxLyricLines) lines.resize(MaxLyricLines);
    for (QString& line : lines) line = QLatin1String("karaoke.add(") + line + QLatin1String(");");
    return lines;
}

KaraokeTables BuildKaraokeTables(const QStringList& fileLines, int64_t delay) {
    KaraokeTables tables;

    // Script lines and the time offset.
    int64_t offset = 0;
    std::vector<ScriptLine> lines;
    qsizetype sungChars = 0;
    for (const QString& line : fileLines) {
        if (lines.size() >= size_t(MaxLyricLines)) break;
        if (line.size() > MaxLyricLineLength) continue;
        if (line.contains(QLatin1String("karaoke.TimeOffset"))) {
            const qsizetype assign = line.indexOf(QLatin1String(":="));
            QString rest = assign >= 0 ? line.mid(assign + 2) : line;
            const qsizetype semicolon = rest.indexOf(QLatin1Char(';'));
            rest = semicolon >= 0 ? rest.left(semicolon) : QString();
            offset = numberOrZero(rest.trimmed(), 100'000'000'000) * 1000;
        }
        if (!line.contains(QLatin1String("karaoke.add"))) continue;
        std::optional<ScriptLine> s =
            takeApart(line, lines.empty() ? std::nullopt : std::optional<int64_t>(lines.back().start));
        if (!s) continue;
        sungChars += (s->durations.size() + 1) * (s->text.size() + 1);
        if (sungChars > MaxSungTextChars) break;
        lines.push_back(std::move(*s));
    }
    if (lines.empty()) return tables;
    // Bounded so that no sum below can overflow.
    const int64_t shift = std::clamp<int64_t>(delay, -1'000'000'000'000'000, 1'000'000'000'000'000) + offset;

    // Long gaps: the next line comes 5 s early on the upper track, with a countdown.
    const Table countdown{&tables.CountdownList, &tables.CountdownTimes};
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const int64_t end = lines[i].end;
        ScriptLine& next = lines[i + 1];
        if (next.start - end <= 20000000 || lines[i].text.isEmpty()) continue;
        const int64_t shown = next.start - 5000000;
        next.start = shown;
        next.shownEarly = !next.text.isEmpty();
        // Fillers keep the next real line on an even index, the upper track.
        const int fillers = i % 2 == 0 ? 3 : 2;
        ScriptLine filler;
        filler.start = end;
        filler.end = shown;
        lines.insert(lines.begin() + qsizetype(i) + 1, size_t(fillers), filler);
        const int64_t n = shown + shift;
        const int64_t steps[] = {100000, 1000000, 2000000, 3000000, 4000000, 5000000};
        for (int m = 0; m < 6; ++m) countdown.add(n + steps[m], kMarks[m]);
    }

    // Lead-in before the first line.
    const int64_t first = lines[0].start + shift;
    tables.FirstLineTime = tableTime(first);
    int64_t lead = 0;
    KaraokeTables leadIn;
    const Table leadMarks{&leadIn.CountdownList, &leadIn.CountdownTimes};
    if (first > 5000000) {
        const int64_t before[] = {4900000, 4000000, 3000000, 2000000, 1000000, 0};
        for (int m = 0; m < 6; ++m) leadMarks.add(first - before[m], kMarks[m]);
        lead = 5000000;
    } else if (first >= 3000000) {
        const int64_t before[] = {2900000, 2000000, 1000000, 0};
        for (int m = 0; m < 4; ++m) leadMarks.add(first - before[m], kMarks[m + 2]);
        lead = 3000000;
    }
    tables.CountdownList = leadIn.CountdownList + tables.CountdownList;
    tables.CountdownTimes.insert(tables.CountdownTimes.begin(), leadIn.CountdownTimes.begin(),
                                 leadIn.CountdownTimes.end());

    // Tracks and sung units.
    const Table tracks[2] = {{&tables.UpperLineList, &tables.UpperLineTimes},
                             {&tables.LowerLineList, &tables.LowerLineTimes}};
    const Table sung{&tables.SungTextList, &tables.SungTextTimes};
    const int64_t tracksFrom = lines[0].start - lead + shift;
    int64_t previousEnd[2] = {0, 0};
    bool started[2] = {false, false};
    int64_t lastField = -1;
    int64_t lastTime = 0;
    const size_t count = lines.size();
    for (size_t i = 0; i < count; ++i) {
        ScriptLine& line = lines[i];
        const int track = int(i % 2);
        const QString digit = QString::number(track);

        QString display = line.text;
        display.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        // Both tracks show their first lines together, during the lead-in.
        // Drawn as the file has it: Japanese kanji and traditional Chinese stay.
        tracks[track].add(started[track] ? previousEnd[track] + shift : tracksFrom, display);
        started[track] = true;
        previousEnd[track] = line.end;
        if (i + 2 == count || i + 1 == count) tracks[track].add(line.end + shift, QString());

        if (line.shownEarly) line.start += 5000000;  // sung at its own time
        if (line.durations.isEmpty()) continue;

        // Entry k holds the text up to unit k and starts after the durations
        // of the units before it; a closing entry ends the line.
        const int64_t field = tableTime(line.start + shift);
        QString text = line.text;
        qsizetype p = 0;
        auto takeUnit = [&] {
            if (p < text.size() && text[p] == QLatin1Char('[')) {
                text.remove(p, 1);
                const qsizetype close = text.indexOf(QLatin1Char(']'), p);
                if (close < 0) {
                    p = text.size();
                } else {
                    text.remove(close, 1);
                    p = close;
                }
            } else {
                p = std::min(p + 1, text.size());
            }
        };
        auto addSung = [&](int64_t durationMs, const QString& entryText) {
            const int64_t t = (field == lastField ? lastTime : field) + durationMs * 1000;
            sung.add(t, entryText);
            lastField = field;
            lastTime = tableTime(t);
        };
        int64_t prev = 0;
        for (qsizetype k = 0; k < line.durations.size(); ++k) {
            takeUnit();
            addSung(prev, digit + text.left(p));
            // Bare milliseconds; a negative duration would run time backwards,
            // and no unit is sung for hours.
            prev = std::clamp<int64_t>(ParseLrcTime(line.durations[k]) / 1000, 0, MaxUnitDurationMs);
        }
        addSung(prev, digit);
    }
    // The output hook scans each table forward. Lines that overlap (units
    // sung past the next line's start, a long line before a short one on the
    // same track) hold an entry until the one before it is due.
    for (std::vector<int64_t>* times : {&tables.CountdownTimes, &tables.UpperLineTimes, &tables.LowerLineTimes,
                                        &tables.SungTextTimes})
        for (size_t k = 1; k < times->size(); ++k) (*times)[k] = std::max((*times)[k], (*times)[k - 1]);
    return tables;
}

KaraokeTables LoadKaraokeTables(const LyricSong& song) {
    if (song.LrcFileName.isEmpty()) return {};
    const QString suffix = QFileInfo(song.LrcFileName).suffix().toLower();
    QStringList lines;
    if (suffix == QLatin1String("ksc")) {
        lines = ReadLyricsFileLines(song.LrcFileName, true);
    } else if (suffix == QLatin1String("aks")) {
        lines = LoadAksFile(song.LrcFileName);
        if (lines.isEmpty()) lines = ReadLyricsFileByMark(song.LrcFileName, true);
    } else {
        return {};
    }
    return BuildKaraokeTables(lines, song.LrcDelayTime);
}

void LoadKscFile(LyricState& state, const std::vector<LyricSong>& songs, int songIndex) {
    KaraokeTables tables;
    if (songIndex >= 0 && size_t(songIndex) < songs.size()) tables = LoadKaraokeTables(songs[size_t(songIndex)]);
    std::lock_guard lock(state.mutex);
    state.karaoke = std::move(tables);
}

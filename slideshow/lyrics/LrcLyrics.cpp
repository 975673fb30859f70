#include "slideshow/lyrics/LrcLyrics.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

#include "common/LrcTimeTag.h"
#include "common/MyloadFile.h"
#include "platform/base/RegularFile.h"
#include "slideshow/project/MyRec.h"

LyricSong LyricSong::fromRecord(const TMyRec& song) {
    return LyricSong{song.LrcFileName, song.LrcDelayTime, song.MusicDuration};
}

std::vector<LyricSong> LyricSongs(const MyRecList& songs) {
    std::vector<LyricSong> out;
    out.reserve(size_t(songs.count()));
    for (int i = 0; i < songs.count(); ++i)
        if (PMyRec song = songs.at(i)) out.push_back(LyricSong::fromRecord(*song));
    return out;
}

namespace {

// Lyric times come from files; keep every sum inside int64.
int64_t addSaturated(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<int64_t>::max()
                                                         : std::numeric_limits<int64_t>::min();
    return sum;
}

// A number, or 0; clamped to +-limit so that the time sum cannot overflow.
int64_t partValue(const QString& text, int64_t limit) {
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok) return 0;
    return std::clamp<int64_t>(v, -limit, limit);
}

QStringList capLines(QStringList lines) {
    if (lines.size() > MaxLyricLines) lines.resize(MaxLyricLines);
    lines.removeIf([](const QString& line) { return line.size() > MaxLyricLineLength; });
    return lines;
}

}  // namespace

int64_t ParseLrcTime(const QString& text) {
    QString clock;
    QString fraction;
    bool afterDot = false;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        clock = text.left(dot);
        fraction = text.mid(dot + 1, 3);
        afterDot = true;
    } else if (!text.contains(QLatin1Char(':'))) {
        clock = QStringLiteral("00:00");
        fraction = text;
    } else {
        clock = text;
        fraction = QStringLiteral("0");
    }
    int64_t hours = 0;
    if (clock.size() >= 7) {
        const qsizetype colon = clock.indexOf(QLatin1Char(':'));
        hours = partValue(clock.left(std::max<qsizetype>(colon, 0)), 10'000'000);
        clock.remove(0, colon + 1);
    }
    const qsizetype colon = clock.indexOf(QLatin1Char(':'));
    const int64_t minutes = partValue(clock.left(std::max<qsizetype>(colon, 0)), 100'000'000);
    const int64_t seconds = partValue(clock.mid(colon + 1), 10'000'000'000);
    // After a dot the digits are a decimal fraction (.5 is 500 ms); a bare
    // number is milliseconds.
    if (afterDot && !fraction.isEmpty()) fraction = fraction.leftJustified(3, QLatin1Char('0'));
    const int64_t ms = partValue(fraction, 1'000'000'000'000);
    // Bounded at 99 hours either way, like every time read from a file.
    constexpr int64_t bound = int64_t(99) * 3600 * 1000000;
    return std::clamp<int64_t>((hours * 3600 + minutes * 60 + seconds) * 1000000 + ms * 1000, -bound, bound);
}

void ExpandLrcLine(QString line, QStringList& list) {
    QStringList tags;
    qsizetype close;
    while ((close = line.indexOf(QLatin1Char(']'))) >= 0) {
        const QString tag = line.left(close + 1);
        std::optional<int64_t> time;
        if (tag.startsWith(QLatin1Char('['))) time = ReadLrcTimeTag(QStringView(tag).mid(1, tag.size() - 2));
        if (!time) {
            if (tags.isEmpty()) return;  // "[ti:", "[offset:" and other header tags
            break;                      // the rest, this tag included, is the text
        }
        // A tag before the song's start is a time no line can have; the next tag may still count.
        if (*time >= 0) tags.push_back(tag);
        line.remove(0, close + 1);
    }
    for (const QString& tag : std::as_const(tags)) list.push_back(tag + line);
}

void SortStringList(QStringList& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
}

QString FormatLrcTime(int64_t time) {
    time = std::max<int64_t>(time, 0);
    const int64_t seconds = time / 1000000;
    const int64_t hours = seconds / 60 / 60;
    const int64_t minutes = (seconds / 60) % 60;
    const int64_t secs = seconds % 60;
    const int64_t ms = (time % 1000000) / 1000;
    if (hours > 0) return QString::asprintf("[%.2lld:%.2lld:%.2lld.%.3lld]", qlonglong(hours), qlonglong(minutes),
                                            qlonglong(secs), qlonglong(ms));
    return QString::asprintf("[%.2lld:%.2lld.%.3lld]", qlonglong(minutes), qlonglong(secs), qlonglong(ms));
}

QString FormatLyricTime(bool shortForm, int64_t time) {
    time = std::max<int64_t>(time, 0);
    const int64_t seconds = time / 1000000;
    const int64_t ms = (time % 1000000) / 1000;
    if (shortForm)
        return QString::asprintf("%.2lld:%.2lld.%.3lld", qlonglong((seconds / 60) % 60), qlonglong(seconds % 60),
                                 qlonglong(ms));
    return QString::asprintf("%.2lld:%.2lld:%.2lld.%.3lld", qlonglong(seconds / 3600), qlonglong((seconds / 60) % 60),
                             qlonglong(seconds % 60), qlonglong(ms));
}

QStringList ReadLyricsFileLines(const QString& fileName, bool ansiFallback) {
    if (fileName.isEmpty()) return {};
    if (std::optional<QStringList> lines = LoadTextFileToMemo(fileName); lines && !lines->isEmpty())
        return capLines(std::move(*lines));
    return ReadLyricsFileByMark(fileName, ansiFallback);
}

QStringList ReadLyricsFileByMark(const QString& fileName, bool ansiFallback) {
    if (fileName.isEmpty()) return {};
    QFile file(fileName);
    if (file.size() > MaxTextFileSize || !RegularFile::open(file)) return {};
    const QByteArray bytes = ReadAtMost(file, MaxTextFileSize);
    QString text;
    switch (DetectTextEncoding(fileName)) {
    case ByteOrderCode::Utf16LE:
        text = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
        break;
    case ByteOrderCode::Utf16BE:
        text = QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
        break;
    case ByteOrderCode::Utf8:
        text = QString::fromUtf8(bytes.mid(3));
        break;
    case ByteOrderCode::Unknown:
        text = ansiFallback ? DecodeTextStream(bytes) : QString::fromUtf8(bytes);
        break;
    }
    return capLines(SplitTextLines(text));
}

LrcLineTable BuildLrcTable(const QStringList& fileLines, int64_t delay, int64_t musicDuration) {
    const QStringList lines = capLines(fileLines);

    int64_t offset = 0;
    for (const QString& line : lines) {
        if (!line.contains(QLatin1String("[offset:"))) continue;
        QString rest = line.mid(line.indexOf(QLatin1Char(':')) + 1);
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        rest = close >= 0 ? rest.left(close) : QString();
        // Milliseconds; beyond a few years it is no offset anyone meant.
        offset = partValue(rest.trimmed(), 100'000'000'000) * 1000;
    }
    // A positive offset makes the lines appear sooner, as other players read it.
    const int64_t shift = addSaturated(delay, -offset);

    QStringList work;
    for (const QString& line : lines) {
        ExpandLrcLine(line.trimmed(), work);
        if (work.size() > MaxLyricLines) {
            work.resize(MaxLyricLines);
            break;
        }
    }
    SortStringList(work);

    struct Entry {
        int64_t time;
        QString text;
    };
    std::vector<Entry> entries;
    entries.reserve(work.size());
    for (const QString& line : std::as_const(work)) {
        const qsizetype open = line.indexOf(QLatin1Char('['));
        const qsizetype close = line.indexOf(QLatin1Char(']'));
        entries.push_back({ReadLrcTimeTag(QStringView(line).mid(open + 1, close - open - 1)).value_or(0),
                           RemoveWordTimeTags(QStringView(line).mid(close + 1))});
    }
    // The string order is time order only while every tag has the same digit
    // layout ([00:09.5] sorts after [00:09.10]); the output hook walks the
    // table forward, so it must be in time order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });

    LrcLineTable table;
    auto append = [&](int64_t time, const QString& text) {
        // Through the tag text, as the table has always been: whole milliseconds.
        table.LrcTimes.push_back(ParseLrcTime(FormatLrcTime(time).mid(1).chopped(1)));
        table.LrcTexts.push_back(text);
    };
    for (const Entry& e : entries)
        if (e.time < musicDuration) append(addSaturated(e.time, shift), e.text);
    if (!entries.empty()) {
        const int64_t last = entries.back().time;
        // Song lengths come from the media and lines from the file: either may
        // be at the end of the range, where the plain difference overflows.
        int64_t gap = 0;
        const bool overflow = __builtin_sub_overflow(musicDuration, last, &gap);
        // The last line stays until the song ends (at most 20 s): the next
        // song's lyrics take over from the frame where it starts, so nothing
        // needs to clear the screen ahead of it. A line shows up to its end's
        // time included, so the song's last millisecond ends it: the frame at
        // the song's end has no more of its music.
        if (overflow ? musicDuration > last : gap > 20000000)
            append(addSaturated(addSaturated(last, 20000000), shift), QString());
        else
            append(addSaturated(addSaturated(musicDuration, shift), -1000), QString());
        // Whole milliseconds can round the end onto the last line's time; never before it.
        if (table.LrcTimes.size() >= 2 && table.LrcTimes.back() < table.LrcTimes[table.LrcTimes.size() - 2])
            table.LrcTimes.back() = table.LrcTimes[table.LrcTimes.size() - 2];
    }
    table.LrcCount = int(table.LrcTimes.size());
    return table;
}

LrcLineTable LoadLrcTable(const LyricSong& song) {
    if (song.LrcFileName.isEmpty() || QFileInfo(song.LrcFileName).suffix().toLower() != QLatin1String("lrc"))
        return {};
    return BuildLrcTable(ReadLyricsFileLines(song.LrcFileName, false), song.LrcDelayTime, song.MusicDuration);
}

void SetLRC(LyricState& state, const std::vector<LyricSong>& songs, int songIndex) {
    LrcLineTable table;
    if (songIndex >= 0 && size_t(songIndex) < songs.size()) table = LoadLrcTable(songs[size_t(songIndex)]);
    std::lock_guard lock(state.mutex);
    state.lines = std::move(table);
}

bool SetLrcProperty(LyricStyleSettings& settings, const QString& style) {
    if (style.isEmpty()) return true;
    bool ok = false;
    const int form = style.left(1).toInt(&ok);
    if (!ok) return false;
    const QStringList f = style.mid(2).split(QLatin1Char('|'));
    auto number = [&](qsizetype i, int& out) {
        bool good = false;
        const int v = f.value(i).toInt(&good);
        if (good) out = v;
        ok = ok && good;
    };
    auto byte = [&](qsizetype i, uint8_t& out) {
        int v = 0;
        number(i, v);
        out = uint8_t(v);
    };

    if (form == 0) {
        if (f.size() != 9) return false;
        LrcStyle s = settings.Lrc;
        s.Name = f[0];
        number(1, s.Size);
        number(2, s.Style);
        number(3, s.Position);
        number(4, s.Shadow);
        number(5, s.fColor);
        number(6, s.tColor);
        byte(7, s.Direction);
        byte(8, s.AlphaValue);
        if (ok) settings.Lrc = s;
        return ok;
    }
    // Older karaoke strings end after AlphaValue.
    if (f.size() != 10 && f.size() != 13) return false;
    KscStyle s = settings.Ksc;
    s.Name = f[0];
    number(1, s.Size);
    number(2, s.Style);
    number(3, s.Shadow);
    number(4, s.AfterfColor);
    number(5, s.AftertColor);
    number(6, s.fColor);
    number(7, s.tColor);
    byte(8, s.Direction);
    byte(9, s.AlphaValue);
    if (f.size() == 10) {
        s.ShadowColor = 0;
        s.AfterShadowColor = 0xFFFFFF;
        s.ShadowMode = 0;
    } else {
        number(10, s.ShadowColor);
        number(11, s.AfterShadowColor);
        number(12, s.ShadowMode);
    }
    if (ok) settings.Ksc = s;
    return ok;
}

QString LineLyricsStyle(const LrcStyle& s) {
    const QList<int> numbers = {s.Size,   s.Style,  s.Position,       s.Shadow,
                                s.fColor, s.tColor, int(s.Direction), int(s.AlphaValue)};
    QString out = QStringLiteral("0-") + s.Name;
    for (int n : numbers) out += QLatin1Char('|') + QString::number(n);
    return out;
}

QString KaraokeLyricsStyle(const KscStyle& s, QChar form) {
    const QList<int> numbers = {s.Size,           s.Style,       s.Shadow,          s.AfterfColor, s.AftertColor,
                                s.fColor,         s.tColor,      int(s.Direction),  int(s.AlphaValue),
                                s.ShadowColor,    s.AfterShadowColor, s.ShadowMode};
    QString out = QString(form) + QLatin1Char('-') + s.Name;
    for (int n : numbers) out += QLatin1Char('|') + QString::number(n);
    return out;
}

/*
 * Reads and writes the timer's lyrics files. It turns the composed karaoke or line-mode script
 * into LRC, SRT or TXT, imports lyrics from LRC, KSC and text files, and converts files between
 * AKS, LRC and SRT. The builders turn script lines or parsed entries into output lines. compose
 * catches a TimeConversionError thrown while building and records it as ComposeFailed.
 * WriteLyricsFile picks UTF-8 for .lrc names and UTF-16LE with a mark otherwise, and writeBytes
 * passes the bytes to SafeWrite. ConvertLyricsFile loads the source by its extension, lets its two
 * callbacks decline a cut or lossy conversion, and then builds and writes the target.
 */
#include "lyrics-timer/core/LyricsFiles.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "common/KaraokeLine.h"
#include "common/LrcTimeTag.h"
#include "common/MyloadFile.h"
#include "lyrics-timer/core/AksFile.h"
#include "lyrics-timer/core/KaraokeScript.h"
#include "lyrics-timer/core/TimeText.h"
#include "lyrics-timer/core/TimingGrids.h"

namespace {

// Thirty seconds in microseconds. An LRC entry converted to SRT gets this length when no later
// entry is there to end it.
constexpr std::int64_t LastSrtEntryLength = 30000000;

// One karaoke script line, reduced to its start and end and its plain text.
struct ScriptLine {
    TimeSpan span;
    QString text;  // brackets removed
};

// Karaoke script lines with readable times; throws on a line that cannot be taken apart.
std::vector<ScriptLine> readScript(const QStringList& script)
{
    std::vector<ScriptLine> out;
    for (const QString& line : script) {
        // Lines without the marker are skipped quietly; only a marked line that does not split
        // throws.
        if (!line.contains(KscMarker))
            continue;
        const auto f = SplitScriptLine(line);
        // The exception reaches compose, which turns it into a ComposeFailed result naming the
        // output file.
        if (!f)
            throw TimeConversionError(line);
        out.push_back({{ParseTimeText(f->start), ParseTimeText(f->end)}, RemoveBrackets(f->text)});
    }
    return out;
}

std::vector<TimeSpan> movedTimes(const std::vector<ScriptLine>& lines)
{
    std::vector<TimeSpan> spans;
    for (const auto& l : lines)
        spans.push_back(l.span);
    // MoveScriptTimes returns one span per input, so moved[i] lines up with lines[i] in the
    // builders.
    return MoveScriptTimes(spans);
}

// A line-mode script line "[time]text": its time text and the rest.
std::pair<QString, QString> splitTaggedLine(const QString& line)
{
    // "[00:12.34]Hello" splits into "00:12.34" and "Hello", and the text starts after the first
    // ']'. A line without a leading '[' or without any ']' throws, which fails the whole save.
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (!line.startsWith(QLatin1Char('[')) || close < 0)
        throw TimeConversionError(line);
    return {line.mid(1, close - 1), line.mid(close + 1)};
}

// The lines a builder gives; nothing, and the reason in the result, when a
// time cannot be read.
template <typename Build>
std::optional<QStringList> compose(const QString& fileName, Build build, SaveResult& failed)
{
    // Only TimeConversionError is caught; any other exception passes through.
    try {
        return build();
    } catch (const TimeConversionError& e) {
        failed.status = SaveStatus::ComposeFailed;
        failed.fileName = fileName;
        failed.error = QString::fromStdString(e.what());
        return std::nullopt;
    }
}

template <typename Build>
SaveResult composeAndWrite(const QString& fileName, Build build)
{
    SaveResult r;
    const std::optional<QStringList> lines = compose(fileName, build, r);
    // When composing fails, the result carries ComposeFailed and no write is attempted.
    return lines ? WriteLyricsFile(fileName, *lines) : r;
}

bool isInteger(const QString& s)
{
    // A value too large for 64 bits fails the conversion and so counts as text, not as a number.
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
}

}  // namespace

QByteArray EncodeLyricsLines(const QStringList& lines)
{
    // Empty input gives empty bytes with no mark. Otherwise the bytes are FF FE, then each line
    // low byte first followed by CR LF.
    if (lines.isEmpty())
        return {};
    QByteArray out("\xFF\xFE", 2);
    auto put = [&](QChar c) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    };
    for (const QString& line : lines) {
        for (QChar c : line)
            put(c);
        put(QLatin1Char('\r'));
        put(QLatin1Char('\n'));
    }
    return out;
}

namespace {

SaveResult writeBytes(const QString& fileName, const QByteArray& bytes)
{
    SaveResult r;
    r.fileName = fileName;
    // Success comes from the result's bool conversion; its detail and failure are copied whatever
    // the outcome.
    const SafeWrite::Result written = SafeWrite::writeFile(fileName, bytes);
    r.status = written ? SaveStatus::Written : SaveStatus::WriteFailed;
    r.error = written.detail;
    r.failure = written.failure;
    return r;
}

}  // namespace

SaveResult WriteLyricsFile(const QString& fileName, const QStringList& lines)
{
    SaveResult r;
    r.fileName = fileName;
    // An empty list writes nothing, so any existing file is left as it was.
    if (lines.isEmpty()) {
        r.status = SaveStatus::Empty;
        return r;
    }
    // LRC readers (FFmpeg's among them, and so most players) take UTF-8 without a
    // mark: UTF-16 is not read at all, and a mark spoils the first line's time.
    const bool lrc = fileName.endsWith(QLatin1String(".lrc"), Qt::CaseInsensitive);
    const QByteArray bytes =
        lrc ? (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8() : EncodeLyricsLines(lines);
    return writeBytes(fileName, bytes);
}

QString ChangeFileExt(const QString& fileName, const QString& ext)
{
    // A dot only counts when it follows the last '/'. "a/song.lrc" becomes "a/song.srt", while
    // "dir.v2/song" gets the extension appended. ext must carry its own dot.
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return fileName.left(dot) + ext;
    return fileName + ext;
}

QStringList MakeLyricsInfoTags(const QString& title, const QString& artist, const QString& album,
                               const QString& author)
{
    QStringList tags;
    const std::pair<const char*, QString> fields[] = {
        {"[ti:", title}, {"[ar:", artist}, {"[al:", album}, {"[by:", author}};
    for (const auto& [tag, value] : fields) {
        // Values are trimmed and blank ones are skipped, and the tags keep the fixed order ti, ar,
        // al, by: a title of " Song " gives "[ti:Song]".
        const QString v = value.trimmed();
        if (!v.isEmpty())
            tags << QLatin1String(tag) + v + QLatin1Char(']');
    }
    return tags;
}

void ExpandLrcTagLine(const QString& line, std::vector<LrcEntry>& entries)
{
    std::vector<std::pair<QString, std::int64_t>> tags;
    // Scan by position: a line of many tags must not be copied once per tag.
    qsizetype from = 0;
    qsizetype close;
    // The tags must follow one another from the line's start. "[00:01.00][00:05.00]La" gives two
    // entries, both with the text "La". If the first bracket group is not a time tag, the line
    // gives no entries at all.
    while ((close = line.indexOf(QLatin1Char(']'), from)) >= 0) {
        std::optional<std::int64_t> t;
        if (line.at(from) == QLatin1Char('['))
            t = ReadLrcTimeTag(QStringView(line).mid(from + 1, close - from - 1));
        if (!t) {
            // A non-tag that follows at least one tag ends the run of tags, and everything from it
            // onward is the text.
            if (tags.empty())
                return;
            break;
        }
        // A negative time is read but gives no entry, so a line holding only such tags ends up
        // counted as unread.
        if (*t >= 0)
            tags.emplace_back(line.mid(from, close - from + 1), *t);
        from = close + 1;
    }
    // Word time tags are removed from the text and it is trimmed, so every tag of the line shares
    // one text.
    const QString text = TrimBlanks(RemoveWordTimeTags(QStringView(line).mid(from)));
    for (const auto& [tag, time] : tags)
        entries.push_back({time, tag, text});
}

void SortLrcEntries(std::vector<LrcEntry>& entries)
{
    // Ties in time are ordered by line(), and entries still equal keep their insertion order
    // because the sort is stable.
    std::stable_sort(entries.begin(), entries.end(), [](const LrcEntry& a, const LrcEntry& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return a.line() < b.line();
    });
}

std::vector<LrcEntry> ReadLrcEntries(const QStringList& lines) { return ReadLrcFile(lines).entries; }

bool IsLrcInfoLine(const QString& line)
{
    // "[ti:Song]", "[offset:+500]", "[length: 03:25]": a name of letters before the colon.
    if (!line.startsWith(QLatin1Char('[')) || !line.contains(QLatin1Char(']')))
        return false;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // The name needs at least one character before the colon, and the colon must come before the
    // first ']'.
    if (colon < 2 || colon > line.indexOf(QLatin1Char(']')))
        return false;
    for (qsizetype k = 1; k < colon; ++k) {
        const QChar c = line.at(k);
        // Only ASCII letters pass, so a time tag such as "[00:12.00]" is never taken for an info
        // line.
        if (c.unicode() >= 0x80 || !c.isLetter())
            return false;
    }
    return true;
}

LrcReadResult ReadLrcFile(const QStringList& lines)
{
    LrcReadResult r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::size_t before = r.entries.size();
        ExpandLrcTagLine(lines[i], r.entries);
        // A line counts as unread when it gave no entry, is not blank and is not an info tag. The
        // numbers are 1-based.
        if (r.entries.size() == before && !lines[i].trimmed().isEmpty() && !IsLrcInfoLine(lines[i].trimmed()))
            r.unreadLines.push_back(int(i) + 1);
    }
    // Sorting happens once, after every line is read, so the entries come out in time order
    // whatever the line order was.
    SortLrcEntries(r.entries);
    return r;
}

ReadFault FileReadFault(const QString& fileName)
{
    // The checks run from existence, to being a regular file, to opening, to reading one byte. An
    // empty file reads 0 bytes and so counts as None.
    const QFileInfo info(fileName);
    if (!info.exists())
        return ReadFault::Missing;
    if (!info.isFile())
        return ReadFault::NotFile;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return info.isReadable() ? ReadFault::Failed : ReadFault::NoAccess;
    char first = 0;
    return f.read(&first, 1) < 0 ? ReadFault::Failed : ReadFault::None;
}

std::optional<QStringList> LoadPlainTextLines(const QString& fileName)
{
    QFile f(fileName);
    // Files above MaxTextFileSize are refused before reading. An unopenable or failing file gives
    // nothing rather than an empty list.
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxTextFileSize)
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return SplitTextLines(DecodeTextStream(bytes));
}

std::optional<QStringList> LoadLyricsSourceLines(const QString& fileName)
{
    // The memo loader is tried first. An empty or failed result falls back to the plain decoder,
    // so nothing comes back only when both fail.
    auto lines = LoadTextFileToMemo(fileName);
    if (lines && !lines->isEmpty())
        return lines;
    return LoadPlainTextLines(fileName);
}

std::optional<QStringList> ImportLrcLyrics(const QString& fileName)
{
    const auto lines = LoadLyricsSourceLines(fileName);
    if (!lines)
        return std::nullopt;
    QStringList out;
    // The entries come sorted by time, and a line with several tags gives its text once per tag.
    for (const auto& e : ReadLrcEntries(*lines))
        out << e.text;
    return out;
}

std::optional<QStringList> ImportKscLyrics(const QString& fileName, std::vector<KscLeftOut>* leftOutLines)
{
    static const QString call = KscMarker + QLatin1Char('(');
    const auto lines = LoadLyricsSourceLines(fileName);
    if (!lines)
        return std::nullopt;
    // The lines the video takes from the same file, by the rule both programs share.
    QStringList out;
    // previousStart holds the start of the last line that was kept, so each line is judged against
    // that one and not simply against the line above it.
    std::optional<std::int64_t> previousStart;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const QString& l = lines->at(i);
        KaraokeLineFault why = KaraokeLineFault::None;
        if (const auto k = ReadKaraokeLine(l, previousStart, &why)) {
            out << RemoveBrackets(k->text);
            previousStart = k->start;
        } else if (leftOutLines && l.contains(call)) {
            leftOutLines->push_back({int(i) + 1, why});
        }
    }
    return out;
}

// Through the shared loader like every other lyrics file: most text files on
// Linux are UTF-8 without a mark.
std::optional<QStringList> ImportTxtLyrics(const QString& fileName) { return LoadLyricsSourceLines(fileName); }

namespace {

// A line that stands where a cue's time belongs and was meant as one: it holds
// an arrow of another shape, or begins with a clock of hours, minutes and
// seconds (letters where digits belong included). Lyrics rarely do either.
bool looksLikeTimeLine(const QString& trimmed)
{
    static const QString arrows[] = {QStringLiteral("->"), QStringLiteral("=>"), QStringLiteral("\u2192"),
                                     QStringLiteral("\u2014>"), QStringLiteral("\u2013>")};
    // An arrow only counts in a line that holds at least one digit.
    const bool digits = std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); });
    for (const QString& a : arrows)
        if (digits && trimmed.contains(a))
            return true;
    // The clock scan stops at the first character that is not a colon, a digit, an ASCII letter, a
    // comma, a dot or a semicolon. "00:01:02,500 x" has 2 colons and 9 digits before the space, so
    // it counts. "Hi: me: 12" stops at the first space with 1 colon and does not count.
    int colons = 0, digitCount = 0;
    for (QChar c : trimmed) {
        if (c == QLatin1Char(':'))
            ++colons;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digitCount;
        else if (!(c.isLetter() && c.unicode() < 0x80) && c != QLatin1Char(',') && c != QLatin1Char('.')
                 && c != QLatin1Char(';'))
            break;
    }
    return colons >= 2 && digitCount >= 4;
}

}  // namespace

SrtReadResult ReadSrtLines(const QStringList& lines)
{
    static const QString arrow = QStringLiteral("-->");
    SrtReadResult r;
    bool timed = false;
    std::int64_t start = 0, end = 0;
    int entryLine = 0;         // where the untimed entry being read begins; 0: none yet
    bool entryCounted = false; // it has a text and is in untimedEntries
    bool blockStart = true;    // the first line of the file or after a blank one
    bool afterNumber = false;  // the line before was a cue's number: this is its time line
    bool afterInteger = false; // the line before was a number, maybe one inside a cue's text
    // A cue whose time cannot be read: its texts get no time, least of all the
    // one of the cue before it.
    auto untimedCue = [&](int number) {
        timed = false;
        entryCounted = false;
        entryLine = number;
        ++r.badTimeLines;
    };
    // Example: "1", "00:00:01,000 --> 00:00:02,000", "Hello", "", "2", "Hi". Here "Hello" is
    // timed. "Hi" sits in the time slot after "2", so it becomes an untimed cue: badTimeLines
    // becomes 1 and untimedEntries gets 6.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int number = int(i) + 1;
        const QString trimmed = line.trimmed();
        // The flags describe the previous line. Each one is captured and reset here before this
        // line sets them for the next.
        const bool timeSlot = afterNumber;
        const bool mayBeTime = afterNumber || afterInteger || blockStart;
        const bool firstOfBlock = blockStart;
        afterNumber = afterInteger = false;
        // A blank line only marks a block start. The current cue's times stay in force for text
        // after it until a new time line comes.
        blockStart = trimmed.isEmpty();
        if (trimmed.isEmpty())
            continue;
        if (isInteger(trimmed)) {
            // A number inside a cue's text is no cue's number, so the line
            // after it is text unless it looks like a time line (a file
            // without blank lines between its cues).
            afterNumber = firstOfBlock;
            afterInteger = true;
            continue;
        }
        const qsizetype at = line.indexOf(arrow);
        // Any line holding "-->" is a time line wherever it stands. If either side fails to parse,
        // the cue becomes untimed rather than keeping the previous cue's times.
        if (at >= 0) {
            const auto s = TryParseSrtTime(line.left(at).trimmed());
            const auto e = TryParseSrtTime(line.mid(at + arrow.size()).trimmed().left(20).trimmed());
            if (s && e) {
                timed = true;
                entryCounted = false;
                start = *s;
                end = *e;
            } else {
                untimedCue(number);
            }
            continue;
        }
        // A line that only looks like a time counts as a broken time line where a time may stand:
        // after a number or at the start of a block.
        if (mayBeTime && looksLikeTimeLine(trimmed)) {
            untimedCue(number);
            continue;
        }
        // A cue's number followed by its text: the time line is missing.
        if (timeSlot)
            untimedCue(number);
        // An entry counts as left out by its texts: a damaged time line
        // before an empty entry loses nothing.
        if (!timed && !entryCounted) {
            // The entry is reported at its damaged time line when there was one, otherwise at its
            // first text line.
            r.untimedEntries.push_back(entryLine > 0 ? entryLine : number);
            entryCounted = true;
        }
        // Untimed text keeps zero times with timed false: the LRC output drops it and the TXT
        // output keeps it.
        r.lines.push_back({timed ? start : 0, timed ? end : 0, line, timed});
    }
    return r;
}

namespace {

// A converted file holds no negative time and none beyond the bound.
QString convertedTag(std::int64_t time) { return FormatLrcTag(TimeTextCentiseconds, BoundFileTime(time)); }
QString convertedSrtTime(std::int64_t time) { return FormatSrtTime(BoundFileTime(time)); }

}  // namespace

QStringList BuildKaraokeLrc(const QStringList& script, const QStringList& infoTags)
{
    const auto lines = readScript(script);
    const auto moved = movedTimes(lines);
    QStringList out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each script line gives a start tag carrying its text and a bare end tag, both taken from
        // the moved times.
        out << convertedTag(moved[i].start) + lines[i].text;
        out << convertedTag(moved[i].end);
    }
    // The info tags go in front only when there is at least one line, so an empty script stays
    // empty.
    if (!out.isEmpty())
        out = infoTags + out;
    return out;
}

QStringList BuildKaraokeSrt(const QStringList& script)
{
    const auto lines = readScript(script);
    const auto moved = movedTimes(lines);
    QStringList out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out << QString::number(i + 1);
        out << convertedSrtTime(moved[i].start) + QStringLiteral(" --> ") + convertedSrtTime(moved[i].end);
        // Cues are numbered from 1, and every cue is followed by a blank line, the last one
        // included.
        out << lines[i].text << QString();
    }
    return out;
}

QStringList BuildKaraokeTxt(const QStringList& script)
{
    QStringList out;
    for (const QString& line : script) {
        if (!line.contains(KscMarker))
            continue;
        // Unlike readScript, a marked line that does not split is skipped, and times are never
        // parsed here.
        if (const auto f = SplitScriptLine(line))
            out << RemoveBrackets(f->text);
    }
    return out;
}

QStringList BuildLineModeLrc(const QStringList& script, const QStringList& infoTags)
{
    QStringList out;
    for (const QString& line : script) {
        const auto [time, text] = splitTaggedLine(line);
        // The closing "[end]" line and any end-mark lines come out as bare tags with no text.
        out << convertedTag(ParseTimeText(time)) + text;
    }
    if (!out.isEmpty())
        out = infoTags + out;
    return out;
}

QStringList BuildLineModeSrt(const QStringList& script)
{
    QStringList out;
    // Each line ends where the next one starts, so n script lines give n - 1 cues. An end-mark
    // line "[t]" also becomes a cue, with empty text.
    for (qsizetype i = 0; i + 1 < script.size(); ++i) {
        const auto [time, text] = splitTaggedLine(script[i]);
        const auto next = splitTaggedLine(script[i + 1]);
        out << QString::number(i + 1);
        out << convertedSrtTime(ParseTimeText(time)) + QStringLiteral(" --> ") + convertedSrtTime(ParseTimeText(next.first));
        out << text << QString();
    }
    return out;
}

QStringList BuildLineModeTxt(const QStringList& script)
{
    QStringList out;
    // End-mark lines and the closing line give empty strings here.
    for (const QString& line : script)
        out << splitTaggedLine(line).second;
    return out;
}

QStringList BuildLrcToSrt(const std::vector<LrcEntry>& entries)
{
    QStringList out;
    int number = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LrcEntry& e = entries[i];
        // Entries with exactly empty text are skipped and not numbered, but they still end the cue
        // before them. "[00:01]A", "[00:04]", "[00:06]B" give A from 1 s to 4 s and B from 6 s to
        // 36 s.
        if (e.text.isEmpty())
            continue;
        const bool last = i + 1 == entries.size();
        const std::int64_t end = last ? SaturatingAdd(e.time, LastSrtEntryLength) : entries[i + 1].time;
        out << QString::number(++number);
        out << convertedSrtTime(e.time) + QStringLiteral(" --> ") + convertedSrtTime(end);
        out << e.text;
        // No blank line follows the cue of the very last entry.
        if (!last)
            out << QString();
    }
    return out;
}

QStringList BuildLrcToTxt(const std::vector<LrcEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        if (!e.text.trimmed().isEmpty())
            out << e.text;
    return out;
}

QStringList BuildSrtToLrc(const SrtReadResult& srt)
{
    QStringList out;
    for (const auto& l : srt.lines) {
        // Each timed text line gives its own start and end tag pair, so a cue with two text lines
        // yields two pairs at the same times.
        if (!l.timed)
            continue;
        out << convertedTag(l.start) + l.text;
        out << convertedTag(l.end);
    }
    return out;
}

QStringList BuildSrtToTxt(const SrtReadResult& srt)
{
    QStringList out;
    // Every text line is kept, timed or not.
    for (const auto& l : srt.lines)
        out << l.text;
    return out;
}

SaveResult SaveToFileAKS(const QString& fileName, const QStringList& script)
{
    // An empty script returns a result with only the file name set, and nothing is written.
    if (script.isEmpty()) {
        SaveResult r;
        r.fileName = fileName;
        return r;
    }
    // BuildAksFile parses no times, so this save goes straight to writing without a compose step.
    return writeBytes(fileName, BuildAksFile(script));
}

SaveResult SaveToFileLRC(const QString& fileName, const QStringList& script, const QStringList& infoTags)
{
    return composeAndWrite(fileName, [&] { return BuildKaraokeLrc(script, infoTags); });
}

SaveResult SaveToFileSRT(const QString& fileName, const QStringList& script)
{
    // The caller may have asked about this very name: song.SRT is not song.srt.
    const QString name = fileName.endsWith(QLatin1String(".srt"), Qt::CaseInsensitive)
                             ? fileName
                             : ChangeFileExt(fileName, QStringLiteral(".srt"));
    return composeAndWrite(name, [&] { return BuildKaraokeSrt(script); });
}

SaveResult SaveToFileTXT(const QString& fileName, const QStringList& script)
{
    return composeAndWrite(fileName, [&] { return BuildKaraokeTxt(script); });
}

SaveResult LineModeSaveToFileLRC(const QString& fileName, const QStringList& script, const QStringList& infoTags)
{
    return composeAndWrite(fileName, [&] { return BuildLineModeLrc(script, infoTags); });
}

SaveResult LRCSaveToFileSRT(const QString& fileName, const QStringList& script)
{
    return composeAndWrite(fileName, [&] { return BuildLineModeSrt(script); });
}

SaveResult LRCSaveToFileTXT(const QString& fileName, const QStringList& script)
{
    return composeAndWrite(fileName, [&] { return BuildLineModeTxt(script); });
}

QString SourceExtension(ConversionKind kind)
{
    switch (kind) {
    case ConversionKind::AksToLrc:
    case ConversionKind::AksToSrt:
    case ConversionKind::AksToTxt: return QStringLiteral(".aks");
    case ConversionKind::LrcToSrt:
    case ConversionKind::LrcToTxt: return QStringLiteral(".lrc");
    case ConversionKind::SrtToLrc:
    case ConversionKind::SrtToTxt: return QStringLiteral(".srt");
    }
    // Every kind is covered by the switch above; the empty return is reached only for a value
    // outside the enum.
    return {};
}

QString TargetExtension(ConversionKind kind)
{
    switch (kind) {
    case ConversionKind::AksToLrc:
    case ConversionKind::SrtToLrc: return QStringLiteral(".lrc");
    case ConversionKind::AksToSrt:
    case ConversionKind::LrcToSrt: return QStringLiteral(".srt");
    case ConversionKind::AksToTxt:
    case ConversionKind::LrcToTxt:
    case ConversionKind::SrtToTxt: return QStringLiteral(".txt");
    }
    return {};
}

ConversionResult ConvertLyricsFile(ConversionKind kind, const QString& inputName, const QString& outputName,
                                   const std::function<bool(int linesRead)>& goOnWhenCut,
                                   const std::function<bool(const ConversionResult&)>& goOnWhenSkipping)
{
    ConversionResult result;
    std::optional<QStringList> source;
    // AKS input uses its own loader, which can also report a body that was cut short. The other
    // kinds use the shared text loader.
    if (SourceExtension(kind) == QLatin1String(".aks"))
        source = LoadAksFile(inputName, &result.endsEarly);
    else
        source = LoadLyricsSourceLines(inputName);
    if (!source) {
        // An unreadable source is reported as Empty with inputUnreadable set, before any callback
        // is asked.
        result.inputUnreadable = true;
        result.status = SaveStatus::Empty;
        return result;
    }
    if (result.endsEarly) {
        // linesRead is the number of script lines recovered before the cut.
        result.linesRead = int(source->size());
        // Without a line there is nothing to decide: the empty result says it.
        if (result.linesRead > 0 && goOnWhenCut && !goOnWhenCut(result.linesRead)) {
            result.declined = true;
            return result;
        }
    }
    SrtReadResult srt;
    LrcReadResult lrc;
    if (SourceExtension(kind) == QLatin1String(".lrc")) {
        // Both outputs lose a line whose time does not read.
        lrc = ReadLrcFile(*source);
        result.skippedLines = lrc.unreadLines;
        result.skippedItems = int(lrc.unreadLines.size());
    } else if (SourceExtension(kind) == QLatin1String(".srt")) {
        srt = ReadSrtLines(*source);
        // Only the LRC output needs times; TXT keeps every text line.
        if (kind == ConversionKind::SrtToLrc) {
            result.skippedLines = srt.untimedEntries;
            result.skippedItems = int(srt.untimedEntries.size());
        }
    }
    SaveResult composed;
    // The builders run inside compose, so a TimeConversionError thrown while reading an AKS script
    // becomes ComposeFailed under the output name.
    const std::optional<QStringList> lines = compose(outputName, [&]() -> QStringList {
        switch (kind) {
        case ConversionKind::AksToLrc: return BuildKaraokeLrc(*source, {});
        case ConversionKind::AksToSrt: return BuildKaraokeSrt(*source);
        case ConversionKind::AksToTxt: return BuildKaraokeTxt(*source);
        case ConversionKind::LrcToSrt: return BuildLrcToSrt(lrc.entries);
        case ConversionKind::LrcToTxt: return BuildLrcToTxt(lrc.entries);
        case ConversionKind::SrtToLrc: return BuildSrtToLrc(srt);
        case ConversionKind::SrtToTxt: return BuildSrtToTxt(srt);
        }
        return {};
    }, composed);
    if (!lines) {
        result.status = composed.status;
        result.error = composed.error;
        return result;
    }
    // With nothing left to write there is nothing to decide: the empty result says it.
    if (result.skippedItems > 0 && !lines->isEmpty() && goOnWhenSkipping && !goOnWhenSkipping(result)) {
        result.declined = true;
        return result;
    }
    // This is the only point where the output file is touched: the declined and failed paths all
    // return before it.
    const SaveResult saved = WriteLyricsFile(outputName, *lines);
    result.status = saved.status;
    result.error = saved.error;
    result.failure = saved.failure;
    return result;
}

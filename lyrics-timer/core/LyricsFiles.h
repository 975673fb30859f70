#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/KaraokeLine.h"
#include "platform/base/SafeWrite.h"

// Lyrics files as the lyrics program writes and reads them. Every file written
// is UTF-16LE with the mark FF FE, each line (the last included) ending CR LF,
// written to a temporary file beside the target and renamed over it. Nothing is
// written for an empty result.

enum class SaveStatus {
    Written,
    Empty,          // no lines: nothing written
    ComposeFailed,  // a time could not be read; nothing written
    WriteFailed,    // the file could not be written; an old file survives
};

struct SaveResult {
    SaveStatus status = SaveStatus::Empty;
    QString fileName;  // the file written (or meant to be)
    QString error;     // why, for WriteFailed
    SafeWrite::Failure failure = SafeWrite::Failure::None;  // the reason, for WriteFailed
    bool ok() const { return status == SaveStatus::Written; }
};

// The bytes of lines in the written form; empty for no lines.
QByteArray EncodeLyricsLines(const QStringList& lines);
SaveResult WriteLyricsFile(const QString& fileName, const QStringList& lines);

// The name with its extension (from the last "." of the file name) replaced,
// or ext appended when it has none: song.txt -> song.srt, SONG.AKS -> SONG.lrc.
QString ChangeFileExt(const QString& fileName, const QString& ext);

// The information lines "[ti:...]", "[ar:...]", "[al:...]", "[by:...]" for the
// values that are not blank, trimmed, in that order.
QStringList MakeLyricsInfoTags(const QString& title, const QString& artist, const QString& album,
                               const QString& author);

// --- LRC entries -----------------------------------------------------------

struct LrcEntry {
    std::int64_t time = 0;
    QString tag;   // as written in the file, "[" and "]" included
    QString text;  // trimmed
    QString line() const { return tag + text; }
};

// Appends the entries of one LRC line: one per leading time tag, each with the
// trimmed rest of the line, word times of extended LRC files left out. A tag
// that does not parse ends the tags (and is part of the text); a line whose
// first tag does not parse gives nothing; negative times are skipped.
void ExpandLrcTagLine(const QString& line, std::vector<LrcEntry>& entries);
// In time order; equal times by their whole text. (Plain text order would put
// an hour tag before every minute tag.)
void SortLrcEntries(std::vector<LrcEntry>& entries);
std::vector<LrcEntry> ReadLrcEntries(const QStringList& lines);

// An information line ("[ti:Song]", "[offset:-500]" and the like), which gives
// no entry and loses nothing.
bool IsLrcInfoLine(const QString& trimmedLine);
struct LrcReadResult {
    std::vector<LrcEntry> entries;  // sorted
    // Lines that give no entry although they are neither blank nor information
    // lines (a time tag that does not read, no tag at all), by their line number
    // in the file, 1 first.
    std::vector<int> unreadLines;
};
LrcReadResult ReadLrcFile(const QStringList& lines);

// --- Source files ----------------------------------------------------------

// Why a file chosen to be read cannot be, found before any reading: a pipe or
// a device would hold the reader until something writes to it.
enum class ReadFault {
    None,
    Missing,   // no such file (removed after it was chosen)
    NotFile,   // a folder, a pipe or a device
    NoAccess,  // no permission to read it
    Failed,    // it opens, but reading it fails
};
// None for a file whose first byte reads (an empty file included).
ReadFault FileReadFault(const QString& fileName);

// A lyrics file's lines through the shared text loader; when that gives none,
// again by its byte-order mark, else the ANSI code page. Nothing when the file
// cannot be read.
std::optional<QStringList> LoadLyricsSourceLines(const QString& fileName);
// A text file by its byte-order mark, else the ANSI code page.
std::optional<QStringList> LoadPlainTextLines(const QString& fileName);

// Lyric lines for the lyric memo.
std::optional<QStringList> ImportLrcLyrics(const QString& fileName);  // every entry's text
// A line of a script that the import leaves out: its number (1 first) and why.
struct KscLeftOut {
    int line = 0;
    KaraokeLineFault why = KaraokeLineFault::None;
    bool operator==(const KscLeftOut&) const = default;
};
// The texts, brackets removed, of the lines ReadKaraokeLine takes as lyric lines.
// leftOutLines gets the script's calls it does not take (times that do not
// read or run backwards, another shape); lines that call nothing lose nothing.
std::optional<QStringList> ImportKscLyrics(const QString& fileName, std::vector<KscLeftOut>* leftOutLines = nullptr);
std::optional<QStringList> ImportTxtLyrics(const QString& fileName);

struct SrtEntryLine {
    std::int64_t start = 0;
    std::int64_t end = 0;
    QString text;
    bool timed = false;  // false before the first readable time line
};

struct SrtReadResult {
    std::vector<SrtEntryLine> lines;
    int badTimeLines = 0;  // time lines that could not be read; their texts are not timed
    // The entries whose texts have no readable time, by the file's line number
    // (1 first) of their damaged time line, or of their first text line when no
    // time line came before them.
    std::vector<int> untimedEntries;
};
SrtReadResult ReadSrtLines(const QStringList& lines);

// --- Result lines ----------------------------------------------------------
// Builders throw TimeConversionError where a time cannot be read.

// From karaoke script lines (lines without "karaoke.add" are ignored).
QStringList BuildKaraokeLrc(const QStringList& script, const QStringList& infoTags);
QStringList BuildKaraokeSrt(const QStringList& script);
QStringList BuildKaraokeTxt(const QStringList& script);
// From line-mode script lines "[time]text".
QStringList BuildLineModeLrc(const QStringList& script, const QStringList& infoTags);
QStringList BuildLineModeSrt(const QStringList& script);
QStringList BuildLineModeTxt(const QStringList& script);
// From sorted LRC entries: SRT entries for non-empty texts, each ending at the
// next entry, the last 30 s after its start; TXT of the non-blank texts.
QStringList BuildLrcToSrt(const std::vector<LrcEntry>& entries);
QStringList BuildLrcToTxt(const std::vector<LrcEntry>& entries);
// From SRT: "[start]text" and "[end]" per timed text line; TXT of every text line.
QStringList BuildSrtToLrc(const SrtReadResult& srt);
QStringList BuildSrtToTxt(const SrtReadResult& srt);

// --- Saving a finished timing ----------------------------------------------

SaveResult SaveToFileAKS(const QString& fileName, const QStringList& script);
SaveResult SaveToFileLRC(const QString& fileName, const QStringList& script, const QStringList& infoTags);
// Written under fileName with its extension replaced by ".srt" (a name that
// ends in ".srt" whatever its case is kept as it is).
SaveResult SaveToFileSRT(const QString& fileName, const QStringList& script);
SaveResult SaveToFileTXT(const QString& fileName, const QStringList& script);
SaveResult LineModeSaveToFileLRC(const QString& fileName, const QStringList& script,
                                 const QStringList& infoTags);
SaveResult LRCSaveToFileSRT(const QString& fileName, const QStringList& script);
SaveResult LRCSaveToFileTXT(const QString& fileName, const QStringList& script);

// --- Conversions -----------------------------------------------------------

enum class ConversionKind { AksToLrc, AksToSrt, AksToTxt, LrcToSrt, LrcToTxt, SrtToLrc, SrtToTxt };

struct ConversionResult {
    SaveStatus status = SaveStatus::Empty;
    bool inputUnreadable = false;  // the input could not be read (or is no AKS of ours)
    int skippedItems = 0;          // entries left out of the output (SRT entries, LRC lines without a readable time)
    std::vector<int> skippedLines; // where they are: line numbers in the input, 1 first, ascending
    bool endsEarly = false;        // the input was cut short; linesRead lines came before the cut
    int linesRead = 0;
    bool declined = false;         // not converted, as asked: nothing written
    QString error;
    SafeWrite::Failure failure = SafeWrite::Failure::None;
    bool ok() const { return status == SaveStatus::Written; }
};

// AKS -> LRC (without information lines), SRT, TXT; LRC -> SRT, TXT;
// SRT -> LRC, TXT. The output is written under outputName as given. An input
// that ends early is converted from its complete lines only when
// goOnWhenCut(lines read), asked before anything is written, says so; one
// whose entries would be left out only when goOnWhenSkipping(the result, with
// skippedItems and skippedLines) says so, asked once the output is composed
// and holds something, before it is written.
ConversionResult ConvertLyricsFile(ConversionKind kind, const QString& inputName, const QString& outputName,
                                   const std::function<bool(int linesRead)>& goOnWhenCut = {},
                                   const std::function<bool(const ConversionResult&)>& goOnWhenSkipping = {});
// ".aks", ".lrc", ".srt" or ".txt".
QString SourceExtension(ConversionKind kind);
QString TargetExtension(ConversionKind kind);

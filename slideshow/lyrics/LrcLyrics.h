#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "slideshow/lyrics/LyricTables.h"

struct TMyRec;
class MyRecList;

// Timed LRC lyrics of a song, the LRC time texts shared with the karaoke
// loaders, and the lyrics style string of a song.

// What the lyrics loaders need of a song; the worker gets copies.
struct LyricSong {
    QString LrcFileName;        // .lrc, .ksc or .aks; empty: none
    int64_t LrcDelayTime = 0;   // microseconds added to every lyric time
    int64_t MusicDuration = 0;  // microseconds
    static LyricSong fromRecord(const TMyRec& song);
};
// One per song of the list, in order (the song index of the hooks).
std::vector<LyricSong> LyricSongs(const MyRecList& songs);

// Lyrics files are untrusted: lines past the first MaxLyricLines and lines
// longer than MaxLyricLineLength are dropped.
constexpr int MaxLyricLines = 10000;
constexpr int MaxLyricLineLength = 4096;

// Microseconds from a time text of the karaoke units: mm:ss.x, mm:ss.xx or
// mm:ss.xxx (a decimal fraction of the second), hh:mm:ss.xxx, mm:ss, or a bare
// number of milliseconds. Parts that are no number count as 0. LRC tags and script
// line times go through the stricter ReadLrcTimeTag.
int64_t ParseLrcTime(const QString& text);
// One entry (tag + text) per leading time tag of line (as ReadLrcTimeTag reads
// them; tags before 0 are left out), appended to list; a line that starts with
// no time tag gives nothing.
void ExpandLrcLine(QString line, QStringList& list);
// Ascending, by ordinal string comparison.
void SortStringList(QStringList& list);
// "[mm:ss.mmm]", or "[hh:mm:ss.mmm]" from one hour on; a negative time is 0.
QString FormatLrcTime(int64_t time);
// "mm:ss.mmm" (shortForm, no hours) or "hh:mm:ss.mmm"; a negative time is 0.
QString FormatLyricTime(bool shortForm, int64_t time);

// The file's lines as the lyrics readers see them: through the text loader,
// and when that gives nothing, decoded by its byte-order mark. Without a mark
// the second attempt reads UTF-8, or the system code page when ansiFallback.
// Capped as above; nothing for a missing or unreadable file.
QStringList ReadLyricsFileLines(const QString& fileName, bool ansiFallback);
// The second attempt alone.
QStringList ReadLyricsFileByMark(const QString& fileName, bool ansiFallback);

// The line table from the lines of an LRC file: "[offset:" honoured, every
// time tag expanded, lines in time order, lines at or after musicDuration
// dropped, word times of extended LRC files left out of the texts, and an
// empty closing entry after the last line.
LrcLineTable BuildLrcTable(const QStringList& fileLines, int64_t delay, int64_t musicDuration);
// The table of song's lyrics; empty unless they are an LRC file that reads.
LrcLineTable LoadLrcTable(const LyricSong& song);
// Rebuilds state's line table for song row songIndex (empty when there is none).
void SetLRC(LyricState& state, const std::vector<LyricSong>& songs, int songIndex);

// Applies a lyrics style string ("0-" line lyrics, any other digit karaoke
// lyrics, fields joined by "|"). Empty changes nothing. A string that does not
// read (a field that is no number, fields missing or left over) changes
// nothing and gives false.
bool SetLrcProperty(LyricStyleSettings& settings, const QString& style);
// The style strings made from the current settings: "0-..." and form + "-...".
QString LineLyricsStyle(const LrcStyle& style);
QString KaraokeLyricsStyle(const KscStyle& style, QChar form = QLatin1Char('1'));

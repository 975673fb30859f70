#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "common/KaraokeLine.h"
#include "slideshow/lyrics/LrcLyrics.h"
#include "slideshow/lyrics/LyricTables.h"

// Karaoke scripts (.ksc) and AKS files (.aks) turned into the karaoke tables:
// countdown marks, the upper and lower line tracks, and the sung text unit by
// unit.

// The seeds of the AKS body scrambler, bytes 5 and 6 after "AKS10".
constexpr uint8_t AksSeedA = 0x3C;
constexpr uint8_t AksSeedB = 0x59;
// Longer unit durations are cut to this (milliseconds).
constexpr int64_t MaxUnitDurationMs = 10'000'000;
// Every unit stores the line's text up to it; this bounds their sum (characters).
constexpr qsizetype MaxSungTextChars = 8 * 1024 * 1024;

// The plain body from the scrambled bytes after offset 7.
QByteArray DescrambleAksBody(const QByteArray& body);
// The older form: 32-bit little-endian length N, then a zlib stream of N
// bytes. Nothing when it does not inflate; an empty stream gives empty data.
std::optional<QByteArray> InflateAksStream(const QByteArray& stream);
// The hex pairs of the older form to text bytes; nothing when a pair is no hex.
std::optional<QByteArray> DecodeLegacyAksText(const QByteArray& text);
// The script lines of an AKS file in either form, each as
// "karaoke.add(" + line + ");"; nothing when the file does not read.
QStringList LoadAksFile(const QString& fileName);

// The karaoke tables from the lines of a script: only "karaoke.add" lines
// count; "karaoke.TimeOffset" and delay shift every time. Lines that are no
// lyric lines by ReadKaraokeLine (given the start of the line taken before)
// are skipped. Every table is in time order.
KaraokeTables BuildKaraokeTables(const QStringList& fileLines, int64_t delay);
// The tables of song's lyrics; empty unless they are a .ksc or .aks file that reads.
KaraokeTables LoadKaraokeTables(const LyricSong& song);
// Rebuilds state's karaoke tables for song row songIndex (empty when there is none).
void LoadKscFile(LyricState& state, const std::vector<LyricSong>& songs, int songIndex);

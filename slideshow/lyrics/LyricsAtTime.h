#pragma once
#include "slideshow/lyrics/LyricTables.h"

#include <QString>
#include <cstdint>
#include <functional>

class QPainter;

// The lyrics of lyric time T (microseconds on the song's time line) as the
// output hook draws them onto a frame of Width x Height. The lookups move the
// tables' scan positions forward as a playing song does; Canvas is asked for
// only when something is drawn. The lyrics dialog's preview draws with these
// too, through a scaled painter.
void DrawKaraokeLyrics(const std::function<QPainter&()>& Canvas, KaraokeTables& Tables, KaraokeWipeState& Wipe,
                       const KscStyle& Style, int Width, int Height, int64_t T);
// The LRC line shown at T, or nothing; at the first frame past a line's span
// the position moves on.
QString FindLrcText(LrcLineTable& Lines, int64_t T);
void DrawLrcText(QPainter& Canvas, const QString& Text, const LrcStyle& Style, int Width, int Height);
// Puts the scan positions (and the karaoke wipe) where a song played up to T
// would have left them, for a player that jumps. Rewind starts the scan from
// the first entries, for a jump backwards. Width: of the frame the lyrics are
// drawn on.
void SeekLyrics(LyricState& State, int64_t T, bool Rewind, int Width);

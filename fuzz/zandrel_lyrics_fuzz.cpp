// Zandrel's line lyrics (.lrc) read for the export.
#include "fuzz/FuzzSupport.h"
#include "slideshow/lyrics/LrcLyrics.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first sixteen bytes are the song's lyrics delay and duration.
    int64_t delay = 0, duration = 0;
    if (size >= 16) {
        std::memcpy(&delay, data, 8);
        std::memcpy(&duration, data + 8, 8);
        data += 16;
        size -= 16;
    }
    const QString path = fuzzing::writeFile(QStringLiteral("in.lrc"), fuzzing::bytes(data, size));
    const QStringList lines = ReadLyricsFileLines(path, true);
    // The output hook walks the table forward: it must be in time order.
    const LrcLineTable table = BuildLrcTable(lines, delay, duration);
    for (size_t i = 1; i < table.LrcTimes.size(); ++i)
        if (table.LrcTimes[i] < table.LrcTimes[i - 1]) std::abort();
    ReadLyricsFileByMark(path, false);
    LyricSong song;
    song.LrcFileName = path;
    song.LrcDelayTime = delay;
    song.MusicDuration = duration;
    LoadLrcTable(song);
    for (const QString& line : lines) {
        QStringList expanded;
        ExpandLrcLine(line, expanded);
        SortStringList(expanded);
    }
    return 0;
}

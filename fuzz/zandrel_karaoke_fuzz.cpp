// Zandrel's karaoke lyrics: .ksc scripts and both .aks forms, read for the export.
#include "fuzz/FuzzSupport.h"
#include "slideshow/lyrics/KaraokeScripts.h"
#include "slideshow/lyrics/LrcLyrics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The output hook scans every table forward: a time that runs backwards
// would show a line or mark at the wrong moment, or never.
void requireTimeOrder(const KaraokeTables& t) {
    for (const std::vector<int64_t>* times : {&t.CountdownTimes, &t.UpperLineTimes, &t.LowerLineTimes,
                                              &t.SungTextTimes})
        if (!std::is_sorted(times->begin(), times->end())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first eight bytes are the song's lyrics delay, the rest the file.
    int64_t delay = 0;
    if (size >= sizeof delay) {
        std::memcpy(&delay, data, sizeof delay);
        data += sizeof delay;
        size -= sizeof delay;
    }
    const QByteArray input = fuzzing::bytes(data, size);
    requireTimeOrder(BuildKaraokeTables(QString::fromUtf8(input).split(QLatin1Char('\n')), delay));
    InflateAksStream(input);
    DecodeLegacyAksText(input);
    for (const char* name : {"in.ksc", "in.aks"}) {
        LyricSong song;
        song.LrcFileName = fuzzing::writeFile(QLatin1String(name), input);
        song.LrcDelayTime = delay;
        requireTimeOrder(LoadKaraokeTables(song));
    }
    return 0;
}

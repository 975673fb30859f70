// Corvisk's karaoke script lines, as found inside .aks files and converted.
#include "fuzz/FuzzSupport.h"
#include "lyrics-timer/core/KaraokeScript.h"
#include "lyrics-timer/core/LyricsFiles.h"
#include "lyrics-timer/core/TimeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Splitting on '\n' alone leaves a trailing '\r' on each line of CRLF input, so the parsers
    // also see such lines.
    const QStringList lines = fuzzing::text(data, size).split(QLatin1Char('\n'));
    for (const QString& line : lines) SplitScriptLine(line);
    // A bad time is an expected outcome; other exceptions escape.
    try {
        BuildKaraokeLrc(lines, {});
        BuildKaraokeSrt(lines);
        BuildKaraokeTxt(lines);
    } catch (const TimeConversionError&) {
    }
    return 0;
}

// Corvisk's lyrics files: LRC, SRT and TXT as read for import and conversion.
#include "fuzz/FuzzSupport.h"
#include "lyrics-timer/core/LyricsFiles.h"
#include "lyrics-timer/core/TimeText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzing::writeFile(QStringLiteral("in.lrc"), fuzzing::bytes(data, size));
    if (const auto lines = LoadLyricsSourceLines(path)) {
        const auto entries = ReadLrcEntries(*lines);
        // The conversions walk the entries forward: they must be in time order.
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i].time < entries[i - 1].time) std::abort();
        BuildLrcToSrt(entries);
        BuildLrcToTxt(entries);
        const SrtReadResult srt = ReadSrtLines(*lines);
        BuildSrtToLrc(srt);
        BuildSrtToTxt(srt);
        try {
            BuildLineModeLrc(*lines, {});
            BuildLineModeSrt(*lines);
            BuildLineModeTxt(*lines);
        } catch (const TimeConversionError&) {
        }
    }
    ImportLrcLyrics(path);
    ImportKscLyrics(path);
    ImportTxtLyrics(path);
    for (ConversionKind kind : {ConversionKind::LrcToSrt, ConversionKind::SrtToLrc})
        ConvertLyricsFile(kind, path, fuzzing::folder() + QStringLiteral("/out") + TargetExtension(kind));
    return 0;
}

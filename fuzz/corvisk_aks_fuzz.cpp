// Corvisk's karaoke script containers (.aks), read and converted.
#include "fuzz/FuzzSupport.h"
#include "lyrics-timer/core/AksFile.h"
#include "lyrics-timer/core/LyricsFiles.h"
#include "lyrics-timer/core/TimeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzing::bytes(data, size);
    if (const auto script = ParseAksBytes(input)) {
        try {
            BuildKaraokeLrc(*script, {});
            BuildKaraokeSrt(*script);
            BuildKaraokeTxt(*script);
        } catch (const TimeConversionError&) {
        }
    }
    const QString path = fuzzing::writeFile(QStringLiteral("in.aks"), input);
    ConvertLyricsFile(ConversionKind::AksToSrt, path, fuzzing::folder() + QStringLiteral("/out.srt"));
    return 0;
}

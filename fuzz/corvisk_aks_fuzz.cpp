// Corvisk's karaoke script containers (.aks), read and converted.
#include "fuzz/FuzzSupport.h"
#include "lyrics-timer/core/AksFile.h"
#include "lyrics-timer/core/LyricsFiles.h"
#include "lyrics-timer/core/TimeText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzing::bytes(data, size);
    if (const auto script = ParseAksBytes(input)) {
        // What the program saves it reads back unchanged.
        const QString saved = fuzzing::folder() + QStringLiteral("/saved.aks");
        // The round trip is checked only for a non-empty script whose save reports success; a
        // reread that differs from the parsed script aborts, so the fuzzer records the input.
        if (!script->isEmpty() && SaveToFileAKS(saved, *script).ok() && LoadAksFile(saved) != script) std::abort();
        // Only TimeConversionError is caught here, so any other exception from the three builders
        // escapes and ends the run.
        try {
            BuildKaraokeLrc(*script, {});
            BuildKaraokeSrt(*script);
            BuildKaraokeTxt(*script);
        } catch (const TimeConversionError&) {
        }
    }
    // The raw bytes take the file conversion path too, whether or not they parsed above.
    const QString path = fuzzing::writeFile(QStringLiteral("in.aks"), input);
    ConvertLyricsFile(ConversionKind::AksToSrt, path, fuzzing::folder() + QStringLiteral("/out.srt"));
    return 0;
}

// Corvisk's settings file, read at start.
#include "fuzz/FuzzSupport.h"
#include "lyrics-timer/ui/LyricsSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzing::writeFile(QStringLiteral("Options.rxs"), fuzzing::bytes(data, size));
    // Only the file's content comes from the input; the folder, font list, number and final list
    // are fixed.
    LyricsSettingsFile::Init(path, fuzzing::folder(), {QStringLiteral("Noto Sans CJK JP")}, 5,
                             {QStringLiteral("corvisk")});
    return 0;
}

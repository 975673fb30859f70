// Zandrel's language files.
#include "fuzz/FuzzSupport.h"
#include "slideshow/project/Language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes are written to a file first, because LoadLanguage takes a path.
    LoadLanguage(fuzzing::writeFile(QStringLiteral("in.lang"), fuzzing::bytes(data, size)));
    return 0;
}

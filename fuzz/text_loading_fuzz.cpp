// Text files of unknown encoding (lyrics, lists of names).
#include "common/MyloadFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzing::bytes(data, size);
    QByteArray dest;
    // dest is cleared before each load so every call starts from an empty buffer; the UTF-16
    // loader runs once with each value of its last flag.
    LoadTextBytesUtf16(input, dest, true, true);
    dest.clear();
    LoadTextBytesUtf16(input, dest, true, false);
    DecodeUnknownText(input);
    IsUtf8Text(input, true);
    const QString path = fuzzing::writeFile(QStringLiteral("in.txt"), input);
    dest.clear();
    LoadTextFileUtf16(path, dest);
    return 0;
}

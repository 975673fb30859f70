// Output profile strings, the user's encoded rows and the shipped profile table.
#include "fuzz/FuzzSupport.h"
#include "slideshow/project/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzing::bytes(data, size);
    const QString text = QString::fromUtf8(input);
    ProfileString::parse(text);
    ProfileString::isWellFormed(text);
    ProfileString::choices(text);
    if (const auto row = DecodeProfileRow(text)) ProfileString::parse(*row);
    DecodeProfileBytes(input);
    ReadShippedProfiles(fuzzing::writeFile(QStringLiteral("KVTP.kvp"), input));
    return 0;
}

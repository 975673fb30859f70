// Profile files (INI): reading every key, then writing one and a batch.
#include "fuzz/FuzzSupport.h"
#include "platform/base/IniFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzzing::writeFile(QStringLiteral("in.ini"), fuzzing::bytes(data, size));
    IniFile ini(path);
    for (const QString& section : ini.sections())
        for (const QString& key : ini.keys(section)) {
            ini.readString(section, key);
            ini.readInteger(section, key);
            ini.readFloat(section, key);
        }
    // A write that succeeds is read back as written, by this object and by a
    // fresh reader of the file.
    if (ini.writeString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("value"))) {
        if (ini.readString(QStringLiteral("Fuzz"), QStringLiteral("Key")) != QLatin1String("value")) std::abort();
        if (IniFile(path).readString(QStringLiteral("Fuzz"), QStringLiteral("Key")) != QLatin1String("value"))
            std::abort();
    }
    ini.beginBatch();
    if (!ini.sections().isEmpty()) {
        const QString first = ini.sections().first();
        ini.writeInteger(first, QStringLiteral("Added"), 1);
        if (!ini.keys(first).isEmpty()) ini.deleteKey(first, ini.keys(first).first());
    }
    ini.commitBatch();
    IniFile again(path);
    again.sections();
    return 0;
}

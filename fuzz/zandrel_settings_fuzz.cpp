// Zandrel's settings file, read at start.
#include "fuzz/FuzzSupport.h"
#include "slideshow/project/Settings.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The temporary app paths are set first, because settingsFile() below gives the path the input
    // is written to.
    fuzzing::useTemporaryAppPaths();
    const QByteArray input = fuzzing::bytes(data, size);
    {
        // The block closes the file before Init runs, so the input bytes are on disk when Init
        // reads the settings.
        QFile f(SlideshowSettings::settingsFile());
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(input);
    }
    SettingsEnvironment env;
    env.documentsDir = fuzzing::folder() + QStringLiteral("/Documents");
    SlideshowSettings settings;
    settings.Init(env);
    return 0;
}

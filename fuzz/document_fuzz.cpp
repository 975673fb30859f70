// Documents (compound files holding the lists and their media).
#include "fuzz/FuzzSupport.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::useTemporaryAppPaths();
    const QString path = fuzzing::writeFile(QStringLiteral("in.padx"), fuzzing::bytes(data, size));
    DocumentPackage::IsCompleteDocument(path);
    ItemIdCounters ids;
    ItemListProject project;
    ItemListLoadContext context;
    context.ids = &ids;
    context.project = &project;
    DocumentPackage::OpenOptions options;
    options.workFolder = fuzzing::folder() + QStringLiteral("/work");
    options.freeSpaceMB = [](const QString&) -> int64_t { return 1 << 20; };
    MyRecList pictures, songs;
    DocumentPackage::OpenDocument(path, pictures, songs, context, options);
    return 0;
}

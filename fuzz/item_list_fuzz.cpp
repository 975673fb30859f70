// Item lists (the picture and song lists kept between runs) with their project sections.
#include "fuzz/FuzzSupport.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::useTemporaryAppPaths();
    const QString path = fuzzing::writeFile(QStringLiteral("list.kvl"), fuzzing::bytes(data, size));
    ItemIdCounters ids;
    ItemListProject project;
    ItemListLoadContext context;
    context.ids = &ids;
    context.project = &project;
    context.profileRowCount = 20;
    context.editResultFolder = fuzzing::folder() + QStringLiteral("/Temp");
    MyRecList pictures;
    AutoLoadLastImage(pictures, path, 0, context);
    MyRecList more;
    AutoLoadLastImage(more, path, 1, context);
    return 0;
}

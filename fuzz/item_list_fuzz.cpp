// Item lists (the picture and song lists kept between runs) with their project
// sections; what is read is saved and must read back the same.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ListChecks.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace {

struct Loaded {
    MyRecList items;
    ItemListProject project;
    ItemIdCounters ids;
};

void load(Loaded& into, const QString& path, int mode) {
    ItemListLoadContext context;
    context.ids = &into.ids;
    context.project = &into.project;
    context.profileRowCount = 20;
    context.editResultFolder = fuzzing::folder() + QStringLiteral("/Temp");
    AutoLoadLastImage(into.items, path, mode, context);
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Saves what was read (paths as they are) and reads it back: the same items,
// the same project, and saved again the same bytes.
void saveAndReadBack(const Loaded& first, ItemListKind kind) {
    const QString saved = fuzzing::folder() + QStringLiteral("/saved.lif");
    QFile::remove(saved);
    // The project sections are read back only after a picture: a list whose
    // last item is a song (a damaged list) is saved without them.
    const bool withProject = kind == ItemListKind::Pictures && fuzzing::keepsProject(first.items);
    ItemListSaveOptions options;
    if (withProject) options.project = &first.project;
    if (!AutoSaveLastImageAudio(first.items, kind, saved, options).ok) return;
    Loaded second;
    load(second, saved, 0);
    if (!fuzzing::sameRecords(first.items, second.items, kind)) std::abort();
    if (withProject && !(fuzzing::keptProject(first.project, second.project) == second.project)) std::abort();
    const QByteArray bytes = contents(saved);
    QFile::remove(saved);
    if (withProject) options.project = &second.project;
    if (!AutoSaveLastImageAudio(second.items, kind, saved, options).ok || contents(saved) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::useTemporaryAppPaths();
    // Media a list may name by a bare name (read beside the list in mode 1).
    static const bool media = [] {
        fuzzing::writeFile(QStringLiteral("m.jpg"), "picture");
        fuzzing::writeFile(QStringLiteral("m.mp3"), "song");
        return true;
    }();
    (void)media;
    const QString path = fuzzing::writeFile(QStringLiteral("list.kvl"), fuzzing::bytes(data, size));
    Loaded asIs;
    load(asIs, path, 0);
    Loaded stored;
    load(stored, path, 1);
    for (const Loaded* list : {&asIs, &stored}) {
        // A list holds pictures or songs: which one, the file does not say.
        saveAndReadBack(*list, ItemListKind::Pictures);
        saveAndReadBack(*list, ItemListKind::Songs);
    }
    return 0;
}

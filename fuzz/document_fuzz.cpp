// Documents (compound files holding the lists and their media); what opens is
// saved as a document again and must open the same.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ListChecks.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MyRec.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

struct Opened {
    MyRecList pictures, songs;
    ItemListProject project;
    ItemIdCounters ids;
    DocumentPackage::OpenResult result;
};

void open(Opened& into, const QString& path, const QString& workFolder) {
    ItemListLoadContext context;
    context.ids = &into.ids;
    context.project = &into.project;
    DocumentPackage::OpenOptions options;
    options.workFolder = workFolder;
    options.freeSpaceMB = [](const QString&) -> int64_t { return 1 << 20; };
    into.result = DocumentPackage::OpenDocument(path, into.pictures, into.songs, context, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::useTemporaryAppPaths();
    const QString path = fuzzing::writeFile(QStringLiteral("in.padx"), fuzzing::bytes(data, size));
    DocumentPackage::IsCompleteDocument(path);
    Opened first;
    open(first, path, fuzzing::folder() + QStringLiteral("/work"));
    // A document of empty lists (its media were not found) is not saved: the
    // program writes none, as a document always holds a list.
    if (first.result.status != DocumentPackage::OpenStatus::Opened || (first.pictures.isEmpty() && first.songs.isEmpty()))
        return 0;

    // Saved as a settings document (the media stay where the first opening
    // unpacked them) and opened elsewhere: the same lists and project.
    const QString saved = fuzzing::folder() + QStringLiteral("/saved.pad");
    QFile::remove(saved);
    DocumentPackage::SaveOptions options;
    options.workFolder = fuzzing::folder() + QStringLiteral("/save");
    const DocumentPackage::SaveResult written =
        DocumentPackage::SaveDocument(first.pictures, first.songs, &first.project, saved, false, options);
    if (!written.ok) return 0;
    Opened second;
    open(second, saved, fuzzing::folder() + QStringLiteral("/work2"));
    if (second.result.status != DocumentPackage::OpenStatus::Opened) std::abort();
    if (!fuzzing::sameRecords(first.pictures, second.pictures, ItemListKind::Pictures) ||
        !fuzzing::sameRecords(first.songs, second.songs, ItemListKind::Songs))
        std::abort();
    if (fuzzing::keepsProject(first.pictures) && !(fuzzing::keptProject(first.project, second.project) == second.project))
        std::abort();
    return 0;
}

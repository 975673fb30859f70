#pragma once
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/MyRec.h"

#include <QList>
#include <QString>
#include <QThread>
#include <functional>

// The recovery copy of the lists: at each export start both lists are written in
// the background as a settings document "Temp/Last.pad"; a normal exit deletes
// it, so finding it at start means the last run ended during or after an export.
namespace Recovery {

struct Files {
    QString lastPad;     // Temp/Last.pad
    QString workFolder;  // Temp/RXTmp2, the worker's packing folder
    QString lastImage;   // lastimage.lif, the older form (read, never written)
    QString lastMusic;   // lastMusic.lif
};
// The places the main window uses (per-user cache and config folders).
Files defaultFiles();

// Packs the files of a folder into a document (the document packages' PackFolder).
using Packer = std::function<bool(const QString& folder, const QString& document)>;

// What the worker writes: copies taken on the GUI thread, so the lists may change
// (or be cleared) while the copy is written.
struct Snapshot {
    QList<TMyRec> pictures;
    QList<TMyRec> songs;
    bool hasProject = false;
    ItemListProject project;
};
Snapshot takeSnapshot(const MyRecList& pictures, const MyRecList& songs, const ItemListProject* project);

// Writes the copy on the calling thread: empties the work folder, writes
// "image.lif" / "music.lif" (mode 0) for the lists that hold items, packs them
// into lastPad (replacing the previous copy only when packing succeeds) and
// empties the work folder again. False when nothing could be written; nothing
// is shown.
bool WriteRecoveryCopy(const Snapshot& snapshot, const Files& files, const Packer& pack);

}  // namespace Recovery

// The worker that writes the recovery copy beside the export. It owns its
// snapshot and touches no window. Create() starts it at once; it deletes itself
// after it has finished (when its thread's event loop runs).
class TAutoSaveList : public QThread {
    Q_OBJECT
public:
    static TAutoSaveList* Create(Recovery::Snapshot snapshot, Recovery::Files files, Recovery::Packer pack);

    bool succeeded() const { return succeeded_; }

signals:
    // Emitted on the worker thread at its end; receivers on the GUI thread get it queued.
    void saved(bool ok);

protected:
    void run() override;

private:
    TAutoSaveList(Recovery::Snapshot snapshot, Recovery::Files files, Recovery::Packer pack);

    Recovery::Snapshot snapshot_;
    Recovery::Files files_;
    Recovery::Packer pack_;
    bool succeeded_ = false;
};

namespace Recovery {
// The export start's background copy: when either list holds items, starts a
// worker on a copy of them. Null when both lists are empty.
TAutoSaveList* StartRecoveryCopy(const MyRecList& pictures, const MyRecList& songs, const ItemListProject* project,
                                 const Files& files, const Packer& pack);

// Restores the older recovery lists into the lists (mode 0); a missing file
// adds nothing. Returns the number of items added.
int LoadOlderLists(const Files& files, MyRecList& pictures, MyRecList& songs, ItemListLoadContext& context);

// Blocks until no recovery worker is writing any more, so that a normal exit
// can delete the copy without a late worker writing it again.
void WaitForRunningCopies();
}  // namespace Recovery

#pragma once
#include "platform/base/SafeWrite.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/MyRec.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <cstdint>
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
// When it fails, *failure (never null) says why if the disk was the cause.
using Packer = std::function<bool(const QString& folder, const QString& document, SafeWrite::Failure* failure)>;

// What the worker writes: copies taken on the GUI thread, so the lists may change
// (or be cleared) while the copy is written.
struct Snapshot {
    QList<TMyRec> pictures;
    QList<TMyRec> songs;
    bool hasProject = false;
    ItemListProject project;
    // Lists that have become empty take the copy away instead of writing it.
    bool removeWhenEmpty = false;
};
Snapshot takeSnapshot(const MyRecList& pictures, const MyRecList& songs, const ItemListProject* project);

// Writes the copy on the calling thread: empties the work folder, writes
// "image.lif" / "music.lif" (mode 0) for the lists that hold items, packs them
// into lastPad (replacing the previous copy only when packing succeeds) and
// empties the work folder again. False when nothing could be written; then
// *failure (when given) says why (Other when it was not the disk). Nothing is
// shown.
bool WriteRecoveryCopy(const Snapshot& snapshot, const Files& files, const Packer& pack,
                       SafeWrite::Failure* failure = nullptr);

// The user's message for a copy at lastPad that could not be written.
QString notWrittenMessage(const QString& lastPad, SafeWrite::Failure failure);

}  // namespace Recovery

// The worker that writes the recovery copy beside the export. It owns its
// snapshot and touches no window. Create() starts it at once; it deletes itself
// after it has finished (when its thread's event loop runs).
class TAutoSaveList : public QThread {
    Q_OBJECT
public:
    // done, when given, is called on context's thread once the copy is written
    // (ok) or has failed (failure says why).
    using Done = std::function<void(bool ok, SafeWrite::Failure failure)>;
    static TAutoSaveList* Create(Recovery::Snapshot snapshot, Recovery::Files files, Recovery::Packer pack,
                                 QObject* context = nullptr, Done done = {});

    bool succeeded() const { return succeeded_; }

signals:
    // Emitted on the worker thread at its end; receivers on the GUI thread get it queued.
    void saved(bool ok, SafeWrite::Failure failure);

protected:
    void run() override;

private:
    TAutoSaveList(Recovery::Snapshot snapshot, Recovery::Files files, Recovery::Packer pack);

    uint64_t sequence_ = 0;  // order of creation: an older snapshot never replaces a newer copy
    Recovery::Snapshot snapshot_;
    Recovery::Files files_;
    Recovery::Packer pack_;
    bool succeeded_ = false;
    SafeWrite::Failure failure_ = SafeWrite::Failure::None;
};

namespace Recovery {
// The export start's background copy: when either list holds items, starts a
// worker on a copy of them. Null when both lists are empty. done as for
// TAutoSaveList::Create.
TAutoSaveList* StartRecoveryCopy(const MyRecList& pictures, const MyRecList& songs, const ItemListProject* project,
                                 const Files& files, const Packer& pack, QObject* context = nullptr,
                                 TAutoSaveList::Done done = {});

// Restores the older recovery lists into the lists (mode 0); a missing file
// adds nothing. Returns the number of items added.
int LoadOlderLists(const Files& files, MyRecList& pictures, MyRecList& songs, ItemListLoadContext& context);

// Blocks until no recovery worker is writing any more, so that a normal exit
// can delete the copy without a late worker writing it again.
void WaitForRunningCopies();
}  // namespace Recovery

// Keeps the recovery copy up to date between exports, so that a crash before
// the first export loses nothing: once the lists have stayed unchanged for a
// few looks after a change, a worker writes them again; when they have become
// empty, the copy goes. Lives on the GUI thread.
class RecoveryAutoSave : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> busy;                           // lists being filled or exported: look later
        std::function<Recovery::Snapshot()> snapshot;         // the lists now
        // Starts the worker; done is to be called with its result.
        std::function<void(Recovery::Snapshot, QObject* context, TAutoSaveList::Done done)> write;
    };
    // intervalMs: time between looks; settleLooks: unchanged looks before writing.
    explicit RecoveryAutoSave(Hooks hooks, int intervalMs = 1000, int settleLooks = 2, QObject* parent = nullptr);

    // Begins looking (after the start-up restore, so the lists it finds are the baseline).
    void start();
    void stop();
    // One look at the lists; the timer calls it.
    void check();
    // The copy holds the lists as they are now and no worker is still writing.
    bool isUpToDate() const;

signals:
    // A copy started by this object has been written (ok) or has failed (failure says why).
    void copyWritten(bool ok, SafeWrite::Failure failure);

private:
    Hooks hooks_;
    QTimer timer_;
    int settleLooks_;
    bool started_ = false;
    QList<TMyRec> seenPictures_, seenSongs_;  // at the last look
    QList<TMyRec> copiedPictures_, copiedSongs_;  // in the last copy started
    int quietLooks_ = 0;
    bool dirty_ = false;
    int writing_ = 0;  // copies started and not yet reported
};

// Tells the user of a recovery copy that could not be written, once a run, as
// a failed settings write is told: the user counts on the copy after a crash,
// and nothing else would say that it still holds older lists (or none). Every
// copy the main window starts reports here. GUI thread only.
class RecoveryWriteNotice {
public:
    RecoveryWriteNotice(QString lastPad, std::function<void(const QString& message)> tell);

    void copyWritten(bool ok, SafeWrite::Failure failure);

private:
    QString lastPad_;
    std::function<void(const QString&)> tell_;
    bool told_ = false;
};

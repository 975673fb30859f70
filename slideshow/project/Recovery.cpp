#include "slideshow/project/Recovery.h"

#include "platform/base/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

namespace {

void deleteFilesOf(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists()) return;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) QFile::remove(dir.filePath(name));
}

// The workers that have not finished writing; the exit waits for them.
QMutex runningMutex;
QWaitCondition runningDone;
int runningCount = 0;

}  // namespace

namespace Recovery {

void WaitForRunningCopies() {
    QMutexLocker lock(&runningMutex);
    while (runningCount > 0) runningDone.wait(&runningMutex);
}


Files defaultFiles() {
    const QDir temp(AppPaths::cacheFile(QStringLiteral("Temp")));
    Files f;
    f.lastPad = temp.filePath(QStringLiteral("Last.pad"));
    f.workFolder = temp.filePath(QStringLiteral("RXTmp2"));
    f.lastImage = AppPaths::userFile(QStringLiteral("lastimage.lif"));
    f.lastMusic = AppPaths::userFile(QStringLiteral("lastMusic.lif"));
    return f;
}

Snapshot takeSnapshot(const MyRecList& pictures, const MyRecList& songs, const ItemListProject* project) {
    Snapshot s;
    s.pictures = SnapshotRecords(pictures);
    s.songs = SnapshotRecords(songs);
    if (project) {
        s.hasProject = true;
        s.project = *project;
    }
    return s;
}

bool WriteRecoveryCopy(const Snapshot& snapshot, const Files& files, const Packer& pack) {
    if (snapshot.pictures.isEmpty() && snapshot.songs.isEmpty()) return false;
    if (!QDir().mkpath(files.workFolder)) return false;
    deleteFilesOf(files.workFolder);
    const QDir work(files.workFolder);

    bool ok = true;
    if (!snapshot.pictures.isEmpty()) {
        ItemListSaveOptions options;  // no gauge: this runs off the GUI thread
        if (snapshot.hasProject) options.project = &snapshot.project;
        ok = AutoSaveLastImageAudio(snapshot.pictures, ItemListKind::Pictures,
                                    work.filePath(QStringLiteral("image.lif")), options)
                 .written &&
             ok;
    }
    if (ok && !snapshot.songs.isEmpty()) {
        ok = AutoSaveLastImageAudio(snapshot.songs, ItemListKind::Songs, work.filePath(QStringLiteral("music.lif")))
                 .written;
    }
    // A copy with a list missing would restore less than was there: the
    // previous copy is kept instead.
    if (ok) {
        QDir().mkpath(QFileInfo(files.lastPad).absolutePath());
        ok = pack && pack(files.workFolder, files.lastPad);
    }
    deleteFilesOf(files.workFolder);
    return ok;
}

TAutoSaveList* StartRecoveryCopy(const MyRecList& pictures, const MyRecList& songs, const ItemListProject* project,
                                 const Files& files, const Packer& pack) {
    if (pictures.isEmpty() && songs.isEmpty()) return nullptr;
    return TAutoSaveList::Create(takeSnapshot(pictures, songs, project), files, pack);
}

int LoadOlderLists(const Files& files, MyRecList& pictures, MyRecList& songs, ItemListLoadContext& context) {
    int added = AutoLoadLastImage(pictures, files.lastImage, 0, context).added;
    // The song list's file carries no project settings.
    ItemListProject* project = context.project;
    context.project = nullptr;
    added += AutoLoadLastImage(songs, files.lastMusic, 0, context).added;
    context.project = project;
    return added;
}

}  // namespace Recovery

TAutoSaveList::TAutoSaveList(Recovery::Snapshot snapshot, Recovery::Files files, Recovery::Packer pack)
    : snapshot_(std::move(snapshot)), files_(std::move(files)), pack_(std::move(pack)) {}

TAutoSaveList* TAutoSaveList::Create(Recovery::Snapshot snapshot, Recovery::Files files, Recovery::Packer pack) {
    auto* worker = new TAutoSaveList(std::move(snapshot), std::move(files), std::move(pack));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    {
        QMutexLocker lock(&runningMutex);
        ++runningCount;
    }
    worker->start();
    return worker;
}

void TAutoSaveList::run() {
    succeeded_ = Recovery::WriteRecoveryCopy(snapshot_, files_, pack_);
    // Before the count goes down: whoever waited for the copies has its
    // direct receivers called by then.
    emit saved(succeeded_);
    QMutexLocker lock(&runningMutex);
    --runningCount;
    runningDone.wakeAll();
}

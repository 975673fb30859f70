#include "slideshow/project/Recovery.h"

#include "platform/base/AppPaths.h"
#include "slideshow/project/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

#include <algorithm>
#include <cerrno>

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
uint64_t nextSequence = 1;  // under runningMutex

// One worker writes at a time (they share the work folder); the newest
// snapshot written so far wins over any older one still waiting.
QMutex writeMutex;
uint64_t writtenSequence = 0;  // under writeMutex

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

namespace {

bool writeCopy(const Snapshot& snapshot, const Files& files, const Packer& pack, SafeWrite::Failure& why) {
    if (snapshot.pictures.isEmpty() && snapshot.songs.isEmpty()) return false;
    errno = 0;
    if (!QDir().mkpath(files.workFolder)) {
        why = SafeWrite::failureOf(errno);
        return false;
    }
    deleteFilesOf(files.workFolder);
    const QDir work(files.workFolder);

    bool ok = true;
    if (!snapshot.pictures.isEmpty()) {
        ItemListSaveOptions options;  // no gauge: this runs off the GUI thread
        if (snapshot.hasProject) options.project = &snapshot.project;
        const ItemListSaveResult saved = AutoSaveLastImageAudio(snapshot.pictures, ItemListKind::Pictures,
                                                                work.filePath(QStringLiteral("image.lif")), options);
        ok = saved.written;
        if (!ok) why = saved.failure;
    }
    if (ok && !snapshot.songs.isEmpty()) {
        const ItemListSaveResult saved =
            AutoSaveLastImageAudio(snapshot.songs, ItemListKind::Songs, work.filePath(QStringLiteral("music.lif")));
        ok = saved.written;
        if (!ok) why = saved.failure;
    }
    // A copy with a list missing would restore less than was there: the
    // previous copy is kept instead.
    if (ok) {
        QDir().mkpath(QFileInfo(files.lastPad).absolutePath());
        ok = pack && pack(files.workFolder, files.lastPad, &why);
    }
    deleteFilesOf(files.workFolder);
    return ok;
}

}  // namespace

bool WriteRecoveryCopy(const Snapshot& snapshot, const Files& files, const Packer& pack, SafeWrite::Failure* failure) {
    SafeWrite::Failure why = SafeWrite::Failure::None;
    const bool ok = writeCopy(snapshot, files, pack, why);
    if (ok) why = SafeWrite::Failure::None;
    else if (why == SafeWrite::Failure::None) why = SafeWrite::Failure::Other;  // not the disk
    if (failure) *failure = why;
    return ok;
}

QString notWrittenMessage(const QString& lastPad, SafeWrite::Failure failure) {
    SafeWrite::Texts texts = Language::writeFailureTexts();
    texts.message = LangDialogRecoveryNotWritten;
    return SafeWrite::userMessage(texts, lastPad, failure);
}

TAutoSaveList* StartRecoveryCopy(const MyRecList& pictures, const MyRecList& songs, const ItemListProject* project,
                                 const Files& files, const Packer& pack, QObject* context, TAutoSaveList::Done done) {
    if (pictures.isEmpty() && songs.isEmpty()) return nullptr;
    return TAutoSaveList::Create(takeSnapshot(pictures, songs, project), files, pack, context, std::move(done));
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

TAutoSaveList* TAutoSaveList::Create(Recovery::Snapshot snapshot, Recovery::Files files, Recovery::Packer pack,
                                     QObject* context, Done done) {
    auto* worker = new TAutoSaveList(std::move(snapshot), std::move(files), std::move(pack));
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (context && done) connect(worker, &TAutoSaveList::saved, context, std::move(done), Qt::QueuedConnection);
    {
        QMutexLocker lock(&runningMutex);
        ++runningCount;
        worker->sequence_ = nextSequence++;
    }
    worker->start();
    return worker;
}

void TAutoSaveList::run() {
    {
        QMutexLocker write(&writeMutex);
        if (sequence_ < writtenSequence) {
            succeeded_ = true;  // a newer copy is in place already
        } else if (snapshot_.pictures.isEmpty() && snapshot_.songs.isEmpty()) {
            succeeded_ = snapshot_.removeWhenEmpty && (!QFile::exists(files_.lastPad) || QFile::remove(files_.lastPad));
            if (!succeeded_) failure_ = SafeWrite::Failure::Other;
        } else {
            succeeded_ = Recovery::WriteRecoveryCopy(snapshot_, files_, pack_, &failure_);
        }
        if (succeeded_) writtenSequence = std::max(writtenSequence, sequence_);
    }
    // Before the count goes down: whoever waited for the copies has its
    // direct receivers called by then.
    emit saved(succeeded_, failure_);
    QMutexLocker lock(&runningMutex);
    --runningCount;
    runningDone.wakeAll();
}

RecoveryAutoSave::RecoveryAutoSave(Hooks hooks, int intervalMs, int settleLooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), settleLooks_(std::max(settleLooks, 1)) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &RecoveryAutoSave::check);
}

void RecoveryAutoSave::start() {
    if (started_) return;
    started_ = true;
    // What is listed now came from the start-up restore (or is nothing): it
    // is already what a copy would hold.
    const Recovery::Snapshot now = hooks_.snapshot();
    seenPictures_ = copiedPictures_ = now.pictures;
    seenSongs_ = copiedSongs_ = now.songs;
    timer_.start();
}

void RecoveryAutoSave::stop() {
    timer_.stop();
    started_ = false;
}

void RecoveryAutoSave::check() {
    if (!started_ || (hooks_.busy && hooks_.busy())) return;
    Recovery::Snapshot now = hooks_.snapshot();
    if (now.pictures != seenPictures_ || now.songs != seenSongs_) {
        seenPictures_ = now.pictures;
        seenSongs_ = now.songs;
        dirty_ = now.pictures != copiedPictures_ || now.songs != copiedSongs_;
        quietLooks_ = 0;
        return;
    }
    if (!dirty_ || ++quietLooks_ < settleLooks_) return;
    dirty_ = false;
    copiedPictures_ = now.pictures;
    copiedSongs_ = now.songs;
    now.removeWhenEmpty = true;
    if (!hooks_.write) return;
    ++writing_;
    hooks_.write(std::move(now), this, [this](bool ok, SafeWrite::Failure failure) {
        --writing_;
        // A copy that could not be written (a full disk) is tried again after
        // the next quiet looks, not only after the next change of the lists.
        if (!ok) {
            copiedPictures_.clear();
            copiedSongs_.clear();
            dirty_ = true;
            quietLooks_ = 0;
        }
        emit copyWritten(ok, failure);
    });
}

bool RecoveryAutoSave::isUpToDate() const {
    if (writing_ > 0) return false;
    const Recovery::Snapshot now = hooks_.snapshot();
    return now.pictures == copiedPictures_ && now.songs == copiedSongs_;
}

RecoveryWriteNotice::RecoveryWriteNotice(QString lastPad, std::function<void(const QString&)> tell)
    : lastPad_(std::move(lastPad)), tell_(std::move(tell)) {}

// Told once, like the settings file: the retries after each quiet look would
// otherwise repeat it every few seconds while the disk stays full.
void RecoveryWriteNotice::copyWritten(bool ok, SafeWrite::Failure failure) {
    if (ok || told_ || !tell_) return;
    told_ = true;
    tell_(Recovery::notWrittenMessage(lastPad_, failure));
}

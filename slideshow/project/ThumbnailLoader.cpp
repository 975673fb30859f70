#include "slideshow/project/ThumbnailLoader.h"

#include "platform/media/MediaProbe.h"
#include "platform/media/VideoDecoder.h"
#include "slideshow/project/MediaAdding.h"

#include <QFileInfo>
#include <QFont>
#include <QMetaObject>
#include <QPainter>
#include <QRunnable>
#include <QThreadPool>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int MinSlots = 4;
constexpr int MaxChunk = 4;

QString sizeText(QSize size) { return QStringLiteral("%1*%2").arg(size.width()).arg(size.height()); }

// The band at the foot of a clip's thumbnail, with the duration on it.
void drawClipBand(QPainter& painter, const QString& duration) {
    const QRect band(0, 76, kThumbnailSide, 20);
    painter.fillRect(band, QColor(20, 24, 32, 170));
    // Film perforations on the left, where the duration text leaves room.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 3; ++i) painter.drawRect(QRect(6 + i * 7, 82, 4, 8));
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(30, 76, kThumbnailSide - 30, 20), Qt::AlignLeft | Qt::AlignVCenter, duration);
}

}  // namespace

QSize ThumbnailShrinkSize(QSize size) {
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0) return size;
    if (w < kThumbnailShrink && h < kThumbnailShrink) return size;
    if (w >= h) return {kThumbnailShrink, std::max(1, int(int64_t(h) * kThumbnailShrink / w))};
    return {std::max(1, int(int64_t(w) * kThumbnailShrink / h)), kThumbnailShrink};
}

QImage ThumbnailSquare(const QImage& picture, const QString& clipDuration) {
    QImage cell(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
    cell.fill(Qt::white);
    QPainter painter(&cell);
    if (!picture.isNull()) {
        const QSize shrunk = ThumbnailShrinkSize(picture.size());
        const QImage small = shrunk == picture.size()
                                 ? picture
                                 : picture.scaled(shrunk, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int w = small.width();
        const int h = small.height();
        const int side = std::min(w, h);
        const QRect square = w > h ? QRect((w - h) / 2, 0, side, side) : QRect(0, (h - w) / 2, side, side);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, kThumbnailSide, kThumbnailSide), small, square);
    }
    if (!clipDuration.isNull()) drawClipBand(painter, clipDuration);
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, kThumbnailSide - 1, kThumbnailSide - 1);
    painter.end();
    return cell;
}

ThumbnailResult MakePictureThumbnail(const QString& file) {
    // Judged as the export's check judges it, from the same decode.
    ThumbnailResult result;
    const PictureVerdict verdict = JudgePicture(file);
    if (verdict.fault != PictureFault::None) {
        result.ok = false;
        return result;
    }
    result.sizeText = sizeText(verdict.size);
    result.picture = ThumbnailSquare(verdict.image);
    return result;
}

namespace {

// A progressive JPEG of a camera keeps its whole picture as coefficients while
// it decodes, 20 to 35 MB. Outside an adding, every block from 4 MB up is
// mapped and given back when freed, so that no thread's pool keeps such blocks
// (a 1080p export's 8 MB frames are mapped too: measured, that costs the export
// about 1 % of its processor time). While a batch loads, mapping, faulting in
// and unmapping those blocks for every photo was a quarter of the adding's
// processor time: they stay in the loader threads' pools for the next photo
// and are given back when the batch is over.
constexpr int MappedFrom = 4 * 1024 * 1024;
constexpr int MappedFromWhileLoading = 32 * 1024 * 1024;  // the allocator's highest
constexpr int KeptOnTopWhileLoading = 512 * 1024 * 1024;
constexpr int KeptOnTop = 128 * 1024;  // the allocator's own default

std::mutex loadingLock;
int loadingBatches = 0;  // guarded by loadingLock

void setLargeBlocks(int mappedFrom, int keptOnTop) {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_TRIM_THRESHOLD, keptOnTop);
#else
    (void)mappedFrom;
    (void)keptOnTop;
#endif
}

void mapLargeBlocks() {
    static const bool done = [] {
        const std::lock_guard lock(loadingLock);
        if (loadingBatches == 0) setLargeBlocks(MappedFrom, KeptOnTop);
        return true;
    }();
    (void)done;
}

// A thread's pool gives back its free top only when a block of its own is freed.
void trimOwnPool() {
    volatile char* block = static_cast<char*>(std::malloc(256 * 1024));
    if (!block) return;
    block[0] = 0;
    std::free(const_cast<char*>(block));
}

}  // namespace

QString ClipDurationText(const QString& file) {
    int64_t us = 0;
    if (QFileInfo(file).isFile()) {
        if (const std::optional<MediaInfoValues> info = MediaProbe::read(file))
            us = std::max<int64_t>(0, info->videoDurationUs.value_or(0));
    }
    const int64_t seconds = us / 1000000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

ThumbnailResult MakeClipThumbnail(const QString& file) {
    ThumbnailResult result;
    const QString duration = ClipDurationText(file);
    const QImage frame = VideoDecoder::firstFrame(file);
    if (frame.isNull()) {
        result.ok = false;
        return result;
    }
    result.sizeText = sizeText(frame.size());
    result.picture = ThumbnailSquare(frame, duration);
    return result;
}

LoaderPlan LoaderPlan::forBatch(int files, bool clips, int slotCount) {
    LoaderPlan plan;
    plan.files = std::max(files, 0);
    const int slotLimit = std::max(slotCount, 1);
    if (plan.files == 0) return plan;
    if (clips) {
        plan.threadCount = 1;
        plan.chunk = plan.files;
    } else if (plan.files > slotLimit) {
        plan.threadCount = slotLimit;
        plan.chunk = std::min(plan.files / slotLimit, MaxChunk);
    } else {
        plan.threadCount = plan.files;
        plan.chunk = 1;
    }
    return plan;
}

std::optional<LoaderChunk> LoaderPlan::chunkAt(int aIndex) const {
    if (chunk <= 0 || aIndex < 0) return std::nullopt;
    const int64_t from = int64_t(aIndex) * chunk;
    if (from >= files) return std::nullopt;
    LoaderChunk c;
    c.fromID = int(from);
    c.toID = int(std::min<int64_t>(files - 1, from + chunk - 1));
    c.index = aIndex % threadCount;
    return c;
}

ThreadPoolExecutor::ThreadPoolExecutor() : pool_(std::make_unique<QThreadPool>()) {
    mapLargeBlocks();
    // Thumbnails are all the work of an adding: every processor takes part.
    pool_->setMaxThreadCount(std::max(MinSlots, QThread::idealThreadCount()));
}

int ThreadPoolExecutor::slotCount() const { return pool_->maxThreadCount(); }

ThreadPoolExecutor::~ThreadPoolExecutor() { pool_->waitForDone(); }

void ThreadPoolExecutor::start(const LoaderChunk&, std::function<void()> job) { pool_->start(std::move(job)); }

void ThreadPoolExecutor::waitForDone() { pool_->waitForDone(); }

void ThreadPoolExecutor::batchStarting() {
    const std::lock_guard lock(loadingLock);
    if (loadingBatches++ == 0) setLargeBlocks(MappedFromWhileLoading, KeptOnTopWhileLoading);
}

void ThreadPoolExecutor::batchOver() {
    {
        const std::lock_guard lock(loadingLock);
        if (loadingBatches > 0 && --loadingBatches == 0) setLargeBlocks(MappedFrom, KeptOnTop);
    }
    // One job on each of the pool's threads at once, so that every loader
    // thread trims its own pool. The jobs hold the gate themselves: a thread
    // that is late trims on its own, and the window waits a quarter second at most.
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        int arrived = 0;
        int done = 0;
    };
    const int threads = pool_->maxThreadCount();
    auto gate = std::make_shared<Gate>();
    for (int i = 0; i < threads; ++i)
        pool_->start([gate, threads] {
            std::unique_lock lock(gate->lock);
            ++gate->arrived;
            gate->changed.notify_all();
            gate->changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return gate->arrived >= threads; });
            lock.unlock();
            trimOwnPool();
            lock.lock();
            ++gate->done;
            gate->changed.notify_all();
        });
    {
        std::unique_lock lock(gate->lock);
        gate->changed.wait_for(lock, std::chrono::milliseconds(250), [&] { return gate->done >= threads; });
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

struct ThumbnailLoader::Batch {
    uint64_t id = 0;
    QStringList files;
    bool clips = false;
    QList<bool> clipOf;  // per file, when the batch mixes pictures and clips
    LoaderPlan plan;
    int running = 0;  // chains still going; changed on the GUI thread only
    int nextChunk = 0;  // the first chunk not yet begun; GUI thread only
    std::atomic<bool> cancelled{false};
};

ThumbnailLoader::ThumbnailLoader(ThumbnailExecutor* executor, QObject* parent)
    : QObject(parent), executor_(executor) {
    if (!executor_) {
        ownExecutor_ = std::make_unique<ThreadPoolExecutor>();
        executor_ = ownExecutor_.get();
    }
    maker_ = [](const QString& file, bool clip) { return clip ? MakeClipThumbnail(file) : MakePictureThumbnail(file); };
}

ThumbnailLoader::~ThumbnailLoader() {
    // Workers post back to this object: let them finish first.
    if (batch_) batch_->cancelled = true;
    if (!ownExecutor_) return;
    ownExecutor_->waitForDone();
    if (batch_) ownExecutor_->batchOver();
}

void ThumbnailLoader::setMaker(Maker maker) { maker_ = std::move(maker); }

uint64_t ThumbnailLoader::currentBatch() const { return batch_ ? batch_->id : 0; }

LoaderPlan ThumbnailLoader::currentPlan() const { return batch_ ? batch_->plan : LoaderPlan{}; }

uint64_t ThumbnailLoader::start(const QStringList& files, bool clips) {
    return start(files, QList<bool>(files.size(), clips));
}

uint64_t ThumbnailLoader::start(const QStringList& files, const QList<bool>& clipOf) {
    if (batch_ || files.isEmpty()) return 0;
    const bool clips = clipOf.contains(true);
    auto batch = std::make_shared<Batch>();
    batch->id = nextId_++;
    batch->files = files;
    batch->clips = clips;
    batch->clipOf = clipOf;
    batch->plan = LoaderPlan::forBatch(int(files.size()), clips, executor_->slotCount());
    batch->running = batch->plan.threadCount;
    batch->nextChunk = batch->plan.threadCount;
    batch_ = batch;
    executor_->batchStarting();
    for (int c = 0; c < batch->plan.threadCount; ++c) startChunk(c, c);
    return batch->id;
}

void ThumbnailLoader::abandon() {
    if (batch_) batch_->cancelled = true;
}

void ThumbnailLoader::startChunk(int aIndex, int slot) {
    std::optional<LoaderChunk> chunk = batch_->plan.chunkAt(aIndex);
    if (!chunk) return;
    chunk->index = slot;
    std::shared_ptr<Batch> batch = batch_;
    Maker maker = maker_;
    executor_->start(*chunk, [this, batch, maker, chunk = *chunk] {
        for (int i = chunk.fromID; i <= chunk.toID; ++i) {
            if (batch->cancelled) break;
            const uint64_t id = batch->id;
            QMetaObject::invokeMethod(
                this, [this, id, i] { if (batch_ && batch_->id == id && !batch_->cancelled) emit fileStarted(id, i); },
                Qt::QueuedConnection);
            ThumbnailResult result;
            try {
                result = maker(batch->files.at(i), batch->clipOf.value(i, batch->clips));
            } catch (...) {
                result = ThumbnailResult{};
                result.ok = false;
            }
            QMetaObject::invokeMethod(
                this, [this, id, i, result] { deliver(id, i, result); }, Qt::QueuedConnection);
        }
        const uint64_t id = batch->id;
        QMetaObject::invokeMethod(this, [this, id, slot = chunk.index] { chunkDone(id, slot); }, Qt::QueuedConnection);
    });
}

void ThumbnailLoader::deliver(uint64_t batch, int position, const ThumbnailResult& result) {
    if (!batch_ || batch_->id != batch || batch_->cancelled) return;
    emit thumbnailReady(batch, position, result.ok ? result.picture : QImage(), result.sizeText, result.ok);
    // A copy: a box shown for the failure runs the event loop, and the batch
    // may end (and its list go) before the box is answered.
    if (!result.ok) emit fileFailed(batch, position, QString(batch_->files.at(position)));
}

void ThumbnailLoader::chunkDone(uint64_t batch, int slot) {
    if (!batch_ || batch_->id != batch) return;
    // The chain that ends first takes the next chunk not yet begun: on a busy
    // machine one slow thread does not hold the whole batch back at its end.
    const int next = batch_->nextChunk;
    if (!batch_->cancelled && batch_->plan.chunkAt(next)) {
        ++batch_->nextChunk;
        startChunk(next, slot);
        return;
    }
    if (--batch_->running > 0) return;
    const bool abandoned = batch_->cancelled;
    batch_.reset();
    executor_->batchOver();
    emit batchFinished(batch, abandoned);
}

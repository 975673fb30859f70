#pragma once
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

// Thumbnails of the picture-and-clip list, made on worker threads in chunks.

constexpr int kThumbnailSide = 96;   // drawn square
constexpr int kThumbnailShrink = 192;  // pictures are decoded at most this large first

// What making one thumbnail gives.
struct ThumbnailResult {
    QImage picture;    // 96 x 96 RGB32; null when none could be made
    QString sizeText;  // the picture's or first frame's size, "W*H"; empty when unknown
    bool ok = true;    // false: the file could not be used and the user is told
};

// Size at which a W x H picture is shrunk before its square is cut: the
// longer side becomes 192 when either side exceeds 191.
QSize ThumbnailShrinkSize(QSize size);

// The centred square of picture (first shrunk as above), stretched over a
// white 96 x 96 cell with a thin dark outline. A clip's cell also gets a band
// with its duration (clipDuration not null).
QImage ThumbnailSquare(const QImage& picture, const QString& clipDuration = QString());

// Thumbnail of a picture file, decoded upright at reduced size; its size text
// is the upright size.
ThumbnailResult MakePictureThumbnail(const QString& file);
// Thumbnail of a clip: its first frame with a band showing its duration.
ThumbnailResult MakeClipThumbnail(const QString& file);
// Hours, minutes and seconds "00:00:00" of a clip's video stream; 00:00:00 when
// the file is missing or MediaInfo gives no duration.
QString ClipDurationText(const QString& file);

// One chunk of a batch: positions fromID..toID of the batch, drawn by loader slot index.
struct LoaderChunk {
    int fromID = 0;
    int toID = 0;
    int index = 0;
    bool operator==(const LoaderChunk&) const = default;
};

// How a batch is spread over the loader slots. Clips go through one slot as a
// single chunk (their decoders are heavy); pictures through at most slotCount
// slots (four unless the executor has more threads) with chunks of at most
// four files. Chunks 0 .. slots - 1 start at once; the slot whose chunk ends
// goes on with the first chunk not yet begun, so in a steady run slot c takes
// chunks c, c + slots, c + 2 x slots ... one after the other.
struct LoaderPlan {
    int files = 0;
    int threadCount = 0;  // loader slots
    int chunk = 0;

    static LoaderPlan forBatch(int files, bool clips, int slotCount = 4);
    // The chunk with number aIndex; none past the last file.
    std::optional<LoaderChunk> chunkAt(int aIndex) const;
};

// Runs the chunk jobs. The real one is a thread pool with a thread per
// processor (at least four); tests pass one that records the chunks and runs
// the jobs when told.
class ThumbnailExecutor {
public:
    virtual ~ThumbnailExecutor() = default;
    virtual void start(const LoaderChunk& chunk, std::function<void()> job) = 0;
    // Chunks that may run at once.
    virtual int slotCount() const { return 4; }
    // Around a batch: the decoders' large blocks are kept for the next file
    // while it loads, and given back to the system once it is over.
    virtual void batchStarting() {}
    virtual void batchOver() {}
};

class ThreadPoolExecutor : public ThumbnailExecutor {
public:
    ThreadPoolExecutor();
    ~ThreadPoolExecutor() override;  // waits for the running jobs
    void start(const LoaderChunk& chunk, std::function<void()> job) override;
    int slotCount() const override;
    void batchStarting() override;
    void batchOver() override;
    void waitForDone();

private:
    std::unique_ptr<QThreadPool> pool_;
};

// Loads the thumbnails of one batch at a time. Lives on the GUI thread: every
// signal arrives there, queued from the workers, and the chaining of chunks and
// the end of the batch happen there. A batch ends exactly once, after its last
// chunk; an abandoned batch ends too, but its remaining results are dropped.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    using Maker = std::function<ThumbnailResult(const QString& file, bool clip)>;

    // Without an executor the loader runs its own thread pool.
    explicit ThumbnailLoader(ThumbnailExecutor* executor = nullptr, QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    // Replaces the making of thumbnails (tests).
    void setMaker(Maker maker);

    // Starts a batch; its id, or 0 when a batch is still loading or files is empty.
    uint64_t start(const QStringList& files, bool clips);
    // A batch of pictures and clips mixed (a list read back): clipOf[i] tells
    // how files[i] is read; a batch holding any clip is planned as a clip batch.
    uint64_t start(const QStringList& files, const QList<bool>& clipOf);
    bool isLoading() const { return batch_ != nullptr; }
    uint64_t currentBatch() const;
    LoaderPlan currentPlan() const;
    // Drops what the current batch has still to deliver (the list was cleared
    // or changed under it). The workers skip the files they have not begun;
    // the batch still ends with batchFinished once its running chunks are over.
    void abandon();

signals:
    // Worker reached a file of the batch (the adding gauge grows by one).
    void fileStarted(quint64 batch, int position);
    void thumbnailReady(quint64 batch, int position, const QImage& picture, const QString& sizeText, bool ok);
    // The file could not be used; the user is to be told.
    void fileFailed(quint64 batch, int position, const QString& file);
    // After the last chunk; abandoned tells that results were dropped.
    void batchFinished(quint64 batch, bool abandoned);

private:
    struct Batch;
    void startChunk(int aIndex, int slot);
    void chunkDone(uint64_t batch, int slot);
    void deliver(uint64_t batch, int position, const ThumbnailResult& result);

    std::unique_ptr<ThreadPoolExecutor> ownExecutor_;
    ThumbnailExecutor* executor_;
    Maker maker_;
    uint64_t nextId_ = 1;
    std::shared_ptr<Batch> batch_;  // the batch loading now; null when idle
};

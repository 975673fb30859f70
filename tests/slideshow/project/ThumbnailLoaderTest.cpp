/*
 * Checks ThumbnailLoader through a FakeExecutor that records each chunk and runs its job only when
 * the test says so, on the test's own thread. This lets the chunk plan, the slot reuse, abandoning
 * and the end-of-batch signal be followed step by step. Recorder turns the loader's signals into
 * text lines and positions. fakeMaker stands in for decoding with a picture whose red equals the
 * file's number, so each delivered picture can be matched to its position. Further tests cover the
 * real picture and clip makers, the shrink sizes, the real thread pool, ThumbnailGeometry's grid
 * arithmetic and ThumbnailList's highlights, moves and removals.
 */
#include "slideshow/project/ThumbnailGrid.h"
#include "slideshow/project/ThumbnailLoader.h"
#include "tests/slideshow/project/AddingFixtures.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <array>
#include <deque>
#include <map>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

// Records every chunk it is given and runs the jobs only when told, on the
// test's thread, in the order they came.
class FakeExecutor : public ThumbnailExecutor {
public:
    // started keeps every chunk in the order it was started and is never emptied; queued holds the
    // jobs still waiting to run.
    std::vector<LoaderChunk> started;
    std::deque<std::function<void()>> queued;
    // The most jobs waiting at once; the plan test checks that it never exceeds the slot count.
    size_t mostQueued = 0;
    // What slotCount reports to the loader; the plan test sets it to each case's thread count.
    int slotLimit = 4;
    int batchesStarting = 0;
    int batchesOver = 0;

    int slotCount() const override { return slotLimit; }
    void batchStarting() override { ++batchesStarting; }
    void batchOver() override {
        ++batchesOver;
        // batchOver with work still queued would mean the loader released its decoders while a
        // chunk could still need them.
        EXPECT_TRUE(queued.empty()) << "the decoders' memory is given back only once no chunk is left";
    }
    void start(const LoaderChunk& chunk, std::function<void()> job) override {
        started.push_back(chunk);
        // The job is only stored here, so nothing decodes until runOne or runChunkFrom runs it.
        queued.push_back(std::move(job));
        mostQueued = std::max(mostQueued, queued.size());
    }
    // Runs the oldest job and delivers what it posted; false when none is left.
    bool runOne() {
        if (queued.empty()) return false;
        auto job = std::move(queued.front());
        queued.pop_front();
        job();
        // The job's results reach the loader as posted events, so sending them here makes the
        // loader's signals fire before runOne returns.
        QCoreApplication::sendPostedEvents();
        return true;
    }
    void runAll() {
        while (runOne()) {
        }
    }
    // Runs the job of the chunk that began with file from, wherever it waits.
    void runChunkFrom(int from) {
        for (size_t k = 0; k < queued.size(); ++k) {
            // This maps queue position k back into started by counting back from the end. For
            // example, with 6 chunks started and 4 waiting, k = 0 is started[2].
            const size_t startedAt = started.size() - queued.size() + k;
            if (started[startedAt].fromID != from) continue;
            auto job = std::move(queued[k]);
            queued.erase(queued.begin() + std::ptrdiff_t(k));
            job();
            QCoreApplication::sendPostedEvents();
            return;
        }
        ADD_FAILURE() << "no chunk from " << from << " waits";
    }
};

// What the loader told, in order.
struct Recorder {
    // Holds lines such as "start 3", "ready 1 [] bad", "failed 1 f1bad" and "finished", in the
    // order they arrived.
    QStringList events;
    std::vector<int> readyPositions;
    int finished = 0;
    bool abandoned = false;

    void attach(ThumbnailLoader& loader) {
        QObject::connect(&loader, &ThumbnailLoader::fileStarted,
                         [this](quint64, int i) { events << QStringLiteral("start %1").arg(i); });
        QObject::connect(&loader, &ThumbnailLoader::thumbnailReady,
                         [this](quint64, int i, const QImage& picture, const QString& size, bool ok) {
                             events << QStringLiteral("ready %1 [%2] %3").arg(i).arg(size, ok ? QStringLiteral("ok") : QStringLiteral("bad"));
                             readyPositions.push_back(i);
                             // The picture belongs to the file at this position.
                             if (ok) {
                                 // fakeMaker fills with red i, so a picture sent to the wrong
                                 // position fails this check.
                                 EXPECT_EQ(qRed(picture.pixel(0, 0)), i) << i;
                             }
                         });
        QObject::connect(&loader, &ThumbnailLoader::fileFailed, [this](quint64, int i, const QString& file) {
            events << QStringLiteral("failed %1 %2").arg(i).arg(file);
        });
        QObject::connect(&loader, &ThumbnailLoader::batchFinished, [this](quint64, bool wasAbandoned) {
            events << QStringLiteral("finished");
            ++finished;
            // This keeps only the flag of the most recent batchFinished.
            abandoned = wasAbandoned;
        });
    }
};

// A maker that needs no files: file "f<i>" gives a picture whose red is i.
ThumbnailResult fakeMaker(const QString& file, bool) {
    ThumbnailResult r;
    // mid(1) drops the leading "f", so "f12" gives 12. For "f1bad", toInt gives 0, but the bad
    // check returns before i is used.
    const int i = file.mid(1).toInt();
    if (file.endsWith(QLatin1String("bad"))) {
        r.ok = false;
        return r;
    }
    r.picture = QImage(4, 4, QImage::Format_RGB32);
    // i % 256 keeps the red value in range for QColor.
    r.picture.fill(QColor(i % 256, 0, 0));
    // The size text is "<i>*1", so "f2" gives "2*1", as the failed-file test expects.
    r.sizeText = QStringLiteral("%1*1").arg(i);
    return r;
}

QStringList names(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("f%1").arg(i);
    return out;
}

// Builds LoaderChunk values from triples of first file, last file and slot; for example, {8, 9, 0}
// is files 8 and 9 on slot 0.
std::vector<LoaderChunk> chunks(std::initializer_list<std::array<int, 3>> list) {
    std::vector<LoaderChunk> out;
    for (const auto& c : list) out.push_back({c[0], c[1], c[2]});
    return out;
}

}  // namespace

// AddingMedia supplies media, requireFfmpeg, folder and writeFile, which the clip test uses.
class ThumbnailLoaderTest : public AddingMedia {};

TEST_F(ThumbnailLoaderTest, PlanSpreadsABatchOverTheSlotsAndEndsOnce) {
    struct Case {
        const char* name;
        int files;
        bool clips;
        int threadCount;
        int chunk;
        std::vector<LoaderChunk> firstChunks;  // what starts at once, and then the rest in order
        std::vector<LoaderChunk> laterChunks;
        int totalChunks;
        int threads = 4;  // of the executor
    };
    // These are chunks 4 to 24, four files each. runAll runs the oldest job first, so slots free
    // up in turn 0, 1, 2, 3, and chunk c goes to slot c % 4; chunk 4 is files 16 to 19 on slot 0.
    std::vector<LoaderChunk> hundredLater;
    for (int c = 4; c < 25; ++c) hundredLater.push_back({c * 4, c * 4 + 3, c % 4});
    // For example, 10 pictures on four slots get chunks of two. Files 0-1 to 6-7 start at once,
    // and 8-9 follows on slot 0 once its first chunk ends, for 5 chunks in all. Clips always get
    // one thread and a single chunk of all files.
    const Case cases[] = {
        {"3 pictures", 3, false, 3, 1, chunks({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), {}, 3},
        {"10 pictures", 10, false, 4, 2, chunks({{0, 1, 0}, {2, 3, 1}, {4, 5, 2}, {6, 7, 3}}), chunks({{8, 9, 0}}), 5},
        {"100 pictures", 100, false, 4, 4, chunks({{0, 3, 0}, {4, 7, 1}, {8, 11, 2}, {12, 15, 3}}), hundredLater, 25},
        {"5 clips", 5, true, 1, 5, chunks({{0, 4, 0}}), {}, 1},
        {"6 pictures", 6, false, 4, 1, chunks({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}),
         chunks({{4, 4, 0}, {5, 5, 1}}), 6},
        {"18 pictures", 18, false, 4, 4, chunks({{0, 3, 0}, {4, 7, 1}, {8, 11, 2}, {12, 15, 3}}),
         chunks({{16, 17, 0}}), 5},
        {"40 pictures on eight threads", 40, false, 8, 4,
         chunks({{0, 3, 0}, {4, 7, 1}, {8, 11, 2}, {12, 15, 3}, {16, 19, 4}, {20, 23, 5}, {24, 27, 6}, {28, 31, 7}}),
         chunks({{32, 35, 0}, {36, 39, 1}}), 10, 8},
        {"5 pictures on eight threads", 5, false, 5, 1, chunks({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}),
         {}, 5, 8},
        {"5 clips on eight threads", 5, true, 1, 5, chunks({{0, 4, 0}}), {}, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plan is checked directly first, and then the loader must follow it chunk for chunk.
        const LoaderPlan plan = LoaderPlan::forBatch(c.files, c.clips, c.threads);
        EXPECT_EQ(plan.threadCount, c.threadCount);
        EXPECT_EQ(plan.chunk, c.chunk);

        FakeExecutor executor;
        executor.slotLimit = c.threads;
        ThumbnailLoader loader(&executor);
        loader.setMaker(fakeMaker);
        Recorder rec;
        rec.attach(loader);
        // start returns a nonzero batch id when it accepts the batch; the abandon test shows it
        // returns 0 while another batch is running.
        ASSERT_NE(loader.start(names(c.files), c.clips), 0u);
        EXPECT_EQ(executor.started, c.firstChunks);
        EXPECT_EQ(executor.batchesStarting, 1);
        executor.runAll();
        EXPECT_EQ(executor.batchesOver, 1);

        std::vector<LoaderChunk> all = c.firstChunks;
        all.insert(all.end(), c.laterChunks.begin(), c.laterChunks.end());
        EXPECT_EQ(executor.started, all);
        EXPECT_EQ(int(executor.started.size()), c.totalChunks);
        // The loader must never have more chunks waiting at once than the executor has slots.
        EXPECT_LE(executor.mostQueued, size_t(c.threads));
        // Every file once, and the batch ends once, after the last of them.
        std::vector<int> sorted = rec.readyPositions;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> expected(c.files);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(sorted, expected);
        EXPECT_EQ(rec.finished, 1);
        EXPECT_EQ(rec.events.last(), QStringLiteral("finished"));
        // Exactly one start event is expected for each file.
        EXPECT_EQ(rec.events.filter(QRegularExpression(QStringLiteral("^start "))).size(), c.files);
        EXPECT_FALSE(rec.abandoned);
        EXPECT_FALSE(loader.isLoading());
    }
}

TEST_F(ThumbnailLoaderTest, ASlotThatEndsEarlyTakesTheFirstChunkNotYetBegun) {
    // 24 pictures on four slots: six chunks of four. Slot 2 is quick, slot 0 slow.
    FakeExecutor executor;
    ThumbnailLoader loader(&executor);
    loader.setMaker(fakeMaker);
    Recorder rec;
    rec.attach(loader);
    // After start, chunks 0-3, 4-7, 8-11 and 12-15 wait on slots 0 to 3. Running 8-11 frees slot
    // 2, which starts 16-19; running that chunk makes slot 2 start 20-23, while slot 0's chunk has
    // not run yet.
    ASSERT_NE(loader.start(names(24), false), 0u);
    executor.runChunkFrom(8);
    executor.runChunkFrom(16);
    EXPECT_EQ(executor.started, chunks({{0, 3, 0}, {4, 7, 1}, {8, 11, 2}, {12, 15, 3}, {16, 19, 2}, {20, 23, 2}}));
    // Two chunks have finished and two more have started, so four are still waiting.
    EXPECT_EQ(executor.queued.size(), 4u) << "never more chunks at once than slots";
    executor.runAll();
    EXPECT_EQ(executor.started.size(), 6u);
    EXPECT_EQ(rec.readyPositions.size(), 24u);
    EXPECT_EQ(rec.finished, 1);
    EXPECT_EQ(executor.batchesOver, 1);
}

TEST_F(ThumbnailLoaderTest, FailedFilesAreReportedAndTheBatchStillEnds) {
    FakeExecutor executor;
    ThumbnailLoader loader(&executor);
    loader.setMaker(fakeMaker);
    Recorder rec;
    rec.attach(loader);
    // For "f1bad", fakeMaker returns a result that is not ok, so the loader sends a ready signal
    // with an empty size and "bad" as well as a failed signal naming the file.
    ASSERT_NE(loader.start({"f0", "f1bad", "f2"}, false), 0u);
    executor.runAll();
    EXPECT_TRUE(rec.events.contains(QStringLiteral("ready 1 [] bad")));
    EXPECT_TRUE(rec.events.contains(QStringLiteral("failed 1 f1bad")));
    EXPECT_TRUE(rec.events.contains(QStringLiteral("ready 2 [2*1] ok")));
    EXPECT_EQ(rec.finished, 1);

    // A maker that throws counts as a failed file too.
    Recorder rec2;
    rec2.attach(loader);
    loader.setMaker([](const QString& f, bool clip) -> ThumbnailResult {
        // The exception comes from inside the job, and the loader must turn it into a failed-file
        // signal and still finish the batch.
        if (f == QLatin1String("f1")) throw std::runtime_error("decoder fell over");
        return fakeMaker(f, clip);
    });
    ASSERT_NE(loader.start(names(2), false), 0u);
    executor.runAll();
    EXPECT_TRUE(rec2.events.contains(QStringLiteral("failed 1 f1")));
    EXPECT_EQ(rec2.finished, 1);
}

TEST_F(ThumbnailLoaderTest, AnAbandonedBatchDropsItsResultsAndEndsOnce) {
    FakeExecutor executor;
    ThumbnailLoader loader(&executor);
    loader.setMaker(fakeMaker);
    Recorder rec;
    rec.attach(loader);
    // Ten pictures on four slots give chunks of two, and four of them start at once.
    ASSERT_NE(loader.start(names(10), false), 0u);
    // A second start while the first batch runs is refused with 0.
    EXPECT_EQ(loader.start(names(3), false), 0u) << "one batch at a time";
    ASSERT_TRUE(executor.runOne());  // files 0-1; slot 0 chains on to files 8-9
    loader.abandon();
    EXPECT_TRUE(loader.isLoading()) << "still ends after its running chunks";
    // The three chunks still waiting run, but none of their results may be delivered.
    executor.runAll();

    EXPECT_EQ(rec.readyPositions, (std::vector<int>{0, 1}));
    // That is the four first chunks plus 8-9, which slot 0 started when its first chunk ended
    // before the abandon.
    EXPECT_EQ(executor.started.size(), 5u) << "no chunk starts after the batch was abandoned";
    EXPECT_EQ(rec.finished, 1);
    EXPECT_TRUE(rec.abandoned);
    EXPECT_EQ(executor.batchesOver, 1);
    EXPECT_FALSE(loader.isLoading());
    // Once the abandoned batch has ended, a new batch is accepted and counted as a second
    // batchStarting.
    EXPECT_NE(loader.start(names(3), false), 0u);
    EXPECT_EQ(executor.batchesStarting, 2);
}

// Abandoning stops the decoding itself, not only the delivery: the chunk
// being decoded stops after its current file and the chunks waiting for a
// thread decode nothing.
TEST_F(ThumbnailLoaderTest, AbandoningStopsTheDecodesOfTheBatch) {
    FakeExecutor executor;
    ThumbnailLoader loader(&executor);
    QStringList decoded;
    // The list is cleared while file 1 (the second of chunk 0-1) decodes.
    loader.setMaker([&](const QString& file, bool clip) {
        decoded << file;
        if (file == QLatin1String("f1")) loader.abandon();
        return fakeMaker(file, clip);
    });
    Recorder rec;
    rec.attach(loader);
    ASSERT_NE(loader.start(names(10), false), 0u);
    ASSERT_EQ(executor.started.size(), 4u);
    executor.runAll();
    // f0 was decoded before the abandon, but its result is only sent after the job returns, and by
    // then the batch is abandoned. The other three waiting chunks decode nothing.
    EXPECT_EQ(decoded, (QStringList{"f0", "f1"}));
    EXPECT_TRUE(rec.readyPositions.empty()) << "nothing of an abandoned batch is delivered";
    EXPECT_EQ(executor.started.size(), 4u) << "no chunk starts after the batch was abandoned";
    EXPECT_EQ(rec.finished, 1);
    EXPECT_TRUE(rec.abandoned);

    // Abandoned between two files of a chunk of four: the rest of it is skipped.
    decoded.clear();
    // A second batch of 24 files gives chunks of four, and 4-7 is run first. Abandoning at f5
    // skips f6 and f7, and the chunks 0-3, 8-11 and 12-15 decode nothing.
    loader.setMaker([&](const QString& file, bool clip) {
        decoded << file;
        if (file == QLatin1String("f5")) loader.abandon();
        return fakeMaker(file, clip);
    });
    ASSERT_NE(loader.start(names(24), false), 0u);
    executor.runChunkFrom(4);
    executor.runAll();
    EXPECT_EQ(decoded, (QStringList{"f4", "f5"}));
    // rec has stayed attached through both batches, so this counts both endings.
    EXPECT_EQ(rec.finished, 2);
}

TEST(ThumbnailMaking, ShrinkSizes) {
    struct Case {
        QSize in, out;
    };
    // The longer side is cut to 192 and the ratio kept, so 4000x3000 gives 192x144 and 100x400
    // gives 48x192. Sizes within 192 stay as they are, 5000x10 keeps a height of 1, and 0x0 stays
    // 0x0.
    const Case cases[] = {{{4000, 3000}, {192, 144}}, {{3000, 4000}, {144, 192}}, {{191, 191}, {191, 191}},
                          {{192, 100}, {192, 100}},   {{300, 300}, {192, 192}},   {{100, 400}, {48, 192}},
                          {{5000, 10}, {192, 1}},     {{0, 0}, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.in.width()).arg(c.in.height()).toStdString());
        EXPECT_EQ(ThumbnailShrinkSize(c.in), c.out);
    }
}

TEST_F(ThumbnailLoaderTest, PictureThumbnailIsTheCentredSquareOfALargePicture) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        QSize size;
        const char* format;
    };
    const Case cases[] = {{"wide.jpg", {4000, 3000}, "jpeg"}, {"tall.png", {300, 600}, "png"},
                          {"small.bmp", {50, 20}, "bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Red margins outside the centred square, green inside.
        QImage picture(c.size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const int side = std::min(c.size.width(), c.size.height());
        // For 4000x3000 the side is 3000, so green covers x from 650 to 3350 and y from 150 to
        // 2850, with red outside. Any red margin inside the thumbnail would show at the centre or
        // at the edges checked below.
        QPainter(&picture).fillRect(QRect((c.size.width() - side) / 2 + side / 20, (c.size.height() - side) / 2 + side / 20,
                                          side - side / 10, side - side / 10),
                                    Qt::green);
        const QString path = dir.file(QString::fromUtf8(c.name));
        ASSERT_TRUE(picture.save(path, c.format));

        const ThumbnailResult r = MakePictureThumbnail(path);
        ASSERT_TRUE(r.ok);
        // The size text gives the source picture's size, not the thumbnail's.
        EXPECT_EQ(r.sizeText, QStringLiteral("%1*%2").arg(c.size.width()).arg(c.size.height()));
        ASSERT_EQ(r.picture.size(), QSize(96, 96));
        EXPECT_EQ(r.picture.format(), QImage::Format_RGB32);
        const QRgb centre = r.picture.pixel(48, 48);
        EXPECT_GT(qGreen(centre), 200);
        EXPECT_LT(qRed(centre), 60);
        // The outline is dark, the square's inside near the edge is not red from a margin.
        EXPECT_LT(qGray(r.picture.pixel(0, 48)), 90);
        EXPECT_LT(qGray(r.picture.pixel(95, 48)), 90);
    }
    // 300 bytes of the same character are not a decodable image, so the result must not be ok and
    // must have a null picture.
    const ThumbnailResult bad = MakePictureThumbnail(dir.write(QStringLiteral("bad.jpg"), QByteArray(300, 'x')));
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.picture.isNull());
}

TEST_F(ThumbnailLoaderTest, ClipThumbnailShowsTheFirstFrameAndDuration) {
    ASSERT_NO_FATAL_FAILURE(requireFfmpeg());
    const QString clip = media(Clip2997);
    // media records a failure rather than stopping the test, so the test ends here if the clip
    // could not be produced.
    if (HasFailure()) return;
    EXPECT_EQ(ClipDurationText(clip), QStringLiteral("00:00:01"));
    // A file that does not exist gives zero duration text rather than an error.
    EXPECT_EQ(ClipDurationText(QDir(folder()).filePath(QStringLiteral("missing.mp4"))), QStringLiteral("00:00:00"));

    const ThumbnailResult r = MakeClipThumbnail(clip);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.sizeText, QStringLiteral("160*120"));
    ASSERT_EQ(r.picture.size(), QSize(96, 96));
    // The band at the foot is darker than the test picture above it.
    EXPECT_LT(qGray(r.picture.pixel(60, 92)), qGray(r.picture.pixel(60, 20)) + 1);

    const ThumbnailResult broken = MakeClipThumbnail(writeFile(QStringLiteral("broken.mp4"), QByteArray(999, '\x3')));
    EXPECT_FALSE(broken.ok);
}

// Each width of 200 + i shows up in the size text and each red of i * 25 in the picture, so both
// identify the position that a result reached.
TEST_F(ThumbnailLoaderTest, TheThreadPoolDeliversEveryThumbnailToItsPosition) {
    testing_support::TempDir dir;
    QStringList files;
    for (int i = 0; i < 9; ++i) {
        QImage picture(200 + i, 150, QImage::Format_RGB32);
        picture.fill(QColor(i * 25, 255 - i * 25, 40));
        files << dir.file(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(picture.save(files.last()));
    }
    ThumbnailLoader loader;  // its own pool
    std::map<int, QImage> ready;
    std::map<int, QString> sizes;
    int finished = 0;
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady,
                     [&](quint64, int i, const QImage& picture, const QString& size, bool) {
                         ready[i] = picture;
                         sizes[i] = size;
                     });
    QObject::connect(&loader, &ThumbnailLoader::batchFinished, [&](quint64, bool) { ++finished; });
    ASSERT_NE(loader.start(files, false), 0u);
    while (loader.isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(ready.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sizes[i], QStringLiteral("%1*150").arg(200 + i));
        // A margin of 3 allows for the colour change when the picture is scaled down.
        EXPECT_NEAR(qRed(ready[i].pixel(48, 48)), i * 25, 3);
    }
}

TEST(ThumbnailGeometryTest, ColumnsPlacesAndPanelHeight) {
    using namespace ThumbnailGeometry;
    struct ColumnCase {
        int width, columns;
    };
    // The cases show 100-pixel cells after a 4-pixel margin: 404 fits 4 columns and 403 only 3.
    // The result is never below 1, even for 0 or negative widths.
    for (const ColumnCase& c : {ColumnCase{404, 4}, {403, 3}, {104, 1}, {50, 1}, {0, 1}, {-20, 1}, {1004, 10}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(columns(c.width), c.columns);
    }
    EXPECT_EQ(thumbnailPos(0, 4), QPoint(4, 4));
    // Index 5 in 4 columns is row 1, column 1, so it sits one cell right of and below (4, 4).
    EXPECT_EQ(thumbnailPos(5, 4), QPoint(104, 104));
    EXPECT_EQ(thumbnailPos(3, 1), QPoint(4, 304));
    struct HeightCase {
        int count, columns, client, height;
    };
    // Nine items in 4 columns make 3 rows, giving 304 when the client area is 100 high. With a
    // 500-high client area the cases expect 499, and an empty list still gives 4.
    for (const HeightCase& c : {HeightCase{9, 4, 100, 304}, {8, 4, 100, 204}, {9, 4, 500, 499}, {0, 4, 0, 4},
                                {3, 1, 10, 304}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(panelHeight(c.count, c.columns, c.client), c.height);
    }
    struct HitCase {
        QPoint p;
        int count, index;
    };
    // (99, 99) is still in cell 0. (100, 50) and (2, 50) fall in gaps, (204, 204) would be index
    // 10 past the 9 items, and (404, 4) is a fifth column beyond the 4, so all of these give -1.
    for (const HitCase& c : {HitCase{{4, 4}, 9, 0}, {{99, 99}, 9, 0}, {{100, 50}, 9, -1}, {{104, 104}, 9, 5},
                             {{204, 204}, 9, -1}, {{2, 50}, 9, -1}, {{404, 4}, 9, -1}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(thumbnailAt(c.p, c.count, 4), c.index);
    }
}

TEST(ThumbnailGeometryTest, DropPositionsAndAutoScroll) {
    using namespace ThumbnailGeometry;
    struct DropCase {
        const char* name;
        int x, y, selected, count, result;
    };
    // A drop on the dragged item's own place returns its own index. Points left of, above or below
    // the grid map to the nearest position, and an empty grid gives -1.
    const DropCase drops[] = {
        {"thumbnail 0 to (210, 10)", 210, 10, 0, 9, 2},
        {"unmoved 0", 4, 4, 0, 9, 0},
        {"unmoved 5", 104, 104, 5, 9, 5},
        {"unmoved 8", 4, 204, 8, 9, 8},
        {"left of the grid, lower half", 0, 160, 0, 9, 7},
        {"left of the grid, upper half", 0, 110, 6, 9, 4},
        {"top-left corner", -5, -5, 4, 9, 0},
        {"above the grid", 150, -10, 0, 9, 1},
        {"far below", 300, 900, 0, 9, 8},
        {"empty grid", 10, 10, 0, 0, -1},
    };
    for (const DropCase& c : drops) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dropPosition(c.x, c.y, c.selected, c.count, 4), c.result);
    }
    struct ScrollCase {
        int v, step;
    };
    // In a view 300 high, positions above the top scroll by -1, -5 or -20 for each 30 pixels
    // further up, and give 0 from -90 on. The bottom mirrors this from 201 to 279, and 280 gives
    // 0.
    for (const ScrollCase& c : {ScrollCase{-1, -1}, {-29, -1}, {-30, -5}, {-59, -5}, {-60, -20}, {-89, -20},
                                {-90, 0}, {0, 0}, {200, 0}, {201, 1}, {229, 1}, {230, 5}, {249, 5}, {250, 20},
                                {279, 20}, {280, 0}}) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(autoScrollStep(c.v, 300), c.step);
    }
}

TEST(ThumbnailListTest, HighlightsFollowClicksShiftAndCtrl) {
    // A Shift click highlights the range from the anchor and keeps the anchor. A Ctrl click
    // toggles one item and moves the anchor to it. Pressing outside clears all highlights and the
    // anchor.
    ThumbnailList list;
    list.append(names(8));
    auto click = [&](int i, bool shift, bool ctrl) {
        list.pressed(i, shift, ctrl);
        list.released(i, i, shift, ctrl);
    };
    click(2, false, false);
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{2}));
    EXPECT_EQ(list.AnchorIndex, 2);
    click(5, true, false);
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{2, 3, 4, 5}));
    EXPECT_EQ(list.AnchorIndex, 2);
    click(0, true, false);
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{0, 1, 2}));
    click(7, false, true);
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{0, 1, 2, 7}));
    click(1, false, true);
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{0, 2, 7}));
    EXPECT_EQ(list.AnchorIndex, 1);
    list.pressedOutside();
    EXPECT_TRUE(list.highlightedIndexes().isEmpty());
    EXPECT_EQ(list.AnchorIndex, -1);
    click(4, true, false);  // Shift without an anchor: only the pressed one
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{4}));
}

TEST(ThumbnailListTest, MovesAndRemovalsKeepItemsAndHighlightsTogether) {
    ThumbnailList list;
    const QList<uint64_t> serials = list.append(names(5));
    // Pictures go to f1 and f3, so their sizes must travel with them through the moves below.
    list.setPicture(1, QImage(2, 2, QImage::Format_RGB32), QStringLiteral("2*2"));
    list.setPicture(3, QImage(2, 2, QImage::Format_RGB32), QStringLiteral("2*2"));

    // Drag item 0 to position 3.
    list.pressed(0, false, false);
    ASSERT_TRUE(list.move(0, 3));
    list.released(0, 3, false, false);
    EXPECT_EQ(list.files(), (QStringList{"f1", "f2", "f3", "f0", "f4"}));
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{3}));
    // The serial returned by append follows its item, so f0's serial is now found at index 3.
    EXPECT_EQ(list.indexOfSerial(serials[0]), 3);
    EXPECT_EQ(list.sizes(), (QStringList{"2*2", "", "2*2", "", ""}));

    // Back up: item at 4 to 1.
    ASSERT_TRUE(list.move(4, 1));
    EXPECT_EQ(list.files(), (QStringList{"f1", "f4", "f2", "f3", "f0"}));
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{4}));

    // After the moves, the files are f1, f4, f2, f3, f0, and f4, f2 and f0 have no picture; the
    // list reports them from the highest index down.
    EXPECT_EQ(list.withoutPicture(), (QList<int>{4, 2, 1}));
    ASSERT_TRUE(list.remove(2));
    EXPECT_EQ(list.indexOfSerial(serials[2]), -1);
    // Removing index 2 shifts the highlight on f0 from index 4 to index 3.
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{3}));
    EXPECT_FALSE(list.remove(9));
    EXPECT_FALSE(list.move(0, 9));
    list.AnchorIndex = 3;
    ASSERT_TRUE(list.remove(3));
    // After this removal only three items remain, so an anchor of 3 no longer names an item.
    EXPECT_EQ(list.AnchorIndex, -1) << "an anchor past the end is dropped";
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

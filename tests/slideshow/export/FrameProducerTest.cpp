/*
 * Drives FrameProducer one output frame at a time, at 25 per second, over a picture list. The
 * services are built here: a transition table that records each call and draws nothing, pictures
 * loaded as solid colours or given images, and clip sources whose frame colours encode their frame
 * number. ProducerFixture owns the list, setup and schedule, builds the producer lazily on the
 * first frame so a test can change setup before then, and notes for every frame which table entry
 * and percent were drawn. Tests compare those notes with sequences built by Expected and read the
 * canvas centre's colour. They also check clip frame choice and fitting, clip audio scheduling,
 * openings, closings and work bitmaps that must stay in place.
 */
#include "slideshow/export/FrameProducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int W = 64, H = 36;
constexpr int64_t kSecond = 1000000;

const QRgb kGrey = qRgb(0x50, 0x50, 0x50);
const QRgb kRed = qRgb(0xFF, 0, 0);
const QRgb kGreen = qRgb(0, 0xFF, 0);
const QRgb kBlue = qRgb(0, 0, 0xFF);
const QRgb kMagenta = qRgb(0xFF, 0, 0xFF);

// ---- a transition table that records what it is asked to draw ----

struct Drawn {
    int entry = 0;
    int percent = 0;
    uint32_t key = 0;
};

// A table entry is a plain function pointer, so recordings go through this global, set in SetUp
// and cleared in TearDown.
std::vector<Drawn>* gDrawn = nullptr;

// Each instance records its own table index N, the progress it was asked for and the context's
// pattern key.
template <int N>
void recordEntry(const effects::Frame32&, const effects::ConstFrame32&, int32_t, int32_t, int32_t, int32_t,
                 int32_t progress, const effects::EffectContext& context) {
    if (gDrawn) gDrawn->push_back({N, progress, context.PatternKey});
}

template <size_t... I>
std::array<effects::TEffect, sizeof...(I)> recordingTable(std::index_sequence<I...>) {
    // One entry for each index from 0 through TransitionCount, each recording its own index. The
    // notes thus show which entry the producer chose, such as 119 for the closing fade.
    return {effects::TEffect{"recorded", &recordEntry<int(I)>}...};
}

const auto kRecordingTable = recordingTable(std::make_index_sequence<effects::TransitionCount + 1>());

// ---- clips whose frames tell their number ----

struct FakeClip {
    int rate = 25;
    int frames = 0;
    int64_t firstTime = 0;  // the stream's own start
};

// Frame k is stored with its low byte in red and high byte in green, and blue 0x80 marks a clip
// pixel: frame 300 is (44, 1, 0x80). clipFrameOf reverses this and gives -1 for any pixel whose
// blue is not 0x80, such as kRed.
QRgb clipColour(int k) { return qRgb(k % 256, k / 256, 0x80); }
int clipFrameOf(QRgb pixel) { return qBlue(pixel) == 0x80 ? qRed(pixel) + 256 * qGreen(pixel) : -1; }

class FakeClipSource : public ClipFrameSource {
public:
    FakeClipSource(const std::map<QString, FakeClip>& library, int& opens) : library_(library), opens_(opens) {}
    // Every attempt is counted, failed ones too; a path missing from the library fails to open.
    bool open(const QString& path) override {
        ++opens_;
        const auto it = library_.find(path);
        if (it == library_.end()) return false;
        clip_ = it->second;
        next_ = 0;
        return true;
    }
    void close() override {}
    // A frame's time is the stream's start plus its number over the rate: at 30 per second, frame
    // 6 is at 200000 µs.
    bool readFrame(QImage& image, int64_t& timeUs) override {
        if (next_ >= clip_.frames) return false;
        if (image.size() != QSize(W, H)) image = QImage(W, H, QImage::Format_RGB32);
        image.fill(clipColour(next_));
        timeUs = clip_.firstTime + int64_t(next_) * kSecond / clip_.rate;
        ++next_;
        return true;
    }

private:
    const std::map<QString, FakeClip>& library_;
    int& opens_;
    FakeClip clip_;
    int next_ = 0;
};

// A clip of solid frames of the given own sizes, each in its own colour;
// when it scales, handed out at the size the producer asks for them.
class ShapedClipSource : public ClipFrameSource {
public:
    ShapedClipSource(std::vector<QSize> sizes, bool scales, std::vector<QSize>& asked)
        : sizes_(std::move(sizes)), scales_(scales), asked_(asked) {}
    bool open(const QString&) override { return true; }
    void close() override {}
    bool readFrame(QImage& image, int64_t& timeUs) override {
        if (next_ >= sizes_.size()) return false;
        own_ = sizes_[next_];
        QSize size = own_;
        // The producer's size is used only when this source scales and the producer has installed
        // a drawnSize callback; each asked size is noted for the test.
        if (scales_ && drawnSize_) {
            size = drawnSize_(own_, frameAspect());
            asked_.push_back(size);
        }
        image = QImage(size, QImage::Format_RGB32);
        image.fill(clipColour(int(next_)));
        timeUs = int64_t(next_) * kSecond / 25;
        ++next_;
        return true;
    }
    double frameAspect() const override { return double(own_.width()) / own_.height(); }
    void setDrawnSize(std::function<QSize(QSize, double)> drawnSize) override { drawnSize_ = std::move(drawnSize); }
    // Reports its own size only when scaling, and an empty size otherwise.
    QSize frameSize() const override { return scales_ ? own_ : QSize(); }

private:
    std::vector<QSize> sizes_;
    bool scales_;
    std::vector<QSize>& asked_;
    std::function<QSize(QSize, double)> drawnSize_;
    size_t next_ = 0;
    QSize own_;
};

// A clip-audio decoder that only notes which file it was given.
class NotedAudio : public ExportAudioSource {
public:
    bool open(const QString& path) override {
        file_ = path;
        return true;
    }
    void close() override {}
    QString fileName() const override { return file_; }
    // Gives no audio data; only the opened file name matters to the tests.
    int read(uint8_t*, int) override { return 0; }
    int available(int) override { return 0; }
    bool seekToStart() override { return true; }
    QString lastError() const override { return {}; }

private:
    QString file_;
};

QImage solid(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The producer over a list, with pictures in plain colours, recorded
// transitions and fake clips, asked frame after frame at 25 per second.
class ProducerFixture : public ::testing::Test {
protected:
    // TimeLength is 1000 s, far longer than any run, so the list and not the length decides when
    // the closing comes.
    void SetUp() override {
        gDrawn = &drawn;
        setup.pictures = &list;
        setup.FFrameWidth = W;
        setup.FFrameHeight = H;
        setup.OutFrameRate = 25;
        setup.TimeLength = 1000 * kSecond;
        schedule = std::make_shared<ExportSchedule>();
    }
    void TearDown() override { gDrawn = nullptr; }

    // A fresh export over an empty list, for the next case of a table.
    void reset() {
        // The producer goes first, so the next producer() call builds a new one over the cleared
        // list and the fresh schedule.
        producer_.reset();
        list.clear();
        colours.clear();
        clips.clear();
        drawn.clear();
        perFrame.clear();
        loads = clipOpens = frameNumber = 0;
        schedule = std::make_shared<ExportSchedule>();
    }

    // The motion value is stored as PushPullLen; motion 3 gets LenDirection 2 and any other value
    // gets 4.
    PMyRec picture(const QString& file, QRgb colour, int transition, int64_t td = kSecond, int64_t pd = 2 * kSecond,
                   uint8_t motion = 0) {
        colours[file] = colour;
        PMyRec rec = list.append();
        rec->ImageFileName = file;
        rec->TransitionID = transition;
        rec->TransitionDelay = td;
        rec->PictureDelay = pd;
        rec->PushPullLen = motion;
        rec->LenDirection = motion == 3 ? 2 : 4;
        return rec;
    }

    // A clip shaped like the output frame, with the fake frames registered under its file name and
    // a 1 s transition.
    PMyRec clip(const QString& file, FakeClip frames, int64_t duration) {
        clips[file] = frames;
        PMyRec rec = list.append();
        rec->ImageFileName = file;
        rec->isVideo = true;
        rec->VideoFrameRate = frames.rate;
        rec->AspectRatio = double(W) / H;
        rec->PictureDelay = duration;
        rec->TransitionDelay = kSecond;
        return rec;
    }

    FrameProducer& producer() {
        if (!producer_) {
            FrameProducerServices services;
            services.effects = kRecordingTable;
            services.random = &random;
            services.loadPicture = [this](const QString& file, bool) {
                ++loads;
                // A given image wins; then the colour noted for the file; an unknown file gets
                // qRgb(1, 2, 3).
                if (images.count(file)) return images[file];
                // Twice the frame's size, same shape: it fills the frame.
                return solid(2 * W, 2 * H, colours.count(file) ? colours[file] : qRgb(1, 2, 3));
            };
            // An empty clipSource means FakeClipSource over clips, counting opens.
            services.makeClipSource = clipSource ? clipSource : [this]() -> std::unique_ptr<ClipFrameSource> {
                return std::make_unique<FakeClipSource>(clips, clipOpens);
            };
            producer_ = std::make_unique<FrameProducer>(setup, schedule, services);
        }
        return *producer_;
    }

    // Draws the next frame; returns the colour at its centre and notes the
    // one transition drawing it made, if any.
    QRgb frame() {
        const size_t before = drawn.size();
        const encoder::FrameView view{canvas.bits(), int(canvas.bytesPerLine()), W, H};
        // The pts is frameNumber / 25 s, and every call must return 0.
        EXPECT_EQ(producer().FIAReadFrameCanvas(view, int64_t(frameNumber) * kSecond / 25), 0);
        ++frameNumber;
        // One output frame may make at most one table call; the last one made is noted as this
        // frame's.
        EXPECT_LE(drawn.size(), before + 1) << "frame " << frameNumber - 1 << " drew twice";
        perFrame.push_back(drawn.size() > before ? std::optional<std::pair<int, int>>({drawn.back().entry,
                                                                                        drawn.back().percent})
                                                 : std::nullopt);
        // Alpha is forced to opaque so results compare with qRgb colours.
        return canvas.pixel(W / 2, H / 2) | 0xFF000000u;
    }

    std::vector<QRgb> frames(int count) {
        std::vector<QRgb> out;
        for (int i = 0; i < count; ++i) out.push_back(frame());
        return out;
    }

    // The entries drawn, one per transition.
    std::vector<int> transitions() const {
        // A new transition starts whenever the entry changes or the percent fails to rise. Two
        // transitions using the same entry one after another are therefore still told apart.
        std::vector<int> entries;
        for (size_t i = 0; i < drawn.size(); ++i)
            if (i == 0 || drawn[i].entry != drawn[i - 1].entry || drawn[i].percent <= drawn[i - 1].percent)
                entries.push_back(drawn[i].entry);
        return entries;
    }

    MyRecList list;
    FrameProducerSetup setup;
    std::shared_ptr<ExportSchedule> schedule;
    effects::LcgRandom random{7};
    std::map<QString, QRgb> colours;
    std::map<QString, QImage> images;  // pictures other than plain colours
    std::map<QString, FakeClip> clips;
    ClipFrameSourceFactory clipSource;  // empty: FakeClipSource over clips
    int loads = 0;
    int clipOpens = 0;
    std::vector<Drawn> drawn;
    std::vector<std::optional<std::pair<int, int>>> perFrame;
    // Starts in a colour that none of the pictures use.
    QImage canvas = solid(W, H, qRgb(0x12, 0x34, 0x56));
    int frameNumber = 0;

private:
    std::unique_ptr<FrameProducer> producer_;
};

// What the table is asked per frame: a transition of `frames` frames draws
// each new percent once, percent 0 not at all; a display draws nothing.
struct Expected {
    std::vector<std::optional<std::pair<int, int>>> perFrame;
    void transition(int entry, int frames) {
        int last = -1;
        for (int j = 0; j < frames; ++j) {
            // Over 25 frames the percents are 0, 4, 8 … 96, and 0 draws nothing. Over 250 frames a
            // percent lasts two or three frames, and only its first frame draws. A 1-frame
            // transition gives percent 0 only, so nothing is drawn.
            const int percent = j * 100 / frames;
            perFrame.push_back(percent != last && percent > 0 ? std::optional(std::pair(entry, percent)) : std::nullopt);
            last = percent;
        }
    }
    void display(int frames) { perFrame.insert(perFrame.end(), size_t(frames), std::nullopt); }
};

TEST_F(ProducerFixture, PicturesComeInThroughTheirTransitionsThenFadeToTheEndPicture) {
    picture("a.jpg", kRed, 5);
    picture("b.jpg", kGreen, 6);
    picture("c.jpg", kBlue, 7);
    setup.BackgroundEnabled = true;
    setup.BackgroundBitmap = solid(W, H, kGrey);
    // Each picture takes 25 transition frames and 50 display frames, 75 in all. The fade then runs
    // over frames 225 to 249 and display fills the rest.
    const auto shown = frames(300);

    Expected expected;
    for (int entry : {5, 6, 7}) {
        expected.transition(entry, 25);
        expected.display(50);
    }
    expected.transition(119, 25);  // A's transition length, as the item that would come next
    expected.display(300 - 250);
    EXPECT_EQ(perFrame, expected.perFrame);

    // The recorded table draws nothing: a transition frame shows the outgoing picture.
    const std::pair<int, QRgb> checks[] = {{0, kGrey},   {24, kGrey},  {25, kRed},  {74, kRed},
                                           {75, kRed},   {100, kGreen}, {175, kBlue}, {224, kBlue},
                                           {225, kBlue}, {249, kBlue}, {250, kGrey}, {299, kGrey}};
    for (const auto& [index, colour] : checks) EXPECT_EQ(shown[size_t(index)], colour) << "frame " << index;
}

TEST_F(ProducerFixture, RepeatedListPlaysEachTimeBeforeTheFade) {
    picture("a.jpg", kRed, 5);
    picture("b.jpg", kGreen, 6);
    // The list plays twice: four items of 75 frames, then 100 more for the fade and after.
    setup.VRTimes = 2;
    frames(4 * 75 + 100);
    EXPECT_EQ(transitions(), (std::vector<int>{5, 6, 5, 6, 119}));
    EXPECT_EQ(loads, 4);  // each picture once per time it comes in
}

TEST_F(ProducerFixture, TransitionLengths) {
    struct Case {
        const char* name;
        int64_t td;
        int frames;
    };
    const Case cases[] = {
        {"one frame: the outgoing picture, then the incoming one", kSecond / 25, 1},
        {"a second", kSecond, 25},
        {"ten seconds: a percent lasts two or three frames and is drawn once", 10 * kSecond, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        picture("a.jpg", kRed, 9, c.td);
        const auto shown = frames(c.frames + 3);
        Expected expected;
        expected.transition(9, c.frames);
        expected.display(3);
        EXPECT_EQ(perFrame, expected.perFrame);
        // The last transition frame still shows black, since the table draws nothing.
        EXPECT_EQ(shown[size_t(c.frames - 1)], qRgb(0, 0, 0));  // from black
        EXPECT_EQ(shown[size_t(c.frames)], kRed);
    }
}

TEST_F(ProducerFixture, EachTransitionHasItsOwnPatternKey) {
    picture("a.jpg", kRed, 5);
    picture("b.jpg", kGreen, 6);
    picture("c.jpg", kBlue, 7);
    frames(260);
    std::vector<uint32_t> keys;
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (i > 0 && drawn[i].entry == drawn[i - 1].entry) {
            EXPECT_EQ(drawn[i].key, drawn[i - 1].key);  // steady within one transition
            continue;
        }
        keys.push_back(drawn[i].key);
    }
    // Three transitions and the closing fade make four keys, which must all differ.
    ASSERT_EQ(keys.size(), 4u);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
}

TEST_F(ProducerFixture, PicturesArePreparedOnceAndTheWorkBitmapsStayInPlace) {
    picture("push.jpg", kRed, 5, kSecond, 2 * kSecond, 2);
    picture("pull.jpg", kGreen, 6, kSecond, 2 * kSecond, 1);
    picture("pan.jpg", kBlue, 7, kSecond, 2 * kSecond, 3);
    FrameProducer& p = producer();
    frame();  // the fade in from black: FTarget is made for the first transition drawn into it
    const uchar* bits[] = {p.FSource().constBits(), p.FDestination().constBits(), p.FTarget().constBits()};
    ASSERT_NE(bits[2], nullptr);
    // Comparing bit addresses shows that none of the three work bitmaps was reallocated over 300
    // frames.
    for (int i = 1; i < 300; ++i) {
        frame();
        ASSERT_EQ(p.FSource().constBits(), bits[0]);
        ASSERT_EQ(p.FDestination().constBits(), bits[1]);
        ASSERT_EQ(p.FTarget().constBits(), bits[2]);
    }
    EXPECT_EQ(loads, 3);
}

// A moving picture's display frames are drawn straight into the canvas when
// the draw sets every pixel, and FDestination is brought up to date only when
// it is read. The frames must be those of bringing it up to date after every
// frame, whatever the canvas held before (each frame gets a canvas of another
// colour), through display, the next transition and the closing fade; and a
// display frame is what FDestination holds when read after it.
TEST_F(ProducerFixture, MovingFramesDrawnIntoTheCanvasAreThoseOfTheWorkBitmap) {
    // Every pixel differs from its neighbours, so any shift or scaling shows in the comparison.
    auto gradient = [](int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y) % 256));
        return image;
    };
    auto build = [&] {
        reset();
        images["wide-push.jpg"] = gradient(2 * W, 2 * H);  // the frame's shape: fills it
        images["four-three-pull.jpg"] = gradient(96, 72);   // bands beside it
        images["pan.jpg"] = gradient(2 * W, 2 * H);
        images["pan-nowhere.jpg"] = gradient(2 * W, 2 * H);  // direction 0: draws nothing
        picture("wide-push.jpg", 0, 5, kSecond, 2 * kSecond, 2);
        picture("four-three-pull.jpg", 0, 6, kSecond, 2 * kSecond, 1);
        picture("pan.jpg", 0, 7, kSecond, 2 * kSecond, 3);
        // Overrides the LenDirection that picture() set for motion 3.
        picture("pan-nowhere.jpg", 0, 8, kSecond, 2 * kSecond, 3)->LenDirection = 0;
        picture("still.jpg", kBlue, 9);
    };
    // Five items of 75 frames each, plus 25 for the closing fade.
    const int count = 5 * 75 + 25;
    std::vector<QImage> lazy, eager;
    for (bool readEveryFrame : {false, true}) {
        build();
        std::vector<QImage>& out = readEveryFrame ? eager : lazy;
        for (int i = 0; i < count; ++i) {
            // The canvas gets another colour every frame, and other colours in the two runs, so
            // any pixel left from before a frame would make the runs differ.
            canvas.fill(qRgb(i * 37 % 256, readEveryFrame ? 200 : 10, i % 256));
            // Taken before drawing: whether this frame is drawn as display rather than transition.
            const bool display = !producer().state().FDoTransition;
            frame();
            out.push_back(canvas.copy());
            // A display frame shows FDestination as it stands after it.
            if (readEveryFrame && display) {
                // Reading FDestination every frame in this run brings it up to date each time,
                // unlike the lazy run.
                ASSERT_EQ(producer().FDestination(), canvas) << "frame " << i;
            }
        }
    }
    int moving = 0;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(lazy[size_t(i)], eager[size_t(i)]) << "frame " << i;
        // Counts frames that differ from the one before, to show the moving pictures really moved.
        moving += i > 0 && lazy[size_t(i)] != lazy[size_t(i - 1)];
    }
    EXPECT_GT(moving, 3 * 45) << "the display frames of the three moving pictures";
}

TEST_F(ProducerFixture, ClipFramesAreChosenByTime) {
    struct Case {
        const char* name;
        int rate;
        int64_t firstTime;
    };
    const Case cases[] = {
        {"30 to 25: one frame in six is dropped", 30, 0},
        {"24 to 25: one frame in 24 is shown twice", 24, 0},
        {"same rate", 25, 0},
        {"50 to 25, stream starting late", 50, 3 * kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        clip("x.mp4", {c.rate, 2 * c.rate, c.firstTime}, 2 * kSecond);
        // Output frame n shows clip frame n * rate / 25. At 30 per second, n = 5 gives 6, so frame
        // 5 is skipped. The 3 s start of the last case does not shift the choice, as frames are
        // timed from the stream's own start.
        for (int n = 0; n < 50; ++n) EXPECT_EQ(clipFrameOf(frame()), n * c.rate / 25) << "output frame " << n;
    }
    // Spelled out for the two common rates.
    std::vector<int> dropped, twice;
    for (int n = 0; n < 50; ++n) {
        // A jump of more than one between consecutive chosen frames marks the frame skipped; an
        // unchanged choice marks a frame shown twice.
        if ((n + 1) * 30 / 25 - n * 30 / 25 > 1) dropped.push_back(n * 30 / 25 + 1);
        if (n > 0 && n * 24 / 25 == (n - 1) * 24 / 25) twice.push_back(n * 24 / 25);
    }
    EXPECT_EQ(dropped, (std::vector<int>{5, 11, 17, 23, 29, 35, 41, 47, 53, 59}));
    EXPECT_EQ(twice, (std::vector<int>{0, 24}));
}

// A source may hand out its frames already scaled to the size they are drawn
// at; each lands where it would have landed at its own size, fitted by its own
// size and shape, which change part way.
TEST_F(ProducerFixture, ClipFramesHandedOutAtTheirDrawnSizeLandWhereTheirOwnSizeFits) {
    const std::vector<QSize> sizes = {{33, 17}, {33, 17}, {17, 33}, {17, 33}, {64, 36}};
    // Where each frame must land in the 64x36 canvas, by its own size and shape.
    const std::vector<QRect> fitted = {{0, 3, 64, 30}, {0, 3, 64, 30}, {23, 0, 18, 36}, {23, 0, 18, 36}, {0, 0, 64, 36}};
    std::vector<std::vector<QImage>> runs;
    for (const bool scales : {false, true}) {
        SCOPED_TRACE(scales ? "handed out at the drawn size" : "handed out at their own size");
        reset();
        std::vector<QSize> asked;
        clipSource = [&]() -> std::unique_ptr<ClipFrameSource> {
            return std::make_unique<ShapedClipSource>(sizes, scales, asked);
        };
        // Five frames at 25 per second, for 0.2 s.
        clip("x.mp4", {25, int(sizes.size())}, int64_t(sizes.size()) * kSecond / 25);
        std::vector<QImage> shown;
        for (size_t n = 0; n < sizes.size(); ++n) {
            frame();
            QRect part;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (clipFrameOf(canvas.pixel(x, y)) == int(n)) part |= QRect(x, y, 1, 1);
            EXPECT_EQ(part, fitted[n]) << "frame " << n;
            shown.push_back(canvas.copy());
        }
        if (scales) {
            std::vector<QSize> drawn;
            for (const QRect& r : fitted) drawn.push_back(r.size());
            EXPECT_EQ(asked, drawn);
        }
        runs.push_back(std::move(shown));
        reset();  // before asked goes
        clipSource = {};
    }
    // Both runs must give the same pixels, frame for frame.
    EXPECT_TRUE(runs[0] == runs[1]);
}

TEST_F(ProducerFixture, ClipFollowsThePictureWithoutTransitionAndTheNextPictureComesInFromItsLastFrame) {
    picture("a.jpg", kRed, 5, kSecond, kSecond);
    PMyRec x = clip("x.mp4", {25, 25}, kSecond);
    x->hasAudio = x->keepAudio = true;
    x->Volume0 = 50;
    x->Volume = 100;
    picture("b.jpg", kGreen, 6, kSecond, kSecond);
    // One clip-audio slot, whose decoder notes the file it is opened with.
    schedule->ClipAudio.resize(1);
    auto noted = std::make_shared<NotedAudio>();
    schedule->ClipAudio[0].decoder = noted;

    const auto shown = frames(130);
    // A fills frames 0 to 49 (25 of transition, 25 of display), and the clip's frames 0 to 24
    // follow at output frames 50 to 74.
    for (int n = 0; n < 25; ++n) EXPECT_EQ(clipFrameOf(shown[size_t(50 + n)]), n) << "frame " << 50 + n;
    EXPECT_EQ(clipFrameOf(shown[75]), 24);  // the clip's end draws its last frame once more
    EXPECT_EQ(clipFrameOf(shown[76]), 24);  // the transition into B starts from it
    EXPECT_EQ(clipFrameOf(shown[100]), 24);
    EXPECT_EQ(shown[101], kGreen);
    EXPECT_EQ(transitions(), (std::vector<int>{5, 6, 119}));  // B's display ends at 126

    // The clip's sound was scheduled from its first frame for its length.
    EXPECT_EQ(noted->fileName(), QStringLiteral("x.mp4"));
    EXPECT_EQ(schedule->ClipAudioSlot, 0);
    EXPECT_EQ(schedule->ClipAudio[0].BeginDecodeTime, 2 * kSecond);
    EXPECT_EQ(schedule->ClipAudio[0].EndDecodeTime, 3 * kSecond);
    // Volumes 50 and 100 become 64 and 128, scaled by 128 / 100.
    EXPECT_EQ(schedule->ClipAudio[0].ClipAudioVolumes, (std::array<int, 2>{64, 128}));
}

TEST_F(ProducerFixture, ClipThatGivesNoFrameLeavesThePictureAndTheListMovesOn) {
    picture("a.jpg", kRed, 5, kSecond, kSecond);
    clip("missing.mp4", {}, kSecond);
    // Erased so that opening this clip fails.
    clips.erase("missing.mp4");
    picture("b.jpg", kGreen, 6, kSecond, kSecond);
    const auto shown = frames(80);
    EXPECT_EQ(shown[50], kRed);
    EXPECT_EQ(shown[51], kRed);  // B comes in from A
    EXPECT_EQ(shown[76], kGreen);
    EXPECT_EQ(transitions(), (std::vector<int>{5, 6}));
}

TEST_F(ProducerFixture, ListEndingWithAClipFadesOnceAndNeverReplaysIt) {
    picture("a.jpg", kRed, 5, kSecond, kSecond);
    clip("x.mp4", {25, 25}, kSecond);
    const auto shown = frames(200);
    EXPECT_EQ(transitions(), (std::vector<int>{5, 119}));
    EXPECT_EQ(clipOpens, 1);
    EXPECT_EQ(clipFrameOf(shown[76]), 24);  // the fade starts from the clip's last frame
    // Frame 199 lies after the fade, which ends on black.
    EXPECT_EQ(shown[199], qRgb(0, 0, 0));   // and ends on black, which stays
}

TEST_F(ProducerFixture, VideoOpeningShorterThanItsTimeHoldsItsLastFrame) {
    // The opening has only 10 frames, but it lasts 1 s, which is 25 frames.
    clips["opening.mp4"] = {25, 10};
    setup.HeaderEnabled = true;
    setup.HeaderMode = 1;
    setup.HeaderFileName = QStringLiteral("opening.mp4");
    setup.HeaderDuration = kSecond;
    setup.HeaderAspectRatio = double(W) / H;
    picture("a.jpg", kRed, 5);
    const auto shown = frames(60);
    for (int n = 0; n < 10; ++n) EXPECT_EQ(clipFrameOf(shown[size_t(n)]), n);
    // Frames 10 to 25 repeat the opening's last frame, 9.
    for (int n = 10; n <= 25; ++n) EXPECT_EQ(clipFrameOf(shown[size_t(n)]), 9) << "frame " << n;
    EXPECT_EQ(clipFrameOf(shown[26]), 9);  // A comes in from it
    EXPECT_EQ(shown[51], kRed);
}

TEST_F(ProducerFixture, PictureOpeningAndClosing) {
    setup.HeaderEnabled = true;
    setup.HeaderBitmap = solid(W, H, kBlue);
    setup.HeaderDuration = kSecond;
    setup.TrailerEnabled = true;
    setup.TrailerBitmap = solid(W, H, kMagenta);
    setup.TrailerDuration = kSecond;
    // The test expects the closing from frame 75 (3 s), which is the 4 s length less the 1 s
    // closing.
    setup.TimeLength = 4 * kSecond;
    picture("a.jpg", kRed, 5, kSecond, kSecond);
    for (int n = 0; n < 100; ++n) {
        const QRgb shown = frame();
        if (n <= 25) {
            EXPECT_EQ(shown, kBlue) << n;
        } else if (n < 27) {
            EXPECT_EQ(shown, kBlue) << n;  // A's transition starts from the opening
        } else if (n >= 51 && n < 75) {
            EXPECT_EQ(shown, kRed) << n;
        }
        EXPECT_EQ(producer().ClosingReached(), n >= 75) << n;
        if (n >= 75) {
            EXPECT_EQ(shown, kMagenta) << n;
        }
    }
}

TEST(DrawClipFrameFitted, KeepsTheDisplayedShape) {
    struct Case {
        const char* name;
        QSize frame;
        double aspect;
        bool tensile, fourThree, background;
        QRect expected;  // where the frame lands in 128 x 72
    };
    const Case cases[] = {
        {"4:3 clip: bands at the sides", {64, 48}, 4.0 / 3, false, false, false, {16, 0, 96, 72}},
        {"same shape: whole canvas", {64, 36}, 16.0 / 9, false, false, false, {0, 0, 128, 72}},
        {"wider clip: bands above and below", {128, 36}, 128.0 / 36, false, false, false, {0, 18, 128, 36}},
        {"wider clip with Tensile: stretched", {128, 36}, 128.0 / 36, true, false, false, {0, 0, 128, 72}},
        {"narrower clip for a 4:3 DVD: stretched", {64, 48}, 4.0 / 3, false, true, false, {0, 0, 128, 72}},
        {"narrower clip: Tensile does not count", {64, 48}, 4.0 / 3, true, false, false, {16, 0, 96, 72}},
        {"square pixels shown wide", {64, 64}, 16.0 / 9, false, false, false, {0, 0, 128, 72}},
        {"unknown aspect: the frame's own shape", {64, 48}, 0.0, false, false, false, {16, 0, 96, 72}},
        {"aspect not a number", {64, 48}, std::nan(""), false, false, false, {16, 0, 96, 72}},
        {"background in the bands", {64, 48}, 4.0 / 3, false, false, true, {16, 0, 96, 72}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage canvas = solid(128, 72, qRgb(0, 0, 0));
        FitOptions options;
        options.Tensile = c.tensile;
        options.StretchFourThree = c.fourThree;
        options.BackgroundEnabled = c.background;
        options.BackgroundBitmap = solid(128, 72, kGrey);
        // A red frame is drawn onto a black canvas, with a grey background picture that is used
        // only when enabled.
        DrawClipFrameFitted(canvas, 128, 72, c.aspect, solid(c.frame.width(), c.frame.height(), kRed), options);
        const QRect r = c.expected;
        const QRgb band = c.background ? kGrey : qRgb(0, 0, 0);
        // The rectangle's corners and centre must be red, whatever the frame was scaled to.
        for (const QPoint inside : {r.topLeft(), r.bottomRight(), r.center()})
            EXPECT_EQ(canvas.pixel(inside) | 0xFF000000u, kRed) << inside.x() << "," << inside.y();
        // Points one pixel diagonally outside must show the band colour; a point off the canvas,
        // as in the whole-canvas cases, is skipped.
        for (const QPoint outside : {r.topLeft() - QPoint(1, 1), r.bottomRight() + QPoint(1, 1)})
            if (canvas.rect().contains(outside)) {
                EXPECT_EQ(canvas.pixel(outside) | 0xFF000000u, band) << outside.x() << "," << outside.y();
            }
    }
}

}  // namespace

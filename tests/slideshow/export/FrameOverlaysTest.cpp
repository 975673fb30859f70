/*
 * Checks with gtest how FrameOverlays draws watermarks, an album frame and LRC or karaoke lyrics
 * over output frames. It exercises two entry points: videoOutputHook on a raw padded buffer and
 * FFEncoderVideoOutputHook on a QImage. Each test builds OverlaySettings and, where needed, a
 * shared LyricState, and constructs the hook with an optional pair of clock callbacks. The second
 * callback gives the closing's start, and in the LRC test the first one's value is subtracted from
 * the pts to give APTS. Image watermarks are loaded with LoadLogoImages before any drawing.
 * Results are read from pixels (bounding boxes, exact bytes or digests) and from the index and
 * wipe fields the hook advances in the shared LyricState.
 */
#include "slideshow/export/FrameOverlays.h"

#include "slideshow/lyrics/LyricDrawing.h"
#include "tests/slideshow/export/LyricFitFrames.h"
#include "tests/support/TempDir.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The lyric styles and the karaoke test's expected bounds both use this font, so measured and
// drawn text match.
const QString kFont = QStringLiteral("DejaVu Sans");
// In karaokeLines the unsung colour is kBlue and the sung one kRed, so the karaoke test reads any
// lit pixel with more red than blue as sung.
constexpr int kRed = 0x0000FF;  // 0x00BBGGRR
constexpr int kBlue = 0xFF0000;

// An output frame as the encoder lends it: rows with padding after them.
struct Frame {
    // The stride is the row's bytes plus 12 of padding: a 64-pixel row takes 268 bytes.
    int width, height, stride;
    std::vector<uint8_t> bytes;
    Frame(int w, int h) : width(w), height(h), stride(w * 4 + 12), bytes(size_t(stride) * h) {
        // Every fourth byte, the unused alpha of RGB32, is 0xFF and the rest follow (i * 7) % 61.
        // Any write therefore changes a byte, and the padding can later be checked against the
        // same formula.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i % 4 == 3 ? 0xFF : (i * 7) % 61);
    }
    // The view points into bytes, so whatever the hook draws lands in this buffer.
    encoder::FrameView view() { return {bytes.data(), stride, width, height}; }
    QImage image() const {
        // copy() detaches the image from bytes, so a snapshot taken before drawing stays as it
        // was.
        return QImage(bytes.data(), width, height, stride, QImage::Format_RGB32).copy();
    }
};

QImage blackImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
}

// Black sums to 0, so any drawn pixel brighter than a channel total of 60 counts as lit.
bool lit(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 60; }

template <typename Pred>
QRect boxOf(const QImage& img, Pred pred) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

QString textEntry(const QString& text, int left, int top, int size, int alpha) {
    // Fills the entry's text, left, top, size and alpha, and keeps the other fields as written.
    // The 1 after the leading marker is what the disabled-entries case swaps for 0.
    return QStringLiteral("|%|1&%1|&|%2&%3&DejaVu Sans&%4&2&16777215&16777215&1&0&%5")
        .arg(text)
        .arg(left)
        .arg(top)
        .arg(size)
        .arg(alpha);
}

QString imageEntry(const QString& path, int left, int top, int widthPercent, int heightPercent, int alpha) {
    // Fills the path, left, top, the width and height percentages and the alpha into one image
    // watermark entry.
    return QStringLiteral("|%|1&%1|&|%2&%3&%4&%5&%6")
        .arg(path)
        .arg(left)
        .arg(top)
        .arg(widthPercent)
        .arg(heightPercent)
        .arg(alpha);
}

// Three LRC entries at 1, 2 and 3 s of lyric time. The third text is empty, and the LRC timing
// test shows the display ending at it.
std::shared_ptr<LyricState> lrcLines() {
    auto state = std::make_shared<LyricState>();
    LrcLineTable& t = state->lines;
    t.LrcTimes = {1000000, 2000000, 3000000};
    t.LrcTexts = {QStringLiteral("one"), QStringLiteral("two"), QString()};
    t.LrcCount = 3;
    state->style.Lrc.Name = kFont;
    state->style.Lrc.Size = 20;
    state->style.Lrc.fColor = state->style.Lrc.tColor = 0xFFFFFF;
    return state;
}

// One upper line and three sung entries at 1, 2 and 3 s. Each entry is "0" followed by the text
// sung so far: the first unit, then the whole line, then nothing. It is drawn blue before being
// sung and red after.
std::shared_ptr<LyricState> karaokeLines() {
    auto state = std::make_shared<LyricState>();
    KaraokeTables& k = state->karaoke;
    k.UpperLineList = {QStringLiteral("ABCD")};
    k.UpperLineTimes = {0};
    k.SungTextList = {QStringLiteral("0AB"), QStringLiteral("0ABCD"), QStringLiteral("0")};
    k.SungTextTimes = {1000000, 2000000, 3000000};
    KscStyle& s = state->style.Ksc;
    s.Name = kFont;
    s.Size = 40;
    s.Style = 1;
    s.Shadow = 0;
    s.fColor = s.tColor = kBlue;
    s.AfterfColor = s.AftertColor = kRed;
    return state;
}

// Each case compares every byte, padding included, before and after a single hook call.
TEST(FrameOverlays, LeavesTheFrameUntouchedWhenNothingIsToBeDrawn) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        OverlaySettings settings;
        std::shared_ptr<LyricState> lyrics;
        bool closing;
        int64_t pts;
    };
    // A default OverlaySettings enables nothing.
    OverlaySettings off;
    OverlaySettings transparentText;
    transparentText.TextLogoEnabled = true;
    transparentText.TextLogoStr = textEntry(QStringLiteral("Mark"), 10, 10, 30, 0);
    OverlaySettings missingImage;
    missingImage.ImageLogoEnabled = true;
    missingImage.ImageLogoStr = imageEntry(dir.file(QStringLiteral("gone.png")), 0, 0, 100, 100, 100);
    OverlaySettings disabledEntries;
    disabledEntries.TextLogoEnabled = disabledEntries.ImageLogoEnabled = true;
    // Both kinds are enabled, but the text entry is switched off by its flag and the image string
    // is left empty.
    disabledEntries.TextLogoStr = textEntry(QStringLiteral("Mark"), 10, 10, 30, 100).replace("|%|1&", "|%|0&");
    OverlaySettings frameWithoutPicture;
    frameWithoutPicture.FrameImageEnabled = true;

    const Case cases[] = {
        {"everything off", off, nullptr, false, 1500000},
        {"empty lyric tables", off, std::make_shared<LyricState>(), false, 1500000},
        {"text watermark at opacity 0", transparentText, nullptr, false, 0},
        {"watermark image that cannot be read", missingImage, nullptr, false, 0},
        {"only disabled watermarks", disabledEntries, nullptr, false, 0},
        {"album frame without a picture", frameWithoutPicture, nullptr, false, 0},
        {"LRC before its first line", off, lrcLines(), false, 500000},
        {"LRC during the closing", off, lrcLines(), true, 1500000},
        {"karaoke during the closing", off, karaokeLines(), true, 1500000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // INT64_MAX keeps the closing from ever starting; the closing cases start it exactly at
        // the frame's own pts.
        const int64_t closingStart = c.closing ? c.pts : INT64_MAX;
        FrameOverlays hook(c.settings, c.lyrics, {{}, [closingStart] { return closingStart; }});
        // Called in every case, as in use, even where no image is set.
        hook.LoadLogoImages(c.settings.ImageLogoStr);
        Frame frame(64, 48);
        const std::vector<uint8_t> before = frame.bytes;
        hook.videoOutputHook(frame.view(), c.pts);
        EXPECT_EQ(frame.bytes, before);
    }
}

// The digests are compared as given; lyric_fit supplies the frames and how each is digested.
TEST(FrameOverlays, LinesThatFitTheFrameAreDrawnAsTheyAlwaysWere) {
    // Digests of these frames as drawn before wide lines were fitted to the
    // frame. The karaoke lines' outlines have since been laid down from the
    // coverage measured for their sung colours, which Qt's stroker rounds a
    // level apart on a few pixels (see StrokeOutlinesFrom's tests).
    const std::map<std::string, QByteArray> before = {
        {"LRC line at the bottom", "1c8f669ae715bbede40bff3358041084"},
        {"LRC line at the left", "5af2d059e4ea35167ef65e0a27b2f0a7"},
        {"karaoke lines in the middle of a unit", "83a16ed8b1f64c096f26a4b7d4440863"},
    };
    // at() throws for a frame name with no digest, so a new short-line frame fails here instead of
    // passing unchecked.
    for (const lyric_fit::ShortLineFrame& c : lyric_fit::shortLineFrames()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lyric_fit::drawnFrameDigest(c), before.at(c.name));
    }
}

TEST(FrameOverlays, LyricsStayUpToTheClosingsFirstFrame) {
    // The producer has already made the closing's first frame at 1.5 s while
    // the frames before it are still being drawn over.
    for (const auto& lyrics : {lrcLines(), karaokeLines()}) {
        // The closing starts at 1.5 s, so the frames at 1.42 and 1.46 s must show lyrics and those
        // at 1.5 and 1.54 s must not.
        FrameOverlays hook(OverlaySettings{}, lyrics, {{}, [] { return int64_t(1500000); }});
        for (const int64_t pts : {int64_t(1420000), int64_t(1460000), int64_t(1500000), int64_t(1540000)}) {
            SCOPED_TRACE(pts);
            QImage frame = blackImage(200, 100);
            hook.FFEncoderVideoOutputHook(frame, pts);
            // The comparison is strict: a frame exactly at the closing's start is already bare.
            EXPECT_EQ(boxOf(frame, lit).isValid(), pts < 1500000);
        }
    }
}

TEST(FrameOverlays, AlbumFrameIsStretchedOverTheFrameAndItsMiddleLetsThePictureThrough) {
    // A 10x10 red picture with a transparent 6x6 middle. Stretched to 100x80, the middle spans x
    // 20 to 79 and y 16 to 63. So (50,40), (30,25) and (70,55) keep the frame's pixels, while the
    // corners and (50,5) turn red.
    QImage rim(10, 10, QImage::Format_ARGB32);
    rim.fill(QColor(255, 0, 0));
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x) rim.setPixelColor(x, y, Qt::transparent);
    OverlaySettings settings;
    settings.FrameImageEnabled = true;
    settings.FrameImage = rim;
    FrameOverlays hook(settings, nullptr);
    Frame frame(100, 80);
    const QImage before = frame.image();
    hook.videoOutputHook(frame.view(), 0);
    const QImage after = frame.image();
    for (QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 79), QPoint(99, 79), QPoint(50, 5)}) {
        // x * 1000 + y names the point in a failure.
        SCOPED_TRACE(corner.x() * 1000 + corner.y());
        EXPECT_EQ(after.pixel(corner), qRgb(255, 0, 0));
    }
    for (QPoint inside : {QPoint(50, 40), QPoint(30, 25), QPoint(70, 55)}) {
        SCOPED_TRACE(inside.x() * 1000 + inside.y());
        EXPECT_EQ(after.pixel(inside), before.pixel(inside));
    }
    // Padding after each row belongs to the encoder: never written.
    for (int y = 0; y < frame.height; ++y)
        for (int i = frame.width * 4; i < frame.stride; ++i)
            EXPECT_EQ(frame.bytes[size_t(y * frame.stride + i)], uint8_t((y * frame.stride + i) % 4 == 3
                                                                              ? 0xFF
                                                                              : ((y * frame.stride + i) * 7) % 61));
}

TEST(FrameOverlays, ImageWatermarksAreSizedByTheirPercentagesAndOpacity) {
    testing_support::TempDir dir;
    QImage green(40, 20, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    const QString path = dir.file(QStringLiteral("logo.png"));
    ASSERT_TRUE(green.save(path, "PNG"));
    struct Case {
        int widthPercent, heightPercent, alpha;
        QRect drawn;
        int greenLevel;
    };
    // The 40x20 picture is scaled by its percentages: 50% wide gives 20, 150% gives 60, and 50%
    // high gives 10. Alpha 50 over black gives about half of 255.
    const Case cases[] = {
        {100, 100, 100, QRect(10, 5, 40, 20), 255},
        {50, 100, 100, QRect(10, 5, 20, 20), 255},
        {150, 50, 100, QRect(10, 5, 60, 10), 255},
        {100, 100, 50, QRect(10, 5, 40, 20), 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widthPercent * 1000 + c.alpha);
        OverlaySettings settings;
        settings.ImageLogoEnabled = true;
        settings.ImageLogoStr = imageEntry(path, 10, 5, c.widthPercent, c.heightPercent, c.alpha);
        FrameOverlays hook(settings, nullptr);
        hook.LoadLogoImages(settings.ImageLogoStr);
        // One loaded image shows the PNG saved above was read.
        ASSERT_EQ(hook.Logoimages().size(), 1);
        QImage frame = blackImage(120, 60);
        hook.FFEncoderVideoOutputHook(frame, 0);
        EXPECT_EQ(boxOf(frame, [](QRgb p) { return qGreen(p) > 20; }), c.drawn);
        // Allows 2 levels for rounding in the blend.
        EXPECT_NEAR(qGreen(frame.pixel(c.drawn.center())), c.greenLevel, 2);
    }
}

// The green picture covers the top-left 100x60. Green alone has no red, so a pixel high in both
// red and green can only be the white text drawn on top.
TEST(FrameOverlays, TextWatermarksLieOverImageWatermarks) {
    testing_support::TempDir dir;
    QImage green(100, 60, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    const QString path = dir.file(QStringLiteral("logo.png"));
    ASSERT_TRUE(green.save(path, "PNG"));
    OverlaySettings settings;
    settings.ImageLogoEnabled = settings.TextLogoEnabled = true;
    settings.ImageLogoStr = imageEntry(path, 0, 0, 100, 100, 100);
    settings.TextLogoStr = textEntry(QStringLiteral("MM"), 10, 10, 30, 100);
    FrameOverlays hook(settings, nullptr);
    hook.LoadLogoImages(settings.ImageLogoStr);
    QImage frame = blackImage(120, 80);
    hook.FFEncoderVideoOutputHook(frame, 0);
    // White text over the green picture.
    EXPECT_TRUE(boxOf(frame, [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200; }).isValid());
}

TEST(FrameOverlays, LrcLineShowsStrictlyAfterItsTimeOnTheSongsClock) {
    struct Step {
        int64_t pts;
        bool drawn;
        int indexAfter;
    };
    // The song starts 1 s into the output, after a 2 s opening whose music is
    // shifted back to its start: lyric time = pts - 1 s.
    const Step steps[] = {
        {1500000, false, 0},  // lyric time 0.5 s
        {2000000, false, 0},  // exactly the first line's time
        {2000001, true, 0},
        {2999999, true, 0},
        {3000000, true, 0},   // at the next line's time exactly the line stays: no blank frame
        {3040000, true, 1},   // the next line at once
        {4000000, true, 1},
        {4500000, false, 2},  // the closing entry is empty: the display has ended
    };
    auto state = lrcLines();
    OverlaySettings settings;
    // With a 2 s opening and a -2 s music shift, the first callback returns 1 s and APTS must be
    // pts minus 1 s.
    settings.HeaderDuration = 2000000;
    settings.HeaderMusicShift = -2000000;
    FrameOverlays hook(settings, state, {[](int64_t) { return int64_t(1000000); }, {}});
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pts);
        QImage frame = blackImage(200, 100);
        hook.FFEncoderVideoOutputHook(frame, s.pts);
        EXPECT_EQ(hook.APTS(), s.pts - 1000000);
        EXPECT_EQ(boxOf(frame, lit).isValid(), s.drawn);
        // The index keeps its line at exactly the next line's time and moves on by the following
        // frame.
        EXPECT_EQ(state->lines.LrcIndex, s.indexAfter);
    }
}

TEST(FrameOverlays, LyricClockDoesNotWrapOnLongSongs) {
    auto state = lrcLines();
    // These times are above 2^31 microseconds (2147483648), so they only fit a 64-bit clock; APTS
    // must equal the pts exactly.
    state->lines.LrcTimes = {2200000000LL, 2300000000LL};
    state->lines.LrcTexts = {QStringLiteral("late"), QString()};
    state->lines.LrcCount = 2;
    // Default clocks: no opening offset, so lyric time is the pts itself.
    FrameOverlays hook({}, state);
    QImage frame = blackImage(200, 100);
    hook.FFEncoderVideoOutputHook(frame, 2250000000LL);
    EXPECT_EQ(hook.APTS(), 2250000000LL);
    EXPECT_TRUE(boxOf(frame, lit).isValid());
}

TEST(FrameOverlays, KaraokeShowsTheSungPartInTheSungColours) {
    struct Case {
        const char* name;
        const char* upper;
        const char* firstUnit;  // the line up to the end of its first unit
        const char* lower;
    };
    // Letters without ascenders sit low in their box: the sung colour must
    // still reach their bottom, with or without a lower line.
    const Case cases[] = {
        {"capitals", "ABCD", "AB", ""},
        {"small letters", "acmo", "ac", ""},
        {"descenders beside a lower line", "gypq", "gy", "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = karaokeLines();
        const QString upper = QString::fromLatin1(c.upper), unit = QString::fromLatin1(c.firstUnit);
        state->karaoke.UpperLineList = {upper};
        // The sung entries are the first unit, then the whole line, then nothing, each after the
        // "0" prefix.
        state->karaoke.SungTextList = {QLatin1Char('0') + unit, QLatin1Char('0') + upper, QStringLiteral("0")};
        if (*c.lower) {
            state->karaoke.LowerLineList = {QString::fromLatin1(c.lower)};
            state->karaoke.LowerLineTimes = {0};
        }
        FrameOverlays hook({}, state);
        // The frame is wide enough for the upper line to fit in its left half.
        const int W = 1280, H = 300;
        QImage frame = blackImage(W, H);
        // Near the end of the first unit: the wipe has reached its width.
        hook.FFEncoderVideoOutputHook(frame, 1999999);

        // The unit's outline bounds at the origin, in the karaoke style's font, size and style,
        // give the width the wipe should reach.
        const QRect sungBox = LyricBounds(LyricPath(unit, LyricFont(kFont, 40, 1), {0, 0}));
        // The upper line lies in the left half, the lower one in the right.
        const QImage left = frame.copy(0, 0, W / 2, H);
        const QRect line = boxOf(left, lit);
        ASSERT_TRUE(line.isValid());
        const QRect wipe(state->wipe.WipeRect.left, state->wipe.WipeRect.top, state->wipe.WipeRect.width,
                         state->wipe.WipeRect.height);
        EXPECT_NEAR(wipe.width(), sungBox.width(), 1);
        // The lit line's left edge, less the glyphs' own left offset, gives the text origin.
        EXPECT_EQ(wipe.left(), line.left() - sungBox.left()) << "the wipe starts at the line's origin";

        int sung = 0, unsung = 0;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x) {
                const QRgb p = left.pixel(x, y);
                if (!lit(p)) continue;
                // More red than blue means the sung colour, which must stay inside the wipe.
                if (qRed(p) > qBlue(p)) {
                    ++sung;
                    EXPECT_LE(x, wipe.right()) << "sung colour beyond the wipe at " << x << "," << y;
                } else {
                    ++unsung;
                    // Two pixels of slack at the wipe's edge, where outline and antialiasing blend
                    // the two colours.
                    EXPECT_GE(x, wipe.right() - 2) << "unsung colour inside the wipe at " << x << "," << y;
                }
            }
        // Both counts above 100 show that both parts of the line were really drawn.
        EXPECT_GT(sung, 100);
        EXPECT_GT(unsung, 100);

        // The next unit: the wipe starts again from the width sung so far.
        QImage later = blackImage(W, H);
        // At 2 s the index moves to the second entry, and the wipe's width starts from the first
        // unit's width.
        hook.FFEncoderVideoOutputHook(later, 2000000);
        EXPECT_NEAR(state->wipe.WipeRect.width, sungBox.width(), 1);
        EXPECT_EQ(state->karaoke.SungTextIndex, 1);
    }
}

}  // namespace

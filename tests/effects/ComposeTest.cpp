/*
 * Checks ComposeTransitionFrame, which fills a display from an outgoing and an incoming picture
 * for one transition entry and progress value, and DrawTransition, which hands a single routine
 * its arguments. Frames come from the FrameFixture helpers: codedFrame marks each pixel with its
 * picture and position so originOf can trace it back, and differences returns an empty string when
 * two frames match. The tests cover the two ends of the progress range, inputs the composer must
 * refuse, a display that is also the outgoing picture, and a sweep of every entry over several
 * sizes with the guard ring checked after each call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effects/BlockTransitions.h"
#include "effects/Compose.h"
#include "effects/MulDiv.h"
#include "tests/effects/FrameFixture.h"

using namespace effects;
using namespace effects_test;

namespace {

// Something that is neither picture, so that a missing copy shows.
TestFrame stale(int32_t w, int32_t h) {
    // Every pixel gets the same marker value, so any pixel a composer claims to draw but skips
    // still holds it and shows up in differences.
    TestFrame f(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) f.set(x, y, 0xFF5A5A5Au);
    return f;
}

TEST(ComposeTransitionFrame, EndsShowOnePictureWholeForEveryEntry) {
    // The sizes include a single pixel and odd widths and heights as well as a common display
    // size.
    const int32_t sizes[][2] = {{1, 1}, {37, 23}, {640, 480}};
    for (const auto& size : sizes) {
        const TestFrame outgoing = codedFrame(size[0], size[1], Picture::Outgoing);
        const TestFrame incoming = codedFrame(size[0], size[1], Picture::Incoming);
        // n runs from 0 through TransitionCount inclusive, so entry 0 is checked as well; at
        // progress 0 and 100 every entry must give one picture exactly.
        for (TShowStyle n = 0; n <= TransitionCount; ++n) {
            SCOPED_TRACE(testing::Message() << "entry " << n << ", " << size[0] << "x" << size[1]);
            // A fresh generator seeded with 77 for each entry lets the last check see whether that
            // entry drew any number at either end.
            LcgRandom random(77);
            const EffectContext context{5, random};
            // The display is reset to the marker before each call, so a call that returns true
            // without copying fails differences.
            TestFrame display = stale(size[0], size[1]);
            // At progress 0 the whole display must equal the outgoing picture.
            ASSERT_TRUE(ComposeTransitionFrame(display.view(), outgoing.view(), incoming.view(), n, 0, context));
            EXPECT_EQ(display.differences(outgoing), "");
            display = stale(size[0], size[1]);
            // At progress 100 the whole display must equal the incoming picture.
            ASSERT_TRUE(ComposeTransitionFrame(display.view(), outgoing.view(), incoming.view(), n, 100, context));
            EXPECT_EQ(display.differences(incoming), "");
            // Neither end draws anything that could touch the generator.
            EXPECT_EQ(random.seed(), 77u);
        }
    }
}

// Records one call's arguments; the two pointers are compared by address to show the routine got
// the display's and the incoming frame's own pixel buffers.
struct Call {
    const uint8_t* display;
    const uint8_t* image;
    int32_t W, H, X, Y, Progress;
    uint32_t key;
};
// spy keeps no state of its own, so its records go into this global, which each case clears before
// it calls.
std::vector<Call> g_calls;

// Has the routine signature DrawTransition expects, and only records what it was given.
void spy(const Frame32& Display, const ConstFrame32& Image, int32_t W, int32_t H, int32_t X, int32_t Y,
         int32_t Progress, const EffectContext& Context) {
    g_calls.push_back({Display.Bits, Image.Bits, W, H, X, Y, Progress, Context.PatternKey});
}

TEST(DrawTransition, CallsTheRoutineOnlyStrictlyBetweenTheEnds) {
    const TestFrame outgoing = codedFrame(640, 480, Picture::Outgoing);
    const TestFrame incoming = codedFrame(640, 480, Picture::Incoming);
    LcgRandom random;
    const EffectContext context{0xC0FFEEu, random};
    // The list includes -5 and 130, outside 0..100, and both edges, so the clamping at each end is
    // tested.
    const int32_t progresses[] = {-5, 0, 1, 25, 50, 99, 100, 130};
    for (int32_t p : progresses) {
        SCOPED_TRACE(p);
        g_calls.clear();
        // The display starts as a copy of outgoing, so the end cases can compare it against either
        // picture.
        TestFrame display = outgoing;
        ASSERT_TRUE(DrawTransition(display.view(), incoming.view(), spy, p, context));
        // At or below 0 the routine must not run and the display keeps the outgoing picture; at or
        // above 100 it must not run and the display becomes the incoming picture.
        if (p <= 0) {
            EXPECT_TRUE(g_calls.empty());
            EXPECT_EQ(display.differences(outgoing), "");
        } else if (p >= 100) {
            EXPECT_TRUE(g_calls.empty());
            EXPECT_EQ(display.differences(incoming), "");
        } else {
            ASSERT_EQ(g_calls.size(), 1u);
            const Call& c = g_calls[0];
            // The X and Y passed on must be what SpanForProgress gives for 640x480 at this
            // progress.
            const TransitionSpan s = SpanForProgress(640, 480, p);
            EXPECT_EQ(c.display, display.view().Bits);
            EXPECT_EQ(c.image, incoming.view().Bits);
            EXPECT_EQ(c.W, 640);
            EXPECT_EQ(c.H, 480);
            EXPECT_EQ(c.X, s.X);
            EXPECT_EQ(c.Y, s.Y);
            EXPECT_EQ(c.Progress, p);
            // The pattern key reaches the routine unchanged.
            EXPECT_EQ(c.key, 0xC0FFEEu);
        }
    }
}

TEST(ComposeTransitionFrame, RefusesWhatItCannotDrawAndLeavesTheDisplay) {
    const TestFrame outgoing = codedFrame(40, 30, Picture::Outgoing);
    const TestFrame incoming = codedFrame(40, 30, Picture::Incoming);
    // narrow is one column short and shallow one row short of the 40x30 display.
    const TestFrame narrow = codedFrame(39, 30, Picture::Incoming);
    const TestFrame shallow = codedFrame(40, 29, Picture::Outgoing);
    LcgRandom random;
    const EffectContext context{0, random};
    // Each case breaks one condition: both pictures the display's size, incoming pixels present,
    // or a style in range. In the null case 160 is the stride, 40 pixels of four bytes, followed
    // by width and height, the same order hashEntry uses.
    const struct Case {
        const char* what;
        ConstFrame32 outgoing, incoming;
        TShowStyle style;
    } cases[] = {
        {"incoming narrower", outgoing.view(), narrow.view(), 1},
        {"outgoing shallower", shallow.view(), incoming.view(), 1},
        {"no incoming pixels", outgoing.view(), ConstFrame32(nullptr, 160, 40, 30), 1},
        {"style above the table", outgoing.view(), incoming.view(), 177},
        {"negative style", outgoing.view(), incoming.view(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a marked display and keeps a copy, so a refusal that still writes
        // shows in differences.
        TestFrame display = stale(40, 30);
        const TestFrame before = display;
        // Progress 50 is mid-range, so the refusal cannot come from the end-of-range shortcuts.
        EXPECT_FALSE(ComposeTransitionFrame(display.view(), c.outgoing, c.incoming, c.style, 50, context));
        EXPECT_EQ(display.differences(before), "");
    }
}

TEST(ComposeTransitionFrame, TheOutgoingPictureMayBeTheDisplayItself) {
    const TestFrame outgoing = codedFrame(64, 48, Picture::Outgoing);
    const TestFrame incoming = codedFrame(64, 48, Picture::Incoming);
    LcgRandom random;
    const EffectContext context{0, random};
    // The chosen entries are spread across the table from its first index to 176.
    for (TShowStyle n : {1, 9, 54, 129, 131, 176}) {
        SCOPED_TRACE(n);
        TestFrame separate(64, 48);
        // The reference result is composed into a separate buffer from distinct inputs.
        ASSERT_TRUE(ComposeTransitionFrame(separate.view(), outgoing.view(), incoming.view(), n, 40, context));
        // same starts as the outgoing picture and is passed as display and outgoing at once; the
        // entry must read its outgoing pixels correctly even while it writes over them.
        TestFrame same = outgoing;
        ASSERT_TRUE(ComposeTransitionFrame(same.view(), same.view(), incoming.view(), n, 40, context));
        EXPECT_EQ(same.differences(separate), "");
    }
}

// Every entry at every progress on small frames, and at a few on large ones:
// nothing is written outside the frame (the guard ring and the sanitizers
// watch), the incoming picture stays as it was, and the block transitions show
// only pixels of the two pictures (checked on the small frames).
TEST(ComposeTransitionFrame, EveryEntryStaysInsideItsFrame) {
    // Pairs a frame size with the progress values tried on it.
    struct Sweep {
        int32_t w, h;
        std::vector<int32_t> progresses;
    };
    std::vector<int32_t> all;
    // all holds every progress value from 0 to 100 inclusive.
    for (int32_t p = 0; p <= 100; ++p) all.push_back(p);
    // The small sizes, including 1x1, 2x1 and 1x2, get every progress; 640x480 and 1920x1080 get
    // only values near the ends and the middle.
    const Sweep sweeps[] = {
        {1, 1, all},   {2, 1, all},   {1, 2, all}, {37, 23, all}, {23, 37, all},
        {640, 480, {1, 2, 13, 33, 49, 50, 51, 67, 87, 98, 99}},
        {1920, 1080, {1, 50, 99}},
    };
    for (const Sweep& sweep : sweeps) {
        const TestFrame outgoing = codedFrame(sweep.w, sweep.h, Picture::Outgoing);
        const TestFrame incoming = codedFrame(sweep.w, sweep.h, Picture::Incoming);
        const TestFrame pristine = incoming;
        // The display is not reset between calls, so whatever the previous entry or progress left
        // stays unless this call overwrites it.
        TestFrame display(sweep.w, sweep.h);
        for (TShowStyle n = 1; n <= TransitionCount; ++n) {
            // The generator is reseeded for each entry but shared across that entry's progress
            // values.
            LcgRandom random(9);
            const EffectContext context{0x1234u, random};
            for (int32_t p : sweep.progresses) {
                SCOPED_TRACE(testing::Message() << "entry " << n << ", " << sweep.w << "x" << sweep.h << " at " << p);
                ASSERT_TRUE(ComposeTransitionFrame(display.view(), outgoing.view(), incoming.view(), n, p, context));
                // guardIntact is checked after every call, so any write past a row or frame edge
                // stops the sweep at the entry, size and progress that caused it.
                ASSERT_TRUE(display.guardIntact());
                // The origin check runs only for block transitions and frames of at most 4096
                // pixels, which here means the five small sizes.
                if (!IsBlockTransition(n) || sweep.w * sweep.h > 64 * 64) continue;
                for (int32_t y = 0; y < sweep.h; ++y)
                    for (int32_t x = 0; x < sweep.w; ++x) {
                        // originOf decodes which picture and position a pixel claims; it must
                        // re-encode to the same value and lie inside the frame, so a mixed or
                        // out-of-frame pixel fails.
                        const uint32_t px = display.at(x, y);
                        const Origin o = originOf(px);
                        ASSERT_TRUE(px == codedPixel(o.picture, o.x, o.y) && o.x < sweep.w && o.y < sweep.h)
                            << "pixel (" << x << ", " << y << ") is " << std::hex << px;
                    }
            }
        }
        // The incoming picture is passed as const and must match the copy taken before every entry
        // ran, guard included.
        EXPECT_TRUE(incoming.samePixels(pristine));
        EXPECT_TRUE(incoming.guardIntact());
    }
}

}  // namespace

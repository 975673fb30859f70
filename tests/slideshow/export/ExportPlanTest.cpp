/*
 * Tests the export planning functions: output modes that set lengths and repeat counts in an
 * ExportPlan, fitting display and transition times to the music, frame counts and clip rate
 * adaptation, frame size parsing and the automatic canvas size, and priming of the first item's
 * clip audio. Each test builds a MyRecList from plain Item values, summarizes it with
 * GetPictruePara, and only then calls the function under test. The helpers walkShrink and
 * walkLengthen model the fitting as explicit 0.2 s steps, so the computed result can be checked
 * against a walk done item by item.
 */
#include "slideshow/export/ExportPlan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t S = 1000000;  // one second in microseconds

// Plain view of one record: delay maps to PictureDelay, transition to TransitionDelay and clip to
// isVideo; clip defaults to false, so a two-value initializer makes a picture.
struct Item {
    int64_t delay;
    int64_t transition;
    bool clip = false;
};

// Appends one record per item in the given order and sets only these three fields; every other
// field keeps whatever append gives it.
MyRecList makeList(const std::vector<Item>& items) {
    MyRecList list;
    for (const Item& it : items) {
        PMyRec r = list.append();
        r->PictureDelay = it.delay;
        r->TransitionDelay = it.transition;
        r->isVideo = it.clip;
    }
    return list;
}

// AudioDuration is assigned after GetPictruePara, so the summary holds the test's music length
// whatever the call wrote there.
ExportSummary summaryOf(const MyRecList& list, int64_t audio) {
    ExportSummary s;
    GetPictruePara(list, s, nullptr);
    s.AudioDuration = audio;
    return s;
}

// Reads the records back in list order, turning isVideo into a plain bool so the result compares
// directly with Item values.
std::vector<Item> itemsOf(const MyRecList& list) {
    std::vector<Item> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back({list.at(i)->PictureDelay, list.at(i)->TransitionDelay, bool(list.at(i)->isVideo)});
    return out;
}

// Compares only the two times, not the clip flag; lists of different sizes are never equal.
bool sameItems(const std::vector<Item>& a, const std::vector<Item>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].delay != b[i].delay || a[i].transition != b[i].transition) return false;
    return true;
}

// The fitting as whole passes over the list, step by step: the plain form the
// computed one must match.
void walkShrink(std::vector<Item>& items, int64_t& video, int64_t audio, int64_t Item::*time) {
    // changed records whether a pass cut anything; the walk ends after a pass that cuts nothing,
    // or once the video no longer outlasts the audio.
    bool changed = true;
    while (changed && video > audio) {
        changed = false;
        for (Item& it : items) {
            // Stopping inside a pass leaves the remaining items uncut, so the fitting can end
            // partway through the list.
            if (video <= audio) break;
            // Only times strictly above 0.2 s are cut, so a time never reaches zero: 401000
            // becomes 201000, then 1000, and then stays. The member pointer lets one walk serve
            // delays and transitions alike.
            if (!it.clip && it.*time > 200000) {
                it.*time -= 200000;
                video -= 200000;
                changed = true;
            }
        }
    }
}

// The do-while always makes one pass, but the inner check adds nothing once the video reaches the
// audio. Only display times of pictures grow, so the total can overshoot by up to 0.2 s: three 1 s
// pictures against 3.3 s end at 3.4 s.
void walkLengthen(std::vector<Item>& items, int64_t& video, int64_t audio) {
    do {
        for (Item& it : items) {
            if (!it.clip && audio - video > 0) {
                it.delay += 200000;
                video += 200000;
            }
        }
    } while (video < audio);
}

}  // namespace

TEST(OutputModes, LengthsOfEachMode) {
    struct Case {
        const char* name;
        int mode;
        int64_t video, audio;
        int64_t timeLength, outputDuration;
        int vrTimes, arTimes;
        bool loop;
    };
    // The table pins the arithmetic per mode. Mode 1 with 250 s of pictures and 100 s of music
    // repeats the music 3 times (2.5 rounded up), and an exact multiple of 200 s over 100 s also
    // expects 3, while equal lengths expect 1. Mode 4 keeps TimeLength at 250 s but ends the
    // output at 100 s. Mode 6 with 40 s against 100 s expects the pictures 3 times. Audio 0 makes
    // mode 6 behave as if no mode applied.
    const Case cases[] = {
        {"1 music shorter loops 3 times", 1, 250 * S, 100 * S, 250 * S, 250 * S, 1, 3, true},
        {"1 equal lengths do not loop", 1, 100 * S, 100 * S, 100 * S, 100 * S, 1, 1, true},
        {"1 exact multiple needs one more", 1, 200 * S, 100 * S, 200 * S, 200 * S, 1, 3, true},
        {"2 stops with the music", 2, 250 * S, 100 * S, 100 * S, 100 * S, 1, 1, false},
        {"4 music ends first", 4, 250 * S, 100 * S, 250 * S, 100 * S, 1, 1, false},
        {"5 ends with the pictures", 5, 40 * S, 100 * S, 40 * S, 40 * S, 1, 1, false},
        {"6 repeats pictures 3 times", 6, 40 * S, 100 * S, 100 * S, 100 * S, 3, 1, false},
        {"6 half length needs 3", 6, 50 * S, 100 * S, 100 * S, 100 * S, 3, 1, false},
        {"6 equal lengths play once", 6, 100 * S, 100 * S, 100 * S, 100 * S, 1, 1, false},
        {"no music ignores the mode", 6, 40 * S, 0, 40 * S, 40 * S, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyRecList pictures = makeList({{c.video, 0}});
        ExportSummary summary = summaryOf(pictures, c.audio);
        ExportPlan plan;
        // Stale values in the plan show that ApplyOutputMode overwrites the counts and LoopMusic
        // in every case, including setting LoopMusic back to false.
        plan.VRTimes = plan.ARTimes = 9;  // left from an earlier export
        plan.LoopMusic = true;
        ASSERT_EQ(ApplyOutputMode(uint8_t(c.mode), pictures, summary, plan), ModeOutcome::Applied);
        EXPECT_EQ(plan.TimeLength, c.timeLength);
        EXPECT_EQ(plan.FOutputDuration, c.outputDuration);
        EXPECT_EQ(plan.VRTimes, c.vrTimes);
        EXPECT_EQ(plan.ARTimes, c.arTimes);
        EXPECT_EQ(plan.LoopMusic, c.loop);
        EXPECT_EQ(plan.VideoDuration, c.video);
        EXPECT_EQ(plan.AudioDuration, c.audio);
    }
}

TEST(OutputModes, ExportsWithoutLengthAreRefused) {
    struct Case {
        const char* name;
        int mode;
        int64_t video, audio;
    };
    // Zero or negative picture time, zero length on both sides, and a mode number outside the
    // handled ones must all be refused with NoLength.
    const Case cases[] = {
        {"mode 6 with pictures of no time", 6, 0, 100 * S},
        {"mode 5 with pictures of no time", 5, 0, 100 * S},
        {"no music and pictures of no time", 1, 0, 0},
        {"negative times from a document", 5, -3 * S, 0},
        {"unknown mode", 8, 10 * S, 5 * S},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyRecList pictures = makeList({{c.video, 0}});
        ExportSummary summary = summaryOf(pictures, c.audio);
        ExportPlan plan;
        EXPECT_EQ(ApplyOutputMode(uint8_t(c.mode), pictures, summary, plan), ModeOutcome::NoLength);
        // Even a refused export is expected to leave VRTimes at 1.
        EXPECT_EQ(plan.VRTimes, 1);
    }
}

TEST(OutputModes, ShortenFitsFivePicturesIntoTwelveSeconds) {
    MyRecList pictures = makeList(std::vector<Item>(5, {3 * S, 1 * S}));
    ExportSummary summary = summaryOf(pictures, 12 * S);
    ASSERT_EQ(summary.VideoDuration, 20 * S);
    ExportPlan plan;
    // Mode 3 cuts 8 s from 20 s in 0.2 s steps: 40 cuts spread over 5 pictures is 8 passes, so
    // each 3 s display becomes 1.4 s and the 1 s transitions stay. That gives 5 × 2.4 = 12 s.
    ASSERT_EQ(ApplyOutputMode(3, pictures, summary, plan), ModeOutcome::Applied);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pictures.at(i)->PictureDelay, 1400000);
        EXPECT_EQ(pictures.at(i)->TransitionDelay, 1 * S);
    }
    // 0.2 s more than the items add up to, on the total only.
    EXPECT_EQ(summary.VideoDuration, 12200000);
    EXPECT_EQ(plan.TimeLength, 12200000);
    EXPECT_EQ(plan.FOutputDuration, 12200000);
}

// A refused shortening must report ShortenFailed and leave the items, the summary's VideoDuration
// and the plan's TimeLength untouched.
TEST(OutputModes, ShortenRefusedLeavesEverythingAsItWas) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        int64_t audio;
    };
    const Case cases[] = {
        {"100 pictures need 40 s, music 30 s", std::vector<Item>(100, {3 * S, 1 * S}), 30 * S},
        {"clips alone outlast the music", {{20 * S, 0, true}, {3 * S, 1 * S}}, 15 * S},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyRecList pictures = makeList(c.items);
        ExportSummary summary = summaryOf(pictures, c.audio);
        const int64_t video = summary.VideoDuration;
        ExportPlan plan;
        EXPECT_EQ(ApplyOutputMode(3, pictures, summary, plan), ModeOutcome::ShortenFailed);
        EXPECT_TRUE(sameItems(itemsOf(pictures), c.items));
        EXPECT_EQ(summary.VideoDuration, video);
        EXPECT_EQ(plan.TimeLength, 0);
    }
}

TEST(OutputModes, FittingMatchesWholePassesOverTheList) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        int64_t audio;
        bool lengthen;
    };
    const Case cases[] = {
        {"display times reach the music", {{3 * S, S}, {5 * S, S}, {700000, 500000}}, 6 * S, false},
        {"transitions shrink after the display times",
         {{300000, 2 * S}, {300000, 2 * S}, {300000, 2 * S}},
         3 * S,
         false},
        {"clips keep their times", {{4 * S, 0, true}, {2 * S, S}, {6 * S, 300000}, {900000, 2 * S}}, 9 * S, false},
        {"uneven times run out one by one",
         {{401000, 1 * S}, {2 * S, 250000}, {900000, 600000}, {10 * S, 1 * S}},
         5 * S,
         false},
        {"lengthen round robin", {{S, S}, {2 * S, 0}, {3 * S, 0, true}, {500000, 0}}, 21 * S + 100000, true},
        {"lengthen stops inside a pass", {{S, 0}, {S, 0}, {S, 0}}, 3 * S + 300000, true},
        {"lengthen with nothing to add", {{5 * S, 0}}, 4 * S, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyRecList pictures = makeList(c.items);
        ExportSummary summary = summaryOf(pictures, c.audio);

        // Displays shrink first, and transitions only if the video still outlasts the music. The
        // shrunk total then gains 0.2 s, as in the twelve-second test; lengthening adds nothing
        // extra.
        std::vector<Item> expected = c.items;
        int64_t video = summary.VideoDuration;
        if (c.lengthen) {
            walkLengthen(expected, video, c.audio);
        } else {
            walkShrink(expected, video, c.audio, &Item::delay);
            if (video > c.audio) walkShrink(expected, video, c.audio, &Item::transition);
            video += 200000;
        }

        // Every case here is expected to succeed, including lengthening when the video is already
        // longer than the music.
        ASSERT_TRUE(AutoChangeVideoDuration(pictures, summary, c.lengthen));
        const std::vector<Item> got = itemsOf(pictures);
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].delay, expected[i].delay);
            EXPECT_EQ(got[i].transition, expected[i].transition);
        }
        EXPECT_EQ(summary.VideoDuration, video);
    }
}

TEST(OutputModes, LengthenWithoutPictureFails) {
    MyRecList clips = makeList({{4 * S, 0, true}, {5 * S, 0, true}});
    ExportSummary summary = summaryOf(clips, 30 * S);
    ExportPlan plan;
    // A list of clips alone has no picture to lengthen, so mode 7 must fail and change neither the
    // clip's time nor the summary.
    EXPECT_EQ(ApplyOutputMode(7, clips, summary, plan), ModeOutcome::LengthenFailed);
    EXPECT_EQ(clips.at(0)->PictureDelay, 4 * S);
    EXPECT_EQ(summary.VideoDuration, 9 * S);
}

TEST(OutputModes, LengthenOfHoursFinishesAtOnce) {
    // A song of 1000 hours against one picture of 1 s: computed, not walked.
    MyRecList pictures = makeList({{S, 0}});
    // Reaching 3600000 s from 1 s takes 17999995 steps of 0.2 s, and the time lands exactly on the
    // music's length. A step-by-step walk would take that many passes, so the test expects the
    // time to be computed.
    ExportSummary summary = summaryOf(pictures, 3600000LL * S);
    ExportPlan plan;
    ASSERT_EQ(ApplyOutputMode(7, pictures, summary, plan), ModeOutcome::Applied);
    EXPECT_EQ(pictures.at(0)->PictureDelay, 3600000LL * S);
    EXPECT_EQ(plan.TimeLength, 3600000LL * S);
}

TEST(FrameCounts, RepeatsAndRates) {
    struct Case {
        int64_t time;
        int rate;
        int frames;
    };
    // 990000 µs at 25 frames per second is 24.75 frames, expected as 24. Zero or negative times
    // still give one frame. 1200000 µs gives exactly 30. INT64_MAX is expected to clamp to
    // INT32_MAX.
    const Case repeats[] = {
        {990000, 25, 24},   // truncated, not rounded
        {10000, 25, 1},     // never below one frame
        {0, 25, 1},
        {-2 * S, 25, 1},
        {1200000, 25, 30},  // no rounding error below a whole frame
        {3 * S, 30, 90},
        {INT64_MAX, 30, INT32_MAX},
    };
    for (const Case& c : repeats) {
        SCOPED_TRACE(testing::Message() << c.time << " us at " << c.rate);
        EXPECT_EQ(RepeatFrames(c.time, c.rate), c.frames);
    }

    struct Rate {
        const char* field;
        int rate;
    };
    // Fractional rates are expected to round to the nearest whole number (29.97 to 30, 23.976 to
    // 24). Empty, non-numeric, zero or negative text falls back to 25.
    const Rate rates[] = {{"29.97", 30}, {"23.976", 24}, {"25", 25}, {"15", 15},
                          {"", 25},      {"fast", 25},   {"0", 25},  {"-30", 25}};
    for (const Rate& r : rates) {
        SCOPED_TRACE(r.field);
        EXPECT_EQ(ProfileFrameRate(QString::fromLatin1(r.field)), r.rate);
    }
}

TEST(FrameCounts, FrameInputRunsAtTheProfileRate) {
    struct Case {
        const char* name;
        bool firstIsClip;
        int clipRate;
        const char* profileRate;
        int input, out;
        FrameRateAdaptation making;
    };
    // Input and output rates follow the profile, not the clip. A 30 fps clip in a 25 profile
    // expects Mod 5 and DeleteIndex 6. A list of pictures only expects a default-constructed
    // adaptation.
    const Case cases[] = {
        {"clip 30 in a 25 profile", true, 30, "25", 25, 25, {5, 6, 0, false}},
        {"clip 120 in a 29.97 profile", true, 120, "29.97", 30, 30, {90, 1, 0, false}},
        {"pictures only at 29.97", false, 0, "29.97", 30, 30, {}},
        {"clip of unknown rate", true, 0, "25", 25, 25, {-25, 0, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyRecList list;
        PMyRec first = list.append();
        first->PictureDelay = 2 * S;
        first->TransitionDelay = 500000;
        first->isVideo = c.firstIsClip;
        first->VideoFrameRate = c.clipRate;
        ExportSummary summary;
        GetPictruePara(list, summary, nullptr);
        ExportPlan plan;
        SetFrameCounts(plan, summary, QString::fromLatin1(c.profileRate), first);
        EXPECT_EQ(plan.InputFrameRate, c.input);
        EXPECT_EQ(summary.InputFrameRate, c.input);
        EXPECT_EQ(plan.OutFrameRate, c.out);
        EXPECT_EQ(plan.ProfileFrameRate, ProfileFrameRate(QString::fromLatin1(c.profileRate)));
        EXPECT_EQ(plan.Making.Mod, c.making.Mod);
        EXPECT_EQ(plan.Making.DeleteIndex, c.making.DeleteIndex);
        // The first item shows 2 s with a 0.5 s transition, so the picture repeats are 2 × the
        // output rate and the effect repeats are half of it; at 25 that is 50 and 12.
        EXPECT_EQ(plan.FPictureRepeats, 2 * c.out);
        EXPECT_EQ(plan.FEffectRepeats, c.out / 2);
        EXPECT_DOUBLE_EQ(plan.PERate, double(plan.FPictureRepeats) / plan.FEffectRepeats);
        EXPECT_EQ(plan.MakingData, first);
        EXPECT_EQ(plan.FPictureIndex, -1);
        EXPECT_EQ(plan.FLastEffectProgress, -1);
    }
    // The profile's rate stays what the output options ask for.
    MyRecList list;
    PMyRec clip = list.append();
    clip->isVideo = true;
    clip->VideoFrameRate = 30;
    ExportSummary summary;
    GetPictruePara(list, summary, nullptr);
    ExportPlan plan;
    SetFrameCounts(plan, summary, QStringLiteral("25"), clip);
    EXPECT_EQ(plan.ProfileFrameRate, 25);
    EXPECT_EQ(plan.InputFrameRate, 25);
}

TEST(FrameCounts, ClipRateAdaptation) {
    struct Case {
        int clip, input, mod, deleteIndex;
    };
    // In every row Mod is the clip rate minus the input rate. DeleteIndex is the clip rate divided
    // by the size of Mod: 30/5 = 6, 24/1 = 24, 60/30 = 2, 0/25 = 0, and 0 when Mod is 0.
    const Case cases[] = {{30, 25, 5, 6}, {24, 25, -1, 24}, {25, 25, 0, 0}, {60, 30, 30, 2}, {0, 25, -25, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clip << " in " << c.input);
        const FrameRateAdaptation a = FrameRateAdaptation::of(c.clip, c.input);
        EXPECT_EQ(a.Mod, c.mod);
        EXPECT_EQ(a.DeleteIndex, c.deleteIndex);
        EXPECT_EQ(a.VideoFrameIndex, 0);
        EXPECT_FALSE(a.DoubleFrame);
    }
}

TEST(FrameSize, ParsedWithFallbacksAndFourThreeStretch) {
    struct Case {
        const char* text;
        int w, h;
    };
    // Width and height fall back separately: an unreadable or non-positive width becomes 1280 and
    // a missing or non-positive height becomes 960, so "640*" gives 640x960.
    const Case cases[] = {{"640*480", 640, 480}, {"abc*480", 1280, 480}, {"640*", 640, 960},
                          {"", 1280, 960},       {"0*0", 1280, 960},     {"-720*576", 1280, 576}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFrameSize(QString::fromLatin1(c.text)), QSize(c.w, c.h));
    }

    struct Stretch {
        int w, h;
        const char* format;
        bool stretch;
    };
    // Only the 4:3 sizes 640x480 and 1024x768 with the format ndvd, in any letter case, are
    // expected to stretch; another size, format or a zero height does not.
    const Stretch stretches[] = {{640, 480, "ndvd", true},  {1024, 768, "NDVD", true},  {640, 480, "mp4", false},
                                 {1280, 720, "ndvd", false}, {640, 480, "pdvd", false}, {640, 0, "ndvd", false}};
    for (const Stretch& s : stretches) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " " << s.format);
        EXPECT_EQ(StretchesFourThree(s.w, s.h, QString::fromLatin1(s.format)), s.stretch);
    }
}

TEST(FrameSize, AutomaticSizeFromTheListNeverFallsBelowAWatchableFrame) {
    // The reference is the first landscape item, else the last; a clip counts as a picture does.
    struct Entry {
        int w, h;
        bool clip;
    };
    struct Case {
        const char* name;
        std::vector<Entry> list;
        QSize screen;
        const char* profileSize;  // "" for the automatic size
        QSize canvas;
        const char* sizeText;
    };
    // A landscape item larger than the screen scales to the screen's height in its own shape,
    // 4000x3000 becoming 1440x1080. A portrait reference takes the screen size. Odd sides drop to
    // even, 801x601 giving 800x600.
    const Case cases[] = {
        {"ordinary landscape photo", {{800, 600, false}}, {1920, 1080}, "", {800, 600}, "800*600"},
        {"landscape larger than the screen", {{4000, 3000, false}}, {1920, 1080}, "", {1440, 1080}, "1440*1080"},
        {"portrait phone clip", {{1080, 1920, true}}, {1920, 1080}, "", {1920, 1080}, "1920*1080"},
        {"portrait photo then a landscape one", {{600, 800, false}, {1600, 900, false}}, {1920, 1080}, "", {1600, 900},
         "1600*900"},
        {"odd sides", {{801, 601, false}}, {1920, 1080}, "", {800, 600}, "800*600"},
        {"the smallest ordinary frame", {{320, 240, false}}, {1920, 1080}, "", {320, 240}, "320*240"},
        // Raised to cover 320x240 in the item's shape, with even sides.
        {"17x9 clip first", {{17, 9, true}, {1600, 900, false}}, {1920, 1080}, "", {454, 240}, "454*240"},
        {"1x1 clip alone", {{1, 1, true}}, {1920, 1080}, "", {320, 320}, "320*320"},
        {"1x1 picture alone", {{1, 1, false}}, {1920, 1080}, "", {320, 320}, "320*320"},
        {"3x2 picture", {{3, 2, false}}, {1920, 1080}, "", {360, 240}, "360*240"},
        {"161x121 picture, odd", {{161, 121, false}}, {1920, 1080}, "", {320, 240}, "320*240"},
        {"5x7 portrait picture", {{5, 7, false}}, {1920, 1080}, "", {336, 240}, "336*240"},
        {"wide but low 400x200", {{400, 200, false}}, {1920, 1080}, "", {480, 240}, "480*240"},
        // Wider than the screen allows at 240: the screen's width, letterboxed.
        {"1000x2 line", {{1000, 2, false}}, {1920, 1080}, "", {1920, 240}, "1920*240"},
        {"3000x20 line larger than the screen", {{3000, 20, false}}, {1920, 1080}, "", {1920, 240}, "1920*240"},
        // A fixed size is the profile's, whatever the pictures.
        {"1x1 clip, fixed size", {{1, 1, true}}, {1920, 1080}, "640*480", {640, 480}, "640*480"},
        {"17x9 clip, fixed size", {{17, 9, true}}, {1920, 1080}, "480*320", {480, 320}, "480*320"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyRecList list;
        for (const Entry& e : c.list) {
            PMyRec r = list.append();
            r->ImageSizeW = e.w;
            r->ImageSizeH = e.h;
            r->isVideo = e.clip;
            r->PictureDelay = 2 * S;
        }
        ExportSummary summary;
        GetPictruePara(list, summary, nullptr);
        // The profile text differs only in its size field, where an empty value asks for the
        // automatic size.
        const QString profile =
            QStringLiteral("MP4||mp4&mp4@%1&mpeg4&25&aac+&&&").arg(QLatin1String(c.profileSize));
        QString sizeText;
        EXPECT_EQ(ExportCanvasSize(profile, QSize(summary.ImageWidth, summary.ImageHeight), c.screen, &sizeText),
                  c.canvas);
        EXPECT_EQ(sizeText, QLatin1String(c.sizeText));
        // Every canvas the size text describes, automatic or fixed, must also pass the encodable
        // check.
        EXPECT_TRUE(FrameSizeEncodable(sizeText));
    }
}

TEST(FrameSize, EncodableSizes) {
    const struct {
        const char* text;
        bool encodable;
    } cases[] = {{"640*480", true}, {"1*1", true},          {"17*9", true},     {"8192*4320", true},
                 {"0*0", false},    {"640*0", false},       {"-2*2", false},    {"abc*def", false},
                 {"640", false},    {"", false},            {"8194*4320", false}, {"99999*99999", false},
                 {"640*480*2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FrameSizeEncodable(QString::fromLatin1(c.text)), c.encodable);
    }
}

TEST(FirstItem, PrimesClipSoundAndPausedSpan) {
    MyRecList list;
    PMyRec clip = list.append();
    // The first item is a clip with sound that is kept and paused, and has two volume values, so
    // priming has both clip audio and a paused span to fill in.
    clip->isVideo = clip->hasAudio = clip->keepAudio = clip->AudioPaused = true;
    clip->ImageFileName = QStringLiteral("/nowhere/clip.mp4");
    clip->PictureDelay = 7 * S;
    clip->TransitionDelay = 0;
    clip->Volume = 50;
    clip->Volume0 = 80;
    PMyRec other = list.append();
    other->isVideo = other->hasAudio = other->keepAudio = true;

    ExportSummary summary;
    GetPictruePara(list, summary, nullptr);
    // Both clips have kept sound, so the summary is expected to count two clip audio entries
    // before priming.
    ASSERT_EQ(summary.ClipAudioCount(), 2);
    PrimeFirstItem(summary, *clip);
    EXPECT_EQ(summary.ClipAudioSlot, 0);
    EXPECT_EQ(summary.ClipAudio[0].ClipAudioVolumes, (std::array<int, 2>{102, 64}));
    EXPECT_EQ(summary.ClipAudio[0].ClipAudioActive, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(summary.ClipAudio[1].ClipAudioVolumes, (std::array<int, 2>{50, 100}));
    // The paused span runs from 0 to the clip's 7 s display time, so it covers the whole first
    // item.
    EXPECT_EQ(summary.PausedSpanSlot, 0);
    EXPECT_EQ(summary.PausedSpans[0].AudioPausedBeginTime, 0);
    EXPECT_EQ(summary.PausedSpans[0].AudioPausedEndTime, 7 * S);

    // A picture first leaves the ring untouched.
    MyRecList stills;
    PMyRec still = stills.append();
    ExportSummary quiet;
    GetPictruePara(stills, quiet, nullptr);
    // With a picture first, both slot indexes are expected to stay -1, their value before any item
    // is primed.
    PrimeFirstItem(quiet, *still);
    EXPECT_EQ(quiet.ClipAudioSlot, -1);
    EXPECT_EQ(quiet.PausedSpanSlot, -1);
}

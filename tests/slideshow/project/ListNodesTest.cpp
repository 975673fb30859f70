/*
 * Tests how `AddNodeToList` builds a picture or clip node from a source record and a template
 * number, and how `AddMusicNodeToList` builds a song node. The template sets the delays, the
 * allowed transition IDs and the motion, given by `PushPullLen` and `LenDirection`. Random choices
 * come from a `TemplateRandom` that reads an injected `Clock`, so a stepping clock makes runs
 * repeatable. `ItemIdCounters` numbers the Ids per kind and is shared across lists and calls.
 */
#include "slideshow/project/ListNodes.h"

#include "platform/base/ProgramRandom.h"
#include "platform/base/QtServices.h"
#include "platform/base/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Time moves on a millisecond per reading and by every sleep; sleeping returns at once.
class StepClock : public Clock {
public:
    // Each tick reading returns the current value and then adds one, so successive draws see
    // different ticks. `nowMicroseconds` only reports the tick and does not advance it.
    explicit StepClock(uint32_t start = 1000) : tick_(start) {}
    int64_t nowMicroseconds() override { return int64_t(tick_) * 1000; }
    uint32_t tickMilliseconds() override { return tick_++; }
    void sleepMilliseconds(int ms) override {
        sleeps.push_back(ms);
        tick_ += uint32_t(ms);
    }
    std::vector<int> sleeps;

private:
    uint32_t tick_;
};

// Builds a 640x480 JPEG picture with Id base "Pictrues"; the node's Id becomes that base plus the
// picture counter, e.g. "Pictrues1".
TMyRec pictureSource(const QString& name) {
    TMyRec d;
    d.Text = name;
    d.ImageIndex = 4;
    d.Id = QStringLiteral("Pictrues");
    d.OriginalImageFileName = QStringLiteral("/photos/") + name;
    d.ImageFileName = d.OriginalImageFileName;
    d.ImageSizeW = 640;
    d.ImageSizeH = 480;
    d.ImageFormat = QStringLiteral("JPEG");
    return d;
}

// Builds an mp3 song record with duration, format and lyrics settings, which the song node is
// expected to copy unchanged.
TMyRec songSource(const QString& name) {
    TMyRec d;
    d.Text = name;
    d.ImageIndex = 1;
    d.Id = QStringLiteral("Musics");
    d.OriginalImageFileName = QStringLiteral("/music/") + name;
    d.ImageFileName = d.OriginalImageFileName;
    d.MusicDuration = 183456789;
    d.MusicFormat = QStringLiteral("MPEG Audio (mp3)");
    d.LrcFileName = QStringLiteral("/music/song.lrc");
    d.LrcTextProperty = QStringLiteral("0-Tahoma|30|1|0|3|0|255|128|0");
    d.LrcFrameWidth = QStringLiteral("1280");
    return d;
}

// `Static` expects length and direction 0. `Random` expects length 1–3 with direction 0–8, or 1–8
// at length 3. `CornerPushPull` expects length 1–2 with direction 0–3.
enum class Motion { Static, Random, CornerPushPull };

// Inclusive at both ends, so `range(1, 176)` holds 176 values.
std::set<int> range(int from, int to) {
    std::set<int> s;
    for (int i = from; i <= to; ++i) s.insert(i);
    return s;
}

}  // namespace

TEST(ListNodes, EveryTemplateGivesItsTimesTransitionsAndMotion) {
    struct Case {
        int number;
        Motion motion;
        std::set<int> transitions;  // allowed; every one must occur
        int64_t pictureDelay;
        int64_t transitionDelay;
        int drawsPerItem;
        // Item i must get `byPosition[i % size]`; for template 11, item 5 gives index 1, which is
        // transition 137.
        std::vector<int> byPosition;  // fixed sequence, repeating
    };
    const Case cases[] = {
        {0, Motion::Static, range(1, 176), 3000000, 1000000, 1, {}},
        {1, Motion::Random, {119}, 5000000, 1600000, 2, {}},
        {2, Motion::Static, {129, 130, 133, 134}, 3000000, 1000000, 1, {}},
        {3, Motion::Static, {124, 125, 126, 127}, 3000000, 1000000, 1, {}},
        {4, Motion::CornerPushPull, {168}, 3000000, 2600000, 2, {}},
        {5, Motion::Static, {131, 132, 135, 136}, 3000000, 1000000, 1, {}},
        {6, Motion::Static, {118, 143, 149, 153, 164}, 3000000, 1000000, 1, {}},
        {7, Motion::Random, {151}, 5000000, 1000000, 2, {}},
        {8, Motion::Random, {172}, 5000000, 1000000, 2, {}},
        {9, Motion::Static, {144, 145}, 3000000, 1000000, 0, {144, 145}},
        {10, Motion::Static, {139, 140, 141, 142}, 3000000, 1000000, 0, {139, 140, 141, 142}},
        {11, Motion::Static, {170, 137, 171, 138}, 3000000, 1000000, 0, {170, 137, 171, 138}},
        {12, Motion::Static, {14, 15}, 3000000, 1000000, 1, {}},
        {13, Motion::Random, range(1, 176), 3000000, 1000000, 3, {}},
    };
    // 3000 draws per template are enough for every allowed transition (up to 176) and every motion
    // pair to be expected at least once.
    const int items = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "template " << c.number);
        // A fresh clock, generator, list and counters per template keep each case independent of
        // the ones before it.
        StepClock clock;
        TemplateRandom random(clock);
        MyRecList list;
        ItemIdCounters ids;
        std::set<int> seenTransitions;
        std::set<std::pair<int, int>> seenMotions;
        for (int i = 0; i < items; ++i) {
            PMyRec rec = AddNodeToList(list, pictureSource(QStringLiteral("p.jpg")), c.number, ids, random);
            ASSERT_EQ(rec->PictureDelay, c.pictureDelay);
            ASSERT_EQ(rec->TransitionDelay, c.transitionDelay);
            ASSERT_TRUE(c.transitions.count(rec->TransitionID)) << rec->TransitionID;
            if (!c.byPosition.empty()) {
                ASSERT_EQ(rec->TransitionID, c.byPosition[size_t(i) % c.byPosition.size()]) << i;
            }
            seenTransitions.insert(rec->TransitionID);
            const int len = rec->PushPullLen, dir = rec->LenDirection;
            seenMotions.insert({len, dir});
            switch (c.motion) {
            case Motion::Static:
                ASSERT_EQ(len, 0);
                ASSERT_EQ(dir, 0);
                break;
            case Motion::Random:
                ASSERT_TRUE(len >= 1 && len <= 3);
                if (len == 3) {
                    ASSERT_TRUE(dir >= 1 && dir <= 8) << dir;  // a pan never has direction 0
                } else {
                    ASSERT_TRUE(dir >= 0 && dir <= 8) << dir;
                }
                break;
            case Motion::CornerPushPull:
                ASSERT_TRUE(len == 1 || len == 2) << len;
                ASSERT_TRUE(dir >= 0 && dir <= 3) << dir;
                break;
            }
        }
        EXPECT_EQ(seenTransitions, c.transitions);
        if (c.motion == Motion::Random) {
            // Lengths 1 and 2 each pair with directions 0–8 (9 + 9), and length 3 with directions
            // 1–8 (8), giving 26 distinct pairs.
            EXPECT_EQ(seenMotions.size(), 9u + 9u + 8u);
        }
        if (c.motion == Motion::CornerPushPull) {
            // Two lengths times four directions gives 8 pairs.
            EXPECT_EQ(seenMotions.size(), 8u);
        }
    }
}

// Items added within one millisecond (a folder of pictures) still get varied
// transitions and motions: reseeding from the tick before each draw gave them
// all the same ones. Checked with a clock that stands still and with the real one.
TEST(ListNodes, RandomTemplatesVaryWithinOneRun) {
    // This clock returns the same tick on every reading, so variety between draws cannot come from
    // the clock moving.
    class FrozenClock : public Clock {
    public:
        int64_t nowMicroseconds() override { return 7000; }
        uint32_t tickMilliseconds() override { return 7; }
        void sleepMilliseconds(int) override {}
    } frozen;
    SteadyClock real;
    for (Clock* clock : {static_cast<Clock*>(&frozen), static_cast<Clock*>(&real)}) {
        SCOPED_TRACE(clock == &frozen ? "frozen clock" : "real clock");
        TemplateRandom random(*clock);
        MyRecList list;
        ItemIdCounters ids;
        std::set<int> transitions;
        std::set<std::pair<int, int>> motions;
        // `run` counts consecutive equal transition IDs. With 60 draws over 176 transitions, the
        // test expects at least 40 distinct IDs and no run longer than 2.
        int longestRun = 1, run = 1;
        int previous = -1;
        for (int i = 0; i < 60; ++i) {
            PMyRec rec = AddNodeToList(list, pictureSource(QStringLiteral("p.jpg")), 13, ids, random);
            transitions.insert(rec->TransitionID);
            motions.insert({rec->PushPullLen, rec->LenDirection});
            run = rec->TransitionID == previous ? run + 1 : 1;
            longestRun = std::max(longestRun, run);
            previous = rec->TransitionID;
        }
        EXPECT_GE(transitions.size(), 40u);
        EXPECT_GE(motions.size(), 12u);
        EXPECT_LE(longestRun, 2);
    }
}

TEST(ListNodes, DrawsDependOnTheClockAloneNotOnEarlierUseOfTheGenerator) {
    auto fill = [](uint32_t generatorSeed) {
        // Sets the global program generator to a different seed in each call; equal outputs show
        // that `TemplateRandom` draws only from the clock it is given.
        ProgramRandom::setSeed(generatorSeed);
        StepClock clock(5000);
        TemplateRandom random(clock);
        MyRecList list;
        ItemIdCounters ids;
        std::vector<int> out;
        for (int i = 0; i < 50; ++i) {
            PMyRec rec = AddNodeToList(list, pictureSource(QStringLiteral("p.jpg")), 13, ids, random);
            out.insert(out.end(), {rec->TransitionID, rec->PushPullLen, rec->LenDirection});
        }
        return out;
    };
    EXPECT_EQ(fill(1), fill(0xDEADBEEF));
}

TEST(ListNodes, TemplateOutsideTheTableIsTemplateZero) {
    // Numbers on both sides of 0–13 are expected to produce template 0's delays, its full 1–176
    // transition range and no motion.
    for (int number : {14, 255, -1, 1000}) {
        SCOPED_TRACE(number);
        StepClock clock;
        TemplateRandom random(clock);
        MyRecList list;
        ItemIdCounters ids;
        PMyRec rec = AddNodeToList(list, pictureSource(QStringLiteral("p.jpg")), number, ids, random);
        EXPECT_GE(rec->TransitionID, 1);
        EXPECT_LE(rec->TransitionID, 176);
        EXPECT_EQ(rec->PictureDelay, 3000000);
        EXPECT_EQ(rec->TransitionDelay, 1000000);
        EXPECT_EQ(rec->PushPullLen, 0);
    }
}

TEST(ListNodes, PictureNodeCopiesTheSourceAndStartsWithoutEdits) {
    StepClock clock;
    TemplateRandom random(clock);
    MyRecList list;
    ItemIdCounters ids;
    TMyRec d = pictureSource(QStringLiteral("beach.jpg"));
    // Whatever edit state the caller's record carries is not taken over.
    d.hasAddText = true;
    d.AddTexts = QStringLiteral("|%|1&x");
    d.AddImages = QStringLiteral("|%|1&y");
    d.hasAddImage = true;
    d.AddEdgeImage = QStringLiteral("/rim/a.png");
    d.EnableEdge = d.FlipHorizontal = d.FlipVertical = d.beEdited = d.AudioPaused = true;
    d.Rotate = 90;
    // Shows that delays come from template 2 (3000000 / 1000000), not from the source record.
    d.PictureDelay = 42;  // a picture takes its times from the template
    d.ValueType = vtButton;

    PMyRec rec = AddNodeToList(list, d, 2, ids, random);
    EXPECT_EQ(rec->ValueType, vtNone);
    EXPECT_EQ(rec->Text, QStringLiteral("beach.jpg"));
    EXPECT_EQ(rec->ImageIndex, 4);
    EXPECT_EQ(rec->Id, QStringLiteral("Pictrues1"));
    EXPECT_EQ(rec->OriginalImageFileName, d.OriginalImageFileName);
    EXPECT_EQ(rec->ImageFileName, d.ImageFileName);
    EXPECT_EQ(rec->ImageSizeW, 640);
    EXPECT_EQ(rec->ImageSizeH, 480);
    EXPECT_EQ(rec->ImageFormat, QStringLiteral("JPEG"));
    EXPECT_EQ(rec->PictureDelay, 3000000);
    EXPECT_FALSE(rec->hasAddText);
    EXPECT_TRUE(rec->AddTexts.isEmpty());
    EXPECT_TRUE(rec->AddImages.isEmpty());
    EXPECT_FALSE(rec->hasAddImage);
    EXPECT_TRUE(rec->AddEdgeImage.isEmpty());
    EXPECT_FALSE(rec->EnableEdge || rec->FlipHorizontal || rec->FlipVertical || rec->beEdited || rec->AudioPaused);
    EXPECT_EQ(rec->Rotate, 0);
    EXPECT_FALSE(rec->isVideo);
    EXPECT_EQ(rec->VideoFrameRate, 0);  // picture: the clip fields stay zero
    EXPECT_EQ(rec->Volume, 0);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0), rec);
}

TEST(ListNodes, ClipKeepsItsOwnTimesAndSoundButTakesTransitionAndMotion) {
    StepClock clock;
    TemplateRandom random(clock);
    MyRecList list;
    ItemIdCounters ids;
    TMyRec d = pictureSource(QStringLiteral("clip.mp4"));
    d.isVideo = true;
    d.VideoFrameRate = 25;
    d.PictureDelay = 12345678;
    d.TransitionDelay = 0;
    d.hasAudio = true;
    d.keepAudio = true;
    d.Volume = 80;
    d.Volume0 = 30;
    d.AspectRatio = 16.0 / 9.0;

    // A clip keeps its own delays, even a transition delay of 0, and its sound settings. It still
    // takes template 1's transition 119 and one of its random motions.
    PMyRec rec = AddNodeToList(list, d, 1, ids, random);
    EXPECT_TRUE(rec->isVideo);
    // The flag stores true as -1 in its raw form.
    EXPECT_EQ(rec->isVideo.raw(), -1);
    EXPECT_EQ(rec->PictureDelay, 12345678);
    EXPECT_EQ(rec->TransitionDelay, 0);
    EXPECT_EQ(rec->TransitionID, 119);
    EXPECT_GE(rec->PushPullLen, 1);
    EXPECT_EQ(rec->VideoFrameRate, 25);
    EXPECT_TRUE(rec->hasAudio);
    EXPECT_TRUE(rec->keepAudio);
    EXPECT_EQ(rec->Volume, 80);
    EXPECT_EQ(rec->Volume0, 30);
    EXPECT_DOUBLE_EQ(rec->AspectRatio, 16.0 / 9.0);
}

TEST(ListNodes, SongNodeHasFixedTimesAndNoLyricsShift) {
    MyRecList songs;
    ItemIdCounters ids;
    TMyRec d = songSource(QStringLiteral("a.mp3"));
    d.LrcDelayTime = 2500000;
    d.ValueType = vtNone;

    // Song nodes need no generator: the delays are fixed at 3000000 / 1000000, `ValueType` becomes
    // `vtButton`, and any lyrics delay is reset to 0.
    PMyRec rec = AddMusicNodeToList(songs, d, ids);
    EXPECT_EQ(rec->ValueType, vtButton);
    EXPECT_EQ(rec->Text, QStringLiteral("a.mp3"));
    EXPECT_EQ(rec->ImageIndex, 1);
    EXPECT_EQ(rec->Id, QStringLiteral("Musics1"));
    EXPECT_EQ(rec->OriginalImageFileName, d.OriginalImageFileName);
    EXPECT_EQ(rec->ImageFileName, d.ImageFileName);
    EXPECT_EQ(rec->PictureDelay, 3000000);
    EXPECT_EQ(rec->TransitionDelay, 1000000);
    EXPECT_EQ(rec->MusicDuration, 183456789);
    EXPECT_EQ(rec->MusicFormat, d.MusicFormat);
    EXPECT_EQ(rec->LrcFileName, d.LrcFileName);
    EXPECT_EQ(rec->LrcTextProperty, d.LrcTextProperty);
    EXPECT_EQ(rec->LrcFrameWidth, QStringLiteral("1280"));
    EXPECT_EQ(rec->LrcDelayTime, 0);
}

TEST(ListNodes, IdsCountOnAcrossClearingAndPerList) {
    StepClock clock;
    TemplateRandom random(clock);
    MyRecList pictures, songs;
    ItemIdCounters ids;
    EXPECT_EQ(AddNodeToList(pictures, pictureSource(QStringLiteral("a")), 9, ids, random)->Id, "Pictrues1");
    EXPECT_EQ(AddMusicNodeToList(songs, songSource(QStringLiteral("s")), ids)->Id, "Musics1");
    EXPECT_EQ(AddNodeToList(pictures, pictureSource(QStringLiteral("b")), 9, ids, random)->Id, "Pictrues2");
    // Clearing the lists leaves the counters untouched, so the next picture is "Pictrues3" and the
    // next song is "Musics2".
    pictures.clear();
    songs.clear();
    PMyRec next = AddNodeToList(pictures, pictureSource(QStringLiteral("c")), 9, ids, random);
    EXPECT_EQ(next->Id, "Pictrues3");
    // The cleared list has 0 items, so template 9 uses position 0 of its sequence, which is
    // transition 144.
    EXPECT_EQ(next->TransitionID, 144);  // position counts from the list as it is now
    EXPECT_EQ(AddMusicNodeToList(songs, songSource(QStringLiteral("t")), ids)->Id, "Musics2");
}

#include "slideshow/project/PicPram.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

PMyRec addSong(MyRecList& songs, const QString& file, int64_t duration, const QString& style = QString()) {
    PMyRec s = songs.append();
    s->ValueType = vtButton;
    s->ImageFileName = file;
    s->MusicDuration = duration;
    s->LrcTextProperty = style;
    return s;
}

PMyRec addItem(MyRecList& list, int w, int h, int64_t delay = 3000000, int64_t transition = 1000000) {
    PMyRec r = list.append();
    r->ImageSizeW = w;
    r->ImageSizeH = h;
    r->PictureDelay = delay;
    r->TransitionDelay = transition;
    return r;
}

PMyRec addClip(MyRecList& list, int64_t length, int fps, bool hasAudio, bool keepAudio) {
    PMyRec r = addItem(list, 1280, 720, length, 0);
    r->isVideo = true;
    r->VideoFrameRate = fps;
    r->hasAudio = hasAudio;
    r->keepAudio = keepAudio;
    return r;
}

// Decoders the test can count and watch being released, without a media layer:
// each is a shared owner of a token and points nowhere.
struct DecoderTokens {
    std::vector<std::weak_ptr<int>> made;
    AudioDecoderFactory factory() {
        return [this] {
            auto token = std::make_shared<int>(0);
            made.push_back(token);
            return std::shared_ptr<AudioDecoder>(token, nullptr);
        };
    }
    int alive() const {
        int n = 0;
        for (const auto& w : made) n += !w.expired();
        return n;
    }
};

}  // namespace

TEST(PicPramGrid, UnsetCellsReadEmptyAndRowsHaveNoBound) {
    PicPram table;
    EXPECT_TRUE(table.cell(8, 0).isEmpty());
    table.setCell(8, 1000000, QStringLiteral("far"));
    EXPECT_EQ(table.cell(8, 1000000), QStringLiteral("far"));
    EXPECT_TRUE(table.cell(8, 999999).isEmpty());
    EXPECT_TRUE(table.cell(9, 1000000).isEmpty());

    table.setCell(-1, 0, QStringLiteral("x"));
    table.setCell(0, -1, QStringLiteral("x"));
    EXPECT_TRUE(table.cell(-1, 0).isEmpty());
    EXPECT_TRUE(table.cell(0, -1).isEmpty());

    table.setProfiles({{QStringLiteral("cur0"), QStringLiteral("ship0")}, {QStringLiteral("cur1"), QStringLiteral("ship1")}});
    EXPECT_EQ(table.cell(PicPram::ProfileColumn, 1), QStringLiteral("cur1"));
    EXPECT_EQ(table.cell(PicPram::ShippedProfileColumn, 0), QStringLiteral("ship0"));
}

TEST(GetMusicPara, ShorterRebuildEndsWithEndAndLeavesOlderRowsBelow) {
    PicPram table;
    ExportSummary summary;
    MyRecList songs;
    for (int i = 0; i < 5; ++i)
        addSong(songs, QStringLiteral("/m/old%1.mp3").arg(i), 10000000, QStringLiteral("0-style%1").arg(i));
    EXPECT_EQ(GetMusicPara(songs, table, summary), 5);
    EXPECT_EQ(table.cell(8, 5), QStringLiteral("END"));

    songs.clear();
    addSong(songs, QStringLiteral("/m/a.mp3"), 60000000, QStringLiteral("1-A"));
    addSong(songs, QStringLiteral("/m/b.mp3"), 30000000);
    addSong(songs, QStringLiteral("/m/c.mp3"), 15000000, QStringLiteral("0-C"));
    EXPECT_EQ(GetMusicPara(songs, table, summary), 3);

    EXPECT_EQ(summary.AudioDuration, 105000000);
    EXPECT_EQ(table.cell(8, 0), QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(table.cell(8, 2), QStringLiteral("/m/c.mp3"));
    EXPECT_EQ(table.cell(8, 3), QStringLiteral("END"));
    EXPECT_EQ(table.cell(8, 4), QStringLiteral("/m/old4.mp3"));
    EXPECT_EQ(table.cell(8, 5), QStringLiteral("END"));
    EXPECT_EQ(table.cell(13, 0), QStringLiteral("1-A"));
    EXPECT_TRUE(table.cell(13, 1).isEmpty());  // a song without lyrics clears its row
    EXPECT_EQ(table.cell(13, 3), QStringLiteral("0-style3"));

    songs.clear();
    EXPECT_EQ(GetMusicPara(songs, table, summary), 0);
    EXPECT_EQ(table.cell(8, 0), QStringLiteral("END"));
    EXPECT_EQ(summary.AudioDuration, 0);
}

TEST(GetPictruePara, ReferenceSizeIsFirstLandscapeElseLastItem) {
    struct Size {
        int w, h;
    };
    struct Case {
        const char* name;
        std::vector<Size> items;
        Size expected;
    };
    const Case cases[] = {
        {"landscape then portrait", {{1600, 1200}, {600, 800}, {900, 1200}}, {1600, 1200}},
        {"portrait then two landscapes", {{600, 800}, {1920, 1080}, {4000, 3000}}, {1920, 1080}},
        {"only portrait", {{600, 800}, {900, 1200}, {1200, 1600}}, {1200, 1600}},
        {"square counts as portrait", {{500, 500}, {700, 700}}, {700, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyRecList pictures;
        for (Size s : c.items) addItem(pictures, s.w, s.h);
        ExportSummary summary;
        summary.ImageWidth = 1;  // stale values from an earlier export
        summary.ImageHeight = 1;
        EXPECT_EQ(GetPictruePara(pictures, summary, nullptr), int(c.items.size()));
        EXPECT_EQ(summary.ImageWidth, c.expected.w);
        EXPECT_EQ(summary.ImageHeight, c.expected.h);
        EXPECT_EQ(summary.OrgImageWidth, c.expected.w);
        EXPECT_EQ(summary.OrgImageHeight, c.expected.h);
    }
}

TEST(GetPictruePara, OneDecoderPerKeptClipSoundAndFreshStateEachRebuild) {
    MyRecList pictures;
    addItem(pictures, 800, 600, 2000000, 500000)->AudioPaused = true;
    addClip(pictures, 4000000, 30, true, true);
    addClip(pictures, 5000000, 25, true, false);  // sound not kept
    addClip(pictures, 6000000, 24, true, true)->AudioPaused = true;
    addItem(pictures, 800, 600, 1000000, 0)->hasAudio = true;  // a picture never has clip sound
    pictures.at(4)->keepAudio = true;

    DecoderTokens tokens;
    ExportSummary summary;
    EXPECT_EQ(GetPictruePara(pictures, summary, tokens.factory()), 5);

    EXPECT_EQ(tokens.made.size(), 2u);
    ASSERT_EQ(summary.ClipAudioCount(), 2);
    EXPECT_TRUE(summary.HasClipAudio);
    EXPECT_EQ(summary.AddVideoCount, 3);
    EXPECT_EQ(summary.VDuration, 15000000);
    EXPECT_EQ(summary.VideoDuration, 2500000 + 15000000 + 1000000);
    EXPECT_EQ(summary.InputFrameRate, 30);
    for (const ClipAudioEntry& e : summary.ClipAudio) {
        EXPECT_EQ(e.BeginDecodeTime, -1);
        EXPECT_EQ(e.EndDecodeTime, 0);
        EXPECT_EQ(e.ClipAudioEnded, (std::array<bool, 2>{false, false}));
        EXPECT_EQ(e.ClipAudioActive, (std::array<bool, 2>{true, true}));
        EXPECT_EQ(e.ClipAudioVolumes, (std::array<int, 2>{50, 100}));
    }
    ASSERT_EQ(summary.PausedSpanCount(), 2);
    EXPECT_EQ(summary.PausedSpans[1].AudioPausedBeginTime, -1);
    EXPECT_EQ(summary.PausedSpans[1].AudioPausedEndTime, 0);

    // The export moves the counters and fills entries; the next rebuild starts over.
    summary.ClipAudioSlot = 4;
    summary.ClipAudioIndex = 3;
    summary.PausedSpanSlot = 2;
    summary.ClipAudio[0].BeginDecodeTime = 123;
    summary.PausedSpans[0].AudioPausedBeginTime = 5;
    pictures.remove(1);
    EXPECT_EQ(GetPictruePara(pictures, summary, tokens.factory()), 4);
    EXPECT_EQ(tokens.made.size(), 3u);
    EXPECT_EQ(tokens.alive(), 1);  // the earlier export's decoders are released
    ASSERT_EQ(summary.ClipAudioCount(), 1);
    EXPECT_EQ(summary.ClipAudio[0].BeginDecodeTime, -1);
    EXPECT_EQ(summary.ClipAudioSlot, -1);
    EXPECT_EQ(summary.ClipAudioIndex, 0);
    EXPECT_EQ(summary.PausedSpanSlot, -1);
    EXPECT_EQ(summary.PausedSpans[0].AudioPausedBeginTime, -1);
    EXPECT_EQ(summary.InputFrameRate, 25);  // now the first clip

    // A list without clips clears what clips left behind.
    MyRecList stills;
    addItem(stills, 640, 480);
    EXPECT_EQ(GetPictruePara(stills, summary, tokens.factory()), 1);
    EXPECT_EQ(tokens.alive(), 0);
    EXPECT_FALSE(summary.HasClipAudio);
    EXPECT_EQ(summary.InputFrameRate, 0);
    EXPECT_EQ(summary.VDuration, 0);
    EXPECT_EQ(summary.AddVideoCount, 0);
}

TEST(GetPictruePara, WildTimesDoNotOverflowTheTotals) {
    MyRecList pictures;
    addItem(pictures, 640, 480, INT64_MAX, INT64_MAX);
    addItem(pictures, 640, 480, INT64_MAX, 1);
    ExportSummary summary;
    GetPictruePara(pictures, summary, nullptr);
    EXPECT_EQ(summary.VideoDuration, INT64_MAX);
}

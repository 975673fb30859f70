/*
 * Checks the lyrics preview through its public helpers: LoadKsc turns karaoke script calls into a
 * timeline that FindPreviewEntries samples at a time in microseconds, and SetLRC with
 * FindLrcPreviewLine does the same for line-timed lyrics. KaraokePreview draws frames whose
 * geometry and image the drawing tests inspect. The drawing tests follow a fixed order: set the
 * style, call build, set CurPTS, then call DrawPreviewFrame before reading geometry() or image().
 */
#include "lyrics-timer/ui/KaraokePreview.h"

#include <gtest/gtest.h>

#include "lyrics-timer/ui/LyricsLanguage.h"

namespace {

// Times are in microseconds, so 2900 * Ms is 2.9 s and 9 * Sec is 9 s.
constexpr int64_t Ms = 1000;
constexpr int64_t Sec = 1000000;

// Formats one script call with start, end, text and comma-separated unit durations in
// milliseconds, so "1000,1000" gives each of two units one second.
QString line(const char* start, const char* end, const char* text, const char* durations) {
    return QStringLiteral("karaoke.add('%1', '%2', '%3', '%4');")
        .arg(QString::fromUtf8(start), QString::fromUtf8(end), QString::fromUtf8(text), QString::fromUtf8(durations));
}

// One expected sample, where an empty string means that part shows nothing.
struct At {
    int64_t t;
    const char* countdown;
    const char* trackA;
    const char* trackB;
};

// SCOPED_TRACE tags each failure with its sample time, so the failing point can be told apart
// inside the loop.
void expectAt(const PreviewTimeline& tl, const std::vector<At>& points) {
    for (const At& p : points) {
        SCOPED_TRACE(p.t);
        const PreviewEntries e = FindPreviewEntries(tl, p.t);
        EXPECT_EQ(e.countdown, QString::fromUtf8(p.countdown));
        EXPECT_EQ(e.trackA, QString::fromUtf8(p.trackA));
        EXPECT_EQ(e.trackB, QString::fromUtf8(p.trackB));
    }
}

TEST(KaraokeTimeline, OpeningCountdownDependsOnTheFirstStart) {
    struct Case {
        const char* name;
        const char* firstStart;
        std::vector<At> points;
    };
    const std::vector<Case> cases = {
        {"first line at 8 s", "00:08.000",
         {{2900 * Ms, "", "", ""},
          {3050 * Ms, "", "あい", "うえ"},
          {3200 * Ms, "●●●●●", "あい", "うえ"},
          {4500 * Ms, "●●●●", "あい", "うえ"},
          {7500 * Ms, "●", "あい", "うえ"},
          {8500 * Ms, "", "あい", "うえ"}}},
        {"first line at 4 s", "00:04.000",
         {{900 * Ms, "", "", ""},
          {1050 * Ms, "", "あい", "うえ"},
          {1200 * Ms, "●●●", "あい", "うえ"},
          {2500 * Ms, "●●", "あい", "うえ"},
          {3500 * Ms, "●", "あい", "うえ"},
          {4500 * Ms, "", "あい", "うえ"}}},
        {"first line at 2 s", "00:02.000", {{1900 * Ms, "", "", ""}, {2050 * Ms, "", "あい", "うえ"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first start varies; the second line stays at 11–13 s, so every case ends the
        // same way.
        const PreviewTimeline tl = LoadKsc({line(c.firstStart, "00:10.000", "あい", "1000,1000"),
                                            line("00:11.000", "00:13.000", "うえ", "1000,1000")});
        expectAt(tl, c.points);
        // Both lines vanish once sung.
        expectAt(tl, {{13500 * Ms, "", "", ""}});
    }
}

// The 12 s gap after the first line ends at 10 s empties both tracks. Before 22 s the next two
// lines return with a countdown: 22 − 17.5 = 4.5 rounds up to five dots.
TEST(KaraokeTimeline, SilenceClearsBothTracksAndCountsTheNextLineIn) {
    const PreviewTimeline tl = LoadKsc({line("00:08.000", "00:10.000", "あい", "1000,1000"),
                                        line("00:22.000", "00:24.000", "うえ", "1000,1000"),
                                        line("00:25.000", "00:27.000", "おか", "1000,1000")});
    expectAt(tl, {{9 * Sec, "", "あい", ""},
                  {12 * Sec, "", "", ""},
                  {17500 * Ms, "●●●●●", "うえ", "おか"},
                  {21500 * Ms, "●", "うえ", "おか"},
                  {22500 * Ms, "", "うえ", "おか"},
                  {24500 * Ms, "", "", "おか"}});
    // The moved line is still sung at its own time.
    EXPECT_TRUE(FindPreviewEntries(tl, 21 * Sec).unit == QStringLiteral("0"));
    EXPECT_EQ(FindPreviewEntries(tl, 22500 * Ms).unit, QStringLiteral("0う"));
}

// "[ab]c" has two timed units, the bracketed "ab" and then "c", and the brackets do not show on
// the track. At 4.2 s the second line is 200 ms into its 500 ms first unit, which gives "1あ" with
// a 500 ms duration.
TEST(KaraokeTimeline, UnitsAreCharactersOrBracketedGroups) {
    const PreviewTimeline tl = LoadKsc({line("00:01.000", "00:03.000", "[ab]c", "1000,1000"),
                                        line("00:04.000", "00:06.000", "あい", "500,1500")});
    struct Case {
        int64_t t;
        const char* unit;
        int64_t duration;
    };
    const std::vector<Case> cases = {{1500 * Ms, "0ab", 1000 * Ms}, {2500 * Ms, "0abc", 1000 * Ms},
                                     {3500 * Ms, "0", 1000 * Ms},   {4200 * Ms, "1あ", 500 * Ms},
                                     {4700 * Ms, "1あい", 1500 * Ms}, {7 * Sec, "1", 5 * Sec}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const PreviewEntries e = FindPreviewEntries(tl, c.t);
        EXPECT_EQ(e.unit, QString::fromUtf8(c.unit));
        EXPECT_EQ(e.unitDuration, c.duration);
    }
    EXPECT_EQ(FindPreviewEntries(tl, 1500 * Ms).trackA, QStringLiteral("abc"));
}

// The offset tag moves every time earlier, so "one" at 1 s shows from 0.5 s and the empty line at
// 3 s clears the text from 2.5 s. Before the first line the result is nullopt rather than an empty
// string.
TEST(LrcPreview, OffsetAndEndMarks) {
    const auto lines = SetLRC({"[offset:500]", "[00:01.000]one", "[00:03.000]", "[00:04.000]two"}, 60 * Sec);
    struct Case {
        int64_t t;
        std::optional<QString> text;
    };
    // A positive offset shows every line half a second sooner.
    const std::vector<Case> cases = {{400 * Ms, std::nullopt}, {600 * Ms, "one"}, {2600 * Ms, ""},
                                     {3600 * Ms, "two"},       {23 * Sec, "two"}, {24 * Sec, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(FindLrcPreviewLine(lines, c.t), c.text);
    }
    // A short song closes one second before its end.
    const auto shortSong = SetLRC({"[00:01.000]one"}, 10 * Sec);
    // The closing mark of a 10 s song lands at 10 − 1 = 9 s.
    EXPECT_EQ(shortSong.back().time, 9 * Sec);
}

TEST(KaraokePreviewDrawing, TracksSitAtTheirSidesAndTheWipeAdvances) {
    KaraokePreview preview;
    preview.style.size = 36;
    preview.style.sungColor = QColor(0, 255, 0);
    preview.IntiBarShow = true;
    preview.build(true,
                  {line("00:02.000", "00:04.000", "あい", "1000,1000"), line("00:05.000", "00:07.000", "うえ", "1000,1000")},
                  60 * Sec);
    // At time zero the preview shows its example lines instead of the loaded ones.
    preview.CurPTS = 0;
    preview.DrawPreviewFrame();
    EXPECT_FALSE(preview.CanModified);  // the example lines

    preview.CurPTS = 2050 * Ms;
    std::vector<double> edges;
    // Each draw at the same CurPTS moves the wipe one frame further, so the eight edges record the
    // wipe's progress frame by frame.
    for (int i = 0; i < 8; ++i) {
        preview.DrawPreviewFrame();
        edges.push_back(preview.geometry().wipeEdge);
    }
    EXPECT_TRUE(preview.CanModified);
    const auto& g = preview.geometry();
    EXPECT_EQ(g.sungTrack, 0);
    EXPECT_NEAR(g.trackA.left(), 54, 1.0);  // 1.5 x the size
    EXPECT_NEAR(g.trackB.right(), KaraokePreview::Width - 54, 1.0);
    EXPECT_LT(g.trackA.bottom(), g.trackB.bottom());
    // About 160 ms of a 1000 ms unit per frame, never past the unit.
    for (size_t i = 1; i < edges.size(); ++i) EXPECT_GE(edges[i], edges[i - 1]);
    EXPECT_GT(edges[1], edges[0]);
    // Half the track width is the first of the two units, so the first edge must sit within 30% of
    // that unit.
    EXPECT_LT(edges[0], g.trackA.left() + g.trackA.width() / 2 * 0.3);
    EXPECT_NEAR(edges.back(), edges[edges.size() - 2], 0.5);  // reached the unit's end
    EXPECT_LT(edges.back(), g.trackA.center().x());

    // Sung colour left of the edge, none right of it.
    const QImage& img = preview.image();
    // Counts strongly green pixels inside the upper track, matching the sungColor set above.
    auto greenish = [&](int x0, int x1) {
        int n = 0;
        for (int y = int(g.trackA.top()); y < int(g.trackA.bottom()); ++y)
            for (int x = x0; x < x1; ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.green() > 200 && c.red() < 120 && c.blue() < 120) ++n;
            }
        return n;
    };
    EXPECT_GT(greenish(int(g.trackA.left()), int(edges.back())), 10);
    // Starting two pixels past the edge leaves the edge column itself out of the unsung count.
    EXPECT_EQ(greenish(int(edges.back()) + 2, int(g.trackA.right())), 0);

    // Line mode: the line in the middle of the box.
    KaraokePreview lrc;
    // Passing false builds line mode from LRC lines instead of karaoke calls.
    lrc.build(false, {"[00:01.000]one line", "[00:03.000]"}, 60 * Sec);
    lrc.CurPTS = 1500 * Ms;
    lrc.DrawPreviewFrame();
    EXPECT_TRUE(lrc.CanModified);
    EXPECT_NEAR(lrc.geometry().trackA.center().x(), KaraokePreview::Width / 2.0, 1.0);
    EXPECT_NEAR(lrc.geometry().trackA.center().y(), KaraokePreview::Height / 2.0, 1.0);
}

TEST(KaraokePreviewDrawing, ClipPathAtXKeepsOneSide) {
    QPainterPath rect;
    rect.addRect(0, 0, 100, 10);
    // true keeps the part left of x and false the part right of it, so the 100-wide rectangle cut
    // at 40 leaves widths 40 and 60.
    EXPECT_EQ(ClipPathAtX(rect, 40, true).boundingRect(), QRectF(0, 0, 40, 10));
    EXPECT_EQ(ClipPathAtX(rect, 40, false).boundingRect(), QRectF(40, 0, 60, 10));
}

}  // namespace

namespace {

// The dots before a line after a silence stand inside the box above the upper
// line, whatever the preview's size.
TEST(KaraokePreviewDrawing, CountdownDotsStayInsideTheBox) {
    // Three preview sizes check that the dots' placement scales with the size and never leaves the
    // box.
    for (int size : {20, 36, 60}) {
        SCOPED_TRACE(size);
        KaraokePreview preview;
        preview.style.size = size;
        preview.IntiBarShow = true;
        preview.build(true, {line("00:08.000", "00:09.000", "あい", "500,500"), line("00:10.000", "00:11.000", "うえ", "500,500")},
                      60 * Sec);
        // The first line starts at 8 s, and 8 − 4.5 = 3.5 rounds up to four.
        preview.CurPTS = 4500 * Ms;  // four dots
        preview.DrawPreviewFrame();
        const QRectF dots = preview.geometry().countdown;
        ASSERT_FALSE(dots.isEmpty());
        // With the outline, which reaches 2 pixels beyond the glyphs.
        EXPECT_GE(dots.top() - 2, 0.0);
        EXPECT_LE(dots.bottom() + 2, double(KaraokePreview::Height));
        // Yellow pixels drawn in the box.
        int yellow = 0;
        const QImage& img = preview.image();
        for (int y = std::max(0, int(dots.top())); y < std::min(KaraokePreview::Height, int(dots.bottom()) + 1); ++y)
            for (int x = int(dots.left()); x < int(dots.right()); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Counts pixels with high red and green and low blue inside the dots' rectangle,
                // and more than 20 such pixels shows the dots were actually painted.
                if (c.red() > 200 && c.green() > 200 && c.blue() < 90) ++yellow;
            }
        EXPECT_GT(yellow, 20);
    }
}

}  // namespace

/*
 * Tests the timing editor's key handling, its finish and restart paths and its retiming flow, and
 * separately the layout and drawing of the timing view. The fixture builds a lyrics wizard and a
 * timing editor that share the fake prompts, the settings and a fake player, and points the
 * wizard's hooks at the editor's own methods. Table-driven tests call SetUp again for each case,
 * so every row starts from a fresh wizard, editor and set of fakes. Key presses go through press,
 * which sets the editor's CurrentTime before each key; results are read back from the grid cells,
 * the cursor, the player's seeks and MemoKSC.
 */
#include "lyrics-timer/ui/TimingEditor.h"

#include <QPixmap>
#include <gtest/gtest.h>

#include <vector>

#include "lyrics-timer/core/TimeText.h"
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "platform/base/LegacyCodePage.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

using testing_support::FakeServiceSet;
using Answer = Prompts::Answer;

namespace {

// Positions are in microseconds: 10 * Sec is shown as "00:10.000" in the grid.
constexpr int64_t Sec = 1000000;

// Stands in for the player. resumed reports the playing flag, which the cases set to false to act
// as a paused song; each seek and pause toggle is recorded for the checks.
class FakeTimingPlayer : public TimingPlayer {
public:
    bool playing = true;
    // Kept in call order; the checks read only the last entry, or check that the list is empty.
    std::vector<int64_t> seeks;
    int toggles = 0;
    bool resumed() override { return playing; }
    void seek(int64_t positionUs) override { seeks.push_back(positionUs); }
    void togglePause() override { ++toggles; }
};

struct EditorFixture : ::testing::Test {
    testing_support::TempDir dir;
    FakeServiceSet fakes;
    LyricsSettings settings;
    std::unique_ptr<LyricsWizard> wizard;
    FakeTimingPlayer player;
    std::unique_ptr<TimingEditor> editor;
    int previews = 0;

    // gtest calls this once, and the table loops call it again for each row, so it must reset
    // every fake and rebuild the wizard and editor itself.
    void SetUp() override {
        LegacyCodePage::setSystem(LegacyCodePage::Japanese);
        // Table loops start over with fresh fakes.
        player = FakeTimingPlayer();
        fakes.prompts.shown.clear();
        fakes.prompts.answers.clear();
        fakes.prompts.defaultAnswer.reset();
        previews = 0;
        LyricsWizard::Deps deps;
        deps.prompts = &fakes.prompts;
        deps.dialogs = &fakes.fileDialogs;
        deps.settings = &settings;
        deps.iniPath = dir.file("Options.rxs");
        // Every song probes as 60 seconds long, whatever file it names.
        deps.probeDurationUs = [](const QString&) -> std::optional<int64_t> { return 60 * Sec; };
        wizard = std::make_unique<LyricsWizard>(deps);
        // The editor holds the wizard, player, prompts and settings by reference, so all of them
        // must outlive it; they are fixture members for that reason.
        editor = std::make_unique<TimingEditor>(*wizard, player, fakes.prompts, settings);
        // These hooks let the wizard's page moves run the editor's start and finish checks, so
        // tests can drive the editor through wizard->next() and back().
        wizard->startProcess = [this] { editor->StartProcess(); };
        wizard->checkFinished = [this] { return editor->CheckFinished(); };
        // Counts previews; the retiming test expects exactly one after a line is retimed.
        editor->startPreview = [this] { ++previews; };
    }

    // Mode chosen, lyrics typed, on the timing page.
    void enterTiming(std::uint8_t mode, const QString& lyrics) {
        // Two next() calls are needed to get from the lyrics to the timing page; the asserts stop
        // the test if either one fails.
        wizard->chooseMode(mode);
        wizard->AudioFilename = dir.file("song.mp3");
        wizard->setLyricText(lyrics);
        ASSERT_TRUE(wizard->next());
        ASSERT_TRUE(wizard->next());
        ASSERT_EQ(wizard->page(), LyricsWizard::TimingPage);
    }

    // Each key one second after the one before.
    void press(const std::vector<int>& keys, int64_t start = 10 * Sec) {
        // With the default start, the keys {R, R, R, R} run at 10, 11, 12 and 13 s, which are the
        // times the tables expect.
        int64_t t = start;
        for (int key : keys) {
            editor->CurrentTime = t;
            editor->FormKeyDown(key);
            t += Sec;
        }
    }

    // Column 1 and up hold the stamps of one lyrics row; a cell is empty when nothing was stamped.
    QString time(int col, int row) const { return wizard->Grids.LyricsTimeStr.cell(col, row); }
};

// Short names, so the key sequences in the tables stay readable.
constexpr int L = TimingEditor::Left, U = TimingEditor::Up, R = TimingEditor::Right, D = TimingEditor::Down;

TEST_F(EditorFixture, KeysMoveTheCursorAndStampTheGrids) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        bool playing;
        std::vector<int> keys;
        int line, col;
        std::vector<std::pair<std::pair<int, int>, const char*>> cells;  // (col,row) -> time text
        std::optional<int64_t> lastSeek;
        QString cur;
    };
    // Row 0 has three units and row 1 has two; most karaoke cases count presses against these.
    const QString lyrics = QStringLiteral("あいう\nえお\n");
    const std::vector<Case> cases = {
        {"karaoke: four presses stamp three units and the end", KaraokeMode, true, {R, R, R, R}, 1, 0,
         {{{1, 0}, "00:10.000"}, {{2, 0}, "00:11.000"}, {{3, 0}, "00:12.000"}, {{4, 0}, "00:13.000"}},
         std::nullopt, "えお"},
        {"karaoke: paused keys do nothing", KaraokeMode, false, {R, R, L, U}, 0, 0, {{{1, 0}, ""}}, std::nullopt,
         "あいう"},
        {"karaoke: left on the second unit rewinds the first stamp of row 0", KaraokeMode, true, {R, R, L}, 0, 1,
         {{{1, 0}, "00:05.000"}, {{2, 0}, "00:11.000"}}, 5 * Sec, "あいう"},
        {"karaoke: left at a line start goes to the end of the line above", KaraokeMode, true, {R, R, R, R, L}, 0,
         2, {{{4, 0}, "00:13.000"}}, 6 * Sec, "あいう"},
        {"karaoke: up goes to the line above", KaraokeMode, true, {R, R, R, R, U}, 0, 0,
         {{{1, 0}, "00:05.000"}}, 5 * Sec, "あいう"},
        {"line: each press stamps a line start", LineMode, true, {R, R}, 2, 1,
         {{{1, 0}, "00:10.000"}, {{1, 1}, "00:11.000"}}, std::nullopt, "えお"},
        {"line: left seeks five seconds before the line now sung", LineMode, true, {R, R, L}, 1, 1,
         {{{1, 0}, "00:10.000"}}, 6 * Sec, "あいう"},
        {"line: up at the start stays at 0", LineMode, true, {U, U}, 0, 1, {}, 6 * Sec,
         QStringLiteral("······")},
        {"line: down marks the end of the line", LineMode, true, {R, D}, 1, 1, {{{2, 0}, "00:11.000"}},
         std::nullopt, QStringLiteral("あいう↓")},
        {"line: down twice removes the mark", LineMode, true, {R, D, D}, 1, 1, {{{2, 0}, ""}}, std::nullopt,
         "あいう"},
        {"line: down acts while paused", LineMode, false, {D}, 0, 0, {{{2, 0}, ""}}, std::nullopt,
         QStringLiteral("······")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        enterTiming(c.mode, lyrics);
        // Set only after enterTiming, so the pause state affects the keys and not the entry to the
        // timing page.
        player.playing = c.playing;
        press(c.keys);
        EXPECT_EQ(editor->CurLine, c.line);
        EXPECT_EQ(editor->CurCol, c.col);
        for (const auto& [cell, text] : c.cells) EXPECT_EQ(time(cell.first, cell.second), QString::fromUtf8(text));
        // No expected seek means the keys must not have sought at all.
        if (c.lastSeek) {
            ASSERT_FALSE(player.seeks.empty());
            EXPECT_EQ(player.seeks.back(), *c.lastSeek);
        } else {
            EXPECT_TRUE(player.seeks.empty());
        }
        EXPECT_EQ(editor->view.Cur, c.cur);
    }
}

// Space toggles the pause even while paused and leaves the cursor where it is; a key the editor
// does not handle returns false.
TEST_F(EditorFixture, SpaceOnlyTogglesThePause) {
    enterTiming(KaraokeMode, QStringLiteral("あいう\nえお"));
    player.playing = false;
    EXPECT_TRUE(editor->FormKeyDown(TimingEditor::Space));
    EXPECT_EQ(player.toggles, 1);
    EXPECT_EQ(editor->CurCol, 0);
    EXPECT_FALSE(editor->FormKeyDown('A'));
}

TEST_F(EditorFixture, KaraokeTimingShowsTheHintOnTheLastUnitAndFinishes) {
    enterTiming(KaraokeMode, QStringLiteral("あいう\nえお"));
    press({R, R, R, R, R});  // row 0 done, "d" stamped at 14 s
    EXPECT_FALSE(editor->view.nextIsHint);
    EXPECT_EQ(editor->view.Prev, "あいう");
    // The last unit is stamped at 15 s, so the automatic end becomes 15 + 5 = 20 s, and Next stays
    // disabled until the line's end is pressed.
    press({R}, 15 * Sec);  // "e", the last unit
    EXPECT_TRUE(editor->view.nextIsHint);
    EXPECT_EQ(editor->view.Next, LangMainEnd1);
    EXPECT_EQ(editor->AutoEndTime, 20 * Sec);
    EXPECT_FALSE(editor->nextEnabled());

    // Yes answers the all-finished prompt, which moves the wizard to the save page with NoSave
    // set.
    fakes.prompts.queue(Answer::Yes);
    press({R}, 16 * Sec);  // the end of the last line
    ASSERT_EQ(fakes.prompts.texts(), QStringList{LangDialogAllFinished});
    EXPECT_EQ(wizard->page(), LyricsWizard::SavePage);
    EXPECT_TRUE(wizard->NoSave);
    // Each duration is the gap between neighbouring stamps: 10, 11, 12 and 13 s give 1000 ms per
    // unit.
    EXPECT_EQ(editor->MemoKSC,
              (QStringList{"karaoke.add('00:10.000', '00:13.000', 'あいう', '1000,1000,1000');",
                           "karaoke.add('00:14.000', '00:16.000', 'えお', '1000,1000');"}));
}

// Ending the song completes the last line from CurrentTime at 30 s, seeks back to 0 and moves to
// the save page.
TEST_F(EditorFixture, SongEndFinishesTheLastLine) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::vector<int> keys;
        QString lastLine;
    };
    const std::vector<Case> cases = {
        {"karaoke: the end becomes the last stamp + 5 s", KaraokeMode, {R, R, R, R, R, R},
         "karaoke.add('00:14.000', '00:20.000', 'えお', '1000,5000');"},
        {"line: the end becomes the position", LineMode, {R, R}, "[00:30.000]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        enterTiming(c.mode, QStringLiteral("あいう\nえお"));
        press(c.keys);
        editor->CurrentTime = 30 * Sec;
        editor->songEnded();
        EXPECT_EQ(player.seeks.back(), 0);
        EXPECT_EQ(wizard->page(), LyricsWizard::SavePage);
        ASSERT_FALSE(editor->MemoKSC.isEmpty());
        EXPECT_EQ(editor->MemoKSC.last(), c.lastLine);
    }
}

TEST_F(EditorFixture, DecreasingLineTimesRestartTheTiming) {
    enterTiming(LineMode, QStringLiteral("one\ntwo"));
    fakes.prompts.defaultAnswer = Answer::No;
    editor->CurrentTime = 20 * Sec;
    editor->FormKeyDown(R);
    editor->CurrentTime = 10 * Sec;  // the second line before the first
    editor->FormKeyDown(R);
    editor->CurrentTime = 30 * Sec;
    editor->FormKeyDown(R);
    EXPECT_TRUE(editor->nextEnabled());
    EXPECT_FALSE(wizard->next());
    EXPECT_EQ(wizard->page(), LyricsWizard::TimingPage);
    EXPECT_TRUE(fakes.prompts.texts().contains(LangDialogTimeError));
    EXPECT_EQ(editor->CurLine, 0);
    EXPECT_EQ(player.seeks.back(), 0);
    EXPECT_TRUE(editor->MemoKSC.isEmpty());
}

TEST_F(EditorFixture, RetimingOneLineReturnsToThePreview) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::vector<int> timing;
        int64_t previewAt;
        std::vector<int> retime;
        int64_t retimeStart;
        QStringList script;
    };
    const std::vector<Case> cases = {
        {"karaoke: the second line", KaraokeMode, {R, R, R, R, R, R, R}, 15 * Sec + 500000, {R, R, R}, 40 * Sec,
         {"karaoke.add('00:10.000', '00:13.000', 'あいう', '1000,1000,1000');",
          "karaoke.add('00:40.000', '00:42.000', 'えお', '1000,1000');"}},
        {"line: the first line", LineMode, {R, R, R}, 10 * Sec + 500000, {R, R}, 9 * Sec,
         {"[00:09.000]あいう", "[00:10.000]えお", "[00:12.000]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        enterTiming(c.mode, QStringLiteral("あいう\nえお"));
        // Yes to every prompt, so the first timing finishes and reaches the save page.
        fakes.prompts.defaultAnswer = Answer::Yes;
        press(c.timing);
        ASSERT_EQ(wizard->page(), LyricsWizard::SavePage);
        wizard->back();
        editor->beginModify(c.previewAt);
        EXPECT_TRUE(wizard->Modifing);
        EXPECT_TRUE(editor->MemoKSC.isEmpty());
        EXPECT_EQ(editor->CurCol, 0);
        press(c.retime, c.retimeStart);
        EXPECT_EQ(wizard->page(), LyricsWizard::SavePage);
        EXPECT_EQ(previews, 1);
        EXPECT_EQ(editor->ModifyPointTime, c.retimeStart);
        EXPECT_EQ(editor->MemoKSC, c.script);
    }
}

TEST(TimingViewLayout, TextsStackInTheirPlaces) {
    TimingViewStyle style;
    style.textSize = 30;
    style.sungColor = Qt::green;
    TimingViewTexts texts{QStringLiteral("Prev line"), QStringLiteral("Current line"), QStringLiteral("Next line"),
                          QStringLiteral("Curr")};
    const QSize size(600, 240);
    // At 600x240 with a text size of 30: the current line is centred, the previous and next lines
    // sit 10 px from the top and bottom, and all three start about 26 px from the left.
    const TimingViewLayout l = LayoutTimingView(texts, style, size);
    EXPECT_NEAR(l.cur.center().y(), size.height() / 2.0, 1.0);
    EXPECT_NEAR(l.prev.top(), 10, 1.0);
    EXPECT_LT(l.prev.bottom(), l.cur.top());
    EXPECT_LT(l.cur.bottom(), l.next.top());
    EXPECT_NEAR(l.next.bottom(), size.height() - 10, 1.0);
    // The sung text is a prefix of the current line, so its box starts at the same left edge and
    // is narrower.
    EXPECT_NEAR(l.sung.left(), l.cur.left(), 0.5);
    EXPECT_LT(l.sung.width(), l.cur.width());
    for (const QRectF& r : {l.prev, l.cur, l.next}) EXPECT_NEAR(r.left(), 26, 6);
    EXPECT_GT(l.cur.height(), l.prev.height());

    // The sung part is painted in its colour over the current line.
    QImage bg(size, QImage::Format_RGB32);
    bg.fill(Qt::black);
    QImage view(size, QImage::Format_RGB32);
    DrawTimingView(view, bg, texts, style);
    // Over a black background, enough pure green inside the sung box shows that the sung part was
    // painted in its colour.
    int green = 0;
    for (int y = int(l.sung.top()); y < int(l.sung.bottom()); ++y)
        for (int x = int(l.sung.left()); x < int(l.sung.right()); ++x)
            if (view.pixelColor(x, y) == QColor(Qt::green)) ++green;
    EXPECT_GT(green, 20);
}

// The widget draws when it is shown, not on every change, and still shows
// the latest texts at its latest size: the sung colour covers what the same
// texts drawn afresh at that size cover.
TEST(TimingViewWidget, ShowsTheLatestTextsAtItsSize) {
    TimingViewStyle style;
    style.textSize = 30;
    style.sungColor = Qt::green;
    const TimingViewTexts shortSung{QString(), QStringLiteral("Current line"), QString(), QStringLiteral("C")};
    const TimingViewTexts longSung{QString(), QStringLiteral("Current line"), QString(), QStringLiteral("Current li")};
    auto greenPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == QColor(Qt::green).rgb()) ++n;
        return n;
    };
    struct Case {
        const char* name;
        // With no new texts, the last texts set stay, so the resized row is compared against the
        // long sung text.
        const TimingViewTexts* texts;  // null: the texts stay
        QSize size;
    };
    const Case cases[] = {
        {"first texts", &shortSung, {600, 240}},
        {"new texts", &longSung, {600, 240}},
        {"resized", nullptr, {800, 320}},
        {"texts and size at once", &shortSung, {500, 200}},
    };
    TimingView view;
    view.resize(cases[0].size);
    view.show();
    // Tracks the texts last given to setTexts, so the fresh drawing for each row uses what the
    // widget should show.
    const TimingViewTexts* texts = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.texts) view.setTexts(*(texts = c.texts), style);
        if (view.size() != c.size) view.resize(c.size);
        // grab renders the widget at its current size, so a size change must be drawn by the time
        // of the check.
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), c.size);
        QImage bg(c.size, QImage::Format_RGB32);
        bg.fill(Qt::black);
        QImage fresh(c.size, QImage::Format_RGB32);
        DrawTimingView(fresh, bg, *texts, style);
        EXPECT_GT(greenPixels(fresh), 20);
        EXPECT_EQ(greenPixels(shown), greenPixels(fresh));
        // The widget's own image must equal what it showed, so no stale frame is left after a
        // change of texts or size.
        EXPECT_EQ(view.image(), shown);
    }
}

}  // namespace

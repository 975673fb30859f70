/*
 * Tests SongListModel, which presents a MyRecList of song records as table rows: cell texts, image
 * indexes, hints, font colours, column widths, drag-scroll steps, clicks that open the lyrics
 * editor or delete a song after a yes/no question, and drops that reorder rows. The model is built
 * over the fixture's list and sees later changes to it. It reports through callbacks that the
 * fixture replaces with counters and a recorder, while FakePrompts queues answers and records each
 * question shown. Tests fill the list with addSong before asking the model anything.
 */
#include "slideshow/project/SongListModel.h"

#include "slideshow/project/Language.h"
#include "tests/support/FakeServices.h"

#include <gtest/gtest.h>

namespace {

using Answer = Prompts::Answer;

// Appends a song record whose Id is Musics followed by the count after appending, so the first row
// gets Musics1; ColumnTexts shows that a record with another Id gets no texts. The original and
// current file names start out equal, under /music/.
PMyRec addSong(MyRecList& list, const QString& title, const QString& format = QStringLiteral("mp3 (MPEG Audio)"),
               int64_t duration = 0, const QString& lyrics = QString()) {
    PMyRec rec = list.append();
    rec->ValueType = vtButton;
    rec->Text = title;
    rec->ImageIndex = 1;
    rec->Id = QStringLiteral("Musics%1").arg(list.count());
    rec->OriginalImageFileName = QStringLiteral("/music/") + title;
    rec->ImageFileName = rec->OriginalImageFileName;
    rec->MusicFormat = format;
    rec->MusicDuration = duration;
    rec->LrcFileName = lyrics;
    return rec;
}

// Spells the list as the first character of each title, so "ab" means a, then b.
QString order(const MyRecList& list) {
    QString names;
    for (int i = 0; i < list.count(); ++i) names += list.at(i)->Text.left(1);
    return names;
}

class SongListModelTest : public testing::Test {
protected:
    // songs is declared before model, so it is constructed first and already exists when the model
    // is built over it.
    SongListModelTest() : model(songs) {
        // Each callback only counts or records, so tests can check how often the model reported a
        // change, a status refresh or a lyrics request.
        model.setModified = [this] { ++modified; };
        model.updateStatus = [this] { ++statusUpdates; };
        model.editLyrics = [this](PMyRec rec) { lyricsFor.push_back(rec); };
    }

    MyRecList songs;
    SongListModel model;
    int modified = 0;
    int statusUpdates = 0;
    std::vector<PMyRec> lyricsFor;
    testing_support::FakePrompts prompts;
};

}  // namespace

TEST_F(SongListModelTest, ColumnTexts) {
    // Durations are in microseconds: 75000000 is 75 s, shown as 00:01:15, and 3723000000 is 3723
    // s, or 1 h 2 min 3 s, shown as 01:02:03.
    addSong(songs, QStringLiteral("first.mp3"), QStringLiteral("mp3 (MPEG Audio Layer 3)"), 75000000,
            QStringLiteral("/music/lyrics/first.lrc"));
    addSong(songs, QStringLiteral("二曲目.flac"), QStringLiteral("flac"), 3723000000LL);
    PMyRec stray = addSong(songs, QStringLiteral("stray.wav"), QStringLiteral("pcm_s16le (PCM)"), 1000000);
    stray->Id = QStringLiteral("Pictrues3");  // not a song record: no texts

    struct Case {
        int row, column;
        const char16_t* expected;
    };
    // Titles get a 1-based row number. The format column keeps the text before "(" in upper case,
    // trailing space included. The lyrics file column shows only the file name.
    const Case cases[] = {
        {0, SongListModel::ColTitle, u"1.first.mp3"},
        {0, SongListModel::ColFormat, u"MP3 "},
        {0, SongListModel::ColDuration, u"00:01:15"},
        {0, SongListModel::ColLyricsFile, u"first.lrc"},
        {0, SongListModel::ColLyricsCommand, u"歌詞を設定"},
        {0, SongListModel::ColDelete, u""},
        {1, SongListModel::ColTitle, u"2.二曲目.flac"},
        {1, SongListModel::ColFormat, u""},  // no "(" in the format
        {1, SongListModel::ColDuration, u"01:02:03"},
        {1, SongListModel::ColLyricsFile, u""},
        {1, SongListModel::ColLyricsCommand, u"歌詞を追加"},
        {2, SongListModel::ColTitle, u""},
        {2, SongListModel::ColLyricsCommand, u""},
        {3, SongListModel::ColTitle, u""},  // past the end
        {0, 6, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        EXPECT_EQ(model.text(c.row, c.column), QString::fromUtf16(c.expected));
    }
}

TEST_F(SongListModelTest, ImagesHintsAndColours) {
    addSong(songs, QStringLiteral("with.mp3"), QString(), 0, QStringLiteral("/l/with.ksc"));
    addSong(songs, QStringLiteral("without.mp3"));

    // The title image is the record's ImageIndex. The lyrics command icon is 16 with a lyrics file
    // and 15 without, and the delete icon is 17. Other columns, and rows past the end, give -1.
    EXPECT_EQ(model.imageIndex(0, SongListModel::ColTitle), 1);
    EXPECT_EQ(model.imageIndex(0, SongListModel::ColLyricsCommand), 16);
    EXPECT_EQ(model.imageIndex(1, SongListModel::ColLyricsCommand), 15);
    EXPECT_EQ(model.imageIndex(1, SongListModel::ColDelete), 17);
    EXPECT_EQ(model.imageIndex(1, SongListModel::ColDuration), -1);
    EXPECT_EQ(model.imageIndex(5, SongListModel::ColTitle), -1);

    EXPECT_EQ(model.hint(0, SongListModel::ColLyricsCommand), QStringLiteral("歌詞を設定"));
    EXPECT_EQ(model.hint(1, SongListModel::ColLyricsCommand),
              QStringLiteral("音楽と対応の歌詞ファイルを追加し詳細設定を行なってください"));
    EXPECT_EQ(model.hint(1, SongListModel::ColDelete), QStringLiteral("音楽ファイルを削除"));
    // Columns 0 to 3 all share the drag hint.
    for (int column : {0, 1, 2, 3}) EXPECT_EQ(model.hint(0, column), LangListDrapHint);

    struct Case {
        int row;
        bool active;
        int32_t colour;
    };
    // Only the lyrics command column has a colour, and it depends both on whether the row has
    // lyrics and on whether the list is active.
    for (const Case c : {Case{0, true, 0x000080}, Case{0, false, 0x800080}, Case{1, true, 0xFF00FF},
                         Case{1, false, 0xFF0000}}) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " active " << c.active);
        EXPECT_EQ(model.fontColour(c.row, SongListModel::ColLyricsCommand, c.active), std::optional<int32_t>(c.colour));
        for (int other : {0, 1, 2, 3, 5}) EXPECT_FALSE(model.fontColour(c.row, other, c.active).has_value());
    }
}

TEST_F(SongListModelTest, LyricsColumnFillsTheRestWithinItsLimits) {
    const std::array<int, 6> widths{190, 65, 70, 999, 90, 25};
    // The lyrics file column takes what the other five leave: 723 − 190 − 65 − 70 − 90 − 25 = 283,
    // with the 999 given for itself ignored. With 300 the rest would be −140, so it is raised to
    // 50.
    EXPECT_EQ(SongListModel::lyricsFileColumnWidth(723, widths), 723 - 190 - 65 - 70 - 90 - 25);
    EXPECT_EQ(SongListModel::lyricsFileColumnWidth(300, widths), 50);      // never below its minimum
    EXPECT_EQ(SongListModel::lyricsFileColumnWidth(20000, widths), 5000);  // nor above its maximum

    // Each column has its own bounds: title 100 to 500, format at most 150, lyrics command at
    // least 86, delete at most 25.
    EXPECT_EQ(SongListModel::clampColumnWidth(SongListModel::ColTitle, 40), 100);
    EXPECT_EQ(SongListModel::clampColumnWidth(SongListModel::ColTitle, 800), 500);
    EXPECT_EQ(SongListModel::clampColumnWidth(SongListModel::ColFormat, 200), 150);
    EXPECT_EQ(SongListModel::clampColumnWidth(SongListModel::ColLyricsCommand, 60), 86);
    EXPECT_EQ(SongListModel::clampColumnWidth(SongListModel::ColDelete, 60), 25);
}

TEST_F(SongListModelTest, LyricsLabelOpensTheLyricsCommand) {
    addSong(songs, QStringLiteral("a.mp3"));
    PMyRec b = addSong(songs, QStringLiteral("b.mp3"));
    using H = SongListModel::HitPart;
    using R = SongListModel::ClickResult;
    // A label click in the lyrics command column passes that row's record to editLyrics and does
    // not mark the project modified.
    EXPECT_EQ(model.nodeClick(1, SongListModel::ColLyricsCommand, H::Label, prompts), R::LyricsCommand);
    EXPECT_EQ(lyricsFor, std::vector<PMyRec>{b});
    // Only the label counts, and only in its column.
    EXPECT_EQ(model.nodeClick(1, SongListModel::ColLyricsCommand, H::Icon, prompts), R::None);
    EXPECT_EQ(model.nodeClick(1, SongListModel::ColTitle, H::Label, prompts), R::None);
    EXPECT_EQ(model.nodeClick(7, SongListModel::ColLyricsCommand, H::Label, prompts), R::None);
    EXPECT_EQ(lyricsFor.size(), 1u);
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(modified, 0);
}

TEST_F(SongListModelTest, DeleteIconAsksThenDeletesAndMarksTheProject) {
    addSong(songs, QStringLiteral("a.mp3"));
    addSong(songs, QStringLiteral("b.mp3"));
    songs.at(1)->ImageFileName = QStringLiteral("/music/sub/b-edit.mp3");
    using H = SongListModel::HitPart;
    using R = SongListModel::ClickResult;

    // The queued No keeps the song. The question names the file in ImageFileName, not the title or
    // the original file name.
    prompts.queue(Answer::No);
    EXPECT_EQ(model.nodeClick(1, SongListModel::ColDelete, H::Icon, prompts), R::KeptAfterQuestion);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("b-edit.mp3 音楽ファイルを削除してもよろしいですか？"));
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Confirmation);
    EXPECT_EQ(prompts.shown[0].buttons, Prompts::Buttons::YesNo);
    EXPECT_EQ(order(songs), QStringLiteral("ab"));
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(statusUpdates, 0);

    std::vector<int> removedRows;
    // Set only now, so the earlier No can show no removal; it receives the row of the removed
    // record.
    model.rowAboutToBeRemoved = [&](int row) { removedRows.push_back(row); };
    prompts.queue(Answer::Yes);
    EXPECT_EQ(model.nodeClick(1, SongListModel::ColDelete, H::Icon, prompts), R::Deleted);
    EXPECT_EQ(order(songs), QStringLiteral("a"));
    EXPECT_EQ(removedRows, std::vector<int>{1});
    EXPECT_EQ(modified, 1);  // a removed song is a change to save
    EXPECT_EQ(statusUpdates, 1);

    // Elsewhere in the row nothing is asked.
    EXPECT_EQ(model.nodeClick(0, SongListModel::ColDelete, H::Label, prompts), R::None);
    EXPECT_EQ(model.nodeClick(0, SongListModel::ColTitle, H::Icon, prompts), R::None);
    // Still two questions: the last two clicks asked nothing.
    EXPECT_EQ(prompts.shown.size(), 2u);
}

TEST_F(SongListModelTest, DeleteWhenTheListChangedDuringTheQuestion) {
    addSong(songs, QStringLiteral("a.mp3"));
    addSong(songs, QStringLiteral("b.mp3"));
    addSong(songs, QStringLiteral("c.mp3"));
    // The list is reordered while the question is open: the asked-for song goes.
    struct ReorderingPrompts : testing_support::FakePrompts {
        MyRecList* list = nullptr;
        Answer show(const QString& text, Icon icon, Buttons buttons) override {
            // Moves c to the front while the question is open, so row 2 now holds b. c is still
            // the one removed, which shows the model deletes the record it asked about, not
            // whatever sits at that row afterwards.
            list->move(2, 0);
            return FakePrompts::show(text, icon, buttons);
        }
    } reordering;
    reordering.list = &songs;
    EXPECT_EQ(model.nodeClick(2, SongListModel::ColDelete, SongListModel::HitPart::Icon, reordering),
              SongListModel::ClickResult::Deleted);
    EXPECT_EQ(order(songs), QStringLiteral("ab"));
}

TEST_F(SongListModelTest, DragScrollZones) {
    struct Case {
        int x, y, height, step;
    };
    const Case cases[] = {
        // A list 60 pixels high, or lower.
        {100, 57, 60, 1}, {100, 56, 60, 0}, {447, 47, 60, 1}, {446, 47, 60, 0},  // down
        {100, 1, 60, -1}, {100, 2, 60, 0},  {447, 15, 60, -1}, {446, 15, 60, 0}, // up
        {447, 30, 60, 0}, {100, 57, 40, 1}, {447, 47, 40, 1},
        // A taller list scrolls down only along its bottom edge.
        {100, 57, 200, 0}, {447, 47, 200, 0}, {100, 197, 200, 1}, {100, 196, 200, 0},
        {447, 187, 200, 1}, {446, 187, 200, 0}, {100, 1, 200, -1}, {447, 15, 200, -1}, {447, 16, 200, 0},
    };
    // The cases show the zones. The list scrolls down from y = height − 3, or from height − 13
    // when x is 447 or more. It scrolls up at y ≤ 1, or y ≤ 15 when x is 447 or more. For a height
    // of 200, y 197 and the point (447, 187) scroll down, while y 196 does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " in " << c.height);
        EXPECT_EQ(SongListModel::dragScrollStep(c.x, c.y, c.height), c.step);
    }
}

TEST_F(SongListModelTest, DroppingSongsKeepsTheirOrder) {
    for (const char* name : {"a", "b", "c", "d", "e"}) addSong(songs, QString::fromLatin1(name));
    // Rows 0 and 1 are dropped on row 3 (d) and land after it in their original order, so abcde
    // becomes cdabe, with one modified report.
    EXPECT_TRUE(model.dragDrop({0, 1}, 3, DropMode::OnNode, true));
    EXPECT_EQ(order(songs), QStringLiteral("cdabe"));
    EXPECT_EQ(modified, 1);
    // Titles number the new positions.
    EXPECT_EQ(model.text(2, SongListModel::ColTitle), QStringLiteral("3.a"));
}

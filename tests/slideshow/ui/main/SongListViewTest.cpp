/*
 * Builds six songs, a to f, in a MyRecList and wraps them in a SongListModel whose callbacks count
 * modifications, status updates and lyrics requests, and report whether an export is running. A
 * SongListView is shown over the model, with FakePrompts answering its questions. Each test sends
 * synthetic mouse, drag and context-menu events straight to the view's viewport. It then checks
 * the list order through order(), the model's cell texts, the view's signals and the callback
 * counters. The last test checks ListPopupMenu alone, apart from the fixture.
 */
#include "slideshow/ui/main/SongListView.h"

#include "platform/ui/Skin.h"
#include "tests/support/FakeServices.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

using HitPart = SongListModel::HitPart;

class SongListViewTest : public testing::Test {
protected:
    // Each Id is "Musics" plus the count just after appending, so a to f get Musics1 to Musics6;
    // the drag test uses these ids to put the list back in order. A duration of 61000000 is
    // expected to show as 00:01:01.
    void SetUp() override {
        for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
            PMyRec rec = songs.append();
            rec->Text = QString::fromLatin1(name) + QStringLiteral(".mp3");
            rec->Id = QStringLiteral("Musics%1").arg(songs.count());
            rec->ImageIndex = 1;
            rec->ImageFileName = QStringLiteral("/music/") + rec->Text;
            rec->MusicFormat = QStringLiteral("mp3 (MPEG)");
            rec->MusicDuration = 61000000;
        }
        // Only b has a lyrics file, so the lyrics column is filled in row 1 alone.
        songs.at(1)->LrcFileName = QStringLiteral("/music/b.lrc");
        model.setModified = [this] { ++modified; };
        model.updateStatus = [this] { ++statusUpdates; };
        model.converting = [this] { return converting; };
        model.editLyrics = [this](PMyRec rec) { lyricsFor.push_back(rec); };
        view = std::make_unique<SongListView>(model, prompts);
        view->resize(727, 250);  // every row in sight: drags do not scroll
        view->show();
        QCoreApplication::processEvents();
    }

    // Joins the first letter of each song's Text, which gives "abcdef" before any change.
    QString order() const {
        QString names;
        for (int i = 0; i < songs.count(); ++i) names += songs.at(i)->Text.left(1);
        return names;
    }
    QModelIndex cell(int row, int column) const { return view->itemModel()->index(row, column); }

    // The press reports the button both as the one that changed and as the one held; the release
    // reports none held. No move event comes before the press.
    void click(const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* vp = view->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, pos, vp->mapToGlobal(pos), button, button, Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, vp->mapToGlobal(pos), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(vp, &release);
    }

    // A drag from this list (or with foreign data) moved to pos and dropped
    // there. Returns whether the list accepted the move.
    bool dragAndDrop(const QPoint& pos, bool own = true) {
        // An own drag carries DragFormat with the view's address as decimal text. A foreign one
        // carries only a file URL.
        QMimeData data;
        if (own)
            data.setData(SongListView::DragFormat, QByteArray::number(quintptr(view.get())));
        else
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/z.mp3"))});
        QWidget* vp = view->viewport();
        QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        // The drop is sent only if the view accepted the move, so a refused drag never reaches the
        // drop handler. Whether the enter event was accepted is not checked here.
        if (!move.isAccepted()) return false;
        QDropEvent drop(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &drop);
        return true;
    }

    // Points inside a row: near its top edge, its middle, near its bottom edge.
    QPoint above(int row) const { return view->visualRect(cell(row, 0)).topLeft() + QPoint(20, 1); }
    QPoint onto(int row) const { return view->visualRect(cell(row, 0)).center(); }
    // QRect::bottom is top + height - 1, so subtracting 1 gives the second-lowest pixel row inside
    // the row.
    QPoint below(int row) const { return view->visualRect(cell(row, 0)).bottomLeft() + QPoint(20, -1); }

    MyRecList songs;
    // Members are built in declaration order, so the model is made over an already built list.
    SongListModel model{songs};
    testing_support::FakePrompts prompts;
    // Members are destroyed in reverse order, so the view goes first, before the model, prompts
    // and songs it refers to.
    std::unique_ptr<SongListView> view;
    int modified = 0;
    int statusUpdates = 0;
    bool converting = false;
    std::vector<PMyRec> lyricsFor;
};

}  // namespace

// Covers the cell texts, the icons and the row height, then how the columns share the width as the
// view's size, scroll bar and style change.
TEST_F(SongListViewTest, ShowsTheColumnsAndFillsTheWidth) {
    view->setCaptions({QStringLiteral("Music File"), QStringLiteral("Format"), QStringLiteral("Duration"),
                       QStringLiteral("Lyrics File"), QStringLiteral("操作"), QString()});
    QAbstractItemModel* m = view->model();
    EXPECT_EQ(m->rowCount(), 6);
    EXPECT_EQ(m->columnCount(), 6);
    EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("操作"));
    // The first column puts a 1-based row number before the name: row 1 shows "2.b.mp3".
    EXPECT_EQ(m->data(cell(1, 0)).toString(), QStringLiteral("2.b.mp3"));
    // Here the format "mp3 (MPEG)" is expected as "MP3 ".
    EXPECT_EQ(m->data(cell(1, 1)).toString(), QStringLiteral("MP3 "));
    EXPECT_EQ(m->data(cell(1, 2)).toString(), QStringLiteral("00:01:01"));
    // Only the file name of LrcFileName is shown, without its folder.
    EXPECT_EQ(m->data(cell(1, 3)).toString(), QStringLiteral("b.lrc"));
    EXPECT_EQ(m->data(cell(0, 4)).toString(), QStringLiteral("歌詞を追加"));
    EXPECT_EQ(m->data(cell(0, 5), Qt::ToolTipRole).toString(), QStringLiteral("音楽ファイルを削除"));
    EXPECT_FALSE(m->data(cell(0, 5), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(view->visualRect(cell(0, 0)).height(), SongListModel::NodeHeight);

    // The lyrics column ends where the rows end: no gap beside the last
    // column and no sideways scrolling, whether the vertical scroll bar is
    // there or not, in the plain style and under the program's skin (whose
    // scroll bar and frame are narrower). The test's main puts the style back.
    QHeaderView* head = view->header();
    QScrollBar* bar = view->verticalScrollBar();
    const auto expectFilled = [&](const char* what) {
        SCOPED_TRACE(what);
        QCoreApplication::processEvents();
        // length() is the total of the section sizes, so equality means the last column ends
        // exactly at the viewport's right edge.
        EXPECT_EQ(head->length(), view->viewport()->width());
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    };
    // The skin applied in the second pass stays on for the rest of this test.
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "under the skin" : "plain style");
        if (skinned) {
            ASSERT_TRUE(Skin::apply(*qApp, Skin::sheetPath(QStringLiteral("sorvel"))));
        }
        // At 727x250 all six rows fit and there is no scroll bar; at 780x120 they do not fit and
        // the bar appears.
        view->resize(727, 250);
        expectFilled("every row in sight");
        EXPECT_FALSE(bar->isVisible());
        view->resize(780, 120);
        expectFilled("with the scroll bar");
        EXPECT_TRUE(bar->isVisible());
        view->resize(727, 250);
        expectFilled("the scroll bar gone again");
    }

    // A column resized by the user stays within its limits; the lyrics column follows.
    view->resize(780, 120);
    // Asking for 60 leaves column 0 at 100, and asking 200 of column 4 leaves it at 90; column 1
    // keeps the 120 it was given.
    head->resizeSection(0, 60);
    EXPECT_EQ(head->sectionSize(0), 100);
    head->resizeSection(4, 200);
    EXPECT_EQ(head->sectionSize(4), 90);
    head->resizeSection(1, 120);
    EXPECT_EQ(head->sectionSize(1), 120);
    expectFilled("after the user's resizing");
}

// The prompt text starts with the clicked row's file name, "c.mp3".
TEST_F(SongListViewTest, DeleteIconAsksAndRemovesTheSong) {
    const QRect icon = view->partRect(cell(2, SongListModel::ColDelete), HitPart::Icon);
    ASSERT_FALSE(icon.isEmpty());
    // hitPart maps the centre of the icon's rectangle back to the Icon part of that cell.
    EXPECT_EQ(view->hitPart(cell(2, SongListModel::ColDelete), icon.center()), HitPart::Icon);

    // With the answer No the question is shown but nothing is removed.
    prompts.queue(Prompts::Answer::No);
    click(icon.center());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("c.mp3 音楽ファイルを削除してもよろしいですか？"));
    EXPECT_EQ(order(), QStringLiteral("abcdef"));

    // With Yes, c goes and the rows are renumbered, so row 2 now shows "3.d.mp3".
    prompts.queue(Prompts::Answer::Yes);
    click(icon.center());
    EXPECT_EQ(order(), QStringLiteral("abdef"));
    EXPECT_EQ(view->model()->rowCount(), 5);
    EXPECT_EQ(view->model()->data(cell(2, 0)).toString(), QStringLiteral("3.d.mp3"));
    // Each counter is 1: only the removal counted, not the question answered No.
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(statusUpdates, 1);

    // Beside the icon nothing is asked.
    const QRect row = view->visualRect(cell(0, SongListModel::ColTitle));
    // The point lies two pixels inside the right end of row 0's title cell, outside the delete
    // column, so the prompt count stays at 2.
    click(row.center() + QPoint(row.width() / 2 - 2, 0));
    EXPECT_EQ(prompts.shown.size(), 2u);
}

// In the lyrics command cell, the label and the icon are separate parts that do not overlap. Only
// a left click on the label passes that row's record to editLyrics.
TEST_F(SongListViewTest, LyricsLabelRunsTheLyricsCommand) {
    const QModelIndex command = cell(3, SongListModel::ColLyricsCommand);
    const QRect label = view->partRect(command, HitPart::Label);
    const QRect icon = view->partRect(command, HitPart::Icon);
    ASSERT_FALSE(label.isEmpty());
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_FALSE(label.intersects(icon));

    click(icon.center());
    EXPECT_TRUE(lyricsFor.empty());
    click(label.center());
    EXPECT_EQ(lyricsFor, std::vector<PMyRec>{songs.at(3)});
    // The right button opens no lyrics.
    click(label.center(), Qt::RightButton);
    EXPECT_EQ(lyricsFor.size(), 1u);
    EXPECT_TRUE(prompts.shown.empty());
}

// Above puts the selection before the target, and Below puts it after. Onto puts it before a
// target higher up and after a target further down. For example, {1} onto 3 moves b after d,
// giving "acdbef". Several songs keep their relative order: {0, 2} onto 3 gives "bdacef".
TEST_F(SongListViewTest, DragAndDropMovesTheSelectedSongs) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        int target;
        enum { Above, Onto, Below } where;
        const char* expected;
    };
    const Case cases[] = {
        {"above a song higher up", {3}, 1, Case::Above, "adbcef"},
        {"below a song higher up", {3}, 1, Case::Below, "abdcef"},
        {"onto the song above", {2}, 1, Case::Onto, "acbdef"},
        {"onto a song further down", {1}, 3, Case::Onto, "acdbef"},
        {"several below a song, in their order", {0, 1, 2}, 3, Case::Below, "dabcef"},
        {"several onto a song further down, in their order", {0, 2}, 3, Case::Onto, "bdacef"},
        {"several above a song, in their order", {3, 5}, 0, Case::Above, "dfabce"},
    };
    // For each case, the song with Id Musics<i+1> is moved back to position i first, which
    // restores a to f.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to a-f.
        for (int i = 0; i < songs.count(); ++i)
            for (int j = 0; j < songs.count(); ++j)
                if (songs.at(j)->Id == QStringLiteral("Musics%1").arg(i + 1)) songs.move(j, i);
        // The list was reordered directly, so the view is told to rebuild its rows before the new
        // case selects and drops.
        view->listChanged();
        view->verticalScrollBar()->setValue(0);
        view->selectRows(c.selected);
        const QPoint pos = c.where == Case::Above ? above(c.target) : c.where == Case::Below ? below(c.target)
                                                                                              : onto(c.target);
        modified = 0;
        int moved = 0;
        // The connection is removed after the drop, so each case counts only its own orderChanged.
        const auto connection = QObject::connect(view.get(), &SongListView::orderChanged, [&] { ++moved; });
        ASSERT_TRUE(dragAndDrop(pos));
        QObject::disconnect(connection);
        EXPECT_EQ(order(), QString::fromLatin1(c.expected));
        EXPECT_EQ(modified, 1);
        EXPECT_EQ(moved, 1);
        // The moved songs stay selected at their new places.
        std::vector<int> stillSelected;
        for (int row : view->selectedRows()) stillSelected.push_back(row);
        // With a to f restored before each case, song index s has the letter 'a' + s. Each row
        // still selected must hold one of the letters that was selected.
        ASSERT_EQ(stillSelected.size(), c.selected.size());
        for (int row : stillSelected) {
            const QString name = songs.at(row)->Text.left(1);
            bool wasSelected = false;
            for (int s : c.selected) wasSelected |= QString(QChar(u'a' + s)) == name;
            EXPECT_TRUE(wasSelected) << name.toStdString();
        }
    }
}

// A drag carrying only a URL is refused. While converting reports true, even a drag from this list
// is refused, and modified stays 0.
TEST_F(SongListViewTest, RefusesForeignDragsAndDragsDuringAnExport) {
    view->selectRows({0});
    EXPECT_FALSE(dragAndDrop(onto(3), false));
    EXPECT_EQ(order(), QStringLiteral("abcdef"));

    converting = true;
    EXPECT_FALSE(dragAndDrop(onto(3)));
    EXPECT_EQ(order(), QStringLiteral("abcdef"));
    EXPECT_EQ(modified, 0);
}

TEST_F(SongListViewTest, DraggingNearTheEdgesScrollsALine) {
    // Only about three of the six rows fit, so the bar has room to scroll at least two steps,
    // which the ASSERT below requires.
    view->resize(727, 100);  // about three of six rows in sight
    QCoreApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1);
    QMimeData data;
    data.setData(SongListView::DragFormat, QByteArray::number(quintptr(view.get())));
    const auto moveTo = [&](QPoint pos) {
        QDragMoveEvent move(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    };
    bar->setValue(0);
    QDragEnterEvent enter(QPoint(100, 30), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    const int h = view->viewport()->height();
    ASSERT_LE(h, 80);
    // bottom is at least 60, so the test's points land 3 and 13 pixels above it.
    const int bottom = std::max(h, 60);
    // Each move inside an edge band shifts the bar by exactly one step, 0 to 1 to 2 going down and
    // back to 0 going up. A move in the middle, at y = 30, shifts nothing.
    moveTo(QPoint(100, 30));
    EXPECT_EQ(bar->value(), 0);
    moveTo(QPoint(100, bottom - 3));
    EXPECT_EQ(bar->value(), 1);
    moveTo(QPoint(500, bottom - 13));
    EXPECT_EQ(bar->value(), 2);
    moveTo(QPoint(500, 10));
    EXPECT_EQ(bar->value(), 1);
    moveTo(QPoint(100, 1));
    EXPECT_EQ(bar->value(), 0);
    // The leave event ends the drag that began with the enter event.
    QDragLeaveEvent leave;
    QApplication::sendEvent(view->viewport(), &leave);
}

// Selection follows the songs, not the row numbers. b moves from row 1 to 2 because z is put
// first. e stays at row 4: +1 for z and -1 for the removed c.
TEST_F(SongListViewTest, KeepsTheSelectionWhenTheListChanges) {
    view->selectRows({1, 4});
    PMyRec added = songs.append();
    added->Id = QStringLiteral("Musics99");
    added->Text = QStringLiteral("z.mp3");
    songs.move(songs.count() - 1, 0);  // the new song comes first
    // After z is moved to the front, the order is z a b c d e f, so index 3 is c.
    songs.remove(3);                   // "c" goes
    view->listChanged();
    EXPECT_EQ(view->model()->rowCount(), 6);
    EXPECT_EQ(view->selectedRows(), (std::vector<int>{2, 4}));  // b and e
    // Numbering follows the new order, so z in row 0 shows "1.z.mp3".
    EXPECT_EQ(view->model()->data(cell(0, 0)).toString(), QStringLiteral("1.z.mp3"));
}

// A right press emits popupPrepare and a left one does not. A move with no button held emits
// pointerMoved. A context-menu event emits popupRequested with its global position.
TEST_F(SongListViewTest, PointerAndPopupSignals) {
    int prepare = 0;
    int moved = 0;
    QList<QPoint> popup;
    QObject::connect(view.get(), &SongListView::popupPrepare, [&] { ++prepare; });
    QObject::connect(view.get(), &SongListView::pointerMoved, [&] { ++moved; });
    QObject::connect(view.get(), &SongListView::popupRequested, [&](const QPoint& at) { popup << at; });
    click(onto(1), Qt::RightButton);
    EXPECT_EQ(prepare, 1);
    click(onto(1), Qt::LeftButton);
    EXPECT_EQ(prepare, 1);

    QMouseEvent move(QEvent::MouseMove, onto(2), view->viewport()->mapToGlobal(onto(2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(moved, 1);

    QContextMenuEvent menu(QContextMenuEvent::Mouse, onto(1), view->viewport()->mapToGlobal(onto(1)));
    QApplication::sendEvent(view->viewport(), &menu);
    ASSERT_EQ(popup.size(), 1);
    EXPECT_EQ(popup[0], view->viewport()->mapToGlobal(onto(1)));
}

// The items run their commands through the window's command table (see the
// real window's tests); here they only follow their twins' captions.
TEST(ListPopupMenuTest, FollowsTheStatesAndTheTwinsCaptions) {
    QWidget owner;
    ListPopupMenu popup(&owner);
    QAction twin(QStringLiteral("Remove selected music"));
    int runs = 0;
    QObject::connect(&twin, &QAction::triggered, [&] { ++runs; });
    // After bind the item's caption follows every change of the twin's text. Triggering the item
    // does not trigger the twin, as runs staying 0 shows.
    ListPopupMenu::bind(popup.popupRemoveSelectedAudio, &twin);
    EXPECT_EQ(popup.popupRemoveSelectedAudio->text(), twin.text());
    twin.setText(QStringLiteral("Remove"));
    EXPECT_EQ(popup.popupRemoveSelectedAudio->text(), QStringLiteral("Remove"));
    // Not a second connection: the table runs the command once.
    popup.popupRemoveSelectedAudio->trigger();
    EXPECT_EQ(runs, 0);

    // From the song list the audio items show and the picture items are hidden; from the thumbnail
    // window with these arguments it is the reverse.
    popup.apply(UpdatePopupMenuInList(PopupSender::SongList, false, false, -1, 0));
    EXPECT_TRUE(popup.popupAddaudioFiles->isVisible());
    EXPECT_TRUE(popup.popupAddaudioFiles->isEnabled());
    EXPECT_FALSE(popup.popupAddimage->isVisible());
    EXPECT_FALSE(popup.popupOpenFileLocation->isEnabled());
    EXPECT_TRUE(popup.popUpmenuLRC->isVisible());
    EXPECT_FALSE(popup.popupMenuEdit->isVisible());

    popup.apply(UpdatePopupMenuInList(PopupSender::ThumbnailWindow, true, false, 2, 0));
    EXPECT_FALSE(popup.popupAddaudioFiles->isVisible());
    EXPECT_TRUE(popup.popupAddimage->isVisible());
    EXPECT_TRUE(popup.popupOpenFileLocation->isEnabled());
    EXPECT_FALSE(popup.popUpmenuLRC->isVisible());

    // With these arguments, remove-audio is hidden and remove-image is shown.
    popup.apply(UpdatePopupMenu(0, 3, false));
    EXPECT_FALSE(popup.popupRemoveSelectedAudio->isVisible());
    EXPECT_TRUE(popup.popupRemoveSelectedImage->isVisible());
    // With these arguments, clear-images is enabled and clear-audios is disabled.
    popup.apply(ClearingItemsState(3, 0, false));
    EXPECT_TRUE(popup.popupClearAllImages->isEnabled());
    EXPECT_FALSE(popup.popupClearAllAudios->isEnabled());
}

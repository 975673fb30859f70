/*
 * Checks the thumbnail grid, TfrmImageList. Files are loaded in batches by its loader, whose
 * thumbnail maker the tests replace so no disk is read. MainWindowSide answers the grid's signals
 * by keeping its own record list in step: it adds records when a batch ends, and it removes and
 * moves them when asked. Mouse and wheel events are sent straight to the grid's panel through
 * small helpers. Each batch is awaited by spinning the event loop until isLoading turns false.
 */
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QStyle>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using testing_support::FakeClock;
using testing_support::FakePrompts;

namespace {

// The main window's side of a batch: list items made when a batch ends, and
// list items removed and moved as the window asks.
struct MainWindowSide {
    // completions and lastFrom record each addImagesToList signal; moves, edits and popups record
    // the other signals in order.
    MyRecList pictures;
    MyRecList songs;
    ItemIdCounters ids;
    FakeClock clock;
    // random takes the clock, which is declared before it and so is built first.
    TemplateRandom random{clock};
    bool modified = false;
    int completions = 0;
    int lastFrom = -1;
    std::vector<std::pair<int, int>> moves;
    std::vector<int> edits;
    std::vector<int> popups;

    // A finished batch is turned into records by AddImagesToList, which writes into this side's
    // lists, counters and modified flag. Removal and moves apply the grid's indexes to the picture
    // list as they come.
    void attach(TfrmImageList& list) {
        QObject::connect(&list, &TfrmImageList::addImagesToList,
                         [this](const QStringList& files, const QStringList& sizes, bool clips, int from) {
                             ++completions;
                             lastFrom = from;
                             AddingTarget t{&pictures, &songs, &ids, &random, 0, &modified};
                             AddImagesToList(files, sizes, clips, from, t);
                         });
        QObject::connect(&list, &TfrmImageList::removeListItem, [this](int k) { pictures.remove(k); });
        QObject::connect(&list, &TfrmImageList::moveListItem, [this](int s, int t) {
            moves.emplace_back(s, t);
            pictures.move(s, t);
        });
        QObject::connect(&list, &TfrmImageList::editImage, [this](int k) { edits.push_back(k); });
        QObject::connect(&list, &TfrmImageList::preparePopupMenu, [this](int k) { popups.push_back(k); });
    }
};

// Blocks in the event loop until the batch ends, then runs one more pass for events posted as it
// ended.
void waitForBatch(TfrmImageList& list) {
    while (list.isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// Files "f<i>" get a picture whose red is 10 x i, without touching the disk.
ThumbnailResult fakeMaker(const QString& file, bool) {
    // The number after the first character picks the picture: "f3" gives red 30 and size text
    // "103*103". The bool argument is ignored.
    ThumbnailResult r;
    const int i = file.mid(1).toInt();
    r.picture = QImage(96, 96, QImage::Format_RGB32);
    r.picture.fill(QColor(10 * i, 100, 100));
    r.sizeText = QStringLiteral("%1*%1").arg(100 + i);
    return r;
}

QStringList names(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("f%1").arg(i);
    return out;
}

// Added to the 404-pixel width so that the panel itself, beside the scroll bar, is 404 wide.
int scrollBarWidth(const TfrmImageList& list) {
    return list.scrollBox()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list.scrollBox());
}

void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A press or double click carries its button. A release or plain move carries none, and a move
    // given a real button is a drag with that button held.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  type == QEvent::MouseMove && button != Qt::NoButton ? Qt::MouseButtons(button) : buttons, mods);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The move comes first so that the thumbnail under the pointer is selected before the press
    // acts on it.
    mouse(w, QEvent::MouseMove, pos, Qt::NoButton, mods);
    mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, mods);
    mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, mods);
}

// A list of n fake thumbnails, loaded, in a window with four columns.
class LoadedList : public ::testing::Test {
protected:
    // The maker is set before ShowImage so the batch uses it. The side is attached first so it
    // receives the batch's records, and the load asserts one record per file.
    void load(int n, int height = 260) {
        list.loader().setMaker(fakeMaker);
        side.attach(list);
        list.resize(404 + scrollBarWidth(list), height);
        list.show();
        ASSERT_TRUE(list.ShowImage(names(n)));
        waitForBatch(list);
        ASSERT_EQ(side.pictures.count(), n);
    }
    // The centre of a 96x96 fake thumbnail; its red is 10 times the file's number.
    QRgb centre(int i) const { return list.items().at(i).picture.pixel(48, 48); }

    FakePrompts prompts;
    // prompts is declared before list, so it exists when the list is built with it.
    TfrmImageList list{prompts};
    MainWindowSide side;
};

}  // namespace

TEST(ImageListBatch, TenPicturesAndACorruptOneLandAtTheirPlaces) {
    testing_support::TempDir dir;
    struct Picture {
        QSize size;
        const char* format;
    };
    // Eleven files in three formats, sizes both wide and tall, and an empty entry at index 5 that
    // becomes an unreadable file.
    const Picture pictures[] = {{{4000, 3000}, "jpeg"}, {{640, 480}, "png"}, {{480, 640}, "jpeg"},
                                {{300, 200}, "bmp"},   {{1920, 1080}, "jpeg"}, {{0, 0}, nullptr},
                                {{200, 300}, "png"},   {{50, 40}, "png"},    {{1000, 1000}, "jpeg"},
                                {{2500, 1200}, "png"}, {{96, 96}, "bmp"}};
    QStringList files;
    std::vector<QColor> colours;
    for (int i = 0; i < 11; ++i) {
        const Picture& p = pictures[i];
        if (!p.format) {
            // A placeholder colour keeps colours aligned with files for the corrupt entry.
            files << dir.write(QStringLiteral("corrupt.jpg"), QByteArray("\xFF\xD8\xFF\xE0 broken", 12));
            colours.emplace_back();
            continue;
        }
        QImage img(p.size, QImage::Format_RGB32);
        // Each picture gets its own hue, i * 30, so a thumbnail at the wrong place shows the wrong
        // colour.
        const QColor c = QColor::fromHsv(i * 30, 200, 220);
        img.fill(c);
        files << dir.file(QStringLiteral("p%1.%2").arg(i).arg(QLatin1String(p.format)));
        ASSERT_TRUE(img.save(files.last(), p.format)) << i;
        colours.push_back(c);
    }

    FakePrompts prompts;
    TfrmImageList list(prompts);
    MainWindowSide side;
    side.attach(list);
    int progress = 0;
    QObject::connect(&list, &TfrmImageList::loadingProgress, [&](int finished) {
        EXPECT_GT(finished, progress) << "the finished run only grows";
        progress = finished;
    });
    QStringList status;
    QObject::connect(&list, &TfrmImageList::statusText, [&](const QString& s) { status << s; });
    list.resize(500, 400);

    // While the batch runs, the panel takes no input and a second ShowImage is refused.
    ASSERT_TRUE(list.ShowImage(files));
    EXPECT_FALSE(list.panel()->isEnabled()) << "no input on the grid while it loads";
    EXPECT_FALSE(list.ShowImage(files)) << "a second batch waits for the first";
    waitForBatch(list);

    // One batch gives one completion, starting at index 0. Progress climbs to 11, and only one
    // error prompt names the corrupt file.
    EXPECT_EQ(side.completions, 1);
    EXPECT_EQ(side.lastFrom, 0);
    EXPECT_EQ(progress, 11);
    EXPECT_TRUE(list.panel()->isEnabled());
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status[0], QStringLiteral("ファイルを読み込んでいます(全部 11 個)..."));
    EXPECT_EQ(status[1], LangThumbLoaded);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].text.startsWith(files[5])) << prompts.shown[0].text.toStdString();
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Error);

    ASSERT_EQ(list.ImageTotalCount(), 11);
    ASSERT_EQ(side.pictures.count(), 11);
    // The records keep the files' order. The corrupt one has no picture and width 0, and every
    // other thumbnail's centre is within 12 of its fill colour in each channel.
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const PMyRec rec = side.pictures.at(i);
        EXPECT_EQ(rec->ImageFileName, files[i]);
        if (i == 5) {
            EXPECT_TRUE(list.items().at(i).picture.isNull());
            EXPECT_EQ(rec->ImageSizeW, 0);
            continue;
        }
        EXPECT_EQ(rec->ImageSizeW, pictures[i].size.width());
        EXPECT_EQ(rec->ImageSizeH, pictures[i].size.height());
        const QRgb c = list.items().at(i).picture.pixel(48, 48);
        EXPECT_NEAR(qRed(c), colours[i].red(), 12);
        EXPECT_NEAR(qGreen(c), colours[i].green(), 12);
        EXPECT_NEAR(qBlue(c), colours[i].blue(), 12);
    }
    // Size texts read width*height.
    EXPECT_EQ(list.SizeList().at(0), QStringLiteral("4000*3000"));

    // The main window then drops what failed, thumbnail and list item together.
    list.ClearBadVideo();
    ASSERT_EQ(list.ImageTotalCount(), 10);
    ASSERT_EQ(side.pictures.count(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(side.pictures.at(i)->ImageFileName, list.ImageFileList().at(i));
        EXPECT_NE(list.ImageFileList().at(i), files[5]);
    }
}

TEST(ImageListBatch, ClearOrRemovalDuringABatchDropsItsStaleResults) {
    struct Case {
        const char* name;
        bool clear;  // else remove thumbnail 1 while it loads
    };
    // Clear empties the grid while a batch runs; remove takes out one of its thumbnails.
    for (const Case& c : {Case{"clear", true}, Case{"remove", false}}) {
        SCOPED_TRACE(c.name);
        FakePrompts prompts;
        TfrmImageList list(prompts);
        MainWindowSide side;
        side.attach(list);
        list.resize(500, 300);
        // Two pictures already in the list.
        list.loader().setMaker(fakeMaker);
        ASSERT_TRUE(list.ShowImage({"f1", "f2"}));
        waitForBatch(list);
        ASSERT_EQ(side.pictures.count(), 2);

        // A batch whose workers wait until the test lets them go.
        auto gate = std::make_shared<QSemaphore>(0);
        list.loader().setMaker([gate](const QString& f, bool clip) {
            gate->acquire();
            return fakeMaker(f, clip);
        });
        ASSERT_TRUE(list.ShowImage({"f3", "f4", "f5"}));
        int removedItems = 0;
        // Connected after the first batch, so only removals during the gated batch are counted.
        QObject::connect(&list, &TfrmImageList::removeListItem, [&](int) { ++removedItems; });
        if (c.clear) {
            // The side's list is cleared by hand, as the main window would do it.
            list.Clear();
            side.pictures.clear();
        } else {
            // Grid index 3 is "f4", after "f1", "f2" and "f3".
            ASSERT_TRUE(list.RemoveThumbnail(3));  // "f4", not in the list yet
        }
        gate->release(3);
        waitForBatch(list);

        // The gated batch still ends and reports once, giving two completions in all.
        EXPECT_EQ(side.completions, 2);
        EXPECT_EQ(removedItems, 0) << "a thumbnail without a list item removes none";
        if (c.clear) {
            EXPECT_EQ(list.ImageTotalCount(), 0);
            EXPECT_EQ(side.pictures.count(), 0);
        } else {
            // The batch's records start after the two earlier ones, so "f5" lands at 3, and its
            // thumbnail has red 10 * 5 = 50.
            EXPECT_EQ(side.lastFrom, 2);
            EXPECT_EQ(list.ImageFileList(), (QStringList{"f1", "f2", "f3", "f5"}));
            ASSERT_EQ(side.pictures.count(), 4);
            EXPECT_EQ(side.pictures.at(3)->ImageFileName, QStringLiteral("f5"));
            EXPECT_EQ(qRed(list.items().at(3).picture.pixel(1, 1)), 50) << "f5's picture at f5's place";
        }
    }
}

TEST_F(LoadedList, GridGeometryAndAtLeastOneColumn) {
    // Four columns of nine give three rows and a 304-high panel; one column gives 904. From these
    // two, each row is 100 high plus a fixed 4.
    load(9, 200);
    EXPECT_EQ(list.panel()->width(), 404);
    EXPECT_EQ(list.panel()->height(), 304);
    list.resize(30, 200);
    EXPECT_EQ(list.panel()->height(), 904) << "one column of nine";
    list.resize(404 + scrollBarWidth(list), 700);
    // When the rows need less height, the panel takes the scroll box's inner height, 699 here.
    EXPECT_EQ(list.panel()->height(), 699) << "the panel fills a taller scroll box";
}

TEST_F(LoadedList, DraggingMovesTheThumbnailAndTheListItem) {
    load(6);
    const QRgb first = centre(0);
    QWidget* panel = list.panel();
    // Held 10, 56 inside its square (below the icons), dropped with its top-left at (210, 10).
    mouse(panel, QEvent::MouseMove, {14, 60}, Qt::NoButton);
    mouse(panel, QEvent::MouseButtonPress, {14, 60});
    mouse(panel, QEvent::MouseMove, {120, 66}, Qt::LeftButton);
    mouse(panel, QEvent::MouseMove, {220, 66}, Qt::LeftButton);
    // While dragging, the insertion point is already 2.
    EXPECT_EQ(list.ImageInsertedID, 2);
    mouse(panel, QEvent::MouseButtonRelease, {220, 66});

    // The release makes one move, from 0 to 2. The grid order, the centre colour and the records
    // all follow it, and the moved thumbnail ends highlighted with nothing selected.
    EXPECT_EQ(side.moves, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(list.ImageFileList(), (QStringList{"f1", "f2", "f0", "f3", "f4", "f5"}));
    EXPECT_EQ(centre(2), first);
    EXPECT_EQ(side.pictures.at(2)->ImageFileName, QStringLiteral("f0"));
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{2}));
    EXPECT_EQ(list.ImageSelectedID, -1);

    // A click without moving moves nothing.
    click(panel, {150, 150});
    EXPECT_EQ(side.moves.size(), 1u);
}

TEST_F(LoadedList, ClicksWithShiftAndCtrlHighlight) {
    load(8);
    QWidget* panel = list.panel();
    // A point inside thumbnail i of a four-column grid, below its icons.
    const auto at = [](int i) { return ThumbnailGeometry::thumbnailPos(i, 4) + QPoint(48, 60); };
    click(panel, at(1));
    // Shift highlights the whole run 1 to 6; Ctrl then takes 3 out; a plain click keeps only 0.
    click(panel, at(6), Qt::ShiftModifier);
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{1, 2, 3, 4, 5, 6}));
    click(panel, at(3), Qt::ControlModifier);
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{1, 2, 4, 5, 6}));
    click(panel, at(0));
    EXPECT_EQ(list.highlightedIndexes(), (QList<int>{0}));
    // A press on empty panel clears the highlight and asks for a popup with -1; a right press on
    // thumbnail 5 asks with 5.
    mouse(panel, QEvent::MouseButtonPress, {390, 230});  // empty panel
    EXPECT_TRUE(list.highlightedIndexes().isEmpty());
    EXPECT_EQ(side.popups.back(), -1);
    mouse(panel, QEvent::MouseMove, at(5), Qt::NoButton);
    mouse(panel, QEvent::MouseButtonPress, at(5), Qt::RightButton);
    EXPECT_EQ(side.popups.back(), 5);
}

TEST_F(LoadedList, EditAndRemoveIconsActOnTheSelectedThumbnailOnly) {
    load(3);
    QWidget* panel = list.panel();
    // The edit icon sits at (14, 10) and the remove icon at (83, 10) inside thumbnail 1.
    const QPoint editIcon = ThumbnailGeometry::thumbnailPos(1, 4) + QPoint(14, 10);
    const QPoint removeIcon = ThumbnailGeometry::thumbnailPos(1, 4) + QPoint(83, 10);

    // The pointer left for the song list: nothing is selected any more.
    mouse(panel, QEvent::MouseMove, editIcon, Qt::NoButton);
    // With the selection cleared after hovering, presses on both icons do nothing: no edit, no
    // prompt, three thumbnails.
    list.ImageSelectedID = -1;
    mouse(panel, QEvent::MouseButtonPress, editIcon);
    mouse(panel, QEvent::MouseButtonRelease, editIcon);
    mouse(panel, QEvent::MouseButtonPress, removeIcon);
    mouse(panel, QEvent::MouseButtonRelease, removeIcon);
    EXPECT_TRUE(side.edits.empty());
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(list.ImageTotalCount(), 3);

    click(panel, editIcon);
    EXPECT_EQ(side.edits, (std::vector<int>{1}));
    // A double click on another thumbnail edits that one as well.
    mouse(panel, QEvent::MouseButtonDblClick, ThumbnailGeometry::thumbnailPos(2, 4) + QPoint(40, 60));
    EXPECT_EQ(side.edits, (std::vector<int>{1, 2}));

    // No keeps the thumbnail; Yes removes it from the grid and the records. The second prompt's
    // text is LangConfirmRemoveImage.
    prompts.queue(Prompts::Answer::No);
    click(panel, removeIcon);
    EXPECT_EQ(list.ImageTotalCount(), 3);
    prompts.queue(Prompts::Answer::Yes);
    click(panel, removeIcon);
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].text, LangConfirmRemoveImage);
    EXPECT_EQ(list.ImageFileList(), (QStringList{"f0", "f2"}));
    EXPECT_EQ(side.pictures.count(), 2);
    EXPECT_EQ(side.pictures.at(1)->ImageFileName, QStringLiteral("f2"));

    // Removing down to nothing leaves an empty grid and an empty list.
    ASSERT_TRUE(list.RemoveThumbnail(0));
    ASSERT_TRUE(list.RemoveThumbnail(0));
    // Removing from an empty grid returns false.
    EXPECT_FALSE(list.RemoveThumbnail(0));
    EXPECT_EQ(list.ImageTotalCount(), 0);
    EXPECT_EQ(side.pictures.count(), 0);
}

TEST_F(LoadedList, WheelAndDragScrollTheGrid) {
    load(40, 250);
    QScrollBar* bar = list.scrollBox()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    QWidget* panel = list.panel();
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(50, 50), QPointF(panel->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &e);
    };
    // A notch moves the desktop's lines of a third of a row, at most a page.
    const int notch = std::min(QApplication::wheelScrollLines() * 33, bar->pageStep());
    // Two notches down scroll 2 * notch, clamped at the maximum. Three notches up clamp at 0.
    wheel(-120);
    wheel(-120);
    EXPECT_EQ(bar->value(), std::min(2 * notch, bar->maximum()));
    wheel(120);
    wheel(120);
    wheel(120);
    EXPECT_EQ(bar->value(), 0);

    // Dragging a thumbnail towards the foot of the visible area scrolls down.
    const int height = list.scrollBox()->viewport()->height();
    mouse(panel, QEvent::MouseMove, {50, 50}, Qt::NoButton);
    mouse(panel, QEvent::MouseButtonPress, {50, 50});
    // The held point is 50 into its square. Moving 50 pixels further down takes the bar from 1 to
    // 21, so the scroll grows with how far the pointer goes.
    mouse(panel, QEvent::MouseMove, {50, height - 100 + 46 + 10}, Qt::LeftButton);
    EXPECT_EQ(bar->value(), 1);
    mouse(panel, QEvent::MouseMove, {50, height - 100 + 46 + 60}, Qt::LeftButton);
    EXPECT_EQ(bar->value(), 21);
    mouse(panel, QEvent::MouseButtonRelease, {50, height - 100 + 46 + 60});
}

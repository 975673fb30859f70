// The placement of windows under a window manager, which frames a window
// only after the program has placed it: a window placed above the screen
// ends with its title bar on the screen, and one the user has put partly off
// the screen is left there.
#include "platform/ui/WindowPlacement.h"
#include "tests/windows/WindowGeometry.h"

#include <QDialog>
#include <QMessageBox>

#include <cstdlib>

namespace {

using namespace window_geometry;

class PlacementOnDesktop : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DESKTOP();
        WindowPlacement::install(*qApp);
        area = screenArea();
    }

    QRect area;
};

TEST_F(PlacementOnDesktop, AWindowPlacedAboveTheScreenShowsItsTitleBar) {
    const struct Case {
        const char* name;
        bool ownerShown;
    } cases[] = {
        // Nothing tells the frame in advance: placed again once it is framed.
        {"alone", false},
        // The owner's frame tells what the dialog's will be.
        {"over its owner", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog's owner, unless shown like the main window of a program
        // that asks a question before it shows.
        QWidget owner;
        owner.resize(400, 300);
        if (c.ownerShown) {
            owner.show();
            expectInside(&owner, area, QStringLiteral("owner"));
        }
        QDialog dialog(&owner);
        dialog.resize(500, 300);
        dialog.move(area.center().x() - 250, area.top() - 60);
        dialog.show();
        // Its content settles once it shows, before the window manager has
        // framed it (a resize takes the position given for the client area).
        dialog.resize(520, 300);
        EXPECT_TRUE(waitFor([&] { return !WindowPlacement::settling(&dialog); }));
        expectInside(&dialog, area, QStringLiteral("dialog"));
        EXPECT_EQ(frameOf(&dialog).top(), area.top());
    }
}

// A dialog shown over a framed owner is placed once: the frame of its owner
// tells what its own will be, so the place it is given when it shows, before
// the window manager has framed it, already keeps the whole frame on the
// screen, and the dialog does not jump once it is framed.
TEST_F(PlacementOnDesktop, ADialogOverAFramedOwnerIsPlacedOnceWhenItShows) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    expectInside(&owner, area, QStringLiteral("owner"));
    const struct Case {
        const char* name;
        QPoint at;  // asked for the dialog, whose client area is 500 x 300
    } cases[] = {
        {"above the screen", {area.center().x() - 250, area.top() - 60}},
        {"past the bottom right corner", {area.right() - 100, area.bottom() - 100}},
        {"past the left edge", {area.left() - 30, area.center().y() - 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog(&owner);
        dialog.resize(500, 300);
        dialog.move(c.at);
        dialog.show();
        const QRect shown = dialog.geometry();
        EXPECT_TRUE(waitFor([&] { return frameOf(&dialog).isValid() && !WindowPlacement::settling(&dialog); }));
        expectInside(&dialog, area, QStringLiteral("dialog"));
        EXPECT_EQ(dialog.geometry(), shown) << "moved from " << describe(shown) << " to " << describe(dialog.geometry());
    }
}

// A dialog the user drags half off the screen as soon as it is framed stays
// there: the placement still watching it corrects only what its own requests
// sent before the framing do.
TEST_F(PlacementOnDesktop, ADialogDraggedRightAfterItIsFramedStaysWhereTheUserPutIt) {
    QDialog dialog;
    dialog.resize(400, 300);
    dialog.move(area.topLeft() + QPoint(100, 100));
    dialog.show();
    // Framed, and the program knows the frame the window manager has made.
    ASSERT_TRUE(waitFor([&] {
        return frameOf(&dialog).isValid() && dialog.frameGeometry() != dialog.geometry() &&
               frameOf(&dialog) == dialog.frameGeometry();
    }));
    ASSERT_TRUE(WindowPlacement::settling(&dialog));

    desktop()->moveFrame(dialog.winId(), QPoint(area.right() - 200, area.top() + 100));
    ASSERT_TRUE(waitFor([&] { return !WindowPlacement::settling(&dialog); }));
    EXPECT_EQ(frameOf(&dialog).topLeft(), QPoint(area.right() - 200, area.top() + 100)) << describe(frameOf(&dialog));
}

// Where the user has put a window stays its place when the window comes back
// from being minimised, even partly off the screen.
TEST_F(PlacementOnDesktop, AWindowRestoredFromMinimisedStaysWhereTheUserPutIt) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    expectInside(&window, area, QStringLiteral("window"));
    ASSERT_TRUE(waitFor([&] { return !WindowPlacement::settling(&window); }));

    // Dragged half past the right edge of the screen.
    desktop()->moveFrame(window.winId(), QPoint(area.right() - 200, area.top() + 100));
    ASSERT_TRUE(waitFor([&] { return frameOf(&window).left() == area.right() - 200; })) << describe(frameOf(&window));
    const QRect put = frameOf(&window);

    window.showMinimized();
    ASSERT_TRUE(waitFor([&] { return !frameOf(&window).isValid(); }));
    window.showNormal();
    ASSERT_TRUE(waitFor([&] { return frameOf(&window).isValid() && window.isActiveWindow(); }));
    settle();
    EXPECT_EQ(frameOf(&window), put) << describe(frameOf(&window));
    // As the program takes it, once the server's word of the restored frame
    // has reached it (on a busy machine that comes a moment later).
    EXPECT_TRUE(waitFor([&] { return window.frameGeometry() == put; })) << describe(window.frameGeometry());
}

}  // namespace

namespace {

// A message box over its owner is centred on it frame to frame once the window
// manager has framed it: its own borders, not those of the owner (whose bottom
// border is thicker) that stood for them when it showed.
TEST_F(PlacementOnDesktop, AMessageBoxSitsInTheMiddleOfItsOwnerOnceFramed) {
    QWidget owner;
    owner.resize(900, 620);
    owner.show();
    expectInside(&owner, area, QStringLiteral("owner"));
    ASSERT_TRUE(waitFor([&] { return !WindowPlacement::settling(&owner); }));
    for (const QString& text : {QStringLiteral("入力ファイルに音声ストリームがありません！"),
                                QStringLiteral("次のファイルを音楽として読み込めません：\n\n/tmp/fake.mp3\n\n"
                                               "音楽や動画のファイルではありません。")}) {
        SCOPED_TRACE(text.toStdString());
        QMessageBox box(QMessageBox::Warning, QStringLiteral("title"), text, QMessageBox::Ok, &owner);
        QPoint off;
        QTimer::singleShot(0, &box, [&] {
            if (waitFor([&] { return frameOf(&box).isValid() && !WindowPlacement::settling(&box); }))
                off = frameOf(&box).center() - frameOf(&owner).center();
            else
                off = QPoint(1000, 1000);
            box.accept();
        });
        box.exec();
        // QRect::center() rounds down: one pixel either way for frames of odd and even sizes.
        EXPECT_LE(std::abs(off.x()), 1) << off.x() << "," << off.y();
        EXPECT_LE(std::abs(off.y()), 1) << off.x() << "," << off.y();
    }
}

}  // namespace

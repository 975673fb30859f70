#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, FitInsidePutsTheFrameInsideTheArea) {
    const QRect area(0, 0, 1280, 720);
    const struct Case {
        const char* name;
        QRect frame;
        QSize minimum;
        QRect expected;
    } cases[] = {
        {"inside stays", QRect(100, 50, 600, 400), QSize(), QRect(100, 50, 600, 400)},
        // Centred on a smaller owner at the top left corner: the title bar was above the screen.
        {"above and left", QRect(-20, -35, 662, 648), QSize(), QRect(0, 0, 662, 648)},
        {"below and right", QRect(1000, 600, 400, 300), QSize(), QRect(880, 420, 400, 300)},
        {"taller than the area shrinks", QRect(10, -30, 500, 900), QSize(200, 200), QRect(10, 0, 500, 720)},
        // A window that cannot shrink keeps its title bar and left edge on the screen.
        {"fixed and too large", QRect(-50, -50, 1400, 800), QSize(1400, 800), QRect(0, 0, 1400, 800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::fitInside(c.frame, area, c.minimum), c.expected);
    }
    // An area on a second screen right of the first.
    EXPECT_EQ(WindowPlacement::fitInside(QRect(1200, -10, 300, 200), QRect(1280, 0, 1366, 768), QSize()),
              QRect(1280, 0, 300, 200));
}

// Installed, the filter moves a window that is shown above the screen into it.
TEST(WindowPlacement, AWindowShownAboveTheScreenIsMovedInside) {
    WindowPlacement::install(*qApp);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    dialog.resize(300, 200);
    dialog.move(available.left() - 40, available.top() - 35);
    dialog.show();
    EXPECT_TRUE(available.contains(dialog.frameGeometry()));
    EXPECT_EQ(dialog.size(), QSize(300, 200));
}

// A window that grows while it is up, past the screen's edge, is moved back inside at its new size.
TEST(WindowPlacement, AWindowThatGrowsPastTheEdgeIsMovedBack) {
    WindowPlacement::install(*qApp);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    dialog.resize(300, 200);
    dialog.move(available.right() - 310, available.bottom() - 210);
    dialog.show();
    ASSERT_TRUE(available.contains(dialog.frameGeometry()));
    dialog.resize(500, 400);
    EXPECT_TRUE(available.contains(dialog.frameGeometry()));
    EXPECT_EQ(dialog.size(), QSize(500, 400));
}

// A box sizes itself to its text as it shows, after the placement centred it:
// a long text that it wraps makes it narrower. It is centred on its owner at
// the size it shows with, whatever the length of its text.
TEST(WindowPlacement, AMessageBoxIsCentredOnItsOwnerAtTheSizeItShowsWith) {
    WindowPlacement::install(*qApp);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.resize(700, 500);
    owner.move(available.topLeft() + QPoint(20, 20));
    owner.show();
    const struct Case {
        const char* name;
        QString text;
    } cases[] = {
        {"short", QStringLiteral("Saved.")},
        {"wrapped", QStringLiteral("The new times of the line are out of order with the lines before and after it "
                                   "and were not kept. The other lines keep their times: time this line again.")
                        .repeated(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox box(QMessageBox::Critical, QStringLiteral("title"), c.text, QMessageBox::Ok, &owner);
        QPoint centre;
        QTimer::singleShot(0, &box, [&] {
            centre = box.frameGeometry().center();
            box.accept();
        });
        box.exec();
        EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 2)
            << centre.x() << "," << centre.y() << " on an owner centred at " << owner.frameGeometry().center().x()
            << "," << owner.frameGeometry().center().y();
    }
}

}  // namespace

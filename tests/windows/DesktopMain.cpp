#include "tests/support/UnansweredBoxes.h"
#include "tests/support/XDesktop.h"
#include "tests/windows/WindowGeometry.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace window_geometry {

testing_support::XDesktop* theDesktop = nullptr;

testing_support::XDesktop* desktop() { return theDesktop; }

}  // namespace window_geometry

// The program runs on an X server of its own with a window manager, whose
// screen has the size given as --screen=WxH (1280x720 without it).
int main(int argc, char** argv) {
    QSize size(1280, 720);
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--screen=", 9) == 0) {
            const QList<QByteArray> parts = QByteArray(argv[i] + 9).split('x');
            if (parts.size() == 2) size = QSize(parts[0].toInt(), parts[1].toInt());
        }
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    }
    std::unique_ptr<testing_support::XDesktop> desktop;
    if (!listing) desktop = std::make_unique<testing_support::XDesktop>(size);
    window_geometry::theDesktop = desktop.get();
    if (desktop && desktop->serverStarted()) {
        qputenv("DISPLAY", desktop->display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // the tests skip, saying why
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        const testing_support::UnansweredBoxWatch boxWatch;
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    window_geometry::theDesktop = nullptr;
    return status;
}

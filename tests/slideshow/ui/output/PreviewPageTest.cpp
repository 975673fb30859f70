/*
 * Tests PreviewPage, which shows encoder frames on a page of a tab control owned by the progress
 * window. The page gets the control through a callback and the time through a clock callback in
 * microseconds, so tests can drop the window and move time by hand. It makes its page on the first
 * frame, copies each shown frame, and shows at most one frame per kPreviewInterval. paintFrame's
 * result tells the caller whether to keep sending frames.
 */
#include "slideshow/ui/output/PreviewPage.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A frame buffer of one colour, as the encoder hands it over (borrowed).
struct Picture {
    // One QRgb per pixel, all of the given colour.
    Picture(int w, int h, QRgb colour) : width(w), height(h), pixels(size_t(w) * h, colour) {}
    // Passes the pixel pointer, width * 4 (four bytes per QRgb pixel), width and height. The view
    // borrows the vector, which a test later overwrites.
    encoder::FrameView view() { return {reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height}; }
    int width, height;
    std::vector<QRgb> pixels;
};

class PreviewPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(700, 400);
        pageControl = new QTabWidget(window.get());
        pageControl->setGeometry(0, 0, 640, 360);
        pageControl->tabBar()->hide();
        pageControl->hide();  // the progress window keeps it hidden until a frame comes
        window->show();
        page = std::make_unique<PreviewPage>([this]() -> QTabWidget* { return pageControl; }, nullptr, QString(),
                                             [this] { return now; });
    }

    std::unique_ptr<QWidget> window;
    // A QPointer, so tests can see the control freed with the window.
    QPointer<QTabWidget> pageControl;
    std::unique_ptr<PreviewPage> page;
    // The clock value the page reads, in microseconds; tests add to it to pass the preview
    // interval.
    int64_t now = 1000000;
};

TEST(PreviewPageGeometry, FrameIsFittedIntoThePageKeepingItsAspect) {
    struct Case {
        const char* name;
        QSize frame, page;
        QRect expected;
    };
    // The frame is scaled to fit and centred. For 1920x800 into 640x360 the scale is 1/3, so the
    // height 266.7 rounds to 267 and y = (360 - 267) / 2 = 46.5 truncates to 46. For 960x720 the
    // height is 360, the width 480, and x = (640 - 480) / 2 = 80.
    const Case cases[] = {
        {"16:9 fills the page", {1280, 720}, {640, 360}, {0, 0, 640, 360}},
        {"wider than 16:9: full width, centred vertically", {1920, 800}, {640, 360}, {0, 46, 640, 267}},
        {"4:3: full height, centred horizontally", {960, 720}, {640, 360}, {80, 0, 480, 360}},
        // 202.5 rounds to the even 202.
        {"portrait", {720, 1280}, {640, 360}, {219, 0, 202, 360}},
        // 4.5 rounds to the even 4; (3 - 4) / 2 truncates to 0.
        {"half rounds to even", {3, 2}, {3, 3}, {0, 0, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreviewPage::imageRect(c.frame, c.page), c.expected);
    }
}

TEST_F(PreviewPageTest, FirstFrameMakesTheBlackPageAndShowsTheLatestFrameOnly) {
    // No page exists before the first frame.
    EXPECT_EQ(page->tabSheet(), nullptr);
    Picture red(1920, 800, qRgb(255, 0, 0));
    ASSERT_TRUE(page->paintFrame(red.view(), 1, 40000));

    ASSERT_NE(page->tabSheet(), nullptr);
    EXPECT_TRUE(pageControl->isVisible());
    EXPECT_EQ(pageControl->count(), 1);
    EXPECT_EQ(pageControl->currentWidget(), page->tabSheet());
    ASSERT_NE(page->image(), nullptr);
    const QSize sheet = page->tabSheet()->size();
    EXPECT_GT(sheet.width(), 600) << "laid out by the control, not left at a default size";
    EXPECT_EQ(page->image()->geometry(), PreviewPage::imageRect({1920, 800}, sheet));
    EXPECT_EQ(page->image()->frame().size(), QSize(1920, 800));
    EXPECT_EQ(page->image()->frame().pixel(5, 5), qRgb(255, 0, 0));

    // The encoder reuses its buffer: the page keeps its own copy.
    red.pixels.assign(red.pixels.size(), qRgb(0, 0, 0));
    EXPECT_EQ(page->image()->frame().pixel(5, 5), qRgb(255, 0, 0));

    // Moving the clock by a full interval lets the next frame be shown.
    now += PreviewPage::kPreviewInterval;
    Picture blue(960, 720, qRgb(0, 0, 255));
    ASSERT_TRUE(page->paintFrame(blue.view(), 7, 280000));
    EXPECT_EQ(pageControl->count(), 1) << "one page for the whole job";
    EXPECT_EQ(page->image()->frame().size(), QSize(960, 720));
    EXPECT_EQ(page->image()->frame().pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(page->image()->geometry(), PreviewPage::imageRect({960, 720}, sheet));
    EXPECT_EQ(page->frameNumber(), 7);
    EXPECT_EQ(page->pts(), 280000);
}

TEST_F(PreviewPageTest, FramesCloserThanTheIntervalAreNotShown) {
    struct Step {
        int64_t advance;  // microseconds since the previous frame
        QRgb colour;
        QRgb shown;  // what the page shows afterwards
    };
    const QRgb a = qRgb(10, 0, 0), b = qRgb(20, 0, 0), c = qRgb(30, 0, 0), d = qRgb(40, 0, 0);
    // The interval counts from the last frame shown, not the last received. After a, 40000 + 59999
    // is 99999, so c is skipped, and 1 µs more shows d. Skipped frames still return true.
    const Step steps[] = {
        {0, a, a},
        {40000, b, a},   // 0.04 s after the shown one
        {59999, c, a},   // still 1 µs short of 0.1 s
        {1, d, d},       // exactly 0.1 s
        {99999, a, d},
        {100000, b, b},
    };
    int64_t number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "frame " << number);
        now += step.advance;
        Picture picture(64, 36, step.colour);
        EXPECT_TRUE(page->paintFrame(picture.view(), number++, 0));
        ASSERT_NE(page->image(), nullptr);
        EXPECT_EQ(page->image()->frame().pixel(0, 0), step.shown);
    }
}

TEST_F(PreviewPageTest, ClosingReleasesThePageAndEndsThePreview) {
    Picture picture(64, 36, qRgb(1, 2, 3));
    ASSERT_TRUE(page->paintFrame(picture.view(), 0, 0));
    QPointer<QWidget> sheet = page->tabSheet();
    page->close();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(pageControl->count(), 0);
    EXPECT_FALSE(pageControl->isVisible()) << "no pages left: the control is hidden again";

    // Time moves well past the interval, so a false result comes from the close and not from the
    // interval.
    now += 10 * PreviewPage::kPreviewInterval;
    EXPECT_FALSE(page->paintFrame(picture.view(), 1, 0));
    EXPECT_EQ(pageControl->count(), 0) << "no painting after close";
}

TEST_F(PreviewPageTest, WindowGoneBeforeOrAfterTheFirstFrame) {
    Picture picture(64, 36, qRgb(1, 2, 3));
    ASSERT_TRUE(page->paintFrame(picture.view(), 0, 0));
    window.reset();  // the progress window closes and is freed with the page in it
    ASSERT_TRUE(pageControl.isNull());

    now += PreviewPage::kPreviewInterval;
    EXPECT_FALSE(page->paintFrame(picture.view(), 1, 0)) << "the encoder is told to stop the preview";
    EXPECT_EQ(page->tabSheet(), nullptr);
    page.reset();  // releasing after the window has gone

    // A previewer whose window never came shows nothing and keeps asking.
    PreviewPage noWindow([]() -> QTabWidget* { return nullptr; });
    // With no control nothing is shown, yet paintFrame returns true, so frames keep coming.
    EXPECT_TRUE(noWindow.paintFrame(picture.view(), 0, 0));
    EXPECT_EQ(noWindow.tabSheet(), nullptr);
}

TEST_F(PreviewPageTest, FrameFromAWorkerIsPaintedOnTheGuiThread) {
    Picture picture(64, 36, qRgb(9, 8, 7));
    std::atomic<bool> done{false};
    bool open = false;
    std::thread worker([&] {
        open = page->paintFrame(picture.view(), 3, 120000);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(open);
    ASSERT_NE(page->image(), nullptr);
    // The image widget belongs to the GUI thread, though the frame came from the worker.
    EXPECT_EQ(page->image()->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(page->image()->frame().pixel(0, 0), qRgb(9, 8, 7));
}

}  // namespace

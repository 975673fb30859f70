// The files the windows open from beside the program are there and readable:
// the build copies resources/ beside the executables, the tests included.
#include "slideshow/project/ListNodes.h"
#include "slideshow/ui/output/MoreSetFrm.h"
#include "slideshow/ui/output/MoreSettingsModel.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Resolves a path against the folder that holds the running test executable, because the build
// copies resources/ there. It does not check that the file exists: a missing file shows up only
// when the caller opens or reads it.
QString shipped(const QString& relative) { return QDir(QCoreApplication::applicationDirPath()).filePath(relative); }

// For each template number from 0 up to kTemplateCount - 1, the preview T<n>.gif must be an
// animation of more than ten frames, and every one of those frames must decode.
TEST(ShippedFiles, TemplatePreviewsAnimateForEveryTemplate) {
    for (int number = 0; number < kTemplateCount; ++number) {
        SCOPED_TRACE(number);
        QImageReader reader(shipped(QStringLiteral("Template/T%1.gif").arg(number)));
        ASSERT_TRUE(reader.canRead()) << qPrintable(reader.errorString());
        EXPECT_TRUE(reader.supportsAnimation());
        EXPECT_GT(reader.imageCount(), 10);
        // Counts frames until reading stops or gives a null image. A damaged frame in the middle
        // leaves the count short of imageCount, which the next check reports.
        int frames = 0;
        while (reader.canRead() && !reader.read().isNull()) ++frames;
        EXPECT_EQ(frames, reader.imageCount()) << "a frame does not decode";
    }
}

// Each PNG in pictures/rim is a border laid over a picture. The pixel at its centre must be fully
// transparent, and the pixel two rows below the top edge at mid-width must have alpha above 200
// out of 255.
TEST(ShippedFiles, FramesHaveAClearMiddleAndAnOpaqueEdge) {
    const QStringList frames = QDir(shipped(QStringLiteral("pictures/rim"))).entryList({QStringLiteral("*.png")});
    // Requiring at least four frames makes an empty or missing folder fail, instead of the loop
    // passing with nothing checked.
    ASSERT_GE(frames.size(), 4);
    for (const QString& name : frames) {
        SCOPED_TRACE(qPrintable(name));
        const QImage frame(shipped(QStringLiteral("pictures/rim/") + name));
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(frame.hasAlphaChannel());
        // For a 100x80 frame this samples pixel (50, 40); qAlpha gives its alpha from 0 to 255.
        EXPECT_EQ(qAlpha(frame.pixel(frame.width() / 2, frame.height() / 2)), 0);
        EXPECT_GT(qAlpha(frame.pixel(frame.width() / 2, 2)), 200);
    }
}

// The listed help pages, stylesheet and icons must open and be over 100 bytes. Every .html found
// in help is then checked, including pages not in the list. The sticker folder must hold a PNG,
// and the Music folder need only exist.
TEST(ShippedFiles, HelpIconStickersAndStartFolders) {
    const struct {
        const char* path;
    } files[] = {{"help/index.html"}, {"help/main.html"},  {"help/edit.html"},    {"help/lyrics.html"},
                 {"help/output.html"}, {"help/settings.html"}, {"help/documents.html"}, {"help/style.css"},
                 {"icons/hicolor/48x48/apps/zandrel.png"}, {"icons/hicolor/256x256/apps/zandrel.png"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.path);
        QFile file(shipped(QString::fromUtf8(f.path)));
        // The ASSERT ends the test at the first file that will not open; SCOPED_TRACE names that
        // file.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_GT(file.size(), 100);
    }
    // Every page links back to the contents and is Japanese text.
    for (const QString& page : QDir(shipped(QStringLiteral("help"))).entryList({QStringLiteral("*.html")})) {
        QFile file(shipped(QStringLiteral("help/") + page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The page is read as UTF-8, so the two attribute checks below see the text as written.
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("href=\"index.html\""))) << qPrintable(page);
        EXPECT_TRUE(text.contains(QStringLiteral("lang=\"ja\""))) << qPrintable(page);
    }
    // pictures/adorn must hold at least one PNG; a missing folder lists nothing and fails here.
    EXPECT_FALSE(QDir(shipped(QStringLiteral("pictures/adorn"))).entryList({QStringLiteral("*.png")}).isEmpty());
    EXPECT_TRUE(QDir(shipped(QStringLiteral("Music"))).exists());
}

// Checks that the logo is a readable JPEG, then checks that the more-settings dialog builds the
// watermark canvas from it at the output size.
TEST(ShippedFiles, TheWatermarkEditorsCanvasIsDrawnFromTheShippedLogo) {
    QImageReader reader(shipped(QStringLiteral("pictures/logo.jpg")));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    ASSERT_FALSE(reader.read().isNull());

    // The more-settings dialog's watermark button, with the picture found beside the program.
    testing_support::TempDir dir;
    MoreSettings settings;
    MoreSettingsEnvironment env;
    env.OutputSizeText = QStringLiteral("1280*720");
    // The canvas path lies in the temporary folder, so the dialog writes nothing beside the
    // program.
    env.watermarkCanvasFile = dir.file(QStringLiteral("Temp/~logo.bmp"));
    QImage canvas;
    // This hook stands in for the overlay editor: it expects id 2 and loads the image the dialog
    // left at OriginalImageFileName.
    env.editOverlays = [&](OverlayEdit& record, int id) {
        EXPECT_EQ(id, 2);
        canvas = QImage(record.OriginalImageFileName);
    };
    TfrmMoreSet more(settings, env);
    more.show();
    // The button's own tab page is made current before the click, as a user would reach it.
    more.spSkinPageControl1->setCurrentWidget(more.btnSetWaterMark->parentWidget());
    QTest::mouseClick(more.btnSetWaterMark, Qt::LeftButton);
    // The canvas size comes from OutputSizeText, "1280*720".
    ASSERT_EQ(canvas.size(), QSize(1280, 720));
    // A picture over the whole canvas, not the blank white one.
    int white = 0;
    // Samples every eighth pixel each way. For 1280x720 that is 160 x 90 = 14400 samples.
    for (int y = 0; y < canvas.height(); y += 8)
        for (int x = 0; x < canvas.width(); x += 8) white += canvas.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    // Fewer than one sample in twenty may be pure white, which is under 720 of the 14400.
    EXPECT_LT(white, (canvas.width() / 8) * (canvas.height() / 8) / 20);
}

}  // namespace

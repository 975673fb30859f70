/*
 * Tests MoreSettingsModel, the widget-free logic behind the extras dialog. The environment is
 * built from lambdas that stand in for the file system, the image check and the video probe. The
 * model reads settings.Extras when it is constructed and writes it back in accept(). File picks
 * store their folder, and segment overlay edits store their result at once, before accept(). The
 * static watermarkCanvas and firstEntry helpers are checked directly, as is the MoreSettings round
 * trip through ItemListProject.
 */
#include "slideshow/ui/output/MoreSettingsModel.h"

#include "platform/base/AppPaths.h"
#include "slideshow/project/ItemListFile.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/Settings.h"
#include "tests/support/FakeServices.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using M = MoreSettingsModel;

const QString kPic = QStringLiteral("/media/Open.JPG");
const QString kClip = QStringLiteral("/media/Intro.mp4");
const QString kSilentClip = QStringLiteral("/media/Silent.mp4");
const QString kFrame = QStringLiteral("/media/frame.png");

class MoreSettingsTest : public testing::Test {
protected:
    MoreSettingsEnvironment env() {
        MoreSettingsEnvironment e;
        e.dialogs = &dialogs;
        // Only the four paths in the set count as existing, so any other path, such as
        // /media/gone.jpg, is treated as missing.
        e.fileExists = [this](const QString& p) { return files.contains(p); };
        // Anything not ending in the lowercase ".mp4" is treated as an image, so Open.JPG is a
        // picture.
        e.isImageFile = [](const QString& p) { return !p.endsWith(QLatin1String(".mp4")); };
        // The probe fills in fixed values: 7.5 s, audio for every clip except kSilentClip, 16:9
        // and 30 fps. The clip cases below expect exactly these.
        e.videoInfo = [](TMyRec& r) {
            r.PictureDelay = 7'500'000;
            r.hasAudio = r.ImageFileName != kSilentClip;
            r.AspectRatio = 16.0 / 9.0;
            r.VideoFrameRate = 30;
        };
        e.setModified = [this] { ++modifiedCount; };
        e.OutputSizeText = QStringLiteral("1280*720");
        return e;
    }

    QSet<QString> files{kPic, kClip, kSilentClip, kFrame};
    testing_support::FakeFileDialogs dialogs;
    MoreSettings settings;
    int modifiedCount = 0;
};

TEST_F(MoreSettingsTest, OkComputesTheOpening) {
    struct Case {
        const char* name;
        bool checked;
        int mode;
        QString file;
        int seconds;
        bool muteBox;
        bool enabled;
        int64_t duration;
        int64_t shift;
        bool mute;
        int frameRate;
    };
    // For a picture, the duration is seconds × 1'000'000, and a checked mute box gives a shift of
    // minus that duration. A clip takes its 7'500'000 and 30 fps from the probe whatever the
    // seconds, and a silent clip is mute with the box clear. Disabled cases store 0 for duration
    // and shift, while mute keeps the box's value.
    const Case cases[] = {
        {"picture, music from the opening", true, 0, kPic, 5, true, true, 5'000'000, -5'000'000, true, 0},
        {"picture, music after it", true, 0, kPic, 5, false, true, 5'000'000, 0, false, 0},
        {"missing file turns it off", true, 0, "/media/gone.jpg", 5, true, false, 0, 0, true, 0},
        {"unchecked", false, 0, kPic, 9, true, false, 0, 0, true, 0},
        {"clip keeps its sound", true, 1, kClip, 3, false, true, 7'500'000, 0, false, 30},
        {"silent clip is mute", true, 1, kSilentClip, 3, false, true, 7'500'000, 0, true, 30},
        {"wrong kind for a picture opening", true, 0, kClip, 5, false, false, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, because accept() wrote the previous case's values into the same
        // object.
        settings = MoreSettings();
        // The mode is set before construction because the model reads it from the settings at that
        // point.
        settings.Extras.HeaderMode = c.mode;
        M m(settings, env());
        m.setSegmentChecked(M::Opening, c.checked);
        m.setSegmentFile(M::Opening, c.file);
        m.setSegmentSeconds(M::Opening, c.seconds);
        m.setSegmentMute(M::Opening, c.muteBox);
        m.accept();
        const OutputExtras& x = settings.Extras;
        EXPECT_EQ(x.HeaderEnabled, c.enabled);
        EXPECT_EQ(x.HeaderDuration, c.duration);
        EXPECT_EQ(x.HeaderMusicShift, c.shift);
        EXPECT_EQ(x.HeaderMute, c.mute);
        EXPECT_EQ(x.HeaderFrameRate, c.frameRate);
        EXPECT_EQ(x.WatermarkFrameSize, QStringLiteral("1280*720"));
    }
}

TEST_F(MoreSettingsTest, ClosingMuteConcernsAClipOnly) {
    settings.Extras.TrailerMute = true;
    {
        M m(settings, env());
        m.setSegmentChecked(M::Closing, true);
        m.setSegmentFile(M::Closing, kPic);
        m.setSegmentMute(M::Closing, false);
        m.accept();
    }
    EXPECT_TRUE(settings.Extras.TrailerEnabled);
    EXPECT_TRUE(settings.Extras.TrailerMute) << "a picture closing leaves the flag alone";
    EXPECT_EQ(settings.Extras.HeaderMusicShift, 0);
    settings.Extras.TrailerMode = 1;
    {
        M m(settings, env());
        m.setSegmentFile(M::Closing, kClip);
        m.setSegmentMute(M::Closing, false);
        m.accept();
    }
    EXPECT_FALSE(settings.Extras.TrailerMute);
    EXPECT_EQ(settings.Extras.TrailerDuration, 7'500'000);
    // The probe's aspect ratio lands at the settings' top level, not in Extras.
    EXPECT_DOUBLE_EQ(settings.TrailerAspectRatio, 16.0 / 9.0);
}

TEST_F(MoreSettingsTest, OpeningTheDialogShowsTheStoredSettings) {
    settings.Extras.HeaderEnabled = true;
    settings.Extras.HeaderFileName = kPic;
    settings.Extras.HeaderDuration = 12'000'000;
    settings.Extras.TrailerDuration = 40'000'000;  // off: the spin edit keeps 5
    settings.Extras.FrameImageEnabled = true;
    settings.Extras.FrameImageFileName = QStringLiteral("/media/gone.png");
    settings.Extras.BackgroundEnabled = true;
    settings.Extras.BackgroundFileName = kFrame;
    const MoreSettings before = settings;
    M m(settings, env());
    // 12'000'000 µs shows as 12 seconds. The album frame shows unchecked because its file is
    // missing, even though it was enabled.
    EXPECT_EQ(m.segment[M::Opening].seconds, 12);
    EXPECT_EQ(m.segment[M::Closing].seconds, 5);
    EXPECT_FALSE(m.albumFrame.checked);
    EXPECT_TRUE(m.background.checked);
    EXPECT_EQ(modifiedCount, 1) << "opening the dialog marks the project";
    EXPECT_EQ(settings.Extras.HeaderDuration, before.Extras.HeaderDuration) << "nothing is written before OK";
}

TEST_F(MoreSettingsTest, EmptyOpeningDropsItsOverlays) {
    settings.Extras.HeaderFileName = kPic;
    settings.Extras.HeaderAddTexts = QStringLiteral("|%|1text");
    settings.Extras.HeaderAddImages = QStringLiteral("img");
    settings.Extras.HeaderEdgeImage = QStringLiteral("/rim/a.png");
    settings.Extras.HeaderEnableEdge = true;
    settings.Extras.TrailerFileName = kPic;
    settings.Extras.TrailerAddTexts = QStringLiteral("kept");
    M m(settings, env());
    // false stands for an ordinary typed key, which is ignored; true is the erasing key, which
    // empties the path.
    m.keyInFileEdit(M::Target::Opening, false);
    EXPECT_EQ(m.segment[M::Opening].path, kPic) << "typed keys are dropped";
    m.keyInFileEdit(M::Target::Opening, true);
    EXPECT_TRUE(m.segment[M::Opening].path.isEmpty());
    // Emptying the opening clears its texts, images and edge on accept(); the closing's overlays
    // stay.
    m.accept();
    EXPECT_TRUE(settings.Extras.HeaderAddTexts.isEmpty());
    EXPECT_TRUE(settings.Extras.HeaderAddImages.isEmpty());
    EXPECT_TRUE(settings.Extras.HeaderEdgeImage.isEmpty());
    EXPECT_FALSE(settings.Extras.HeaderEnableEdge);
    EXPECT_EQ(settings.Extras.TrailerAddTexts, QStringLiteral("kept"));
}

TEST_F(MoreSettingsTest, AlbumFrameAndBackgroundNeedAnExistingFile) {
    struct Case {
        bool checked;
        QString file;
        bool enabled;
    };
    // Enabled only when checked with an existing file; an empty name counts as missing.
    const Case cases[] = {{true, kFrame, true}, {false, kFrame, false}, {true, "/media/gone.png", false},
                          {true, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + (c.checked ? " checked" : " unchecked"));
        M m(settings, env());
        for (M::Target t : {M::Target::AlbumFrame, M::Target::Background}) {
            m.setFileChecked(t, c.checked);
            m.setFile(t, c.file);
            EXPECT_EQ(m.fileUsable(t), c.enabled);
        }
        m.accept();
        EXPECT_EQ(settings.Extras.FrameImageEnabled, c.enabled);
        EXPECT_EQ(settings.Extras.BackgroundEnabled, c.enabled);
        EXPECT_EQ(settings.Extras.FrameImageFileName, c.file) << "the name is stored either way";
    }
}

TEST_F(MoreSettingsTest, PickingAFileStoresItsFolderAtOnce) {
    testing_support::TempDir dir;
    // The folder is stored in settings under the temporary root; reset() is reached even if an
    // EXPECT fails, since EXPECT does not return.
    AppPaths::setRoot(dir.path());
    SlideshowSettings slideshow;
    MoreSettingsEnvironment e = env();
    e.settings = &slideshow;
    M m(settings, e);
    dialogs.openFileResults = {kClip};
    // The dialog returns a file, so the pick counts as made, but a clip is discarded while the
    // opening is in picture mode.
    EXPECT_TRUE(m.pickFile(M::Target::Opening));
    EXPECT_TRUE(m.segment[M::Opening].path.isEmpty()) << "a clip for a picture opening is not kept";
    m.setSegmentMode(M::Opening, 1);
    dialogs.openFileResults = {kClip};
    EXPECT_TRUE(m.pickFile(M::Target::Opening));
    EXPECT_EQ(m.segment[M::Opening].path, kClip);
    EXPECT_TRUE(dialogs.calls.back().filter.contains(QLatin1String("*.MP4 *.AVI")));
    // The folder is stored with a trailing slash as soon as the pick is made, before any accept().
    EXPECT_EQ(slideshow.startFolder(StartFolder::HOD), QStringLiteral("/media/"));
    EXPECT_FALSE(m.pickFile(M::Target::Background)) << "cancelled";
    // With no result queued the fake dialog is cancelled. The background filter holds five
    // entries, joined by four ";;" separators.
    EXPECT_EQ(dialogs.calls.back().filter.count(QLatin1String(";;")), 4);
    AppPaths::reset();
}

TEST_F(MoreSettingsTest, EditButtonStoresTheOverlaysAtOnce) {
    MoreSettingsEnvironment e = env();
    std::vector<int> ids;
    e.editOverlays = [&ids](OverlayEdit& r, int id) {
        ids.push_back(id);
        r.AddTexts += QStringLiteral("|%|1new");
        r.EnableEdge = true;
        r.AddEdgeImage = QStringLiteral("/rim/b.png");
    };
    settings.Extras.HeaderFileName = kPic;
    M m(settings, e);
    m.setSegmentChecked(M::Opening, true);
    ASSERT_TRUE(m.segmentEditable(M::Opening));
    // Id 0 goes to the opening. The edited overlays reach Extras at once, but HeaderEnabled waits
    // for an accept() that never comes.
    m.editSegment(M::Opening);
    // Cancel afterwards: the dialog is dropped without accept().
    EXPECT_EQ(ids, std::vector<int>{0});
    EXPECT_EQ(settings.Extras.HeaderAddTexts, QStringLiteral("|%|1new"));
    EXPECT_TRUE(settings.Extras.HeaderEnableEdge);
    EXPECT_EQ(settings.Extras.HeaderFileName, kPic);
    EXPECT_FALSE(settings.Extras.HeaderEnabled);
}

TEST_F(MoreSettingsTest, WatermarkEditorWorksOnCopies) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        QString texts;  // what the editor leaves
        bool textOn;
    };
    const Case cases[] = {{"an enabled entry", "|%|0&a|&|1&1|%|1&b|&|2&2", true},
                          {"only disabled entries", "|%|0&a|&|1&1", false},
                          {"nothing", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoreSettingsEnvironment e = env();
        e.logoPicture = dir.path() + "/missing.jpg";
        // The editor gets a canvas file rendered at the 1280x720 output size, even though the logo
        // picture is missing.
        e.watermarkCanvasFile = dir.path() + "/Temp/~logo.bmp";
        QString canvasSeen;
        e.editOverlays = [&](OverlayEdit& r, int id) {
            EXPECT_EQ(id, 2);
            canvasSeen = r.OriginalImageFileName;
            r.AddTexts = c.texts;
        };
        // Reset for each case so that the TextLogo fields stored by the previous accept() are
        // gone.
        settings = MoreSettings();
        M m(settings, e);
        ASSERT_TRUE(m.editWatermark());
        EXPECT_EQ(canvasSeen, e.watermarkCanvasFile);
        EXPECT_EQ(QImage(canvasSeen).size(), QSize(1280, 720));
        // The flag follows whether the editor left an enabled entry, as the case names say; the
        // text is stored verbatim on accept().
        EXPECT_EQ(m.aEnableTextLogo, c.textOn);
        EXPECT_FALSE(settings.Extras.TextLogoEnabled) << "nothing is stored before OK";
        m.accept();
        EXPECT_EQ(settings.Extras.TextLogoEnabled, c.textOn);
        EXPECT_EQ(settings.Extras.TextLogoStr, c.texts);
    }
}

TEST_F(MoreSettingsTest, WatermarkCanvasFillsTheWidthFromTheTop) {
    testing_support::TempDir dir;
    // A tall logo: red top half, blue bottom half.
    QImage logo(100, 200, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) logo.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = dir.path() + "/logo.png";
    ASSERT_TRUE(logo.save(path));
    // 200*100: m = 100 * 100 / 200 = 50 is within the logo: the whole logo is stretched.
    const QImage wide = M::watermarkCanvas(path, QStringLiteral("200*100"));
    ASSERT_EQ(wide.size(), QSize(200, 100));
    // For 200*100, the whole 100x200 logo is stretched to 200x100: red fills rows 0 to 49 and blue
    // rows 50 to 99.
    EXPECT_EQ(wide.pixel(100, 5), qRgb(255, 0, 0));
    EXPECT_EQ(wide.pixel(100, 95), qRgb(0, 0, 255));
    // 100*400: m = 400 is past the logo: it fills the width in its own
    // proportions from the top and the rest stays blank.
    const QImage tall = M::watermarkCanvas(path, QStringLiteral("100*400"));
    ASSERT_EQ(tall.size(), QSize(100, 400));
    // For 100*400, the logo keeps its 100x200 size at the top: row 50 is red, row 150 blue, and
    // row 390 lies below the logo.
    EXPECT_EQ(tall.pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(tall.pixel(50, 150), qRgb(0, 0, 255));
    EXPECT_NE(tall.pixel(50, 390), qRgb(0, 0, 255));
    // Each of these is rejected: empty, no '*', a non-number on either side, or a zero size.
    for (const char* bad : {"", "1280", "auto*720", "0*0", "1280*x"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(M::watermarkCanvas(path, QString::fromLatin1(bad)).isNull());
    }
    // Only the text of the first entry is returned.
    EXPECT_EQ(M::firstEntry(QStringLiteral("|%|1&Hello|&|10&10|%|1&Bye|&|5&5")), QStringLiteral("Hello"));
}

TEST_F(MoreSettingsTest, WatermarkCanvasShowsAPhotoLogoUpright) {
    testing_support::TempDir dir;
    // Orientation 6 is applied before sizing, so a 64*96 frame matches the upright logo and the
    // logo covers all of it.
    const QString logo = testing_support::writeOrientedJpeg(dir, QStringLiteral("logo.jpg"),
                                                            testing_support::quarteredPicture(64, 96), 6);
    // The canvas has the upright logo's shape: the logo is stretched over all of it.
    const QImage canvas = M::watermarkCanvas(logo, QStringLiteral("64*96"));
    ASSERT_EQ(canvas.size(), QSize(64, 96));
    EXPECT_LE(testing_support::quartersDistance(canvas), 6);
}

TEST(MoreSettingsItemList, EveryFieldSurvivesTheRoundTrip) {
    ItemListProject p;
    p.Header = {true, 0, "/a/open.jpg", "|%|1&t|&|1&1", "imgs", "/rim/x.png", true, 6'000'000, true, true, 1.5, 24};
    p.Trailer = {true, 1, "/a/end.mp4", "tt", "ti", "", false, 9'000'000, true, false, 1.778, 30};
    p.FrameImageFileName = "/a/frame.png";
    p.FrameImageEnabled = true;
    p.BackgroundFileName = "/a/bg.jpg";
    p.TextLogoEnabled = true;
    p.TextLogoStr = "logo";
    p.ImageLogoStr = "ilogo";
    MoreSettings m;
    m.fromItemList(p);
    // The header's fields yield a music shift of minus its 6'000'000 duration. toItemList must
    // then reproduce every field of p, which operator== compares.
    EXPECT_EQ(m.Extras.HeaderMusicShift, -6'000'000);
    EXPECT_EQ(m.Extras.HeaderEdgeImage, QStringLiteral("/rim/x.png"));
    ItemListProject back;
    m.toItemList(back);
    EXPECT_EQ(back, p);
}

}  // namespace

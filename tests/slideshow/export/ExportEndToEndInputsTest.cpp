// What a whole export makes of its pictures: unreadable files left out, stored
// orientations turned upright, colour profiles honoured.
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/ThumbnailLoader.h"
#include "slideshow/ui/edit/EditModel.h"
#include "tests/slideshow/export/BrokenFiles.h"
#include "tests/slideshow/export/ExportEndToEndFixture.h"
#include "tests/support/PictureFiles.h"

#include <QColorSpace>
#include <QImageIOHandler>
#include <QImageReader>

#include <map>

using namespace export_end_to_end;

// Files the export cannot read, once the user agrees to go on without them,
// are left out of everything: each export gives the frames and the sound of
// the same export made from its readable items alone, with no black frame
// where an item was.
TEST_F(ExportEndToEnd, UnreadableItemsAreLeftOutAsIfNeverListed) {
    const QString small =
        QStringLiteral("Raw AVI||avi&avi@160*120&rawvideo -pix_fmt bgra&25&pcm_s16le+160*120&rawvideo&25&pcm_s16le");
    const QString red = writeSolidPicture(dir, QStringLiteral("a.png"), kRed);
    const QString blue = writeSolidPicture(dir, QStringLiteral("c.png"), kBlue);
    const QString clip = dir.file(QStringLiteral("clip.avi"));
    {
        GreyFrames frames(25);
        Tone tone(1000, 1.0);
        ASSERT_TRUE(encodeFixture(clip, "-f avi -c:v mpeg4 -c:a pcm_s16le", &frames, &tone));
    }
    const QString song = writeTone(dir, QStringLiteral("song.wav"), 440, 3.0);
    const QString gone = dir.file(QStringLiteral("gone.png"));
    const QString damaged = broken_files::damagedJpeg(dir);
    const QString huge = broken_files::hugePng(dir);
    const QString text = dir.write(QStringLiteral("notes.jpg"), QByteArray("not a picture\n"));
    const QString goneClip = dir.file(QStringLiteral("gone.avi"));
    const QString goneSong = dir.file(QStringLiteral("gone.wav"));
    const QString goneOpening = dir.file(QStringLiteral("opening.png"));
    const QStringList unreadable = {gone, damaged, huge, text, goneClip, goneSong, goneOpening};

    struct Case {
        const char* what;
        QStringList pictures;  // clip and goneClip are clips
        QStringList songs;     // each with a stored length of 12 s, as the list shows it
        uint8_t mode;
        QString opening;
        bool sound;
    };
    const Case cases[] = {
        {"a deleted picture in the middle", {red, gone, blue}, {}, 1, {}, false},
        {"a JPEG damaged in the middle", {red, damaged, blue}, {}, 1, {}, false},
        {"a 30000x30000 PNG", {red, huge, blue}, {}, 1, {}, false},
        {"a text file named .jpg", {red, text, blue}, {}, 1, {}, false},
        {"a deleted clip", {red, goneClip, blue}, {}, 1, {}, false},
        {"a deleted song beside a clip with sound", {red, clip, blue}, {goneSong}, 1, {}, true},
        {"a deleted song beside a readable song, song length", {red, blue, red}, {goneSong, song}, 2, {}, true},
        {"a deleted opening picture", {red, blue}, {}, 1, goneOpening, false},
    };
    prompts.defaultAnswer = Prompts::Answer::Yes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Run {
            ReadBack r;
            std::vector<QImage> frames;
            QStringList asked;
        };
        auto run = [&](bool withUnreadable, const QString& name) {
            Run out;
            pictures.clear();
            songs.clear();
            for (const QString& file : c.pictures) {
                if (!withUnreadable && unreadable.contains(file)) continue;
                PMyRec rec = addPicture(file, kSecond, 400000, 119);
                if (file == clip || file == goneClip) {
                    rec->isVideo = rec->hasAudio = rec->keepAudio = true;
                    rec->Volume = rec->Volume0 = 100;
                    rec->VideoFrameRate = 25;
                    rec->AspectRatio = 4.0 / 3.0;
                    rec->ImageSizeW = 160;
                    rec->ImageSizeH = 120;
                }
            }
            for (const QString& file : c.songs)
                if (withUnreadable || !unreadable.contains(file))
                    addSong(file, file == song ? 3 * kSecond : 12 * kSecond);
            ExportRunner runner(runnerServices());
            ExportOrder order = orderFor(small, c.mode, name);
            if (!c.opening.isEmpty() && withUnreadable) {
                order.Extras.HeaderEnabled = true;
                order.Extras.HeaderFileName = c.opening;
                order.Extras.HeaderDuration = kSecond;
            }
            prompts.shown.clear();
            const encoder::TerminateInfo end = RunExportToEnd(runner, order);
            EXPECT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
            for (const auto& shown : prompts.shown) out.asked << shown.text;
            out.r = readBack(output, [&](int64_t, const QImage& img) { out.frames.push_back(img); });
            return out;
        };
        // Files of their own for each case: a finished video never replaces the one before.
        const Run left = run(true, QStringLiteral("left%1.avi").arg(&c - cases));
        const Run alone = run(false, QStringLiteral("alone%1.avi").arg(&c - cases));

        // The bad file was named in the one question; the readable list asked nothing.
        EXPECT_EQ(left.asked.size(), 1) << left.asked.join('\n').toStdString();
        for (const QString& file : c.pictures + c.songs + QStringList{c.opening})
            if (unreadable.contains(file)) {
                EXPECT_TRUE(left.asked.value(0).contains(file)) << file.toStdString();
            }
        EXPECT_TRUE(alone.asked.isEmpty()) << alone.asked.join('\n').toStdString();
        EXPECT_TRUE(left.r.opened && alone.r.opened);
        EXPECT_EQ(left.r.video.frames, alone.r.video.frames);
        EXPECT_DOUBLE_EQ(left.r.video.seconds, alone.r.video.seconds);
        EXPECT_EQ(left.r.audio.present, c.sound);
        EXPECT_EQ(alone.r.audio.present, c.sound);
        EXPECT_TRUE(left.r.samples == alone.r.samples) << "the sound differs";
        int differing = 0, black = 0;
        for (size_t i = 0; i < left.frames.size(); ++i) {
            differing += i >= alone.frames.size() || left.frames[i] != alone.frames[i];
            // After the first picture's fade in from black.
            if (i >= 10) {
                QImage blackFrame(left.frames[i].size(), QImage::Format_RGB32);
                blackFrame.fill(Qt::black);
                black += left.frames[i] == blackFrame;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(black, 0);
    }
}

// A JPEG cut short, which adding takes with grey below where its data ends,
// is exported as it shows, without a question: its frames hold its upper part
// and the same grey below.
TEST_F(ExportEndToEnd, AJpegCutShortIsExportedAsItShows) {
    const QString cut = broken_files::jpegCutAt50K(dir);
    const ThumbnailResult thumb = MakePictureThumbnail(cut);
    ASSERT_TRUE(thumb.ok);
    EXPECT_EQ(thumb.sizeText, QStringLiteral("640*480"));
    addPicture(cut, kSecond, 0, 119);
    prompts.shown.clear();
    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("cut.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown[0].text.toStdString();
    QImage middle;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index == 12) middle = img;
    });
    ASSERT_TRUE(r.opened);
    ASSERT_FALSE(middle.isNull());
    // The photo's reddish noise at the top, the decoder's grey at the foot.
    EXPECT_GT(qRed(middle.pixel(160, 4)), 150);
    EXPECT_LT(qGreen(middle.pixel(160, 4)), 110);
    EXPECT_LE(testing_support::channelDistance(middle.pixel(160, 235), qRgb(128, 128, 128)), 6);
}

namespace {

// The largest channel difference between two frames inside rect.
int frameDistance(const QImage& a, const QImage& b, const QRect& rect) {
    int worst = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            worst = std::max(worst, testing_support::channelDistance(a.pixel(x, y), b.pixel(x, y)));
    return worst;
}

}  // namespace

// Photos as phones and cameras store them: the stored picture lies as the
// sensor saw it and an EXIF tag says how to show it. Each of the eight tags
// gives the same upright frame; the thumbnail and the size recorded for the
// item are of the upright picture, and a turn of the edit dialog comes on top.
// The photo is large enough for the JPEG decoder to reduce it (to 1/2).
TEST_F(ExportEndToEnd, EveryStoredOrientationGivesTheUprightFrame) {
    const QImage upright = testing_support::quarteredPicture(640, 960);
    struct Case {
        int orientation;
        int userTurn;  // the edit dialog's turn to the right
    };
    std::vector<Case> cases;
    for (int orientation = 1; orientation <= 8; ++orientation) cases.push_back({orientation, 0});
    cases.push_back({6, 90});

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", turn " << c.userTurn);
        const QString file = testing_support::writeOrientedJpeg(dir, QStringLiteral("photo%1.jpg").arg(i), upright,
                                                                c.orientation);
        // What adding the file records: the thumbnail and its size text.
        const ThumbnailResult thumb = MakePictureThumbnail(file);
        ASSERT_TRUE(thumb.ok);
        EXPECT_EQ(thumb.sizeText, QStringLiteral("640*960"));
        EXPECT_LE(testing_support::quartersDistance(thumb.picture), 8) << "the thumbnail is upright";

        PMyRec rec = addPicture(file, kSecond, 0, 119);
        const QSize recorded = ParseSizeText(thumb.sizeText);
        rec->ImageSizeW = recorded.width();
        rec->ImageSizeH = recorded.height();
        if (c.userTurn) {
            // As the edit dialog's OK renders it: from the picture the dialog shows.
            rec->Rotate = c.userTurn;
            rec->Id = QStringLiteral("Pictrues%1").arg(i);  // names the edited copy
            QImage source;
            ASSERT_TRUE(GetBitmap(source, file));
            ASSERT_TRUE(EditModel::renderEditResult(*rec, source, dir.file(QStringLiteral("edited"))));
            EXPECT_EQ(QSize(rec->ImageSizeW, rec->ImageSizeH), QSize(960, 640));
            QImageReader copy(rec->ImageFileName);
            EXPECT_EQ(copy.transformation(), QImageIOHandler::TransformationNone) << "the copy carries no turn";
        }
    }

    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("upright.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    std::map<int64_t, QImage> frames;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index % 25 == 12) frames[index / 25] = img;  // the middle of each picture's second
    });
    ASSERT_TRUE(r.opened);
    ASSERT_EQ(frames.size(), cases.size());

    // A 2:3 portrait in 320 x 240 stands 160 wide with bands at the sides.
    const QRect portrait(80, 0, 160, 240);
    const QImage& reference = frames[0];
    EXPECT_LE(testing_support::quartersDistance(reference, portrait), 6);
    EXPECT_EQ(reference.pixel(40, 120), qRgb(0, 0, 0));
    EXPECT_EQ(reference.pixel(280, 120), qRgb(0, 0, 0));
    for (size_t i = 1; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", turn " << c.userTurn);
        const QImage& frame = frames[int64_t(i)];
        if (!c.userTurn) {
            EXPECT_LE(frameDistance(frame, reference, QRect(0, 0, 320, 240)), 8);
            continue;
        }
        // Turned to the right: 3:2, 320 wide with bands of 14 rows above and below.
        const QRect landscape(0, 14, 320, 212);
        EXPECT_LE(testing_support::quartersDistance(frame, landscape, true), 6);
        EXPECT_EQ(frame.pixel(160, 5), qRgb(0, 0, 0));
        EXPECT_EQ(frame.pixel(160, 234), qRgb(0, 0, 0));
    }
}

// A photo with an embedded colour profile shows in the video as a
// colour-managed viewer shows it; one without a profile is taken as sRGB.
TEST_F(ExportEndToEnd, PhotosWithAColourProfileKeepTheirColours) {
    const struct Case {
        const char* what;
        QColorSpace space;
        QRgb file;
        QRgb shown;  // sRGB
    } cases[] = {
        {"Display P3, pure red", QColorSpace(QColorSpace::DisplayP3), qRgb(255, 0, 0), qRgb(255, 0, 0)},
        {"Display P3", QColorSpace(QColorSpace::DisplayP3), qRgb(200, 80, 60), qRgb(216, 69, 50)},
        {"Adobe RGB", QColorSpace(QColorSpace::AdobeRgb), qRgb(200, 80, 60), qRgb(230, 79, 56)},
        {"no profile", QColorSpace(), qRgb(200, 80, 60), qRgb(200, 80, 60)},
    };
    int n = 0;
    for (const Case& c : cases)
        addPicture(testing_support::writeProfiledJpeg(dir, QStringLiteral("p%1.jpg").arg(n++), c.file, c.space,
                                                      QSize(320, 240)),
                   kSecond, 0, 119);
    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("colours.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    std::map<int64_t, QRgb> seen;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index % 25 == 12) seen[index / 25] = img.pixel(160, 120);
    });
    ASSERT_TRUE(r.opened);
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(seen.count(n));
        EXPECT_LE(testing_support::channelDistance(seen[n], c.shown), 3) << std::hex << seen[n];
        ++n;
    }
}

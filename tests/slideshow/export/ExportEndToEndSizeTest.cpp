// The automatic output size of a list whose first landscape item is tiny: the
// video comes out at a size that can be watched, in the item's shape, with
// the length of the list.
#include "platform/base/DelphiFormat.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/ThumbnailLoader.h"
#include "tests/slideshow/export/AddedClip.h"
#include "tests/slideshow/export/ExportEndToEndFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace export_end_to_end;

namespace {

// What ffprobe reads of a file's video stream and length.
struct Probed {
    // Each stays 0 when ffprobe gives nothing for it, so a missing stream or a failed run shows up
    // as a 0x0 video of 0 s in the failure message.
    int width = 0, height = 0;
    double seconds = 0;
};

Probed probe(const QString& file) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                              "stream=width,height:format=duration", "-of", "json", file});
    ffprobe.waitForFinished(60000);
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    Probed p;
    const QJsonArray streams = root["streams"].toArray();
    // A file with no video stream has an empty streams array; this check leaves the size at 0x0
    // instead of reading an element that is not there.
    if (!streams.isEmpty()) {
        p.width = streams[0].toObject()["width"].toInt();
        p.height = streams[0].toObject()["height"].toInt();
    }
    p.seconds = root["format"].toObject()["duration"].toString().toDouble();
    return p;
}

// SetUp checks two things each test relies on: ffprobe can be found, and the shipped MP4 profile
// leaves the size automatic, so the sizes expected below come from the item and not from the
// profile.
class TinyFirstItem : public ExportEndToEnd {
protected:
    void SetUp() override {
        ExportEndToEnd::SetUp();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            << "ffprobe is needed to read the files back (scripts/install-deps installs it)";
        mp4 = shippedMp4Profile();
        ASSERT_TRUE(ProfileString::parse(mp4).hasAutomaticSize());
    }

    // A clip of 2 s at size, added as the clip command adds it.
    void addClip(QSize size) {
        const QString path = dir.file(QStringLiteral("clip%1x%2.mp4").arg(size.width()).arg(size.height()));
        // yuv444p keeps full colour resolution, so odd sizes such as 17x9 and 1x1 can be encoded;
        // the clip lasts 2 s at 25 frames a second.
        ASSERT_TRUE(makeClip(path, {"-f", "lavfi", "-i",
                                    QStringLiteral("color=c=0x283CDC:s=%1x%2:r=25,format=yuv444p").arg(size.width()).arg(size.height()),
                                    "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv444p", "-preset", "ultrafast"}));
        const PMyRec rec = AddClipAsTheCommandDoes(path, pictures, songs);
        ASSERT_TRUE(rec);
        // The list must hold the clip at its own pixel size; a record with another size would make
        // the expected video sizes meaningless.
        ASSERT_EQ(QSize(rec->ImageSizeW, rec->ImageSizeH), size);
    }

    QString mp4;
};

TEST_F(TinyFirstItem, AListOfAFewPixelsGivesAVideoThatCanBeWatched) {
    // Worked sizes: 17x9 at 240 high gives 240 * 17 / 9 = 453.3, expected as 454; 1x1 becomes
    // 320x320; with the fixed-size profile the item's shape is ignored and 1280x720 comes out.
    const struct Case {
        const char* name;
        QSize item;
        bool clip;
        bool fixedSize;  // the HD H.264 profile's 1280*720 instead of the automatic size
        QSize video;
    } cases[] = {
        {"17x9 clip", {17, 9}, true, false, {454, 240}},  // 17:9 kept, 240 high
        {"1x1 clip", {1, 1}, true, false, {320, 320}},    // square kept, 320 wide
        {"1x1 picture", {1, 1}, false, false, {320, 320}},
        {"1x1 clip, fixed size", {1, 1}, true, true, {1280, 720}},
    };
    // The cases share one fixture. Pictures and prompts are cleared first so an earlier case's
    // item or message does not count, and the output is removed at the end so out.mp4 can be
    // written again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pictures.clear();
        prompts.shown.clear();
        if (c.clip) {
            addClip(c.item);
        } else {
            QImage dot(c.item, QImage::Format_RGB32);
            dot.fill(kBlue);
            const QString path = dir.file(QStringLiteral("dot.png"));
            ASSERT_TRUE(dot.save(path, "PNG"));
            addPicture(path, 2 * kSecond, 0, 119);
        }
        // An ASSERT that fails inside addClip returns only from addClip; this stops the test as
        // well.
        if (HasFatalFailure()) return;
        const QString profile = c.fixedSize ? shippedProfile(QStringLiteral("HD H.264")) : mp4;
        const encoder::TerminateInfo end = exportWith(profile, 1, QStringLiteral("out.mp4"));
        ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n"
                                  << prompts.texts().join('\n').toStdString();
        EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('\n').toStdString();
        const Probed p = probe(output);
        EXPECT_EQ(QSize(p.width, p.height), c.video);
        // The item's 2 s, not more.
        EXPECT_NEAR(p.seconds, double(plan.TimeLength) / kSecond, 0.2);
        EXPECT_LT(p.seconds, 3.0);
        QFile::remove(output);
    }
}

// Three unusable sizes are tried: zero, not a number, and larger than the 8192 the message gives.
// Each must stop the export with exactly one error prompt naming the size, and must leave no file.
TEST_F(TinyFirstItem, AnOutputSizeThatCannotBeEncodedIsToldAsSuch) {
    addPicture(writeSolidPicture(dir, QStringLiteral("grey.png"), qRgb(90, 90, 90)), 2 * kSecond, 0, 119);
    for (const char* size : {"0*0", "abc*def", "99999*99999"}) {
        SCOPED_TRACE(size);
        prompts.shown.clear();
        const QString profile = QStringLiteral("T||mp4&mp4@%1&mpeg4&25&aac+&&&").arg(QLatin1String(size));
        const encoder::TerminateInfo end = exportWith(profile, 1, QStringLiteral("sized.mp4"));
        EXPECT_FALSE(end.finished);
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Error);
        EXPECT_EQ(prompts.shown[0].text,
                  DelphiFormat::format(LangDialogFrameSizeUnusable, {QLatin1String(size), QStringLiteral("8192")}));
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

}  // namespace

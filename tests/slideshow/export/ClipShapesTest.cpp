// Clips shown as players show them: turned and mirrored as their display
// matrix says (a phone held upright, upside down, a mirrored front camera),
// and a clip whose frames change shape part way, each frame fitted by its own.
#include "platform/media/VideoDecoder.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/ThumbnailLoader.h"
#include "tests/slideshow/export/AddedClip.h"
#include "tests/slideshow/export/ExportEndToEndFixture.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <libavutil/display.h>
}

using namespace export_end_to_end;

namespace {

// The colour of a pixel by name, for the quarters of the test picture.
std::string colourOf(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (r > 170 && g > 170 && b > 170) return "white";
    if (r < 60 && g < 60 && b < 60) return "black";
    if (r > 150 && g < 100 && b < 100) return "red";
    if (g > 150 && r < 100 && b < 100) return "green";
    if (b > 150 && r < 100 && g < 100) return "blue";
    return "mixed";
}

// Top left, top right, bottom left, bottom right.
using Quarters = std::array<std::string, 4>;

// The colours at the middles of the quarters of rect in image.
Quarters quartersOf(const QImage& image, const QRect& rect) {
    const int x1 = rect.left() + rect.width() / 4, x2 = rect.left() + rect.width() * 3 / 4;
    const int y1 = rect.top() + rect.height() / 4, y2 = rect.top() + rect.height() * 3 / 4;
    return {colourOf(image.pixel(x1, y1)), colourOf(image.pixel(x2, y1)), colourOf(image.pixel(x1, y2)),
            colourOf(image.pixel(x2, y2))};
}

std::string text(const Quarters& q) { return q[0] + " " + q[1] + " / " + q[2] + " " + q[3]; }

// The smallest rectangle holding every pixel that is not black.
QRect shownPart(const QImage& image) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colourOf(image.pixel(x, y)) != "black") r |= QRect(x, y, 1, 1);
    return r;
}

// A copy of the clip in an MP4 whose video track carries this display matrix,
// as a phone writes it into the track header.
bool remuxWithDisplayMatrix(const QString& from, const QString& to, const std::array<int32_t, 9>& matrix) {
    AVFormatContext* in = nullptr;
    AVFormatContext* out = nullptr;
    AVPacket* packet = av_packet_alloc();
    bool ok = packet && avformat_open_input(&in, from.toUtf8().constData(), nullptr, nullptr) >= 0 &&
              avformat_find_stream_info(in, nullptr) >= 0 && in->nb_streams == 1 &&
              avformat_alloc_output_context2(&out, nullptr, "mp4", to.toUtf8().constData()) >= 0;
    AVStream* stream = ok ? avformat_new_stream(out, nullptr) : nullptr;
    ok = stream && avcodec_parameters_copy(stream->codecpar, in->streams[0]->codecpar) >= 0;
    if (ok) {
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[0]->time_base;
        uint8_t* side = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(matrix));
        ok = side != nullptr;
        if (ok) std::memcpy(side, matrix.data(), sizeof(matrix));
    }
    ok = ok && avio_open(&out->pb, to.toUtf8().constData(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    while (ok && av_read_frame(in, packet) >= 0) {
        av_packet_rescale_ts(packet, in->streams[0]->time_base, stream->time_base);
        packet->stream_index = 0;
        ok = av_interleaved_write_frame(out, packet) >= 0;
    }
    ok = ok && av_write_trailer(out) >= 0;
    if (out) avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    av_packet_free(&packet);
    return ok;
}

// The first frame as the ffmpeg program shows it, turned by its own rules.
QImage ffmpegView(const QString& clip, const QString& picture) {
    if (!makeClip(picture, {"-i", clip, "-frames:v", "1"})) return {};
    return QImage(picture).convertToFormat(QImage::Format_RGB32);
}

constexpr int kOne = 1 << 16;

struct TurnCase {
    const char* name;
    std::array<int32_t, 9> matrix;
    bool upright;      // shown portrait (sides swapped)
    Quarters shown;    // the stored red, green / blue, white as they are shown
};

const TurnCase kTurns[] = {
    {"as stored", {kOne, 0, 0, 0, kOne, 0, 0, 0, 1 << 30}, false, {"red", "green", "blue", "white"}},
    {"phone held upright, a quarter clockwise", {0, kOne, 0, -kOne, 0, 0, 0, 0, 1 << 30}, true,
     {"blue", "red", "white", "green"}},
    {"phone upside down, half a turn", {-kOne, 0, 0, 0, -kOne, 0, 0, 0, 1 << 30}, false,
     {"white", "blue", "green", "red"}},
    {"a quarter counterclockwise", {0, -kOne, 0, kOne, 0, 0, 0, 0, 1 << 30}, true, {"green", "white", "red", "blue"}},
    {"mirrored and a quarter turned", {0, kOne, 0, kOne, 0, 0, 0, 0, 1 << 30}, true, {"red", "blue", "green", "white"}},
    {"mirrored", {-kOne, 0, 0, 0, kOne, 0, 0, 0, 1 << 30}, false, {"green", "red", "white", "blue"}},
};

const QSize kStored(192, 108);

class ClipShapes : public ExportEndToEnd {
protected:
    // Red, green / blue, white in its quarters, three frames, stored kStored.
    QString quarteredClip() {
        const QString path = dir.file(QStringLiteral("quarters.mp4"));
        if (QFileInfo::exists(path)) return path;
        const QString quarter = QStringLiteral("s=%1x%2:r=25").arg(kStored.width() / 2).arg(kStored.height() / 2);
        const QString graph = QStringLiteral("color=red:%1[a];color=lime:%1[b];color=blue:%1[c];color=white:%1[d];"
                                             "[a][b]hstack[t];[c][d]hstack[u];[t][u]vstack")
                                  .arg(quarter);
        EXPECT_TRUE(makeClip(path, {"-f", "lavfi", "-i", graph, "-frames:v", "3", "-c:v", "libx264", "-preset",
                                    "ultrafast", "-qp", "10", "-pix_fmt", "yuv420p"}));
        return path;
    }

    PMyRec addClip(const QString& path) { return AddClipAsTheCommandDoes(path, pictures, songs); }

    encoder::TerminateInfo exportAt(QSize size, const QString& fileName,
                                    const std::function<void(ExportOrder&)>& change = {}) {
        const QString text = QStringLiteral("%1*%2").arg(size.width()).arg(size.height());
        return exportWith(
            QStringLiteral("Clip||nut&nut@%1&rawvideo -pix_fmt bgra&25&pcm_s16le+%1&rawvideo&25&pcm_s16le").arg(text), 1,
            fileName, change);
    }
};

TEST_F(ClipShapes, TurnedClipsAreShownUprightInTheThumbnailTheListAndTheExport) {
    const QString stored = quarteredClip();
    if (HasFatalFailure()) return;
    for (const TurnCase& c : kTurns) {
        SCOPED_TRACE(c.name);
        const int n = int(&c - kTurns);
        const QString path = dir.file(QStringLiteral("turned%1.mp4").arg(n));
        ASSERT_TRUE(remuxWithDisplayMatrix(stored, path, c.matrix));
        const QSize shown = c.upright ? kStored.transposed() : kStored;

        // The ffmpeg program's own view of the clip agrees with the table.
        const QImage view = ffmpegView(path, dir.file(QStringLiteral("view.png")));
        ASSERT_EQ(view.size(), shown);
        EXPECT_EQ(text(quartersOf(view, view.rect())), text(c.shown));

        VideoDecoder decoder;
        ASSERT_TRUE(decoder.open(path)) << decoder.lastError().toStdString();
        EXPECT_EQ(decoder.size(), shown);
        EXPECT_NEAR(decoder.displayAspectRatio(), double(shown.width()) / shown.height(), 1e-9);
        VideoDecoder::Frame frame;
        int frames = 0;
        while (decoder.readFrame(frame)) {
            ASSERT_EQ(frame.image.size(), shown);
            EXPECT_EQ(text(quartersOf(frame.image, frame.image.rect())), text(c.shown)) << "frame " << frames;
            EXPECT_NEAR(frame.displayAspect, double(shown.width()) / shown.height(), 1e-9);
            ++frames;
        }
        EXPECT_EQ(frames, 3);

        // Asked for another size (odd, of another shape, so that a size taken
        // the wrong way round shows), every frame comes at it, still upright.
        const QSize asked(shown.width() / 2 + 1, shown.height() / 3 + 2);
        ASSERT_TRUE(decoder.seekToStart());
        QList<QSize> chosenFor;
        decoder.setOutputSize([&](QSize own, double aspect) {
            chosenFor << own;
            EXPECT_NEAR(aspect, double(shown.width()) / shown.height(), 1e-9);
            return asked;
        });
        frames = 0;
        while (decoder.readFrame(frame)) {
            ASSERT_EQ(frame.image.size(), asked);
            EXPECT_EQ(frame.decodedSize, shown);
            EXPECT_EQ(text(quartersOf(frame.image, frame.image.rect())), text(c.shown)) << "frame " << frames;
            ++frames;
        }
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(chosenFor, QList<QSize>(3, shown));

        // The thumbnail shows the middle square of the upright frame, the
        // band of the clip's length over its bottom fifth.
        const ThumbnailResult thumbnail = MakeClipThumbnail(path);
        ASSERT_TRUE(thumbnail.ok);
        EXPECT_EQ(thumbnail.sizeText, QStringLiteral("%1*%2").arg(shown.width()).arg(shown.height()));
        EXPECT_EQ(text(quartersOf(thumbnail.picture, QRect(0, 0, kThumbnailSide, 84))), text(c.shown));

        // Listed at its upright size and shape, exported fitted as an upright
        // clip of that shape: pillarboxed when it stands.
        pictures.clear();
        const PMyRec rec = addClip(path);
        EXPECT_EQ(QSize(rec->ImageSizeW, rec->ImageSizeH), shown);
        EXPECT_NEAR(rec->AspectRatio, double(shown.width()) / shown.height(), 0.01);
        const encoder::TerminateInfo end = exportAt({320, 240}, QStringLiteral("turned%1.nut").arg(n));
        ASSERT_TRUE(end.finished) << end.message << " / " << end.detail;
        int checked = 0;
        readBack(output, [&](int64_t index, const QImage& image) {
            if (index >= 3) return;
            const QRect part = shownPart(image);
            EXPECT_EQ(part, c.upright ? QRect(93, 0, 134, 240) : QRect(0, 30, 320, 180)) << "frame " << index;
            EXPECT_EQ(text(quartersOf(image, part)), text(c.shown)) << "frame " << index;
            ++checked;
        });
        EXPECT_EQ(checked, 3);
    }
}

// The opening and the closing clip too: a phone's clip opens, a mirrored one
// closes, around a picture.
TEST_F(ClipShapes, TurnedOpeningAndClosingClipsAreShownUpright) {
    const QString stored = quarteredClip();
    if (HasFatalFailure()) return;
    const TurnCase& phone = kTurns[1];
    const TurnCase& mirrored = kTurns[4];
    const QString opening = dir.file(QStringLiteral("opening.mp4"));
    const QString closing = dir.file(QStringLiteral("closing.mp4"));
    ASSERT_TRUE(remuxWithDisplayMatrix(stored, opening, phone.matrix));
    ASSERT_TRUE(remuxWithDisplayMatrix(stored, closing, mirrored.matrix));
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), kSecond, 0, 119);

    const encoder::TerminateInfo end = exportAt({320, 240}, QStringLiteral("framed.nut"), [&](ExportOrder& order) {
        order.Extras.HeaderEnabled = order.Extras.TrailerEnabled = true;
        order.Extras.HeaderMode = order.Extras.TrailerMode = 1;
        order.Extras.HeaderFileName = opening;
        order.Extras.TrailerFileName = closing;
        order.Extras.HeaderDuration = order.Extras.TrailerDuration = 120000;  // its three frames
        order.Extras.HeaderMute = order.Extras.TrailerMute = true;
    });
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail;
    std::vector<QImage> frames;
    readBack(output, [&](int64_t, const QImage& image) { frames.push_back(image); });
    ASSERT_GE(frames.size(), size_t(30));
    for (const auto& [name, image, c] : {std::tuple{"opening", frames[1], phone},
                                         std::tuple{"closing", frames[frames.size() - 2], mirrored}}) {
        SCOPED_TRACE(name);
        const QRect part = shownPart(image);
        EXPECT_EQ(part, QRect(93, 0, 134, 240));
        EXPECT_EQ(text(quartersOf(image, part)), text(c.shown));
    }
}

// 640x360 frames, then 360x640 ones in the same stream, as joined clips or a
// screen recording give them.
TEST_F(ClipShapes, EachFrameOfAClipThatChangesSizeIsFittedByItsOwnShape) {
    QByteArray joined;
    struct Part {
        const char* colour;
        QSize size;
    };
    for (const Part& part : {Part{"red", {640, 360}}, Part{"blue", {360, 640}}}) {
        const QString piece = dir.file(QStringLiteral("%1.ts").arg(QLatin1String(part.colour)));
        ASSERT_TRUE(makeClip(piece, {"-f", "lavfi", "-i",
                                     QStringLiteral("color=%1:s=%2x%3:r=25")
                                         .arg(QLatin1String(part.colour))
                                         .arg(part.size.width())
                                         .arg(part.size.height()),
                                     "-frames:v", "5", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                     "-output_ts_offset", part.size.width() > part.size.height() ? "0" : "0.2"}));
        QFile file(piece);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        joined += file.readAll();
    }
    const QString path = dir.file(QStringLiteral("joined.ts"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(joined), joined.size());
    out.close();

    // The decoder hands out each frame at its own size, with its own shape.
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(path)) << decoder.lastError().toStdString();
    VideoDecoder::Frame frame;
    QStringList seen;
    while (decoder.readFrame(frame)) {
        const std::string colour = colourOf(frame.image.pixel(frame.image.width() / 2, frame.image.height() / 2));
        seen << QStringLiteral("%1 %2x%3 %4")
                    .arg(QString::fromStdString(colour))
                    .arg(frame.image.width())
                    .arg(frame.image.height())
                    .arg(frame.displayAspect, 0, 'f', 3);
    }
    EXPECT_EQ(seen.join(QStringLiteral(", ")).toStdString(),
              "red 640x360 1.778, red 640x360 1.778, red 640x360 1.778, red 640x360 1.778, red 640x360 1.778, "
              "blue 360x640 0.563, blue 360x640 0.563, blue 360x640 0.563, blue 360x640 0.563, blue 360x640 0.563");

    // Exported: the landscape frames letterboxed across the whole width, the
    // portrait ones pillarboxed across the whole height, none squeezed.
    const PMyRec rec = addClip(path);
    ASSERT_GT(rec->PictureDelay, 0);
    const encoder::TerminateInfo end = exportAt({320, 240}, QStringLiteral("joined.nut"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail;
    int landscape = 0, portrait = 0;
    readBack(output, [&](int64_t index, const QImage& image) {
        const QRect part = shownPart(image);
        const std::string colour = colourOf(image.pixel(160, 120));
        // The closing fade after the clip's last frame is left out.
        if (colour != "red" && colour != "blue") return;
        SCOPED_TRACE(testing::Message() << "frame " << index << ", " << colour);
        // The red frames come first.
        if (colour == "red") {
            EXPECT_EQ(portrait, 0);
        }
        EXPECT_EQ(part, colour == "red" ? QRect(0, 30, 320, 180) : QRect(93, 0, 134, 240));
        ++(colour == "red" ? landscape : portrait);
    });
    EXPECT_EQ(landscape, 5);
    EXPECT_GE(portrait, 3);
}

}  // namespace

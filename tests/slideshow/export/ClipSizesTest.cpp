// Clips whose sizes are no multiple of the converters' blocks (phone videos,
// squares, odd sizes), in every chroma layout, at 10 bits and in three codecs,
// through the decoder (every frame), the thumbnail and the export, with their
// right and bottom edges in their own colours; phone clips also stored on
// their side, turned upright by their display matrix.
//
// clip_sizes_memcheck runs these tests again under valgrind: FFmpeg's
// assembly writes whole blocks past a buffer too small for its rules, which
// valgrind sees and AddressSanitizer does not.
#include "platform/media/VideoDecoder.h"
#include "slideshow/project/ListNodes.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/ThumbnailLoader.h"
#include "tests/slideshow/export/AddedClip.h"
#include "tests/slideshow/export/ExportEndToEndFixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

using namespace export_end_to_end;

namespace {

struct ClipCase {
    const char* name;
    QSize size;
    const char* codec;        // the ffmpeg program's encoder
    const char* pixelFormat;  // the clip's
    const char* extension;
    // The export's frame: its size and the pixel format the encoder gets.
    QSize output;
    const char* outputFormat;
    // The clip's sound, a 1 kHz tone: the ffmpeg program's encoder and its
    // rate; none without an encoder.
    const char* soundCodec = nullptr;
    int soundRate = 0;
    // Stored on its side (size transposed) with a display matrix that turns
    // it a quarter clockwise, as a phone held upright records.
    bool turned = false;
};

const ClipCase kClips[] = {
    {"phone 1080x1920 H.264 4:2:0", {1080, 1920}, "libx264", "yuv420p", "mp4", {180, 320}, "yuv420p", "aac", 48000},
    {"phone 360x640 H.264 4:2:0", {360, 640}, "libx264", "yuv420p", "mp4", {320, 240}, "bgra", "aac", 44100},
    {"phone 1080x1920 stored 1920x1080 turned", {1080, 1920}, "libx264", "yuv420p", "mp4", {320, 240}, "bgra", "aac",
     48000, true},
    {"999x301 stored 301x999 turned", {999, 301}, "libx264", "yuv444p", "mp4", {333, 187}, "yuv420p", nullptr, 0, true},
    {"square 1080x1080 H.264 4:2:0", {1080, 1080}, "libx264", "yuv420p", "mp4", {333, 187}, "yuv422p"},
    {"1000x300 MPEG-4 4:2:0", {1000, 300}, "mpeg4", "yuv420p", "avi", {241, 135}, "yuv444p", "libmp3lame", 22050},
    {"1000x300 H.264 4:2:2", {1000, 300}, "libx264", "yuv422p", "mkv", {320, 240}, "bgra"},
    {"999x301 H.264 4:4:4", {999, 301}, "libx264", "yuv444p", "mkv", {999, 301}, "yuv420p"},
    {"360x640 H.264 4:2:0 10-bit", {360, 640}, "libx264", "yuv420p10le", "mkv", {181, 321}, "yuv420p"},
    {"999x301 VP9 4:2:0", {999, 301}, "libvpx-vp9", "yuv420p", "webm", {320, 240}, "bgra", "libopus", 48000},
    {"999x301 VP9 4:2:0 10-bit", {999, 301}, "libvpx-vp9", "yuv420p10le", "webm", {333, 187}, "yuv422p"},
    {"24x14 VP9 4:2:0, narrower than two blocks", {24, 14}, "libvpx-vp9", "yuv420p", "webm", {320, 240}, "bgra"},
    {"33x17 VP9 4:4:4", {33, 17}, "libvpx-vp9", "yuv444p", "webm", {320, 240}, "bgra"},
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

constexpr int kClipFrames = 3;

// The clip's picture: blue, with a red band down the right edge and a green
// one along the bottom (over the red), each an eighth of the side and at
// least 4 pixels, so that neither chroma subsampling nor scaling loses them.
QSize bands(QSize size) { return {std::max(4, size.width() / 8), std::max(4, size.height() / 8)}; }

// The colour a pixel shows, by its strongest channel; "black" when all are dark.
std::string hue(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int top = std::max({r, g, b});
    if (top < 48) return "black";
    if (r == top && r - std::max(g, b) > 40) return "red";
    if (g == top && g - std::max(r, b) > 40) return "green";
    if (b == top && b - std::max(r, g) > 40) return "blue";
    return "mixed";
}

std::string at(const QImage& image, int x, int y) { return hue(image.pixel(x, y)); }

// An edge pixel is coloured as the pixels just inside it: each channel within 24.
bool likeItsNeighbour(QRgb edge, QRgb inside) {
    return std::abs(qRed(edge) - qRed(inside)) <= 24 && std::abs(qGreen(edge) - qGreen(inside)) <= 24 &&
           std::abs(qBlue(edge) - qBlue(inside)) <= 24;
}

// Every pixel of the last column above the bottom band is red, every pixel of
// the last row green, each as the pixels two inside it; the middle is blue
// and so is the picture just left of the red band.
void expectEdges(const QImage& frame, QSize size) {
    ASSERT_EQ(frame.size(), size);
    ASSERT_EQ(frame.format(), QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    const QSize band = bands(size);
    EXPECT_EQ(at(frame, w / 2, h / 2), "blue");
    EXPECT_EQ(at(frame, std::max(0, w - band.width() - 8), h / 2), "blue");
    int wrongRight = 0, wrongBottom = 0;
    for (int y = 0; y < h - band.height() - 4; ++y)
        wrongRight += at(frame, w - 1, y) != "red" || !likeItsNeighbour(frame.pixel(w - 1, y), frame.pixel(w - 3, y));
    for (int x = 0; x < w; ++x)
        wrongBottom += at(frame, x, h - 1) != "green" || !likeItsNeighbour(frame.pixel(x, h - 1), frame.pixel(x, h - 3));
    EXPECT_EQ(wrongRight, 0) << "pixels of the last column not red; at the middle: " << std::hex
                             << frame.pixel(w - 1, h / 2) << " beside " << frame.pixel(w - 3, h / 2);
    EXPECT_EQ(wrongBottom, 0) << "pixels of the last row not green; at the middle: " << std::hex
                              << frame.pixel(w / 2, h - 1) << " above " << frame.pixel(w / 2, h - 3);
}

// Where the clip lands in the export's frame (fitted, with black bands), the
// first pixel that is not black from the right of the middle row is red and
// the first from the bottom of the middle column green. Where the clip reaches
// the frame's edge, that pixel is also coloured as the pixels two inside it
// (beside a black band a subsampled frame shares its chroma with the black).
void expectExportedEdges(const QImage& frame) {
    const int W = frame.width(), H = frame.height();
    EXPECT_EQ(at(frame, W / 2, H / 2), "blue");
    int x = W - 1;
    while (x > 0 && at(frame, x, H / 2) == "black") --x;
    int y = H - 1;
    while (y > 0 && at(frame, W / 2, y) == "black") --y;
    EXPECT_EQ(at(frame, x, H / 2), "red") << "rightmost pixel of the clip, column " << x;
    EXPECT_EQ(at(frame, W / 2, y), "green") << "lowest pixel of the clip, row " << y;
    if (x == W - 1) {
        EXPECT_TRUE(likeItsNeighbour(frame.pixel(x, H / 2), frame.pixel(x - 2, H / 2)))
            << "last column: " << std::hex << frame.pixel(x, H / 2) << " beside " << frame.pixel(x - 2, H / 2);
    }
    if (y == H - 1) {
        EXPECT_TRUE(likeItsNeighbour(frame.pixel(W / 2, y), frame.pixel(W / 2, y - 2)))
            << "last row: " << std::hex << frame.pixel(W / 2, y) << " below " << frame.pixel(W / 2, y - 2);
    }
}

// Each case is a test of its own: under valgrind a write past a buffer may
// end the process, and the cases after it would go unseen.
class ClipSizes : public ExportEndToEnd, public ::testing::WithParamInterface<ClipCase> {
protected:
    // The clip of a case, made with the ffmpeg program.
    QString clip(const ClipCase& c) {
        const QString path = dir.file(QStringLiteral("clip.") + QLatin1String(c.extension));
        const QSize band = bands(c.size);
        // Turned, the stored picture's top line is the shown right edge and
        // its right edge the shown bottom line.
        const QSize stored = c.turned ? c.size.transposed() : c.size;
        const QString right = c.turned ? QStringLiteral("x=0:y=0:w=iw:h=%1").arg(band.width())
                                       : QStringLiteral("x=iw-%1:y=0:w=%1:h=ih").arg(band.width());
        const QString bottom = c.turned ? QStringLiteral("x=iw-%1:y=0:w=%1:h=ih").arg(band.height())
                                        : QStringLiteral("x=0:y=ih-%1:w=iw:h=%1").arg(band.height());
        const QString picture = QStringLiteral("color=c=0x283CDC:s=%1x%2:r=25,format=yuv444p,"
                                               "drawbox=%3:color=0xE61E1E:t=fill,drawbox=%4:color=0x1EC83C:t=fill")
                                    .arg(stored.width())
                                    .arg(stored.height())
                                    .arg(right, bottom);
        QStringList args = {"-f", "lavfi", "-i", picture};
        if (c.soundCodec)
            args << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=1000:sample_rate=%1").arg(c.soundRate)
                 << "-c:a" << QLatin1String(c.soundCodec) << "-ac" << "2";
        // Three frames at 25 a second, and the sound as long.
        args << "-t" << QString::number(kClipFrames / 25.0) << "-c:v" << QLatin1String(c.codec) << "-pix_fmt"
             << QLatin1String(c.pixelFormat);
        if (QLatin1String(c.codec) == QLatin1String("libx264")) args << "-preset" << "ultrafast" << "-qp" << "12";
        if (QLatin1String(c.codec) == QLatin1String("libvpx-vp9"))
            args << "-deadline" << "realtime" << "-cpu-used" << "8" << "-crf" << "20" << "-b:v" << "0";
        if (QLatin1String(c.codec) == QLatin1String("mpeg4")) args << "-q:v" << "2";
        if (!c.turned) {
            EXPECT_TRUE(makeClip(path, args)) << "the ffmpeg program made no clip " << path.toStdString();
            return path;
        }
        // The ffmpeg program of FFmpeg 5.1 writes this tag, when it copies a
        // clip, as a matrix that turns it clockwise.
        const QString onItsSide = dir.file(QStringLiteral("stored.") + QLatin1String(c.extension));
        EXPECT_TRUE(makeClip(onItsSide, args)) << "the ffmpeg program made no clip " << onItsSide.toStdString();
        EXPECT_TRUE(makeClip(path, {"-i", onItsSide, "-c", "copy", "-metadata:s:v:0", "rotate=270"}))
            << "the ffmpeg program did not turn " << path.toStdString();
        return path;
    }
};

TEST_P(ClipSizes, EveryFrameDecodesWithItsEdgesAndTheThumbnailShowsTheFirst) {
    const ClipCase& c = GetParam();
    const QString path = clip(c);
    if (HasFatalFailure()) return;

    VideoDecoder decoder;
    ASSERT_TRUE(decoder.open(path)) << decoder.lastError().toStdString();
    EXPECT_EQ(decoder.size(), c.size);
    VideoDecoder::Frame frame;
    int frames = 0;
    while (decoder.readFrame(frame)) {
        SCOPED_TRACE(frames);
        expectEdges(frame.image, c.size);
        ++frames;
    }
    EXPECT_TRUE(decoder.lastError().isEmpty()) << decoder.lastError().toStdString();
    EXPECT_EQ(frames, kClipFrames);
    // The last frame outlives its decoder.
    decoder.close();
    expectEdges(frame.image, c.size);

    const ThumbnailResult thumbnail = MakeClipThumbnail(path);
    ASSERT_TRUE(thumbnail.ok);
    EXPECT_EQ(thumbnail.sizeText, QStringLiteral("%1*%2").arg(c.size.width()).arg(c.size.height()));
    ASSERT_EQ(thumbnail.picture.size(), QSize(kThumbnailSide, kThumbnailSide));
    EXPECT_EQ(at(thumbnail.picture, kThumbnailSide / 2, kThumbnailSide / 3), "blue");
    // The square is the middle of the frame: it reaches the red band only
    // when the frame is no wider than high.
    EXPECT_EQ(at(thumbnail.picture, kThumbnailSide - 3, kThumbnailSide / 3),
              c.size.width() <= c.size.height() ? "red" : "blue");
}

TEST_P(ClipSizes, TheExportShowsTheClipUpToItsEdges) {
    const ClipCase& c = GetParam();
    const QString path = clip(c);
    if (HasFatalFailure()) return;

    const PMyRec rec = AddClipAsTheCommandDoes(path, pictures, songs);
    ASSERT_TRUE(rec);
    EXPECT_EQ(QSize(rec->ImageSizeW, rec->ImageSizeH), c.size);
    EXPECT_EQ(bool(rec->keepAudio), c.soundCodec != nullptr);
    ASSERT_GT(rec->PictureDelay, 0);

    const QString size = QStringLiteral("%1*%2").arg(c.output.width()).arg(c.output.height());
    const QString profile = QStringLiteral("Clip||nut&nut@%1&rawvideo -pix_fmt %2&25&pcm_s16le+%1&rawvideo&25&pcm_s16le")
                                .arg(size, QLatin1String(c.outputFormat));
    const encoder::TerminateInfo end = exportWith(profile, 1, QStringLiteral("out.nut"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    int checked = 0;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& image) {
        // The clip's frames; after them the closing fade to black.
        if (index >= kClipFrames) return;
        SCOPED_TRACE(index);
        EXPECT_EQ(image.size(), c.output);
        expectExportedEdges(image);
        ++checked;
    });
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.video.width, c.output.width());
    EXPECT_EQ(r.video.height, c.output.height());
    EXPECT_EQ(checked, kClipFrames);
    if (c.soundCodec) {
        // The clip's tone (an eighth of full scale) while its last frame shows;
        // before, the codecs' start-up silence (up to 70 ms for MP3).
        ASSERT_TRUE(r.audio.present);
        ASSERT_GE(r.samples.size(), size_t(2 * 5292));
        EXPECT_GT(tonePower(r.samples, 3528, 1544, 1000), 0.002);
    }
}

// Test names from the case names: letters and digits only.
std::string caseName(const ::testing::TestParamInfo<ClipCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, ClipSizes, ::testing::ValuesIn(kClips), caseName);

}  // namespace

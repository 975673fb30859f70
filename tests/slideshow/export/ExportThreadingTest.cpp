// The export's threads (frames drawn ahead, pictures decoded ahead, lyric
// layers drawn on helper threads, the hook drawing into the input frame) must
// give the same file as drawing every frame on one thread when it is asked for.
#include "platform/base/AppPaths.h"
#include "slideshow/export/ExportRunner.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/project/Profile.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int64_t kSecond = 1000000;

// Lossless BGRA in AVI: each video packet is one frame as drawn.
const QString kRawAviProfile =
    QStringLiteral("Raw AVI||avi&avi@320*240&rawvideo -pix_fmt bgra&25&pcm_s16le+320*240&rawvideo&25&pcm_s16le");
// Raw 4:2:0 in AVI: each video packet is one frame as converted for an encoder.
const QString kRaw420AviProfile =
    QStringLiteral("Raw 4:2:0 AVI||avi&avi@320*240&rawvideo&25&pcm_s16le+320*240&rawvideo&25&pcm_s16le");
// MPEG-4 in AVI: the frames converted to 4:2:0 before encoding.
const QString kMpeg4AviProfile =
    QStringLiteral("MPEG-4 AVI||avi&avi@320*240&mpeg4&25&pcm_s16le+320*240&mpeg4&25&pcm_s16le");

// A photograph-like JPEG much larger than the frame, different for each seed.
QString writePhoto(const testing_support::TempDir& dir, const QString& name, int seed) {
    QImage img(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = qRgb((x * (seed + 3) + y) & 0xFF, (x ^ (y * seed)) & 0xFF, ((x + seed * 40) * y >> 7) & 0xFF);
    }
    const QString path = dir.file(name);
    EXPECT_TRUE(img.save(path, "JPG", 90));
    return path;
}

// A 16-bit stereo WAV of a tone.
QString writeWave(const testing_support::TempDir& dir, const QString& name, double seconds) {
    const int rate = 44100, frames = int(seconds * rate);
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const int16_t v = int16_t(8000 * std::sin(i * 2 * M_PI * 440 / rate));
        for (int c = 0; c < 2; ++c) data.append(reinterpret_cast<const char*>(&v), 2);
    }
    QByteArray file("RIFF");
    auto u32 = [&](uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { file.append(reinterpret_cast<const char*>(&v), 2); };
    u32(uint32_t(36 + data.size()));
    file.append("WAVEfmt ");
    u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
    file.append("data");
    u32(uint32_t(data.size()));
    file.append(data);
    return dir.write(name, file);
}

// The video packets of a file, in order.
std::vector<QByteArray> videoPackets(const QString& path) {
    std::vector<QByteArray> frames;
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0) return frames;
    avformat_find_stream_info(ic, nullptr);
    const int vi = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(ic, pkt) >= 0) {
        if (pkt->stream_index == vi) frames.emplace_back(reinterpret_cast<const char*>(pkt->data), pkt->size);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ic);
    return frames;
}

class ExportThreading : public ::testing::Test {
protected:
    void SetUp() override { AppPaths::setRoot(dir.file(QStringLiteral("app"))); }
    void TearDown() override { AppPaths::reset(); }

    encoder::TerminateInfo exportTo(const QString& fileName, bool drawAhead) {
        ExportRunnerServices services;
        services.prompts = &prompts;
        services.drawAhead = drawAhead;
        ExportRunner runner(services);
        table.setProfiles({ProfileRow{profile, profile}});
        ExportOrder order;
        order.pictures = &pictures;
        order.songs = &songs;
        order.table = &table;
        order.ProfileIndex = 0;
        order.OutputMode = 1;
        order.OutputPath = dir.path() + QLatin1Char('/');
        order.OutputFileName = fileName;
        return RunExportToEnd(runner, order);
    }

    testing_support::TempDir dir;
    testing_support::FakePrompts prompts;
    MyRecList pictures, songs;
    PicPram table;
    QString profile = kRawAviProfile;
};

// Pictures with motion of every kind and several transitions, the first so
// long that frames in a row show the same percent of it; each picture also
// stays still for a while, and the end picture closes the video.
void addPictures(const testing_support::TempDir& dir, MyRecList& pictures) {
    struct Item {
        uint8_t motion, direction;
        int transition;
    };
    const Item items[] = {{0, 0, 119}, {2, 4, 23}, {1, 2, 169}, {3, 5, 60}, {0, 0, 171}};
    for (int i = 0; i < int(std::size(items)); ++i) {
        const QString path = writePhoto(dir, QStringLiteral("p%1.jpg").arg(i), i + 1);
        PMyRec rec = pictures.append();
        rec->ImageIndex = 4;
        rec->ImageFileName = rec->OriginalImageFileName = path;
        rec->Text = QFileInfo(path).fileName();
        rec->PictureDelay = kSecond;
        rec->TransitionDelay = i == 0 ? 5 * kSecond : kSecond / 2;
        rec->TransitionID = items[i].transition;
        rec->PushPullLen = items[i].motion;
        rec->LenDirection = items[i].direction;
        rec->ImageSizeW = 1600;
        rec->ImageSizeH = 1200;
    }
}

enum class Lyrics { None, Karaoke, Lrc };

struct ThreadingCase {
    const char* name;
    QString profile;
    Lyrics lyrics;  // drawn over every frame, or nothing drawn over the frames
};

void PrintTo(const ThreadingCase& c, std::ostream* os) { *os << c.name; }

class ExportThreadingCases : public ExportThreading, public ::testing::WithParamInterface<ThreadingCase> {};

}  // namespace

// A still picture drawn ahead is lent again and encoded as the frame before:
// without anything drawn over the frames as it was, in BGRA and converted to
// 4:2:0; with lyrics the hook draws into a copy, and in 4:2:0 only the rows
// the lyrics cover now and covered before are converted again. Either way the
// file equals the one drawn on one thread, frame by frame.
TEST_P(ExportThreadingCases, ThreadedExportGivesTheFramesOfTheOneThreadExport) {
    addPictures(dir, pictures);
    PMyRec song = songs.append();
    song->ValueType = vtButton;
    song->ImageIndex = 1;
    song->ImageFileName = song->OriginalImageFileName = writeWave(dir, QStringLiteral("song.wav"), 8.0);
    song->Text = QStringLiteral("song.wav");
    song->MusicDuration = 8 * kSecond;
    if (GetParam().lyrics == Lyrics::Lrc)
        song->LrcFileName = dir.write(QStringLiteral("song.lrc"),
                                      QByteArray("[00:00.30]A LONG FIRST LINE OF WORDS\r\n[00:01.20]SHORT\r\n"
                                                 "[00:02.10]\r\n[00:02.60]gypq under\r\n[00:04.40]The last one\r\n"));
    if (GetParam().lyrics == Lyrics::Karaoke)
        song->LrcFileName = dir.write(
            QStringLiteral("song.ksc"),
            QByteArray("karaoke.add('00:00.300', '00:02.000', '[Sung ][in ][parts]', '500,500,600');\r\n"
                       "karaoke.add('00:01.500', '00:04.000', '[A ][second ][line]', '800,800,800');\r\n"
                       "karaoke.add('00:04.100', '00:06.500', '[And ][a ][third]', '700,700,900');\r\n"));
    profile = GetParam().profile;

    const encoder::TerminateInfo serial = exportTo(QStringLiteral("serial.avi"), false);
    ASSERT_TRUE(serial.finished) << serial.message << " / " << serial.detail;
    const encoder::TerminateInfo threaded = exportTo(QStringLiteral("threaded.avi"), true);
    ASSERT_TRUE(threaded.finished) << threaded.message << " / " << threaded.detail;

    const std::vector<QByteArray> want = videoPackets(dir.file(QStringLiteral("serial.avi")));
    const std::vector<QByteArray> got = videoPackets(dir.file(QStringLiteral("threaded.avi")));
    ASSERT_GT(want.size(), 150u);
    ASSERT_EQ(got.size(), want.size());
    int changes = 0, stills = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << "frame " << i << " differs";
        changes += i > 0 && want[i] != want[i - 1];
        stills += i > 0 && want[i] == want[i - 1];
    }
    if (GetParam().lyrics == Lyrics::Karaoke) {
        EXPECT_GT(changes, 100) << "the frames change: motion, transitions and the wipe";
    } else if (GetParam().lyrics == Lyrics::Lrc) {
        EXPECT_GT(changes, 50) << "motion, transitions and the lines";
        EXPECT_GT(stills, 20) << "still pictures under a line";
    } else if (GetParam().profile == kRawAviProfile) {
        EXPECT_GT(changes, 50) << "motion and transitions";
        EXPECT_GT(stills, 40) << "still pictures and the end picture";
    }
}

INSTANTIATE_TEST_SUITE_P(
    , ExportThreadingCases,
    ::testing::Values(ThreadingCase{"RawWithKaraoke", kRawAviProfile, Lyrics::Karaoke},
                      ThreadingCase{"Raw420WithKaraoke", kRaw420AviProfile, Lyrics::Karaoke},
                      ThreadingCase{"Raw420WithLrc", kRaw420AviProfile, Lyrics::Lrc},
                      ThreadingCase{"RawNothingDrawnOver", kRawAviProfile, Lyrics::None},
                      ThreadingCase{"Mpeg4NothingDrawnOver", kMpeg4AviProfile, Lyrics::None}),
    [](const testing::TestParamInfo<ThreadingCase>& info) { return std::string(info.param.name); });

// The whole export, from the item records to a video file, through the real
// pipeline: parameter rebuild, plan, encoder job, frame producer, audio read and
// encoder. The files are read back with libavformat (and probed with ffprobe
// where it is installed).
#include "effects/Compose.h"
#include "effects/Random.h"
#include "effects/TransitionTable.h"
#include "platform/base/AppPaths.h"
#include "platform/encoder/Encoder.h"
#include "slideshow/export/EditModel.h"
#include "slideshow/export/ExportRunner.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/project/Profile.h"
#include "slideshow/project/ThumbnailLoader.h"
#include "tests/slideshow/export/BrokenFiles.h"
#include "tests/support/FakeServices.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <QColor>
#include <QColorSpace>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int64_t kSecond = 1000000;

// ---- reading the output back ----------------------------------------------

struct StreamInfo {
    bool present = false;
    std::string codec;
    int width = 0, height = 0;
    AVRational rate{0, 1};
    int sampleRate = 0, channels = 0;
    double seconds = 0;  // video: from the packets' times; audio: decoded samples
    int64_t frames = 0;  // video frames decoded
};

struct ReadBack {
    bool opened = false;
    double formatSeconds = 0;
    StreamInfo video, audio;
    std::vector<int16_t> samples;  // audio as 44100 Hz stereo s16, interleaved
};

// Decodes the whole file. Every video frame is handed to onFrame as an RGB32
// picture (converted only when the file does not hold BGRA already); the audio
// is resampled to 44100 Hz stereo.
ReadBack readBack(const QString& path, const std::function<void(int64_t index, const QImage&)>& onFrame = {}) {
    ReadBack r;
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0) return r;
    avformat_find_stream_info(ic, nullptr);
    r.opened = true;
    r.formatSeconds = ic->duration > 0 ? double(ic->duration) / AV_TIME_BASE : 0;
    const int vi = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int ai = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);

    auto openDecoder = [&](int index, StreamInfo& info) -> AVCodecContext* {
        if (index < 0) return nullptr;
        const AVStream* st = ic->streams[index];
        info.present = true;
        info.codec = avcodec_get_name(st->codecpar->codec_id);
        info.width = st->codecpar->width;
        info.height = st->codecpar->height;
        info.rate = st->avg_frame_rate;
        info.sampleRate = st->codecpar->sample_rate;
        info.channels = st->codecpar->ch_layout.nb_channels;
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) return nullptr;
        AVCodecContext* dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, st->codecpar);
        dec->pkt_timebase = st->time_base;
        if (avcodec_open2(dec, codec, nullptr) < 0) avcodec_free_context(&dec);
        return dec;
    };
    AVCodecContext* vdec = openDecoder(vi, r.video);
    AVCodecContext* adec = openDecoder(ai, r.audio);

    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    int64_t firstPts = INT64_MAX, endPts = INT64_MIN;
    int64_t samples = 0;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();

    auto takeVideo = [&] {
        while (avcodec_receive_frame(vdec, frame) >= 0) {
            if (onFrame) {
                QImage img(frame->width, frame->height, QImage::Format_RGB32);
                if (frame->format == AV_PIX_FMT_BGRA) {
                    for (int y = 0; y < frame->height; ++y)
                        std::memcpy(img.scanLine(y), frame->data[0] + ptrdiff_t(y) * frame->linesize[0],
                                    size_t(frame->width) * 4);
                } else {
                    sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                               frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                               nullptr, nullptr);
                    uint8_t* dst[4] = {img.bits(), nullptr, nullptr, nullptr};
                    int dstStride[4] = {int(img.bytesPerLine()), 0, 0, 0};
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                }
                onFrame(r.video.frames, img);
            }
            ++r.video.frames;
            av_frame_unref(frame);
        }
    };
    auto takeAudio = [&] {
        while (avcodec_receive_frame(adec, frame) >= 0) {
            if (!swr) {
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 44100, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
                swr_init(swr);
            }
            const int room = int(swr_get_out_samples(swr, frame->nb_samples));
            const size_t at = r.samples.size();
            r.samples.resize(at + size_t(room) * 2);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(r.samples.data() + at)};
            const int got = swr_convert(swr, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                        frame->nb_samples);
            r.samples.resize(at + size_t(std::max(got, 0)) * 2);
            samples += frame->nb_samples;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ic, pkt) >= 0) {
        if (pkt->stream_index == vi) {
            const AVStream* st = ic->streams[vi];
            if (pkt->pts != AV_NOPTS_VALUE) {
                const int64_t us = av_rescale_q(pkt->pts, st->time_base, AV_TIME_BASE_Q);
                firstPts = std::min(firstPts, us);
                endPts = std::max(endPts, us + av_rescale_q(pkt->duration, st->time_base, AV_TIME_BASE_Q));
            }
            if (vdec && avcodec_send_packet(vdec, pkt) >= 0) takeVideo();
        } else if (pkt->stream_index == ai && adec) {
            if (avcodec_send_packet(adec, pkt) >= 0) takeAudio();
        }
        av_packet_unref(pkt);
    }
    if (vdec && avcodec_send_packet(vdec, nullptr) >= 0) takeVideo();
    if (adec && avcodec_send_packet(adec, nullptr) >= 0) takeAudio();
    if (endPts > firstPts) r.video.seconds = double(endPts - firstPts) / kSecond;
    if (r.audio.sampleRate > 0) r.audio.seconds = double(samples) / r.audio.sampleRate;

    sws_freeContext(sws);
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&vdec);
    avcodec_free_context(&adec);
    avformat_close_input(&ic);
    return r;
}

// Power of one frequency in a stretch of the left channel (Goertzel), scaled
// so that a full-scale sine gives about 1.
double tonePower(const std::vector<int16_t>& stereo, int64_t from, int64_t count, double hz) {
    const double w = 2 * M_PI * hz / 44100;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int64_t i = 0; i < count; ++i) {
        const double x = stereo[size_t(from + i) * 2] / 32768.0;
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return power / (double(count) * count / 4);
}

double rms(const std::vector<int16_t>& stereo, int64_t from, int64_t count) {
    double sum = 0;
    for (int64_t i = from * 2; i < (from + count) * 2; ++i) sum += double(stereo[size_t(i)]) * stereo[size_t(i)];
    return std::sqrt(sum / double(count * 2)) / 32768.0;
}

// ---- fixtures ---------------------------------------------------------------

QString writeSolidPicture(const testing_support::TempDir& dir, const QString& name, QRgb colour) {
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = dir.file(name);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

// A sine of `seconds` at `hz` and about half of full scale, 44100 Hz stereo, made
// with the encoder layer into a WAV file.
class Tone : public encoder::WaveSource {
public:
    Tone(double hz, double seconds) : hz_(hz), total_(int64_t(seconds * 44100)) {}
    int readWave(uint8_t* data, const encoder::WavePacketInfo& info) override {
        const int frames = int(std::min<int64_t>(info.frameSize / 4, total_ - done_));
        if (frames <= 0) return -1;
        auto* out = reinterpret_cast<int16_t*>(data);
        for (int i = 0; i < frames; ++i) {
            const auto v = int16_t(std::lround(16000 * std::sin(2 * M_PI * hz_ * double(done_ + i) / 44100)));
            out[2 * i] = out[2 * i + 1] = v;
        }
        done_ += frames;
        return frames * 4;
    }

private:
    double hz_;
    int64_t total_;
    int64_t done_ = 0;
};

// Grey frames for a generated clip.
class GreyFrames : public encoder::FrameSource {
public:
    explicit GreyFrames(int64_t count) : count_(count) {}
    int readFrame(encoder::FrameView canvas, int64_t index, int64_t) override {
        if (index >= count_) return -1;
        for (int y = 0; y < canvas.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(canvas.data + ptrdiff_t(y) * canvas.stride);
            std::fill(row, row + canvas.width, 0xFF606060u);
        }
        return 0;
    }

private:
    int64_t count_;
};

class JobEnd : public encoder::EncoderEvents {
public:
    void onTerminate(const encoder::TerminateInfo& info) override {
        if (info.task < 0) ended = info;
    }
    encoder::TerminateInfo ended;
};

// Writes a file with the encoder layer, no Invoker: everything on its worker.
bool encodeFixture(const QString& path, const std::string& output, encoder::FrameSource* frames,
                   encoder::WaveSource* wave, int width = 160, int height = 120) {
    encoder::Encoder enc;
    JobEnd events;
    enc.setEvents(&events);
    int task = -1;
    if (frames) {
        task = enc.addTask(*frames, "-f frameinput -pix_fmt bgra -r 25/1 -s " + std::to_string(width) + "*" +
                                        std::to_string(height));
        if (task >= 0 && wave && enc.addInput(task, *wave, "-f waveinput -ar 44100 -ac 2 -sample_fmt s16") < 0)
            return false;
    } else {
        task = enc.addTask(*wave, "-f waveinput -ar 44100 -ac 2 -sample_fmt s16");
    }
    if (task < 0) return false;
    encoder::OutputOptions out;
    out.options = output;
    if (enc.setOutput(task, path.toStdString(), out) < 0) return false;
    if (!enc.start()) return false;
    enc.wait();
    return events.ended.finished;
}

QString writeTone(const testing_support::TempDir& dir, const QString& name, double hz, double seconds) {
    Tone tone(hz, seconds);
    const QString path = dir.file(name);
    EXPECT_TRUE(encodeFixture(path, "-f wav -c:a pcm_s16le", nullptr, &tone)) << "cannot write " << name.toStdString();
    return path;
}

// Lossless raw video in AVI at 320x240. The encoder picks 4:2:0 for raw video
// unless told otherwise, so the codec field carries the pixel format: the frames
// stay byte for byte what the producer drew.
const QString kRawAviProfile =
    QStringLiteral("Raw AVI||avi&avi@320*240&rawvideo -pix_fmt bgra&25&pcm_s16le+320*240&rawvideo&25&pcm_s16le");

// The shipped MP4 profile (its first row).
QString shippedMp4Profile() {
    const QList<ProfileRow> rows = ReadShippedProfiles(AppPaths::programFile(QStringLiteral("KVTP.kvp")));
    for (const ProfileRow& row : rows)
        if (row.shipped.startsWith(QLatin1String("MP4||"))) return row.shipped;
    return {};
}

class FixedScreen : public ScreenInfo {
public:
    QSize availableSize() override { return {1920, 1080}; }
};

// One export run from records to file.
class ExportEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { AppPaths::setRoot(dir.file(QStringLiteral("app"))); }
    void TearDown() override { AppPaths::reset(); }

    PMyRec addPicture(const QString& path, int64_t display, int64_t transition, int transitionId) {
        PMyRec rec = pictures.append();
        rec->ValueType = vtNone;
        rec->ImageIndex = 4;
        rec->ImageFileName = rec->OriginalImageFileName = path;
        rec->Text = QFileInfo(path).fileName();
        rec->PictureDelay = display;
        rec->TransitionDelay = transition;
        rec->TransitionID = transitionId;
        const QImage img(path);
        rec->ImageSizeW = img.width();
        rec->ImageSizeH = img.height();
        return rec;
    }

    PMyRec addSong(const QString& path, int64_t duration) {
        PMyRec rec = songs.append();
        rec->ValueType = vtButton;
        rec->ImageIndex = 1;
        rec->ImageFileName = rec->OriginalImageFileName = path;
        rec->Text = QFileInfo(path).fileName();
        rec->MusicDuration = duration;
        return rec;
    }

    ExportRunnerServices runnerServices() {
        ExportRunnerServices services;
        services.prompts = &prompts;
        services.screen = &screen;
        services.log = [this](const QString& line) { log << line; };
        return services;
    }

    ExportOrder orderFor(const QString& profile, uint8_t mode, const QString& fileName) {
        table.setProfiles({ProfileRow{profile, profile}});
        ExportOrder order;
        order.pictures = &pictures;
        order.songs = &songs;
        order.table = &table;
        order.ProfileIndex = 0;
        order.OutputMode = mode;
        order.OutputPath = dir.path() + QLatin1Char('/');
        order.OutputFileName = fileName;
        output = dir.file(fileName);
        return order;
    }

    // Runs the export in a local event loop until the encoder has ended.
    encoder::TerminateInfo exportWith(const QString& profile, uint8_t mode, const QString& fileName) {
        ExportRunner runner(runnerServices());
        ExportOrder order = orderFor(profile, mode, fileName);
        const encoder::TerminateInfo end = RunExportToEnd(runner, order);
        plan = runner.plan();
        return end;
    }

    testing_support::TempDir dir;
    testing_support::FakePrompts prompts;
    FixedScreen screen;
    MyRecList pictures;
    MyRecList songs;
    PicPram table;
    QStringList log;
    QString output;
    ExportPlan plan;
};

bool fadeIsDrawn() {
    QImage black(8, 8, QImage::Format_RGB32), white(8, 8, QImage::Format_RGB32), out(8, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    white.fill(Qt::white);
    effects::LcgRandom random;
    const effects::Frame32 display{out.bits(), out.bytesPerLine(), 8, 8};
    const effects::ConstFrame32 from(black.constBits(), black.bytesPerLine(), 8, 8);
    const effects::ConstFrame32 to(white.constBits(), white.bytesPerLine(), 8, 8);
    effects::ComposeTransitionFrame(display, from, to, 119, 50, effects::EffectContext{0, random});
    return out != black;
}

// The blend that entry 119 gives between two pictures at a progress.
QImage expectedFade(const QImage& from, const QImage& to, int percent) {
    QImage out(from.size(), QImage::Format_RGB32);
    effects::LcgRandom random;
    const effects::Frame32 display{out.bits(), out.bytesPerLine(), out.width(), out.height()};
    effects::ComposeTransitionFrame(display, effects::ConstFrame32(from.constBits(), from.bytesPerLine(), from.width(), from.height()),
                                    effects::ConstFrame32(to.constBits(), to.bytesPerLine(), to.width(), to.height()),
                                    119, percent, effects::EffectContext{0, random});
    return out;
}

QImage solid(QRgb colour) {
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

const QRgb kRed = qRgb(200, 30, 60);
const QRgb kGreen = qRgb(20, 180, 90);
const QRgb kBlue = qRgb(40, 70, 220);

TEST_F(ExportEndToEnd, ThreePicturesWithFadesGiveExactRawFrames) {
    if (!fadeIsDrawn()) GTEST_SKIP() << "transition 119 (the fade) is not drawn yet in effects/TransitionTable.cpp";
    for (auto [name, colour] : {std::pair{"a.png", kRed}, {"b.png", kGreen}, {"c.png", kBlue}})
        addPicture(writeSolidPicture(dir, QString::fromLatin1(name), colour), 2 * kSecond, kSecond, 119);

    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("raw.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    // 25 fps: transition into each picture 25 frames, its display 50 frames.
    struct Case {
        int64_t frame;
        QImage expected;
        const char* what;
    };
    const QImage black = solid(qRgb(0, 0, 0));
    const std::vector<Case> cases = {
        {0, black, "first frame: the transition from black at 0 %"},
        {12, expectedFade(black, solid(kRed), 48), "fade from black into the first picture at 48 %"},
        {25, solid(kRed), "first display frame: the first picture whole"},
        {88, expectedFade(solid(kRed), solid(kGreen), 52), "fade from the first into the second at 52 %"},
        {99, expectedFade(solid(kRed), solid(kGreen), 96), "last transition frame at 96 %"},
        {150, solid(kGreen), "the second picture before the third comes in"},
        {224, solid(kBlue), "last frame: the last picture"},
    };
    std::map<int64_t, QImage> frames;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        for (const Case& c : cases)
            if (c.frame == index) frames[index] = img;
    });
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.video.codec, "rawvideo");
    EXPECT_EQ(r.video.frames, 225);
    EXPECT_FALSE(r.audio.present) << "no songs and no clip sound: no audio stream";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(frames.count(c.frame));
        EXPECT_TRUE(frames[c.frame] == c.expected)
            << "pixel (10,10) " << std::hex << frames[c.frame].pixel(10, 10) << " expected "
            << c.expected.pixel(10, 10);
    }
}

TEST_F(ExportEndToEnd, OpeningPictureCarriesTheEdgePictureOfTheExtras) {
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kGreen), 2 * kSecond, kSecond, 119);
    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(kRawAviProfile, 1, QStringLiteral("opening.avi"));
    order.Extras.HeaderEnabled = true;
    order.Extras.HeaderMode = 0;
    order.Extras.HeaderFileName = writeSolidPicture(dir, QStringLiteral("open.png"), kRed);
    order.Extras.HeaderDuration = 2 * kSecond;
    // An opaque edge covers the whole opening picture.
    order.Extras.HeaderEnableEdge = true;
    order.Extras.HeaderEdgeImage = writeSolidPicture(dir, QStringLiteral("edge.png"), kBlue);
    const encoder::TerminateInfo end = RunExportToEnd(runner, order);
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    QImage opening;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index == 25) opening = img;
    });
    ASSERT_TRUE(r.opened);
    ASSERT_FALSE(opening.isNull());
    EXPECT_EQ(opening.pixel(10, 10), kBlue) << std::hex << opening.pixel(10, 10);
}

TEST_F(ExportEndToEnd, Mp4WithLoopedSongHasItsLengthAndNeverFallsSilent) {
    for (auto [name, colour] : {std::pair{"a.png", kRed}, {"b.png", kGreen}, {"c.png", kBlue}})
        addPicture(writeSolidPicture(dir, QString::fromLatin1(name), colour), 2 * kSecond, kSecond, 119);
    addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 5.0), 5 * kSecond);
    const QString profile = shippedMp4Profile();
    ASSERT_FALSE(profile.isEmpty()) << "KVTP.kvp has no MP4 row";

    // Mode 1: the song repeats until the pictures (9 s) end.
    const encoder::TerminateInfo end = exportWith(profile, 1, QStringLiteral("show.mp4"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    EXPECT_EQ(plan.ARTimes, 2);
    EXPECT_TRUE(plan.LoopMusic);

    const ReadBack r = readBack(output);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.video.codec, "mpeg4");
    EXPECT_EQ(r.audio.codec, "aac");
    // The profile leaves the size open: the pictures' own size fits the screen.
    EXPECT_EQ(r.video.width, 320);
    EXPECT_EQ(r.video.height, 240);
    EXPECT_EQ(av_cmp_q(r.video.rate, AVRational{25, 1}), 0) << r.video.rate.num << "/" << r.video.rate.den;
    EXPECT_EQ(r.video.frames, 225);
    EXPECT_NEAR(r.video.seconds, 9.0, 0.05);
    EXPECT_NEAR(r.audio.seconds, 9.0, 0.05);
    EXPECT_EQ(r.audio.sampleRate, 44100);
    EXPECT_EQ(r.audio.channels, 2);

    // Every half second of the sound carries the tone, across the song's restart.
    const int64_t window = 22050;
    const auto frames = int64_t(r.samples.size() / 2);
    ASSERT_GE(frames, 44100 * 8);
    for (int64_t from = 0; from + window <= frames; from += window / 2) {
        SCOPED_TRACE("window at " + std::to_string(double(from) / 44100) + " s");
        EXPECT_GT(rms(r.samples, from, window), 0.05);
    }

    // ffprobe, where installed, reads the same.
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) return;
    QProcess probe;
    probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                          QStringLiteral("stream=codec_name,width,height,r_frame_rate:format=duration"),
                          QStringLiteral("-of"), QStringLiteral("default=nw=1"), output});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString text = QString::fromUtf8(probe.readAllStandardOutput());
    for (const char* expected : {"codec_name=mpeg4", "codec_name=aac", "width=320", "height=240", "r_frame_rate=25/1"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " not in\n" << text.toStdString();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("duration=([0-9.]+)")).match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 9.0, 0.05);
}

TEST_F(ExportEndToEnd, ClipSoundIsMixedOnlyWithinTheClip) {
    // A 2 s clip whose sound is a 1 kHz tone, between two pictures.
    const QString clipPath = dir.file(QStringLiteral("clip.avi"));
    {
        GreyFrames frames(50);
        Tone tone(1000, 2.0);
        ASSERT_TRUE(encodeFixture(clipPath, "-f avi -c:v mpeg4 -c:a pcm_s16le", &frames, &tone));
        const ReadBack fixture = readBack(clipPath);
        ASSERT_TRUE(fixture.audio.present && fixture.video.present);
        ASSERT_GT(tonePower(fixture.samples, 22050, 2205, 1000), 0.1);
    }
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), 2 * kSecond, kSecond, 119);
    PMyRec clip = pictures.append();
    clip->ImageIndex = 4;
    clip->ImageFileName = clip->OriginalImageFileName = clipPath;
    clip->isVideo = true;
    clip->hasAudio = true;
    clip->keepAudio = true;
    clip->Volume0 = 50;  // the song while the clip plays
    clip->Volume = 100;  // the clip's own sound
    clip->VideoFrameRate = 25;
    clip->PictureDelay = 2 * kSecond;
    clip->TransitionDelay = kSecond;
    clip->TransitionID = 119;
    clip->AspectRatio = 4.0 / 3.0;
    clip->ImageSizeW = 160;
    clip->ImageSizeH = 120;
    addPicture(writeSolidPicture(dir, QStringLiteral("c.png"), kBlue), 2 * kSecond, kSecond, 119);
    addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 12.0), 12 * kSecond);

    // Mode 5: the music lasts longer; the video ends with the pictures.
    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 5, QStringLiteral("mixed.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    const ReadBack r = readBack(output);
    ASSERT_TRUE(r.audio.present);
    const auto frames = int64_t(r.samples.size() / 2);

    // The clip follows the first picture's transition and display: 3 s to 5 s.
    const double clipFrom = 3.0, clipTo = 5.0;
    const int64_t window = 2205;  // 50 ms
    int inside = 0, outside = 0;
    for (int64_t from = 0; from + window <= frames; from += window) {
        const double t0 = double(from) / 44100, t1 = double(from + window) / 44100;
        const double clipTone = tonePower(r.samples, from, window, 1000);
        const double song = tonePower(r.samples, from, window, 440);
        SCOPED_TRACE("window " + std::to_string(t0) + " .. " + std::to_string(t1) + " s");
        // Away from the edges by one 1024-sample packet and the window itself.
        if (t0 > clipFrom + 0.05 && t1 < clipTo - 0.05) {
            ++inside;
            EXPECT_GT(clipTone, 0.1) << "the clip's tone at full level";
            EXPECT_GT(song, 0.01) << "the song at half level goes on under the clip";
        } else if (t1 < clipFrom - 0.05 || t0 > clipTo + 0.05) {
            ++outside;
            EXPECT_LT(clipTone, 0.001) << "no clip tone outside its span";
            EXPECT_GT(song, 0.1) << "the song at full level";
        }
    }
    EXPECT_GT(inside, 30);
    EXPECT_GT(outside, 60);
}

TEST_F(ExportEndToEnd, NeverWritesOverAFileItReads) {
    const QString picture = writeSolidPicture(dir, QStringLiteral("a.png"), kRed);
    PMyRec rec = addPicture(picture, 2 * kSecond, kSecond, 119);
    const QString sticker = writeSolidPicture(dir, QStringLiteral("sticker.png"), kRed);
    rec->AddImages = QStringLiteral("|%|1&") + sticker + QStringLiteral("|&|0&0&50&50&100");
    rec->hasAddImage = true;
    const QString song = writeTone(dir, QStringLiteral("song.wav"), 440, 2.0);
    addSong(song, 2 * kSecond);
    struct Case {
        const char* what;
        QString file;
    };
    for (const Case& c : {Case{"the song", song}, Case{"a picture", picture}, Case{"an added image", sticker}}) {
        SCOPED_TRACE(c.what);
        QFile file(c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        prompts.shown.clear();

        const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QFileInfo(c.file).fileName());
        EXPECT_FALSE(end.finished);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == before) << "the file was written over";
        file.close();
        ASSERT_FALSE(prompts.shown.empty());
        EXPECT_EQ(prompts.shown.back().icon, Prompts::Icon::Error);
        EXPECT_TRUE(prompts.shown.back().text.startsWith(LangDialogOutputIsSource));
        EXPECT_TRUE(prompts.shown.back().text.contains(QFileInfo(c.file).fileName()))
            << prompts.shown.back().text.toStdString();
    }
}

TEST_F(ExportEndToEnd, RefusalsAndJobFailuresWriteNoFile) {
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), 2 * kSecond, kSecond, 119);
    // 0.3 s of music cannot take even the shortest display and transition.
    addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 0.3), 300000);
    struct Case {
        const char* what;
        QString profile;
        uint8_t mode;
    };
    const QString noSuchCodec =
        QStringLiteral("Bad||avi&avi@320*240&nosuchcodec&25&pcm_s16le+320*240&nosuchcodec&25&pcm_s16le");
    for (const Case& c : {Case{"mode 3 cannot shorten the pictures to the music", kRawAviProfile, 3},
                          Case{"the profile names an encoder that does not exist", noSuchCodec, 1}}) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        const encoder::TerminateInfo end = exportWith(c.profile, c.mode, QStringLiteral("out.avi"));
        EXPECT_FALSE(end.finished);
        EXPECT_TRUE(end.exception);
        EXPECT_FALSE(QFileInfo::exists(output));
        ASSERT_FALSE(prompts.shown.empty()) << "the reason is shown";
        EXPECT_EQ(prompts.shown.back().icon, Prompts::Icon::Error);
    }
}

// Stops the job at its first progress report.
class StopAtFirstProgress final : public encoder::EncoderEvents {
public:
    explicit StopAtFirstProgress(ExportRunner& runner) : runner_(runner) {}
    void onProgress(const encoder::ProgressInfo& info) override {
        if (info.frames > 0 && !stopped) {
            stopped = true;
            runner_.encoder().stop();
        }
    }
    void onTerminate(const encoder::TerminateInfo& info) override {
        if (info.task >= 0) return;
        ended = info;
        loop.quit();
    }
    ExportRunner& runner_;
    bool stopped = false;
    encoder::TerminateInfo ended;
    QEventLoop loop;
};

TEST_F(ExportEndToEnd, StopEndsTheJobWithAPlayableFile) {
    // A minute of pictures with a looped song: far more than is written before the stop.
    for (auto [name, colour] : {std::pair{"a.png", kRed}, {"b.png", kGreen}, {"c.png", kBlue}})
        addPicture(writeSolidPicture(dir, QString::fromLatin1(name), colour), 19 * kSecond, kSecond, 119);
    addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 5.0), 5 * kSecond);
    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(kRawAviProfile, 1, QStringLiteral("stopped.avi"));
    ASSERT_EQ(runner.prepare(order), ExportRunner::Outcome::Ready);
    StopAtFirstProgress events(runner);
    runner.setEvents(&events);
    ASSERT_TRUE(runner.start());
    events.loop.exec();
    runner.setEvents(nullptr);

    EXPECT_TRUE(events.stopped);
    EXPECT_FALSE(events.ended.finished);
    EXPECT_FALSE(events.ended.exception) << events.ended.message;
    const ReadBack r = readBack(output);
    ASSERT_TRUE(r.opened);
    EXPECT_GT(r.video.frames, 0);
    EXPECT_LT(r.video.frames, 60 * 25);
}

TEST_F(ExportEndToEnd, OutputFolderWithoutItsSeparatorStillHoldsTheFile) {
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), kSecond, kSecond, 119);
    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(kRawAviProfile, 1, QStringLiteral("show.avi"));
    order.OutputPath = dir.path();  // as typed into the folder field
    const encoder::TerminateInfo end = RunExportToEnd(runner, order);
    ASSERT_TRUE(end.finished) << end.message;
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("show.avi"))));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("show.avi")));
}

}  // namespace

TEST_F(ExportEndToEnd, SongLyricsAppearOnTheFramesFromTheirTime) {
    addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 3 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 3.0), 3 * kSecond);
    const QString lrc = dir.write(QStringLiteral("song.lrc"), QByteArray("[00:01.00]HELLO WORLD\r\n"));
    song->LrcFileName = lrc;

    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("lyrics.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    // Counts the frame's pixels that are not black: only the lyric line draws any.
    // The line shows from 1 s until the song's last second (2 s): frame 35 is 1.4 s.
    std::map<int64_t, int> lit;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index != 10 && index != 35) return;
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0;
        lit[index] = n;
    });
    ASSERT_TRUE(r.opened);
    ASSERT_TRUE(lit.count(10) && lit.count(35));
    EXPECT_EQ(lit[10], 0) << "before its time the line is not drawn";
    EXPECT_GT(lit[35], 100) << "after its time the line is drawn";
}

namespace {

// Runs the ffmpeg program to make a fixture clip; false when it is missing or fails.
bool makeClip(const QString& path, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) return false;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments + QStringList{path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
}

bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

}  // namespace

// An anamorphic opening clip (720x480 with 32:27 pixels: 16:9) and a square
// closing picture keep their displayed shapes in a 4:3 frame, with bands.
TEST_F(ExportEndToEnd, OpeningClipAndClosingPictureKeepTheirShapes) {
    const QString clip = dir.file(QStringLiteral("wide.mp4"));
    if (!makeClip(clip, {"-f", "lavfi", "-i", "color=c=0x14B45A:s=720x480:r=25:d=1", "-vf", "setsar=32/27",
                         "-c:v", "mpeg4", "-q:v", "2"}))
        GTEST_SKIP() << "the ffmpeg program is needed to make the clip";
    QImage square(240, 240, QImage::Format_RGB32);
    square.fill(kBlue);
    const QString squarePath = dir.file(QStringLiteral("square.png"));
    ASSERT_TRUE(square.save(squarePath));
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), 1 * kSecond, 0, 119);

    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(kRawAviProfile, 1, QStringLiteral("shapes.avi"));
    order.Extras.HeaderEnabled = true;
    order.Extras.HeaderMode = 1;
    order.Extras.HeaderFileName = clip;
    order.Extras.HeaderDuration = kSecond;
    order.Extras.HeaderMute = true;
    order.Extras.TrailerEnabled = true;
    order.Extras.TrailerMode = 0;
    order.Extras.TrailerFileName = squarePath;
    order.Extras.TrailerDuration = kSecond;
    const encoder::TerminateInfo end = RunExportToEnd(runner, order);
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    QImage opening, closing;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index == 12) opening = img;
        if (index == 65) closing = img;  // 1 s opening, 1 s picture, then the closing
    });
    ASSERT_FALSE(opening.isNull());
    ASSERT_FALSE(closing.isNull());
    // 16:9 in 320x240: 320x180 with 30 rows of band above and below.
    const QRgb green = qRgb(0x14, 0xB4, 0x5A);
    EXPECT_TRUE(near(opening.pixel(160, 120), green)) << std::hex << opening.pixel(160, 120);
    EXPECT_TRUE(near(opening.pixel(160, 35), green)) << std::hex << opening.pixel(160, 35);
    // (At the clip's pixel shape, 3:2, the bands would be 13 rows.)
    EXPECT_TRUE(near(opening.pixel(160, 22), qRgb(0, 0, 0))) << std::hex << opening.pixel(160, 22);
    EXPECT_TRUE(near(opening.pixel(160, 218), qRgb(0, 0, 0))) << std::hex << opening.pixel(160, 218);
    // A square in 320x240: 240x240 with 40 columns of band at each side.
    EXPECT_TRUE(near(closing.pixel(160, 120), kBlue)) << std::hex << closing.pixel(160, 120);
    EXPECT_TRUE(near(closing.pixel(45, 120), kBlue)) << std::hex << closing.pixel(45, 120);
    EXPECT_TRUE(near(closing.pixel(20, 120), qRgb(0, 0, 0))) << std::hex << closing.pixel(20, 120);
    EXPECT_TRUE(near(closing.pixel(300, 120), qRgb(0, 0, 0))) << std::hex << closing.pixel(300, 120);
}

// A 120 fps clip does not set the rate of the frame input: the export draws
// the profile's 25 frames a second, sampling the clip by time.
TEST_F(ExportEndToEnd, FastClipLeavesTheFrameRateAtTheProfiles) {
    const QString clipPath = dir.file(QStringLiteral("fast.mp4"));
    if (!makeClip(clipPath, {"-f", "lavfi", "-i", "color=c=gray:s=160x120:r=120:d=1", "-c:v", "mpeg4"}))
        GTEST_SKIP() << "the ffmpeg program is needed to make the clip";
    PMyRec clip = pictures.append();
    clip->ImageIndex = 4;
    clip->ImageFileName = clip->OriginalImageFileName = clipPath;
    clip->isVideo = true;
    clip->VideoFrameRate = 120;
    clip->PictureDelay = kSecond;
    clip->TransitionDelay = 0;
    clip->TransitionID = 119;
    clip->AspectRatio = 4.0 / 3.0;
    clip->ImageSizeW = 160;
    clip->ImageSizeH = 120;
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), kSecond, 0, 119);

    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("fast.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    EXPECT_EQ(plan.InputFrameRate, 25);
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("320x240, 25/1 fps"))) << log.join('\n').toStdString();
    const ReadBack r = readBack(output);
    EXPECT_EQ(r.video.frames, 50);
}

// Consecutive lyric lines follow each other without a frame between them that
// shows none.
TEST_F(ExportEndToEnd, LyricLinesFollowWithoutABlankFrame) {
    addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 3 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 3.0), 3 * kSecond);
    song->LrcFileName = dir.write(QStringLiteral("song.lrc"),
                                  QByteArray("[00:01.00]HELLO\r\n[00:01.20]WORLD\r\n[00:01.52]AGAIN\r\n"));
    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("lines.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    std::vector<int64_t> dark;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index <= 25 || index >= 50) return;  // the lines show from 1 s to the song's last second
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0;
        if (n < 50) dark.push_back(index);
    });
    ASSERT_TRUE(r.opened);
    EXPECT_TRUE(dark.empty()) << "frames without a line: " << ::testing::PrintToString(dark);
}

// The closing's frames are made ahead of the frames being encoded; the lyric
// line stays on every frame before the closing's first one.
TEST_F(ExportEndToEnd, LyricLineStaysUpToTheClosingsFirstFrame) {
    const QString black = writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0));
    addPicture(black, 2 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 4.0), 4 * kSecond);
    song->LrcFileName = dir.write(QStringLiteral("song.lrc"), QByteArray("[00:00.50]HELLO WORLD\r\n"));
    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(kRawAviProfile, 1, QStringLiteral("closing.avi"));
    order.Extras.TrailerEnabled = true;
    order.Extras.TrailerMode = 0;
    order.Extras.TrailerFileName = black;
    order.Extras.TrailerDuration = kSecond;
    const encoder::TerminateInfo end = RunExportToEnd(runner, order);
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    // 2 s of picture, then the closing from frame 50.
    std::vector<int64_t> wrong;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index < 20) return;
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != 0;
        if ((n > 50) != (index < 50)) wrong.push_back(index);
    });
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.video.frames, 75);
    EXPECT_TRUE(wrong.empty()) << "frames with the line where it does not belong or without it where it does: "
                               << ::testing::PrintToString(wrong);
}

// A line wider than a VCD frame is drawn smaller, whole inside the frame (the
// outline is white in the settings' style).
TEST_F(ExportEndToEnd, LongLyricLineIsDrawnWithinAVcdFrame) {
    QString vcd;
    for (const ProfileRow& row : ReadShippedProfiles(AppPaths::programFile(QStringLiteral("KVTP.kvp"))))
        if (row.shipped.startsWith(QLatin1String("VCD"))) vcd = row.shipped;
    ASSERT_FALSE(vcd.isEmpty());
    addPicture(writeSolidPicture(dir, QStringLiteral("black.png"), qRgb(0, 0, 0)), 3 * kSecond, 0, 119);
    PMyRec song = addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 3.0), 3 * kSecond);
    song->LrcFileName = dir.write(QStringLiteral("song.lrc"), QString::fromUtf8("[00:01.00]ほのかな予感から始まりました今日の空へと\r\n").toUtf8());
    const encoder::TerminateInfo end = exportWith(vcd, 5, QStringLiteral("vcd") + GetOutputFileExt(vcd));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    QImage shown;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index == 40) shown = img;  // 1.6 s
    });
    ASSERT_TRUE(r.opened);
    ASSERT_FALSE(shown.isNull());
    QRect box;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) > 300) box |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GT(box.left(), 2) << "the line's start is cut";
    EXPECT_LT(box.right(), shown.width() - 3) << "the line's end is cut";
    EXPECT_GT(box.width(), shown.width() * 3 / 4) << "the line is smaller than it has to be";
}

// DVDs and VCD from wide pictures with a song: the disc's display shape (16:9
// on a DVD, 4:3 on a VCD) and the targets' own audio, in files that decode
// without a complaint.
TEST_F(ExportEndToEnd, DiscsFromWidePicturesAreDiscCompliant) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffprobe and ffmpeg are needed to check the file";
    for (auto [name, colour] : {std::pair{"a.png", kRed}, {"b.png", kGreen}}) {
        QImage wide(320, 180, QImage::Format_RGB32);
        wide.fill(colour);
        ASSERT_TRUE(wide.save(dir.file(QString::fromLatin1(name))));
        addPicture(dir.file(QString::fromLatin1(name)), kSecond, 500000, 119);
    }
    addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 2.0), 2 * kSecond);
    struct Case {
        const char* title;
        QSize canvas;
        const char* video;  // ffprobe's codec|width|height|aspect
        const char* audio;  // codec|sample rate
    };
    const Case cases[] = {
        {"PAL DVD", {1024, 576}, "mpeg2video|720|576|16:9", "ac3|48000"},
        {"NTSC DVD", {854, 480}, "mpeg2video|720|480|16:9", "ac3|48000"},
        // MPEG-1 stores the nearest ratio of its own table.
        {"VCD", {320, 240}, "mpeg1video|352|240|880:657", "mp2|44100"},
    };
    const QList<ProfileRow> rows = ReadShippedProfiles(AppPaths::programFile(QStringLiteral("KVTP.kvp")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QString profile;
        for (const ProfileRow& row : rows)
            if (row.shipped.startsWith(QLatin1String(c.title))) profile = row.shipped;
        ASSERT_FALSE(profile.isEmpty());
        log.clear();
        const QString file = QStringLiteral("disc") + GetOutputFileExt(profile);
        const encoder::TerminateInfo end = exportWith(profile, 5, file);
        ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
        EXPECT_EQ(QSize(plan.FFrameWidth, plan.FFrameHeight), c.canvas);  // drawn in the shape shown

        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                  "stream=codec_name,width,height,display_aspect_ratio,sample_rate",
                                                  "-of", "compact=p=0:nk=1", output});
        ffprobe.waitForFinished(60000);
        QStringList streams;
        for (QString line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            while (line.endsWith(QLatin1Char('|'))) line.chop(1);  // fields a stream does not have
            streams << line;
        }
        EXPECT_TRUE(streams.contains(QLatin1String(c.video))) << streams.join(" / ").toStdString();
        EXPECT_TRUE(streams.contains(QLatin1String(c.audio))) << streams.join(" / ").toStdString();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", output, "-f", "null", "-"});
        ffmpeg.waitForFinished(60000);
        EXPECT_EQ(QString::fromUtf8(ffmpeg.readAllStandardError()), QString());
    }
}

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
    const QString cut = broken_files::truncatedJpeg(dir);
    const QString huge = broken_files::hugePng(dir);
    const QString text = dir.write(QStringLiteral("notes.jpg"), QByteArray("not a picture\n"));
    const QString goneClip = dir.file(QStringLiteral("gone.avi"));
    const QString goneSong = dir.file(QStringLiteral("gone.wav"));
    const QString goneOpening = dir.file(QStringLiteral("opening.png"));
    const QStringList unreadable = {gone, cut, huge, text, goneClip, goneSong, goneOpening};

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
        {"a truncated JPEG", {red, cut, blue}, {}, 1, {}, false},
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
        const Run left = run(true, QStringLiteral("left.avi"));
        const Run alone = run(false, QStringLiteral("alone.avi"));

        // The bad file was named in the one question; the readable list asked nothing.
        EXPECT_EQ(left.asked.size(), 1) << left.asked.join('\n').toStdString();
        for (const QString& file : c.pictures + c.songs + QStringList{c.opening})
            if (unreadable.contains(file)) EXPECT_TRUE(left.asked.value(0).contains(file)) << file.toStdString();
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

/*
 * Provides an end-to-end export test harness. A gtest fixture builds picture and song records,
 * runs ExportRunner to the encoder's end and keeps the plan and output path. Helpers make the
 * inputs: solid PNGs, sine WAVs written through the encoder layer, and clips made by the ffmpeg
 * program. readBack then decodes the output with FFmpeg, and tonePower and rms measure stretches
 * of its interleaved samples. expectedFade and fadeIsDrawn build reference transition frames with
 * the effects library, for comparison against decoded frames.
 */
#pragma once
// One export run from item records to a file through the real pipeline, and
// the means to make the inputs and read the file back.
#include "effects/Compose.h"
#include "effects/Random.h"
#include "effects/TransitionTable.h"
#include "platform/base/AppPaths.h"
#include "platform/encoder/Encoder.h"
#include "slideshow/export/ExportRunner.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/project/Profile.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace export_end_to_end {

// Microseconds per second, the same unit as AV_TIME_BASE, so it turns the AV_TIME_BASE_Q span from
// readBack into seconds.
constexpr int64_t kSecond = 1000000;

// ---- reading the output back ----------------------------------------------

struct StreamInfo {
    bool present = false;
    std::string codec;
    int width = 0, height = 0;
    // Copied from the stream's avg_frame_rate; stays {0, 1} when no stream was found.
    AVRational rate{0, 1};
    int sampleRate = 0, channels = 0;
    double seconds = 0;  // video: from the packets' times; audio: decoded samples
    int64_t frames = 0;  // video frames decoded
};

// When the file cannot be opened, only opened stays false and every other field keeps its zero
// default.
struct ReadBack {
    bool opened = false;
    double formatSeconds = 0;
    StreamInfo video, audio;
    std::vector<int16_t> samples;  // audio as 44100 Hz stereo s16, interleaved
};

// Decodes the whole file. Every video frame is handed to onFrame as an RGB32
// picture (converted only when the file does not hold BGRA already); the audio
// is resampled to 44100 Hz stereo.
inline ReadBack readBack(const QString& path, const std::function<void(int64_t index, const QImage&)>& onFrame = {}) {
    ReadBack r;
    AVFormatContext* ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0) return r;
    // The result is ignored, so reading goes on even when stream probing fails.
    avformat_find_stream_info(ic, nullptr);
    r.opened = true;
    // The container duration is in AV_TIME_BASE units, so 5000000 gives 5.0; an unknown or zero
    // duration leaves 0.
    r.formatSeconds = ic->duration > 0 ? double(ic->duration) / AV_TIME_BASE : 0;
    // A negative index means no such stream, so openDecoder returns null and that StreamInfo stays
    // not present.
    const int vi = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int ai = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);

    // The info fields are filled before the decoder lookup, so a stream with no usable decoder
    // still shows as present with its codec name but decodes no frames.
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
        // Lets the decoder read packet timestamps in the stream's own time base.
        dec->pkt_timebase = st->time_base;
        // On an open failure the context is freed and dec becomes null, so callers see nullptr.
        if (avcodec_open2(dec, codec, nullptr) < 0) avcodec_free_context(&dec);
        return dec;
    };
    AVCodecContext* vdec = openDecoder(vi, r.video);
    AVCodecContext* adec = openDecoder(ai, r.audio);

    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    // Sentinels that stay put when no video packet carries a pts, so the check before computing
    // video seconds leaves it at 0.
    int64_t firstPts = INT64_MAX, endPts = INT64_MIN;
    int64_t samples = 0;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // The scaler writes whole blocks past a line's end: into a frame of
    // FFmpeg's own layout, then copied.
    AVFrame* bgra = av_frame_alloc();

    // Drains every frame the decoder has ready; it runs after each accepted packet and once more
    // after the flush.
    auto takeVideo = [&] {
        while (avcodec_receive_frame(vdec, frame) >= 0) {
            if (onFrame) {
                QImage img(frame->width, frame->height, QImage::Format_RGB32);
                const AVFrame* from = frame;
                if (frame->format != AV_PIX_FMT_BGRA) {
                    // The cached context is reused while the size and source format stay the same,
                    // and rebuilt when they change.
                    sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format),
                                               frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                               nullptr, nullptr);
                    // Drops the previous buffer so av_frame_get_buffer allocates one sized for
                    // this frame.
                    av_frame_unref(bgra);
                    bgra->format = AV_PIX_FMT_BGRA;
                    bgra->width = frame->width;
                    bgra->height = frame->height;
                    // If allocation or scaling fails, from still points at the non-BGRA frame, so
                    // the copy below is skipped and the magenta fill is handed on.
                    if (av_frame_get_buffer(bgra, 0) >= 0 &&
                        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, bgra->data, bgra->linesize) > 0)
                        from = bgra;
                    else
                        img.fill(Qt::magenta);
                }
                // Copies row by row because QImage and FFmpeg use different line strides. On
                // little-endian hosts, RGB32 pixels sit in memory as B, G, R, A bytes, matching
                // BGRA.
                if (from->format == AV_PIX_FMT_BGRA)
                    for (int y = 0; y < frame->height; ++y)
                        std::memcpy(img.scanLine(y), from->data[0] + ptrdiff_t(y) * from->linesize[0],
                                    size_t(frame->width) * 4);
                // The index is taken before the increment, so frames are numbered from 0.
                onFrame(r.video.frames, img);
            }
            ++r.video.frames;
            av_frame_unref(frame);
        }
    };
    // The resampler is built once from the first decoded frame's layout, format and rate, and is
    // reused for every later frame.
    auto takeAudio = [&] {
        while (avcodec_receive_frame(adec, frame) >= 0) {
            if (!swr) {
                AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 44100, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
                swr_init(swr);
            }
            // swr_get_out_samples gives an upper bound that includes samples buffered inside the
            // resampler. For 1024 input samples at 48000 Hz that is about 941 plus whatever is
            // buffered. The vector grows by two int16 values per frame and is then cut back to
            // what swr_convert produced.
            const int room = int(swr_get_out_samples(swr, frame->nb_samples));
            const size_t at = r.samples.size();
            r.samples.resize(at + size_t(room) * 2);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(r.samples.data() + at)};
            const int got = swr_convert(swr, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                        frame->nb_samples);
            r.samples.resize(at + size_t(std::max(got, 0)) * 2);
            // Counts input samples at the source rate, so audio seconds is this count over
            // r.audio.sampleRate: 132300 samples at 44100 Hz give 3.0.
            samples += frame->nb_samples;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ic, pkt) >= 0) {
        if (pkt->stream_index == vi) {
            const AVStream* st = ic->streams[vi];
            // The span runs from the earliest pts to the latest pts plus duration. At 25 fps,
            // packets 0..49 of 1/25 s each give 0 to 2000000 µs, which is 2.0 s.
            if (pkt->pts != AV_NOPTS_VALUE) {
                const int64_t us = av_rescale_q(pkt->pts, st->time_base, AV_TIME_BASE_Q);
                firstPts = std::min(firstPts, us);
                endPts = std::max(endPts, us + av_rescale_q(pkt->duration, st->time_base, AV_TIME_BASE_Q));
            }
            // Frames are only drained when the decoder accepted the packet.
            if (vdec && avcodec_send_packet(vdec, pkt) >= 0) takeVideo();
        } else if (pkt->stream_index == ai && adec) {
            if (avcodec_send_packet(adec, pkt) >= 0) takeAudio();
        }
        av_packet_unref(pkt);
    }
    // A null packet puts the decoder into draining mode, so takeVideo then collects the frames it
    // held back.
    if (vdec && avcodec_send_packet(vdec, nullptr) >= 0) takeVideo();
    if (adec && avcodec_send_packet(adec, nullptr) >= 0) takeAudio();
    if (endPts > firstPts) r.video.seconds = double(endPts - firstPts) / kSecond;
    if (r.audio.sampleRate > 0) r.audio.seconds = double(samples) / r.audio.sampleRate;

    sws_freeContext(sws);
    swr_free(&swr);
    av_frame_free(&bgra);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&vdec);
    avcodec_free_context(&adec);
    avformat_close_input(&ic);
    return r;
}

// Power of one frequency in a stretch of the left channel (Goertzel), scaled
// so that a full-scale sine gives about 1.
inline double tonePower(const std::vector<int16_t>& stereo, int64_t from, int64_t count, double hz) {
    // The angle per sample for hz at 44100 Hz, which drives the Goertzel recurrence.
    const double w = 2 * M_PI * hz / 44100;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int64_t i = 0; i < count; ++i) {
        // Reads the left channel only, at even indices. from + count must stay within the decoded
        // frames, and count must be above zero.
        const double x = stereo[size_t(from + i) * 2] / 32768.0;
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of the tested frequency after count samples.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A sine of amplitude A gives a magnitude of about A·count/2, so this division leaves about
    // A². Tone's 16000 amplitude yields about (16000/32768)², roughly 0.24.
    return power / (double(count) * count / 4);
}

// Root mean square over both channels of count stereo frames, scaled so full scale is 1. A
// constant 16384 gives 0.5, and Tone's sine gives about 0.345.
inline double rms(const std::vector<int16_t>& stereo, int64_t from, int64_t count) {
    double sum = 0;
    for (int64_t i = from * 2; i < (from + count) * 2; ++i) sum += double(stereo[size_t(i)]) * stereo[size_t(i)];
    return std::sqrt(sum / double(count * 2)) / 32768.0;
}

// ---- fixtures ---------------------------------------------------------------

inline QString writeSolidPicture(const testing_support::TempDir& dir, const QString& name, QRgb colour) {
    // Written at 320x240 like solid(), so decoded pictures can be compared pixel for pixel. A
    // failed save records a test failure but still returns the path.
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
    // The length in stereo frames, truncated, so 1.5 s gives 66150.
    Tone(double hz, double seconds) : hz_(hz), total_(int64_t(seconds * 44100)) {}
    int readWave(uint8_t* data, const encoder::WavePacketInfo& info) override {
        // frameSize is in bytes, and each stereo s16 frame takes 4 of them. The count is clamped
        // to the frames still left.
        const int frames = int(std::min<int64_t>(info.frameSize / 4, total_ - done_));
        // Returning -1 once all frames are delivered ends the input.
        if (frames <= 0) return -1;
        auto* out = reinterpret_cast<int16_t*>(data);
        for (int i = 0; i < frames; ++i) {
            // The phase comes from the absolute frame index, so the sine continues unbroken across
            // calls. Both channels get the same value.
            const auto v = int16_t(std::lround(16000 * std::sin(2 * M_PI * hz_ * double(done_ + i) / 44100)));
            out[2 * i] = out[2 * i + 1] = v;
        }
        done_ += frames;
        // The return value is a byte count, not a frame count.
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
    // Each 32-bit pixel is set to an opaque grey, with stride taken in bytes per row. Returning -1
    // from index count onward ends the clip.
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

// Keeps only termination events whose task is negative. encodeFixture reads finished from that
// event.
class JobEnd : public encoder::EncoderEvents {
public:
    void onTerminate(const encoder::TerminateInfo& info) override {
        if (info.task < 0) ended = info;
    }
    encoder::TerminateInfo ended;
};

// Writes a file with the encoder layer, no Invoker: everything on its worker.
inline bool encodeFixture(const QString& path, const std::string& output, encoder::FrameSource* frames,
                   encoder::WaveSource* wave, int width = 160, int height = 120) {
    // With frames, a 25 fps BGRA video task is made and the wave, if any, is added as its second
    // input. Without frames, an audio-only task is made, so wave must then be non-null.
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
    // Blocks until the encoder is done. Success is judged by the kept termination event, not by
    // the start call.
    enc.wait();
    return events.ended.finished;
}

inline QString writeTone(const testing_support::TempDir& dir, const QString& name, double hz, double seconds) {
    Tone tone(hz, seconds);
    const QString path = dir.file(name);
    // Writes 16-bit little-endian PCM in a WAV container.
    EXPECT_TRUE(encodeFixture(path, "-f wav -c:a pcm_s16le", nullptr, &tone)) << "cannot write " << name.toStdString();
    return path;
}

// Lossless raw video in AVI at 320x240. The encoder picks 4:2:0 for raw video
// unless told otherwise, so the codec field carries the pixel format: the frames
// stay byte for byte what the producer drew.
const QString kRawAviProfile =
    QStringLiteral("Raw AVI||avi&avi@320*240&rawvideo -pix_fmt bgra&25&pcm_s16le+320*240&rawvideo&25&pcm_s16le");

// The shipped profile whose title is title.
inline QString shippedProfile(const QString& title) {
    // Returns the first row whose shipped text starts with the title followed by "||", or an empty
    // string when none matches.
    const QList<ProfileRow> rows = ReadShippedProfiles(AppPaths::programFile(QStringLiteral("KVTP.kvp")));
    for (const ProfileRow& row : rows)
        if (row.shipped.startsWith(title + QStringLiteral("||"))) return row.shipped;
    return {};
}

// The shipped MP4 profile (its first row).
inline QString shippedMp4Profile() { return shippedProfile(QStringLiteral("MP4")); }

class FixedScreen : public ScreenInfo {
public:
    // A fixed size keeps export runs independent of the machine's real screen.
    QSize availableSize() override { return {1920, 1080}; }
};

// One export run from records to file.
class ExportEndToEnd : public ::testing::Test {
protected:
    // Points AppPaths into the temporary directory for each test; TearDown undoes it.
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
        // Reads the size from the file itself. An unreadable file leaves a null image with size
        // 0x0.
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
        // Collects every log line the runner emits into log for later checks.
        services.log = [this](const QString& line) { log << line; };
        return services;
    }

    ExportOrder orderFor(const QString& profile, uint8_t mode, const QString& fileName) {
        // The table holds only this profile, so ProfileIndex 0 selects it.
        table.setProfiles({ProfileRow{profile, profile}});
        ExportOrder order;
        order.pictures = &pictures;
        order.songs = &songs;
        order.table = &table;
        order.ProfileIndex = 0;
        order.OutputMode = mode;
        order.OutputPath = dir.path() + QLatin1Char('/');
        order.OutputFileName = fileName;
        // Keeps the full output path so the test can hand it to readBack.
        output = dir.file(fileName);
        return order;
    }

    // Runs the export in a local event loop until the encoder has ended.
    encoder::TerminateInfo exportWith(const QString& profile, uint8_t mode, const QString& fileName,
                                      const std::function<void(ExportOrder&)>& change = {}) {
        // A fresh runner is made for each call. change runs after the order is built, so it can
        // override any field.
        ExportRunner runner(runnerServices());
        ExportOrder order = orderFor(profile, mode, fileName);
        if (change) change(order);
        const encoder::TerminateInfo end = RunExportToEnd(runner, order);
        // Copies the plan the runner made, for checks after the run.
        plan = runner.plan();
        return end;
    }

    // The same with a closing of length seconds that shows picture.
    encoder::TerminateInfo exportWithClosing(const QString& profile, uint8_t mode, const QString& fileName,
                                             const QString& picture, int64_t length) {
        // The lambda captures by reference, which holds because exportWith calls it before
        // returning.
        return exportWith(profile, mode, fileName, [&](ExportOrder& order) {
            order.Extras.TrailerEnabled = true;
            order.Extras.TrailerMode = 0;
            order.Extras.TrailerFileName = picture;
            order.Extras.TrailerDuration = length;
        });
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

inline bool fadeIsDrawn() {
    QImage black(8, 8, QImage::Format_RGB32), white(8, 8, QImage::Format_RGB32), out(8, 8, QImage::Format_RGB32);
    black.fill(Qt::black);
    white.fill(Qt::white);
    effects::LcgRandom random;
    const effects::Frame32 display{out.bits(), out.bytesPerLine(), 8, 8};
    const effects::ConstFrame32 from(black.constBits(), black.bytesPerLine(), 8, 8);
    const effects::ConstFrame32 to(white.constBits(), white.bytesPerLine(), 8, 8);
    // Composes entry 119 halfway (50) from black to white into out.
    effects::ComposeTransitionFrame(display, from, to, 119, 50, effects::EffectContext{0, random});
    // True when the effect changed any pixel away from black.
    return out != black;
}

// The blend that entry 119 gives between two pictures at a progress.
inline QImage expectedFade(const QImage& from, const QImage& to, int percent) {
    // The output takes from's size, and to is read with its own dimensions.
    QImage out(from.size(), QImage::Format_RGB32);
    effects::LcgRandom random;
    const effects::Frame32 display{out.bits(), out.bytesPerLine(), out.width(), out.height()};
    effects::ComposeTransitionFrame(display, effects::ConstFrame32(from.constBits(), from.bytesPerLine(), from.width(), from.height()),
                                    effects::ConstFrame32(to.constBits(), to.bytesPerLine(), to.width(), to.height()),
                                    119, percent, effects::EffectContext{0, random});
    return out;
}

// The same size and format as writeSolidPicture, so expected and decoded frames line up.
inline QImage solid(QRgb colour) {
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// The three colours differ by more than near's tolerance in at least one channel; red and green,
// for example, differ by 180 in red.
const QRgb kRed = qRgb(200, 30, 60);
const QRgb kGreen = qRgb(20, 180, 90);
const QRgb kBlue = qRgb(40, 70, 220);

// Runs the ffmpeg program to make a fixture clip; false when it is missing or fails.
inline bool makeClip(const QString& path, const QStringList& arguments) {
    // Returns false when ffmpeg is not on the PATH, so callers can skip the test.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) return false;
    QProcess ffmpeg;
    // -v error keeps output quiet, -y overwrites, and the path is appended last as the output
    // file.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments + QStringList{path});
    // Waits up to 60 s, then requires a zero exit code and a non-empty file.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
}

// Each channel must differ by less than 40, so (200,30,60) is near (170,50,90) but not near
// (150,30,60).
inline bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

}  // namespace export_end_to_end

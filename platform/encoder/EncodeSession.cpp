#include "platform/encoder/EncodeSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/encoder/ColourConversion.h"
#include "platform/encoder/EncoderError.h"
#include "platform/encoder/FrameTiming.h"
#include "platform/encoder/OutputFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace encoder {

namespace {

constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
constexpr int kWaveSamplesPerPacket = 1024;
constexpr int64_t kProgressIntervalUs = 100000;
// The muxer may hold packets this long to interleave them (the ffmpeg program's default).
constexpr int kMuxMaxDelayUs = 700000;

AVRational toAv(Rational r) { return AVRational{r.num, r.den}; }

int64_t nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

FrameView viewOf(AVFrame* frame) {
    return FrameView{frame->data[0], frame->linesize[0], frame->width, frame->height};
}

AVFrame* allocVideoFrame(AVPixelFormat format, int width, int height) {
    AVFrame* frame = av_frame_alloc();
    if (!frame) throw EncoderError("Out of memory");
    frame->format = format;
    frame->width = width;
    frame->height = height;
    const int ret = av_frame_get_buffer(frame, 0);
    if (ret < 0) {
        av_frame_free(&frame);
        checkFfmpeg(ret, "Could not allocate a video frame");
    }
    return frame;
}

void fillOpaqueBlack(AVFrame* bgra) {
    for (int y = 0; y < bgra->height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bgra->data[0] + ptrdiff_t(y) * bgra->linesize[0]);
        std::fill(row, row + bgra->width, 0xFF000000u);
    }
}

// Moves what the caller's options left unused into an error: the ffmpeg
// program refuses options that no encoder took as well.
void refuseUnusedOptions(AVDictionary* left, const AVCodec* codec) {
    if (const AVDictionaryEntry* e = av_dict_get(left, "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
        throw EncoderError(kEncoderOpenFailedMessage, std::string("Option '") + e->key +
                                                          "' not found for encoder '" + codec->name + "'");
    }
}

// A scaler between two frames' sizes and formats, with the ffmpeg program's
// default filter; it cuts each frame into slices on all processors. Chroma is
// taken from every input pixel: from pairs, the last chroma sample of an odd
// width came out halfway to grey.
SwsContext* makeScaler(const AVFrame* from, const AVFrame* to) {
    SwsContext* s = sws_alloc_context();
    if (!s) throw EncoderError("Out of memory");
    av_opt_set_int(s, "srcw", from->width, 0);
    av_opt_set_int(s, "srch", from->height, 0);
    av_opt_set_int(s, "src_format", from->format, 0);
    av_opt_set_int(s, "dstw", to->width, 0);
    av_opt_set_int(s, "dsth", to->height, 0);
    av_opt_set_int(s, "dst_format", to->format, 0);
    av_opt_set_int(s, "sws_flags", SWS_BICUBIC | SWS_FULL_CHR_H_INP, 0);
    av_opt_set_int(s, "threads", 0, 0);
    const int ret = sws_init_context(s, nullptr, nullptr);
    if (ret < 0) {
        sws_freeContext(s);
        checkFfmpeg(ret, "Could not set up the video scaler");
    }
    return s;
}

void scale(SwsContext*& context, const AVFrame* from, AVFrame* to) {
    if (!context) context = makeScaler(from, to);
    checkFfmpeg(sws_scale_frame(context, to, from), "Could not scale a video frame");
}

// The encoder's stream-level side data (rate-control buffer sizes, which the
// MPEG muxers need for DVD and VCD) goes onto the stream.
void copyCodedSideData(const AVCodecContext* ctx, AVStream* st) {
    for (int i = 0; i < ctx->nb_coded_side_data; ++i) {
        const AVPacketSideData& sd = ctx->coded_side_data[i];
        uint8_t* data = av_stream_new_side_data(st, sd.type, sd.size);
        if (!data) throw EncoderError("Out of memory");
        std::memcpy(data, sd.data, sd.size);
    }
}

AVDictionary* toDictionary(const std::map<std::string, std::string>& options) {
    AVDictionary* dict = nullptr;
    for (const auto& [key, value] : options) av_dict_set(&dict, key.c_str(), value.c_str(), 0);
    return dict;
}

const AVCodec* findEncoder(const std::string& name, AVCodecID fallback, AVMediaType type) {
    const AVCodec* codec = name.empty() ? avcodec_find_encoder(fallback) : avcodec_find_encoder_by_name(name.c_str());
    if (!codec || codec->type != type) {
        const std::string what = name.empty() ? std::string(avcodec_get_name(fallback)) : name;
        throw EncoderError(kEncoderOpenFailedMessage, "Unknown encoder '" + what + "'");
    }
    return codec;
}

AVPixelFormat choosePixelFormat(const AVCodec* codec, const std::string& requested) {
    if (!requested.empty()) return av_get_pix_fmt(requested.c_str());
    if (!codec->pix_fmts) return AV_PIX_FMT_YUV420P;
    // 4:2:0 where the encoder has it: what players and device profiles expect.
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == AV_PIX_FMT_YUV420P) return *p;
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_BGRA, 0, nullptr);
}

AVSampleFormat chooseSampleFormat(const AVCodec* codec, AVSampleFormat input) {
    if (!codec->sample_fmts) return input;
    for (const AVSampleFormat* p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
        if (*p == input) return *p;
    const AVSampleFormat planar = av_get_planar_sample_fmt(input);
    for (const AVSampleFormat* p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
        if (*p == planar) return *p;
    return codec->sample_fmts[0];
}

int chooseSampleRate(const AVCodec* codec, int wanted) {
    if (!codec->supported_samplerates) return wanted;
    int best = codec->supported_samplerates[0];
    for (const int* p = codec->supported_samplerates; *p; ++p) {
        if (*p == wanted) return wanted;
        if (std::abs(*p - wanted) < std::abs(best - wanted)) best = *p;
    }
    return best;
}

}  // namespace

std::string describeInput(int task, int input, const InputSettings& s) {
    char text[256];
    if (s.kind == InputKind::Wave) {
        std::snprintf(text, sizeof text,
                      "Input #%d, waveinput, from 'task %d':\n  Stream #%d:0: Audio: pcm, %d Hz, %d channels, %s\n",
                      input, task, input, s.sampleRate, s.channels, s.sampleFormat.c_str());
    } else {
        std::snprintf(text, sizeof text,
                      "Input #%d, frameinput, from 'task %d':\n  Stream #%d:0: Video: rawvideo, %s, %dx%d, %d/%d fps\n",
                      input, task, input, s.pixelFormat.c_str(), s.width, s.height, s.frameRate.num,
                      s.frameRate.den);
    }
    return text;
}

struct EncodeSession::Private {
    int task;
    const TaskConfig& config;
    SessionHost& host;

    AVFormatContext* oc = nullptr;
    bool headerWritten = false;
    bool fileCreated = false;
    bool finished = false;
    std::string writingPath;  // the hidden temporary file, renamed when complete
    std::string placedPath;   // the name finish() gave it
    // Numbered names tried for a finished file before giving up.
    static constexpr int kMaxNumberedNames = 10000;
    std::mutex muxMutex;  // the file and writtenUs, written by the encoders' threads
    int64_t writtenUs = 0;
    int64_t lastProgressUs = 0;
    bool progressShown = false;

    struct Video {
        const AVCodec* codec = nullptr;
        AVCodecContext* ctx = nullptr;
        AVStream* st = nullptr;
        Rational inRate, outRate;
        AVFrame* input = nullptr;    // BGRA at the input size: the source's canvas
        AVFrame* lent = nullptr;     // the same, pointing into a frame the source lends (no buffer of its own)
        AVFrame* current = nullptr;  // the input frame being encoded: input or lent
        AVFrame* bgraOut = nullptr;  // BGRA at the output size, for the hook and the preview
        AVFrame* encoded = nullptr;  // the encoder's format at the output size: the frame last converted
        // Frames in the encoder's format; one is free to convert into when no
        // other thread holds a reference to it.
        std::vector<AVFrame*> pool;
        // What each pool frame holds, beside it: the picture it was converted
        // from (a number renewed by every whole conversion; -1: unknown) and the
        // even-bounded rows [top, bottom) that may hold the hook's drawing of
        // then. Its other rows are that picture converted without the hook.
        struct Held {
            int64_t picture = -1;
            int top = 0, bottom = 0;
        };
        std::vector<Held> held;
        int64_t pictures = 0;  // whole conversions so far
        SwsContext* inToEncoded = nullptr;
        SwsContext* inToBgraOut = nullptr;
        SwsContext* bgraOutToEncoded = nullptr;
        int64_t nextInput = 0;
        int64_t convertedInput = -1;  // the input frame `encoded` was converted from
        // bgraOut is the input frame `convertedInput` with the hook's drawing
        // only in rows [hookTop, hookBottom), and `encoded` is bgraOut converted.
        bool hookRowsKnown = false;
        int hookTop = 0, hookBottom = 0;
        bool drewIntoCurrent = false;  // the hook drew into the current input frame itself
        bool inputFilled = false;      // input was filled with opaque black
        int64_t emitted = 0;
        int64_t limit = kNoLimit;
        bool ended = false;
        bool flushed = false;

        ~Video() {
            avcodec_free_context(&ctx);
            av_frame_free(&input);
            av_frame_free(&lent);
            av_frame_free(&bgraOut);
            for (AVFrame*& f : pool) av_frame_free(&f);
            sws_freeContext(inToEncoded);
            sws_freeContext(inToBgraOut);
            sws_freeContext(bgraOutToEncoded);
        }
    };
    struct Audio {
        const AVCodec* codec = nullptr;
        AVCodecContext* ctx = nullptr;
        AVStream* st = nullptr;
        SwrContext* swr = nullptr;
        AVAudioFifo* fifo = nullptr;
        AVFrame* frame = nullptr;
        int inRate = 0, inChannels = 0, inBytesPerSample = 0;
        int frameSize = 0;
        std::vector<uint8_t> packet;  // one wave packet, plus a partial sample carried over
        int carried = 0;
        uint8_t** converted = nullptr;
        int convertedCapacity = 0;
        int64_t bytesDelivered = 0;
        int64_t queued = 0;   // output samples put into the FIFO
        int64_t encoded = 0;  // output samples sent to the encoder
        int64_t cap = kNoLimit;
        bool ended = false;
        bool flushed = false;
        bool closedSource = false;

        ~Audio() {
            avcodec_free_context(&ctx);
            swr_free(&swr);
            if (fifo) av_audio_fifo_free(fifo);
            av_frame_free(&frame);
            if (converted) av_freep(&converted[0]);
            av_freep(&converted);
        }
    };
    std::unique_ptr<Video> video;
    std::unique_ptr<Audio> audio;

    PreviewSink* preview = nullptr;
    int64_t lastPreviewUs = 0;
    bool previewShown = false;

    Private(int t, const TaskConfig& c, SessionHost& h) : task(t), config(c), host(h) {}

    ~Private() {
        stopCodecThreads();
        video.reset();
        audio.reset();
        closeFile();
        removeTemporary();
        avformat_free_context(oc);
    }

    // The last buffered bytes are written here, so its result counts.
    int closeFile() {
        if (oc && oc->pb && !(oc->oformat->flags & AVFMT_NOFILE)) return avio_closep(&oc->pb);
        return 0;
    }

    void removeTemporary() {
        if (fileCreated && !writingPath.empty()) std::remove(writingPath.c_str());
        fileCreated = false;
    }

    // ---- opening ----

    void openVideo() {
        const InputSettings& in = config.frameInput;
        const OutputSettings& out = config.output;
        auto v = std::make_unique<Video>();
        v->codec = findEncoder(out.videoCodec, oc->oformat->video_codec, AVMEDIA_TYPE_VIDEO);
        v->inRate = in.frameRate;
        v->outRate = out.frameRate.valid() ? out.frameRate : in.frameRate;
        if (v->codec->supported_framerates) {
            const int i = av_find_nearest_q_idx(toAv(v->outRate), v->codec->supported_framerates);
            v->outRate = {v->codec->supported_framerates[i].num, v->codec->supported_framerates[i].den};
        }
        int width = in.width, height = in.height;
        if (out.width > 0) {
            width = out.width;
            height = out.height;
        } else if (out.scaleWidth > 0) {
            width = out.scaleWidth;
            height = out.scaleHeight;
        }

        v->ctx = avcodec_alloc_context3(v->codec);
        if (!v->ctx) throw EncoderError("Out of memory");
        AVCodecContext* c = v->ctx;
        c->width = width;
        c->height = height;
        c->framerate = toAv(v->outRate);
        c->time_base = av_inv_q(c->framerate);
        c->pix_fmt = choosePixelFormat(v->codec, out.pixelFormat);
        if (out.aspect.valid())
            c->sample_aspect_ratio = av_mul_q(toAv(out.aspect), AVRational{height, width});
        if (out.hasVideoQuality) {
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = int(FF_QP2LAMBDA * out.videoQuality);
        }
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        AVDictionary* options = toDictionary(out.videoCodecOptions);
        if (!av_dict_get(options, "threads", nullptr, 0)) av_dict_set(&options, "threads", "auto", 0);
        const int ret = avcodec_open2(c, v->codec, &options);
        if (ret < 0) {
            av_dict_free(&options);
            throw EncoderError(kEncoderOpenFailedMessage,
                               std::string("Could not open encoder '") + v->codec->name + "': " + ffmpegErrorText(ret));
        }
        try {
            refuseUnusedOptions(options, v->codec);
        } catch (...) {
            av_dict_free(&options);
            throw;
        }
        av_dict_free(&options);

        v->st = avformat_new_stream(oc, nullptr);
        if (!v->st) throw EncoderError("Out of memory");
        checkFfmpeg(avcodec_parameters_from_context(v->st->codecpar, c), "Could not set up the video stream");
        copyCodedSideData(c, v->st);
        v->st->time_base = c->time_base;
        v->st->avg_frame_rate = c->framerate;
        v->st->sample_aspect_ratio = c->sample_aspect_ratio;

        // Filled before the first frame is drawn into it: a source that lends
        // its frames never touches it, and its pages stay unused.
        v->input = allocVideoFrame(AV_PIX_FMT_BGRA, in.width, in.height);
        v->current = v->input;
        v->encoded = allocVideoFrame(c->pix_fmt, width, height);
        v->pool.push_back(v->encoded);
        v->held.emplace_back();
        if (out.durationUs >= 0) v->limit = timing::framesBefore(out.durationUs, v->outRate);
        video = std::move(v);
    }

    void openAudio() {
        const InputSettings& in = config.waveInput;
        const OutputSettings& out = config.output;
        auto a = std::make_unique<Audio>();
        a->codec = findEncoder(out.audioCodec, oc->oformat->audio_codec, AVMEDIA_TYPE_AUDIO);
        const AVSampleFormat inFormat = av_get_sample_fmt(in.sampleFormat.c_str());
        a->inRate = in.sampleRate;
        a->inChannels = in.channels;
        a->inBytesPerSample = av_get_bytes_per_sample(inFormat);

        a->ctx = avcodec_alloc_context3(a->codec);
        if (!a->ctx) throw EncoderError("Out of memory");
        AVCodecContext* c = a->ctx;
        c->sample_rate = out.sampleRate > 0 ? out.sampleRate : chooseSampleRate(a->codec, in.sampleRate);
        av_channel_layout_default(&c->ch_layout, out.channels > 0 ? out.channels : in.channels);
        c->sample_fmt = chooseSampleFormat(a->codec, inFormat);
        c->time_base = AVRational{1, c->sample_rate};
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        AVDictionary* options = toDictionary(out.audioCodecOptions);
        if (!av_dict_get(options, "threads", nullptr, 0)) av_dict_set(&options, "threads", "auto", 0);
        const int ret = avcodec_open2(c, a->codec, &options);
        if (ret < 0) {
            av_dict_free(&options);
            throw EncoderError(kEncoderOpenFailedMessage,
                               std::string("Could not open encoder '") + a->codec->name + "': " + ffmpegErrorText(ret));
        }
        try {
            refuseUnusedOptions(options, a->codec);
        } catch (...) {
            av_dict_free(&options);
            throw;
        }
        av_dict_free(&options);

        a->st = avformat_new_stream(oc, nullptr);
        if (!a->st) throw EncoderError("Out of memory");
        checkFfmpeg(avcodec_parameters_from_context(a->st->codecpar, c), "Could not set up the audio stream");
        copyCodedSideData(c, a->st);
        a->st->time_base = c->time_base;

        a->frameSize = (c->frame_size > 0 && !(a->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
                           ? c->frame_size
                           : kWaveSamplesPerPacket;

        AVChannelLayout inLayout;
        av_channel_layout_default(&inLayout, in.channels);
        checkFfmpeg(swr_alloc_set_opts2(&a->swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &inLayout,
                                        inFormat, in.sampleRate, 0, nullptr),
                    "Could not set up the audio conversion");
        av_channel_layout_uninit(&inLayout);
        checkFfmpeg(swr_init(a->swr), "Could not set up the audio conversion");

        a->fifo = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, a->frameSize * 2);
        a->frame = av_frame_alloc();
        if (!a->fifo || !a->frame) throw EncoderError("Out of memory");
        a->frame->format = c->sample_fmt;
        a->frame->sample_rate = c->sample_rate;
        a->frame->nb_samples = a->frameSize;
        checkFfmpeg(av_channel_layout_copy(&a->frame->ch_layout, &c->ch_layout), "Could not set up the audio frame");
        checkFfmpeg(av_frame_get_buffer(a->frame, 0), "Could not allocate an audio frame");

        a->packet.resize(size_t(kWaveSamplesPerPacket) * a->inChannels * a->inBytesPerSample * 2);
        if (out.durationUs >= 0) a->cap = timing::samplesIn(out.durationUs, c->sample_rate);
        audio = std::move(a);
    }

    void open() {
        const OutputSettings& out = config.output;
        const char* formatName = out.format.empty() ? nullptr : out.format.c_str();
        int ret = avformat_alloc_output_context2(&oc, nullptr, formatName, config.outputPath.c_str());
        if (ret < 0 || !oc)
            throw EncoderError("Unable to find a suitable output format for '" + config.outputPath + "'");

        if (config.frameSource) openVideo();
        if (config.waveSource) openAudio();
        if (!video && !audio) throw EncoderError("The task has no input");

        if (!(oc->oformat->flags & AVFMT_NOFILE)) {
            // Muxers that go over the file again (MP4's fast start) reopen it by its url.
            writingPath = temporaryOutputPath(config.outputPath);
            av_freep(&oc->url);
            oc->url = av_strdup(writingPath.c_str());
            if (!oc->url) throw EncoderError("Out of memory");
            // A name the folder cannot take fails here, not after the whole
            // video is encoded under the temporary name.
            if (const std::filesystem::path output(config.outputPath);
                !fileNameFits(output.parent_path().string(), output.filename().string()))
                checkOutputFile(AVERROR(ENAMETOOLONG), "Could not open output file '" + config.outputPath + "'");
            ret = avio_open(&oc->pb, writingPath.c_str(), AVIO_FLAG_WRITE);
            checkOutputFile(ret, "Could not open output file '" + config.outputPath + "'");
            fileCreated = true;
        }
        oc->max_delay = kMuxMaxDelayUs;
        AVDictionary* options = toDictionary(out.formatOptions);
        if (out.muxPreload > 0) av_dict_set_int(&options, "preload", int64_t(out.muxPreload * AV_TIME_BASE), 0);
        ret = avformat_write_header(oc, &options);
        av_dict_free(&options);
        checkFfmpeg(ret, "Could not write the header of '" + config.outputPath + "'");
        headerWritten = true;
        preview = host.previewSink();
    }

    // ---- muxing ----

    void drain(AVCodecContext* ctx, AVStream* st, bool isVideo, AVPacket* packet) {
        for (;;) {
            int ret = avcodec_receive_packet(ctx, packet);
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return;
            checkFfmpeg(ret, "Encoding failed");
            if (isVideo && packet->duration <= 0) packet->duration = 1;
            av_packet_rescale_ts(packet, ctx->time_base, st->time_base);
            packet->stream_index = st->index;
            // Each encoder runs on a thread of its own; the file takes one packet at a time.
            std::lock_guard lock(muxMutex);
            if (packet->pts != AV_NOPTS_VALUE)
                writtenUs = std::max(writtenUs,
                                     av_rescale_q(packet->pts + packet->duration, st->time_base, AV_TIME_BASE_Q));
            ret = av_interleaved_write_frame(oc, packet);
            checkFfmpeg(ret, "Could not write to '" + config.outputPath + "'");
        }
    }

    void send(AVCodecContext* ctx, AVStream* st, AVFrame* frame, bool isVideo, AVPacket* into) {
        int ret = avcodec_send_frame(ctx, frame);
        if (ret == AVERROR_EOF) return;
        checkFfmpeg(ret, "Encoding failed");
        drain(ctx, st, isVideo, into);
    }

    // ---- the encoders' threads ----
    // Each encoder runs on a thread of its own: the worker reads, draws and
    // converts the frames and the samples in its order and hands finished
    // frames over (null: flush), so neither encoder waits for the other or for
    // the worker's drawing and colour conversion.

    struct CodecThread {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<AVFrame*> queue;
        bool idle = true;  // nothing queued and nothing being encoded
        bool quit = false;
        std::exception_ptr error;
        AVPacket* packet = nullptr;
    };
    CodecThread audioThread;
    CodecThread videoThread;
    static constexpr size_t kAudioQueue = 64;
    // Frames converted ahead of the video encoder.
    static constexpr size_t kVideoQueue = 3;

    void codecLoop(CodecThread& t, AVCodecContext* ctx, AVStream* st, bool isVideo) {
        for (;;) {
            AVFrame* frame = nullptr;
            {
                std::unique_lock lock(t.mutex);
                t.changed.wait(lock, [&] { return t.quit || !t.queue.empty(); });
                if (t.quit) return;
                frame = t.queue.front();
                t.queue.pop_front();
            }
            t.changed.notify_all();
            try {
                if (!t.error) send(ctx, st, frame, isVideo, t.packet);
            } catch (...) {
                std::lock_guard lock(t.mutex);
                t.error = std::current_exception();
            }
            av_frame_free(&frame);
            {
                std::lock_guard lock(t.mutex);
                t.idle = t.queue.empty();
            }
            t.changed.notify_all();
        }
    }

    static void rethrowError(CodecThread& t) {
        std::exception_ptr error;
        {
            std::lock_guard lock(t.mutex);
            error = t.error;
        }
        if (error) std::rethrow_exception(error);
    }

    // Hands a frame to an encoder's thread, which owns it from here (null: the
    // flush); waits while its queue is full.
    void queueFrame(CodecThread& t, AVFrame* frame, size_t limit, AVCodecContext* ctx, AVStream* st, bool isVideo) {
        if (!t.thread.joinable()) {
            t.packet = av_packet_alloc();
            if (!t.packet) {
                av_frame_free(&frame);
                throw EncoderError("Out of memory");
            }
            t.thread = std::thread([this, &t, ctx, st, isVideo] { codecLoop(t, ctx, st, isVideo); });
        }
        {
            std::unique_lock lock(t.mutex);
            t.changed.wait(lock, [&] { return t.queue.size() < limit || t.error; });
            t.queue.push_back(frame);
            t.idle = false;
        }
        t.changed.notify_all();
        rethrowError(t);
    }

    void queueAudio(AVFrame* frame) {
        AVFrame* copy = nullptr;
        if (frame && !(copy = av_frame_clone(frame))) throw EncoderError("Out of memory");
        queueFrame(audioThread, copy, kAudioQueue, audio->ctx, audio->st, false);
    }

    // Waits until everything queued is encoded, then rethrows an encoder's error.
    static void waitForThread(CodecThread& t) {
        if (t.thread.joinable()) {
            std::unique_lock lock(t.mutex);
            t.changed.wait(lock, [&] { return t.idle || t.error; });
        }
        rethrowError(t);
    }

    static void stopThread(CodecThread& t) {
        if (!t.thread.joinable()) return;
        {
            std::lock_guard lock(t.mutex);
            t.quit = true;
        }
        t.changed.notify_all();
        t.thread.join();
        for (AVFrame* f : t.queue) av_frame_free(&f);
        t.queue.clear();
        av_packet_free(&t.packet);
    }

    void stopCodecThreads() {
        stopThread(videoThread);
        stopThread(audioThread);
    }

    void reportProgress(bool force) {
        const int64_t now = nowUs();
        if (!force && progressShown && now - lastProgressUs < kProgressIntervalUs) return;
        progressShown = true;
        lastProgressUs = now;
        ProgressInfo info;
        info.task = task;
        std::unique_lock lock(muxMutex);
        info.currentSize = (oc && oc->pb) ? std::max<int64_t>(avio_tell(oc->pb), 0) : 0;
        info.currentDuration = writtenUs;
        lock.unlock();
        info.totalDuration = std::max<int64_t>(config.output.durationUs, 0);
        info.frames = video ? video->emitted : 0;
        host.reportProgress(info);
    }

    // ---- video ----

    bool outputSizeMatchesInput() const {
        return video->encoded->width == video->current->width && video->encoded->height == video->current->height;
    }

    void makeBgraOut() {
        Video& v = *video;
        if (!v.bgraOut) v.bgraOut = allocVideoFrame(AV_PIX_FMT_BGRA, v.encoded->width, v.encoded->height);
        checkFfmpeg(av_frame_make_writable(v.bgraOut), "Could not allocate a video frame");
        if (outputSizeMatchesInput()) {
            av_image_copy_plane(v.bgraOut->data[0], v.bgraOut->linesize[0], v.current->data[0],
                                v.current->linesize[0], v.current->width * 4, v.current->height);
            return;
        }
        scale(v.inToBgraOut, v.current, v.bgraOut);
    }

    // A frame of the pool that neither the encoder's thread nor the encoder
    // holds; the pool grows only while the queue has room and every frame is held.
    AVFrame* freeEncodedFrame() {
        Video& v = *video;
        for (;;) {
            for (AVFrame* f : v.pool)
                if (av_frame_is_writable(f)) return f;
            {
                std::unique_lock lock(videoThread.mutex);
                if (videoThread.queue.size() >= kVideoQueue && !videoThread.error) {
                    videoThread.changed.wait(
                        lock, [&] { return videoThread.queue.size() < kVideoQueue || videoThread.error; });
                    continue;
                }
            }
            rethrowError(videoThread);
            v.pool.push_back(allocVideoFrame(AVPixelFormat(v.encoded->format), v.encoded->width, v.encoded->height));
            v.held.emplace_back();
            return v.pool.back();
        }
    }

    // The hook draws into a copy of each frame, and a frame over an unchanged
    // picture is converted only in the rows the hook drew into then and before.
    bool convertsDrawnRows() const {
        const Video& v = *video;
        return config.videoHook && config.videoHook->reportsDrawnRows() && outputSizeMatchesInput() &&
               v.encoded->format == AV_PIX_FMT_YUV420P;
    }

    Video::Held& heldBy(const AVFrame* frame) {
        Video& v = *video;
        const auto at = std::find(v.pool.begin(), v.pool.end(), frame);
        if (at == v.pool.end()) throw std::logic_error("A frame outside the pool was converted into");
        return v.held[size_t(at - v.pool.begin())];
    }

    // Picture rows [top, bottom) of a 4:2:0 frame and their chroma rows (top even).
    static void copyYuv420Rows(const AVFrame* from, AVFrame* to, int top, int bottom) {
        if (top >= bottom) return;
        for (int i = 0; i < 3; ++i) {
            const int first = i == 0 ? top : top / 2, end = i == 0 ? bottom : (bottom + 1) / 2;
            const size_t bytes = size_t(i == 0 ? to->width : (to->width + 1) / 2);
            for (int y = first; y < end; ++y)
                std::memcpy(to->data[i] + ptrdiff_t(y) * to->linesize[i],
                            from->data[i] + ptrdiff_t(y) * from->linesize[i], bytes);
        }
    }

    // Draws the hook over bgraOut, which holds the picture of the frame last
    // converted with the hook's rows of then, and converts only those rows
    // and the hook's new ones into a copy of that converted frame.
    void redrawHookRows(int64_t pts) {
        Video& v = *video;
        const int height = v.current->height;
        const int rowBytes = v.current->width * 4;
        checkFfmpeg(av_frame_make_writable(v.bgraOut), "Could not allocate a video frame");
        for (int y = v.hookTop; y < v.hookBottom; ++y)
            std::memcpy(v.bgraOut->data[0] + ptrdiff_t(y) * v.bgraOut->linesize[0],
                        v.current->data[0] + ptrdiff_t(y) * v.current->linesize[0], size_t(rowBytes));
        config.videoHook->videoOutputHook(viewOf(v.bgraOut), pts);
        int top = 0, bottom = height;
        if (!config.videoHook->drawnRows(top, bottom)) top = 0, bottom = height;
        top = std::clamp(top, 0, height);
        bottom = std::clamp(bottom, top, height);
        // Whole chroma rows: each covers two picture rows.
        int from = std::min(top, v.hookTop), to = std::max(bottom, v.hookBottom);
        if (top == bottom) from = v.hookTop, to = v.hookBottom;
        if (v.hookTop == v.hookBottom) from = top, to = bottom;
        from &= ~1;
        to = std::min(height, to + (to & 1));
        AVFrame* before = v.encoded;
        AVFrame* into = freeEncodedFrame();
        const Video::Held was = heldBy(before);
        Video::Held& now = heldBy(into);
        // Only the rows outside those converted below come from the frame before,
        // and of them only those the frame converted into does not hold already:
        // a frame of the same picture differs from it only in its hook's rows.
        if (into != before) {
            int copyTop = 0, copyBottom = height;
            if (was.picture >= 0 && now.picture == was.picture) copyTop = now.top, copyBottom = now.bottom;
            copyYuv420Rows(before, into, copyTop, std::min(from, copyBottom));
            copyYuv420Rows(before, into, std::max({from, to, copyTop}), copyBottom);
        }
        now = {was.picture, from, to};
        if (from < to) {
            Yuv420View planes;
            for (int i = 0; i < 3; ++i) {
                const int row = i == 0 ? from : from / 2;
                planes.planes[i] = into->data[i] + ptrdiff_t(row) * into->linesize[i];
                planes.strides[i] = into->linesize[i];
            }
            bgraToYuv420(v.bgraOut->data[0] + ptrdiff_t(from) * v.bgraOut->linesize[0], v.bgraOut->linesize[0],
                         v.current->width, to - from, planes);
        }
        v.encoded = into;
        v.convertedInput = v.nextInput - 1;
        v.hookTop = top;
        v.hookBottom = bottom;
    }

    void convert(SwsContext*& context, AVFrame* from) {
        Video& v = *video;
        v.encoded = freeEncodedFrame();
        heldBy(v.encoded) = {};
        v.convertedInput = v.nextInput - 1;
        AVFrame* to = v.encoded;
        if (from->format == AV_PIX_FMT_BGRA && to->format == AV_PIX_FMT_YUV420P && from->width == to->width &&
            from->height == to->height) {
            // The common case, without the scaler's filters and threads.
            Yuv420View planes;
            for (int i = 0; i < 3; ++i) {
                planes.planes[i] = to->data[i];
                planes.strides[i] = to->linesize[i];
            }
            bgraToYuv420(from->data[0], from->linesize[0], from->width, from->height, planes);
        } else {
            scale(context, from, to);
        }
    }

    // Hands the frame last converted to the encoder's thread as output frame j.
    void queueVideo(int64_t j) {
        Video& v = *video;
        AVFrame* frame = av_frame_clone(v.encoded);
        if (!frame) throw EncoderError("Out of memory");
        frame->pts = j;
        frame->quality = v.ctx->global_quality;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        queueFrame(videoThread, frame, kVideoQueue, v.ctx, v.st, true);
    }

    void showPreviewOf(AVFrame* drawn, int64_t j, int64_t pts) {
        lastPreviewUs = nowUs();
        previewShown = true;
        bool keep = false;
        const FrameView frame = viewOf(drawn);
        PreviewSink* sink = preview;
        host.callOnInvoker([&] { keep = sink->paintFrame(frame, j, pts); });
        if (!keep) preview = nullptr;
    }

    bool previewDue() const {
        return preview && (!previewShown || nowUs() - lastPreviewUs >= host.previewIntervalUs());
    }

    // Encodes output frame j from the current input frame; `repeat` = the
    // previous output frame showed the same input frame; `inPlace` = the hook
    // may draw into the input frame itself (the source writes every frame
    // whole, the sizes match and no later output frame shows this input).
    void encodeVideoFrame(int64_t j, bool repeat, bool inPlace) {
        Video& v = *video;
        const int64_t pts = timing::frameTimeUs(j, v.outRate);
        const bool showPreview = previewDue();
        if (repeat && v.hookRowsKnown) {
            redrawHookRows(pts);
            if (showPreview) showPreviewOf(v.bgraOut, j, pts);
        } else if (config.videoHook && !inPlace && convertsDrawnRows()) {
            makeBgraOut();
            config.videoHook->videoOutputHook(viewOf(v.bgraOut), pts);
            if (showPreview) showPreviewOf(v.bgraOut, j, pts);
            convert(v.bgraOutToEncoded, v.bgraOut);
            const int height = v.current->height;
            int top = 0, bottom = height;
            if (!config.videoHook->drawnRows(top, bottom)) top = 0, bottom = height;
            v.hookTop = std::clamp(top, 0, height);
            v.hookBottom = std::clamp(bottom, v.hookTop, height);
            v.hookRowsKnown = true;
            heldBy(v.encoded) = {v.pictures++, v.hookTop & ~1, std::min(height, v.hookBottom + (v.hookBottom & 1))};
        } else if (config.videoHook || showPreview) {
            v.hookRowsKnown = false;
            if (inPlace && config.videoHook) v.drewIntoCurrent = true;
            if (!inPlace) makeBgraOut();
            AVFrame* drawn = inPlace ? v.current : v.bgraOut;
            if (config.videoHook) config.videoHook->videoOutputHook(viewOf(drawn), pts);
            if (showPreview) showPreviewOf(drawn, j, pts);
            convert(inPlace ? v.inToEncoded : v.bgraOutToEncoded, drawn);
        } else if (!repeat) {
            v.hookRowsKnown = false;
            convert(v.inToEncoded, v.current);
        }
        queueVideo(j);
        v.emitted = j + 1;
    }

    void endVideo() {
        Video& v = *video;
        v.ended = true;
        if (!v.flushed) {
            v.flushed = true;
            queueFrame(videoThread, nullptr, kVideoQueue, v.ctx, v.st, true);
        }
        // Audio does not run on past the end of the picture.
        if (audio) audio->cap = std::min(audio->cap, timing::samplesIn(timing::frameTimeUs(v.emitted, v.outRate),
                                                                       audio->ctx->sample_rate));
    }

    void stepVideo() {
        Video& v = *video;
        if (v.emitted >= v.limit) {
            endVideo();
            return;
        }
        const int64_t k = v.nextInput;
        const int64_t pts = timing::frameTimeUs(k, v.inRate);
        FrameSource& source = *config.frameSource;
        int result = -1;
        if (source.readsOnAnyThread() && source.lendsFrames(v.input->width, v.input->height)) {
            // Encoded straight from the source's memory: no copy into the canvas.
            FrameView lent;
            result = source.lendFrame(lent, k, pts);
            if (result >= 0) {
                if (!lent.data || lent.width != v.input->width || lent.height != v.input->height ||
                    lent.stride < lent.width * 4)
                    throw std::logic_error("The frame source lent a frame of the wrong size");
                if (!v.lent) {
                    v.lent = av_frame_alloc();
                    if (!v.lent) checkFfmpeg(AVERROR(ENOMEM), "Could not allocate a video frame");
                    v.lent->format = AV_PIX_FMT_BGRA;
                    v.lent->width = v.input->width;
                    v.lent->height = v.input->height;
                }
                v.lent->data[0] = lent.data;
                v.lent->linesize[0] = lent.stride;
                v.current = v.lent;
            }
        } else {
            checkFfmpeg(av_frame_make_writable(v.input), "Could not allocate a video frame");
            if (!v.inputFilled) {
                fillOpaqueBlack(v.input);
                v.inputFilled = true;
            }
            const FrameView canvas = viewOf(v.input);
            v.current = v.input;
            if (source.readsOnAnyThread())
                result = source.readFrame(canvas, k, pts);
            else if (!host.callOnInvoker([&] { result = source.readFrame(canvas, k, pts); }))
                return;
        }
        if (result < 0) {
            endVideo();
            return;
        }
        ++v.nextInput;
        const int64_t upTo = std::min(timing::outputFramesThrough(k, v.inRate, v.outRate), v.limit);
        if (result == kSameFrame && v.drewIntoCurrent)
            throw std::logic_error("An unchanged frame came after the output hook drew into the frame before");
        v.drewIntoCurrent = false;
        // An unchanged input frame encodes as the frame before did, with the hook's drawing renewed.
        bool repeat = result == kSameFrame && v.convertedInput == k - 1;
        if (repeat) v.convertedInput = k;
        // Under a hook that reports its rows an unchanged frame may follow: the
        // hook draws into the source's frame only when the source says none does.
        const bool wholeFrames = source.fillsWholeCanvas() && outputSizeMatchesInput() &&
                                 (!config.videoHook || !config.videoHook->reportsDrawnRows() ||
                                  result == kNextFrameDiffers);
        for (int64_t j = v.emitted; j < upTo; ++j) {
            encodeVideoFrame(j, repeat, wholeFrames && j == upTo - 1);
            repeat = true;
        }
        if (v.emitted >= v.limit) endVideo();
    }

    // ---- audio ----

    void ensureConverted(int samples) {
        Audio& a = *audio;
        if (samples <= a.convertedCapacity) return;
        if (a.converted) av_freep(&a.converted[0]);
        av_freep(&a.converted);
        checkFfmpeg(av_samples_alloc_array_and_samples(&a.converted, nullptr, a.ctx->ch_layout.nb_channels, samples,
                                                        a.ctx->sample_fmt, 0),
                    "Could not allocate audio samples");
        a.convertedCapacity = samples;
    }

    // Converts `samples` input samples (none: what the resampler still holds)
    // into the FIFO, up to the cap.
    void queueSamples(const uint8_t* data, int samples) {
        Audio& a = *audio;
        const int room = swr_get_out_samples(a.swr, samples);
        if (room <= 0) return;
        ensureConverted(room);
        const uint8_t* in[1] = {data};
        const int got = swr_convert(a.swr, a.converted, room, data ? in : nullptr, data ? samples : 0);
        checkFfmpeg(got, "Audio conversion failed");
        const int64_t take = std::min<int64_t>(got, std::max<int64_t>(a.cap - a.queued, 0));
        if (take > 0) {
            if (av_audio_fifo_write(a.fifo, reinterpret_cast<void**>(a.converted), int(take)) < take)
                throw EncoderError("Out of memory");
            a.queued += take;
        }
    }

    // Encodes whole encoder frames from the FIFO, never past the cap; `final`
    // also sends the short rest and drops what lies past the cap.
    void encodeQueued(bool final) {
        Audio& a = *audio;
        for (;;) {
            const int64_t left = std::max<int64_t>(a.cap - a.encoded, 0);
            const int available = int(std::min<int64_t>(av_audio_fifo_size(a.fifo), left));
            if (available <= 0 || (available < a.frameSize && !final)) break;
            const int n = std::min(available, a.frameSize);
            a.frame->nb_samples = a.frameSize;
            checkFfmpeg(av_frame_make_writable(a.frame), "Could not allocate an audio frame");
            a.frame->nb_samples = n;
            if (av_audio_fifo_read(a.fifo, reinterpret_cast<void**>(a.frame->data), n) < n)
                throw EncoderError("Audio buffer underrun");
            a.frame->pts = a.encoded;
            a.encoded += n;
            queueAudio(a.frame);
        }
        if (final) av_audio_fifo_reset(a.fifo);
    }

    void closeWaveSource() {
        Audio& a = *audio;
        if (!a.closedSource) {
            a.closedSource = true;
            config.waveSource->closeWave();
        }
    }

    void endAudio() {
        Audio& a = *audio;
        a.ended = true;
        closeWaveSource();
        if (a.flushed) return;
        a.flushed = true;
        queueSamples(nullptr, 0);
        encodeQueued(true);
        queueAudio(nullptr);
    }

    void stepAudio() {
        Audio& a = *audio;
        if (av_audio_fifo_size(a.fifo) >= a.frameSize && a.encoded + a.frameSize <= a.cap) {
            encodeQueued(false);
            return;
        }
        if (a.queued >= a.cap) {
            endAudio();
            return;
        }
        const int sampleBytes = a.inChannels * a.inBytesPerSample;
        WavePacketInfo info;
        info.frameSize = kWaveSamplesPerPacket * sampleBytes;
        info.timestamp = a.bytesDelivered / sampleBytes * 1000000 / a.inRate;
        info.sampleRate = a.inRate;
        info.channels = a.inChannels;
        info.bytesPerSample = a.inBytesPerSample;
        uint8_t* into = a.packet.data() + a.carried;
        std::memset(into, 0, size_t(info.frameSize));
        const int got = config.waveSource->readWave(into, info);
        if (got <= 0) {
            endAudio();
            return;
        }
        const int delivered = std::min(got, info.frameSize);
        a.bytesDelivered += delivered;
        const int bytes = a.carried + delivered;
        const int samples = bytes / sampleBytes;
        queueSamples(a.packet.data(), samples);
        a.carried = bytes - samples * sampleBytes;
        if (a.carried) std::memmove(a.packet.data(), a.packet.data() + samples * sampleBytes, size_t(a.carried));
        encodeQueued(false);
    }

    // ---- the loop ----

    bool run() {
        for (;;) {
            host.waitWhilePaused();
            if (host.stopRequested()) return false;
            const bool videoOn = video && !video->ended;
            const bool audioOn = audio && !audio->ended;
            if (!videoOn && !audioOn) return true;
            // Feed the stream that is behind, so the muxer gets packets in time
            // order. At a tie the sound goes first: what its source decides for
            // a moment (a song that starts there) is known before the frame of
            // that moment is drawn.
            const bool takeVideo =
                videoOn && (!audioOn || av_compare_ts(video->emitted, av_inv_q(toAv(video->outRate)), audio->queued,
                                                      AVRational{1, audio->ctx->sample_rate}) < 0);
            if (takeVideo)
                stepVideo();
            else
                stepAudio();
            reportProgress(false);
        }
    }

    OutputKept finish(bool complete) {
        finishFile();
        if (!fileCreated) return OutputKept::None;
        int error = 0;
        if (complete) {
            // Complete: now it may carry its name, or, where another file took
            // the name while it was written, the first free numbered one.
            std::string to = config.outputPath;
            for (int n = 1;; ++n) {
                const Placing placing = renameWithoutReplacing(writingPath, to, &error);
                if (placing == Placing::Placed) {
                    fileCreated = false;
                    placedPath = to;
                    return n == 1 ? OutputKept::Complete : OutputKept::Renamed;
                }
                if (placing == Placing::Failed || n > kMaxNumberedNames) break;
                to = numberedOutputPath(config.outputPath, config.numberedBase, n);
            }
            if (error == 0) error = EEXIST;
            removeTemporary();
            checkOutputFile(AVERROR(error), "Could not name the finished file '" + config.outputPath + "'");
            return OutputKept::None;
        }
        // Cut short: it may take the name only where no earlier video has it.
        switch (renameWithoutReplacing(writingPath, config.outputPath, &error)) {
        case Placing::Placed:
            fileCreated = false;
            placedPath = config.outputPath;
            return OutputKept::CutShort;
        case Placing::NameTaken: removeTemporary(); return OutputKept::EarlierKept;
        case Placing::Failed: break;
        }
        removeTemporary();
        checkOutputFile(AVERROR(error), "Could not name the stopped file '" + config.outputPath + "'");
        return OutputKept::None;
    }

    int64_t writtenDuration() {
        std::lock_guard lock(muxMutex);
        return writtenUs;
    }

    // Flushes the encoders, writes the trailer and closes the temporary file.
    void finishFile() {
        if (finished) return;
        finished = true;
        if (video && !video->flushed) endVideo();
        if (audio && !audio->flushed) {
            // Stopped: keep what was read, no more.
            audio->cap = std::min(audio->cap, audio->queued);
            endAudio();
        }
        if (audio) closeWaveSource();
        waitForThread(videoThread);
        waitForThread(audioThread);
        stopCodecThreads();
        if (headerWritten) checkFfmpeg(av_write_trailer(oc), "Could not finish '" + config.outputPath + "'");
        reportProgress(true);
        checkFfmpeg(closeFile(), "Could not write to '" + config.outputPath + "'");
    }

    // A failed task leaves no file behind.
    void abandon() {
        finished = true;
        if (audio && !audio->closedSource) {
            audio->closedSource = true;
            try {
                config.waveSource->closeWave();
            } catch (...) {
            }
        }
        stopCodecThreads();
        closeFile();
        removeTemporary();
    }
};

EncodeSession::EncodeSession(int task, const TaskConfig& config, SessionHost& host)
    : d(std::make_unique<Private>(task, config, host)) {}

EncodeSession::~EncodeSession() = default;

void EncodeSession::open() { d->open(); }
bool EncodeSession::run() { return d->run(); }
OutputKept EncodeSession::finish(bool complete) { return d->finish(complete); }
const std::string& EncodeSession::placedPath() const { return d->placedPath; }
int64_t EncodeSession::writtenDuration() const { return d->writtenDuration(); }
void EncodeSession::abandon() { d->abandon(); }

}  // namespace encoder

/*
 * Implements the synthetic encoder inputs and recorders from the header, and probeFile, which
 * reopens a written file with libavformat to report what it holds. PatternFrames stamps each frame
 * index into its first pixel and RecordingHook reads that pixel back from output frames, so tests
 * can match each output frame to the input it shows. ToneWave feeds a deterministic sine, and
 * RecordingEvents guards its lists with a mutex because the encoder may call it from another
 * thread. probeFile reads every packet once, feeds the best video and audio streams to their
 * decoders, then drains both decoders before computing durations and freeing everything.
 */
#include "tests/platform/encoder/MediaFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace encoder_testing {

int PatternFrames::readFrame(encoder::FrameView canvas, int64_t index, int64_t time) {
    // The thread check runs first so that a call on the wrong thread is flagged even when onFrame
    // ends the input.
    if (isExpectedThread && !isExpectedThread()) onWrongThread = true;
    ++requested;
    pts.push_back(time);
    // Returning -1 before drawing ends the input, but the request is still counted and its time
    // kept.
    if (onFrame && !onFrame(index)) return -1;
    for (int y = 0; y < canvas.height; ++y) {
        // Rows are reached through stride, which may exceed width * 4, so padding bytes past each
        // row's pixels are left untouched.
        auto* row = reinterpret_cast<uint32_t*>(canvas.data + ptrdiff_t(y) * canvas.stride);
        std::fill(row, row + canvas.width, 0xFF808080u);
    }
    auto* first = reinterpret_cast<uint32_t*>(canvas.data);
    // Only the low 16 bits of the index survive. Index 300 (0x12C) gives 0xFF00012C, with 1 in
    // bits 8-15 and 0x2C in bits 0-7, and index 65536 reads back as 0.
    first[0] = 0xFF000000u | uint32_t((index >> 8) & 0xFF) << 8 | uint32_t(index & 0xFF);
    return 0;
}

int ToneWave::readWave(uint8_t* data, const encoder::WavePacketInfo& info) {
    timestamps.push_back(info.timestamp);
    // Once totalBytes have gone out, every further call returns -1, but its timestamp is still
    // recorded first.
    if (totalBytes >= 0 && delivered >= totalBytes) return -1;
    int bytes = chunkBytes > 0 ? std::min(chunkBytes, info.frameSize) : info.frameSize;
    // With chunkBytes 1000, frameSize 4096 and 300 bytes left of totalBytes, the packet carries
    // 300 bytes.
    if (totalBytes >= 0) bytes = int(std::min<int64_t>(bytes, totalBytes - delivered));
    const int sampleBytes = 2 * channels_;
    for (int i = 0; i < bytes; ++i) {
        const int64_t byteIndex = delivered + i;
        // The sample number counts whole interleaved frames, so every channel gets the same value.
        // In stereo there are 4 bytes per frame, so byte 5 belongs to sample 1 and is its high
        // byte.
        const int64_t sample = byteIndex / sampleBytes;
        const int byteInSample = int(byteIndex % 2);
        const auto value = int16_t(std::lround(8000 * std::sin(2 * M_PI * 440 * double(sample) / sampleRate_)));
        const auto u = uint16_t(value);
        // The low byte goes first, so samples are little-endian signed 16-bit, and the amplitude
        // 8000 stays inside the int16 range.
        data[i] = byteInSample == 0 ? uint8_t(u & 0xFF) : uint8_t(u >> 8);
    }
    // delivered carries the position across calls, so the wave and the byte order continue where
    // the previous packet stopped, even with odd chunk sizes.
    delivered += bytes;
    return bytes;
}

void RecordingHook::videoOutputHook(encoder::FrameView frame, int64_t time) {
    width = frame.width;
    height = frame.height;
    const uint32_t first = *reinterpret_cast<const uint32_t*>(frame.data);
    // This reverses PatternFrames' stamp: bits 0-7 and 8-15 of the first pixel rebuild the input
    // index that the output frame shows.
    shownInputs.push_back(int64_t(first & 0xFF) | int64_t((first >> 8) & 0xFF) << 8);
    pts.push_back(time);
    // draw runs after the pixel is read, so anything it paints does not change the recorded index.
    if (draw) draw(frame);
}

void RecordingEvents::onProgress(const encoder::ProgressInfo& info) {
    if (isExpectedThread && !isExpectedThread()) onWrongThread = true;
    // The lock keeps appends from the encoder's thread apart from the copies the test takes
    // through progress() and terminations().
    std::lock_guard lock(mutex_);
    progress_.push_back(info);
}

void RecordingEvents::onTerminate(const encoder::TerminateInfo& info) {
    if (isExpectedThread && !isExpectedThread()) onWrongThread = true;
    {
        // The lock is released before onJobEnd runs, so a callback that reads terminations() does
        // not block on it.
        std::lock_guard lock(mutex_);
        terminations_.push_back(info);
    }
    // A negative task marks the termination of the whole job rather than of one task.
    if (info.task < 0 && onJobEnd) onJobEnd();
}

std::vector<encoder::ProgressInfo> RecordingEvents::progress() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can read it while more events arrive.
    return progress_;
}

std::vector<encoder::TerminateInfo> RecordingEvents::terminations() const {
    std::lock_guard lock(mutex_);
    return terminations_;
}

namespace {

void fillStream(StreamFacts& facts, const AVStream* st) {
    facts.present = true;
    facts.codec = avcodec_get_name(st->codecpar->codec_id);
    facts.width = st->codecpar->width;
    facts.height = st->codecpar->height;
    facts.rateNum = st->avg_frame_rate.num;
    facts.rateDen = st->avg_frame_rate.den;
    facts.sampleAspectNum = st->codecpar->sample_aspect_ratio.num;
    facts.sampleAspectDen = st->codecpar->sample_aspect_ratio.den;
    facts.sampleRate = st->codecpar->sample_rate;
    facts.channels = st->codecpar->ch_layout.nb_channels;
    facts.codecFrameSize = st->codecpar->frame_size;
}

// Returns null when no decoder exists for the codec or when it fails to open, because
// avcodec_free_context also sets dec to null.
AVCodecContext* openDecoder(const AVStream* st) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    // Setting pkt_timebase lets the decoder interpret packet times in the stream's time base.
    dec->pkt_timebase = st->time_base;
    if (avcodec_open2(dec, codec, nullptr) < 0) avcodec_free_context(&dec);
    return dec;
}

// Averages the first plane's bytes, which is the luma for planar YUV, over one half. With height
// 5, the top takes rows 0-1 and the bottom takes rows 2-4.
double halfLuma(const AVFrame* f, bool top) {
    const int from = top ? 0 : f->height / 2;
    const int to = top ? f->height / 2 : f->height;
    double sum = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < f->width; ++x) sum += f->data[0][ptrdiff_t(y) * f->linesize[0] + x];
    return sum / double((to - from) * f->width);
}

}  // namespace

FileFacts probeFile(const std::string& path) {
    FileFacts facts;
    AVFormatContext* ic = nullptr;
    int ret = avformat_open_input(&ic, path.c_str(), nullptr, nullptr);
    if (ret < 0) {
        facts.error = "cannot open";
        return facts;
    }
    // A stream-info failure is noted but probing goes on, so facts can report both opened and an
    // error.
    if (avformat_find_stream_info(ic, nullptr) < 0) facts.error = "no stream info";
    facts.opened = true;
    facts.format = ic->iformat->name;
    const int vi = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int ai = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (vi >= 0) fillStream(facts.video, ic->streams[vi]);
    if (ai >= 0) fillStream(facts.audio, ic->streams[ai]);

    AVCodecContext* dec = vi >= 0 ? openDecoder(ic->streams[vi]) : nullptr;
    AVCodecContext* audioDec = ai >= 0 ? openDecoder(ic->streams[ai]) : nullptr;
    // The sentinels start inverted, so end exceeds first only when at least one timed packet was
    // seen.
    struct Span {
        int64_t first = std::numeric_limits<int64_t>::max();
        int64_t end = std::numeric_limits<int64_t>::min();
    } spans[2];

    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Both lambdas reuse one AVFrame and unref it after each frame. The luma values are
    // overwritten each time, leaving those of the last decoded video frame.
    auto receive = [&] {
        while (avcodec_receive_frame(dec, frame) >= 0) {
            ++facts.video.decodedFrames;
            facts.topLuma = halfLuma(frame, true);
            facts.bottomLuma = halfLuma(frame, false);
            av_frame_unref(frame);
        }
    };
    auto receiveAudio = [&] {
        while (avcodec_receive_frame(audioDec, frame) >= 0) {
            ++facts.audio.decodedFrames;
            facts.audio.decodedSamples += frame->nb_samples;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ic, pkt) >= 0) {
        const bool isVideo = pkt->stream_index == vi;
        const bool isAudio = pkt->stream_index == ai;
        if (isVideo || isAudio) {
            StreamFacts& s = isVideo ? facts.video : facts.audio;
            Span& span = spans[isVideo ? 0 : 1];
            ++s.packets;
            const AVStream* st = ic->streams[pkt->stream_index];
            // Falls back to dts when a packet has no pts.
            const int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (pts != AV_NOPTS_VALUE) {
                const int64_t us = av_rescale_q(pts, st->time_base, AV_TIME_BASE_Q);
                const int64_t durationUs = av_rescale_q(pkt->duration, st->time_base, AV_TIME_BASE_Q);
                span.first = std::min(span.first, us);
                // The span runs from the earliest packet start to the latest packet end, in
                // microseconds. Video packets at 0 and 40000 µs, each 40000 µs long, give 0.08 s.
                span.end = std::max(span.end, us + durationUs);
            }
        }
        if (isVideo && dec) {
            if (avcodec_send_packet(dec, pkt) < 0) ++facts.video.decodeErrors;
            receive();
        }
        if (isAudio && audioDec) {
            if (avcodec_send_packet(audioDec, pkt) < 0) ++facts.audio.decodeErrors;
            receiveAudio();
        }
        av_packet_unref(pkt);
    }
    if (dec) {
        // A null packet puts the decoder into draining mode, so frames it still holds back, such
        // as delayed reordered frames, are counted too.
        avcodec_send_packet(dec, nullptr);
        receive();
    }
    if (audioDec) {
        avcodec_send_packet(audioDec, nullptr);
        receiveAudio();
    }
    if (spans[0].end > spans[0].first) facts.video.durationSeconds = double(spans[0].end - spans[0].first) / 1e6;
    // Audio duration comes from decoded samples, not from packet times: 44100 samples at 44100 Hz
    // give 1 s.
    if (facts.audio.sampleRate > 0)
        facts.audio.durationSeconds = double(facts.audio.decodedSamples) / facts.audio.sampleRate;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avcodec_free_context(&audioDec);
    avformat_close_input(&ic);
    return facts;
}

}  // namespace encoder_testing

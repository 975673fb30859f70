#include "platform/media/StreamDecoder.h"

#include <QFile>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include "platform/media/MediaLayer.h"

namespace {
// Consecutive packets that fail to decode before the file counts as unreadable.
constexpr int MaxDecodeErrors = 500;
}  // namespace

StreamDecoder::StreamDecoder() = default;

StreamDecoder::~StreamDecoder() { close(); }

void StreamDecoder::close() {
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    av_packet_free(&packet_);
    stream_ = nullptr;
    draining_ = ended_ = failed_ = false;
    readError_ = 0;
    readAny_ = false;
    firstPacketTime_ = AV_NOPTS_VALUE;
}

bool StreamDecoder::fail(MediaFault fault, const QString& text) {
    error_ = text;
    fault_ = fault;
    close();
    return false;
}

bool StreamDecoder::failCode(MediaFault fault, int averror) { return fail(fault, MediaLayer::errorText(averror)); }

bool StreamDecoder::open(const QString& path, AVMediaType kind, bool streamRequired) {
    close();
    path_ = path;
    kind_ = kind;
    streamRequired_ = streamRequired;
    error_.clear();
    fault_ = MediaFault::None;

    QString initError;
    if (!MediaLayer::ensureInitialised(&initError)) return fail(MediaFault::Library, initError);
    if (MediaFaults::ofKind(path) == MediaFault::NotFile)
        return fail(MediaFault::NotFile, QStringLiteral("not a regular file"));

    // Only local files: the "file:" prefix keeps a name such as "http:x.mp3"
    // a file name, and the white list stops playlists inside a file from
    // reaching out to the network or other protocols.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&format_, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) return failCode(MediaFaults::ofOpening(path, r), r);
    r = avformat_find_stream_info(format_, nullptr);
    if (r < 0) return failCode(MediaFault::Damaged, r);

    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format_, kind, -1, -1, &decoder, 0);
    if (index < 0) {
        if (index == AVERROR_STREAM_NOT_FOUND && !streamRequired) {
            packet_ = av_packet_alloc();
            if (!packet_) return failCode(MediaFault::Damaged, AVERROR(ENOMEM));
            return true;
        }
        const MediaFault fault = index == AVERROR_STREAM_NOT_FOUND    ? MediaFault::NoStream
                                 : index == AVERROR_DECODER_NOT_FOUND ? MediaFault::Unsupported
                                                                      : MediaFault::Damaged;
        return failCode(fault, index);
    }
    stream_ = format_->streams[index];
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (static_cast<int>(i) != index) format_->streams[i]->discard = AVDISCARD_ALL;

    packet_ = av_packet_alloc();
    if (!packet_) return failCode(MediaFault::Damaged, AVERROR(ENOMEM));
    return openCodec(decoder);
}

bool StreamDecoder::openCodec(const AVCodec* decoder) {
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_) return failCode(MediaFault::Damaged, AVERROR(ENOMEM));
    int r = avcodec_parameters_to_context(codec_, stream_->codecpar);
    if (r < 0) return failCode(MediaFault::Damaged, r);
    codec_->pkt_timebase = stream_->time_base;
    if (kind_ == AVMEDIA_TYPE_VIDEO) codec_->thread_count = 0;  // as many as the machine has
    r = avcodec_open2(codec_, decoder, nullptr);
    // Parameters a decoder refuses (no sample rate, no channels) come from a damaged header.
    if (r < 0) return failCode(MediaFault::Damaged, r);
    return true;
}

StreamDecoder::Result StreamDecoder::receive(AVFrame* frame) {
    av_frame_unref(frame);
    if (failed_ || !format_) return Result::Error;
    if (ended_ || !codec_) return Result::End;

    int errors = 0;
    for (;;) {
        int r = avcodec_receive_frame(codec_, frame);
        if (r >= 0) return Result::Frame;
        if (r == AVERROR_EOF) {
            ended_ = true;
            if (readError_ != 0) {
                failed_ = true;
                error_ = MediaLayer::errorText(readError_);
                fault_ = MediaFault::Damaged;
                return Result::Error;
            }
            return Result::End;
        }
        if (r != AVERROR(EAGAIN)) {
            // A damaged frame: skip it, unless nothing decodes any more.
            if (++errors > MaxDecodeErrors) {
                failed_ = true;
                error_ = MediaLayer::errorText(r);
                fault_ = MediaFault::Damaged;
                return Result::Error;
            }
            continue;
        }
        if (draining_) {
            // The decoder wants input after being told there is none.
            ended_ = true;
            return Result::End;
        }

        r = av_read_frame(format_, packet_);
        if (r < 0) {
            // End of the file, or a part that cannot be read: what is already
            // in the decoder still comes out first.
            if (r != AVERROR_EOF) readError_ = r;
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_->index) {
            if (!readAny_) firstPacketTime_ = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
            readAny_ = true;
            r = avcodec_send_packet(codec_, packet_);
            if (r < 0 && r != AVERROR(EAGAIN) && ++errors > MaxDecodeErrors) {
                av_packet_unref(packet_);
                failed_ = true;
                error_ = MediaLayer::errorText(r);
                fault_ = MediaFault::Damaged;
                return Result::Error;
            }
        }
        av_packet_unref(packet_);
    }
}

bool StreamDecoder::rewind() {
    if (!format_) return false;
    int r = 0;
    if (firstPacketTime_ != AV_NOPTS_VALUE) {
        // Back to the stream's first packet, not to time 0: AAC's priming
        // packet lies before 0, and without it the sound comes out shifted.
        r = avformat_seek_file(format_, stream_->index, INT64_MIN, firstPacketTime_, firstPacketTime_, 0);
    } else if (readAny_) {
        const int64_t start = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
        r = avformat_seek_file(format_, -1, INT64_MIN, start, start, 0);
    }
    if (r < 0) {
        const QString path = path_;
        return open(path, kind_, streamRequired_);
    }
    if (codec_) {
        // A flushed decoder is not quite a fresh one (AAC's first samples
        // differ); a new one makes a loop sound exactly like the first pass.
        const AVCodec* decoder = codec_->codec;
        avcodec_free_context(&codec_);
        if (!openCodec(decoder)) return false;
    }
    draining_ = ended_ = failed_ = false;
    readError_ = 0;
    error_.clear();
    fault_ = MediaFault::None;
    return true;
}

int StreamDecoder::streamCount(AVMediaType kind) const {
    if (!format_) return 0;
    int n = 0;
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (format_->streams[i]->codecpar->codec_type == kind) ++n;
    return n;
}

int64_t StreamDecoder::durationUs() const {
    if (!format_) return 0;
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) return format_->duration;
    if (stream_ && stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0)
        return av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, AV_TIME_BASE});
    return 0;
}

int64_t StreamDecoder::decodedLengthUs() {
    AVFrame* frame = av_frame_alloc();
    if (!frame) return 0;
    int64_t us = 0;
    int64_t samples = 0;  // at rate, not yet in us
    int rate = 0;
    while (receive(frame) == Result::Frame) {
        const int frameRate = frame->sample_rate > 0 ? frame->sample_rate : codec_->sample_rate;
        if (frameRate != rate) {
            if (rate > 0) us += av_rescale(samples, AV_TIME_BASE, rate);
            samples = 0;
            rate = frameRate;
        }
        samples += std::max(frame->nb_samples, 0);
    }
    if (rate > 0) us += av_rescale(samples, AV_TIME_BASE, rate);
    av_frame_free(&frame);
    return us;
}

int64_t StreamDecoder::readLengthUs() {
    if (!format_ || !stream_ || !packet_) return 0;
    // A stream that carries no times and no length of its own (raw ADTS AAC)
    // gets times the demuxer counts; FFmpeg's AAC parser counts every frame at
    // the rate the stream began with, so songs joined end to end at another
    // rate would come out short. Its length is what its frames decode to.
    if (codec_ && format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return decodedLengthUs();
    const AVCodecParameters* par = stream_->codecpar;
    // A packet that gives no duration lasts one frame of its codec, where the codec has a fixed one.
    const int64_t frameDuration =
        par->frame_size > 0 && par->sample_rate > 0
            ? av_rescale_q(par->frame_size, AVRational{1, par->sample_rate}, stream_->time_base)
            : 0;
    // Ogg gives the last packet the length its granule position leaves: the
    // padding its side data names is already off the packet's duration.
    const bool paddingOffDuration = std::strcmp(format_->iformat->name, "ogg") == 0;
    int64_t first = AV_NOPTS_VALUE, last = AV_NOPTS_VALUE;
    int64_t delay = 0, padding = 0;  // samples the decoder drops at the start and at the end
    while (av_read_frame(format_, packet_) >= 0) {
        if (packet_->stream_index == stream_->index) {
            // Where rewind() goes back to, as if the packet had been decoded.
            if (!readAny_) firstPacketTime_ = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
            readAny_ = true;
            const int64_t start = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
            if (start != AV_NOPTS_VALUE) {
                const int64_t end = start + (packet_->duration > 0 ? packet_->duration : frameDuration);
                if (first == AV_NOPTS_VALUE || start < first) first = start;
                if (last == AV_NOPTS_VALUE || end > last) last = end;
            }
            // An encoder's delay and padding (the LAME header of an MP3, an
            // MP4's edit list), which the decoder leaves out of the sound.
            size_t size = 0;
            if (const uint8_t* skip = av_packet_get_side_data(packet_, AV_PKT_DATA_SKIP_SAMPLES, &size);
                skip && size >= 10) {
                delay += AV_RL32(skip);
                if (!paddingOffDuration) padding += AV_RL32(skip + 4);
            }
        }
        av_packet_unref(packet_);
    }
    if (first == AV_NOPTS_VALUE || last <= first) return 0;
    // Without side data a decoder may still skip its own delay (Opus in Matroska).
    if (delay == 0) delay = std::max(par->initial_padding, 0);
    const auto samples = [&](int64_t n) {
        return par->sample_rate > 0 ? av_rescale_q(n, AVRational{1, par->sample_rate}, stream_->time_base) : 0;
    };
    int64_t start = first + samples(delay);
    // Where the demuxer has the sound begin (Vorbis's first packet, before 0, gives none).
    if (stream_->start_time != AV_NOPTS_VALUE) start = std::max(start, stream_->start_time);
    const int64_t length =
        av_rescale_q(last - samples(padding) - start, stream_->time_base, AVRational{1, AV_TIME_BASE});
    return std::max<int64_t>(length, 0);
}

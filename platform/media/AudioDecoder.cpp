/*
 * Decodes one audio stream into fixed stereo 16-bit 44100 Hz bytes and hands them out from one
 * reusable block. Each block comes from the stream decoder one frame at a time, goes through a
 * resampler that is set up again whenever the frame's format, rate or layout changes, and lands in
 * the block. Once the stream ends, the resampler's delayed samples are flushed a single time. read
 * and available share the block cursor through pending, so available never consumes bytes. close
 * and seekToStart drop the resampler and the pending bytes, so no samples from the old position
 * come out later.
 */
#include "platform/media/AudioDecoder.h"

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/media/MediaLayer.h"
#include "platform/media/StreamDecoder.h"

struct AudioDecoder::Private {
    StreamDecoder source;
    // av_frame_alloc can return null; open checks this and refuses to open.
    AVFrame* frame = av_frame_alloc();
    SwrContext* resampler = nullptr;
    // What the resampler was set up for; a change mid-file sets it up again.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout{};
    // Set before the flush is tried, so an empty or failed flush is never repeated.
    bool tailTaken = false;  // the resampler's delayed samples were delivered

    std::vector<uint8_t> block;  // grows, never shrinks: no allocation once running
    // blockSize and blockPos count bytes, with blockPos <= blockSize; bytes from blockPos to
    // blockSize are still to be handed out.
    int blockSize = 0;
    int blockPos = 0;
    QString error;
    MediaFault fault = MediaFault::None;

    ~Private() {
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        av_frame_free(&frame);
    }

    // Freeing the resampler discards its delayed samples, and the next frame builds a fresh one
    // for whatever it carries.
    void resetOutput() {
        swr_free(&resampler);
        inFormat = -1;
        inRate = 0;
        av_channel_layout_uninit(&inLayout);
        tailTaken = false;
        blockSize = blockPos = 0;
    }

    // Prefers the stream decoder's own fault and falls back on Damaged; it returns -1 so
    // decodeBlock can pass the result straight on.
    int failWith(const QString& text) {
        error = text;
        fault = source.fault() != MediaFault::None ? source.fault() : MediaFault::Damaged;
        return -1;
    }

    // Channel count and rate come from the frame, or from the codec parameters when the frame
    // leaves them unset. A layout without a known channel order becomes the default layout for its
    // count.
    bool configure(const AVFrame* f) {
        AVChannelLayout layout{};
        // Some decoders leave the layout unset and only give a channel count.
        const int channels = f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels
                                                          : source.codec()->ch_layout.nb_channels;
        if (channels <= 0) {
            error = QStringLiteral("Invalid channel count");
            fault = MediaFault::Damaged;
            return false;
        }
        if (f->ch_layout.nb_channels > 0 && f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_copy(&layout, &f->ch_layout);
        else
            av_channel_layout_default(&layout, channels);
        const int rate = f->sample_rate > 0 ? f->sample_rate : source.codec()->sample_rate;
        if (rate <= 0) {
            av_channel_layout_uninit(&layout);
            error = QStringLiteral("Invalid sample rate");
            fault = MediaFault::Damaged;
            return false;
        }
        // The setup is unchanged, so the resampler is kept together with its delayed samples; only
        // the temporary layout is released.
        if (resampler && f->format == inFormat && rate == inRate &&
            av_channel_layout_compare(&layout, &inLayout) == 0) {
            av_channel_layout_uninit(&layout);
            return true;
        }

        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        // layout is not released after this point, because inLayout now owns it and resetOutput or
        // the destructor frees it.
        inLayout = layout;  // takes over the copy
        inFormat = f->format;
        inRate = rate;
        AVChannelLayout stereo{};
        av_channel_layout_default(&stereo, Channels);
        int r = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, SampleRate, &inLayout,
                                    static_cast<AVSampleFormat>(inFormat), inRate, 0, nullptr);
        av_channel_layout_uninit(&stereo);
        if (r >= 0) r = swr_init(resampler);
        if (r < 0) {
            swr_free(&resampler);
            // With the resampler freed and inFormat at -1, no later frame can match a setup that
            // failed.
            inFormat = -1;
            error = MediaLayer::errorText(r);
            fault = MediaFault::Damaged;
            return false;
        }
        return true;
    }

    // Converts into the block; returns the samples made or a negative error.
    int convert(const uint8_t** input, int inSamples) {
        // An upper bound that includes samples buffered from earlier calls. For example, 1152
        // samples at 48000 Hz give about 1058 new samples, plus whatever is buffered.
        const int room = swr_get_out_samples(resampler, inSamples);
        if (room < 0) return room;
        // Four bytes per sample frame, so 1100 samples need 4400 bytes; the block only grows.
        const size_t bytes = static_cast<size_t>(room) * BytesPerSampleFrame;
        if (block.size() < bytes) block.resize(bytes);
        uint8_t* out = block.data();
        // S16 interleaved output has a single plane, so one output pointer is enough.
        return swr_convert(resampler, &out, room, input, inSamples);
    }

    // Decodes the next non-empty block: its size, 0 at the end, -1 on failure.
    int decodeBlock() {
        // Cleared first, so a failure or the end leaves nothing pending.
        blockSize = blockPos = 0;
        for (;;) {
            const StreamDecoder::Result r = source.receive(frame);
            if (r == StreamDecoder::Result::Frame) {
                if (frame->nb_samples <= 0) continue;
                if (!configure(frame)) return -1;
                const int made = convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                if (made < 0) return failWith(MediaLayer::errorText(made));
                // The resampler can keep a whole short frame back; in that case the loop decodes
                // on rather than returning an empty block.
                if (made == 0) continue;
                blockSize = made * BytesPerSampleFrame;
                return blockSize;
            }
            // The stream is over: the resampler still holds a few samples.
            if (resampler && !tailTaken) {
                tailTaken = true;
                // Null input with zero samples drains the resampler's delay.
                const int made = convert(nullptr, 0);
                if (made > 0) {
                    blockSize = made * BytesPerSampleFrame;
                    return blockSize;
                }
            }
            if (r == StreamDecoder::Result::Error) return failWith(source.lastError());
            return 0;
        }
    }

    // Bytes pending in the current block, decoding the next when it is used up.
    int pending() {
        // When not open this returns -1 but leaves fault as it was.
        if (blockPos < blockSize) return blockSize - blockPos;
        if (!source.isOpen()) {
            error = QStringLiteral("No file is open");
            return -1;
        }
        return decodeBlock();
    }
};

AudioDecoder::AudioDecoder() : d(std::make_unique<Private>()) {}

AudioDecoder::~AudioDecoder() = default;

bool AudioDecoder::open(const QString& path) {
    // Closing first resets the resampler, block, error and fault left from an earlier file.
    close();
    if (!d->frame) {
        d->error = MediaLayer::errorText(AVERROR(ENOMEM));
        d->fault = MediaFault::Damaged;
        return false;
    }
    if (!d->source.open(path, AVMEDIA_TYPE_AUDIO, false)) {
        d->error = d->source.lastError();
        d->fault = d->source.fault();
        return false;
    }
    return true;
}

MediaFault AudioDecoder::openSong(const QString& path) {
    if (!open(path)) return d->fault;
    // Text FFmpeg reads as subtitles (an LRC file) has streams, but none of sound or pictures.
    if (!hasAudio()) return d->source.streamCount(AVMEDIA_TYPE_VIDEO) > 0 ? MediaFault::NoStream : MediaFault::NotMedia;
    // A file FFmpeg guesses a format for may still hold no sound it can decode.
    if (available(BytesPerSampleFrame) > 0) return MediaFault::None;
    // Reaching the end at once leaves fault None; that case counts as Damaged.
    return d->fault != MediaFault::None ? d->fault : MediaFault::Damaged;
}

void AudioDecoder::close() {
    d->source.close();
    d->resetOutput();
    d->error.clear();
    d->fault = MediaFault::None;
}

bool AudioDecoder::isOpen() const { return d->source.isOpen(); }

QString AudioDecoder::fileName() const { return d->source.path(); }

bool AudioDecoder::hasAudio() const { return d->source.hasStream(); }

int AudioDecoder::audioStreamCount() const { return d->source.streamCount(AVMEDIA_TYPE_AUDIO); }

QString AudioDecoder::codecName() const {
    const AVFormatContext* format = d->source.format();
    if (!format) return {};
    // Streams are searched in container order, and the first audio stream found gives the name.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO) return QString::fromLatin1(avcodec_get_name(p->codec_id));
    }
    return {};
}

QString AudioDecoder::codecDescription() const {
    const AVFormatContext* format = d->source.format();
    if (!format) return {};
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(p->codec_id);
        const QString name = QString::fromLatin1(avcodec_get_name(p->codec_id));
        // Without a long name, the short name is repeated, as in "xyz (xyz)".
        const QString longName = descriptor && descriptor->long_name ? QString::fromLatin1(descriptor->long_name) : name;
        return name + QStringLiteral(" (") + longName + QLatin1Char(')');
    }
    return {};
}

int64_t AudioDecoder::durationUs() const { return d->source.durationUs(); }

// Rewinds before reading the length and again after it, so the file is back at its start; any
// pending block is lost.
int64_t AudioDecoder::soundLengthUs() {
    if (!d->source.hasStream() || !seekToStart()) return 0;
    const int64_t length = d->source.readLengthUs();
    seekToStart();
    return length;
}

int AudioDecoder::read(uint8_t* buffer, int maxBytes) {
    // A null buffer or a non-positive size returns 0 without decoding anything.
    if (maxBytes <= 0 || !buffer) return 0;
    const int n = d->pending();
    if (n <= 0) return n;
    // Never crosses into the next block: with 4608 bytes pending and maxBytes 4096, a read returns
    // 4096, then 512.
    const int count = n < maxBytes ? n : maxBytes;
    std::memcpy(buffer, d->block.data() + d->blockPos, static_cast<size_t>(count));
    d->blockPos += count;
    return count;
}

int AudioDecoder::available(int maxBytes) {
    if (maxBytes <= 0) return 0;
    // Same path as read, but blockPos stays where it is, so nothing is consumed.
    const int n = d->pending();
    if (n <= 0) return n;
    return n < maxBytes ? n : maxBytes;
}

bool AudioDecoder::seekToStart() {
    if (!d->source.isOpen()) return false;
    // Done before the rewind so neither the resampler's delay nor the rest of the block can come
    // out after the seek.
    d->resetOutput();
    if (!d->source.rewind()) {
        d->error = d->source.lastError();
        d->fault = d->source.fault();
        return false;
    }
    // A successful rewind clears any earlier error and fault.
    d->error.clear();
    d->fault = MediaFault::None;
    return true;
}

QString AudioDecoder::lastError() const { return d->error; }

MediaFault AudioDecoder::fault() const { return d->fault; }

#pragma once
#include <QString>

#include "platform/media/MediaFault.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// The part that the audio and the video decoder share: one local file, the
// best stream of one kind, its decoder, and a loop that turns packets into
// frames. Damaged packets are skipped; what cannot be read is reported as
// text. Used from one thread at a time; nothing is shared between instances.
class StreamDecoder {
public:
    enum class Result { Frame, End, Error };

    StreamDecoder();
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Opens path and the decoder of its best stream of the given kind. A file
    // without such a stream opens when streamRequired is false; it then gives
    // no frames.
    bool open(const QString& path, AVMediaType kind, bool streamRequired);
    void close();
    bool isOpen() const { return format_ != nullptr; }
    bool hasStream() const { return codec_ != nullptr; }

    // The next decoded frame of the stream into frame (which is unreferenced
    // first). End once the stream is drained; Error (see lastError) when the
    // file can no longer be read.
    Result receive(AVFrame* frame);

    // Back to the start of the file; reopens it when it cannot seek.
    bool rewind();

    QString path() const { return path_; }
    QString lastError() const { return error_; }
    // Why the last open or receive failed; None after a success.
    MediaFault fault() const { return fault_; }
    AVFormatContext* format() const { return format_; }
    AVStream* stream() const { return stream_; }
    AVCodecContext* codec() const { return codec_; }
    int streamCount(AVMediaType kind) const;
    // The container's duration, else the stream's; 0 when neither is known.
    int64_t durationUs() const;
    // How long the stream's decoded sound runs as the file holds it: from its
    // first packet's start to its last one's end, less the encoder delay and
    // padding that the packets name and the decoder drops; read to the end of
    // the file without decoding. A stream whose length is only estimated from
    // its bit rate (no header gives it) is decoded and its frames counted, each
    // at its own sample rate. 0 without packets. Rewind before decoding again.
    int64_t readLengthUs();

private:
    // The frames' samples from here to the end, each at its own rate.
    int64_t decodedLengthUs();
    bool openCodec(const AVCodec* decoder);
    bool fail(MediaFault fault, const QString& text);
    bool failCode(MediaFault fault, int averror);

    QString path_;
    AVMediaType kind_ = AVMEDIA_TYPE_UNKNOWN;
    bool streamRequired_ = false;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool draining_ = false;
    bool ended_ = false;
    bool failed_ = false;
    bool readAny_ = false;                   // a packet of the stream was read
    int64_t firstPacketTime_ = AV_NOPTS_VALUE;  // its dts (else pts), stream time base
    int readError_ = 0;  // a demuxing error met before the end; reported after the drain
    QString error_;
    MediaFault fault_ = MediaFault::None;
};

#include "platform/media/VideoDecoder.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/media/FrameOrientation.h"
#include "platform/media/MediaLayer.h"
#include "platform/media/StreamDecoder.h"

namespace {

bool isFullRangeFormat(int format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return false;
    }
}

// Gives a frame's buffer back to its pool once the image made over it, and
// every copy of that image, is gone.
void releaseBuffer(void* buffer) {
    auto* ref = static_cast<AVBufferRef*>(buffer);
    av_buffer_unref(&ref);
}

}  // namespace

struct VideoDecoder::Private {
    StreamDecoder source;
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    Converter scale = sws_scale;
    SizeChooser chooseSize;
    FrameOrientation orientation;  // from the stream's display matrix
    int64_t lastTimeUs = -1;
    QString error;

    // The converter writes whole blocks past the last pixel of a line and of
    // the last line, so it writes only into buffers laid out as FFmpeg lays
    // out a frame of its own (lines aligned, rows and bytes to spare after
    // the last one), never into an image of exactly the frame's size. Each
    // frame's image is made over such a buffer, which goes back to the pool
    // when the image is let go.
    AVBufferPool* buffers = nullptr;
    QSize buffersFor;
    int bufferStride = 0;
    ptrdiff_t bufferOffset = 0;
    // A clip shown turned or mirrored is converted as stored into this frame
    // (laid out the same way), then written upright into the image's buffer.
    AVFrame* stored = nullptr;

    ~Private() {
        av_buffer_pool_uninit(&buffers);  // buffers still held are freed with their images
        av_frame_free(&stored);
        sws_freeContext(scaler);
        av_frame_free(&frame);
    }

    void readOrientation() {
        const AVStream* s = source.stream();
        size_t bytes = 0;
        const uint8_t* matrix = s ? av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, &bytes) : nullptr;
        orientation = FrameOrientation::fromDisplayMatrix(
            matrix && bytes >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t*>(matrix) : nullptr);
    }

    // Width / height of a stored w x h as displayed, upright.
    double displayAspect(int w, int h, const AVFrame* f) const {
        if (w <= 0 || h <= 0) return 4.0 / 3.0;
        const AVRational sar =
            av_guess_sample_aspect_ratio(source.format(), source.stream(), const_cast<AVFrame*>(f));
        double ratio = double(w) / h;
        if (sar.num > 0 && sar.den > 0) ratio *= av_q2d(sar);
        return orientation.transpose ? 1.0 / ratio : ratio;
    }

    bool prepareStored(int w, int h, AVPixelFormat format) {
        if (stored && stored->width == w && stored->height == h) return true;
        av_frame_free(&stored);
        stored = av_frame_alloc();
        if (!stored) return false;
        stored->format = format;
        stored->width = w;
        stored->height = h;
        if (av_frame_get_buffer(stored, 0) < 0) {
            av_frame_free(&stored);
            return false;
        }
        return true;
    }

    double frameRate() const {
        const AVStream* s = source.stream();
        if (!s) return 0;
        if (s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0) return av_q2d(s->avg_frame_rate);
        if (s->r_frame_rate.num > 0 && s->r_frame_rate.den > 0) return av_q2d(s->r_frame_rate);
        return 0;
    }

    int64_t frameTime(const AVFrame* f) {
        int64_t ts = f->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = f->pts;
        if (ts == AV_NOPTS_VALUE) {
            // No time stored: one frame after the previous one.
            const double rate = frameRate();
            const int64_t step = rate > 0 ? static_cast<int64_t>(1e6 / rate + 0.5) : 40000;
            return lastTimeUs < 0 ? 0 : lastTimeUs + step;
        }
        const AVStream* s = source.stream();
        // Times count from the stream's start, so a clip that starts at 1.4 s
        // in its container (MPEG-TS) still starts at 0.
        if (s->start_time != AV_NOPTS_VALUE) ts -= s->start_time;
        return av_rescale_q(ts, s->time_base, AVRational{1, 1000000});
    }

    bool prepareBuffers(int w, int h) {
        if (buffers && buffersFor == QSize(w, h)) return true;
        av_buffer_pool_uninit(&buffers);
        buffersFor = {};
        // The layout is the one av_frame_get_buffer gives this size.
        AVFrame* layout = av_frame_alloc();
        if (!layout) return false;
        layout->format = AV_PIX_FMT_RGB32;
        layout->width = w;
        layout->height = h;
        if (av_frame_get_buffer(layout, 0) >= 0) {
            bufferStride = layout->linesize[0];
            bufferOffset = layout->data[0] - layout->buf[0]->data;
            buffers = av_buffer_pool_init(layout->buf[0]->size, nullptr);
        }
        av_frame_free(&layout);
        if (!buffers) return false;
        buffersFor = QSize(w, h);
        return true;
    }

    // The stored size a frame of w x h is converted to: the size asked for,
    // turned back as stored, or its own.
    QSize convertedSize(int w, int h, double aspect) const {
        if (!chooseSize) return {w, h};
        const QSize wanted = chooseSize(orientation.shown(QSize(w, h)), aspect);
        if (wanted.width() < 1 || wanted.height() < 1 || wanted.width() > 16384 || wanted.height() > 16384)
            return {w, h};
        return orientation.shown(wanted);
    }

    bool convert(const AVFrame* f, QSize to, QImage& image) {
        const int w = f->width;
        const int h = f->height;
        const int tw = to.width();
        const int th = to.height();
        const bool scaled = tw != w || th != h;
        const auto format = static_cast<AVPixelFormat>(f->format);
        // Scaling, chroma is taken from every input pixel: from pairs, the last
        // column of an odd-width RGB clip came out halfway to grey.
        scaler = sws_getCachedContext(scaler, w, h, format, tw, th, AV_PIX_FMT_RGB32,
                                      SWS_BICUBIC | (scaled ? SWS_FULL_CHR_H_INP : 0), nullptr, nullptr, nullptr);
        if (!scaler && scaled) return convert(f, QSize(w, h), image);  // a size the scaler refuses: as it is
        if (!scaler) {
            error = QStringLiteral("Cannot convert the pixel format %1")
                        .arg(QLatin1String(av_get_pix_fmt_name(format) ? av_get_pix_fmt_name(format) : "?"));
            return false;
        }
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
        const bool rgbSource = desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
        if (!rgbSource) {
            // Without this HD clips (BT.709) and full-range clips come out in
            // slightly wrong colours.
            const int colorspace = f->colorspace != AVCOL_SPC_UNSPECIFIED ? f->colorspace
                                   : h >= 720                             ? SWS_CS_ITU709
                                                                          : SWS_CS_DEFAULT;
            const int fullRange = f->color_range == AVCOL_RANGE_JPEG || isFullRangeFormat(format) ? 1 : 0;
            sws_setColorspaceDetails(scaler, sws_getCoefficients(colorspace), fullRange,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }

        // The frame held before goes first: unless the caller keeps a copy,
        // its buffer is free again for this one.
        image = QImage();
        const QSize shown = orientation.shown(to);
        const bool turned = !orientation.isIdentity();
        AVBufferRef* buffer = prepareBuffers(shown.width(), shown.height()) ? av_buffer_pool_get(buffers) : nullptr;
        if (!buffer || (turned && !prepareStored(tw, th, AV_PIX_FMT_RGB32))) {
            av_buffer_unref(&buffer);
            error = MediaLayer::errorText(AVERROR(ENOMEM));
            return false;
        }
        uint8_t* pixels = buffer->data + bufferOffset;
        QImage converted(pixels, shown.width(), shown.height(), bufferStride, QImage::Format_RGB32, releaseBuffer,
                         buffer);
        if (converted.isNull()) {
            av_buffer_unref(&buffer);
            error = MediaLayer::errorText(AVERROR(ENOMEM));
            return false;
        }
        uint8_t* rgb = turned ? stored->data[0] : pixels;
        const int rgbStride = turned ? stored->linesize[0] : bufferStride;
        uint8_t* dst[4] = {rgb, nullptr, nullptr, nullptr};
        int dstStride[4] = {rgbStride, 0, 0, 0};
        const int rows = scale(scaler, f->data, f->linesize, 0, h, dst, dstStride);
        // A frame the converter did not write whole is refused, not shown.
        if (rows != th) {
            error = rows < 0 ? MediaLayer::errorText(rows) : QStringLiteral("Cannot convert the frame");
            return false;
        }

        // RGB32 promises opaque pixels; a clip with transparency would
        // otherwise leak its alpha into the frames drawn from it.
        if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA)) {
            for (int y = 0; y < th; ++y) {
                auto* row = reinterpret_cast<QRgb*>(rgb + ptrdiff_t(y) * rgbStride);
                for (int x = 0; x < tw; ++x) row[x] |= 0xFF000000u;
            }
        }
        if (turned) orientPixels(rgb, rgbStride, tw, th, pixels, bufferStride, orientation);
        image = std::move(converted);
        return true;
    }
};

VideoDecoder::VideoDecoder() : d(std::make_unique<Private>()) {}

VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::open(const QString& path) {
    close();
    if (!d->frame) {
        d->error = MediaLayer::errorText(AVERROR(ENOMEM));
        return false;
    }
    if (!d->source.open(path, AVMEDIA_TYPE_VIDEO, true)) {
        d->error = d->source.lastError();
        return false;
    }
    d->readOrientation();
    return true;
}

void VideoDecoder::close() {
    d->source.close();
    d->orientation = {};
    d->lastTimeUs = -1;
    d->error.clear();
}

bool VideoDecoder::isOpen() const { return d->source.isOpen(); }

QString VideoDecoder::fileName() const { return d->source.path(); }

bool VideoDecoder::readFrame(Frame& out) {
    if (!d->source.isOpen()) {
        d->error = QStringLiteral("No file is open");
        return false;
    }
    for (;;) {
        const StreamDecoder::Result r = d->source.receive(d->frame);
        if (r == StreamDecoder::Result::End) {
            d->error.clear();
            return false;
        }
        if (r == StreamDecoder::Result::Error) {
            d->error = d->source.lastError();
            return false;
        }
        const int w = d->frame->width;
        const int h = d->frame->height;
        if (w <= 0 || h <= 0) continue;
        const double aspect = d->displayAspect(w, h, d->frame);
        if (!d->convert(d->frame, d->convertedSize(w, h, aspect), out.image)) return false;
        out.displayAspect = aspect;
        out.decodedSize = d->orientation.shown(QSize(w, h));
        out.timeUs = d->frameTime(d->frame);
        d->lastTimeUs = out.timeUs;
        return true;
    }
}

bool VideoDecoder::seekToStart() {
    if (!d->source.isOpen()) return false;
    d->lastTimeUs = -1;
    if (!d->source.rewind()) {
        d->error = d->source.lastError();
        return false;
    }
    d->error.clear();
    return true;
}

double VideoDecoder::frameRate() const { return d->frameRate(); }

QSize VideoDecoder::size() const {
    const AVStream* s = d->source.stream();
    if (!s) return {};
    return d->orientation.shown(QSize(s->codecpar->width, s->codecpar->height));
}

double VideoDecoder::displayAspectRatio() const {
    const AVStream* s = d->source.stream();
    if (!s) return 4.0 / 3.0;
    return d->displayAspect(s->codecpar->width, s->codecpar->height, nullptr);
}

bool VideoDecoder::hasAudio() const { return d->source.streamCount(AVMEDIA_TYPE_AUDIO) > 0; }

int64_t VideoDecoder::durationUs() const { return d->source.durationUs(); }

QString VideoDecoder::lastError() const { return d->error; }

QImage VideoDecoder::firstFrame(const QString& path, QString* error) {
    VideoDecoder decoder;
    Frame frame;
    if (decoder.open(path) && decoder.readFrame(frame)) return frame.image;
    if (error) {
        *error = decoder.lastError();
        if (error->isEmpty()) *error = QStringLiteral("The clip has no frames");
    }
    return {};
}

void VideoDecoder::setOutputSize(SizeChooser chooser) { d->chooseSize = std::move(chooser); }

void VideoDecoder::setConverterForTesting(Converter converter) { d->scale = converter ? converter : sws_scale; }

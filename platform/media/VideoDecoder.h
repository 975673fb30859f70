#pragma once
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

struct SwsContext;

// Decodes the frames of a clip, in order, as RGB32 images (opaque) with their
// presentation time, upright: turned and mirrored as the clip's display
// matrix says, as players show it. One instance per thread; instances share
// nothing.
class VideoDecoder {
public:
    struct Frame {
        // Format_RGB32, upright, at the frame's own size or the size asked
        // for with setOutputSize (its lines may be padded).
        QImage image;
        int64_t timeUs = 0;  // presentation time from the start of the stream
        // This frame's width / height as displayed, with the pixel aspect
        // applied; a clip's frames may change size part way.
        double displayAspect = 1.0;
        // The frame's own size, upright, before it was scaled to the size asked for.
        QSize decodedSize;
    };

    // The size a frame is wanted at, from its own upright size and display
    // aspect; an empty size keeps the frame's own.
    using SizeChooser = std::function<QSize(QSize decoded, double displayAspect)>;

    // sws_scale's shape: tests put a failing converter in its place.
    using Converter = int (*)(SwsContext*, const uint8_t* const src[], const int srcStride[], int sliceY,
                              int sliceH, uint8_t* const dst[], const int dstStride[]);

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the first video stream of a file; on failure see lastError().
    bool open(const QString& path);
    void close();
    bool isOpen() const;
    QString fileName() const;

    // The next frame. False at the end of the clip, or on failure, when
    // lastError() is not empty. The image frame held is let go first: its
    // memory is used again when no copy of it is kept elsewhere.
    bool readFrame(Frame& frame);
    // Back to the first frame.
    bool seekToStart();
    // Hands out the following frames at the size chooser gives each one
    // (nullptr: at their own size). A frame is scaled as stored, before it is
    // turned, so that the turn and whoever draws it work on the smaller picture.
    void setOutputSize(SizeChooser chooser);

    // Frames per second as stored (29.97 for 30000/1001); 0 when unknown.
    double frameRate() const;
    // The size of the upright frames, as the stream's header gives it.
    QSize size() const;
    // Width / height as displayed, upright, with the pixel aspect applied.
    // Never 0: an unknown pixel aspect counts as square.
    double displayAspectRatio() const;
    bool hasAudio() const;
    int64_t durationUs() const;

    QString lastError() const;

    // The first frame of a clip, for thumbnails; a null image when the clip
    // cannot be decoded (error, when given, says why).
    static QImage firstFrame(const QString& path, QString* error = nullptr);

    // Replaces the pixel converter of this decoder (nullptr: sws_scale again).
    void setConverterForTesting(Converter converter);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#pragma once
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

// Decodes the frames of a clip, in order, as RGB32 images (opaque) with their
// presentation time. One instance per thread; instances share nothing.
class VideoDecoder {
public:
    struct Frame {
        QImage image;        // Format_RGB32 at the clip's stored size (its lines may be padded)
        int64_t timeUs = 0;  // presentation time from the start of the stream
    };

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

    // Frames per second as stored (29.97 for 30000/1001); 0 when unknown.
    double frameRate() const;
    QSize size() const;
    // Width / height as displayed, with the pixel aspect applied. Never 0:
    // an unknown pixel aspect counts as square.
    double displayAspectRatio() const;
    bool hasAudio() const;
    int64_t durationUs() const;

    QString lastError() const;

    // The first frame of a clip, for thumbnails; a null image when the clip
    // cannot be decoded (error, when given, says why).
    static QImage firstFrame(const QString& path, QString* error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

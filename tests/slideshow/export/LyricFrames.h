#pragma once
// Exported lyric frames for tests: what the output hook draws for one song
// over a black frame, the song played from its start.
#include "slideshow/export/FrameOverlays.h"
#include "slideshow/export/LyricHooks.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace lyric_frames {

// The frame at lyric time t of a song whose style string is style, after
// frames every step from 0 so that the lookups advanced as in an export.
inline QImage exportFrameAt(const LyricSong& song, const QString& style, QSize frame, int64_t t,
                            int64_t step = 1000000 / 30) {
    auto state = std::make_shared<LyricState>();
    ExportLyrics hooks(state, {song});
    hooks.SetLRC(0);
    hooks.LoadKscFile(0);
    hooks.SetLrcProperty(style);
    FrameOverlays overlays(OverlaySettings{}, state);
    QImage image(frame, QImage::Format_RGB32);
    for (int64_t pts = 0;; pts = std::min(t, pts + step)) {
        image.fill(Qt::black);
        overlays.FFEncoderVideoOutputHook(image, pts);
        if (pts == t) break;
    }
    return image;
}

inline bool lit(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 90; }

// The box of the pixels that are not (nearly) black.
inline QRect litBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (lit(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

inline QImage blackImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

}  // namespace lyric_frames

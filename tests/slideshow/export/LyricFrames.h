#pragma once
// Exported lyric frames for tests: what the output hook draws for one song
// over a black frame, the song played from its start.
#include "slideshow/export/FrameOverlays.h"
#include "slideshow/lyrics/LyricHooks.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace lyric_frames {

// The frame at lyric time t of a song whose style string is style, after
// frames every step from 0 so that the lookups advanced as in an export. base
// is the settings' style the export starts from.
inline QImage exportFrameAt(const LyricSong& song, const QString& style, QSize frame, int64_t t,
                            int64_t step = 1000000 / 30, QRgb background = qRgb(0, 0, 0),
                            const LyricStyleSettings& base = {}) {
    auto state = std::make_shared<LyricState>();
    state->style = base;
    ExportLyrics hooks(state, {song});
    hooks.SetLRC(0);
    hooks.LoadKscFile(0);
    hooks.SetLrcProperty(style);
    FrameOverlays overlays(OverlaySettings{}, state);
    QImage image(frame, QImage::Format_RGB32);
    for (int64_t pts = 0;; pts = std::min(t, pts + step)) {
        image.fill(background);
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

// The box of the pixels that differ from background.
inline QRect changedBox(const QImage& image, QRgb background) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                    std::abs(qBlue(p) - qBlue(background)) > 90)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// How many pixels of box satisfy pred.
template <typename Pred>
int countPixels(const QImage& image, const QRect& box, Pred pred) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (pred(image.pixel(x, y))) ++n;
    return n;
}

inline QImage blackImage(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

}  // namespace lyric_frames

/*
 * Builds the lyrics dialog's sample picture from a frame size, a background, a lyrics file and a
 * style. The constructor fixes the output frame and the picture size once, `load` fills `state_`
 * through the export's loaders, and `render` moves the shared scan positions to `t` with
 * `SeekLyrics` before drawing through a painter scaled from frame to picture. Calls to `render`
 * with rising `t` step the positions on; a call going back, or the first after `load`, scans again
 * from the first entries.
 */
#include "slideshow/lyrics/LyricsPreview.h"

#include "slideshow/lyrics/KaraokeScripts.h"
#include "slideshow/lyrics/LrcLyrics.h"
#include "slideshow/lyrics/LyricDrawing.h"
#include "slideshow/lyrics/LyricsAtTime.h"

#include <QPainter>

#include <algorithm>

namespace {

// A frame beyond this is no output profile's; the sample then assumes 16:9.
constexpr int kMaxFrameSide = 16384;

}  // namespace

LyricsPreview::LyricsPreview(QSize outputFrame) {
    const bool usable = outputFrame.width() >= 16 && outputFrame.height() >= 16 &&
                        outputFrame.width() <= kMaxFrameSide && outputFrame.height() <= kMaxFrameSide;
    // A rejected size falls back to 632 x 355, as 632 * 9 / 16 rounds down.
    frame_ = usable ? outputFrame : QSize(PictureWidth, PictureWidth * 9 / 16);
    // The smaller ratio keeps the frame's shape inside 632 x 356: 1920x1080 gives 632 x 356, while
    // 1080x1920 gives 200 x 356.
    const double scale = std::min(double(PictureWidth) / frame_.width(), double(PictureHeight) / frame_.height());
    picture_ = QSize(std::max(1, qRound(frame_.width() * scale)), std::max(1, qRound(frame_.height() * scale)));
}

void LyricsPreview::setBackground(const QImage& background) {
    if (background.isNull()) {
        background_ = QImage();
        return;
    }
    // The stretch is to the picture's exact size, and RGB32 matches the blank picture that
    // `render` fills when there is no background.
    background_ = background.scaled(picture_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
}

bool LyricsPreview::load(const QString& fileName, int64_t lrcDelayTime, int64_t musicDuration) {
    state_.lines.clear();
    state_.karaoke.clear();
    state_.wipe = KaraokeWipeState();
    // A negative `last_` makes the next `render` rewind the scan.
    last_ = -1;
    first_ = 0;
    if (fileName.isEmpty()) return false;
    LyricSong song;
    song.LrcFileName = fileName;
    song.LrcDelayTime = lrcDelayTime;
    song.MusicDuration = musicDuration;
    try {
        state_.lines = LoadLrcTable(song);
        state_.karaoke = LoadKaraokeTables(song);
    } catch (...) {
        // A file the readers choke on previews as no lyrics.
        state_.lines.clear();
        state_.karaoke.clear();
    }
    // The earliest time over the LRC and karaoke tables; `first_` stays 0 when every table is
    // empty.
    int64_t first = INT64_MAX;
    for (const std::vector<int64_t>* times :
         {&state_.lines.LrcTimes, &state_.karaoke.SungTextTimes, &state_.karaoke.UpperLineTimes,
          &state_.karaoke.LowerLineTimes})
        if (!times->empty()) first = std::min(first, times->front());
    first_ = first == INT64_MAX ? 0 : first;
    return hasLyrics();
}

bool LyricsPreview::hasLyrics() const { return state_.lines.LrcCount > 0 || !state_.karaoke.SungTextList.isEmpty(); }

bool LyricsPreview::isKaraoke() const { return !state_.karaoke.SungTextList.isEmpty(); }

void LyricsPreview::setStyle(const LyricStyleSettings& style) { state_.style = style; }

QImage LyricsPreview::render(int64_t t, bool karaokeKind) {
    QImage image = background_;
    if (image.isNull()) {
        image = QImage(picture_, QImage::Format_RGB32);
        image.fill(DefaultBackground);
    }
    // Rewinding also covers a first call and any step back in time.
    SeekLyrics(state_, t, last_ < 0 || t < last_, frame_.width());
    last_ = t;

    QPainter p(&image);
    const int W = frame_.width(), H = frame_.height();
    // One factor on both axes keeps glyphs undistorted; the picture already has the frame's shape,
    // up to rounding.
    p.scale(double(picture_.width()) / W, double(picture_.width()) / W);
    bool drawn = false;
    // The drawing routines fetch the canvas only when they draw, so `drawn` records whether any
    // lyric reached the picture.
    auto canvas = [&]() -> QPainter& {
        drawn = true;
        return p;
    };
    DrawKaraokeLyrics(canvas, state_.karaoke, state_.wipe, state_.style.Ksc, W, H, t);
    const QString text = FindLrcText(state_.lines, t);
    if (!text.isEmpty()) DrawLrcText(canvas(), text, state_.style.Lrc, W, H);
    // After the first lyric, a gap between lines shows the bare background rather than the idle
    // sample.
    if (drawn || (hasLyrics() && t > first_)) return image;

    // The idle sample is drawn in picture pixels: it shows the font and kind,
    // not a place in the frame.
    p.resetTransform();
    const int w = picture_.width(), h = picture_.height();
    if (karaokeKind) {
        KaraokeWipeState scratch;
        DrawKaraokeFrame(p, scratch, QString(), idleUpperText, idleLowerText, QString(), QString(),
                         state_.style.Ksc.Name, w, h, 20, 0, 0, 4, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0,
                         50, 0, 0);
    } else {
        DrawLrcLine(p, idleLineText, state_.style.Lrc.Name, w, h, 25, 0, 0, 4, 9, 0xFFFFFF, 0xFFFFFF, 0x000000, 0, 50);
    }
    return image;
}

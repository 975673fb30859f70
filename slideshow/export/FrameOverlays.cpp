#include "slideshow/export/FrameOverlays.h"

#include "slideshow/export/PicturePrep.h"
#include "slideshow/lyrics/LyricDrawing.h"
#include "slideshow/lyrics/LyricLayers.h"
#include "slideshow/lyrics/LyricsAtTime.h"
#include "slideshow/project/AddedItems.h"

#include <QPainter>

#include <algorithm>
#include <optional>

void DrawFrameImage(QPainter& Canvas, const QImage& Image, int Width, int Height) {
    if (Image.isNull() || Width < 1 || Height < 1) return;
    Canvas.save();
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
    Canvas.drawImage(QRect(0, 0, Width, Height), Image);
    Canvas.restore();
}

void DrawLogos(QPainter& Canvas, bool TextEnabled, bool ImageEnabled, const QString& TextList,
               const QString& ImageList, const QList<QImage>& Logoimages) {
    if (ImageEnabled) {
        int i = -1;
        for (const AddedItems::AddedImage& entry : AddedItems::drawingImages(ImageList)) {
            ++i;
            if (i >= Logoimages.size()) break;
            const QImage& image = Logoimages[i];
            if (image.isNull()) continue;
            const int64_t w = int64_t(image.width()) * entry.widthPercent / 100;
            const int64_t h = int64_t(image.height()) * entry.heightPercent / 100;
            // Sizes beyond a few frames wide only come from damaged lists.
            if (w < 1 || h < 1 || w > 100000 || h > 100000) continue;
            Canvas.save();
            Canvas.setRenderHint(QPainter::SmoothPixmapTransform);
            Canvas.setOpacity(std::clamp(entry.alpha, 0, 100) / 100.0);
            Canvas.drawImage(QRect(entry.left, entry.top, int(w), int(h)), image);
            Canvas.restore();
        }
    }
    if (TextEnabled) DrawAddTexts(Canvas, TextList, 1.0);
}

FrameOverlays::FrameOverlays(OverlaySettings settings, std::shared_ptr<LyricState> lyrics, OverlayClock clock)
    : settings_(std::move(settings)),
      lyrics_(std::move(lyrics)),
      clock_(std::move(clock)),
      layers_(std::make_unique<LyricLayers>()) {
    if (settings_.FrameImageEnabled && !settings_.FrameImage.isNull() &&
        settings_.FrameImage.format() != QImage::Format_ARGB32_Premultiplied)
        settings_.FrameImage = settings_.FrameImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

FrameOverlays::~FrameOverlays() = default;

void FrameOverlays::LoadLogoImages(const QString& ImageList) {
    logoImages_.clear();
    if (ImageList.isEmpty()) return;
    for (const AddedItems::AddedImage& entry : AddedItems::drawingImages(ImageList)) {
        QImage image = readPictureFile(entry.path);
        // Converted once here so that each frame only copies it.
        if (!image.isNull()) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        logoImages_.append(image);
    }
}

void FrameOverlays::PrepareLyrics(int Width, int Height) {
    if (!lyrics_ || Width < 1 || Height < 1) return;
    std::lock_guard<std::mutex> lock(lyrics_->mutex);
    layers_->prepareFirst(lyrics_->karaoke, lyrics_->style.Ksc, lyrics_->lines, lyrics_->style.Lrc, Width, Height);
}

void FrameOverlays::videoOutputHook(encoder::FrameView frame, int64_t pts) {
    if (!frame.data || frame.width < 1 || frame.height < 1 || frame.stride < frame.width * 4) return;
    // Drawn in place: the picture borrows the encoder's memory.
    QImage image(frame.data, frame.width, frame.height, frame.stride, QImage::Format_RGB32);
    FFEncoderVideoOutputHook(image, pts);
}

bool FrameOverlays::reportsDrawnRows() const {
    return !settings_.FrameImageEnabled && !settings_.TextLogoEnabled && !settings_.ImageLogoEnabled;
}

bool FrameOverlays::drawnRows(int& top, int& bottom) const {
    top = drawnTop_;
    bottom = drawnBottom_;
    return rowsKnown_;
}

void FrameOverlays::FFEncoderVideoOutputHook(QImage& frame, int64_t pts) {
    const int W = frame.width(), H = frame.height();
    rowsKnown_ = reportsDrawnRows();
    drawnTop_ = drawnBottom_ = 0;
    layers_->forgetDrawnRows();
    const int64_t songStart = clock_.SongStartTime ? clock_.SongStartTime(pts) : 0;
    // Kept in 64 bits: a 32-bit lyric clock would wrap after about 35 minutes
    // of a song and show the wrong lines.
    apts_ = pts - songStart - settings_.HeaderDuration - settings_.HeaderMusicShift;
    // By the frame's own time: the closing's first frames are made before the
    // last frames ahead of them are drawn over.
    const bool closing = clock_.ClosingStart && pts >= clock_.ClosingStart();

    // The painter is opened only for a frame that gets something, so that a
    // frame without overlays is passed on untouched.
    std::optional<QPainter> painter;
    auto canvas = [&]() -> QPainter& {
        if (!painter) painter.emplace(&frame);
        return *painter;
    };

    if (settings_.FrameImageEnabled && !settings_.FrameImage.isNull())
        DrawFrameImage(canvas(), settings_.FrameImage, W, H);
    if (settings_.TextLogoEnabled || settings_.ImageLogoEnabled)
        DrawLogos(canvas(), settings_.TextLogoEnabled, settings_.ImageLogoEnabled, settings_.TextLogoStr,
                  settings_.ImageLogoStr, logoImages_);

    if (!lyrics_ || closing) return;
    std::lock_guard<std::mutex> lock(lyrics_->mutex);
    const int64_t t = apts_;

    // From layers drawn once per line: drawing each frame's lines anew cost
    // more than encoding the frame.
    layers_->drawKaraoke(canvas, lyrics_->karaoke, lyrics_->wipe, lyrics_->style.Ksc, W, H, t);
    const QString text = FindLrcText(lyrics_->lines, t);
    if (!text.isEmpty()) {
        const LrcLineTable& lines = lyrics_->lines;
        const int next = lines.LrcIndex + 1;
        layers_->drawLrc(canvas(), text, lyrics_->style.Lrc, W, H, next < lines.LrcTexts.size() ? lines.LrcTexts[next] : QString());
    }
    if (!layers_->drawnRows(drawnTop_, drawnBottom_)) rowsKnown_ = false;
}

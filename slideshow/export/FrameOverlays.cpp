#include "slideshow/export/FrameOverlays.h"

#include "slideshow/export/LyricDrawing.h"
#include "slideshow/export/PicturePrep.h"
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
    : settings_(std::move(settings)), lyrics_(std::move(lyrics)), clock_(std::move(clock)) {
    if (settings_.FrameImageEnabled && !settings_.FrameImage.isNull() &&
        settings_.FrameImage.format() != QImage::Format_ARGB32_Premultiplied)
        settings_.FrameImage = settings_.FrameImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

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

void FrameOverlays::videoOutputHook(encoder::FrameView frame, int64_t pts) {
    if (!frame.data || frame.width < 1 || frame.height < 1 || frame.stride < frame.width * 4) return;
    // Drawn in place: the picture borrows the encoder's memory.
    QImage image(frame.data, frame.width, frame.height, frame.stride, QImage::Format_RGB32);
    FFEncoderVideoOutputHook(image, pts);
}

void FrameOverlays::FFEncoderVideoOutputHook(QImage& frame, int64_t pts) {
    const int W = frame.width(), H = frame.height();
    const int64_t songStart = clock_.SongStartTime ? clock_.SongStartTime() : 0;
    // Kept in 64 bits: a 32-bit lyric clock would wrap after about 35 minutes
    // of a song and show the wrong lines.
    apts_ = pts - songStart - settings_.HeaderDuration - settings_.HeaderMusicShift;
    const bool closing = clock_.ClosingReached && clock_.ClosingReached();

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

    KaraokeTables& karaoke = lyrics_->karaoke;
    if (!karaoke.SungTextList.isEmpty()) {
        const KscStyle& k = lyrics_->style.Ksc;
        KaraokeWipeState& wipe = lyrics_->wipe;
        const KaraokeTexts texts = FindKaraokeTexts(karaoke, t);
        const bool shown = !texts.UpperLine.isEmpty() || !texts.LowerLine.isEmpty();
        const int n = 2 * k.Shadow;
        if (shown) {
            DrawKaraokeFrame(canvas(), wipe, texts.Countdown, texts.UpperLine, texts.LowerLine, texts.SungText,
                             texts.NextSungText, k.Name, W, H, k.Size, k.Style, k.ShadowMode, n, k.ShadowColor,
                             k.fColor, k.tColor, k.AfterfColor, k.AftertColor, k.Direction, k.AlphaValue,
                             texts.Duration, texts.Elapsed);
        }
        const WipeRectangle& r = wipe.WipeRect;
        if (!texts.SungText.isEmpty() && shown && r.width > 0 && r.height > 0) {
            // The sung colours show only inside the wipe rectangle; a clip does
            // what a copy of that part of the frame drawn back would do.
            QPainter& p = canvas();
            p.save();
            p.setClipRect(QRect(r.left, r.top, r.width, r.height));
            p.translate(r.left, r.top);
            DrawKaraokeSungText(p, texts.SungText, k.Name, k.Size, k.Style, k.ShadowMode, n, k.AfterShadowColor,
                                k.AfterfColor, k.AftertColor, k.Direction, k.AlphaValue);
            p.restore();
        }
    }

    LrcLineTable& lines = lyrics_->lines;
    const int count = std::min({lines.LrcCount, int(lines.LrcTimes.size()), int(lines.LrcTexts.size())});
    if (count > 0 && lines.LrcIndex >= 0 && lines.LrcIndex < count) {
        const int k = lines.LrcIndex;
        QString text;
        if (lines.LrcTimes[size_t(k)] < t) {
            if (k == count - 1 || t < lines.LrcTimes[size_t(k) + 1])
                text = lines.LrcTexts[k];
            else
                lines.LrcIndex = k + 1;  // the first frame of the next line shows none
        }
        if (!text.isEmpty()) {
            const LrcStyle& s = lyrics_->style.Lrc;
            DrawLrcLine(canvas(), text, s.Name, W, H, s.Size, s.Style, s.ShadowMode, s.Shadow, s.Position, s.fColor,
                        s.tColor, s.ShadowColor, s.Direction, s.AlphaValue);
        }
    }
}

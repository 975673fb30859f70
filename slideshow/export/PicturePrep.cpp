/*
 * Loads pictures from files at a size suited to the output, flattens them to opaque 32-bit images,
 * draws the header or trailer overlays on them, fits them into frames, and flips or turns bitmaps.
 * Every read goes through readPictureFile, which checks the file, picks a decode size with
 * DecodeSizeFor or StillDecodeSizeFor and reads the picture upright. LoadImage, LoadBGImage and
 * LoadFrameImage put their results into the PictureContext and OutputExtras. On failure they leave
 * a black or null image, clear the matching flags and return the error in their PrepResult. The
 * overlay painters set ctx.WorkBitmap and, when given one, fill in an OverlaySelection.
 */
#include "slideshow/export/PicturePrep.h"

#include "platform/media/UprightPicture.h"
#include "slideshow/project/AddedItems.h"
#include "slideshow/project/Colours.h"
#include "slideshow/project/MediaAdding.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Rounds toward zero to an even number: 7 gives 6 and -7 gives -6, so a band split in two halves
// is always whole.
int even(std::int64_t x) { return int(x / 2 * 2); }

// Area-averaging stretch for shrinking, smooth interpolation for growing.
QImage stretched(const QImage& src, const QSize& size) {
    if (src.size() == size) return src;
    return src.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Draws src resized to the target's size at the target's top-left; an empty target or a null
// source draws nothing.
void drawStretched(QImage& dest, const QImage& src, const QRect& target) {
    if (target.isEmpty() || src.isNull()) return;
    QPainter p(&dest);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target.topLeft(), stretched(src, target.size()));
}

QImage blackImage(const QSize& size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
}

// 32-bit copy of a picture for pixel walks.
QImage asRgb32(const QImage& src) {
    return src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
}

// Copies each source pixel to the position map gives it, in a new outW x outH RGB32 image; the
// callers' maps are one-to-one onto the output, so each output pixel is written exactly once. A
// null output (failed allocation) is returned as it is.
template <typename Map>
QImage remapped(const QImage& source, int outW, int outH, Map map) {
    const QImage src = asRgb32(source);
    QImage out(outW, outH, QImage::Format_RGB32);
    if (out.isNull()) return out;
    for (int y = 0; y < src.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QPoint to = map(x, y);
            reinterpret_cast<QRgb*>(out.scanLine(to.y()))[to.x()] = row[x];
        }
    }
    return out;
}

// Overlay sizes and positions kept well inside int range, so that rectangle
// arithmetic cannot overflow whatever a damaged list holds.
constexpr int kMaxOverlaySide = 1 << 16;
constexpr double kIntBound = 1 << 28;
constexpr int kMaxTextSize = 999;
constexpr int kMaxStroke = 150;
// Truncates toward zero, then clamps to ±2^28: 3.7e9 gives 268435456 and -2.9 gives -2.
int boundedInt(double v) { return int(std::clamp(std::trunc(v), -kIntBound, kIntBound)); }

// NaN, infinity, zero and negatives all become 1.0, so the later divisions by a scale stay finite.
double sanePositive(double v) { return (std::isfinite(v) && v > 0) ? v : 1.0; }

}  // namespace

// Invalid or empty sizes come back unchanged. Example: a 6000x4000 picture for 1920x1080 has bound
// 3840 and shorter side 4000 > 3840, so it is decoded at 6000*3840/4000 x 4000*3840/4000 =
// 5760x3840.
QSize DecodeSizeFor(QSize pictureSize, QSize need) {
    if (!pictureSize.isValid() || pictureSize.isEmpty() || !need.isValid() || need.isEmpty()) return pictureSize;
    // Twice the frame's longer side across the picture's shorter side leaves room
    // for zooming and for a turned picture.
    const int64_t bound = 2 * int64_t(std::max(need.width(), need.height()));
    const int64_t shorter = std::min(pictureSize.width(), pictureSize.height());
    if (shorter <= bound) return pictureSize;
    return QSize(std::max<int64_t>(1, pictureSize.width() * bound / shorter),
                 std::max<int64_t>(1, pictureSize.height() * bound / shorter));
}

// scale is the larger of the two ratios, so the result still covers the frame on both sides.
// Example: 6000x4000 for 1920x1080 gives scale 0.32; 1/2 gives 3000x2000, which covers 1920x1280,
// but 1/4 gives 1500x1000, which is too small, so 3000x2000 is kept.
QSize StillDecodeSizeFor(QSize pictureSize, QSize need) {
    if (!pictureSize.isValid() || pictureSize.isEmpty() || !need.isValid() || need.isEmpty()) return pictureSize;
    const double scale = std::max(double(need.width()) / pictureSize.width(),
                                  double(need.height()) / pictureSize.height());
    QSize size = pictureSize;
    for (int denominator = 2; denominator <= 8; denominator *= 2) {
        // The decoder's own rounding: a reduced side is rounded up.
        const QSize reduced((pictureSize.width() + denominator - 1) / denominator,
                            (pictureSize.height() + denominator - 1) / denominator);
        // Each further halving is smaller still, so the first reduction that falls short ends the
        // search.
        if (reduced.width() < pictureSize.width() * scale || reduced.height() < pictureSize.height() * scale) break;
        size = reduced;
    }
    return size;
}

// Returns a null image on failure and, when error is given, writes a message naming the file; on
// success error is cleared. With an empty need, DecodeSizeFor returns the picture's own upright
// size.
QImage readPictureFile(const QString& FileName, QString* error, QSize need, bool still) {
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("Cannot read the picture \"%1\": %2").arg(FileName, why);
        return QImage();
    };
    if (FileName.isEmpty()) return fail(QStringLiteral("no file name"));
    if (!QFileInfo(FileName).isFile()) return fail(QStringLiteral("the file does not exist"));
    // The allocation limit bounds what a hostile file can make us allocate.
    AllowLargePictures();
    QImageReader reader(FileName);
    // Decoded at the size the output needs: JPEG decodes at 1/2, 1/4 or 1/8
    // directly, so huge photographs stay within the allocation limit.
    // Only JPEG reduces while decoding; other readers would decode whole and
    // then scale, a second resampling before the fitting.
    const bool reducesWhileDecoding = reader.format() == "jpeg";
    const QSize upright = UprightPicture::size(reader);
    const QSize decodeSize = still && reducesWhileDecoding ? StillDecodeSizeFor(upright, need)
                                                           : DecodeSizeFor(upright, need);
    // An empty size is passed when no reduction is needed.
    QImage img = UprightPicture::read(reader, decodeSize != upright ? decodeSize : QSize());
    if (img.isNull()) return fail(reader.errorString());
    // Rejects a picture that decoded to zero width or height.
    if (img.width() < 1 || img.height() < 1) return fail(QStringLiteral("the picture is empty"));
    if (error) error->clear();
    return img;
}

// Always gives an opaque RGB32 image: a picture with alpha is drawn over black, so its transparent
// parts turn black.
QImage loadPictureBitmap(const QString& FileName, QString* error, QSize need, bool still) {
    const QImage img = readPictureFile(FileName, error, need, still);
    if (img.isNull()) return img;
    if (!img.hasAlphaChannel()) return asRgb32(img);
    QImage out = blackImage(img.size());
    QPainter p(&out);
    p.drawImage(0, 0, img);
    return out;
}

// A Width or Height below 1 keeps the picture at its own size, and then no reduced decode is asked
// for. The header or trailer extras are picked by IsTrailer, and each overlay list is drawn only
// when it contains the marker tested below.
PrepResult LoadImage(PictureContext& ctx, const OutputExtras& extras, const QString& FileName, QImage& Bmp,
                     bool IsTrailer, int Height, int Width, const FitOptions& fit) {
    const bool ownSize = Width < 1 || Height < 1;
    QString error;
    QImage work = loadPictureBitmap(FileName, &error, ownSize ? QSize() : QSize(Width, Height));
    if (work.isNull()) {
        // Black in place of the picture; with no size asked for, Bmp keeps its own.
        const QSize size = ownSize ? Bmp.size() : QSize(Width, Height);
        Bmp = size.isEmpty() ? QImage() : blackImage(size);
        return {false, error};
    }

    const QString& images = IsTrailer ? extras.TrailerAddImages : extras.HeaderAddImages;
    const QString& texts = IsTrailer ? extras.TrailerAddTexts : extras.HeaderAddTexts;
    const bool edge = IsTrailer ? extras.TrailerEnableEdge : extras.HeaderEnableEdge;
    const QString& edgeFile = IsTrailer ? extras.TrailerEdgeImage : extras.HeaderEdgeImage;

    // Overlays are placed in the picture's own pixels; a picture decoded
    // smaller than its own size gets them scaled down with it.
    QImageReader header(FileName);
    const QSize own = UprightPicture::size(header);
    // Overlay coordinates refer to the picture's own pixels. A picture 6000 wide that was decoded
    // 3000 wide gives scale 2, so the overlays' positions and sizes are halved.
    const double scale = own.isValid() && work.width() > 0 ? double(own.width()) / work.width() : 1.0;
    if (images.contains(QLatin1String("|%|1"))) {
        if (scale == 1.0) {
            DrawAddImages(ctx, work, images, false);
        } else {
            // DrawAddImages divides by ctx.PreviewScale in preview mode. That shared value is set
            // to the decode scale for this one call and then put back, so a later preview is not
            // drawn at the wrong scale.
            const double previewScale = ctx.PreviewScale;
            ctx.PreviewScale = scale;
            DrawAddImages(ctx, work, images, true);
            ctx.PreviewScale = previewScale;
        }
    }
    if (texts.contains(QLatin1String("|%|1"))) {
        QPainter p(&work);
        DrawAddTexts(p, texts, scale);
    }
    if (edge) DrawEdgeImage(ctx, work, edgeFile);

    if (ownSize) {
        Bmp = asRgb32(work);
        return {};
    }
    // Fitted with its proportions kept, as a list picture is.
    Bmp = blackImage(QSize(Width, Height));
    DrawPictureFitted(Bmp, work, fit);
    return {};
}

// On failure the background is switched off in extras and its file name cleared.
// ctx.BackgroundBitmap then becomes black at frame size, or null when the frame has no size. On
// success the picture is stretched to exactly Width x Height, without keeping its proportions.
PrepResult LoadBGImage(PictureContext& ctx, OutputExtras& extras, const QString& FileName, int Width, int Height) {
    QString error;
    QImage img;
    if (Width < 1 || Height < 1)
        error = QStringLiteral("Cannot prepare the background picture \"%1\": the frame has no size").arg(FileName);
    else
        img = loadPictureBitmap(FileName, &error, QSize(Width, Height));
    if (img.isNull()) {
        extras.BackgroundFileName.clear();
        extras.BackgroundEnabled = false;
        ctx.BackgroundBitmap = (Width < 1 || Height < 1) ? QImage() : blackImage(QSize(Width, Height));
        return {false, error};
    }
    ctx.BackgroundBitmap = asRgb32(stretched(img, QSize(Width, Height)));
    return {};
}

PrepResult LoadFrameImage(PictureContext& ctx, OutputExtras& extras, const QString& FileName) {
    // A missing file switches the frame image off before any reading.
    extras.FrameImageEnabled = !FileName.isEmpty() && QFileInfo(FileName).isFile();
    if (!extras.FrameImageEnabled) {
        ctx.FrameImage = QImage();
        return {false, QStringLiteral("Cannot read the picture \"%1\": the file does not exist").arg(FileName)};
    }
    QString error;
    const QImage img = readPictureFile(FileName, &error);
    if (img.isNull()) {
        extras.FrameImageEnabled = false;
        ctx.FrameImage = QImage();
        return {false, error};
    }
    // Kept with its alpha, premultiplied, so that its transparent parts show what lies under it
    // when it is drawn.
    ctx.FrameImage = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return {};
}

// Fits Source into the whole of Dest, keeping its proportions, with equal bands on both sides;
// when the difference is odd, the extra row or column goes to the picture. Tensile stretches to
// the whole frame instead. StretchFourThree does so only when the picture is relatively narrower.
// The background image is drawn at its own size, and only when it is enabled and not null;
// otherwise the bands keep what Dest held.
void DrawPictureFitted(QImage& Dest, const QImage& Source, const FitOptions& options) {
    const std::int64_t W = Dest.width(), H = Dest.height();
    const std::int64_t w = Source.width(), h = Source.height();
    if (W < 1 || H < 1 || w < 1 || h < 1) return;

    auto background = [&] {
        if (options.BackgroundEnabled && !options.BackgroundBitmap.isNull()) {
            QPainter p(&Dest);
            p.drawImage(0, 0, options.BackgroundBitmap);
        }
    };
    const QRect whole(0, 0, int(W), int(H));

    // dy is the height left over when the picture fills the full width. A negative dy means the
    // picture is too tall, so the width is checked next.
    const int dy = int(H - even(W * h / w));
    if (dy >= 0) {
        if (dy == 0 || options.Tensile) {
            drawStretched(Dest, Source, whole);
        } else {
            background();
            drawStretched(Dest, Source, QRect(0, dy / 2, int(W), int(H) - 2 * (dy / 2)));
        }
        return;
    }
    // Example: a 1920x1080 frame and a 4000x3000 picture give dy = 1080 - 1440 < 0 and dx = 1920 -
    // 1440 = 480, so the picture is drawn 1440x1080 at x = 240.
    const int dx = int(W - even(H * w / h));
    if (dx == 0 || options.Tensile || options.StretchFourThree) {
        drawStretched(Dest, Source, whole);
    } else {
        background();
        drawStretched(Dest, Source, QRect(dx / 2, 0, int(W) - 2 * (dx / 2), int(H)));
    }
}

void FlipBitmapHorizontal(QImage& Dest, const QImage& Source) {
    const int w = Source.width();
    Dest = remapped(Source, w, Source.height(), [w](int x, int y) { return QPoint(w - 1 - x, y); });
}

void FlipBitmapVertical(QImage& Dest, const QImage& Source) {
    const int h = Source.height();
    Dest = remapped(Source, Source.width(), h, [h](int x, int y) { return QPoint(x, h - 1 - y); });
}

void TurnBitmap90(QImage& Dest, const QImage& Source) {
    const int h = Source.height();
    // (x, y) goes to (h-1-y, x). The top row becomes the rightmost column, which turns the picture
    // clockwise, and the output is h wide and w high.
    Dest = remapped(Source, h, Source.width(), [h](int x, int y) { return QPoint(h - 1 - y, x); });
}

void TurnBitmap180(QImage& Dest, const QImage& Source) {
    const int w = Source.width(), h = Source.height();
    Dest = remapped(Source, w, h, [w, h](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); });
}

// A 180° turn followed by a 90° turn gives a 270° clockwise turn. This uses two passes and one
// temporary image.
void TurnBitmap270(QImage& Dest, const QImage& Source) {
    QImage half;
    TurnBitmap180(half, Source);
    TurnBitmap90(Dest, half);
}

// Stretches the edge picture over the whole of Bmp, blending it by its alpha. An unreadable edge
// file draws nothing, but ctx.WorkBitmap is still set to Bmp.
void DrawEdgeImage(PictureContext& ctx, QImage& Bmp, const QString& FileName) {
    const QImage frame = readPictureFile(FileName);
    if (!frame.isNull() && !Bmp.isNull()) {
        QPainter p(&Bmp);
        p.drawImage(0, 0, stretched(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied), Bmp.size()));
    }
    ctx.WorkBitmap = Bmp;
}

void DrawAddImages(PictureContext& ctx, QImage& Bmp, const QString& AddImages, bool InPreview,
                   OverlaySelection* selection) {
    const double scale = InPreview ? sanePositive(ctx.PreviewScale) : 1.0;
    // i counts every entry, unreadable ones too, so that it matches the selection's index.
    int i = -1;
    for (const AddedItems::AddedImage& entry : AddedItems::drawingImages(AddImages)) {
        ++i;
        const QImage image = readPictureFile(entry.path);
        if (image.isNull()) continue;  // an unreadable image draws nothing
        // Each entry's size is a percentage of its image's decoded size. For example, an 800x600
        // image at 50% and 50% is 400x300, and in a preview at scale 2 it is drawn 200x150 at half
        // its left and top.
        const std::int64_t dw = std::int64_t(image.width()) * entry.widthPercent / 100;
        const std::int64_t dh = std::int64_t(image.height()) * entry.heightPercent / 100;

        const bool selected = selection && i == selection->SelectedImageIndex;
        const QSize drawn(boundedInt(dw), boundedInt(dh));
        const QRect target = InPreview ? QRect(boundedInt(entry.left / scale), boundedInt(entry.top / scale),
                                               boundedInt(dw / scale), boundedInt(dh / scale))
                                       : QRect(boundedInt(entry.left), boundedInt(entry.top), drawn.width(), drawn.height());
        if (selected) {
            // The selection gets its sizes even when the entry is later skipped as off-picture or
            // oversized.
            selection->SelectedImageSize = drawn;
            selection->SelectedImageNaturalSize = image.size();
            if (InPreview) selection->SelectedImageRect = target;
            // The dialog draws the entry it is dragging itself.
            if (InPreview && (selection->MovingImage || selection->ResizingImage)) continue;
        }
        if (target.width() < 1 || target.height() < 1 || !target.intersects(Bmp.rect())) continue;
        // Sizes beyond what the dialog allows come only from damaged lists.
        if (target.width() > kMaxOverlaySide || target.height() > kMaxOverlaySide) continue;

        // Shrink by area averaging first; growing is left to the painter, which
        // only computes the visible part.
        QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Shrinks only on the sides where the target is smaller, so the image is never enlarged
        // here.
        const QSize shrunk(qMin(target.width(), src.width()), qMin(target.height(), src.height()));
        if (shrunk != src.size()) src = src.scaled(shrunk, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

        QPainter p(&Bmp);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The entry's alpha percent is clamped to 0..100 and used as the painter's opacity.
        p.setOpacity(qBound(0, entry.alpha, 100) / 100.0);
        p.drawImage(target, src);
    }
    ctx.WorkBitmap = Bmp;
}

// Scale divides every entry's position, font size and outline width. Text sizes are capped at 999
// and outlines at 150 before that division.
void DrawAddTexts(QPainter& Canvas, const QString& AddTexts, double Scale, OverlaySelection* selection) {
    Scale = sanePositive(Scale);
    int i = -1;
    for (const AddedItems::AddedText& entry : AddedItems::drawingTexts(AddTexts)) {
        ++i;
        const bool selected = selection && i == selection->SelectedTextIndex;
        if (selected && selection->DraggingText) continue;

        const int left = boundedInt(entry.left / Scale);
        const int top = boundedInt(entry.top / Scale);
        // Sizes and passes beyond the dialog's ranges come only from damaged
        // lists; bounded so that one entry cannot stall the export.
        const int size = boundedInt(std::min(entry.size, kMaxTextSize) / Scale);
        const int stroke = boundedInt(std::min(entry.stroke, kMaxStroke) / Scale);
        if (size < 1) continue;  // nothing to draw at this scale

        QFont font(entry.font);
        font.setPixelSize(size);
        font.setBold(entry.style & 1);
        font.setItalic(entry.style & 2);
        font.setHintingPreference(QFont::PreferNoHinting);

        QPainterPath probe;
        probe.setFillRule(Qt::OddEvenFill);
        probe.addText(0, 0, font, entry.text);
        // The box of the text laid out at the origin. Its top-left is then moved to (left, top).
        const QRectF box0 = probe.boundingRect();
        if (selected) {
            selection->SelectedTextSize = box0.size();
            selection->SelectedTextRect = QRectF(left, top, box0.width(), box0.height());
        }
        // Place the text by its box, not by its baseline.
        const QPainterPath path = probe.translated(left - box0.x(), top - box0.y());
        const QRectF box = path.boundingRect();
        const double X = box.x(), Y = box.y(), W = box.width(), H = box.height();
        if (const QPaintDevice* device = Canvas.device()) {
            const QRectF area(0, 0, device->width(), device->height());
            // Entries whose box, widened by the outline, misses the device entirely are not drawn.
            if (!box.adjusted(-stroke, -stroke, stroke, stroke).intersects(area)) continue;
        }

        const int a = Colours::alphaFromPercent(entry.alpha);
        const QColor start = Colours::fromBBGGRR(entry.startColour, a);
        const QColor end = Colours::fromBBGGRR(entry.endColour, a);
        // d is half of the box's width minus its height, both cut to whole numbers, and it tilts
        // the diagonal gradients. Example: a 300x100 box gives d = 100, so direction 2 runs from
        // (X, Y-100) to (X+300, Y+200). Direction 1 is horizontal, and any other value runs from
        // top to bottom.
        const double d = double(std::int64_t(W - H) / 2);
        QPointF p1(X, Y), p2(X, Y + H);
        switch (entry.direction) {
        case 1: p2 = QPointF(X + W, Y); break;
        case 2: p1 = QPointF(X, Y - d); p2 = QPointF(X + W, Y + d); break;
        case 3: p1 = QPointF(X, Y + d); p2 = QPointF(X + W, Y - d); break;
        default: break;
        }
        QBrush brush(start);
        // Equal end points, as with an empty box, would make a degenerate gradient, so the start
        // colour alone is used.
        if (p1 != p2) {
            QLinearGradient gradient(p1, p2);
            gradient.setColorAt(0, start);
            gradient.setColorAt(1, end);
            brush = QBrush(gradient);
        }

        // Saved and restored so that the antialiasing hint does not stay on the caller's painter.
        Canvas.save();
        Canvas.setRenderHint(QPainter::Antialiasing);
        // A soft near-black band: passes of widths 1..stroke over one another.
        const QColor outline(0, 2, 2, qBound(0, entry.alpha, 100) * 62 / 100);
        for (int w = 1; w <= stroke; ++w) {
            Canvas.strokePath(path, QPen(outline, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        Canvas.fillPath(path, brush);
        Canvas.restore();
    }
}

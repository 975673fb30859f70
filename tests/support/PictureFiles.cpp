/*
 * Builds picture fixtures and checks decoded results. quarteredPicture draws four known colours;
 * storedForOrientation and jpegWithOrientation turn an upright picture into what a camera would
 * store with an EXIF orientation tag, and writeOrientedJpeg chains them into a file in a TempDir.
 * quartersDistance samples the four quarter middles of a result against those colours.
 * writeProfiledJpeg writes flat-colour JPEGs labelled with a colour space, and channelDistance is
 * the measure every comparison uses.
 */
#include "tests/support/PictureFiles.h"

#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QPainter>
#include <QPoint>
#include <algorithm>
#include <cstdlib>

namespace testing_support {

namespace {
// Top left, top right, bottom left, bottom right.
const QRgb kQuarterColours[4] = {qRgb(220, 40, 40), qRgb(40, 200, 60), qRgb(40, 60, 220), qRgb(230, 220, 40)};
}  // namespace

QImage quarteredPicture(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    // The right and bottom quarters take the remainder, so odd sizes are covered: width 65 gives
    // 32 and 33.
    const int hw = width / 2, hh = height / 2;
    p.fillRect(0, 0, hw, hh, QColor(kQuarterColours[0]));
    p.fillRect(hw, 0, width - hw, hh, QColor(kQuarterColours[1]));
    p.fillRect(0, hh, hw, height - hh, QColor(kQuarterColours[2]));
    p.fillRect(hw, hh, width - hw, height - hh, QColor(kQuarterColours[3]));
    return img;
}

int quartersDistance(const QImage& img, QRect rect, bool turnedRight) {
    if (rect.isNull()) rect = img.rect();
    // Quarter middles lie at a fourth and three fourths of rect: for 64x96 at 0,0 they are x 16
    // and 48, y 24 and 72.
    const int x1 = rect.left() + rect.width() / 4, x2 = rect.left() + 3 * rect.width() / 4;
    const int y1 = rect.top() + rect.height() / 4, y2 = rect.top() + 3 * rect.height() / 4;
    const QPoint centres[4] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
    // Turned right: blue, red / yellow, green.
    const int order[4] = {turnedRight ? 2 : 0, turnedRight ? 0 : 1, turnedRight ? 3 : 2, turnedRight ? 1 : 3};
    int worst = 0;
    for (int q = 0; q < 4; ++q)
        worst = std::max(worst, channelDistance(img.pixel(centres[q]), kQuarterColours[order[q]]));
    return worst;
}

QImage storedForOrientation(const QImage& upright, int orientation) {
    const bool quarter = orientation >= 5;
    // Values 5 to 8 turn by a quarter, so width and height swap: a 64x96 upright picture is stored
    // as 96x64.
    const int W = quarter ? upright.height() : upright.width();  // stored size
    const int H = quarter ? upright.width() : upright.height();
    QImage stored(W, H, QImage::Format_RGB32);
    // Where stored pixel (x, y) shows in the upright picture, by the meaning of
    // each tag value (where the stored first row and first column end up).
    auto shownAt = [&](int x, int y) -> QPoint {
        switch (orientation) {
        case 2: return {W - 1 - x, y};
        case 3: return {W - 1 - x, H - 1 - y};
        case 4: return {x, H - 1 - y};
        case 5: return {y, x};
        // With 6 and a 64x96 upright picture, stored pixel 0,0 takes upright 63,0, its top right
        // corner.
        case 6: return {H - 1 - y, x};
        case 7: return {H - 1 - y, W - 1 - x};
        case 8: return {y, W - 1 - x};
        // Value 1 and any value outside 2..8 copy the picture unchanged.
        default: return {x, y};
        }
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const QPoint at = shownAt(x, y);
            stored.setPixel(x, y, upright.pixel(at));
        }
    return stored;
}

QByteArray jpegWithOrientation(const QImage& stored, int orientation) {
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        stored.save(&buffer, "jpeg", 100);
    }
    // APP1 "Exif", little-endian TIFF header, one IFD with the orientation entry.
    QByteArray app1 = hexBytes("FF E1 00 22  45 78 69 66 00 00  49 49 2A 00 08 00 00 00"
                               "01 00  12 01 03 00 01 00 00 00 00 00 00 00  00 00 00 00");
    // The orientation is the only byte changed in the segment; values 1..8 fit in one byte.
    app1[28] = char(orientation);
    // Inserted at offset 2, just after the JPEG start-of-image marker, where the first segment
    // begins.
    jpeg.insert(2, app1);
    return jpeg;
}

QString writeOrientedJpeg(const TempDir& dir, const QString& name, const QImage& upright, int orientation) {
    return dir.write(name, jpegWithOrientation(storedForOrientation(upright, orientation), orientation));
}

QString writeProfiledJpeg(const TempDir& dir, const QString& name, QRgb fileColour, const QColorSpace& space,
                          QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(fileColour);
    img.setColorSpace(space);  // labels the pixels; they are not converted
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "jpeg", 100);
    }
    return dir.write(name, jpeg);
}

int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace testing_support

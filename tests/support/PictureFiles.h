#pragma once
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

namespace testing_support {

class TempDir;

// A portrait picture of four coloured quarters (red, green / blue, yellow from
// the top left), whose quarter edges fall on JPEG block edges.
QImage quarteredPicture(int width = 64, int height = 96);

// The largest channel difference between the middles of the four quarters of
// rect in img (all of img when rect is null) and kQuarterColours; with
// turnedRight, those of quarteredPicture() turned a quarter to the right.
int quartersDistance(const QImage& img, QRect rect = {}, bool turnedRight = false);

// The picture a camera stores for `upright` when it writes EXIF orientation
// `orientation` (1..8), so that a viewer that applies the tag shows `upright`.
QImage storedForOrientation(const QImage& upright, int orientation);

// JPEG bytes of `stored` (quality 100) carrying an EXIF orientation tag.
QByteArray jpegWithOrientation(const QImage& stored, int orientation);

// Writes `upright` as a JPEG stored as a camera would with the orientation tag.
QString writeOrientedJpeg(const TempDir& dir, const QString& name, const QImage& upright, int orientation);

// Writes a JPEG (quality 100) whose pixels hold `fileColour` as they are and
// which carries `space`'s ICC profile.
QString writeProfiledJpeg(const TempDir& dir, const QString& name, QRgb fileColour, const QColorSpace& space,
                          QSize size = QSize(64, 48));

// The largest difference of one colour channel.
int channelDistance(QRgb a, QRgb b);

}  // namespace testing_support

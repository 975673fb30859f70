#include "platform/media/UprightPicture.h"

#include <QColorSpace>
#include <QImageIOHandler>
#include <QImageReader>

namespace UprightPicture {

namespace {

bool turnsAQuarter(QImageReader& reader) {
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
}

// A colour space that is the file's own profile, as against a bare gamma on
// sRGB primaries, which PNG files carry without meaning a profile.
bool isProfileOtherThanSrgb(const QColorSpace& space) {
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb)) return false;
    return space.primaries() != QColorSpace::Primaries::SRgb || !space.description().isEmpty();
}

}  // namespace

QSize size(QImageReader& reader) {
    const QSize stored = reader.size();
    if (!stored.isValid()) return stored;
    return turnsAQuarter(reader) ? stored.transposed() : stored;
}

QImage read(QImageReader& reader, QSize scaledSize) {
    reader.setAutoTransform(true);
    if (!scaledSize.isValid() || scaledSize.isEmpty()) return inSrgb(reader.read());
    // JPEG scales as it decodes (1/2, 1/4, 1/8), the picture as stored; the
    // turn comes after.
    if (reader.format() == "jpeg") {
        reader.setScaledSize(turnsAQuarter(reader) ? scaledSize.transposed() : scaledSize);
        return inSrgb(reader.read());
    }
    // Other decoders only scale after decoding whole, and the PNG reader's
    // scaling of a one-bit picture (a PNG of a single colour) loses its colours:
    // read whole and scale here.
    QImage image = reader.read();
    if (image.isNull()) return image;
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB ||
        image.format() == QImage::Format_Indexed8)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return inSrgb(image.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage inSrgb(QImage image) {
    if (image.isNull() || !isProfileOtherThanSrgb(image.colorSpace())) return image;
    // The conversion works on 32-bit pixels; grey and palette pictures are widened first.
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        break;
    }
    image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

}  // namespace UprightPicture

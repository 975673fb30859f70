#pragma once
#include <QImage>
#include <QSize>

class QImageReader;

// Pictures as viewers show them: turned and mirrored upright by the EXIF
// orientation the camera or phone stored, with the colours of an embedded
// profile (Display P3, Adobe RGB, ...) converted to sRGB. A picture without a
// profile is taken as sRGB and left as it is.
namespace UprightPicture {

// The picture's size once upright: the stored size, with its sides swapped
// when the orientation turns it a quarter. Invalid when the header does not tell.
QSize size(QImageReader& reader);

// Reads the picture from a reader the caller has set up (allocation limit,
// format detection), upright and in sRGB. scaledSize is the upright size to
// decode at (empty: the whole picture); a JPEG still reduces by 1/2, 1/4 or
// 1/8 while it decodes. A null image on failure, with the reason in the
// reader's errorString().
QImage read(QImageReader& reader, QSize scaledSize = {});

// The picture's colours in sRGB: converted when it carries a colour space of
// its own, unchanged when it has none or only a gamma (a PNG without a profile).
QImage inSrgb(QImage image);

}  // namespace UprightPicture

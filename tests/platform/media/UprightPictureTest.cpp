/*
 * Tests UprightPicture, which reads pictures through a QImageReader so that they come out upright
 * and in sRGB. One test writes a JPEG for each of the eight orientation values and checks the
 * reported size, a full read and reduced reads. Another writes JPEGs with embedded colour profiles
 * and compares a pixel with what a colour-managed viewer shows. Further tests cover a PNG with
 * only a gamma, grey and palette images, and a file that cannot be decoded. Helpers in
 * testing_support build the files and measure distances.
 */
#include "platform/media/UprightPicture.h"

#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <QColorSpace>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

using testing_support::channelDistance;
using testing_support::quartersDistance;

TEST(UprightPicture, EveryOrientationIsTurnedAndMirroredUpright) {
    testing_support::TempDir dir;
    // 64 wide by 96 tall, so a quarter turn left undone would come back as 96x64.
    const QImage upright = testing_support::quarteredPicture(64, 96);
    // The orientation values that include a quarter turn store the picture with its sides swapped.
    // size() must therefore undo the swap without decoding, and read must turn and mirror the
    // pixels.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString file =
            testing_support::writeOrientedJpeg(dir, QStringLiteral("o%1.jpg").arg(orientation), upright, orientation);
        {
            QImageReader reader(file);
            EXPECT_EQ(UprightPicture::size(reader), QSize(64, 96));
            const QImage whole = UprightPicture::read(reader);
            ASSERT_EQ(whole.size(), QSize(64, 96)) << reader.errorString().toStdString();
            // A limit of 6 leaves room for JPEG compression loss in the quartered picture.
            EXPECT_LE(quartersDistance(whole), 6);
        }
        // Reduced while decoding: the size asked for is the upright one.
        for (const QSize reduced : {QSize(32, 48), QSize(8, 12)}) {
            SCOPED_TRACE(reduced.width());
            QImageReader reader(file);
            const QImage small = UprightPicture::read(reader, reduced);
            ASSERT_EQ(small.size(), reduced);
            EXPECT_LE(quartersDistance(small), 6);
        }
    }
}

// Every profile names itself; Qt writes the name it is given into the file.
QColorSpace described(QColorSpace space, const char* name) {
    // Sets the description on a copy of the colour space and returns it, so a profile can be given
    // a name inline in the case table.
    space.setDescription(QString::fromLatin1(name));
    return space;
}

TEST(UprightPicture, EmbeddedProfilesAreConvertedToSrgb) {
    testing_support::TempDir dir;
    // The sRGB values a colour-managed viewer shows for the file's pixels.
    const struct Case {
        const char* what;
        QColorSpace space;  // invalid: no profile
        // The pixel written into the JPEG; shown is the sRGB value expected after reading.
        QRgb file;
        QRgb shown;
    } cases[] = {
        {"no profile: taken as sRGB", QColorSpace(), qRgb(200, 80, 60), qRgb(200, 80, 60)},
        {"sRGB profile", QColorSpace(QColorSpace::SRgb), qRgb(200, 80, 60), qRgb(200, 80, 60)},
        {"Display P3, pure red", QColorSpace(QColorSpace::DisplayP3), qRgb(255, 0, 0), qRgb(255, 0, 0)},
        {"Display P3", QColorSpace(QColorSpace::DisplayP3), qRgb(200, 80, 60), qRgb(216, 69, 50)},
        {"Display P3, blue", QColorSpace(QColorSpace::DisplayP3), qRgb(90, 90, 200), qRgb(90, 90, 207)},
        {"Adobe RGB", QColorSpace(QColorSpace::AdobeRgb), qRgb(200, 80, 60), qRgb(230, 79, 56)},
        // A profile of sRGB's primaries with a tone curve of its own is a profile
        // all the same (unlike a PNG's bare gamma).
        {"sRGB primaries, linear curve", QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Linear),
         qRgb(200, 80, 60), qRgb(229, 152, 133)},
        {"sRGB primaries, gamma 1.8", described(QColorSpace(QColorSpace::Primaries::SRgb, 1.8f), "Gamma 1.8 RGB"),
         qRgb(200, 80, 60), qRgb(210, 99, 77)},
    };
    // Gives each case its own file, c0.jpg, c1.jpg and so on.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file =
            testing_support::writeProfiledJpeg(dir, QStringLiteral("c%1.jpg").arg(n++), c.file, c.space);
        QImageReader reader(file);
        const QImage img = UprightPicture::read(reader);
        ASSERT_FALSE(img.isNull());
        // The limit of 3 per channel allows for JPEG loss and rounding in the conversion. On
        // failure the pixel is printed in hex.
        EXPECT_LE(channelDistance(img.pixel(10, 10), c.shown), 3) << std::hex << img.pixel(10, 10);
        // Reduced decoding converts as well.
        QImageReader small(file);
        // A fresh reader is used because the first one has already read its file.
        EXPECT_LE(channelDistance(UprightPicture::read(small, QSize(16, 12)).pixel(5, 5), c.shown), 3);
    }
}

TEST(UprightPicture, PngWithOnlyAGammaIsTakenAsSrgb) {
    testing_support::TempDir dir;
    // 2 x 2 of (200, 80, 60) with a gAMA chunk of 1.0 and no colour profile.
    const QString file = dir.write(
        QStringLiteral("gamma.png"),
        testing_support::hexBytes("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52 00 00 00 02 00 00 00 02 08 02 00 00"
                                  "00 FD D4 9A 73 00 00 00 04 67 41 4D 41 00 01 86 A0 31 E8 96 5F 00 00 00 10 49 44"
                                  "41 54 78 DA 63 38 11 60 03 44 0C 10 0A 00 27 6E 05 51 8C EE 6B D5 00 00 00 00 49"
                                  "45 4E 44 AE 42 60 82"));
    QImageReader reader(file);
    const QImage img = UprightPicture::read(reader);
    ASSERT_FALSE(img.isNull());
    // Exact equality: a file with no profile must pass through unchanged, with its gamma value not
    // applied.
    EXPECT_EQ(img.pixel(1, 1), qRgb(200, 80, 60));
}

TEST(UprightPicture, GreyAndPalettePicturesWithAProfileAreWidenedAndConverted) {
    // Built in memory, since inSrgb works on an image directly and needs no reader.
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(128);
    grey.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const QImage out = UprightPicture::inSrgb(grey);
    // The result is widened to 32-bit RGB and tagged sRGB, so the converted colour has room to
    // differ per channel.
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(out.colorSpace(), QColorSpace(QColorSpace::SRgb));
    // Neutral grey stays neutral; Adobe RGB's curve lifts it a little.
    const QRgb p = out.pixel(2, 2);
    EXPECT_EQ(qRed(p), qGreen(p));
    EXPECT_EQ(qGreen(p), qBlue(p));
    // A tolerance of 6 either way around the stored 128.
    EXPECT_NEAR(qRed(p), 128, 6);
}

// A PNG of one colour is often stored with a one-bit or small palette; read at
// a reduced size it keeps its colour.
TEST(UprightPicture, PalettePngsReadReducedKeepTheirColours) {
    const QRgb steelBlue = qRgb(0x46, 0x82, 0xb4);
    const struct {
        const char* name;
        QImage::Format format;
    } cases[] = {
        {"one-bit palette", QImage::Format_Mono},
        {"eight-bit palette", QImage::Format_Indexed8},
        {"RGB", QImage::Format_RGB32},
    };
    testing_support::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage source(640, 480, QImage::Format_RGB32);
        source.fill(steelBlue);
        // The palette lists steel blue first and black second, so every pixel of the paletted
        // files is stored as the first entry. The RGB case stores the colour directly, for
        // comparison.
        QImage stored = c.format == QImage::Format_RGB32
                            ? source
                            : source.convertToFormat(c.format, QList<QRgb>{steelBlue, qRgb(0, 0, 0)});
        const QString file = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        ASSERT_TRUE(stored.save(file));
        QImageReader reader(file);
        // 640x480 read at 128x96, a fifth in each direction. Two corners and the centre must stay
        // within 1 of steel blue.
        const QImage out = UprightPicture::read(reader, QSize(128, 96));
        ASSERT_EQ(out.size(), QSize(128, 96));
        for (const QPoint p : {QPoint(0, 0), QPoint(64, 48), QPoint(127, 95)})
            EXPECT_LE(channelDistance(out.pixel(p), steelBlue), 1) << p.x() << "," << p.y();
    }
}

TEST(UprightPicture, UnreadableFileGivesANullPictureAndAReason) {
    testing_support::TempDir dir;
    // A .jpg name with bytes that are no picture.
    QImageReader reader(dir.write(QStringLiteral("bad.jpg"), QByteArray("not a picture")));
    // size, read and errorString all use the one reader, so the reason checked is the one the
    // failed reads left there.
    EXPECT_FALSE(UprightPicture::size(reader).isValid());
    EXPECT_TRUE(UprightPicture::read(reader, QSize(10, 10)).isNull());
    EXPECT_FALSE(reader.errorString().isEmpty());
}

}  // namespace

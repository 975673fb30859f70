#pragma once
// Picture files that exist but cannot be drawn whole, for the checks made
// before an export and for the exports that leave them out.
#include "slideshow/project/MediaAdding.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace broken_files {

// A photo of reddish noise, 640 x 480 and well over 100 KB as a JPEG, so that
// its first 50 KB hold only its upper part.
inline QByteArray noisyPhotoJpeg() {
    QImage img(640, 480, QImage::Format_RGB32);
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 26);  // 0..63
    };
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(190 + next(), next(), next()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 95);
    return bytes;
}

// That photo cut after its first 50 KB: its decoder fills the rest grey.
inline QString jpegCutAt50K(const testing_support::TempDir& dir) {
    return dir.write(QStringLiteral("cut50k.jpg"), noisyPhotoJpeg().left(50 * 1024));
}

// That photo with two bytes in the middle of its picture data made into a
// marker no JPEG knows: its decoder stops there.
inline QString damagedJpeg(const testing_support::TempDir& dir) {
    QByteArray bytes = noisyPhotoJpeg();
    bytes.replace(bytes.size() / 2, 2, QByteArray("\xFF\x02", 2));
    return dir.write(QStringLiteral("damaged.jpg"), bytes);
}

// A black 30000 x 30000 PNG of one bit a pixel, about 110 KB on disk: 3.6 GB
// at 32 bits, too large to decode whole, and PNG has no scaled decoding.
inline QString hugePng(const testing_support::TempDir& dir) {
    constexpr int side = 30000;
    auto crc = [](const QByteArray& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (char ch : bytes) {
            c ^= uint8_t(ch);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    auto be32 = [](uint32_t v) {
        QByteArray b;
        for (int i = 3; i >= 0; --i) b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be32(uint32_t(data.size())) + type + data + be32(crc(type + data));
    };
    // Each row: filter byte 0, then side / 8 bytes of black.
    const QByteArray rows(qsizetype(side) * (side / 8 + 1), '\0');
    const QByteArray idat = qCompress(rows, 1).mid(4);  // the zlib stream without Qt's length prefix
    const QByteArray ihdr = be32(side) + be32(side) + QByteArray("\x01\x00\x00\x00\x00", 5);
    return dir.write(QStringLiteral("huge.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
                                                     chunk("IDAT", idat) + chunk("IEND", {}));
}

// Picture files as users meet them, each with the verdict that adding and the
// export's check both give it.
struct PictureCase {
    const char* name;
    QString file;
    PictureFault fault;
};
inline std::vector<PictureCase> pictureCases(const testing_support::TempDir& dir) {
    QImage whole(48, 32, QImage::Format_RGB32);
    whole.fill(Qt::darkCyan);
    const QString png = dir.file(QStringLiteral("whole.png"));
    whole.save(png);
    QFile in(png);
    in.open(QIODevice::ReadOnly);
    const QByteArray pngBytes = in.readAll();
    return {
        {"a whole photo", dir.write(QStringLiteral("photo.jpg"), noisyPhotoJpeg()), PictureFault::None},
        {"a JPEG cut after its first 50 KB", jpegCutAt50K(dir), PictureFault::None},
        {"a JPEG damaged in the middle", damagedJpeg(dir), PictureFault::Damaged},
        {"a 30000x30000 PNG", hugePng(dir), PictureFault::TooLarge},
        {"a PNG cut short", dir.write(QStringLiteral("cut.png"), pngBytes.left(pngBytes.size() - 20)),
         PictureFault::Damaged},
        {"a text file named .jpg", dir.write(QStringLiteral("notes.jpg"), QByteArray("not a picture\n")),
         PictureFault::NotPicture},
        {"an empty file", dir.write(QStringLiteral("empty.png"), QByteArray()), PictureFault::Empty},
    };
}

}  // namespace broken_files

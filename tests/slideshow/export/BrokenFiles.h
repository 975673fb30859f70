#pragma once
// Picture files that exist but cannot be drawn whole, for the checks made
// before an export and for the exports that leave them out.
#include "slideshow/project/MediaAdding.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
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

// A grey 16000 x 9000 JPEG (144 MP) of one component, about 560 KB: 576 MB
// held whole at 32 bits, over the limit, but a JPEG decodes at 1/8 and so is
// usable. Written by hand: every 8 x 8 block is one bit for "no change of the
// DC value" and one for "no AC values" (tables of a single code each), so the
// picture data is all zero bits.
inline QString hugeJpeg(const testing_support::TempDir& dir) {
    constexpr int width = 16000, height = 9000;
    auto be16 = [](int v) { return QByteArray(1, char((v >> 8) & 0xFF)) + QByteArray(1, char(v & 0xFF)); };
    auto segment = [&](uint8_t marker, const QByteArray& data) {
        return QByteArray(1, char(0xFF)) + QByteArray(1, char(marker)) + be16(int(data.size()) + 2) + data;
    };
    const QByteArray quant = QByteArray(1, '\0') + QByteArray(64, '\1');
    const QByteArray frame = QByteArray(1, 8) + be16(height) + be16(width) + QByteArray("\x01\x01\x11\x00", 4);
    // Class and table number, then the count of codes of each length (one code
    // of length 1), then the value it stands for: DC difference 0, end of block.
    QByteArray oneCode(16, '\0');
    oneCode[0] = 1;
    const QByteArray dc = QByteArray(1, '\x00') + oneCode + QByteArray(1, '\0');
    const QByteArray ac = QByteArray(1, '\x10') + oneCode + QByteArray(1, '\0');
    const QByteArray scan("\x01\x01\x00\x00\x3F\x00", 6);
    const qsizetype blocks = qsizetype(width / 8) * (height / 8);
    const QByteArray bits((blocks * 2 + 7) / 8, '\0');
    return dir.write(QStringLiteral("huge.jpg"), QByteArray("\xFF\xD8", 2) + segment(0xDB, quant) +
                                                     segment(0xC0, frame) + segment(0xC4, dc) + segment(0xC4, ac) +
                                                     segment(0xDA, scan) + bits + QByteArray("\xFF\xD9", 2));
}

// Picture files as users meet them, each with the verdict that adding and the
// export's check both give it, and the size of those that are used.
struct PictureCase {
    const char* name;
    QString file;
    PictureFault fault;
    QSize size;  // when usable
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
        {"a whole photo", dir.write(QStringLiteral("photo.jpg"), noisyPhotoJpeg()), PictureFault::None, {640, 480}},
        {"a JPEG cut after its first 50 KB", jpegCutAt50K(dir), PictureFault::None, {640, 480}},
        {"a 16000x9000 JPEG (144 MP)", hugeJpeg(dir), PictureFault::None, {16000, 9000}},
        {"a JPEG damaged in the middle", damagedJpeg(dir), PictureFault::Damaged, {}},
        {"a 30000x30000 PNG", hugePng(dir), PictureFault::TooLarge, {}},
        {"a PNG cut short", dir.write(QStringLiteral("cut.png"), pngBytes.left(pngBytes.size() - 20)),
         PictureFault::Damaged, {}},
        {"a text file named .jpg", dir.write(QStringLiteral("notes.jpg"), QByteArray("not a picture\n")),
         PictureFault::NotPicture, {}},
        {"an empty file", dir.write(QStringLiteral("empty.png"), QByteArray()), PictureFault::Empty, {}},
    };
}

}  // namespace broken_files

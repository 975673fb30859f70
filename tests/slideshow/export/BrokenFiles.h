#pragma once
// Picture files that exist but cannot be drawn whole, for the checks made
// before an export and for the exports that leave them out.
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>

namespace broken_files {

// A JPEG cut off in its picture data, which decodes half grey without a word.
inline QString truncatedJpeg(const testing_support::TempDir& dir) {
    QImage img(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) img.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    const QString whole = dir.file(QStringLiteral("whole.jpg"));
    img.save(whole, "JPEG", 90);
    QFile in(whole);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    return dir.write(QStringLiteral("cut.jpg"), bytes.left(bytes.size() * 2 / 3));
}

// A PNG that says it is 30000 x 30000 (3.6 GB at 32 bits): too large to decode
// whole, and PNG has no scaled decoding.
inline QString hugePng(const testing_support::TempDir& dir) {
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
    const QByteArray ihdr = be32(30000) + be32(30000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return dir.write(QStringLiteral("huge.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
                                                     chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                                                     chunk("IEND", {}));
}

}  // namespace broken_files

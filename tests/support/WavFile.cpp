#include "tests/support/WavFile.h"

#include <QFile>
#include <QtEndian>

namespace testing_support {

QByteArray wavFile(const QByteArray& pcm) {
    QByteArray out("RIFF");
    auto u32 = [&](uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    u32(uint32_t(36 + pcm.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);           // PCM
    u16(2);           // channels
    u32(44100);       // sample rate
    u32(44100 * 4);   // bytes per second
    u16(4);           // bytes per frame
    u16(16);          // bits per sample
    out.append("data");
    u32(uint32_t(pcm.size()));
    out.append(pcm);
    return out;
}

QByteArray silentWav(int frames) { return wavFile(QByteArray(qsizetype(frames) * 4, '\0')); }

bool writeSilentWav(const QString& path, int64_t durationUs) {
    constexpr int rate = 8000;
    const int64_t bytes = durationUs * rate / 1000000 * 2;
    QByteArray header("RIFF");
    auto u32 = [&](uint32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        header.append(b, 4);
    };
    auto u16 = [&](uint16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        header.append(b, 2);
    };
    u32(uint32_t(36 + bytes));
    header.append("WAVEfmt ");
    u32(16);
    u16(1);         // PCM
    u16(1);         // channels
    u32(rate);      // sample rate
    u32(rate * 2);  // bytes per second
    u16(2);         // bytes per frame
    u16(16);        // bits per sample
    header.append("data");
    u32(uint32_t(bytes));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header) == header.size() &&
           file.resize(header.size() + bytes);
}

}  // namespace testing_support

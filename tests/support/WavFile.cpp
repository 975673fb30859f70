/*
 * Builds 16-bit PCM WAV files for tests. wavHeader lays out the 44-byte RIFF header, every field
 * little-endian. wavFile and silentWav put that header in front of stereo 44.1 kHz samples held in
 * memory. writeSilentWav writes only a mono 8 kHz header and then grows the file to its full
 * length.
 */
#include "tests/support/WavFile.h"

#include <QFile>
#include <QtEndian>

namespace testing_support {

namespace {

// The header of a 16-bit PCM WAV file whose samples take dataBytes.
QByteArray wavHeader(int channels, int rate, int64_t dataBytes) {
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
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // samples.
    u32(uint32_t(36 + dataBytes));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);  // PCM
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    // For the stereo 44.1 kHz form: 44100 * 2 channels * 2 bytes = 176400.
    u32(uint32_t(rate * channels * 2));  // bytes per second
    u16(uint16_t(channels * 2));         // bytes per frame
    u16(16);                             // bits per sample
    out.append("data");
    u32(uint32_t(dataBytes));
    return out;
}

}  // namespace

QByteArray wavFile(const QByteArray& pcm) { return wavHeader(2, 44100, pcm.size()) + pcm; }

// Four bytes per frame (two channels of two bytes each), so 44100 frames are one second.
QByteArray silentWav(int frames) { return wavFile(QByteArray(qsizetype(frames) * 4, '\0')); }

bool writeSilentWav(const QString& path, int64_t durationUs) {
    constexpr int rate = 8000;
    // Whole samples only: 2000000 us gives 16000 samples, which is 32000 bytes.
    const int64_t bytes = durationUs * rate / 1000000 * 2;
    const QByteArray header = wavHeader(1, rate, bytes);
    QFile file(path);
    // Resizing past the header writes nothing, so the sample bytes read as zeros, which is
    // silence.
    return file.open(QIODevice::WriteOnly) && file.write(header) == header.size() &&
           file.resize(header.size() + bytes);
}

}  // namespace testing_support

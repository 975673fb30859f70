#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace testing_support {

// A WAV file of 16-bit stereo samples at 44.1 kHz around the given PCM bytes.
QByteArray wavFile(const QByteArray& pcm);
// frames of silence in the same form.
QByteArray silentWav(int frames);
// A WAV file of durationUs of silence (16-bit mono at 8 kHz) at path, its
// samples left as a hole in the file so that long songs cost no disk.
bool writeSilentWav(const QString& path, int64_t durationUs);

}  // namespace testing_support

#pragma once
#include <QByteArray>

namespace testing_support {

// A WAV file of 16-bit stereo samples at 44.1 kHz around the given PCM bytes.
QByteArray wavFile(const QByteArray& pcm);
// frames of silence in the same form.
QByteArray silentWav(int frames);

}  // namespace testing_support

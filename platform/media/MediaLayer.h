#pragma once
#include <QString>

// One-time set-up of the media libraries (FFmpeg and MediaInfo), done on the
// first command that needs them. Success is kept for the rest of the run; a
// failure is not, so a later command tries again.
namespace MediaLayer {

// Idempotent and thread-safe. On failure returns false and, when error is
// given, the reason as text.
bool ensureInitialised(QString* error = nullptr);

// Tests make the set-up fail with the given text (an empty text clears it).
void setFailureForTesting(const QString& text);

// FFmpeg's text for one of its error codes (av_strerror).
QString errorText(int averror);

}  // namespace MediaLayer

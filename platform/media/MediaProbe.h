#pragma once
#include <QString>

#include <cstdint>
#include <optional>

// Media information read with MediaInfo: what the lists need to know about a
// song or clip before it is decoded.
struct MediaInfoTexts {
    // The texts exactly as MediaInfo gives them, trimmed.
    QString generalDuration;     // General "Duration", milliseconds
    QString audioCount;          // General "AudioCount"
    QString videoDuration;       // first video stream's "Duration", milliseconds
    QString frameRate;           // first video stream's "FrameRate"
    QString displayAspectRatio;  // first video stream's "DisplayAspectRatio"
    QString width;               // first video stream's "Width"
    QString height;              // first video stream's "Height"
    QString rotation;            // first video stream's "Rotation", degrees (its display matrix)
};

struct MediaInfoValues {
    // nullopt where the text is not a number. Durations are microseconds.
    std::optional<int64_t> durationUs;
    std::optional<int64_t> videoDurationUs;
    std::optional<double> frameRate;  // as given: 29.970, 23.976, 25.000 ...
    int audioCount = 0;               // 0 when not a number
    // The display aspect, of the clip turned upright as its rotation says; an
    // unknown, zero or negative one falls back to width / height, and stays
    // nullopt only when that is unknown too.
    std::optional<double> displayAspectRatio;
};

namespace MediaProbe {

// Reads the texts of a file. nullopt when the file cannot be read at all;
// a file MediaInfo does not recognise gives empty texts.
std::optional<MediaInfoTexts> readTexts(const QString& path);

// Turns the texts into numbers, the same in every locale.
MediaInfoValues values(const MediaInfoTexts& texts);

// readTexts + values.
std::optional<MediaInfoValues> read(const QString& path);

// A decimal number with '.' as separator ("29.970", " 1001 ", "917.588889");
// nullopt for anything else, including inf and nan.
std::optional<double> parseNumber(const QString& text);

}  // namespace MediaProbe

#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Reading ffmpeg-style option texts into the settings of an input or an output.
namespace encoder {

struct Rational {
    int num = 0;
    int den = 1;
    bool valid() const { return num > 0 && den > 0; }
    bool operator==(const Rational&) const = default;
};

// Splits an option text at runs of blanks; double or single quotes group a
// part that contains blanks (the quotes are dropped). Returns false with a
// message on an unterminated quote.
bool tokenizeOptions(std::string_view text, std::vector<std::string>& tokens, std::string& error);

enum class InputKind { Unspecified, Frame, Wave };

struct InputSettings {
    InputKind kind = InputKind::Unspecified;
    bool realtime = false;          // -re: accepted, the encoder does not pace itself
    std::string inputType;          // -input_type
    std::string pixelFormat = "bgra";
    Rational frameRate{25, 1};
    int width = 0;
    int height = 0;
    int sampleRate = 44100;
    int channels = 2;
    std::string sampleFormat = "s16";
};

struct OutputSettings {
    std::string format;             // -f; empty: from the file name
    std::string videoCodec;         // empty: the format's default
    std::string audioCodec;
    Rational frameRate{0, 0};       // unset: the input's rate
    int width = 0;                  // -s; 0: from -vf scale, else the input's size
    int height = 0;
    int scaleWidth = 0;             // -vf scale=W:H
    int scaleHeight = 0;
    bool hasVideoQuality = false;   // -q:v
    double videoQuality = 0;
    std::string pixelFormat;        // empty: the encoder's choice (yuv420p where it can)
    int sampleRate = 0;             // 0: the input's
    int channels = 0;
    int64_t durationUs = -1;        // -t; negative: no limit
    Rational aspect{0, 0};          // -aspect (display aspect ratio)
    double muxPreload = 0;          // seconds, from the VCD target
    // Passed to the encoders and the muxer as AVOptions ("b", "g", "profile", ...).
    std::map<std::string, std::string> videoCodecOptions;
    std::map<std::string, std::string> audioCodecOptions;
    std::map<std::string, std::string> formatOptions;
};

bool parseInputOptions(std::string_view text, InputSettings& settings, std::string& error);
bool parseOutputOptions(std::string_view text, OutputSettings& settings, std::string& error);

// "128k", "12.2k", "1.5M", "1150000" -> bits per second; false for anything else.
bool parseBitRate(std::string_view text, int64_t& bitsPerSecond);

}  // namespace encoder

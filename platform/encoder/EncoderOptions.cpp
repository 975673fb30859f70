/*
 * Parses the ffmpeg-style option texts of an input and an output into InputSettings and
 * OutputSettings. tokenizeOptions splits the text, and walkOptions pairs each "-name" with the
 * next token unless the name is a listed flag. Each pair goes to a handler lambda that checks the
 * value and writes it into the settings. Both parse functions reset the settings to their defaults
 * first, so an option left out keeps its default and a repeated option keeps its last value. A
 * -target preset from kTargets overwrites a whole group of fields at once.
 */
#include "platform/encoder/EncoderOptions.h"

#include <charconv>
#include <cmath>
#include <functional>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace encoder {

bool tokenizeOptions(std::string_view text, std::vector<std::string>& tokens, std::string& error) {
    // The tokens are rebuilt from scratch; on an unterminated quote the tokens gathered so far
    // stay in the vector.
    tokens.clear();
    std::string current;
    bool inToken = false;
    char quote = 0;
    // Quotes may open or close in the middle of a token and join with what is around them: a"b c"d
    // gives the single token "ab cd".
    for (char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                current += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            // Marks the token as begun, so an empty pair "" still yields an empty token.
            inToken = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // Only a begun token is pushed, so runs of blanks and leading or trailing blanks
            // produce nothing.
            if (inToken) tokens.push_back(std::move(current));
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    // A quote still open at the end fails the whole text, however well the earlier tokens parsed.
    if (quote) {
        error = "Unterminated quote in the options";
        return false;
    }
    if (inToken) tokens.push_back(std::move(current));
    return true;
}

namespace {

// std::from_chars must consume the whole text: no leading blanks or "+", no trailing units. "inf"
// and "nan" parse but are refused by the finiteness check.
bool parseDouble(std::string_view text, double& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// The same whole-text rule applies; a value beyond int's range makes from_chars report an error,
// so the parse fails.
bool parseInt(std::string_view text, int& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool parsePositiveInt(std::string_view text, int& value) {
    return parseInt(text, value) && value > 0;
}

bool parseRate(const std::string& text, Rational& rate) {
    AVRational q{0, 1};
    // av_parse_video_rate takes "25", "30000/1001" or a rate name; a zero or negative numerator or
    // denominator is refused.
    if (av_parse_video_rate(&q, text.c_str()) < 0 || q.num <= 0 || q.den <= 0) return false;
    rate = {q.num, q.den};
    return true;
}

// "WxH", "W*H" or a name FFmpeg knows ("vga").
bool parseSize(std::string text, int& width, int& height) {
    // Rewrites "640*480" to "640x480" before FFmpeg reads it.
    for (char& c : text)
        if (c == '*') c = 'x';
    int w = 0, h = 0;
    if (av_parse_video_size(&w, &h, text.c_str()) < 0 || w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

// "scale=W:H", the one filter the encoder applies.
bool parseScaleFilter(const std::string& text, int& width, int& height) {
    const std::string prefix = "scale=";
    // Only scale filters with two positive integer sizes pass: "scale=640:480" gives 640 and 480.
    // "scale=-1:480" fails the positive check, and "scale=1:2:3" fails because "2:3" does not
    // parse whole.
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string args = text.substr(prefix.size());
    const auto colon = args.find(':');
    if (colon == std::string::npos) return false;
    int w = 0, h = 0;
    if (!parsePositiveInt(std::string_view(args).substr(0, colon), w) ||
        !parsePositiveInt(std::string_view(args).substr(colon + 1), h))
        return false;
    width = w;
    height = h;
    return true;
}

// One -target preset; its text fields go into the option maps exactly as written.
struct Target {
    const char* name;
    const char* format;
    const char* videoCodec;
    const char* audioCodec;
    int width, height;
    Rational rate;
    const char* gop;
    const char* videoBitRate;
    const char* maxRate;
    const char* minRate;
    const char* bufferSize;
    const char* audioBitRate;
    int sampleRate;
    int channels;  // 0: left as it is
    const char* packetSize;
    const char* muxRate;  // bits per second
    double preload;
};

// The VCD and DVD presets, as the ffmpeg program sets them up.
const Target kTargets[] = {
    {"pal-vcd", "vcd", "mpeg1video", "mp2", 352, 288, {25, 1}, "15", "1150000", "1150000", "1150000",
     "327680", "224000", 44100, 2, "2324", "1411200", 0.44},
    {"ntsc-vcd", "vcd", "mpeg1video", "mp2", 352, 240, {30000, 1001}, "18", "1150000", "1150000",
     "1150000", "327680", "224000", 44100, 2, "2324", "1411200", 0.44},
    {"pal-dvd", "dvd", "mpeg2video", "ac3", 720, 576, {25, 1}, "15", "6000000", "9000000", "0",
     "1835008", "448000", 48000, 0, "2048", "10080000", 0},
    {"ntsc-dvd", "dvd", "mpeg2video", "ac3", 720, 480, {30000, 1001}, "18", "6000000", "9000000", "0",
     "1835008", "448000", 48000, 0, "2048", "10080000", 0},
};

// Overwrites format, codecs, size, rate and pixel format outright, but sets only its own keys in
// the option maps and leaves the other keys. An option given before -target that writes one of
// these is lost; one given after it wins.
void applyTarget(const Target& t, OutputSettings& s) {
    s.format = t.format;
    s.videoCodec = t.videoCodec;
    s.audioCodec = t.audioCodec;
    s.width = t.width;
    s.height = t.height;
    s.frameRate = t.rate;
    s.pixelFormat = "yuv420p";
    s.videoCodecOptions["g"] = t.gop;
    s.videoCodecOptions["b"] = t.videoBitRate;
    s.videoCodecOptions["maxrate"] = t.maxRate;
    s.videoCodecOptions["minrate"] = t.minRate;
    s.videoCodecOptions["bufsize"] = t.bufferSize;
    s.audioCodecOptions["b"] = t.audioBitRate;
    s.sampleRate = t.sampleRate;
    // A preset channel count of zero, as in the DVD presets, keeps the channels set so far.
    if (t.channels) s.channels = t.channels;
    s.formatOptions["packetsize"] = t.packetSize;
    s.formatOptions["muxrate"] = t.muxRate;
    s.muxPreload = t.preload;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Walks "-name value" pairs; `handle` returns an empty string when it took the
// option, else the error.
using Handler = std::function<std::string(const std::string& name, const std::string& value)>;

// Every token in name position must start with "-" and have a name after it; a bare "-" or a loose
// word fails. Names in `flags` take no value. Every other name takes the next token whatever it
// looks like, so "-b -5" passes "-5" to the handler. The first handler error stops the walk and
// leaves the settings partly filled.
bool walkOptions(std::string_view text, const std::vector<std::string>& flags, const Handler& handle,
                 std::string& error) {
    std::vector<std::string> tokens;
    if (!tokenizeOptions(text, tokens, error)) return false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token.size() < 2 || token[0] != '-') {
            error = "Unexpected argument '" + token + "' in the options";
            return false;
        }
        const std::string name = token.substr(1);
        bool isFlag = false;
        for (const auto& f : flags) isFlag |= (f == name);
        std::string value;
        if (!isFlag) {
            if (i + 1 >= tokens.size()) {
                error = "Missing argument for option '" + name + "'";
                return false;
            }
            value = tokens[++i];
        }
        std::string problem = handle(name, value);
        if (!problem.empty()) {
            error = std::move(problem);
            return false;
        }
    }
    return true;
}

std::string invalid(const std::string& name, const std::string& value) {
    return "Invalid value '" + value + "' for option '" + name + "'";
}

}  // namespace

// Only the last character may be a scale suffix: k or K multiplies by 1e3, M by 1e6 and G by 1e9.
// It is stripped before the number is read, so "1.5M" gives 1500000 and "12.2k" gives 12200. A
// lone "k" leaves an empty text and fails, and "1.5m" fails because a lowercase m is no suffix.
bool parseBitRate(std::string_view text, int64_t& bitsPerSecond) {
    double scale = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 'k':
        case 'K': scale = 1e3; break;
        case 'M': scale = 1e6; break;
        case 'G': scale = 1e9; break;
        default: break;
        }
        if (scale != 1) text.remove_suffix(1);
    }
    double value = 0;
    // Negative values and anything above 1e12 bits per second are refused, so the llround result
    // stays well inside int64_t.
    if (!parseDouble(text, value) || value < 0 || value * scale > 1e12) return false;
    bitsPerSecond = std::llround(value * scale);
    return true;
}

bool parseInputOptions(std::string_view text, InputSettings& s, std::string& error) {
    // Reset first, so an input text without -f leaves the kind Unspecified.
    s = InputSettings{};
    const Handler handle = [&s](const std::string& name, const std::string& value) -> std::string {
        if (name == "f") {
            if (value == "frameinput")
                s.kind = InputKind::Frame;
            else if (value == "waveinput")
                s.kind = InputKind::Wave;
            else
                return "Unknown input format '" + value + "'";
        } else if (name == "re") {
            s.realtime = true;
        } else if (name == "input_type") {
            if (value != "canvas") return invalid(name, value);
            s.inputType = value;
        } else if (name == "pix_fmt") {
            // Frames are drawn on 32-bit BGRA canvases.
            if (value != "bgra" && value != "rgb32") return invalid(name, value);
            // Both accepted names are stored as "bgra".
            s.pixelFormat = "bgra";
        } else if (name == "r") {
            if (!parseRate(value, s.frameRate)) return invalid(name, value);
        } else if (name == "s") {
            if (!parseSize(value, s.width, s.height)) return invalid(name, value);
        } else if (name == "ar") {
            if (!parsePositiveInt(value, s.sampleRate)) return invalid(name, value);
        } else if (name == "ac") {
            // Channel counts are limited to 1 through 8.
            if (!parsePositiveInt(value, s.channels) || s.channels > 8) return invalid(name, value);
        } else if (name == "sample_fmt") {
            const AVSampleFormat f = av_get_sample_fmt(value.c_str());
            // Only packed sample formats pass, matching the interleaved samples readWave fills:
            // "s16" is accepted, "s16p" is not.
            if (f == AV_SAMPLE_FMT_NONE || av_sample_fmt_is_planar(f)) return invalid(name, value);
            s.sampleFormat = value;
        } else {
            return "Unrecognized input option '" + name + "'";
        }
        return {};
    };
    // -re is the only input option without a value.
    return walkOptions(text, {"re"}, handle, error);
}

bool parseOutputOptions(std::string_view text, OutputSettings& s, std::string& error) {
    s = OutputSettings{};
    const Handler handle = [&s](const std::string& name, const std::string& value) -> std::string {
        if (name == "f") {
            s.format = value;
        } else if (name == "c:v" || name == "vcodec" || name == "codec:v") {
            s.videoCodec = value;
        } else if (name == "c:a" || name == "acodec" || name == "codec:a") {
            s.audioCodec = value;
        } else if (name == "r") {
            if (!parseRate(value, s.frameRate)) return invalid(name, value);
        } else if (name == "s") {
            if (!parseSize(value, s.width, s.height)) return invalid(name, value);
        } else if (name == "vf") {
            if (!parseScaleFilter(value, s.scaleWidth, s.scaleHeight))
                return "Unsupported video filter '" + value + "'";
        } else if (name == "q:v" || name == "qscale:v") {
            // A quality of zero is allowed; hasVideoQuality tells a given -q:v apart from the
            // default 0.
            if (!parseDouble(value, s.videoQuality) || s.videoQuality < 0) return invalid(name, value);
            s.hasVideoQuality = true;
        } else if (name == "b" || name == "b:v" || name == "b:a" || name == "ab") {
            int64_t rate = 0;
            if (!parseBitRate(value, rate)) return invalid(name, value);
            // b and b:v go to the video encoder, b:a and ab to the audio one, always stored as a
            // plain count: "128k" becomes "128000".
            auto& options = (name == "b:a" || name == "ab") ? s.audioCodecOptions : s.videoCodecOptions;
            options["b"] = std::to_string(rate);
        } else if (name == "ac") {
            if (!parsePositiveInt(value, s.channels) || s.channels > 8) return invalid(name, value);
        } else if (name == "ar") {
            if (!parsePositiveInt(value, s.sampleRate)) return invalid(name, value);
        } else if (name == "t") {
            int64_t us = 0;
            // With its last argument 1, av_parse_time reads a duration: "10" gives 10000000 and
            // "00:01:30" gives 90000000 microseconds. Negative durations are refused.
            if (av_parse_time(&us, value.c_str(), 1) < 0 || us < 0) return invalid(name, value);
            s.durationUs = us;
        } else if (name == "aspect") {
            AVRational q{0, 1};
            // av_parse_ratio takes "16:9" or a decimal, reduced to terms of at most 255; "16:9" is
            // kept as {16, 9}.
            if (av_parse_ratio(&q, value.c_str(), 255, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0)
                return invalid(name, value);
            s.aspect = {q.num, q.den};
        } else if (name == "threads") {
            int n = 0;
            // The text is stored as given, either "auto" or a count of at least 0, in both codec
            // maps.
            if (value != "auto" && (!parseInt(value, n) || n < 0)) return invalid(name, value);
            s.videoCodecOptions["threads"] = value;
            s.audioCodecOptions["threads"] = value;
        } else if (name == "target") {
            // The value must match a preset name exactly; an unknown name fails the whole text.
            for (const Target& t : kTargets) {
                if (value == t.name) {
                    applyTarget(t, s);
                    return {};
                }
            }
            return "Unknown target '" + value + "'";
        } else if (name == "pix_fmt") {
            // Any pixel format FFmpeg knows by name is accepted here; whether the chosen encoder
            // supports it is not checked at this point.
            if (av_get_pix_fmt(value.c_str()) == AV_PIX_FMT_NONE) return invalid(name, value);
            s.pixelFormat = value;
        } else if (endsWith(name, ":v") && name.size() > 2) {
            // The size check keeps a bare ":v" out; "-profile:v high" becomes
            // videoCodecOptions["profile"].
            s.videoCodecOptions[name.substr(0, name.size() - 2)] = value;
        } else if (endsWith(name, ":a") && name.size() > 2) {
            s.audioCodecOptions[name.substr(0, name.size() - 2)] = value;
        } else if (startsWith(name, "v") && name.size() > 1 && name.find(':') == std::string::npos) {
            // The one-letter prefix form: "-vtag" sets the video option "tag". Names holding any
            // other colon, such as "c:s", fall through to the error.
            s.videoCodecOptions[name.substr(1)] = value;
        } else if (startsWith(name, "a") && name.size() > 1 && name.find(':') == std::string::npos) {
            s.audioCodecOptions[name.substr(1)] = value;
        } else {
            return "Unrecognized option '" + name + "'";
        }
        return {};
    };
    // No output option is a flag, so every name takes a value.
    return walkOptions(text, {}, handle, error);
}

}  // namespace encoder

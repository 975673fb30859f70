#pragma once
#include <stdexcept>
#include <string>

namespace encoder {

// Raised when an output stream's encoder cannot be found or opened; the user is
// told to try other output settings.
extern const char* const kEncoderOpenFailedMessage;

// FFmpeg's text for an error code (av_strerror).
std::string ffmpegErrorText(int errorCode);

// What kind of failure of the output file an error was, so that the program can
// tell the user in their language. Other: the output file failed for a reason
// none of the others names.
enum class OutputFailure { None, DiskFull, NotWritable, NameTooLong, FolderMissing, Other };

// The output failure an FFmpeg or system error code (AVERROR(errno)) stands for.
OutputFailure outputFailureOf(int errorCode);

// An error of one task: the message for the user and what caused it, for the log.
class EncoderError : public std::runtime_error {
public:
    explicit EncoderError(const std::string& message, std::string detail = {},
                          OutputFailure failure = OutputFailure::None)
        : std::runtime_error(message), detail_(std::move(detail)), failure_(failure) {}
    const std::string& detail() const { return detail_; }
    OutputFailure outputFailure() const { return failure_; }

private:
    std::string detail_;
    OutputFailure failure_;
};

// Throws an EncoderError "<what>: <FFmpeg's text>" when errorCode is negative.
void checkFfmpeg(int errorCode, const std::string& what);
// The same for a step on the output file itself (opening, naming): its
// failure is always an output failure, Other where no kind fits.
void checkOutputFile(int errorCode, const std::string& what);

}  // namespace encoder

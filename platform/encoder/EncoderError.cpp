/*
 * Turns FFmpeg error codes into readable text and into EncoderError exceptions. It also sorts the
 * codes that concern the output file into the OutputFailure kinds attached by checkFfmpeg and
 * checkOutputFile. The two checks differ only in whether an unmatched code stays None or becomes
 * Other.
 */
#include "platform/encoder/EncoderError.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace encoder {

const char* const kEncoderOpenFailedMessage =
    "参数错误：原因可能是输出格式参数设置不适合当前输入文件。请点击“输出格式”右侧的“设置”按钮，"
    "然后在打开窗口中尝试修改视频音频的某个参数，如：码率、分辨率、声道等，如依然有问题，请务必联系我们。";

std::string ffmpegErrorText(int errorCode) {
    // Zero-filled and twice the size av_strerror's texts are given, so what it writes stays
    // terminated.
    char text[AV_ERROR_MAX_STRING_SIZE * 2] = {};
    // When FFmpeg has no text, the code is shown as a number, e.g. "Error number -5".
    if (av_strerror(errorCode, text, sizeof text) < 0)
        return "Error number " + std::to_string(errorCode);
    return text;
}

OutputFailure outputFailureOf(int errorCode) {
    switch (errorCode) {
        case AVERROR(ENOSPC):
        case AVERROR(EDQUOT):
        case AVERROR(EFBIG):
            return OutputFailure::DiskFull;
        case AVERROR(EACCES):
        case AVERROR(EPERM):
        case AVERROR(EROFS):
            return OutputFailure::NotWritable;
        case AVERROR(ENAMETOOLONG):
            return OutputFailure::NameTooLong;
        case AVERROR(ENOENT):
        case AVERROR(ENOTDIR):
            return OutputFailure::FolderMissing;
        // Any code not listed, including errors unrelated to the output file, is None;
        // checkOutputFile turns that into Other.
        default:
            return OutputFailure::None;
    }
}

void checkFfmpeg(int errorCode, const std::string& what) {
    if (errorCode < 0) {
        // The same text serves as the user message and as the log detail.
        const std::string text = what + ": " + ffmpegErrorText(errorCode);
        throw EncoderError(text, text, outputFailureOf(errorCode));
    }
}

void checkOutputFile(int errorCode, const std::string& what) {
    if (errorCode < 0) {
        const std::string text = what + ": " + ffmpegErrorText(errorCode);
        const OutputFailure failure = outputFailureOf(errorCode);
        throw EncoderError(text, text, failure == OutputFailure::None ? OutputFailure::Other : failure);
    }
}

}  // namespace encoder

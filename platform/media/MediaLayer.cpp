#include "platform/media/MediaLayer.h"

#include <cstddef>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <MediaInfoDLL/MediaInfoDLL_Static.h>

namespace MediaLayer {
namespace {

std::mutex initMutex;
bool initialised = false;  // guarded by initMutex
QString injectedFailure;  // guarded by initMutex

// A library built for another major version has another ABI; refuse it
// rather than crash inside it later.
QString checkVersion(const char* name, unsigned runtime, unsigned built) {
    if (AV_VERSION_MAJOR(runtime) == AV_VERSION_MAJOR(built)) return {};
    return QStringLiteral("%1 %2 found, %3 expected")
        .arg(QLatin1String(name))
        .arg(AV_VERSION_MAJOR(runtime))
        .arg(AV_VERSION_MAJOR(built));
}

QString initialise() {
    const QString versionErrors[] = {
        checkVersion("libavutil", avutil_version(), LIBAVUTIL_VERSION_INT),
        checkVersion("libavcodec", avcodec_version(), LIBAVCODEC_VERSION_INT),
        checkVersion("libavformat", avformat_version(), LIBAVFORMAT_VERSION_INT),
        checkVersion("libswscale", swscale_version(), LIBSWSCALE_VERSION_INT),
        checkVersion("libswresample", swresample_version(), LIBSWRESAMPLE_VERSION_INT),
    };
    for (const QString& e : versionErrors)
        if (!e.isEmpty()) return e;

    const wchar_t* version = MediaInfo_Option(nullptr, L"Info_Version", L"");
    if (!version || !*version) return QStringLiteral("MediaInfo library is not usable");

    // Broken media is reported through our own error texts; FFmpeg's chatter
    // about every damaged packet would only flood the console.
    av_log_set_level(AV_LOG_ERROR);
    return {};
}

}  // namespace

bool ensureInitialised(QString* error) {
    std::lock_guard<std::mutex> lock(initMutex);
    if (!injectedFailure.isEmpty()) {
        if (error) *error = injectedFailure;
        return false;
    }
    if (initialised) return true;
    const QString failure = initialise();
    if (!failure.isEmpty()) {
        if (error) *error = failure;
        return false;
    }
    initialised = true;
    return true;
}

void setFailureForTesting(const QString& text) {
    std::lock_guard<std::mutex> lock(initMutex);
    injectedFailure = text;
}

QString errorText(int averror) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(averror, buffer, sizeof buffer) < 0)
        return QStringLiteral("Error number %1 occurred").arg(averror);
    return QString::fromUtf8(buffer);
}

}  // namespace MediaLayer

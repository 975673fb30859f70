#include "platform/media/MediaProbe.h"

#include <QFile>

#include "platform/base/RegularFile.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <MediaInfoDLL/MediaInfoDLL_Static.h>

namespace MediaProbe {
namespace {

// Owns one MediaInfo handle.
class Handle {
public:
    Handle() : h_(MediaInfo_New()) {}
    ~Handle() {
        if (h_) {
            MediaInfo_Close(h_);
            MediaInfo_Delete(h_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void* get() const { return h_; }

    QString text(MediaInfo_stream_C kind, const wchar_t* name) const {
        const wchar_t* value = MediaInfo_Get(h_, kind, 0, name, MediaInfo_Info_Text, MediaInfo_Info_Name);
        if (!value) return {};
        return QString::fromWCharArray(value).trimmed();
    }

private:
    void* h_;
};

// MediaInfo's own file opening turns the wide path into the process's 8-bit
// encoding, which fails for non-ASCII names under a C locale. Feeding it the
// bytes ourselves works for every name.
bool feed(void* handle, QFile& file) {
    const qint64 size = file.size();
    constexpr qint64 chunk = 64 * 1024;
    // MediaInfo jumps around the file; bound the reading in case a damaged
    // file sends it round in circles.
    const qint64 budget = 2 * size + 64 * 1024 * 1024;
    std::vector<unsigned char> buffer(chunk);
    qint64 consumed = 0;

    MediaInfo_Open_Buffer_Init(handle, static_cast<MediaInfo_int64u>(size), 0);
    for (;;) {
        const qint64 n = file.read(reinterpret_cast<char*>(buffer.data()), chunk);
        if (n < 0) return false;
        consumed += n;
        const size_t status = MediaInfo_Open_Buffer_Continue(handle, buffer.data(), static_cast<size_t>(n));
        if (status & 0x08) break;  // finalised: MediaInfo has what it wants
        const MediaInfo_int64u jump = MediaInfo_Open_Buffer_Continue_GoTo_Get(handle);
        if (jump != static_cast<MediaInfo_int64u>(-1)) {
            if (jump > static_cast<MediaInfo_int64u>(size) || !file.seek(static_cast<qint64>(jump))) break;
            MediaInfo_Open_Buffer_Init(handle, static_cast<MediaInfo_int64u>(size), jump);
        } else if (n == 0) {
            break;
        }
        if (consumed > budget) break;
    }
    MediaInfo_Open_Buffer_Finalize(handle);
    return true;
}

}  // namespace

std::optional<double> parseNumber(const QString& text) {
    const std::string bytes = text.trimmed().toStdString();
    if (bytes.empty()) return std::nullopt;
    double value = 0;
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    // from_chars ignores the locale, so "29.970" is read the same everywhere.
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

namespace {

std::optional<int64_t> millisecondsToMicroseconds(const QString& text) {
    const std::optional<double> ms = parseNumber(text);
    // Anything beyond a few centuries is not a duration.
    if (!ms || *ms < 0 || *ms > 1e13) return std::nullopt;
    return static_cast<int64_t>(std::llround(*ms * 1000.0));
}

}  // namespace

MediaInfoValues values(const MediaInfoTexts& texts) {
    MediaInfoValues v;
    v.durationUs = millisecondsToMicroseconds(texts.generalDuration);
    v.videoDurationUs = millisecondsToMicroseconds(texts.videoDuration);

    const std::optional<double> rate = parseNumber(texts.frameRate);
    if (rate && *rate >= 0 && *rate < 1e6) v.frameRate = rate;

    const std::optional<double> count = parseNumber(texts.audioCount);
    if (count && *count >= 1 && *count < 1e6) v.audioCount = static_cast<int>(*count);

    // A zero aspect would later divide by zero when a clip frame is fitted.
    const std::optional<double> aspect = parseNumber(texts.displayAspectRatio);
    if (aspect && *aspect > 0) {
        v.displayAspectRatio = aspect;
    } else {
        const std::optional<double> w = parseNumber(texts.width);
        const std::optional<double> h = parseNumber(texts.height);
        if (w && h && *w > 0 && *h > 0) v.displayAspectRatio = *w / *h;
    }
    // A clip shown a quarter turned (a phone held upright) shows its sides swapped.
    if (const std::optional<double> turn = parseNumber(texts.rotation); turn && v.displayAspectRatio) {
        const double quarter = std::fmod(std::fabs(*turn), 180.0);
        if (std::fabs(quarter - 90.0) < 1.0) v.displayAspectRatio = 1.0 / *v.displayAspectRatio;
    }
    return v;
}

std::optional<MediaInfoTexts> readTexts(const QString& path) {
    QFile file(path);
    if (!RegularFile::open(file)) return std::nullopt;

    Handle handle;
    if (!handle.get()) return std::nullopt;
    MediaInfo_Option(handle.get(), L"Complete", L"");
    if (!feed(handle.get(), file)) return std::nullopt;

    MediaInfoTexts t;
    t.generalDuration = handle.text(MediaInfo_Stream_General, L"Duration");
    t.audioCount = handle.text(MediaInfo_Stream_General, L"AudioCount");
    t.videoDuration = handle.text(MediaInfo_Stream_Video, L"Duration");
    t.frameRate = handle.text(MediaInfo_Stream_Video, L"FrameRate");
    t.displayAspectRatio = handle.text(MediaInfo_Stream_Video, L"DisplayAspectRatio");
    t.width = handle.text(MediaInfo_Stream_Video, L"Width");
    t.height = handle.text(MediaInfo_Stream_Video, L"Height");
    t.rotation = handle.text(MediaInfo_Stream_Video, L"Rotation");
    return t;
}

std::optional<MediaInfoValues> read(const QString& path) {
    const std::optional<MediaInfoTexts> texts = readTexts(path);
    if (!texts) return std::nullopt;
    return values(*texts);
}

}  // namespace MediaProbe

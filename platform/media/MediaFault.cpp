#include "platform/media/MediaFault.h"

#include <QFile>
#include <QFileInfo>

#include "platform/base/RegularFile.h"

#include <cerrno>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace MediaFaults {
namespace {

// As much as FFmpeg itself looks at when it guesses a format.
constexpr qint64 ProbeBytes = 1 << 20;

// Whether the contents alone, without the file's extension, name a media
// format. FFmpeg falls back on the extension, so a text file called .mp3
// reaches the MP3 reader and fails there like a damaged MP3 would.
bool looksLikeMedia(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.read(ProbeBytes);
    // An ID3 tag is written only in front of sound.
    if (bytes.startsWith("ID3")) return true;
    const int size = int(bytes.size());
    bytes.append(QByteArray(AVPROBE_PADDING_SIZE, '\0'));
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = reinterpret_cast<unsigned char*>(bytes.data());
    probe.buf_size = size;
    int score = 0;
    return av_probe_input_format3(&probe, 1, &score) && score > AVPROBE_SCORE_RETRY;
}

}  // namespace

MediaFault ofOpening(const QString& path, int averror) {
    if (averror == AVERROR(ENOENT)) return MediaFault::Missing;
    if (averror == AVERROR(EACCES) || averror == AVERROR(EPERM)) return MediaFault::NoAccess;
    const QFileInfo info(path);
    if (!info.exists()) return MediaFault::Missing;
    if (!info.isFile()) return MediaFault::NotFile;
    if (info.isFile() && info.size() == 0) return MediaFault::Empty;
    if (averror == AVERROR_DECODER_NOT_FOUND || averror == AVERROR_DEMUXER_NOT_FOUND) return MediaFault::Unsupported;
    if (info.isFile() && looksLikeMedia(path)) return MediaFault::Damaged;
    return MediaFault::NotMedia;
}

MediaFault ofKind(const QString& path) {
    return RegularFile::isOther(path) ? MediaFault::NotFile : MediaFault::None;
}

QString text(MediaFault fault, const Texts& texts) {
    switch (fault) {
    case MediaFault::Library: return texts.library;
    case MediaFault::Missing: return texts.missing;
    case MediaFault::NoAccess: return texts.noAccess;
    case MediaFault::NotFile: return texts.notFile;
    case MediaFault::Empty: return texts.empty;
    case MediaFault::NotMedia: return texts.notMedia;
    case MediaFault::Unsupported: return texts.unsupported;
    case MediaFault::NoStream: return texts.noStream;
    case MediaFault::None:
    case MediaFault::Damaged: break;
    }
    return texts.damaged;
}

}  // namespace MediaFaults

#pragma once
#include <QString>

// Why a media file could not be used, in words a caller can turn into its own
// message; FFmpeg's texts stay for the log.
enum class MediaFault {
    None,
    Library,      // the media libraries could not be set up
    Missing,      // no such file
    NoAccess,     // the file cannot be read (permissions)
    NotFile,      // a folder, a pipe or a device: never opened
    Empty,        // zero bytes
    NotMedia,     // no media format recognised in its contents
    Damaged,      // a media file whose contents cannot be read or decoded
    Unsupported,  // a stream in a format no decoder here knows
    NoStream,     // readable, without a stream of the kind asked for
};

namespace MediaFaults {

// The fault behind averror from opening path, looking at the file itself:
// a file whose contents name no media format is not media, one whose contents
// do (or that begins with an ID3 tag) is damaged.
MediaFault ofOpening(const QString& path, int averror);

// NotFile when path exists but is no regular file, to be told before anything
// opens it; else None.
MediaFault ofKind(const QString& path);

// The reasons in one program's language: each program reads its own language
// file, and both tell a fault the same way.
struct Texts {
    QString library, missing, noAccess, notFile, empty, notMedia, damaged, unsupported, noStream;
};
// The reason for fault; None, which names no reason, gets the damaged one.
QString text(MediaFault fault, const Texts& texts);

}  // namespace MediaFaults

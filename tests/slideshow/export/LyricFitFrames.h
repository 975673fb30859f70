#pragma once
// Frames of the output hook with short lyric lines in an HD frame, shared by
// the test that keeps them byte for byte as they were.
#include <QCryptographicHash>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

#include "slideshow/export/FrameOverlays.h"
#include "slideshow/lyrics/LyricTables.h"

namespace lyric_fit {

struct ShortLineFrame {
    const char* name;
    std::shared_ptr<LyricState> lyrics;
    int64_t pts;
};

inline std::vector<ShortLineFrame> shortLineFrames() {
    auto lrc = [](int position) {
        auto state = std::make_shared<LyricState>();
        state->lines.LrcTimes = {1000000, 3000000};
        state->lines.LrcTexts = {QString::fromUtf8("ほのかな予感から始まり"), QString()};
        state->lines.LrcCount = 2;
        state->style.Lrc.Position = position;
        return state;
    };
    auto karaoke = std::make_shared<LyricState>();
    KaraokeTables& k = karaoke->karaoke;
    k.UpperLineList = {QString::fromUtf8("さくら さくら"), QString()};
    k.UpperLineTimes = {0, 4000000};
    k.LowerLineList = {QString::fromUtf8("やよいの空は"), QString()};
    k.LowerLineTimes = {0, 4000000};
    k.SungTextList = {QString::fromUtf8("0さ"), QString::fromUtf8("0さく"), QString::fromUtf8("0さくら"),
                      QStringLiteral("0")};
    k.SungTextTimes = {1000000, 1500000, 2000000, 2500000};
    return {{"LRC line at the bottom", lrc(0), 2000000},
            {"LRC line at the left", lrc(4), 2000000},
            {"karaoke lines in the middle of a unit", karaoke, 1750000}};
}

// The MD5 of the frame's bytes, in hex.
inline QByteArray drawnFrameDigest(const ShortLineFrame& c) {
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(0xFF203040);
    FrameOverlays hook(OverlaySettings{}, c.lyrics);
    // The karaoke wipe moves frame by frame: the frames before lead up to it.
    for (int64_t t = 0; t < c.pts; t += 40000) {
        QImage scratch = frame;
        hook.FFEncoderVideoOutputHook(scratch, t);
    }
    hook.FFEncoderVideoOutputHook(frame, c.pts);
    return QCryptographicHash::hash(QByteArrayView(frame.constBits(), frame.sizeInBytes()),
                                    QCryptographicHash::Md5)
        .toHex();
}

}  // namespace lyric_fit

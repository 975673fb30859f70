#pragma once
#include "slideshow/lyrics/LyricTables.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

// The lyrics dialog's sample picture: the output frame shrunk to the sample
// width, with the song's lyrics drawn by the export's own loaders and drawing
// routines through a scaled painter, so it shows what the video will show.
class LyricsPreview {
public:
    static constexpr int PictureWidth = 632;
    // A 16:9 frame's height at PictureWidth. A frame of a taller shape is
    // shown narrower instead, so that the dialog keeps its size on small screens.
    static constexpr int PictureHeight = 356;
    // Under the lyrics when no background picture was given.
    static constexpr QRgb DefaultBackground = 0xFF404858;

    // outputFrame: the frame size of the output profile; an unusable size
    // counts as a 16:9 frame of the sample width.
    explicit LyricsPreview(QSize outputFrame);

    QSize outputFrame() const { return frame_; }
    QSize pictureSize() const { return picture_; }
    // Shown under the lyrics; scaled to the picture. Null: DefaultBackground.
    void setBackground(const QImage& background);

    // Loads the lyrics with the readers the export uses, shifted by
    // lrcDelayTime (minus the dialog's offset); an empty or unknown file
    // clears them. True when any line was loaded.
    bool load(const QString& fileName, int64_t lrcDelayTime, int64_t musicDuration);
    bool hasLyrics() const;
    bool isKaraoke() const;

    void setStyle(const LyricStyleSettings& style);
    const LyricStyleSettings& style() const { return state_.style; }

    // The picture at song time t (microseconds from the song's start). Going
    // back, or forward by more than one line or unit, looks the lyrics up as
    // a song played up to t would show them. Before the first lyric (or
    // without lyrics) the idle sample is drawn, in the style of the kind given.
    QImage render(int64_t t, bool karaokeKind);

    // Text of the idle samples.
    QString idleLineText;
    QString idleUpperText;
    QString idleLowerText;

private:
    QSize frame_;
    QSize picture_;
    QImage background_;
    LyricState state_;
    int64_t last_ = -1;
    int64_t first_ = 0;
};

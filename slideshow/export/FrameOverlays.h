#pragma once
#include "platform/encoder/EncoderTypes.h"
#include "slideshow/lyrics/LyricTables.h"

#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
class LyricLayers;

// What lies over the whole video, fixed for one export.
struct OverlaySettings {
    bool FrameImageEnabled = false;
    QImage FrameImage;  // the album frame, with its transparency
    bool TextLogoEnabled = false;
    bool ImageLogoEnabled = false;
    QString TextLogoStr;   // added-text list
    QString ImageLogoStr;  // added-image list
    int64_t HeaderDuration = 0;  // 0 when the opening is off
    int64_t HeaderMusicShift = 0;
};

// The song clock as the lyrics and the frame producer keep it; both are read
// on the encoder's worker. An empty function reads as 0 / no closing.
struct OverlayClock {
    // The output time at which the song heard at output time pts started.
    std::function<int64_t(int64_t pts)> SongStartTime;
    // The output time of the closing's first frame; INT64_MAX until it is made.
    std::function<int64_t()> ClosingStart;
};

// The album frame picture stretched over the whole canvas.
void DrawFrameImage(QPainter& Canvas, const QImage& Image, int Width, int Height);

// The enabled image watermarks (the i-th enabled entry of ImageList drawn from
// Logoimages[i], sized by its percentages, at its opacity), then the enabled
// text watermarks as added texts at scale 1.
void DrawLogos(QPainter& Canvas, bool TextEnabled, bool ImageEnabled, const QString& TextList,
               const QString& ImageList, const QList<QImage>& Logoimages);

// The output-frame hook: album frame, watermarks and the lyrics of the song
// playing, drawn into each output frame in place. Runs on the encoder's
// worker; the lyric tables are read under their mutex.
class FrameOverlays final : public encoder::VideoHook {
public:
    FrameOverlays(OverlaySettings settings, std::shared_ptr<LyricState> lyrics, OverlayClock clock = {});
    ~FrameOverlays() override;

    // Loads one image per enabled entry of the list, in order; one that cannot
    // be read stays empty and draws nothing. Call before the encoder starts.
    void LoadLogoImages(const QString& ImageList);
    const QList<QImage>& Logoimages() const { return logoImages_; }

    // Starts drawing the first lyric layers for frames of Width x Height.
    // Call before the encoder starts.
    void PrepareLyrics(int Width, int Height);

    void videoOutputHook(encoder::FrameView frame, int64_t pts) override;
    // Known with lyrics alone: the album frame and the watermarks may cover any row.
    bool reportsDrawnRows() const override;
    bool drawnRows(int& top, int& bottom) const override;
    // The same on an RGB32 picture.
    void FFEncoderVideoOutputHook(QImage& frame, int64_t pts);

    // Lyric time of the last frame: its output time less the song's start, the
    // opening and the music shift.
    int64_t APTS() const { return apts_; }

private:
    OverlaySettings settings_;
    std::shared_ptr<LyricState> lyrics_;
    OverlayClock clock_;
    QList<QImage> logoImages_;
    std::unique_ptr<LyricLayers> layers_;  // the lyric lines drawn once each
    int64_t apts_ = 0;
    bool rowsKnown_ = false;  // of the last frame drawn
    int drawnTop_ = 0, drawnBottom_ = 0;
};

#pragma once
#include "slideshow/project/MyRec.h"
#include "slideshow/project/PicPram.h"

#include <QSize>
#include <QString>
#include <cstdint>

// The extras of the exported video as the export start and the output dialog
// read them. All off until the more-settings dialog fills them.
struct OutputExtras {
    bool HeaderEnabled = false;
    int32_t HeaderMode = 0;  // 0 picture, 1 video clip
    QString HeaderFileName;
    int64_t HeaderDuration = 0;
    int64_t HeaderMusicShift = 0;
    bool HeaderMute = false;
    int32_t HeaderFrameRate = 0;

    // Texts, pictures and frame drawn over a picture opening and closing.
    QString HeaderAddTexts;
    QString HeaderAddImages;
    QString HeaderEdgeImage;
    bool HeaderEnableEdge = false;

    bool TrailerEnabled = false;
    int32_t TrailerMode = 0;
    QString TrailerFileName;
    int64_t TrailerDuration = 0;
    bool TrailerMute = false;
    int32_t TrailerFrameRate = 0;
    QString TrailerAddTexts;
    QString TrailerAddImages;
    QString TrailerEdgeImage;
    bool TrailerEnableEdge = false;

    bool FrameImageEnabled = false;
    QString FrameImageFileName;
    bool BackgroundEnabled = false;
    QString BackgroundFileName;

    bool TextLogoEnabled = false;
    bool ImageLogoEnabled = false;
    QString TextLogoStr;  // added-text list of the text watermarks
    QString ImageLogoStr;
    QString WatermarkFrameSize;  // OutputSizeText when the watermarks were placed
};

// How a clip's frames are fitted to the frame input's rate: one frame in
// DeleteIndex is dropped (clip faster) or shown twice (clip slower).
struct FrameRateAdaptation {
    int32_t Mod = 0;  // clip rate - input rate
    int32_t DeleteIndex = 0;
    int32_t VideoFrameIndex = 0;
    bool DoubleFrame = false;

    static FrameRateAdaptation of(int32_t clipRate, int32_t inputRate);
};

// Everything the export start decides for one export, ready for the encoder
// job, the frame producer and the audio read. Times are microseconds.
struct ExportPlan {
    uint8_t OutputMode = 0;  // 1..7
    int32_t PicCount = 0;
    int32_t MusicCount = 0;

    int64_t VideoDuration = 0;
    int64_t VDuration = 0;
    int64_t AudioDuration = 0;
    int64_t FOutputDuration = 0;  // music part delivered by the audio read
    int64_t TimeLength = 0;       // picture part
    int32_t VRTimes = 1;          // plays of the picture list (mode 6)
    int32_t ARTimes = 1;          // plays of the music (mode 1)
    bool LoopMusic = false;

    QString OutFrameSize;  // width "*" height, the automatic size filled in
    int32_t FFrameWidth = 0;
    int32_t FFrameHeight = 0;
    bool StretchFourThree = false;

    int32_t ProfileFrameRate = 0;  // what the output options ask for
    int32_t InputFrameRate = 0;    // rate of the frame input
    int32_t OutFrameRate = 0;      // frames per second for frame counts

    int32_t FPictureRepeats = 1;
    int32_t FEffectRepeats = 1;
    int32_t FPictureProgress = 0;
    int32_t FEffectProgress = 0;
    int32_t FLastEffectProgress = -1;
    int32_t FPictureIndex = -1;
    int32_t FLastFrameDrawn = 0;
    bool FDoTransition = true;
    bool BeginingImageVideo = true;
    double PERate = 1.0;

    int MakingIndex = 0;  // the first item of the picture list
    PMyRec MakingData = nullptr;
    FrameRateAdaptation Making;   // when the first item is a clip
    FrameRateAdaptation Header;   // video opening
    FrameRateAdaptation Trailer;  // video closing

    int32_t FRemainsSize = 0;
    int32_t FRemainsSize1 = 0;
    int32_t FRemainsSize2 = 0;
    int32_t FRemainsSize3 = 0;
    int32_t APTS = 0;
    int64_t AllAudioDuration = 0;
    uint8_t LoopCount = 1;
    int32_t BTime = 0;
    int32_t MusicIndex = 0;
    int64_t SongStartTime = 0;
    bool ClosingReached = false;
    bool UserStop = false;
};

// Output frames for a time t: Trunc(t / 1 s x rate), at least 1.
int32_t RepeatFrames(int64_t t, int32_t rate);

// Whole frames per second of a profile's frame-rate field: 29.97 -> 30,
// 23.976 -> 24, a whole number as it is, anything else 25.
int32_t ProfileFrameRate(const QString& fpsField);

// width "*" height; 1280 and 960 stand in for a part that is not a positive number.
QSize ParseFrameSize(const QString& outFrameSize);

// The longest side of a frame the export makes: the widest frame the video
// encoders take (H.264 at its highest levels).
constexpr int MaximumFrameSide = 8192;
// Whether width "*" height names a frame the export can encode: two whole
// numbers from 1 to MaximumFrameSide.
bool FrameSizeEncodable(const QString& outFrameSize);

// The canvas an export draws its frames on for a profile string: the
// profile's frame size (the automatic one from the reference picture and the
// screen), in the shape a disc shows it. frameSizeText gets the frame size
// as "%d*%d" in lower case.
QSize ExportCanvasSize(const QString& profile, QSize reference, QSize screen, QString* frameSizeText = nullptr);

// Whether a 4:3 picture set goes to an NTSC DVD, whose frames then stretch.
bool StretchesFourThree(int32_t orgImageWidth, int32_t orgImageHeight, const QString& profileFormat);

// Fits the pictures' display times to the music in steps of 0.2 s; clips are
// never changed. Lengthen adds to the display times (false when there is no
// picture); otherwise takes off display times, then transition times (false
// when the pictures cannot shrink enough: nothing is changed then).
// VideoDuration follows every change.
bool AutoChangeVideoDuration(MyRecList& pictures, ExportSummary& summary, bool Lengthen);

enum class ModeOutcome {
    Applied,
    ShortenFailed,   // mode 3 cannot fit the pictures into the music
    LengthenFailed,  // mode 7 without a picture to lengthen
    NoLength,        // the video would last 0 s or less
};

// Turns the output mode into the lengths of the plan (VRTimes, ARTimes,
// LoopMusic, TimeLength, FOutputDuration) from the summary's durations. Modes 3
// and 7 change the pictures' times. Without music the video is as long as the
// pictures, whatever the mode.
ModeOutcome ApplyOutputMode(uint8_t mode, MyRecList& pictures, ExportSummary& summary, ExportPlan& plan);

// Frame rates and the first item's frame counts: the frame input runs at the
// profile's rate whatever the clips' rates; InputFrameRate of the summary is
// set to it. first may be null for an empty list.
void SetFrameCounts(ExportPlan& plan, ExportSummary& summary, const QString& fpsField, PMyRec first);

// Primes the clip-audio ring and the paused spans for the item that starts the
// export: its clip sound gets the next entry (decoder opened on the clip,
// flags and volumes set), its paused span starts at 0.
void PrimeFirstItem(ExportSummary& summary, const TMyRec& first);

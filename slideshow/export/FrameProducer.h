#pragma once
#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <span>

#include "effects/TransitionTable.h"
#include "platform/encoder/EncoderTypes.h"
#include "slideshow/export/ExportAudio.h"
#include "slideshow/export/Motion.h"
#include "slideshow/export/PicturePrep.h"
#include "slideshow/project/MyRec.h"

// The frames of a clip, in order, as the producer reads them.
class ClipFrameSource {
public:
    virtual ~ClipFrameSource() = default;
    virtual bool open(const QString& path) = 0;
    virtual void close() = 0;
    // The next frame into image (its buffer is reused when it can be) with its
    // presentation time in microseconds; false at the end or on failure.
    virtual bool readFrame(QImage& image, int64_t& timeUs) = 0;
    // The display aspect (width / height) of the frame read last, which a clip
    // may change part way; 0 when the source does not know it, and the
    // clip's aspect from its record is taken.
    virtual double frameAspect() const { return 0.0; }
    // The size each frame is drawn at, from its own size and display aspect.
    // A source that can hands out its frames at that size, so that they are
    // drawn unscaled; one that cannot ignores it.
    virtual void setDrawnSize(std::function<QSize(QSize own, double aspect)> /*drawnSize*/) {}
    // The own size of the frame read last, when it was handed out at another
    // (its drawn size); empty when the image has its own size.
    virtual QSize frameSize() const { return {}; }
};

using ClipFrameSourceFactory = std::function<std::unique_ptr<ClipFrameSource>()>;

// The platform's video decoder behind that interface.
std::unique_ptr<ClipFrameSource> makeVideoClipSource();

// Where a decoded clip frame of its own size `frame` goes in a canvas of W x H
// at its display aspect A: it keeps its displayed shape with bands beside or
// above and below, unless Tensile (a wider clip) or StretchFourThree (a
// narrower one) stretches it over the whole canvas. An aspect that is not a
// positive number counts as the frame's own width / height.
QRect FittedClipRect(int W, int H, double A, QSize frame, const FitOptions& options);

// Draws a decoded clip frame into canvas (W x H) into its FittedClipRect, with
// the background (or what canvas holds) in the bands. ownSize is the frame's
// own size when the image was scaled from it already (empty: the image's
// size); an image of the rectangle's size is drawn as it is.
void DrawClipFrameFitted(QImage& canvas, int W, int H, double A, const QImage& frame, const FitOptions& options,
                         QSize ownSize = {});

// What the export start decided for the frames. Times are microseconds.
struct FrameProducerSetup {
    const MyRecList* pictures = nullptr;  // the picture and clip list, read on the main thread only
    int32_t FFrameWidth = 0;
    int32_t FFrameHeight = 0;
    int32_t OutFrameRate = 25;  // for turning times into frame counts
    int64_t TimeLength = 0;     // the whole output, opening and closing included
    int32_t VRTimes = 1;        // plays of the list

    bool HeaderEnabled = false;
    int32_t HeaderMode = 0;  // 0 picture, 1 video
    QString HeaderFileName;
    int64_t HeaderDuration = 0;
    double HeaderAspectRatio = 0.0;
    QImage HeaderBitmap;  // a picture opening, prepared at the frame size

    bool TrailerEnabled = false;
    int32_t TrailerMode = 0;
    QString TrailerFileName;
    int64_t TrailerDuration = 0;
    double TrailerAspectRatio = 0.0;
    QImage TrailerBitmap;

    bool BackgroundEnabled = false;
    QImage BackgroundBitmap;  // at the frame size
    bool Tensile = false;
    bool StretchFourThree = false;
};

struct FrameProducerServices {
    ClipFrameSourceFactory makeClipSource;              // empty: the platform's video decoder
    // A picture file, for a picture shown with motion or still (moves false).
    // Empty: the file decoded at the size the frame needs.
    std::function<QImage(const QString& file, bool moves)> loadPicture;
    std::span<const effects::TEffect> effects;          // empty: the transition table
    effects::EffectRandom* random = nullptr;            // null: the program's generator
    bool readAhead = true;  // the program's loader decodes the next picture on another thread
};

// Where the producer stands; the names are those of the export's state.
struct FrameProducerState {
    int32_t FPictureIndex = -1;  // items completed - 1
    int32_t FPictureRepeats = 1;
    int32_t FPictureProgress = 0;
    int32_t FEffectRepeats = 1;
    int32_t FEffectProgress = 0;
    int32_t FLastEffectProgress = -1;
    bool FDoTransition = true;
    bool isTheLastImage = false;   // the fade to the end picture runs or has run
    bool EndPictureShown = false;  // that fade is over: the end picture stays
    bool BeginingImageVideo = true;
    uint8_t LastPushPullLen = 0;
    uint8_t LastLenDirection = 0;
    int MakingIndex = 0;
    double PERate = 1.0;
    int64_t FCurrentPTS = 0;  // time of the last clip frame shown, from the clip's start
};

// Draws every video frame of an export, one call per frame, on the main thread.
// The output runs: opening, the items of the list (each picture through its
// incoming transition, then shown with its motion; each clip by its frames),
// a fade (entry 119) to the end picture, which then stays, and the closing.
class FrameProducer final : public encoder::FrameSource {
public:
    // The schedule is shared with the audio read, primed for the first item.
    FrameProducer(FrameProducerSetup setup, std::shared_ptr<ExportSchedule> schedule,
                  FrameProducerServices services = {});
    ~FrameProducer() override;
    FrameProducer(const FrameProducer&) = delete;
    FrameProducer& operator=(const FrameProducer&) = delete;

    // Draws the frame at output time TS into canvas. 0, or with
    // setReportsUnchanged kSameFrame for a frame equal to the one before, which is then
    // not drawn; never the end: the output length of the job ends the video.
    int FIAReadFrameCanvas(const encoder::FrameView& canvas, int64_t TS);
    int readFrame(encoder::FrameView canvas, int64_t index, int64_t pts) override;
    // Every frame drawn covers the whole canvas.
    bool fillsWholeCanvas() const override { return true; }
    // A frame that shows exactly what the frame before showed (a still picture
    // held on screen, the end picture) is answered with kSameFrame and left undrawn,
    // for a caller that keeps the previous frame itself.
    void setReportsUnchanged(bool on) { reportsUnchanged_ = on; }

    // Loads the current item's picture and draws its first state into FDestination.
    void PrepareIncomingPicture();
    // FTarget := FSource with FDestination coming in by entry EffectIndex at Percent.
    void TransitionStep(int Percent, int EffectIndex);

    // Set once the closing has begun.
    bool ClosingReached() const { return closingStart_.load() != NoClosingYet; }
    // The time of the closing's first frame, once it has been made; read by the
    // output hook on the encoder's worker. Frames are made ahead of the ones
    // being encoded, so the hook compares its own frame's time with this.
    static constexpr int64_t NoClosingYet = INT64_MAX;
    int64_t ClosingStart() const { return closingStart_.load(); }

    const FrameProducerState& state() const { return state_; }
    const QImage& FSource() const { return source_; }
    // A moving picture's frames are drawn straight into the canvas; FDestination
    // is brought up to the last of them when it is read.
    const QImage& FDestination() {
        catchUpDestination();
        return destination_;
    }
    const QImage& FTarget() const { return target_; }

private:
    struct ClipPlayback;

    PMyRec MakingData() const;
    bool listExhausted() const;
    void openClip(PMyRec clip);
    void startItem(PMyRec item);
    void advanceItem();
    void setRepeatsFrom(PMyRec item);
    int64_t frameInterval() const;
    // TransitionStep drawing into `into`, a frame of FTarget's size and format.
    void transitionStepInto(QImage& into, int Percent, int EffectIndex);

    bool stepClip(ClipPlayback& clip, int64_t TS, int64_t end);
    void drawClip(QImage& canvas, const ClipPlayback& clip, double aspect);
    static double shownAspect(const ClipPlayback& clip, double recorded);
    std::unique_ptr<ClipFrameSource> makeClipSource() const;
    void playSegment(ClipPlayback* clip, QImage& canvas, int64_t TS, int64_t end, double aspect);
    void listClipFrame(QImage& canvas, int64_t TS);

    void chooseTransitionSource();
    void drawIncomingMotion();
    // The shown picture's motion on display frame FPictureProgress.
    struct DisplayMotion {
        uint8_t kind = 0;  // PushPullLen: 0 none, 1 pull, 2 push, 3 pan
        uint8_t direction = 0;
        int T = 1, p = 0;
        int E = 1;
        double rate = 1.0;
    };
    DisplayMotion displayMotion() const;
    // Draws it into `into`; false when it does not move. whole: every pixel of into was set.
    bool drawDisplayMotion(const DisplayMotion& motion, QImage& into, bool& whole);
    // FDestination gets the display frame last drawn straight into a canvas.
    void catchUpDestination();

    void fillFrom(QImage& into, const QImage& from) const;  // at (0, 0), black where from has nothing
    // The picture of file, decoded ahead if it was the one expected; starts
    // decoding the next items' pictures meanwhile.
    QImage takePicture(const PMyRec& item);
    void readPicturesAhead(qsizetype pictureBytes);

    FrameProducerSetup setup_;
    std::shared_ptr<ExportSchedule> schedule_;
    FrameProducerServices services_;
    std::unique_ptr<effects::EffectRandom> ownRandom_;
    FitOptions fit_;
    FrameProducerState state_;

    QImage source_;       // FSource
    QImage destination_;  // FDestination
    QImage target_;       // FTarget
    QImage LVFrame;       // the last clip frame shown
    PictureMotion motion_;
    std::unique_ptr<ClipPlayback> making_;
    std::unique_ptr<ClipPlayback> header_;
    std::unique_ptr<ClipPlayback> trailer_;
    uint32_t transitionSerial_ = 0;
    bool reportsUnchanged_ = false;
    bool lastShowedDestination_ = false;  // the last frame given was FDestination as it is now
    bool destinationBehind_ = false;      // the frame of lastMotion_ is not in FDestination yet
    bool lastShowedTransition_ = false;   // the last frame given was the transition at FLastEffectProgress
    bool targetBehind_ = false;           // that frame was drawn into the canvas only, not into FTarget
    DisplayMotion lastMotion_;
    std::atomic<int64_t> closingStart_{NoClosingYet};
    // The next pictures, decoded on other threads while this one is shown, so
    // that the frames do not wait for a large photograph at each change. One
    // JPEG decode can take longer than a short display, so several pictures
    // are decoded side by side while their decoded size stays small.
    struct AheadPicture {
        QString file;
        bool moves = false;
        std::future<QImage> image;
    };
    bool readAhead_ = false;  // only the program's own loader is called from other threads
    std::deque<AheadPicture> ahead_;
    int64_t aheadFrom_ = 0;  // the list position (plays counted on) of the next picture to read ahead
};

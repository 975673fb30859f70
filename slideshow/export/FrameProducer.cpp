#include "slideshow/export/FrameProducer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/BlockTransfer.h"
#include "effects/Compose.h"
#include "platform/base/ProgramRandom.h"
#include "platform/media/VideoDecoder.h"
#include "slideshow/export/ExportPlan.h"

namespace {

constexpr int FadeEntry = 119;  // the fixed fade after the last item

// Clip frame times and output times are both rounded to whole microseconds;
// this keeps a frame that is due at exactly the output time from slipping a frame.
constexpr int64_t TimeTolerance = 500;

// The transitions draw with the program's one generator.
class ProgramEffectRandom final : public effects::EffectRandom {
public:
    uint32_t seed() const override { return ProgramRandom::seed(); }
    void setSeed(uint32_t seed) override { ProgramRandom::setSeed(seed); }
};

class VideoClipSource final : public ClipFrameSource {
public:
    bool open(const QString& path) override { return decoder_.open(path); }
    void close() override { decoder_.close(); }
    bool readFrame(QImage& image, int64_t& timeUs) override {
        // Hand the caller's frame back to the decoder, which uses its memory again when it can.
        frame_.image = std::move(image);
        const bool ok = decoder_.readFrame(frame_);
        image = std::move(frame_.image);
        timeUs = frame_.timeUs;
        return ok;
    }
    double frameAspect() const override { return frame_.displayAspect; }
    void setDrawnSize(std::function<QSize(QSize own, double aspect)> drawnSize) override {
        decoder_.setOutputSize(std::move(drawnSize));
    }
    QSize frameSize() const override { return frame_.decodedSize; }

private:
    VideoDecoder decoder_;
    VideoDecoder::Frame frame_;
};

int64_t evenDown(int64_t x) { return x / 2 * 2; }

effects::Frame32 viewOf(QImage& image) {
    return {image.bits(), ptrdiff_t(image.bytesPerLine()), image.width(), image.height()};
}

effects::ConstFrame32 constViewOf(const QImage& image) {
    return {image.constBits(), ptrdiff_t(image.bytesPerLine()), image.width(), image.height()};
}

}  // namespace

std::unique_ptr<ClipFrameSource> makeVideoClipSource() { return std::make_unique<VideoClipSource>(); }

QRect FittedClipRect(int W, int H, double A, QSize frame, const FitOptions& options) {
    const int64_t w = frame.width();
    if (w < 1 || W < 1 || H < 1) return {};
    const QRect whole(0, 0, W, H);

    // The frame's height as its display aspect gives it, halves to even.
    int64_t d = 0;
    if (std::isfinite(A) && A > 0) {
        const double rows = std::nearbyint(double(w) / A);
        if (rows >= 1 && rows < 1e9) d = evenDown(int64_t(rows));
    }
    if (d <= 0) d = frame.height();  // no usable aspect: the pixels are taken as square
    if (d <= 0) return {};

    const int64_t h = evenDown(int64_t(W) * d / w);
    const int64_t dy = H - h;
    if (dy >= 0) {
        if (dy == 0 || options.Tensile) return whole;
        return QRect(0, int(dy / 2), W, int(H - 2 * (dy / 2)));
    }
    const int64_t wf = evenDown(w * H / d);
    const int64_t dx = W - wf;
    if (options.StretchFourThree) return whole;
    return QRect(int(dx / 2), 0, int(W - 2 * (dx / 2)), H);
}

void DrawClipFrameFitted(QImage& canvas, int W, int H, double A, const QImage& frame, const FitOptions& options,
                         QSize ownSize) {
    if (canvas.isNull() || frame.isNull()) return;
    const QRect rect = FittedClipRect(W, H, A, ownSize.isEmpty() ? frame.size() : ownSize, options);
    if (rect.isNull()) return;

    QPainter painter(&canvas);
    if (rect != QRect(0, 0, W, H) && options.BackgroundEnabled && !options.BackgroundBitmap.isNull())
        painter.drawImage(0, 0, options.BackgroundBitmap);
    if (rect.isEmpty()) return;
    if (frame.size() == rect.size()) {
        painter.drawImage(rect.topLeft(), frame);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, frame);
    }
}

// One clip being played: its decoder, the frame decoded ahead and the times.
// Frames are chosen by time, so a clip of any rate plays at its own speed.
struct FrameProducer::ClipPlayback {
    std::unique_ptr<ClipFrameSource> source;
    int64_t nominalInterval = 40000;  // a frame's length when the clip does not show it

    bool started = false;
    int64_t startTS = 0;  // output time of the clip's first frame
    bool haveBase = false;
    int64_t baseTime = 0;  // the first frame's own time

    QImage pending;  // decoded, not yet due
    bool hasPending = false;
    int64_t pendingTime = 0;
    double pendingAspect = 0;  // its display aspect as the source tells it (0: unknown)
    QSize pendingSize;         // its own size, when it was handed out at its drawn size

    bool gotFrame = false;  // LVFrame holds a frame of this clip
    double shownAspect = 0;  // the display aspect of that frame (0: unknown)
    QSize shownSize;         // and its own size (empty: LVFrame's)
    int64_t lastShownTime = 0;
    int64_t lastInterval = 0;
    bool sourceDone = false;
    bool ended = false;
};

FrameProducer::FrameProducer(FrameProducerSetup setup, std::shared_ptr<ExportSchedule> schedule,
                             FrameProducerServices services)
    : setup_(std::move(setup)), schedule_(std::move(schedule)), services_(std::move(services)) {
    if (!schedule_) schedule_ = std::make_shared<ExportSchedule>();
    if (!services_.makeClipSource) services_.makeClipSource = makeVideoClipSource;
    if (!services_.loadPicture) {
        readAhead_ = services_.readAhead;
        const QSize need(setup_.FFrameWidth, setup_.FFrameHeight);
        services_.loadPicture = [need](const QString& file, bool moves) {
            return loadPictureBitmap(file, nullptr, need, !moves);
        };
    }
    if (services_.effects.empty()) services_.effects = effects::TransitionEffects;
    if (!services_.random) {
        ownRandom_ = std::make_unique<ProgramEffectRandom>();
        services_.random = ownRandom_.get();
    }
    setup_.FFrameWidth = std::max(setup_.FFrameWidth, 1);
    setup_.FFrameHeight = std::max(setup_.FFrameHeight, 1);
    setup_.OutFrameRate = std::max(setup_.OutFrameRate, 1);
    setup_.VRTimes = std::max(setup_.VRTimes, 1);

    // The work bitmaps live for the whole export; every frame draws into them in place.
    // FTarget only when a transition is drawn into it (see transitionStepInto).
    for (QImage* image : {&source_, &destination_}) {
        *image = QImage(setup_.FFrameWidth, setup_.FFrameHeight, QImage::Format_RGB32);
        image->fill(Qt::black);
    }
    fit_.Tensile = setup_.Tensile;
    fit_.StretchFourThree = setup_.StretchFourThree;
    fit_.BackgroundEnabled = setup_.BackgroundEnabled;
    fit_.BackgroundBitmap = setup_.BackgroundBitmap;
    motion_.BackgroundEnabled = setup_.BackgroundEnabled;
    motion_.BackgroundBitmap = setup_.BackgroundBitmap;

    auto segment = [&](bool enabled, int mode, const QString& file) {
        std::unique_ptr<ClipPlayback> clip;
        if (enabled && mode == 1) {
            clip = std::make_unique<ClipPlayback>();
            clip->nominalInterval = frameInterval();
            clip->source = makeClipSource();
            if (clip->source && !clip->source->open(file)) clip->source.reset();
        }
        return clip;
    };
    header_ = segment(setup_.HeaderEnabled, setup_.HeaderMode, setup_.HeaderFileName);
    trailer_ = segment(setup_.TrailerEnabled, setup_.TrailerMode, setup_.TrailerFileName);

    // The first item: its clip opens here; its sound and paused span were
    // primed with the schedule.
    if (PMyRec first = MakingData()) {
        setRepeatsFrom(first);
        if (first->isVideo) openClip(first);
    }
}

FrameProducer::~FrameProducer() = default;

int64_t FrameProducer::frameInterval() const { return 1000000 / setup_.OutFrameRate; }

PMyRec FrameProducer::MakingData() const {
    return setup_.pictures ? setup_.pictures->at(state_.MakingIndex) : nullptr;
}

// Every item of the list counts, clips included, so that the end picture
// comes after the last item of the last play and never a second time through.
bool FrameProducer::listExhausted() const {
    const int64_t items = setup_.pictures ? setup_.pictures->count() : 0;
    return state_.FPictureIndex >= items * setup_.VRTimes - 1;
}

void FrameProducer::setRepeatsFrom(PMyRec item) {
    if (!item) return;
    state_.FPictureRepeats = RepeatFrames(item->PictureDelay, setup_.OutFrameRate);
    state_.FEffectRepeats = RepeatFrames(item->TransitionDelay, setup_.OutFrameRate);
    state_.PERate = double(state_.FPictureRepeats) / double(state_.FEffectRepeats);
}

// A clip's frames are scaled where they are decoded, straight to the size
// they are drawn at: drawing then copies them, and a turned frame is turned
// at that size.
std::unique_ptr<ClipFrameSource> FrameProducer::makeClipSource() const {
    std::unique_ptr<ClipFrameSource> source = services_.makeClipSource();
    if (!source) return source;
    const int W = setup_.FFrameWidth, H = setup_.FFrameHeight;
    FitOptions fit;
    fit.Tensile = fit_.Tensile;
    fit.StretchFourThree = fit_.StretchFourThree;
    source->setDrawnSize([W, H, fit](QSize own, double aspect) { return FittedClipRect(W, H, aspect, own, fit).size(); });
    return source;
}

void FrameProducer::openClip(PMyRec clip) {
    making_ = std::make_unique<ClipPlayback>();
    making_->nominalInterval = clip->VideoFrameRate > 0 ? 1000000 / clip->VideoFrameRate : frameInterval();
    making_->source = makeClipSource();
    if (making_->source && !making_->source->open(clip->ImageFileName)) making_->source.reset();
}

void FrameProducer::startItem(PMyRec item) {
    if (!item || !item->isVideo) return;
    openClip(item);
    if (item->hasAudio && item->keepAudio) {
        std::lock_guard lock(schedule_->mutex);
        schedule_->startClipAudio(*item);
    }
}

void FrameProducer::advanceItem() {
    const int count = setup_.pictures ? setup_.pictures->count() : 0;
    if (count <= 0) return;
    state_.MakingIndex = (state_.MakingIndex + 1) % count;
    // After the last item nothing starts: the end picture follows.
    if (listExhausted()) return;
    PMyRec item = MakingData();
    startItem(item);
    if (item->AudioPaused) {
        std::lock_guard lock(schedule_->mutex);
        ++schedule_->PausedSpanSlot;
    }
}

// ---- clips ----

bool FrameProducer::stepClip(ClipPlayback& clip, int64_t TS, int64_t end) {
    if (!clip.started) {
        clip.started = true;
        clip.startTS = TS;
    }
    if (clip.ended) return true;
    const int64_t elapsed = TS - clip.startTS;

    for (;;) {
        if (!clip.hasPending && !clip.sourceDone) {
            int64_t time = 0;
            bool ok = false;
            try {
                ok = clip.source && clip.source->readFrame(clip.pending, time);
            } catch (...) {
                ok = false;  // a decoder that throws has ended its clip
            }
            if (!ok || clip.pending.isNull()) {
                clip.sourceDone = true;
            } else {
                if (!clip.haveBase) {
                    clip.haveBase = true;
                    clip.baseTime = time;
                }
                clip.pendingTime = time - clip.baseTime;
                clip.pendingAspect = clip.source->frameAspect();
                clip.pendingSize = clip.source->frameSize();
                // Frames past the clip's length are not shown.
                if (clip.pendingTime > end)
                    clip.sourceDone = true;
                else
                    clip.hasPending = true;
            }
        }
        if (!clip.hasPending || clip.pendingTime > elapsed + TimeTolerance) break;
        // The last frame whose time is not after the elapsed time is the one shown.
        if (clip.gotFrame) clip.lastInterval = clip.pendingTime - clip.lastShownTime;
        std::swap(LVFrame, clip.pending);
        clip.shownAspect = clip.pendingAspect;
        clip.shownSize = clip.pendingSize;
        clip.lastShownTime = clip.pendingTime;
        clip.hasPending = false;
        clip.gotFrame = true;
        state_.FCurrentPTS = clip.lastShownTime;
    }

    if (clip.sourceDone && !clip.hasPending) {
        // The last frame keeps the screen for its own length, then the clip is over.
        const int64_t length = clip.lastInterval > 0 ? clip.lastInterval : clip.nominalInterval;
        if (!clip.gotFrame || elapsed + TimeTolerance >= clip.lastShownTime + length) clip.ended = true;
    }
    return clip.ended;
}

void FrameProducer::drawClip(QImage& canvas, const ClipPlayback& clip, double aspect) {
    if (!clip.gotFrame) {
        // A clip that gave no frame at all leaves what was shown last.
        fillFrom(canvas, FDestination());
        return;
    }
    canvas.fill(Qt::black);
    DrawClipFrameFitted(canvas, setup_.FFrameWidth, setup_.FFrameHeight, shownAspect(clip, aspect), LVFrame, fit_,
                        clip.shownSize);
}

// Each frame is fitted by its own shape, which may change part way through a
// clip; the clip's recorded aspect only where the source does not tell it.
double FrameProducer::shownAspect(const ClipPlayback& clip, double recorded) {
    return clip.shownAspect > 0 ? clip.shownAspect : recorded;
}

void FrameProducer::playSegment(ClipPlayback* clip, QImage& canvas, int64_t TS, int64_t end, double aspect) {
    if (!clip) {
        fillFrom(canvas, FDestination());
        return;
    }
    const bool ended = stepClip(*clip, TS, end);
    drawClip(canvas, *clip, aspect);
    if (ended && clip->gotFrame) {
        destinationBehind_ = false;
        fillFrom(destination_, canvas);
    }
}

void FrameProducer::listClipFrame(QImage& canvas, int64_t TS) {
    PMyRec clip = MakingData();
    state_.BeginingImageVideo = false;
    {
        std::lock_guard lock(schedule_->mutex);
        if (clip->hasAudio && clip->keepAudio) schedule_->beginClipAudio(TS, clip->PictureDelay);
        if (clip->AudioPaused) schedule_->beginPausedSpan(TS, clip->PictureDelay + clip->TransitionDelay);
    }
    if (!making_) openClip(clip);
    if (!stepClip(*making_, TS, clip->PictureDelay)) {
        drawClip(canvas, *making_, clip->AspectRatio);
        return;
    }

    // The clip is over: its last frame is drawn once more and becomes the
    // outgoing picture of the next transition.
    const double endedAspect = shownAspect(*making_, clip->AspectRatio);
    const QSize endedSize = making_->shownSize;
    const bool gotFrame = making_->gotFrame;
    making_.reset();
    ++state_.FPictureIndex;
    advanceItem();
    setRepeatsFrom(MakingData());
    if (gotFrame) {
        canvas.fill(Qt::black);
        DrawClipFrameFitted(canvas, setup_.FFrameWidth, setup_.FFrameHeight, endedAspect, LVFrame, fit_, endedSize);
        destinationBehind_ = false;
        fillFrom(destination_, canvas);
    } else {
        fillFrom(canvas, FDestination());
    }
}

// ---- pictures ----

void FrameProducer::PrepareIncomingPicture() {
    PMyRec item = MakingData();
    if (!item) return;
    // Decoded once per picture; every frame of its transition and display draws from it.
    const QImage picture = takePicture(item);
    motion_.setSource(picture);
    motion_.FEffectRepeats = state_.FEffectRepeats;
    motion_.PERate = state_.PERate;
    destinationBehind_ = false;
    destination_.fill(Qt::black);
    switch (item->PushPullLen) {
    case 1:
        motion_.ZoomTransitionFrame(false, destination_, state_.FPictureRepeats, 0, item->LenDirection);
        break;
    case 3:
        motion_.PanFrame(destination_, state_.FPictureRepeats, 0, item->LenDirection, false);
        break;
    default:
        DrawPictureFitted(destination_, picture, fit_);
        break;
    }
}

QImage FrameProducer::takePicture(const PMyRec& item) {
    const QString& file = item->ImageFileName;
    const bool moves = item->PushPullLen != 0;
    QImage picture;
    bool found = false;
    // Pictures read ahead for other items than this one are dropped until the
    // expected one comes up.
    while (!ahead_.empty() && !found) {
        AheadPicture next = std::move(ahead_.front());
        ahead_.pop_front();
        QImage decoded = next.image.get();
        found = next.file == file && next.moves == moves;
        if (found) picture = std::move(decoded);
    }
    if (!found) {
        // FPictureIndex counts the items already shown; this one follows them.
        aheadFrom_ = state_.FPictureIndex + 2;
        picture = services_.loadPicture(file, moves);
    }
    if (readAhead_) readPicturesAhead(picture.sizeInBytes());
    return picture;
}

// As many pictures are decoded ahead as fit in kAheadBytes at the size of the
// one just decoded (at least one, at most kMostAhead), so that large moving
// pictures, decoded at twice the frame, are read one at a time.
void FrameProducer::readPicturesAhead(qsizetype pictureBytes) {
    constexpr qsizetype kAheadBytes = qsizetype(48) << 20;
    constexpr qsizetype kMostAhead = 4;
    const qsizetype wanted = std::clamp<qsizetype>(kAheadBytes / std::max<qsizetype>(pictureBytes, 1), 1, kMostAhead);
    const int count = setup_.pictures ? setup_.pictures->count() : 0;
    if (count <= 0) return;
    // The last picture of the last play is followed by the end picture, not by the list again.
    const int64_t end = int64_t(count) * setup_.VRTimes;
    while (qsizetype(ahead_.size()) < wanted && aheadFrom_ < end) {
        const PMyRec next = setup_.pictures->at(int(aheadFrom_ % count));
        ++aheadFrom_;
        if (!next || next->isVideo || next->ImageFileName.isEmpty()) continue;
        AheadPicture entry{next->ImageFileName, next->PushPullLen != 0, {}};
        entry.image = std::async(std::launch::async, services_.loadPicture, entry.file, entry.moves);
        ahead_.push_back(std::move(entry));
    }
}

void FrameProducer::TransitionStep(int Percent, int EffectIndex) { transitionStepInto(target_, Percent, EffectIndex); }

void FrameProducer::transitionStepInto(QImage& into, int Percent, int EffectIndex) {
    // Every pixel of it is drawn below.
    if (into.isNull() && &into == &target_)
        target_ = QImage(setup_.FFrameWidth, setup_.FFrameHeight, QImage::Format_RGB32);
    const effects::Frame32 target = viewOf(into);
    effects::CopyFrame(target, constViewOf(source_));
    effects::TEffectProc proc = nullptr;
    if (EffectIndex >= 1 && size_t(EffectIndex) < services_.effects.size()) proc = services_.effects[size_t(EffectIndex)].Proc;
    // A key of its own for every transition, so that patterned entries differ
    // from one transition to the next but stay put within one.
    const effects::EffectContext context{0x9E3779B9u * transitionSerial_ + 0x632BE5ABu, *services_.random};
    effects::DrawTransition(target, constViewOf(destination_), proc, Percent, context);
}

void FrameProducer::chooseTransitionSource() {
    ++transitionSerial_;
    if (state_.MakingIndex == 0 && state_.BeginingImageVideo) {
        // The picture part begins: it comes in from the opening, the background or black.
        if (setup_.HeaderEnabled && setup_.HeaderMode == 0) {
            fillFrom(source_, setup_.HeaderBitmap);
        } else if (setup_.HeaderEnabled && header_ && header_->gotFrame) {
            source_.fill(Qt::black);
            DrawClipFrameFitted(source_, setup_.FFrameWidth, setup_.FFrameHeight,
                                shownAspect(*header_, setup_.HeaderAspectRatio), LVFrame, fit_, header_->shownSize);
        } else if (setup_.HeaderEnabled) {
            fillFrom(source_, FDestination());
        } else if (setup_.BackgroundEnabled && !setup_.BackgroundBitmap.isNull()) {
            fillFrom(source_, setup_.BackgroundBitmap);
        } else {
            source_.fill(Qt::black);
        }
        PrepareIncomingPicture();
        state_.isTheLastImage = false;
        return;
    }
    fillFrom(source_, FDestination());
    if (!listExhausted()) {
        PrepareIncomingPicture();
        return;
    }
    state_.isTheLastImage = true;
    destinationBehind_ = false;
    if (setup_.TrailerEnabled && setup_.TrailerMode == 0 && !setup_.TrailerBitmap.isNull())
        fillFrom(destination_, setup_.TrailerBitmap);
    else if (setup_.BackgroundEnabled && !setup_.BackgroundBitmap.isNull())
        fillFrom(destination_, setup_.BackgroundBitmap);
    else
        destination_.fill(Qt::black);
}

void FrameProducer::drawIncomingMotion() {
    PMyRec item = MakingData();
    motion_.FEffectRepeats = state_.FEffectRepeats;
    motion_.PERate = state_.PERate;
    const int E = state_.FEffectRepeats, p = state_.FEffectProgress;
    switch (item->PushPullLen) {
    case 2:
        motion_.ZoomTransitionFrame(true, destination_, p, E, item->LenDirection);
        break;
    case 1:
        motion_.ZoomTransitionFrame(false, destination_, E - p, E, item->LenDirection);
        break;
    case 3:
        motion_.PanFrame(destination_, state_.FPictureRepeats, p, item->LenDirection, true);
        break;
    default:
        break;
    }
}

FrameProducer::DisplayMotion FrameProducer::displayMotion() const {
    return {state_.LastPushPullLen, state_.LastLenDirection, state_.FPictureRepeats, state_.FPictureProgress,
            state_.FEffectRepeats, state_.PERate};
}

bool FrameProducer::drawDisplayMotion(const DisplayMotion& m, QImage& into, bool& whole) {
    motion_.FEffectRepeats = m.E;
    motion_.PERate = m.rate;
    // A frame drawn straight into the canvas is read by the encoder only after the next ones are drawn.
    motion_.StreamFrames = &into != &destination_;
    bool moves = true;
    switch (m.kind) {
    case 2:
        whole = motion_.ZoomDisplayFrame(true, into, m.p, m.T, m.direction);
        break;
    case 1:
        whole = motion_.ZoomDisplayFrame(false, into, m.T - m.p, m.T, m.direction);
        break;
    case 3:
        whole = motion_.PanFrame(into, m.T, m.p, m.direction, false);
        break;
    default:
        whole = false;
        moves = false;
        break;
    }
    motion_.StreamFrames = false;
    return moves;
}

void FrameProducer::catchUpDestination() {
    if (!destinationBehind_) return;
    destinationBehind_ = false;
    // That frame set every pixel, so it comes out the same over whatever FDestination holds.
    bool whole = false;
    drawDisplayMotion(lastMotion_, destination_, whole);
}

// ---- copies ----

void FrameProducer::fillFrom(QImage& into, const QImage& from) const {
    if (into.isNull()) return;
    if (from.isNull()) {
        into.fill(Qt::black);
        return;
    }
    if (from.size() == into.size() && from.format() == into.format() && into.depth() == 32) {
        const size_t rowBytes = size_t(into.width()) * 4;
        for (int y = 0; y < into.height(); ++y) std::memcpy(into.scanLine(y), from.constScanLine(y), rowBytes);
        return;
    }
    into.fill(Qt::black);
    QPainter painter(&into);
    painter.drawImage(0, 0, from);
}

// ---- the frame ----

int FrameProducer::readFrame(encoder::FrameView canvas, int64_t index, int64_t pts) {
    (void)index;
    return FIAReadFrameCanvas(canvas, pts);
}

int FrameProducer::FIAReadFrameCanvas(const encoder::FrameView& view, int64_t TS) {
    if (!view.data || view.width < 1 || view.height < 1) return 0;
    // Only the branches that end by showing FDestination unchanged set it again.
    const bool showedDestination = lastShowedDestination_;
    lastShowedDestination_ = false;
    const bool showedTransition = lastShowedTransition_;
    lastShowedTransition_ = false;
    // The adapter's frame, drawn into where it lies.
    QImage canvas(view.data, view.width, view.height, view.stride, QImage::Format_RGB32);

    // Opening.
    if (setup_.HeaderEnabled && TS <= setup_.HeaderDuration) {
        if (setup_.HeaderMode == 0)
            fillFrom(canvas, setup_.HeaderBitmap);
        else
            playSegment(header_.get(), canvas, TS, setup_.HeaderDuration, setup_.HeaderAspectRatio);
        return 0;
    }
    // Closing.
    if (setup_.TrailerEnabled && TS >= setup_.TimeLength - setup_.TrailerDuration) {
        if (TS < closingStart_.load()) closingStart_.store(TS);
        if (setup_.TrailerMode == 0)
            fillFrom(canvas, setup_.TrailerBitmap);
        else
            playSegment(trailer_.get(), canvas, TS, setup_.TrailerDuration, setup_.TrailerAspectRatio);
        return 0;
    }

    PMyRec item = MakingData();
    if (state_.EndPictureShown || !item) {
        lastShowedDestination_ = true;
        if (reportsUnchanged_ && showedDestination) return encoder::kSameFrame;
        fillFrom(canvas, FDestination());
        return 0;
    }
    // A clip of the list plays its frames; it has no transition.
    if (state_.FDoTransition && !listExhausted() && item->isVideo) {
        listClipFrame(canvas, TS);
        return 0;
    }

    // What a transition starts from, before its first frame.
    if (state_.FDoTransition && state_.FEffectProgress == 0) chooseTransitionSource();

    const QImage* LFrame = nullptr;
    // The transition frame is in the canvas already / the same as the frame before.
    bool transitionDrawn = false, transitionUnchanged = false;
    if (state_.FDoTransition) {
        LFrame = &target_;
        const int P = int(int64_t(state_.FEffectProgress) * 100 / state_.FEffectRepeats);
        const int entry = state_.isTheLastImage ? FadeEntry : item->TransitionID;
        // A long transition keeps one percent for several frames: drawn once.
        if (P != state_.FLastEffectProgress) {
            state_.FLastEffectProgress = P;
            if (!state_.isTheLastImage) drawIncomingMotion();
            // Where the frames of the same percent after this one are answered
            // as unchanged, FTarget is not needed: drawn straight into the
            // canvas, without a copy of the frame.
            if (reportsUnchanged_ && canvas.width() == setup_.FFrameWidth && canvas.height() == setup_.FFrameHeight) {
                transitionStepInto(canvas, P, entry);
                transitionDrawn = true;
                targetBehind_ = true;
            } else {
                TransitionStep(P, entry);
                targetBehind_ = false;
            }
        } else if (reportsUnchanged_ && showedTransition) {
            transitionUnchanged = true;
        } else if (targetBehind_) {
            TransitionStep(P, entry);
            targetBehind_ = false;
        }
        if (++state_.FEffectProgress >= state_.FEffectRepeats) {
            ++state_.FPictureIndex;
            state_.FEffectProgress = 0;
            state_.FLastEffectProgress = -1;
            state_.FDoTransition = false;
            if (state_.isTheLastImage) {
                state_.EndPictureShown = true;
            } else {
                state_.LastPushPullLen = item->PushPullLen;
                state_.LastLenDirection = item->LenDirection;
                advanceItem();
            }
        }
    } else {
        LFrame = &destination_;
        if (++state_.FPictureProgress >= state_.FPictureRepeats) {
            state_.FPictureProgress = 0;
            PMyRec next = MakingData();
            setRepeatsFrom(next);
            state_.FDoTransition = true;
            if (!listExhausted() && next->AudioPaused) {
                std::lock_guard lock(schedule_->mutex);
                schedule_->beginPausedSpan(TS, next->PictureDelay + next->TransitionDelay);
            }
        }
    }
    state_.BeginingImageVideo = false;

    // A shown picture moves on every display frame but the last; the frame that
    // ends a transition stays as the transition drew it.
    bool moved = false;
    if (LFrame == &destination_ && !state_.FDoTransition && !state_.isTheLastImage) {
        // Drawn straight into the canvas when the draw sets every pixel of it:
        // no copy of the frame, and FDestination catches up only when read.
        const DisplayMotion motion = displayMotion();
        bool whole = false;
        moved = drawDisplayMotion(motion, canvas, whole);
        if (moved && whole) {
            lastMotion_ = motion;
            destinationBehind_ = true;
            lastShowedDestination_ = true;
            return 0;
        }
        if (moved) {
            catchUpDestination();
            drawDisplayMotion(motion, destination_, whole);
        }
    }
    if (LFrame == &destination_) {
        lastShowedDestination_ = true;
        if (reportsUnchanged_ && showedDestination && !moved) return encoder::kSameFrame;
        catchUpDestination();
    }
    if (LFrame == &target_) {
        lastShowedTransition_ = true;
        if (transitionUnchanged) return encoder::kSameFrame;
        if (transitionDrawn) return 0;
    }
    fillFrom(canvas, *LFrame);
    return 0;
}

/*
 * Turns a project's durations and profile strings into an ExportPlan. It parses frame sizes and
 * rates with fallbacks, applies the output mode, and fits picture times to the music in 0.2 s
 * steps. It also sets the first item's frame counts and primes that item's clip audio and paused
 * span. Time and count arithmetic runs in the 128-bit Wide type and is clamped back to int64_t or
 * int32_t, so large values from a document saturate instead of overflowing. SetFrameCounts reads
 * the first item's PictureDelay and TransitionDelay, which modes 3 and 7 of ApplyOutputMode can
 * change.
 */
#include "slideshow/export/ExportPlan.h"

#include "platform/media/AudioDecoder.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/project/Profile.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

constexpr int64_t kStep = 200000;  // 0.2 s, the unit of the automatic fitting
constexpr int64_t kSecond = 1000000;

using Wide = __int128;

int64_t clampTime(Wide v) {
    if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

int32_t clampInt(Wide v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Steps of 0.2 s handed out the way whole passes over the list hand them out:
// in each pass every item that still has capacity takes one, in list order,
// until n steps are given. Computed, not walked, so that long times from a
// document cannot keep the loop busy.
std::vector<int64_t> spreadSteps(const std::vector<int64_t>& capacity, int64_t n) {
    std::vector<int64_t> taken(capacity.size(), 0);
    if (n <= 0) return taken;
    // Steps given in the first j passes, stopping early once n is reached.
    auto given = [&](int64_t j) {
        Wide sum = 0;
        for (int64_t c : capacity) {
            sum += std::min(c, j);
            // Only the comparison with n matters, so summing stops once it is reached.
            if (sum >= n) break;
        }
        return sum;
    };
    int64_t hi = 0;
    for (int64_t c : capacity) hi = std::max(hi, c);
    int64_t lo = 1;
    // The binary search assumes n is at most the total capacity; both callers keep that, through
    // the min in shrinkPictures and through every picture having capacity n when lengthening.
    // Example: capacities {3,1,2}, n = 5 gives lastPass 2, since one pass gives 3 and two give 5.
    while (lo < hi) {  // smallest pass count that gives n steps
        const int64_t mid = lo + (hi - lo) / 2;
        if (given(mid) >= n)
            hi = mid;
        else
            lo = mid + 1;
    }
    const int64_t lastPass = lo;
    Wide before = 0;
    for (size_t i = 0; i < capacity.size(); ++i) {
        // In every full pass before the last, each item took one step while it had capacity. In
        // the example, each item takes 1, for 3 in all.
        taken[i] = std::min(capacity[i], lastPass - 1);
        before += taken[i];
    }
    int64_t rest = int64_t(n - before);
    // The last pass is partial: only items with capacity of at least lastPass still take a step,
    // in list order. The example's remaining 2 go to items 0 and 2, giving {2,1,2}.
    for (size_t i = 0; i < capacity.size() && rest > 0; ++i) {
        if (capacity[i] >= lastPass) {
            ++taken[i];
            --rest;
        }
    }
    return taken;
}

// Takes 0.2 s off the chosen time of each picture, pass after pass, while the
// total exceeds the music and some picture's time is above 0.2 s.
void shrinkPictures(MyRecList& pictures, ExportSummary& summary, int64_t TMyRec::*time) {
    const Wide excess = Wide(summary.VideoDuration) - summary.AudioDuration;
    if (excess <= 0) return;
    std::vector<int64_t> capacity(pictures.count(), 0);
    Wide total = 0;
    for (int i = 0; i < pictures.count(); ++i) {
        const TMyRec& rec = *pictures.at(i);
        const int64_t t = rec.*time;
        // Capacity rounds (t - 0.2 s) up to whole steps, so a time stays above 0 after its last
        // step. Example: 0.5 s gives 2 steps and leaves 0.1 s, and 0.4 s gives 1 step and leaves
        // 0.2 s. Clips get no capacity.
        if (!rec.isVideo && t > kStep) capacity[i] = int64_t((Wide(t) - kStep + kStep - 1) / kStep);
        total += capacity[i];
    }
    // The excess is rounded up to whole steps, so an excess of 0.5 s takes 3 steps, 0.6 s in all.
    const Wide needed = (excess + kStep - 1) / kStep;
    // The steps are capped at what the pictures can give, so the total may still exceed the music.
    const int64_t n = int64_t(std::min(needed, total));
    const std::vector<int64_t> taken = spreadSteps(capacity, n);
    for (int i = 0; i < pictures.count(); ++i) pictures.at(i)->*time -= taken[i] * kStep;
    summary.VideoDuration = clampTime(Wide(summary.VideoDuration) - Wide(n) * kStep);
}

int positiveNumber(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.toInt(&ok);
    // Text that is not a number, or is zero or negative, gives the fallback.
    return ok && v > 0 ? v : fallback;
}

}  // namespace

FrameRateAdaptation FrameRateAdaptation::of(int32_t clipRate, int32_t inputRate) {
    FrameRateAdaptation a;
    // The difference is taken in 64 bits because two int32_t rates can differ by more than int32_t
    // holds.
    const int64_t mod = int64_t(clipRate) - inputRate;
    a.Mod = clampInt(mod);
    // Example: a 30 fps clip into a 25 fps input gives Mod 5 and DeleteIndex 30 / 5 = 6. Equal
    // rates give 0 for both.
    a.DeleteIndex = mod == 0 ? 0 : clampInt(clipRate / std::llabs(mod));
    return a;
}

int32_t RepeatFrames(int64_t t, int32_t rate) {
    // Example: 3.5 s at 25 fps is 87.5 frames, truncated to 87. A time of zero or below gives 1
    // frame.
    const Wide frames = Wide(t) * rate / kSecond;  // toward zero
    return std::max<int32_t>(1, clampInt(frames));
}

int32_t ProfileFrameRate(const QString& fpsField) {
    if (fpsField == QLatin1String("29.97")) return 30;
    if (fpsField == QLatin1String("23.976")) return 24;
    // A rate of 0 or below would give frames no length.
    return positiveNumber(fpsField, 25);
}

QSize ParseFrameSize(const QString& outFrameSize) {
    const qsizetype star = outFrameSize.indexOf(QLatin1Char('*'));
    // Without a star, both sides fall back. With one, each side falls back on its own, so
    // "abc*720" gives 1280x720.
    if (star < 0) return QSize(1280, 960);
    return QSize(positiveNumber(outFrameSize.left(star), 1280), positiveNumber(outFrameSize.mid(star + 1), 960));
}

bool FrameSizeEncodable(const QString& outFrameSize) {
    const qsizetype star = outFrameSize.indexOf(QLatin1Char('*'));
    if (star < 0) return false;
    bool okW = false;
    bool okH = false;
    const int w = outFrameSize.left(star).toInt(&okW);
    const int h = outFrameSize.mid(star + 1).toInt(&okH);
    // Unlike ParseFrameSize, there is no fallback here: any side that is not a whole number, or
    // that lies outside 1 to MaximumFrameSide, rejects the size.
    return okW && okH && w >= 1 && h >= 1 && w <= MaximumFrameSide && h <= MaximumFrameSide;
}

QSize ExportCanvasSize(const QString& profile, QSize reference, QSize screen, QString* frameSizeText) {
    const ProfileString p = ProfileString::parse(profile);
    QString size = p.size.toLower();
    // An automatic profile size is replaced by one computed from the reference picture and the
    // screen before it is parsed.
    if (p.hasAutomaticSize())
        size = FrameSizeText(AutomaticFrameSize(reference.width(), reference.height(), screen.width(), screen.height()));
    if (frameSizeText) *frameSizeText = size;
    // A disc's frames are drawn in the shape the disc shows them, in square
    // pixels; the encoder scales them to the disc's frame size.
    return DiscCanvasSize(ParseFrameSize(size), DiscDisplayAspect(p.format, reference.width(), reference.height()));
}

bool StretchesFourThree(int32_t orgImageWidth, int32_t orgImageHeight, const QString& profileFormat) {
    // A zero height would divide by zero, so it never counts as 4:3.
    if (orgImageHeight == 0) return false;
    return profileFormat.toLower() == QLatin1String("ndvd") &&
           AspectRatioToStr(double(orgImageWidth) / double(orgImageHeight)) == QLatin1String("4:3");
}

bool AutoChangeVideoDuration(MyRecList& pictures, ExportSummary& summary, bool Lengthen) {
    int pictureCount = 0;
    for (int i = 0; i < pictures.count(); ++i)
        if (!pictures.at(i)->isVideo) ++pictureCount;

    if (Lengthen) {
        // With no picture there is nothing to lengthen, since clips keep their times.
        if (pictureCount == 0) return false;
        const Wide deficit = Wide(summary.AudioDuration) - summary.VideoDuration;
        // Video already at least as long as the music counts as done, with nothing changed.
        if (deficit <= 0) return true;
        const int64_t n = clampTime((deficit + kStep - 1) / kStep);
        std::vector<int64_t> capacity(pictures.count(), 0);
        for (int i = 0; i < pictures.count(); ++i)
            if (!pictures.at(i)->isVideo) capacity[i] = n;
        const std::vector<int64_t> taken = spreadSteps(capacity, n);
        for (int i = 0; i < pictures.count(); ++i) {
            TMyRec& rec = *pictures.at(i);
            rec.PictureDelay = clampTime(Wide(rec.PictureDelay) + Wide(taken[i]) * kStep);
        }
        // Because n is rounded up, the video can end up to one step past the music.
        summary.VideoDuration = clampTime(Wide(summary.VideoDuration) + Wide(n) * kStep);
        return true;
    }

    // Shortening fails unchanged when the music is not longer than VDuration, or when VDuration
    // plus 0.4 s per picture exceeds the music. Example: VDuration 10 s with 20 pictures needs at
    // least 18 s of music.
    if (summary.AudioDuration <= summary.VDuration) return false;
    if (Wide(summary.VDuration) + Wide(pictureCount) * 2 * kStep > summary.AudioDuration) return false;
    shrinkPictures(pictures, summary, &TMyRec::PictureDelay);
    // Transition times are shortened only when display times alone did not reach the music.
    if (summary.VideoDuration > summary.AudioDuration) shrinkPictures(pictures, summary, &TMyRec::TransitionDelay);
    summary.VideoDuration = clampTime(Wide(summary.VideoDuration) + kStep);
    return true;
}

ModeOutcome ApplyOutputMode(uint8_t mode, MyRecList& pictures, ExportSummary& summary, ExportPlan& plan) {
    // Every length is reset, so nothing from an earlier plan carries into this mode.
    plan.TimeLength = 0;
    plan.FOutputDuration = 0;
    plan.VRTimes = 1;
    plan.ARTimes = 1;
    plan.LoopMusic = false;
    plan.OutputMode = mode;

    const int64_t A = summary.AudioDuration;
    if (A > 0) {
        const int64_t V = summary.VideoDuration;
        switch (mode) {
        case 1:
            plan.LoopMusic = true;
            // Example: 30 s of music under a 75 s video plays 75 / 30 + 1 = 3 times. The music
            // plays at least twice once it is shorter, and once when it is not.
            if (A < V) plan.ARTimes = clampInt(std::max<Wide>(2, Wide(V) / A + 1));
            plan.FOutputDuration = plan.TimeLength = V;
            break;
        case 2:
            plan.FOutputDuration = plan.TimeLength = A;
            break;
        case 3:
            // A failed shortening returns before any length is set, and the pictures are
            // unchanged.
            if (!AutoChangeVideoDuration(pictures, summary, false)) return ModeOutcome::ShortenFailed;
            plan.FOutputDuration = plan.TimeLength = summary.VideoDuration;
            break;
        case 4:
            plan.FOutputDuration = A;
            plan.TimeLength = V;
            break;
        case 5:
            plan.FOutputDuration = plan.TimeLength = V;
            break;
        case 6:
            // Pictures that last no time cannot be repeated up to the music.
            if (V <= 0) return ModeOutcome::NoLength;
            // Example: a 30 s picture list under 100 s of music plays 100 / 30 + 1 = 4 times.
            if (V < A) plan.VRTimes = clampInt(std::max<Wide>(2, Wide(A) / V + 1));
            plan.FOutputDuration = plan.TimeLength = A;
            break;
        case 7:
            if (!AutoChangeVideoDuration(pictures, summary, true)) return ModeOutcome::LengthenFailed;
            plan.FOutputDuration = plan.TimeLength = summary.VideoDuration;
            break;
        // An unlisted mode with music leaves TimeLength at 0, so it ends as NoLength below.
        default:
            break;
        }
    } else {
        plan.TimeLength = plan.FOutputDuration = summary.VideoDuration;
    }
    // The durations are copied after modes 3 and 7 may have changed them.
    plan.VideoDuration = summary.VideoDuration;
    plan.VDuration = summary.VDuration;
    plan.AudioDuration = summary.AudioDuration;
    // Without a length the encoder would never be told to stop.
    if (plan.TimeLength <= 0) return ModeOutcome::NoLength;
    return ModeOutcome::Applied;
}

void SetFrameCounts(ExportPlan& plan, ExportSummary& summary, const QString& fpsField, PMyRec first) {
    plan.FPictureIndex = -1;
    // Frames are fed at the output's rate: clips are sampled by time, so one
    // fast clip must not make every frame of the export cost more.
    const int32_t rate = ProfileFrameRate(fpsField);
    plan.ProfileFrameRate = rate;
    summary.InputFrameRate = rate;
    plan.InputFrameRate = rate;
    plan.OutFrameRate = rate;

    plan.MakingIndex = 0;
    plan.MakingData = first;
    plan.Making = {};
    // Only a clip as the first item gets a rate adaptation; otherwise Making stays all zero.
    if (first && first->isVideo) plan.Making = FrameRateAdaptation::of(first->VideoFrameRate, plan.InputFrameRate);

    // A null first item counts as time 0, which RepeatFrames turns into 1 frame.
    plan.FPictureRepeats = RepeatFrames(first ? first->PictureDelay : 0, rate);
    plan.FPictureProgress = 0;
    plan.FEffectRepeats = RepeatFrames(first ? first->TransitionDelay : 0, rate);
    plan.FEffectProgress = 0;
    plan.FLastEffectProgress = -1;
    // RepeatFrames never returns less than 1, so the division is never by zero.
    plan.PERate = double(plan.FPictureRepeats) / double(plan.FEffectRepeats);
}

void PrimeFirstItem(ExportSummary& summary, const TMyRec& first) {
    // The ring's count is checked first because the slot is taken modulo that count.
    if (first.isVideo && summary.ClipAudioCount() > 0 && first.hasAudio && first.keepAudio) {
        ++summary.ClipAudioSlot;
        // The slot is advanced before use and wraps modulo the ring size.
        ClipAudioEntry& entry = summary.ClipAudio[summary.ClipAudioSlot % summary.ClipAudioCount()];
        if (entry.decoder) entry.decoder->open(first.ImageFileName);
        entry.ClipAudioEnded = {false, false};
        entry.ClipAudioActive = {true, true};
        // Percent volumes map onto a 0 to 128 scale: 100 gives 128 and 50 gives 64.
        entry.ClipAudioVolumes = {clampInt(Wide(first.Volume0) * 128 / 100), clampInt(Wide(first.Volume) * 128 / 100)};
    }
    if (first.AudioPaused) {
        // The slot advances even when there are no spans, and only the lookup is guarded.
        ++summary.PausedSpanSlot;
        if (summary.PausedSpanCount() > 0) {
            PausedSpan& span = summary.PausedSpans[summary.PausedSpanSlot % summary.PausedSpanCount()];
            // Only a span not yet begun is set, so a span already primed keeps its times.
            if (span.AudioPausedBeginTime < 0) {
                span.AudioPausedBeginTime = 0;
                // The paused span covers the first item's display time plus its transition time.
                span.AudioPausedEndTime = clampTime(Wide(first.PictureDelay) + first.TransitionDelay);
            }
        }
    }
}

#include "platform/player/AudioClock.h"

#include <algorithm>

namespace {
constexpr int64_t UsPerSecond = 1000000;
constexpr int64_t CreepDivisor = 10;  // 10%
}  // namespace

void AudioClock::reset(int64_t frame) {
    held_ = true;
    heldFrame_ = frame;
    end_ = frame;
    fresh_ = true;
    lastAnswer_ = frame;
}

void AudioClock::hold(int64_t nowUs) { reset(frameNow(nowUs)); }

void AudioClock::pulled(int64_t nowUs, int64_t heardFrame, int64_t handedEnd) {
    const int64_t origin = nowUs * rate_ - heardFrame * UsPerSecond;
    if (held_) {
        held_ = false;
        runStartUs_ = nowUs;
        runStartFrame_ = heldFrame_;
    }
    // Later than what the device held lasts: it ran dry and its line moved.
    const int64_t held = std::max<int64_t>(0, handedEnd - heardFrame) * UsPerSecond;
    if (fresh_ || origin > origin_ + held) {
        origin_ = origin;
        fresh_ = false;
    } else {
        origin_ = std::min(origin, origin_ + (nowUs - lastPullUs_) * rate_ / CreepDivisor);
    }
    lastPullUs_ = nowUs;
    end_ = std::max(handedEnd, runStartFrame_);
}

int64_t AudioClock::frameAt(int64_t atUs) const {
    if (held_) return heldFrame_;
    if (atUs < runStartUs_) return runStartFrame_;
    const int64_t scaled = atUs * rate_ - origin_;
    const int64_t frame = scaled >= 0 ? scaled / UsPerSecond : -((-scaled + UsPerSecond - 1) / UsPerSecond);
    return std::clamp(frame, runStartFrame_, end_);
}

int64_t AudioClock::frameNow(int64_t nowUs) {
    if (held_) return heldFrame_;
    lastAnswer_ = std::max(lastAnswer_, frameAt(nowUs));
    return lastAnswer_;
}

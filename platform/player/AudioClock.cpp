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
        pastCount_ = 0;
    }
    // Later than what the device held lasts: it ran dry and its line moved.
    const int64_t held = std::max<int64_t>(0, handedEnd - heardFrame) * UsPerSecond;
    if (fresh_ || origin > origin_ + held) {
        // A key pressed on the old line but handled later still finds it.
        if (!fresh_ || nowUs > runStartUs_) {
            std::move_backward(past_.begin(), past_.end() - 1, past_.end());
            past_[0] = {lineFromUs_, origin_, end_};
            pastCount_ = std::min(pastCount_ + 1, int(past_.size()));
        }
        origin_ = origin;
        lineFromUs_ = nowUs;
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
    int64_t origin = origin_;
    int64_t end = end_;
    if (atUs < lineFromUs_) {
        for (int i = 0; i < pastCount_; ++i) {
            origin = past_[size_t(i)].origin;
            end = past_[size_t(i)].end;
            if (past_[size_t(i)].fromUs <= atUs) break;
        }
    }
    const int64_t scaled = atUs * rate_ - origin;
    const int64_t frame = scaled >= 0 ? scaled / UsPerSecond : -((-scaled + UsPerSecond - 1) / UsPerSecond);
    return std::clamp(frame, runStartFrame_, std::max(end, runStartFrame_));
}

int64_t AudioClock::frameNow(int64_t nowUs) {
    if (held_) return heldFrame_;
    lastAnswer_ = std::max(lastAnswer_, frameAt(nowUs));
    return lastAnswer_;
}

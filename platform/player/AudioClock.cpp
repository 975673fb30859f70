#include "platform/player/AudioClock.h"

#include <algorithm>

#include "platform/player/EventTimeMap.h"

namespace {
constexpr int64_t UsPerSecond = 1000000;
constexpr int64_t CreepDivisor = 10;  // 10%
// However often the device runs dry, the history stays small.
constexpr size_t MaxPastLines = 4096;
}  // namespace

// Key events older than this are taken as pressed when they arrive.
static_assert(AudioClock::KeyAgeUs >= EventTimeMap::MaxAgeUs);

void AudioClock::reset(int64_t frame) {
    held_ = true;
    heldFrame_ = frame;
    end_ = frame;
    fresh_ = true;
    lastAnswer_ = frame;
    pressed_ = false;
}

void AudioClock::hold(int64_t nowUs) { reset(frameNow(nowUs)); }

void AudioClock::pulled(int64_t nowUs, int64_t heardFrame, int64_t handedEnd) {
    const int64_t origin = nowUs * rate_ - heardFrame * UsPerSecond;
    if (held_) {
        held_ = false;
        runStartUs_ = nowUs;
        runStartFrame_ = heldFrame_;
        past_.clear();
    }
    // Later than what the device held lasts: it ran dry and its line moved.
    const int64_t held = std::max<int64_t>(0, handedEnd - heardFrame) * UsPerSecond;
    if (fresh_ || origin > origin_ + held) {
        // A key pressed on the old line but handled later still finds it.
        if (!fresh_ || nowUs > runStartUs_) {
            past_.push_front({lineFromUs_, origin_, end_});
            // The oldest line ended where the next one began: once that is
            // longer ago than any key may wait, no key can need it.
            while (past_.size() > MaxPastLines ||
                   (past_.size() > 1 && past_[past_.size() - 2].fromUs < nowUs - KeyAgeUs))
                past_.pop_back();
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
        for (const Line& line : past_) {
            origin = line.origin;
            end = line.end;
            if (line.fromUs <= atUs) break;
        }
    }
    const int64_t scaled = atUs * rate_ - origin;
    const int64_t frame = scaled >= 0 ? scaled / UsPerSecond : -((-scaled + UsPerSecond - 1) / UsPerSecond);
    return std::clamp(frame, runStartFrame_, std::max(end, runStartFrame_));
}

int64_t AudioClock::framePressed(int64_t atUs) {
    const int64_t frame = frameAt(atUs);
    lastPressFrame_ = pressed_ ? std::max(frame, lastPressFrame_) : frame;
    pressed_ = true;
    return lastPressFrame_;
}

int64_t AudioClock::frameNow(int64_t nowUs) {
    if (held_) return heldFrame_;
    lastAnswer_ = std::max(lastAnswer_, frameAt(nowUs));
    return lastAnswer_;
}

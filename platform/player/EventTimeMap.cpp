#include "platform/player/EventTimeMap.h"

int64_t EventTimeMap::map(uint64_t stampMs, int64_t nowUs) {
    if (stampMs == 0) return nowUs;
    const uint32_t stamp = uint32_t(stampMs);
    if (!known_) {
        known_ = true;
        // How many milliseconds ago the stamp was on our clock, across the
        // 32-bit wrap.
        const int64_t age = -int64_t(int32_t(stamp - uint32_t(nowUs / 1000)));
        sameClock_ = age >= 0 && age <= 1000;
        // On our clock the press lies somewhere in its millisecond: the middle.
        offsetUs_ = sameClock_ ? 500 : nowUs - int64_t(stamp) * 1000;
    } else if (!sameClock_) {
        offsetUs_ += (nowUs - lastNowUs_) / 10000;  // the 100 ppm creep
    }
    lastNowUs_ = nowUs;
    // Unwrapped next to the stamp expected now, so the 49-day wrap of the
    // 32-bit counter does not matter.
    const int64_t expectedMs = (nowUs - offsetUs_) / 1000;
    const int64_t stampedMs = expectedMs + int32_t(stamp - uint32_t(expectedMs));
    const int64_t at = stampedMs * 1000 + offsetUs_;
    if (at > nowUs) {
        offsetUs_ -= at - nowUs;
        return nowUs;
    }
    if (nowUs - at > MaxAgeUs) {
        sameClock_ = false;
        offsetUs_ = nowUs - stampedMs * 1000;
        return nowUs;
    }
    return at;
}

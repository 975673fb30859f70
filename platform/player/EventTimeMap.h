#pragma once
#include <cstdint>

// Places input events on the monotonic clock. The window system stamps an
// event in milliseconds of its own clock, 32 bits wide. X servers on Linux
// count the monotonic clock's milliseconds, so a first stamp within the last
// second of ours is taken as our clock. Otherwise an event is never handled
// before it happened, so the smallest "handled minus stamped" seen is the
// best estimate of the offset between the clocks; it may creep up by 100 ppm
// for a window-system clock that runs slow.
// Stamps of 0 (events a program made up) and stamps that would put the event
// in the future or more than 10 s back count as "now", and the latter two
// start the estimate over.
class EventTimeMap {
public:
    // The moment on the monotonic clock of an event stamped stampMs and
    // handled at nowUs.
    int64_t map(uint64_t stampMs, int64_t nowUs);

    static constexpr int64_t MaxAgeUs = 10'000'000;

private:
    bool known_ = false;
    bool sameClock_ = false;
    int64_t offsetUs_ = 0;  // monotonic microseconds minus stamp milliseconds * 1000
    int64_t lastNowUs_ = 0;
};

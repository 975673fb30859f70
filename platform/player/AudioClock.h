#pragma once
#include <cstdint>
#include <deque>

// Which frame of the song is being heard at a moment of the monotonic clock.
//
// The device reports each pull: the frame heard at that moment and the end of
// what it has been handed. Between pulls the position runs on the monotonic
// clock at the nominal rate, never past what was handed over. A device thread
// that wakes late does not move the clock: the pulls of one uninterrupted run
// lie on one line, and the earliest line they allow is kept (it may creep
// later by 10% of the time between pulls, for a device slower than its
// nominal rate). A pull later than what the device held could last means
// the device ran dry, and starts a new line; the lines before it are kept as
// long as a key pressed on them may still arrive (a key event older than
// KeyAgeUs counts as pressed when it arrives). Not thread-safe: the player
// guards it.
class AudioClock {
public:
    explicit AudioClock(int sampleRate) : rate_(sampleRate) {}

    // Held at frame (open, seek, stop); the run starts again with the next pull.
    void reset(int64_t frame);
    // Pause: held where the sound is at nowUs.
    void hold(int64_t nowUs);
    // The device took song frames at nowUs: heardFrame is heard now, and
    // everything before handedEnd has been handed over.
    void pulled(int64_t nowUs, int64_t heardFrame, int64_t handedEnd);
    // A pull got fewer song frames than it asked for: the run is broken, the
    // next pull starts a new line.
    void gap() { fresh_ = true; }

    // The frame heard at nowUs; never smaller than the last answer since the
    // last reset or hold.
    int64_t frameNow(int64_t nowUs);
    // The frame heard at an earlier moment of this run (a key press): before
    // the run started, where it started.
    int64_t frameAt(int64_t atUs) const;
    // frameAt for a key pressed at atUs, never before the frame of the press
    // before it since the last reset or hold: what the clock learns between
    // two presses cannot put them in the wrong order.
    int64_t framePressed(int64_t atUs);
    bool held() const { return held_; }

    static constexpr int64_t KeyAgeUs = 10'000'000;

private:
    int rate_;
    bool held_ = true;
    int64_t heldFrame_ = 0;
    bool fresh_ = true;
    // The line: frame(t) = (t * rate - origin_) / 1e6, so origin_ is the
    // moment frame 0 would have been heard, times the rate.
    int64_t origin_ = 0;
    int64_t lastPullUs_ = 0;
    int64_t runStartUs_ = 0;
    int64_t runStartFrame_ = 0;
    int64_t end_ = 0;
    int64_t lastAnswer_ = 0;
    bool pressed_ = false;
    int64_t lastPressFrame_ = 0;
    // The lines this run had before, newest first: fromUs, origin and what
    // had been handed over when the next one took over. A device that runs
    // dry again and again makes many; a key may wait for the window through
    // all of them.
    struct Line {
        int64_t fromUs;
        int64_t origin;
        int64_t end;
    };
    int64_t lineFromUs_ = 0;
    std::deque<Line> past_;
};

/*
 * Checks EventTimeMap::map, which takes an event's millisecond stamp and the microsecond time it
 * was handled and returns a time on the monotonic clock. Each case feeds its events in order to a
 * fresh map, and every result must lie within 50 µs of the expected value.
 */
#include "platform/player/EventTimeMap.h"

#include <gtest/gtest.h>

#include <vector>

TEST(EventTimeMap, PlacesEventsOnTheMonotonicClock) {
    // One delivered event: its stamp in ms, when it was handled in µs, and the µs value map must
    // return.
    struct Event {
        uint64_t stampMs;
        int64_t handledUs;
        int64_t expectedUs;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
    };
    // In the wrap case the stamps are 272 ms apart (0x100000010 − 0xFFFFFF00), so the second event
    // expects 9'000'000 + 272'000 = 9'272'000, though it was handled 300 ms after the first.
    const Case cases[] = {
        {"our clock: a press keeps its time, however late it is handled", {{7000, 7'004'000, 7'000'500}}},
        {"our clock: the quickest delivery sets the offset, slow ones keep their press time",
         {{5000, 5'000'300, 5'000'300}, {5100, 5'100'100, 5'100'100}, {5200, 5'260'000, 5'200'100}}},
        {"a clock of its own, 3 s behind",
         {{2000, 5'000'500, 5'000'500}, {2050, 5'090'000, 5'050'500}, {2099, 5'100'000, 5'099'500}}},
        // 50 ppm slow: after 100 s it stamps 5 ms less than our clock ran. The
        // estimate creeps up with it, so a press handled 50 ms late keeps its time.
        {"a clock of its own that runs slow",
         {{2000, 5'000'000, 5'000'000}, {101'995, 105'000'000, 105'000'000}, {102'095, 105'150'000, 105'100'000}}},
        {"across the 32-bit wrap",
         {{0xFFFFFF00u, 9'000'000, 9'000'000}, {0x100000010ull, 9'300'000, 9'272'000}}},
        {"stamp 0 is now", {{0, 7'000'000, 7'000'000}, {0, 7'500'000, 7'500'000}}},
        {"an event from the future lowers the offset",
         {{1000, 5'000'000, 5'000'000}, {1600, 5'500'000, 5'500'000}, {1700, 5'600'500, 5'600'000}}},
        {"more than 10 s back starts over",
         {{1000, 5'000'000, 5'000'000}, {1100, 18'000'000, 18'000'000}, {1200, 18'100'000, 18'100'000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new map per case, so an offset learned in one case never carries into the next.
        EventTimeMap map;
        for (size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE(i);
            const Event& e = c.events[i];
            // Events must go in their listed order, since each result depends on what the map
            // learned from the ones before it.
            EXPECT_NEAR(double(map.map(e.stampMs, e.handledUs)), double(e.expectedUs), 50.0) << "within the 100 ppm creep";
        }
    }
}

/*
 * Keeps the seed in an atomic and the replaceable clock under a mutex. Every draw calls step()
 * first, so next(0) and next(-5) still advance the sequence.
 */
#include "platform/base/ProgramRandom.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace ProgramRandom {
namespace {

std::atomic<uint32_t> g_seed{0};
std::mutex g_clockMutex;
Clock g_clock;

uint32_t realClock() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t step() {
    uint32_t s = g_seed.load(std::memory_order_relaxed);
    s = s * 134775813u + 1u;
    g_seed.store(s, std::memory_order_relaxed);
    return s;
}

}  // namespace

uint32_t seed() { return g_seed.load(std::memory_order_relaxed); }
void setSeed(uint32_t s) { g_seed.store(s, std::memory_order_relaxed); }

int32_t next(int32_t n) {
    const uint32_t s = step();
    if (n <= 0) return 0;
    // Takes the top 32 bits of s * n, which is always below n. If step() returns 2147483648, half
    // of 2^32, then next(10) gives 5.
    return int32_t((uint64_t(s) * uint64_t(uint32_t(n))) >> 32);
}

double nextDouble() { return double(step()) / 4294967296.0; }

void setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_clock = std::move(clock);
}

void randomize() {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    setSeed(g_clock ? g_clock() : realClock());
}

}  // namespace ProgramRandom

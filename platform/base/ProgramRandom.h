#pragma once
#include <cstdint>
#include <functional>

// The one program-wide pseudo-random generator. Its sequence is part of what the
// programs do: seed := seed * 134775813 + 1 (mod 2^32), and a draw below n is the
// high 32 bits of seed * n. Effects that need a stable pattern seed it and put
// the old seed back afterwards (ProgramRandom::SeedGuard).
namespace ProgramRandom {

uint32_t seed();
void setSeed(uint32_t seed);

// Advances the generator and returns a value in [0, n); 0 when n <= 0.
int32_t next(int32_t n);
// Advances the generator and returns a value in [0, 1).
double nextDouble();

// Reseeds from the clock, as the program's Randomize does; the clock can be
// replaced so that tests get a known sequence.
using Clock = std::function<uint32_t()>;
void setClock(Clock clock);  // nullptr restores the real clock
void randomize();

// Saves the seed on construction and restores it on destruction.
class SeedGuard {
public:
    SeedGuard() : saved_(seed()) {}
    explicit SeedGuard(uint32_t newSeed) : saved_(seed()) { setSeed(newSeed); }
    ~SeedGuard() { setSeed(saved_); }
    SeedGuard(const SeedGuard&) = delete;
    SeedGuard& operator=(const SeedGuard&) = delete;

private:
    uint32_t saved_;
};

}  // namespace ProgramRandom

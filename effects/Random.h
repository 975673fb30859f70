#pragma once
#include <cstdint>

namespace effects {

// The program-wide generator as the effects see it. The program owns the seed
// (a Qt-free library cannot reach it directly), so it hands the effects an
// object that reads and writes that seed; the rule that advances it lives here:
// seed := seed * 134775813 + 1 (mod 2^32), and a draw below n is the high
// 32 bits of seed * n.
class EffectRandom {
public:
    virtual ~EffectRandom() = default;
    virtual uint32_t seed() const = 0;
    virtual void setSeed(uint32_t seed) = 0;

    // Advances the seed and returns a value in [0, n); 0 when n <= 0 (the seed
    // still advances, as the program's own draw does).
    int32_t next(int32_t n);
};

// A generator that keeps its own seed: for tests, tools and callers that have
// no program generator to share.
class LcgRandom final : public EffectRandom {
public:
    explicit LcgRandom(uint32_t seed = 0) : seed_(seed) {}
    uint32_t seed() const override { return seed_; }
    void setSeed(uint32_t seed) override { seed_ = seed; }

private:
    uint32_t seed_;
};

// Sets the seed for a drawing that needs a fixed pattern and puts the old seed
// back when it goes out of scope, also when drawing throws.
class RandomSeedGuard {
public:
    RandomSeedGuard(EffectRandom& random, uint32_t seed) : random_(random), saved_(random.seed()) {
        random_.setSeed(seed);
    }
    ~RandomSeedGuard() { random_.setSeed(saved_); }
    RandomSeedGuard(const RandomSeedGuard&) = delete;
    RandomSeedGuard& operator=(const RandomSeedGuard&) = delete;

private:
    EffectRandom& random_;
    uint32_t saved_;
};

}  // namespace effects

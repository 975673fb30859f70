/*
 * Advances the shared seed once per draw and scales it into [0, n).
 */
#include "effects/Random.h"

namespace effects {

int32_t EffectRandom::next(int32_t n) {
    const uint32_t s = seed() * 134775813u + 1u;
    setSeed(s);
    if (n <= 0) return 0;
    return int32_t((uint64_t(s) * uint64_t(uint32_t(n))) >> 32);
}

}  // namespace effects

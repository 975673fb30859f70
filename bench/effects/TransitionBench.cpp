// Time of every transition routine on a 1920 x 1080 frame. The routine is
// called again and again on the same frame: its work does not depend on what
// the frame holds, so no reset is needed between calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "effects/Compose.h"
#include "effects/MulDiv.h"
#include "effects/TransitionTable.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;

struct Pictures {
    std::vector<uint32_t> outgoing, incoming, display;
    Pictures() : outgoing(size_t(kW) * kH), incoming(size_t(kW) * kH), display(size_t(kW) * kH) {
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                outgoing[size_t(y) * kW + x] = 0xFF000000u | uint32_t(x * 7 + y);
                incoming[size_t(y) * kW + x] = 0xFF000000u | uint32_t(x + y * 13) << 8;
            }
        display = outgoing;
    }
    static effects::Frame32 view(std::vector<uint32_t>& v) {
        return {reinterpret_cast<uint8_t*>(v.data()), kW * 4, kW, kH};
    }
    static effects::ConstFrame32 view(const std::vector<uint32_t>& v) {
        return {reinterpret_cast<const uint8_t*>(v.data()), kW * 4, kW, kH};
    }
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

void Routine(benchmark::State& state, int n, int32_t progress) {
    Pictures& p = pictures();
    effects::LcgRandom random;
    const effects::EffectContext context{0x5eed, random};
    const effects::TransitionSpan s = effects::SpanForProgress(kW, kH, progress);
    p.display = p.outgoing;
    const effects::Frame32 display = Pictures::view(p.display);
    const effects::ConstFrame32 image = Pictures::view(std::as_const(p.incoming));
    const effects::TEffectProc proc = effects::TransitionEffects[size_t(n)].Proc;
    for (auto _ : state) {
        proc(display, image, kW, kH, s.X, s.Y, progress, context);
        benchmark::DoNotOptimize(p.display.data());
        benchmark::ClobberMemory();
    }
}

// The whole frame as the callers make it: the outgoing picture copied in, then the routine.
void Compose(benchmark::State& state, int n, int32_t progress) {
    Pictures& p = pictures();
    effects::LcgRandom random;
    const effects::EffectContext context{0x5eed, random};
    const effects::Frame32 display = Pictures::view(p.display);
    for (auto _ : state) {
        effects::ComposeTransitionFrame(display, Pictures::view(std::as_const(p.outgoing)),
                                        Pictures::view(std::as_const(p.incoming)), n, progress, context);
        benchmark::DoNotOptimize(p.display.data());
        benchmark::ClobberMemory();
    }
}

const bool registered = [] {
    for (int n = 1; n <= effects::TransitionCount; ++n)
        for (int32_t progress : {25, 50, 75}) {
            char name[64];
            std::snprintf(name, sizeof name, "Routine/%03d/%d", n, progress);
            benchmark::RegisterBenchmark(name, Routine, n, progress)->Unit(benchmark::kMicrosecond);
        }
    for (int n : {1, 9, 51, 131, 176}) {
        char name[64];
        std::snprintf(name, sizeof name, "Compose/%03d/50", n);
        benchmark::RegisterBenchmark(name, Compose, n, 50)->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();

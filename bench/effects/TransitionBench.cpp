// Time of every transition routine on a 1920 x 1080 frame. The routine is
// called again and again on the same frame: its work does not depend on what
// the frame holds, so no reset is needed between calls.
//
// After the benchmarks, every entry is timed at every progress value 1..99
// (best of a few calls each, on a display freshly filled with the outgoing
// picture, as the callers hand it over) and the slowest entries are printed, with
// the load average and the scan's processor time; --scan-only
// prints just that, --no-scan leaves it out. ZR_SCAN_ALL=1 lists every entry,
// ZR_SCAN_ENTRY=n scans only entry n and prints every progress value.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct EntryTime {
    int n = 0;
    int32_t progress = 0;  // the slowest progress value
    double ms = 0;         // its time
};

// This thread's processor time: "on one core", whatever else the machine runs.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The slowest progress value of every entry, slowest entry first.
std::vector<EntryTime> scanEveryProgress(int repeats) {
    Pictures& p = pictures();
    effects::LcgRandom random;
    const effects::EffectContext context{0x5eed, random};
    const effects::Frame32 display = Pictures::view(p.display);
    const effects::ConstFrame32 image = Pictures::view(std::as_const(p.incoming));
    std::vector<EntryTime> times;
    const char* one = std::getenv("ZR_SCAN_ENTRY");
    for (int n = 1; n <= effects::TransitionCount; ++n) {
        if (one && std::atoi(one) != n) continue;
        const effects::TEffectProc proc = effects::TransitionEffects[size_t(n)].Proc;
        EntryTime worst{n, 0, 0};
        for (int32_t progress = 1; progress <= 99; ++progress) {
            const effects::TransitionSpan s = effects::SpanForProgress(kW, kH, progress);
            double best = 1e9;
            // The first call warms up. A slow result gets more calls: on a shared
            // machine one of a few calls may be all that ran undisturbed.
            for (int r = 0; r <= repeats || (best > 1.0 && r <= 4 * repeats); ++r) {
                std::memcpy(p.display.data(), p.outgoing.data(), p.display.size() * 4);
                const double start = threadCpuMs();
                proc(display, image, kW, kH, s.X, s.Y, progress, context);
                const double end = threadCpuMs();
                benchmark::DoNotOptimize(p.display.data());
                if (r > 0) best = std::min(best, end - start);
            }
            if (best > worst.ms) worst = {n, progress, best};
            if (one) std::printf("  entry %03d progress %2d: %.3f ms\n", n, progress, best);
        }
        times.push_back(worst);
    }
    std::sort(times.begin(), times.end(), [](const EntryTime& a, const EntryTime& b) { return a.ms > b.ms; });
    return times;
}

// The machine's load average over the last minute; the scan's times are
// those of one thread, but a busy machine still slows its memory.
std::string loadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return "?";
    char text[64] = {};
    const bool read = std::fgets(text, sizeof text, f) != nullptr;
    std::fclose(f);
    if (!read) return "?";
    return std::string(text, std::strcspn(text, " "));
}

void printScan() {
    const std::string loadBefore = loadAverage();
    const double start = threadCpuMs();
    const std::vector<EntryTime> times = scanEveryProgress(3);
    const double scanSeconds = (threadCpuMs() - start) / 1000;
    if (times.empty()) return;
    std::vector<double> all;
    for (const EntryTime& t : times) all.push_back(t.ms);
    std::sort(all.begin(), all.end());
    std::printf("\nTransitions at %dx%d, every progress value 1..99, processor time of one thread, best of 3 or more calls:\n", kW, kH);
    std::printf("  slowest transition: %03d %s, %.2f ms at progress %d\n", times.front().n,
                std::string(effects::TransitionEffects[size_t(times.front().n)].Name).c_str(), times.front().ms,
                times.front().progress);
    std::printf("  median entry's slowest progress: %.2f ms\n", all[all.size() / 2]);
    std::printf("  load average %s at the start, %s at the end; the scan took %.1f s of processor time\n",
                loadBefore.c_str(), loadAverage().c_str(), scanSeconds);
    std::printf("  entry  worst ms  at progress  name\n");
    for (size_t k = 0; k < times.size() && k < 15; ++k)
        std::printf("  %03d    %7.2f   %3d          %s\n", times[k].n, times[k].ms, times[k].progress,
                    std::string(effects::TransitionEffects[size_t(times[k].n)].Name).c_str());
    if (std::getenv("ZR_SCAN_ALL"))
        for (const EntryTime& t : times) std::printf("  all %03d %.3f %d\n", t.n, t.ms, t.progress);
}

}  // namespace

int main(int argc, char** argv) {
    bool scan = true, benchmarks = true;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scan-only") == 0)
            benchmarks = false;
        else if (std::strcmp(argv[i], "--no-scan") == 0)
            scan = false;
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    if (benchmarks) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (scan) printScan();
    return 0;
}

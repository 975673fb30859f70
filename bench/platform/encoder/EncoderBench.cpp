// Frames per second of the encoder layer alone (no frame producer) at 1280x720,
// with the option texts of the MP4 and HD H.264 profiles. compare_with_ffmpeg.sh
// runs the ffmpeg program on the same frames with the same options.
//
//   encoder_bench --write-raw=<file>   writes the frames as raw BGRA and exits
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/encoder/ColourConversion.h"
#include "platform/encoder/Encoder.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kDistinctFrames = 25;

// Moving gradients with some detail, so that the encoders have real work.
const std::vector<std::vector<uint32_t>>& frames() {
    static const std::vector<std::vector<uint32_t>> all = [] {
        std::vector<std::vector<uint32_t>> result(kDistinctFrames, std::vector<uint32_t>(size_t(kWidth) * kHeight));
        for (int f = 0; f < kDistinctFrames; ++f) {
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t r = uint32_t(x + 4 * f) & 0xFF;
                    const uint32_t g = uint32_t(y * 2 + f) & 0xFF;
                    const uint32_t b = uint32_t((x ^ y) + 8 * f) & 0xFF;
                    result[f][size_t(y) * kWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
                }
            }
        }
        return result;
    }();
    return all;
}

class LoopedFrames : public encoder::FrameSource {
public:
    int readFrame(encoder::FrameView canvas, int64_t index, int64_t) override {
        const auto& frame = frames()[size_t(index % kDistinctFrames)];
        for (int y = 0; y < canvas.height; ++y)
            std::memcpy(canvas.data + ptrdiff_t(y) * canvas.stride, frame.data() + size_t(y) * kWidth,
                        size_t(kWidth) * 4);
        return 0;
    }
};

class NoHook : public encoder::VideoHook {
public:
    void videoOutputHook(encoder::FrameView, int64_t) override {}
};

// The option texts as the export writes them for these profiles; -t gives 200 frames.
const char* const kMp4 =
    " -q:v 0 -f mp4 -c:v mpeg4 -r 25/1 -vf \"scale=1280:720\" -t 00:00:08.000 -aspect 16:9";
const char* const kHdH264 =
    " -q:v 0 -f mp4 -c:v libx264 -r 25/1 -vf \"scale=1280:720\" -t 00:00:08.000 -aspect 16:9 -threads 8";

void encode(benchmark::State& state, const char* options, bool withHook) {
    frames();
    const std::string out = (std::filesystem::temp_directory_path() / "encoder_bench.mp4").string();
    int64_t total = 0;
    for (auto _ : state) {
        encoder::Encoder enc;
        LoopedFrames source;
        NoHook hook;
        enc.addTask(source, "-f frameinput -re -input_type canvas -pix_fmt bgra -r 25/1 -s 1280*720");
        if (enc.setOutput(0, out, {options, withHook ? &hook : nullptr}) < 0) {
            state.SkipWithError(enc.lastError().c_str());
            break;
        }
        enc.start();
        enc.wait();
        total += 200;
    }
    std::remove(out.c_str());
    state.counters["fps"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

void BM_Mp4(benchmark::State& state) { encode(state, kMp4, false); }
void BM_Mp4WithHook(benchmark::State& state) { encode(state, kMp4, true); }
void BM_HdH264(benchmark::State& state) { encode(state, kHdH264, false); }
void BM_HdH264WithHook(benchmark::State& state) { encode(state, kHdH264, true); }

BENCHMARK(BM_Mp4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Mp4WithHook)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HdH264)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HdH264WithHook)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The colour conversion of one 1920x1080 frame. Args: frames converted in
// turn (one stays in the caches, eight (66 MB of BGRA) come from memory, as
// the export's frames do while the encoder runs); 1 for the plain loops.
void BM_ConvertFullHd(benchmark::State& state) {
    constexpr int w = 1920, h = 1080;
    std::vector<std::vector<uint32_t>> in(size_t(state.range(0)), std::vector<uint32_t>(size_t(w) * h));
    for (size_t f = 0; f < in.size(); ++f)
        for (size_t i = 0; i < in[f].size(); ++i) in[f][i] = 0xFF000000u | uint32_t(i * 2654435761u + f) >> 8;
    // Planes aligned as the encoder's frames are.
    std::vector<std::vector<uint8_t>> out(in.size(), std::vector<uint8_t>(size_t(w) * h * 3 / 2 + 64));
    size_t k = 0;
    for (auto _ : state) {
        uint8_t* planes = out[k].data() + (64 - reinterpret_cast<uintptr_t>(out[k].data()) % 64);
        const encoder::Yuv420View view{{planes, planes + w * h, planes + w * h * 5 / 4}, {w, w / 2, w / 2}};
        encoder::bgraToYuv420(reinterpret_cast<const uint8_t*>(in[k].data()), w * 4, w, h, view,
                              state.range(1) ? encoder::ConversionWay::Plain : encoder::ConversionWay::Best);
        benchmark::DoNotOptimize(planes);
        k = (k + 1) % in.size();
    }
}
BENCHMARK(BM_ConvertFullHd)->ArgsProduct({{1, 8}, {0, 1}})->Unit(benchmark::kMicrosecond);

bool writeRaw(const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = true;
    for (const auto& frame : frames())
        ok = ok && std::fwrite(frame.data(), 4, frame.size(), f) == frame.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string flag = "--write-raw=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0) return writeRaw(argv[i] + flag.size()) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

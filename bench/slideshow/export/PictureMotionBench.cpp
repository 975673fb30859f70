// Cost of composing one output frame with motion from a large picture, and the
// once-per-picture costs around it.
#include "slideshow/export/Motion.h"
#include "slideshow/export/PicturePrep.h"

#include <QImage>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFrameW = 1280, kFrameH = 720;

// A 4000 x 3000 picture with detail everywhere, made once.
const QImage& bigPicture() {
    static const QImage img = [] {
        QImage p(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < p.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(p.scanLine(y));
            for (int x = 0; x < p.width(); ++x) row[x] = qRgb(x * 7 + y, (x ^ y) & 0xFF, (x * y) >> 6);
        }
        return p;
    }();
    return img;
}

QImage frame(int height = kFrameH) {
    QImage f(height * kFrameW / kFrameH, height, QImage::Format_RGB32);
    f.fill(Qt::black);
    return f;
}

// Arg: the frame's height (16:9).
void BM_ZoomDisplayFrame(benchmark::State& state) {
    PictureMotion motion;
    motion.setSource(bigPicture());
    QImage dest = frame(int(state.range(0)));
    motion.ZoomDisplayFrame(true, dest, 0, 75, 4);  // the reduced copy is made on the first frame
    int p = 0;
    for (auto _ : state) {
        motion.ZoomDisplayFrame(true, dest, p, 75, 4);
        p = (p + 1) % 75;
        benchmark::DoNotOptimize(dest.constBits());
    }
}
BENCHMARK(BM_ZoomDisplayFrame)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond);

void BM_PanFrame(benchmark::State& state) {
    PictureMotion motion;
    motion.setSource(bigPicture());
    motion.FEffectRepeats = 25;
    QImage dest = frame();
    motion.PanFrame(dest, 75, 0, 2, false);
    int p = 0;
    const bool transition = state.range(0) != 0;  // the transition also paints the background
    for (auto _ : state) {
        motion.PanFrame(dest, 75, p, 2, transition);
        p = (p + 1) % 75;
        benchmark::DoNotOptimize(dest.constBits());
    }
}
BENCHMARK(BM_PanFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Once per picture: setting the source and the first frame, which makes the reduced copy.
void BM_FirstMotionFrame(benchmark::State& state) {
    QImage dest = frame();
    for (auto _ : state) {
        PictureMotion motion;
        motion.setSource(bigPicture());
        motion.ZoomTransitionFrame(false, dest, 0, 0, 4);
        benchmark::DoNotOptimize(dest.constBits());
    }
}
BENCHMARK(BM_FirstMotionFrame)->Unit(benchmark::kMillisecond);

// Once per static picture.
void BM_DrawPictureFitted(benchmark::State& state) {
    QImage dest = frame();
    FitOptions options;
    for (auto _ : state) {
        DrawPictureFitted(dest, bigPicture(), options);
        benchmark::DoNotOptimize(dest.constBits());
    }
}
BENCHMARK(BM_DrawPictureFitted)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Cost of the lyrics on one 1920x1080 output frame: an LRC line and a karaoke
// pair with its wipe, drawn directly (paths and outline passes every frame) and
// from the layers the export's output hook keeps (drawn once per line); and
// the cost of a karaoke line's outlines in its two colours.
#include "slideshow/export/FrameOverlays.h"
#include "slideshow/lyrics/KaraokeScripts.h"
#include "slideshow/lyrics/LyricDrawing.h"
#include "slideshow/lyrics/LyricLayers.h"
#include "slideshow/lyrics/LyricsAtTime.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <optional>

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int64_t kFrameUs = 40000;  // 25 fps

QImage frame() {
    QImage f(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y) {
        auto* row = reinterpret_cast<QRgb*>(f.scanLine(y));
        for (int x = 0; x < kW; ++x) row[x] = qRgb(x * 7 + y, (x ^ y) & 0xFF, (x * y) >> 6);
    }
    return f;
}

// The sizes the lyrics dialog gives a 1920-wide output, with a 3-pixel outline.
LrcStyle lrcStyle() {
    LrcStyle s;
    s.Name = QStringLiteral("Noto Sans CJK JP");
    s.Size = 90;
    s.fColor = 0x00FFFF;
    s.tColor = 0x0080FF;
    return s;
}

KscStyle kscStyle() {
    KscStyle s;
    s.Name = QStringLiteral("Noto Sans CJK JP");
    s.Size = 120;
    return s;
}

const QString kLine = QStringLiteral("A lyric line sung over the pictures 歌詞");

// Two lines sung in turn, five units each, over four seconds.
KaraokeTables karaoke() {
    return BuildKaraokeTables(
        {QStringLiteral("karaoke.add('00:00.000', '00:02.000', '[A ][lyric ][line ][sung ][here]', '400,400,400,400,400');"),
         QStringLiteral("karaoke.add('00:02.000', '00:04.000', '[And ][the ][next ][one ][歌詞]', '400,400,400,400,400');")},
        0);
}

void BM_LrcLineDirect(benchmark::State& state) {
    QImage f = frame();
    const LrcStyle s = lrcStyle();
    for (auto _ : state) {
        QPainter p(&f);
        DrawLrcText(p, kLine, s, kW, kH);
    }
}
BENCHMARK(BM_LrcLineDirect)->Unit(benchmark::kMillisecond);

// The line once laid out: every frame blends its layer.
void BM_LrcLineLayers(benchmark::State& state) {
    QImage f = frame();
    const LrcStyle s = lrcStyle();
    LyricLayers layers;
    {
        QPainter p(&f);
        layers.drawLrc(p, kLine, s, kW, kH);
    }
    for (auto _ : state) {
        QPainter p(&f);
        layers.drawLrc(p, kLine, s, kW, kH);
    }
}
BENCHMARK(BM_LrcLineLayers)->Unit(benchmark::kMillisecond);

// The frames of a four-second song in turn, at 25 fps.
template <bool Layers>
void karaokeFrames(benchmark::State& state, bool steady) {
    QImage f = frame();
    const KscStyle s = kscStyle();
    KaraokeTables tables = karaoke();
    KaraokeWipeState wipe;
    LyricLayers layers;
    int64_t t = 0;
    for (auto _ : state) {
        std::optional<QPainter> p;
        auto canvas = [&]() -> QPainter& {
            if (!p) p.emplace(&f);
            return *p;
        };
        if constexpr (Layers)
            layers.drawKaraoke(canvas, tables, wipe, s, kW, kH, t);
        else
            DrawKaraokeLyrics(canvas, tables, wipe, s, kW, kH, t);
        // Steady: within one unit, where every frame only moves the wipe.
        t = steady ? 100000 + (t + kFrameUs) % 280000 : t + kFrameUs;
        if (t >= 4000000) {
            t = 0;
            tables.resetPositions();
        }
    }
}

void BM_KaraokeDirect(benchmark::State& state) { karaokeFrames<false>(state, false); }
BENCHMARK(BM_KaraokeDirect)->Unit(benchmark::kMillisecond);

// Every frame of the song, a new sung layer drawn at each unit included.
void BM_KaraokeLayersWholeSong(benchmark::State& state) { karaokeFrames<true>(state, false); }
BENCHMARK(BM_KaraokeLayersWholeSong)->Unit(benchmark::kMillisecond);

// The pair once laid out: the lines' layer and a clipped copy of the sung one.
void BM_KaraokeLayersLaidOut(benchmark::State& state) { karaokeFrames<true>(state, true); }
BENCHMARK(BM_KaraokeLayersLaidOut)->Unit(benchmark::kMillisecond);

// One karaoke line's outlines at 720p in the default style (six soft passes):
// its sung outline, then the line in its unsung colours on a frame-sized
// layer, stroked again (0) or laid down from the sung outline's measure (1).
// Drawn on a thread of Qt's pool, as the export's helpers draw them.
void BM_KaraokeLineOutlines(benchmark::State& state) {
    const KscStyle k;
    const QString text = QStringLiteral("Line0 sung over the pictures ");
    QImage layer(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QThreadPool::globalInstance()->start([&] {
            const KaraokeSungOutline outline =
                DrawKaraokeSungOutline(QLatin1Char('0') + text, k.Name, k.Size, k.Style, k.ShadowMode, 2 * k.Shadow,
                                       k.AfterShadowColor, k.AlphaValue);
            layer.fill(Qt::transparent);
            QPainter p(&layer);
            KaraokeWipeState wipe;
            DrawKaraokeFrame(p, wipe, QString(), text, QString(), QString(), QString(), k.Name, 1280, 720, k.Size,
                             k.Style, k.ShadowMode, 2 * k.Shadow, k.ShadowColor, k.fColor, k.tColor, k.AfterfColor,
                             k.AftertColor, k.Direction, k.AlphaValue, 0, 0, state.range(0) ? &outline : nullptr);
        });
        QThreadPool::globalInstance()->waitForDone();
    }
}
BENCHMARK(BM_KaraokeLineOutlines)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // the font database
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

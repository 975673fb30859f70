// What turning a phone's clip upright costs the export. A 1080x1920 clip as
// most phones store it (1920x1080 frames and a display matrix that turns them
// a quarter clockwise) and the same clip stored upright are exported with the
// "HD H.264" profile (1280x720, pillarboxed); the encoder alone encodes the
// export's own frames, read back from its file, with the same options.
// Counters: frames a second by the wall clock, the process's processor seconds
// (every thread) and the one-minute load average, beside each other, so that
// a busy machine shows in the figures. The turn alone is timed per frame too.
//
// The clips are made with the ffmpeg program on first use.
#include "platform/base/AppPaths.h"
#include "platform/encoder/Encoder.h"
#include "platform/media/FrameOrientation.h"
#include "platform/media/MediaLayer.h"
#include "platform/media/VideoDecoder.h"
#include "slideshow/export/ExportRunner.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/project/Profile.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr double kSeconds = 4;

QTemporaryDir& work() {
    static QTemporaryDir dir;
    return dir;
}

bool ffmpeg(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(300000) && p.exitCode() == 0;
}

// The two clips: the same pictures (a moving test pattern, the detail a
// camera gives an encoder), at 30 frames a second.
struct Clips {
    QString turned, upright;
    bool ok = false;
};

const Clips& clips() {
    static const Clips c = [] {
        Clips c;
        const QString stored = work().filePath(QStringLiteral("stored.mp4"));
        c.turned = work().filePath(QStringLiteral("turned.mp4"));
        c.upright = work().filePath(QStringLiteral("upright.mp4"));
        const QStringList source = {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30", "-t", QString::number(kSeconds)};
        const QStringList h264 = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p"};
        // The ffmpeg program of FFmpeg 5.1 writes this tag, when it copies, as
        // a matrix that turns the clip clockwise.
        c.ok = ffmpeg(source + h264 + QStringList{stored}) &&
               ffmpeg({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=270", c.turned}) &&
               ffmpeg(source + QStringList{"-vf", "transpose=clock"} + h264 + QStringList{c.upright});
        return c;
    }();
    return c;
}

QString hdProfile() {
    const QList<ProfileRow> rows = ReadShippedProfiles(AppPaths::programFile(QStringLiteral("KVTP.kvp")));
    for (const ProfileRow& r : rows)
        if (ProfileString::parse(r.shipped).title == QLatin1String("HD H.264")) return r.shipped;
    return {};
}

double processorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double loadAverage() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

// What an export run left for the encoder-alone run.
struct ExportResult {
    QString output;
    int width = 0, height = 0, frames = 0;
    QString frameInput;
    int threads = 0;
    int64_t lengthUs = 0;
};
ExportResult lastExport;

void setCounters(benchmark::State& state, int64_t frames, double cpu, double load) {
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["load1"] = benchmark::Counter(load, benchmark::Counter::kAvgIterations);
}

void exportClip(benchmark::State& state, bool turned) {
    if (!clips().ok) {
        state.SkipWithError("the ffmpeg program made no clips");
        return;
    }
    const QString profile = hdProfile();
    if (profile.isEmpty()) {
        state.SkipWithError("no HD H.264 profile");
        return;
    }
    const QString clip = turned ? clips().turned : clips().upright;
    int64_t frames = 0;
    double cpu = 0, load = 0;
    for (auto _ : state) {
        // The record as adding a clip makes it, when it is added: the size
        // its decoder shows. Not part of the export's time.
        state.PauseTiming();
        MyRecList pictures, songs;
        PMyRec rec = pictures.append();
        rec->ImageIndex = 4;
        rec->isVideo = true;
        rec->ImageFileName = rec->OriginalImageFileName = clip;
        rec->Text = QFileInfo(clip).fileName();
        VideoDecoder probe;
        probe.open(clip);
        rec->ImageSizeW = probe.size().width();
        rec->ImageSizeH = probe.size().height();
        GetVideoInfo(*rec);

        PicPram table;
        table.setProfiles({ProfileRow{profile, profile}});
        ExportRunner runner;
        ExportOrder order;
        order.pictures = &pictures;
        order.songs = &songs;
        order.table = &table;
        order.ProfileIndex = 0;
        order.OutputMode = 1;
        order.OutputPath = work().path() + QLatin1Char('/');
        order.OutputFileName = turned ? QStringLiteral("turned-out.mp4") : QStringLiteral("upright-out.mp4");
        QFile::remove(order.OutputPath + order.OutputFileName);
        state.ResumeTiming();

        const double cpu0 = processorSeconds();
        load += loadAverage();
        const encoder::TerminateInfo end = RunExportToEnd(runner, order);
        cpu += processorSeconds() - cpu0;
        if (!end.finished) {
            state.SkipWithError((end.message + " " + end.detail).c_str());
            return;
        }
        const int64_t count = runner.outputLength() * runner.plan().OutFrameRate / 1000000;
        frames += count;
        lastExport = {order.OutputPath + order.OutputFileName, runner.plan().FFrameWidth, runner.plan().FFrameHeight,
                      int(count), runner.jobState().FrameInputOptions, runner.jobState().CPUCount,
                      runner.outputLength()};
    }
    setCounters(state, frames, cpu, load);
}

void BM_ExportPhoneClipTurned(benchmark::State& state) { exportClip(state, true); }
void BM_ExportPhoneClipStoredUpright(benchmark::State& state) { exportClip(state, false); }

// The export's frames, read back from its file, encoded again with the
// export's options and nothing else.
class StoredFrames : public encoder::FrameSource {
public:
    std::vector<std::vector<uint8_t>> frames;
    int width = 0, height = 0;
    int readFrame(encoder::FrameView canvas, int64_t index, int64_t) override {
        if (frames.empty()) return 0;
        const auto& frame = frames[size_t(index) % frames.size()];
        for (int y = 0; y < canvas.height && y < height; ++y)
            std::memcpy(canvas.data + ptrdiff_t(y) * canvas.stride, frame.data() + size_t(y) * width * 4,
                        size_t(width) * 4);
        return 0;
    }
};

void BM_EncoderAloneOnTheExportedFrames(benchmark::State& state) {
    const ExportResult e = lastExport;
    if (e.output.isEmpty()) {
        state.SkipWithError("run after an export benchmark");
        return;
    }
    StoredFrames source;
    source.width = e.width;
    source.height = e.height;
    {
        VideoDecoder decoder;
        decoder.open(e.output);
        VideoDecoder::Frame frame;
        while (decoder.readFrame(frame)) {
            std::vector<uint8_t> copy(size_t(e.width) * e.height * 4);
            for (int y = 0; y < e.height; ++y)
                std::memcpy(copy.data() + size_t(y) * e.width * 4, frame.image.constScanLine(y), size_t(e.width) * 4);
            source.frames.push_back(std::move(copy));
        }
    }
    // The option texts as the export writes them for this profile.
    const std::string options =
        QStringLiteral(" -q:v 0 -f mp4 -c:v libx264 -r 25/1 -vf \"scale=1280:720\" -t %1 -aspect 16:9 -threads %2")
            .arg(QString::asprintf("%.2d:%.2d:%.2d.%.3d", 0, 0, int(e.lengthUs / 1000000), int(e.lengthUs / 1000 % 1000)))
            .arg(e.threads)
            .toStdString();
    const std::string out = work().filePath(QStringLiteral("alone.mp4")).toStdString();
    int64_t frames = 0;
    double cpu = 0, load = 0;
    for (auto _ : state) {
        encoder::Encoder enc;
        enc.addTask(source, e.frameInput.toStdString());
        if (enc.setOutput(0, out, {options, nullptr}) < 0) {
            state.SkipWithError(enc.lastError().c_str());
            return;
        }
        const double cpu0 = processorSeconds();
        load += loadAverage();
        enc.start();
        enc.wait();
        cpu += processorSeconds() - cpu0;
        frames += e.frames;
    }
    setCounters(state, frames, cpu, load);
}

// The turned clip's frames read alone, as the export reads them: scaled to
// the pillarbox they are drawn into (404x720 of 1280x720), or at their own size (0).
void BM_ReadTurnedClip(benchmark::State& state) {
    if (!clips().ok) {
        state.SkipWithError("the ffmpeg program made no clips");
        return;
    }
    const bool drawn = state.range(0) != 0;
    int64_t frames = 0;
    double cpu = 0, load = 0;
    for (auto _ : state) {
        VideoDecoder decoder;
        if (drawn) decoder.setOutputSize([](QSize, double) { return QSize(404, 720); });
        const double cpu0 = processorSeconds();
        load += loadAverage();
        if (!decoder.open(clips().turned)) {
            state.SkipWithError(decoder.lastError().toStdString().c_str());
            return;
        }
        VideoDecoder::Frame frame;
        while (decoder.readFrame(frame)) ++frames;
        cpu += processorSeconds() - cpu0;
    }
    setCounters(state, frames, cpu, load);
}

// The turn of one decoded 1920x1080 frame into 1080x1920, alone.
void BM_TurnFullHdFrame(benchmark::State& state) {
    constexpr int w = 1920, h = 1080;
    std::vector<uint32_t> in(size_t(w) * h), out(size_t(w) * h);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
    FrameOrientation clockwise;
    clockwise.transpose = true;
    clockwise.flipQ = true;
    for (auto _ : state) {
        orientPixels(reinterpret_cast<const uint8_t*>(in.data()), w * 4, w, h, reinterpret_cast<uint8_t*>(out.data()),
                     h * 4, clockwise);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// Turned and upright one after the other, twice, so that a change in the
// machine's load shows; the encoder alone after each.
BENCHMARK(BM_TurnFullHdFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTurnedClip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportPhoneClipTurned)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_EncoderAloneOnTheExportedFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportPhoneClipStoredUpright)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportPhoneClipTurned)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_EncoderAloneOnTheExportedFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The program's data (KVTP.kvp) from the source tree; the per-user folders in a temporary folder.
    AppPaths::setRoot(work().filePath(QStringLiteral("user")), QStringLiteral(ZR_SOURCE_DIR "/resources"));
    QString error;
    if (!MediaLayer::ensureInitialised(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

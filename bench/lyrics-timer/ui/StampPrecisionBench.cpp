// How close the timing window's stamps come to the sample heard when a key
// went down. A song whose samples carry their own frame number plays through
// the real AudioPlayer; a device records which frame it started hearing when,
// so the truth for any moment is known. Keys are posted to the real window
// from another thread with the window-system stamp (monotonic milliseconds,
// as an X server gives them), and the GUI thread gets to them when it can.
//
// Devices: a test output clocked by its own sample count (a thread that asks
// for each 1024-frame block at its exact moment, like a sound card's crystal)
// and SDL's dummy driver (whose blocks are heard when it asks for them).
#include <QApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "lyrics-timer/core/TimeText.h"
#include "lyrics-timer/core/TimingGrids.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "platform/player/AudioPlayer.h"
#include "tests/support/WavFile.h"

namespace {

constexpr int Rate = 44100;
constexpr int Block = 1024;

int64_t monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Frame f: left 1 + f % 32000, right 1 + f / 32000; silence is 0.
QByteArray numberedSong(int frames) {
    QByteArray pcm(qsizetype(frames) * 4, Qt::Uninitialized);
    for (int f = 0; f < frames; ++f) {
        qToLittleEndian(int16_t(1 + f % 32000), pcm.data() + f * 4);
        qToLittleEndian(int16_t(1 + f / 32000), pcm.data() + f * 4 + 2);
    }
    return testing_support::wavFile(pcm);
}

int64_t frameIn(const uint8_t* data, int i) {
    const int16_t l = qFromLittleEndian<int16_t>(data + i * 4);
    const int16_t r = qFromLittleEndian<int16_t>(data + i * 4 + 2);
    if (l <= 0 || r <= 0) return -1;
    return int64_t(r - 1) * 32000 + (l - 1);
}

// Which song frames each block carried and from when they were heard.
class Record {
public:
    struct Entry {
        int64_t heardFromUs;
        int64_t firstFrame;
        int frames;  // song frames at the head of the block
    };
    void add(int64_t heardFromUs, const uint8_t* data, int bytes) {
        const int64_t first = frameIn(data, 0);
        int n = 0;
        while (n < bytes / 4 && first >= 0 && frameIn(data, n) == first + n) ++n;
        std::scoped_lock lock(mutex_);
        // Silence before the first press of Space is no stall.
        if (n < bytes / 4 && !entries_.empty()) ++shortBlocks_;
        if (n > 0) entries_.push_back({heardFromUs, first, n});
    }
    // The song frame heard at a moment, as a fraction; NaN when none.
    double frameAt(int64_t us) const {
        std::scoped_lock lock(mutex_);
        auto it = std::upper_bound(entries_.begin(), entries_.end(), us,
                                   [](int64_t t, const Entry& e) { return t < e.heardFromUs; });
        if (it == entries_.begin()) return NAN;
        --it;
        const double into = double(us - it->heardFromUs) * Rate / 1e6;
        return double(it->firstFrame) + std::min(into, double(it->frames));
    }
    // How late the device's thread woke for a pull.
    void late(int64_t us) {
        std::scoped_lock lock(mutex_);
        lateUs_.push_back(us);
    }
    std::vector<int64_t> lateness() const {
        std::scoped_lock lock(mutex_);
        return lateUs_;
    }
    // Blocks the player could not fill once it played.
    int shortBlocks() const {
        std::scoped_lock lock(mutex_);
        return shortBlocks_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::vector<int64_t> lateUs_;
    int shortBlocks_ = 0;
};

// Asks for block k at start + k * 1024 / 44100 s, and that block is heard
// from that moment: a device on its own crystal, with a late-waking thread.
class ClockedOutput : public AudioOutput {
public:
    explicit ClockedOutput(Record& record) : record_(record) {}
    ~ClockedOutput() override { close(); }
    bool open(Source source) override {
        quit_ = false;
        thread_ = std::thread([this, source = std::move(source)] {
            // A sound card's pulls come from a real-time thread (the sound
            // server's); without the right to one, the highest nice level.
            sched_param param{};
            param.sched_priority = sched_get_priority_min(SCHED_FIFO);
            realtime_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
            if (!realtime_) setpriority(PRIO_PROCESS, 0, -20);
            const int64_t start = monotonicUs();
            std::vector<uint8_t> block(Block * 4);
            for (int64_t k = 0; !quit_; ++k) {
                const int64_t due = start + k * Block * 1000000 / Rate;
                const timespec ts{time_t(due / 1000000), long(due % 1000000) * 1000};
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
                }
                const int64_t woke = monotonicUs();
                source(block.data(), int(block.size()));
                record_.add(due, block.data(), int(block.size()));
                record_.late(woke - due);
            }
        });
        return true;
    }
    void close() override {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int latencyFrames() const override { return Block; }
    bool realtime() const { return realtime_; }

private:
    Record& record_;
    std::atomic<bool> realtime_{false};
    std::thread thread_;
    std::atomic<bool> quit_{false};
};

// SDL's device, each block recorded as heard from its pull.
class RecordedSdlOutput : public AudioOutput {
public:
    explicit RecordedSdlOutput(Record& record) : record_(record) {}
    bool open(Source source) override {
        return inner_.open([this, source = std::move(source)](uint8_t* data, int bytes) {
            const int64_t now = nowUs();
            source(data, bytes);
            record_.add(now, data, bytes);
        });
    }
    void close() override { inner_.close(); }
    int latencyFrames() const override { return inner_.latencyFrames(); }

private:
    Record& record_;
    SdlAudioOutput inner_;
};

class NoPrompts : public Prompts {
public:
    Answer show(const QString&, Icon, Buttons) override { return Answer::No; }
};

// Processes that keep every processor busy; ended by the bench.
class BusyProcesses {
public:
    explicit BusyProcesses(int count) {
        for (int i = 0; i < count; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setStandardOutputFile(QProcess::nullDevice());
            p->start(QStringLiteral("yes"), {});
            if (p->waitForStarted()) processes_.push_back(std::move(p));
        }
    }
    ~BusyProcesses() {
        for (auto& p : processes_) {
            p->kill();
            p->waitForFinished();
        }
    }
    int count() const { return int(processes_.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

struct RunResult {
    std::vector<double> errorsMs;  // stamp minus the sample heard at the press
    int presses = 0;
    int stamped = 0;
    bool inOrder = true;
    int shortBlocks = 0;
    double rateRatio = 0;  // song time over wall time between the first and last press
    double maxLateMs = 0;  // longest wait of a key for the GUI thread
    double deviceLateP99Ms = NAN;  // the clocked device's thread waking after its moment
    double deviceLateMaxMs = NAN;
};

enum class Device { Clocked, SdlDummy };

RunResult run(const QString& song, const QString& folder, Device device, int lines, int presses,
              std::function<int64_t(int)> gapUs) {
    Record record;
    std::unique_ptr<AudioOutput> output;
    if (device == Device::Clocked)
        output = std::make_unique<ClockedOutput>(record);
    else
        output = std::make_unique<RecordedSdlOutput>(record);
    NoPrompts prompts;
    Services services;
    services.prompts = &prompts;
    LyricsSettings settings;
    settings.StartedByHost = true;  // no network
    TfrmMain window(services, settings, folder + QStringLiteral("/Options.rxs"),
                    std::make_unique<AudioPlayer>(std::move(output)));
    window.show();
    window.chooseMode(LineMode);
    window.wizard().AudioFilename = song;
    window.wizard().next();
    QStringList text;
    for (int i = 0; i < lines; ++i) text << QStringLiteral("line %1").arg(i + 1);
    window.lyricMemo()->setPlainText(text.join('\n'));
    window.nextButton()->click();

    QWidget* target = window.pauseButton();
    auto post = [target](int key, int64_t atUs) {
        auto* e = new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier);
        e->setTimestamp(quint64(atUs / 1000));  // what the X server stamps: monotonic ms
        QCoreApplication::postEvent(target, e);
    };
    QInputDevice::primaryKeyboard();  // made here, not by the first key on the other thread
    std::vector<int64_t> pressedAt(size_t(presses), 0);
    std::atomic<bool> done{false};
    std::atomic<int64_t> handledLate{0};
    std::thread presser([&] {
        post(Qt::Key_Space, monotonicUs());
        int64_t due = monotonicUs() + 700000;
        for (int i = 0; i < presses; ++i) {
            due += gapUs(i);
            const timespec ts{time_t(due / 1000000), long(due % 1000000) * 1000};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
            }
            pressedAt[size_t(i)] = monotonicUs();
            post(Qt::Key_Right, pressedAt[size_t(i)]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        done = true;
    });
    // How long keys wait for this thread: a filter that sees them arrive.
    struct LateFilter : QObject {
        std::atomic<int64_t>* late;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) {
                const int64_t waited = monotonicUs() - int64_t(static_cast<QKeyEvent*>(e)->timestamp()) * 1000;
                if (waited > *late) *late = waited;
            }
            return false;
        }
    } lateFilter;
    lateFilter.late = &handledLate;
    // Installed last, so it sees the keys before the window's own filter.
    qApp->installEventFilter(&lateFilter);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    presser.join();

    RunResult r;
    r.presses = presses;
    r.shortBlocks = record.shortBlocks();
    r.maxLateMs = double(handledLate) / 1000;
    if (auto late = record.lateness(); !late.empty()) {
        std::sort(late.begin(), late.end());
        r.deviceLateP99Ms = double(late[late.size() * 99 / 100]) / 1000;
        r.deviceLateMaxMs = double(late.back()) / 1000;
    }
    const StringGrid& times = window.wizard().Grids.LyricsTimeStr;
    int64_t previous = -1;
    std::vector<double> stamps;
    for (int i = 0; i < presses; ++i) {
        const auto stamp = TryParseTimeText(times.cell(1, i));
        if (!stamp) continue;
        ++r.stamped;
        if (*stamp < previous) r.inOrder = false;
        previous = *stamp;
        const double truthUs = record.frameAt(pressedAt[size_t(i)]) * 1e6 / Rate;
        r.errorsMs.push_back((double(*stamp) - truthUs) / 1000);
        if (qEnvironmentVariableIsSet("STAMP_BENCH_DETAIL") && std::fabs(r.errorsMs.back()) > 3)
            std::printf("  press %d at %lld: stamp %lld, heard %.0f us\n", i, (long long)pressedAt[size_t(i)],
                        (long long)*stamp, truthUs);
        stamps.push_back(double(*stamp));
    }
    if (stamps.size() > 1)
        r.rateRatio = (stamps.back() - stamps.front()) / double(pressedAt.back() - pressedAt.front());
    window.player().close();
    return r;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(rank, v.size() - 1)];
}

void print(const char* name, const RunResult& r, int busy) {
    std::vector<double> absolute;
    double sum = 0;
    for (double e : r.errorsMs) {
        absolute.push_back(std::fabs(e));
        sum += e;
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%-34s busy %d  stamped %4d/%-4d in order %-3s  |error| ms: median %5.2f  p99 %5.2f  max %5.2f"
                "  (mean %+5.2f)  keys waited up to %6.1f ms  device woke late p99 %5.2f max %5.2f ms  song/wall %.4f"
                "  short blocks %d  load %.1f\n",
                name, busy, r.stamped, r.presses, r.inOrder ? "yes" : "NO", percentile(absolute, 0.5),
                percentile(absolute, 0.99), absolute.empty() ? NAN : *std::max_element(absolute.begin(), absolute.end()),
                r.errorsMs.empty() ? NAN : sum / double(r.errorsMs.size()), r.maxLateMs, r.deviceLateP99Ms,
                r.deviceLateMaxMs, r.rateRatio, r.shortBlocks,
                load[0]);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && QByteArray(argv[1]) == "--quick";
    QTemporaryDir dir;
    const int busyCount = 8;
    const int precisionPresses = quick ? 20 : 60;
    const int burstPresses = quick ? 200 : 2000;
    const QString song = dir.filePath(QStringLiteral("numbered.wav"));
    {
        QFile f(song);
        if (!f.open(QIODevice::WriteOnly) || f.write(numberedSong(Rate * (burstPresses / 20 + 10))) < 0) return 1;
    }
    // Presses 0.21 to 0.62 s apart, in an order that is the same every run.
    auto uneven = [](int i) { return int64_t(210000 + (i * 7919 % 41) * 10000); };
    auto burst = [](int) { return int64_t(50000); };

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const int64_t wallStart = monotonicUs();
    struct Plan {
        const char* name;
        Device device;
        int busy;
        int lines;
        int presses;
        std::function<int64_t(int)> gap;
    };
    const Plan plans[] = {
        {"precision, clocked device", Device::Clocked, 0, precisionPresses + 5, precisionPresses, uneven},
        {"precision, clocked device", Device::Clocked, busyCount, precisionPresses + 5, precisionPresses, uneven},
        {"precision, SDL dummy driver", Device::SdlDummy, 0, precisionPresses + 5, precisionPresses, uneven},
        {"precision, SDL dummy driver", Device::SdlDummy, busyCount, precisionPresses + 5, precisionPresses, uneven},
        {"20 presses/s, clocked device", Device::Clocked, busyCount, burstPresses, burstPresses, burst},
    };
    for (const Plan& p : plans) {
        std::unique_ptr<BusyProcesses> busy;
        if (p.busy > 0) busy = std::make_unique<BusyProcesses>(p.busy);
        const RunResult r = run(song, dir.path(), p.device, p.lines, p.presses, p.gap);
        print(p.name, r, busy ? busy->count() : 0);
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    std::printf("wall %.1f s, processor %.1f s (user %.1f, system %.1f)\n", double(monotonicUs() - wallStart) / 1e6,
                seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime),
                seconds(after.ru_utime) - seconds(before.ru_utime), seconds(after.ru_stime) - seconds(before.ru_stime));
    return 0;
}

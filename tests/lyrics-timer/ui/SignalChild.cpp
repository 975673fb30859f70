// The child of the signal tests: Corvisk as main() runs it, after one first
// step chosen by the first argument, with the song named by the second:
//   play         trial listening on SDL's device; "ready" once it plays
//   stuck-open   the sound device's open never returns (a sound server that
//                does not answer), inside the event loop; "ready" from there
//   stuck-close  plays, and the device's close at the end never returns
// "ended" follows the program's own end. The first argument also keeps the
// first-run notice and the web page away, as Zandrel's argument does.
#include <QApplication>

#include <cstdio>
#include <future>

#include "lyrics-timer/ui/CorviskProgram.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "platform/player/AudioPlayer.h"

namespace {

void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

[[noreturn]] void hang() {
    std::promise<void> never;
    never.get_future().wait();
    std::abort();
}

// SDL's device, but for the one call that never returns.
class StuckOutput : public SdlAudioOutput {
public:
    explicit StuckOutput(bool inOpen) : inOpen_(inOpen) {}
    bool open(Source source) override {
        if (inOpen_) {
            say("ready");
            hang();
        }
        return SdlAudioOutput::open(std::move(source));
    }
    void close() override {
        if (!inOpen_) hang();
        SdlAudioOutput::close();
    }

private:
    bool inOpen_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return 2;
    const QString step = args[1];
    const QString song = args[2];
    CorviskStart start;
    if (step != QLatin1String("play")) {
        const bool inOpen = step == QLatin1String("stuck-open");
        start.makePlayer = [inOpen] { return std::make_unique<AudioPlayer>(std::make_unique<StuckOutput>(inOpen)); };
    }
    start.shown = [step, song](TfrmMain& window) {
        window.chooseMode(KaraokeMode);
        window.wizard().AudioFilename = song;
        // From the event loop, as a click would.
        QMetaObject::invokeMethod(
            &window,
            [&window] {
                window.trialListening();
                if (!window.player().isPlaying()) {
                    say("not playing");
                    QCoreApplication::exit(3);
                    return;
                }
                say("ready");
            },
            Qt::QueuedConnection);
    };
    const int code = runCorvisk(app, start);
    say("ended");
    return code;
}

// Back and Next between the lyrics page and the timing page, clicked as fast
// as the window takes them, with the real player on SDL's dummy device: the
// song stops sounding at once and starts over paused, and the device is never
// closed (closing one waits for its thread, which froze the window) until the
// window goes.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtEndian>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

using State = AudioPlayer::State;

namespace {

// What the device did: its opens and closes, and for each block it pulled
// whether any of the song was in it.
struct DeviceLog {
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    mutable std::mutex mutex;
    std::vector<bool> sounding;

    int pulls() const {
        std::scoped_lock lock(mutex);
        return int(sounding.size());
    }
    bool soundingAt(int pull) const {
        std::scoped_lock lock(mutex);
        return sounding.at(size_t(pull));
    }
    bool anySoundingFrom(int pull) const {
        std::scoped_lock lock(mutex);
        for (size_t i = size_t(pull); i < sounding.size(); ++i)
            if (sounding[i]) return true;
        return false;
    }
};

// SDL's device, logged.
class LoggedSdlOutput : public AudioOutput {
public:
    explicit LoggedSdlOutput(DeviceLog& log) : log_(log) {}
    bool open(Source source) override {
        const bool ok = inner_.open([this, source = std::move(source)](uint8_t* data, int bytes) {
            source(data, bytes);
            bool any = false;
            for (int i = 0; i < bytes && !any; ++i) any = data[i] != 0;
            std::scoped_lock lock(log_.mutex);
            log_.sounding.push_back(any);
        });
        if (ok) ++log_.opens;
        return ok;
    }
    void close() override {
        ++log_.closes;
        inner_.close();
    }
    int latencyFrames() const override { return inner_.latencyFrames(); }

private:
    DeviceLog& log_;
    SdlAudioOutput inner_;
};

// Ten seconds of a steady tone: every sample of the song is non-zero.
QByteArray toneWav() {
    QByteArray pcm(44100 * 10 * 4, Qt::Uninitialized);
    for (int i = 0; i < pcm.size(); i += 2) qToLittleEndian<int16_t>(i % 4 ? -3000 : 3000, pcm.data() + i);
    return testing_support::wavFile(pcm);
}

TEST(PageChange, QuickBackAndNextStopTheSongAtOnceAndNeverCloseTheDevice) {
    // Never real sound hardware from a test, whoever runs it.
    qputenv("SDL_AUDIODRIVER", "dummy");
    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    DeviceLog log;
    auto window = std::make_unique<TfrmMain>(fakes.services(), LyricsSettings(), dir.file("Options.rxs"),
                                             std::make_unique<AudioPlayer>(std::make_unique<LoggedSdlOutput>(log)));
    window->show();
    window->chooseMode(KaraokeMode);
    window->wizard().AudioFilename = dir.write("tone.wav", toneWav());
    ASSERT_TRUE(window->wizard().next());
    window->lyricMemo()->setPlainText(QStringLiteral("one\ntwo"));
    QTest::mouseClick(window->nextButton(), Qt::LeftButton);
    ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
    ASSERT_EQ(log.opens.load(), 1) << window->player().lastError().toStdString();

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(window->player().state(), State::Pause);
        EXPECT_EQ(window->player().positionUs(), 0) << "starts over";
        EXPECT_EQ(window->pauseButton()->text(), LangMainResume);
        const int before = log.pulls();
        QTest::mouseClick(window->pauseButton(), Qt::LeftButton);
        ASSERT_TRUE(testing_support::runUntil([&] { return log.anySoundingFrom(before); })) << "never played";

        QTest::mouseClick(window->backButton(), Qt::LeftButton);
        ASSERT_EQ(window->wizard().page(), LyricsWizard::LyricsPage);
        ASSERT_EQ(log.closes.load(), 0) << "Back closed the device";
        EXPECT_FALSE(window->player().isOpen());
        EXPECT_EQ(window->pauseButton()->text(), LangMainStart);
        // A pull under way at the click may still carry the song; the one
        // after it may not.
        const int atBack = log.pulls();
        ASSERT_TRUE(testing_support::runUntil([&] { return log.pulls() >= atBack + 2; }));
        EXPECT_FALSE(log.soundingAt(atBack + 1)) << "still sounding after Back";

        QTest::mouseClick(window->nextButton(), Qt::LeftButton);
        ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
    }
    EXPECT_EQ(log.opens.load(), 1);
    EXPECT_EQ(log.closes.load(), 0);
    window.reset();
    EXPECT_EQ(log.closes.load(), 1) << "the device goes with the window";
}

}  // namespace

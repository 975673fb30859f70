#include "platform/player/AudioPlayer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "tests/support/EventLoop.h"
#include "tests/support/ManualAudioOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

namespace {

using testing_support::ManualAudioOutput;

// 44100 Hz stereo 16-bit: the left sample of frame i is 1 + i modulo 30000,
// so a sample tells where in the file it came from and 0 is silence.
QByteArray wavBytes(int frames) {
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const int16_t left = int16_t(1 + i % 30000);
        const int16_t right = int16_t(-left);
        char buf[4];
        qToLittleEndian(left, buf);
        qToLittleEndian(right, buf + 2);
        data.append(buf, 4);
    }
    return testing_support::wavFile(data);
}

// The song frame a pulled frame carries; -1 for silence.
int songFrameAt(const QByteArray& bytes, int frame) {
    const int16_t left = qFromLittleEndian<int16_t>(bytes.constData() + frame * 4);
    return left == 0 ? -1 : left - 1;
}

int64_t frameUs(int64_t frame) { return frame * 1000000 / 44100; }

struct PlayerFixture : ::testing::Test {
    testing_support::TempDir dir;
    ManualAudioOutput* out = nullptr;
    std::unique_ptr<AudioPlayer> player;
    std::vector<AudioPlayer::State> states;

    void SetUp() override {
        auto o = std::make_unique<ManualAudioOutput>();
        out = o.get();
        player = std::make_unique<AudioPlayer>(std::move(o));
        player->setPumpInterval(0);
        QObject::connect(player.get(), &AudioPlayer::stateChanged,
                         [this](AudioPlayer::State s) { states.push_back(s); });
    }
    QString song(int frames = 44100) { return dir.write("song.wav", wavBytes(frames)); }
};

}  // namespace

TEST_F(PlayerFixture, OpenPausedHoldsAtZeroAndResumeStartsPlayback) {
    std::vector<qint64> openedWith;
    QObject::connect(player.get(), &AudioPlayer::opened, [&](qint64 d) { openedWith.push_back(d); });
    ASSERT_TRUE(player->open(song(), true));
    ASSERT_EQ(openedWith.size(), 1u);
    EXPECT_NEAR(double(openedWith[0]), 1000000, 1000);
    EXPECT_EQ(player->state(), AudioPlayer::State::Pause);
    EXPECT_EQ(songFrameAt(out->pull(1000), 0), -1) << "paused: silence";
    EXPECT_EQ(player->positionUs(), 0);

    player->togglePause();
    EXPECT_EQ(player->state(), AudioPlayer::State::Resume);
    const QByteArray block = out->pull(11025);  // a quarter second
    EXPECT_EQ(songFrameAt(block, 0), 0);
    EXPECT_EQ(songFrameAt(block, 11024), 11024);
    player->pump();
    EXPECT_EQ(player->positionUs(), 250000);

    player->togglePause();
    EXPECT_EQ(player->state(), AudioPlayer::State::Pause);
    EXPECT_EQ(songFrameAt(out->pull(1000), 0), -1);
    EXPECT_EQ(player->positionUs(), 250000);
    player->togglePause();
    EXPECT_EQ(songFrameAt(out->pull(10), 0), 11025) << "resumes with the next sample";
    EXPECT_EQ(states, (std::vector<AudioPlayer::State>{AudioPlayer::State::Pause, AudioPlayer::State::Resume,
                                                       AudioPlayer::State::Pause, AudioPlayer::State::Resume}));
}

TEST_F(PlayerFixture, SeekPlaysFromTheExactSampleInBothDirections) {
    ASSERT_TRUE(player->open(song(), false));
    struct Case {
        int64_t us;
        int frame;
    };
    const Case cases[] = {{500000, 22050}, {100000, 4410}, {0, 0}, {900000, 39690}, {-5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        out->pull(3000);
        player->seek(c.us);
        EXPECT_EQ(player->positionUs(), frameUs(c.frame));
        EXPECT_EQ(songFrameAt(out->pull(4), 0), c.frame % 30000);
        EXPECT_TRUE(player->isPlaying());
    }
}

TEST_F(PlayerFixture, PlayingToTheLastSampleEndsAndPlayStartsOver) {
    ASSERT_TRUE(player->open(song(4410), false));  // 0.1 s
    std::vector<qint64> positions;
    QObject::connect(player.get(), &AudioPlayer::positionChanged, [&](qint64 p) { positions.push_back(p); });
    for (int i = 0; i < 10 && player->state() != AudioPlayer::State::End; ++i) {
        out->pull(2000);
        player->pump();
    }
    EXPECT_EQ(player->state(), AudioPlayer::State::End);
    for (int f : {0, 2000, 4409}) EXPECT_EQ(songFrameAt(out->played, f), f);
    EXPECT_EQ(songFrameAt(out->played, 4410), -1) << "silence after the last sample";
    EXPECT_EQ(player->positionUs(), 100000);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100000);

    player->play();
    EXPECT_EQ(player->state(), AudioPlayer::State::Play);
    EXPECT_EQ(player->positionUs(), 0);
    EXPECT_EQ(songFrameAt(out->pull(4), 0), 0);
}

TEST_F(PlayerFixture, StopRewindsAndPlaysNothingUntilPlay) {
    ASSERT_TRUE(player->open(song(), false));
    out->pull(5000);
    player->pump();
    player->stop();
    EXPECT_EQ(player->state(), AudioPlayer::State::Stop);
    EXPECT_EQ(player->positionUs(), 0);
    player->pump();
    EXPECT_EQ(songFrameAt(out->pull(100), 0), -1);
    EXPECT_EQ(player->positionUs(), 0);
    player->play();
    EXPECT_EQ(songFrameAt(out->pull(4), 0), 0);
    EXPECT_EQ(player->state(), AudioPlayer::State::Play);
}

// A device that holds one 1024-frame buffer, pulled every 1024 frames' time:
// the sample heard is the first of the block being asked for, and between
// pulls the position follows the clock.
TEST_F(PlayerFixture, PositionIsTheSampleHeardBetweenPullsAndPauseHoldsIt) {
    out->latency = 1024;
    ASSERT_TRUE(player->open(song(), false));
    const int64_t blockUs = 1024 * 1000000 / 44100;  // 23219
    out->pull(1024);  // frames 0..1023: frame 0 heard now
    EXPECT_EQ(player->positionUs(), 0);
    out->clockUs += blockUs / 2;
    EXPECT_EQ(player->positionUs(), frameUs((blockUs / 2) * 44100 / 1000000));
    out->clockUs += blockUs * 3;  // the next pull is late (the device ran dry): never past what was handed over
    EXPECT_EQ(player->positionUs(), frameUs(1024));
    out->pull(1024);
    EXPECT_EQ(player->positionUs(), frameUs(1024)) << "never backwards";
    out->clockUs += 1000;
    const int64_t heard = player->positionUs();
    EXPECT_EQ(heard, frameUs(1024 + 44));
    EXPECT_EQ(player->positionAtUs(out->clockUs - 1000), frameUs(1024)) << "a moment already past";

    player->pause();
    out->clockUs += 500000;
    EXPECT_EQ(player->positionUs(), heard);
    EXPECT_EQ(songFrameAt(out->pull(1024), 0), -1);
    player->resume();
    EXPECT_EQ(player->positionUs(), heard);
    EXPECT_EQ(songFrameAt(out->pull(1024), 0), 1024 + 44) << "resumes with the sample heard at the pause";
}

TEST_F(PlayerFixture, FilesWithoutPlayableSoundAndAMissingDeviceFailToOpen) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool deviceFails;
    };
    const Case cases[] = {
        {"missing.wav", QByteArray(), false},
        {"junk.wav", QByteArray(3000, 'x'), false},
        {"good.wav", wavBytes(4410), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.bytes.isEmpty() ? dir.file(c.name) : dir.write(c.name, c.bytes);
        out->failOpen = c.deviceFails;
        states.clear();
        EXPECT_FALSE(player->open(path, false));
        EXPECT_FALSE(player->isOpen());
        EXPECT_FALSE(out->isOpen());
        EXPECT_EQ(player->state(), AudioPlayer::State::Closed);
        EXPECT_FALSE(player->lastError().isEmpty());
        EXPECT_TRUE(states.empty());
        player->play();  // harmless when nothing is open
        EXPECT_EQ(player->positionUs(), 0);
    }
}

// The real device with SDL's dummy driver and the feeder thread: the sound
// plays on its own while nothing runs on this thread.
TEST(AudioPlayerSdl, DummyDevicePlaysFromItsOwnThread) {
    // Never real sound hardware from a test, whoever runs it.
    qputenv("SDL_AUDIODRIVER", "dummy");
    int argc = 1;
    char name[] = "player";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);  // for the player's report timer
    testing_support::TempDir dir;
    AudioPlayer player;
    ASSERT_TRUE(player.open(dir.write("s.wav", wavBytes(44100)), false)) << player.lastError().toStdString();
    EXPECT_EQ(player.state(), AudioPlayer::State::Play);
    // The thread does nothing but wait for the position.
    const int64_t start = player.nowUs();
    while (player.positionUs() < 200000 && player.nowUs() - start < 20'000'000) std::this_thread::yield();
    EXPECT_GE(player.positionUs(), 200000);
    player.pause();
    player.seek(300000);
    EXPECT_EQ(player.positionUs(), 300000);
    player.resume();
    ASSERT_TRUE(testing_support::runUntil([&] { return player.state() == AudioPlayer::State::End; }));
    EXPECT_EQ(player.positionUs(), 1000000);
    // SDL leaves the quit signals to the program.
    for (int signal : {SIGTERM, SIGINT}) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
    player.close();
    EXPECT_FALSE(player.isOpen());
    ASSERT_TRUE(player.open(dir.file("s.wav"), true));
    EXPECT_EQ(player.state(), AudioPlayer::State::Pause);
}

// Closing a file silences it from the device's next pull and rewinds, but
// keeps the device: closing one waits for its thread, which a window stopping
// and starting songs must never do.
TEST_F(PlayerFixture, TheDeviceOutlivesItsFiles) {
    ASSERT_TRUE(player->open(song(), false));
    EXPECT_EQ(songFrameAt(out->pull(1000), 0), 0);
    player->close();
    EXPECT_EQ(player->state(), AudioPlayer::State::Closed);
    EXPECT_EQ(player->positionUs(), 0);
    EXPECT_TRUE(player->deviceOpen());
    EXPECT_EQ(out->closes, 0);
    const QByteArray after = out->pull(1000);
    EXPECT_EQ(after, QByteArray(after.size(), '\0')) << "silence from the next pull on";

    for (bool paused : {true, false}) {
        SCOPED_TRACE(paused);
        ASSERT_TRUE(player->open(song(), paused));
        EXPECT_EQ(player->positionUs(), 0);
        EXPECT_EQ(songFrameAt(out->pull(10), 0), paused ? -1 : 0);
        player->close();
    }
    EXPECT_EQ(out->opens, 1);
    EXPECT_EQ(out->closes, 0);

    // A device that went away is opened again with the next file.
    out->gone = true;
    ASSERT_TRUE(player->open(song(), false));
    EXPECT_EQ(out->closes, 1);
    EXPECT_EQ(out->opens, 2);
    EXPECT_EQ(songFrameAt(out->pull(10), 0), 0);
}

// Windows reset their play controls when the file goes, whoever closed it.
TEST(AudioPlayerClose, ReportsEachCloseOfAnOpenFile) {
    testing_support::TempDir dir;
    AudioPlayer player(std::make_unique<ManualAudioOutput>());
    player.setPumpInterval(0);
    int closes = 0;
    QObject::connect(&player, &AudioPlayer::closed, [&] { ++closes; });
    player.close();
    EXPECT_EQ(closes, 0) << "nothing was open";
    const QString song = dir.write("s.wav", wavBytes(4410));
    ASSERT_TRUE(player.open(song, false));
    ASSERT_TRUE(player.open(song, true));
    EXPECT_EQ(closes, 1) << "opening again closes the first file";
    player.close();
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(player.open(dir.file("missing.wav"), false));
    EXPECT_EQ(closes, 2);
}

#include "platform/player/AudioPlayer.h"

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/WavFile.h"
#include "tests/support/TempDir.h"

namespace {

// Plays only when the test says so.
class FakeOutput : public AudioOutput {
public:
    QByteArray queued;
    QByteArray played;
    bool paused = true;
    bool opened = false;
    bool failOpen = false;

    bool open() override {
        opened = !failOpen;
        return opened;
    }
    void close() override { opened = false; }
    bool queue(const uint8_t* data, int bytes) override {
        queued.append(reinterpret_cast<const char*>(data), bytes);
        return true;
    }
    int64_t queuedBytes() override { return queued.size(); }
    void clear() override { queued.clear(); }
    void setPaused(bool p) override { paused = p; }

    void consume(int bytes) {
        if (paused) return;
        bytes = std::min<int>(bytes, int(queued.size()));
        played.append(queued.left(bytes));
        queued.remove(0, bytes);
    }
};

// 44100 Hz stereo 16-bit: the left sample of frame i is i modulo 30000, so a
// sample tells where in the file it came from.
QByteArray wavBytes(int frames) {
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const int16_t left = int16_t(i % 30000);
        const int16_t right = int16_t(-left);
        char buf[4];
        qToLittleEndian(left, buf);
        qToLittleEndian(right, buf + 2);
        data.append(buf, 4);
    }
    return testing_support::wavFile(data);
}

int16_t leftSampleAt(const QByteArray& bytes, int frame) {
    return qFromLittleEndian<int16_t>(bytes.constData() + frame * 4);
}

struct PlayerFixture : ::testing::Test {
    testing_support::TempDir dir;
    FakeOutput* out = nullptr;
    std::unique_ptr<AudioPlayer> player;
    std::vector<AudioPlayer::State> states;

    void SetUp() override {
        auto o = std::make_unique<FakeOutput>();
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
    EXPECT_TRUE(out->paused);
    out->consume(4000);
    EXPECT_EQ(player->positionUs(), 0);

    player->togglePause();
    EXPECT_EQ(player->state(), AudioPlayer::State::Resume);
    out->consume(44100);  // a quarter second
    player->pump();
    EXPECT_EQ(player->positionUs(), 250000);
    EXPECT_EQ(leftSampleAt(out->played, 0), 0);

    player->togglePause();
    EXPECT_EQ(player->state(), AudioPlayer::State::Pause);
    out->consume(44100);
    EXPECT_EQ(player->positionUs(), 250000);
    EXPECT_EQ(states, (std::vector<AudioPlayer::State>{AudioPlayer::State::Pause, AudioPlayer::State::Resume,
                                                       AudioPlayer::State::Pause}));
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
        player->seek(c.us);
        EXPECT_EQ(player->positionUs(), c.frame * int64_t(1000000) / 44100);
        ASSERT_GE(out->queued.size(), 4);
        EXPECT_EQ(leftSampleAt(out->queued, 0), c.frame % 30000);
        EXPECT_TRUE(player->isPlaying());
    }
}

TEST_F(PlayerFixture, PlayingToTheLastSampleEndsAndPlayStartsOver) {
    ASSERT_TRUE(player->open(song(4410), false));  // 0.1 s
    std::vector<qint64> positions;
    QObject::connect(player.get(), &AudioPlayer::positionChanged, [&](qint64 p) { positions.push_back(p); });
    for (int i = 0; i < 10 && player->state() != AudioPlayer::State::End; ++i) {
        out->consume(8000);
        player->pump();
    }
    EXPECT_EQ(player->state(), AudioPlayer::State::End);
    EXPECT_EQ(out->played.size(), 4410 * 4);
    EXPECT_EQ(player->positionUs(), 100000);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100000);

    player->play();
    EXPECT_EQ(player->state(), AudioPlayer::State::Play);
    EXPECT_EQ(player->positionUs(), 0);
    EXPECT_EQ(leftSampleAt(out->queued, 0), 0);
}

TEST_F(PlayerFixture, StopRewindsAndQueuesNothingUntilPlay) {
    ASSERT_TRUE(player->open(song(), false));
    out->consume(20000);
    player->pump();
    player->stop();
    EXPECT_EQ(player->state(), AudioPlayer::State::Stop);
    EXPECT_EQ(player->positionUs(), 0);
    EXPECT_TRUE(out->queued.isEmpty());
    player->pump();
    EXPECT_TRUE(out->queued.isEmpty());
    player->play();
    EXPECT_EQ(leftSampleAt(out->queued, 0), 0);
    EXPECT_EQ(player->state(), AudioPlayer::State::Play);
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
        EXPECT_EQ(player->state(), AudioPlayer::State::Closed);
        EXPECT_FALSE(player->lastError().isEmpty());
        EXPECT_TRUE(states.empty());
        player->play();  // harmless when nothing is open
        EXPECT_EQ(player->positionUs(), 0);
    }
}

// The real device with SDL's dummy driver: opening, queueing and closing work
// without sound hardware.
TEST(AudioPlayerSdl, DummyDeviceTakesTheSound) {
    // Never real sound hardware from a test, whoever runs it.
    qputenv("SDL_AUDIODRIVER", "dummy");
    testing_support::TempDir dir;
    AudioPlayer player;
    player.setPumpInterval(0);
    ASSERT_TRUE(player.open(dir.write("s.wav", wavBytes(44100)), false)) << player.lastError().toStdString();
    EXPECT_EQ(player.state(), AudioPlayer::State::Play);
    player.pause();
    player.seek(300000);
    EXPECT_EQ(player.positionUs(), 300000);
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

// Windows reset their play controls when the file goes, whoever closed it.
TEST(AudioPlayerClose, ReportsEachCloseOfAnOpenFile) {
    testing_support::TempDir dir;
    AudioPlayer player(std::make_unique<FakeOutput>());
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

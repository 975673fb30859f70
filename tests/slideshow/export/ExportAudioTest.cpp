/*
 * Tests the export audio reader, ExportAudio, by asking it for packets the way an encoder would,
 * with fake decoders that play generated samples from an in-memory library. FakeAudio hands out a
 * sound in blocks and never lets a read cross a block. AudioFixture sets up the song list, the
 * clip and pause schedule and the services, then calls WIAReadWaveData with a time stamp worked
 * out from the bytes delivered so far. The tests cover mixing, clip and paused spans, looping,
 * song order, endings at the planned length, opening sound and read errors, plus the sample mixer
 * MixAudioS16 and the producer side of ExportSchedule.
 */
#include "slideshow/export/ExportAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "slideshow/project/Language.h"
#include "slideshow/project/MyRec.h"

namespace {

// Each stereo frame of 16-bit samples takes 4 bytes, so one packet lasts 1024 * 1000000 / 44100 =
// 23219 µs after truncation.
constexpr int kPacket = 4096;  // 1024 stereo samples
// Time stamps are in microseconds, so this is one second of output time.
constexpr int64_t kSecond = 1000000;

// A sound that a fake decoder plays: `frames` stereo samples whose values
// come from `sample` (by sample index, channels interleaved), handed out in
// blocks of blockBytes.
struct FakeSound {
    // A count of stereo frames, so the sound is frames * 4 bytes long.
    int64_t frames = 0;
    int blockBytes = kPacket;
    std::function<int16_t(int64_t)> sample;
    bool broken = false;  // every read fails
};

// The frame count is truncated, so 0.3 s gives int64_t(13230.0) = 13230 frames, or 26460 samples.
FakeSound constant(double seconds, int16_t value, int blockBytes = kPacket) {
    return {int64_t(seconds * 44100), blockBytes, [value](int64_t) { return value; }};
}

// Sample i has the value i mod 30000, so gaps and repeats show.
FakeSound ramp(double seconds, int blockBytes = kPacket) {
    return {int64_t(seconds * 44100), blockBytes, [](int64_t i) { return int16_t(i % 30000); }};
}

using Library = std::map<QString, FakeSound>;

// A decoder over the library: like the platform's, it decodes a block only
// when the pending one is used up, and a read never spans two blocks.
class FakeAudio : public ExportAudioSource {
public:
    // Only a reference to the library is kept, so the library must outlive the decoder. The
    // fixture's library is a member, which keeps this true.
    explicit FakeAudio(const Library& library) : library_(library) {}

    // Open copies the library entry as it stands at that moment, so a later change to the library
    // reaches a sound only when it is opened again. An unknown path leaves the decoder closed, and
    // every later read then returns -1.
    bool open(const QString& path) override {
        ++opens;
        file_ = path;
        cursor_ = blockEnd_ = 0;
        const auto it = library_.find(path);
        open_ = it != library_.end();
        if (open_) sound_ = it->second;
        return open_;
    }
    void close() override { open_ = false; }
    QString fileName() const override { return file_; }
    // This works like a decoder that decodes one block ahead. A new block is taken only once the
    // cursor has used up the pending one. It returns 0 at the end of the sound and never more than
    // what is left of the block. Example: 13230 frames make 52920 bytes; with 4096-byte blocks
    // there are 12 full blocks (49152 bytes), and the last read gives 3768 bytes.
    int available(int maxBytes) override {
        if (!open_ || sound_.broken) return -1;
        const int64_t total = sound_.frames * 4;
        if (cursor_ == blockEnd_) {
            if (blockEnd_ >= total) return 0;
            blockEnd_ = std::min(total, blockEnd_ + sound_.blockBytes);
        }
        return int(std::min<int64_t>(maxBytes, blockEnd_ - cursor_));
    }
    // Sample values are written little-endian, and each sample's index is its byte offset divided
    // by 2. On -1 or 0 the buffer is left as it was.
    int read(uint8_t* buffer, int maxBytes) override {
        const int n = available(maxBytes);
        for (int i = 0; i + 1 < n; i += 2) {
            const uint16_t v = uint16_t(sound_.sample((cursor_ + i) / 2));
            buffer[i] = uint8_t(v & 0xFF);
            buffer[i + 1] = uint8_t(v >> 8);
        }
        if (n > 0) cursor_ += n;
        return n;
    }
    // Both the cursor and the block end go back to 0, so the next read decodes the first block
    // afresh. The count of seeks lets tests see how many times the song looped.
    bool seekToStart() override {
        ++seeks;
        cursor_ = blockEnd_ = 0;
        return true;
    }
    // While a file is open the error text is "cannot decode". The unreadable-song test expects
    // this text in the log and not in the message shown to the user.
    QString lastError() const override { return open_ ? QStringLiteral("cannot decode") : QStringLiteral("no file"); }

    // These counters are public so tests can count how often the reader opened or rewound a
    // source.
    int opens = 0;
    int seeks = 0;

private:
    const Library& library_;
    FakeSound sound_;
    QString file_;
    bool open_ = false;
    // Both positions are byte offsets into the sound. The reader has used everything before
    // cursor_ and has decoded everything before blockEnd_.
    int64_t cursor_ = 0;
    int64_t blockEnd_ = 0;
};

// Every lyric call is recorded as a short string, so tests can compare the exact order of loads
// and resets.
class RecordingLyrics : public LyricHooks {
public:
    void LoadKscFile(int k) override { calls.push_back(QStringLiteral("ksc %1").arg(k)); }
    void SetLRC(int k) override { calls.push_back(QStringLiteral("lrc %1").arg(k)); }
    void SetLrcProperty(const QString& style) override { calls.push_back(QStringLiteral("style ") + style); }
    void ResetLyricPositions() override { calls.push_back(QStringLiteral("reset")); }
    void SongStarts(int64_t at, int64_t songStartTime) override { starts.emplace_back(at, songStartTime); }
    std::vector<QString> calls;
    // The fixture's run and next helpers, and the lyric tests, compare these pairs against packet
    // time stamps.
    std::vector<std::pair<int64_t, int64_t>> starts;  // (output time, lyric clock start)
};

// One packet as the encoder asks for it.
struct Packet {
    // This is the time stamp passed in for the packet, in microseconds.
    int64_t ts = 0;
    // This is what WIAReadWaveData returned: a byte count, or a value of 0 or below that ends the
    // input.
    int result = 0;
    std::vector<int16_t> samples;
};

// The audio read with fake decoders, asked packet after packet as the
// encoder does: each time stamp counts the bytes delivered before it.
class AudioFixture : public ::testing::Test {
protected:
    // Tests that loop over cases call this again by hand, so each case starts with an empty
    // schedule.
    void SetUp() override { schedule = std::make_shared<ExportSchedule>(); }

    // Each call makes a new decoder over the shared library. This is also what the reader gets
    // when it asks for a source.
    std::shared_ptr<FakeAudio> source() { return std::make_shared<FakeAudio>(library); }

    // The lists are appended to, never replaced, so tests that run several cases reset setup
    // first. Only the first song is opened here. Each lyric style is "style of " plus the file
    // name, which the lyric test checks.
    void songs(std::initializer_list<std::pair<QString, FakeSound>> list) {
        for (const auto& [name, sound] : list) {
            library[name] = sound;
            setup.SongFiles << name;
            setup.LrcStyles << QStringLiteral("style of ") + name;
        }
        setup.MusicCount = int(list.size());
        song = source();
        song->open(setup.SongFiles.value(0));
    }

    // A clip entry whose span the producer has set: [begin, end].
    ScheduledClipAudio& clipEntry(const QString& name, FakeSound sound, int64_t begin, int64_t end, int volume0 = 50,
                                  int volume = 100) {
        // The fixture keeps a single ring entry in slot 0. Its decoder must be set before
        // startClipAudio. beginClipAudio takes a start and a length, which is why end - begin is
        // passed. The schedule test shows that (2 s, 3 s) gives the span [2 s, 5 s].
        library[name] = sound;
        schedule->ClipAudio.resize(1);
        schedule->ClipAudio[0].decoder = clip = source();
        TMyRec rec;
        rec.ImageFileName = name;
        rec.Volume0 = volume0;
        rec.Volume = volume;
        schedule->startClipAudio(rec);
        schedule->beginClipAudio(begin, end - begin);
        return schedule->ClipAudio[0];
    }

    // There is a single paused span in slot 0, given as a start and a length, just like the clip
    // span.
    void pause(int64_t begin, int64_t end) {
        schedule->PausedSpans.resize(1);
        schedule->PausedSpanSlot = 0;
        schedule->beginPausedSpan(begin, end - begin);
    }

    // The reader is built on first use, so a test can finish its setup and schedule before the
    // first packet. Tests that need a fresh reader for each case build their own instead of
    // calling this.
    ExportAudio& audio() {
        if (!audio_) {
            ExportAudioServices services;
            services.song = song;
            services.makeSource = [this] { return source(); };
            services.lyrics = &lyrics;
            services.log = [this](const QString& line) { log.push_back(line); };
            services.showError = [this](const QString& text) { errors.push_back(text); };
            audio_ = std::make_unique<ExportAudio>(setup, schedule, services);
        }
        return *audio_;
    }

    // The stamp counts only whole frames delivered. Example: after three full packets, 12288 bytes
    // make 3072 frames, which gives 3072 * 1000000 / 44100 = 69659 µs. The buffer is filled with
    // 0xAB first, so any bytes the reader claims but does not write show up as -21589, not as
    // silence.
    Packet next() {
        Packet p;
        p.ts = delivered / 4 * kSecond / 44100;
        std::vector<uint8_t> data(kPacket, 0xAB);
        p.result = audio().WIAReadWaveData(data.data(), kPacket, p.ts);
        if (p.result > 0) {
            delivered += p.result;
            for (int i = 0; i + 1 < p.result; i += 2) p.samples.push_back(int16_t(data[i] | data[i + 1] << 8));
        }
        return p;
    }

    // Packets until the input ends or the output reaches `until`.
    std::vector<Packet> run(int64_t until) {
        std::vector<Packet> packets;
        while (delivered / 4 * kSecond / 44100 < until) {
            packets.push_back(next());
            if (packets.back().result <= 0) break;
        }
        return packets;
    }

    Library library;
    ExportAudioSetup setup;
    std::shared_ptr<ExportSchedule> schedule;
    std::shared_ptr<FakeAudio> song;
    std::shared_ptr<FakeAudio> clip;
    RecordingLyrics lyrics;
    std::vector<QString> log;
    std::vector<QString> errors;
    // These are the bytes handed out so far. Every packet time stamp is worked out from this
    // count.
    int64_t delivered = 0;

private:
    std::unique_ptr<ExportAudio> audio_;
};

// An empty vector counts as all equal. Tests that need samples to exist assert this separately.
bool allEqual(const std::vector<int16_t>& samples, int16_t value) {
    return std::all_of(samples.begin(), samples.end(), [value](int16_t s) { return s == value; });
}

// Every sample of the packets for which keep() holds, in order.
std::vector<int16_t> joined(const std::vector<Packet>& packets, const std::function<bool(const Packet&)>& keep) {
    std::vector<int16_t> all;
    for (const Packet& p : packets)
        if (keep(p)) all.insert(all.end(), p.samples.begin(), p.samples.end());
    return all;
}

// Only the first mismatch is reported, so a single gap does not flood the output with failures.
void expectRamp(const std::vector<int16_t>& samples, int64_t from = 0) {
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != int16_t((from + int64_t(i)) % 30000)) {
            ADD_FAILURE() << "sample " << i << " is " << samples[i] << ", expected " << (from + int64_t(i)) % 30000;
            return;
        }
    }
}

// The volume is in 128ths, so 128 is unity gain. Worked from the cases: 1000 * 64 / 128 = 500;
// -1001 * 64 / 128 = -500.5, which truncates to -500; 300 * 255 / 128 = 597.6, which gives 597;
// and a volume of 1000 is clamped to 255, so 256 * 255 / 128 = 510. The sum with the packet then
// saturates at the int16 limits.
TEST(MixAudioS16, ScalesTruncatesAndSaturates) {
    struct Case {
        const char* name;
        int16_t packet, source;
        int volume;
        int16_t expected;
    };
    const Case cases[] = {
        {"half level", 0, 1000, 64, 500},
        {"negative truncates toward zero", 0, -1001, 64, -500},
        {"unity gain adds", 100, 2000, 128, 2100},
        {"saturates high", 30000, 30000, 128, 32767},
        {"saturates low", -30000, -30000, 128, -32768},
        {"volume 0 adds nothing", 100, 5000, 0, 100},
        {"above unity", 0, 300, 255, 597},
        {"volume clamped to 255", 0, 256, 1000, 510},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sample is split into little-endian bytes. The mixer adds the source into the packet
        // in place, over 2 bytes.
        uint8_t packet[2] = {uint8_t(uint16_t(c.packet) & 0xFF), uint8_t(uint16_t(c.packet) >> 8)};
        const uint8_t source[2] = {uint8_t(uint16_t(c.source) & 0xFF), uint8_t(uint16_t(c.source) >> 8)};
        MixAudioS16(source, packet, 2, c.volume);
        EXPECT_EQ(int16_t(packet[0] | packet[1] << 8), c.expected);
    }
}

// The clip entry's default volumes are 50 and 100 percent. As the schedule test shows, these
// become 64 and 128 (percent * 128 / 100). So 1000 * 64 / 128 + 2000 = 2500.
TEST_F(AudioFixture, ClipSpanMixesSongAndClipAtTheirVolumes) {
    struct Case {
        const char* name;
        int16_t song, clip;
        int16_t inside;
    };
    const Case cases[] = {
        {"song at half level plus clip at full level", 1000, 2000, 2500},
        {"saturated", 30000, 30000, 32767},
        {"saturated below", -30000, -30000, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh schedule, library, setup and byte count. The reader is built
        // locally, with only the song service set.
        SetUp();
        library.clear();
        setup = {};
        delivered = 0;
        songs({{"song.mp3", constant(10, c.song, 3000)}});
        setup.FOutputDuration = 10 * kSecond;
        clipEntry("clip.mp4", constant(10, c.clip), kSecond / 2, kSecond);

        ExportAudioServices services;
        services.song = song;
        ExportAudio audio(setup, schedule, services);
        std::vector<uint8_t> data(kPacket);
        for (int64_t bytes = 0; bytes / 4 * kSecond / 44100 < 3 * kSecond / 2;) {
            const int64_t ts = bytes / 4 * kSecond / 44100;
            const int n = audio.WIAReadWaveData(data.data(), kPacket, ts);
            ASSERT_GT(n, 0);
            // The song's blocks are 3000 bytes: a mixed packet is as long as the shorter read.
            EXPECT_LE(n, 3000);
            std::vector<int16_t> samples;
            for (int i = 0; i + 1 < n; i += 2) samples.push_back(int16_t(data[i] | data[i + 1] << 8));
            // The span is inclusive at both ends, and a packet is classed by its start stamp.
            const bool inside = ts >= kSecond / 2 && ts <= kSecond;
            EXPECT_TRUE(allEqual(samples, inside ? c.inside : c.song)) << "at " << ts;
            bytes += n;
        }
        // Past its end the entry was closed and the ring moved on.
        EXPECT_EQ(schedule->ClipAudio[0].BeginDecodeTime, -1);
        EXPECT_EQ(schedule->ClipAudioIndex, 1);
    }
}

// The song is at 100 % and the clip sample is 0, so mixing adds nothing. The song blocks are 3000
// bytes and the clip blocks 1500. Each mixed packet is limited by the shorter read, so any byte
// lost or repeated at a block edge would break the ramp.
TEST_F(AudioFixture, SongContinuesAcrossAClipSpanWithoutGapOrRepeat) {
    // Odd block sizes on both sides, music at 100 % and a silent clip: the
    // packets together must be the song itself.
    songs({{"song.mp3", ramp(10, 3000)}});
    setup.FOutputDuration = 10 * kSecond;
    clipEntry("clip.mp4", constant(10, 0, 1500), 300000, 700000, 100, 100);
    const auto packets = run(kSecond);
    expectRamp(joined(packets, [](const Packet&) { return true; }));
    EXPECT_EQ(schedule->ClipAudioIndex, 1);
}

TEST_F(AudioFixture, PausedSpanWithoutKeptSoundIsSilentAndTheSongResumesWhereItWas) {
    songs({{"song.mp3", ramp(10, 3000)}});
    setup.FOutputDuration = 10 * kSecond;
    // The song is paused from 0.3 s to 0.6 s of output.
    pause(300000, 600000);
    const auto packets = run(kSecond);
    auto paused = [](const Packet& p) { return p.ts >= 300000 && p.ts <= 600000; };
    ASSERT_GT(std::count_if(packets.begin(), packets.end(), paused), 0);
    for (const Packet& p : packets)
        if (paused(p)) {
            // Paused packets are always full-length silence, whatever the song's block size.
            EXPECT_EQ(p.result, kPacket);
            EXPECT_TRUE(allEqual(p.samples, 0)) << "at " << p.ts;
        }
    // The ramp over the packets outside the pause must be unbroken, which shows the song was not
    // read during the pause.
    expectRamp(joined(packets, [&](const Packet& p) { return !paused(p); }));
    EXPECT_EQ(schedule->PausedSpanIndex, 1);
}

// During a pause the clip is not scaled against the song. Its samples of 2000 come through
// unchanged, and the song picks up again after the span.
TEST_F(AudioFixture, ClipIsHeardAloneWhileTheMusicIsPaused) {
    songs({{"song.mp3", ramp(10)}});
    setup.FOutputDuration = 10 * kSecond;
    clipEntry("clip.mp4", constant(10, 2000), 300000, 600000);
    pause(300000, 600000);
    const auto packets = run(kSecond);
    auto inside = [](const Packet& p) { return p.ts >= 300000 && p.ts <= 600000; };
    for (const Packet& p : packets)
        if (inside(p)) {
            EXPECT_TRUE(allEqual(p.samples, 2000)) << "at " << p.ts;
        }
    expectRamp(joined(packets, [&](const Packet& p) { return !inside(p); }));
}

// A 0.5 s song has 22050 frames, or 44100 samples. With a planned length of 1.2 s, it restarts at
// 0.5 s and at 1.0 s, so there are two seeks and two lyric resets. The song is 88200 bytes, which
// is 21 blocks of 4096 plus 2184 bytes. The packet that ends the song is therefore short, and
// every restart falls on a packet edge.
TEST_F(AudioFixture, OnlySongLoopsFromTheStartAndRestartsItsLyrics) {
    songs({{"song.mp3", ramp(0.5)}});
    setup.LoopMusic = true;
    setup.FOutputDuration = 1200000;
    const auto packets = run(10 * kSecond);
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.back().result, -1);  // the planned length ends the input
    EXPECT_GE(packets.back().ts, 1200000);
    EXPECT_EQ(song->seeks, 2);
    EXPECT_EQ(lyrics.calls, (std::vector<QString>{"reset", "reset"}));
    // The song plays through, starts at 0 again, and so on.
    const auto all = joined(packets, [](const Packet&) { return true; });
    const int64_t length = int64_t(0.5 * 44100) * 2;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] != int16_t((int64_t(i) % length) % 30000)) {
            ADD_FAILURE() << "sample " << i;
            break;
        }
    // The lyric time base is the packet at which the song started again.
    const int64_t restart = (2 * length * 2) / 4 * kSecond / 44100;
    ASSERT_EQ(lyrics.starts.size(), 2u);
    EXPECT_EQ(lyrics.starts.back(), std::make_pair(restart, restart));
}

// After the last song the sound goes on silent to the planned length: a song
// may hold less sound than it was planned at.
TEST_F(AudioFixture, SongsFollowInOrderThenSilenceFillsThePlannedLength) {
    songs({{"one.mp3", constant(0.3, 111)}, {"two.mp3", constant(0.3, 222)}});
    setup.FOutputDuration = kSecond;
    const auto packets = run(10 * kSecond);
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.back().result, -1);
    EXPECT_GE(packets.back().ts, kSecond);
    const auto all = joined(packets, [](const Packet&) { return true; });
    const size_t perSong = size_t(int64_t(0.3 * 44100) * 2);
    ASSERT_GE(all.size(), size_t(44100 * 2));
    ASSERT_LT(all.size(), size_t(44100 * 2) + kPacket / 2);
    EXPECT_TRUE(allEqual({all.begin(), all.begin() + perSong}, 111));
    EXPECT_TRUE(allEqual({all.begin() + perSong, all.begin() + 2 * perSong}, 222));
    EXPECT_TRUE(allEqual({all.begin() + 2 * perSong, all.end()}, 0));
    // After the list ends, the song index stays at the last song.
    EXPECT_EQ(audio().MusicIndex(), 1);
    const int64_t second = int64_t(perSong * 2 / 4 * kSecond / 44100);
    EXPECT_EQ(lyrics.starts, (std::vector<std::pair<int64_t, int64_t>>{{second, second}}));
    // The second song's lyrics come in once; the end of the list loads none.
    EXPECT_EQ(lyrics.calls, (std::vector<QString>{"ksc 1", "lrc 1", "style style of two.mp3"}));
    EXPECT_TRUE(errors.empty());
}

// In every case the expected end equals HeaderDuration + HeaderMusicShift + FOutputDuration +
// TrailerDuration. For example, 0.5 + 0 + 1 + 0.25 = 1.75 s, and 0.5 - 0.5 + 1 + 0 = 1 s.
TEST_F(AudioFixture, EndsAtThePlannedLength) {
    struct Case {
        const char* name;
        bool header;
        int64_t H, S, T;
        int64_t end;
    };
    const Case cases[] = {
        {"body only", false, 0, 0, 0, kSecond},
        {"with opening and closing", true, kSecond / 2, 0, kSecond / 4, kSecond * 7 / 4},
        {"songs start with a picture opening", true, kSecond / 2, -kSecond / 2, 0, kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.clear();
        setup = {};
        delivered = 0;
        songs({{"song.mp3", constant(10, 5)}});
        setup.FOutputDuration = kSecond;
        setup.HeaderEnabled = c.header;
        setup.HeaderDuration = c.H;
        setup.HeaderMusicShift = c.S;
        setup.HeaderMute = true;
        setup.TrailerEnabled = c.T > 0;
        setup.TrailerDuration = c.T;
        ExportAudioServices services;
        services.song = song;
        ExportAudio audio(setup, schedule, services);
        std::vector<uint8_t> data(kPacket);
        int64_t bytes = 0, ts = 0;
        int n = 0;
        for (;;) {
            ts = bytes / 4 * kSecond / 44100;
            n = audio.WIAReadWaveData(data.data(), kPacket, ts);
            if (n <= 0) break;
            bytes += n;
        }
        EXPECT_EQ(n, -1);
        EXPECT_GE(ts, c.end);
        // The reader may go past the end by at most one packet, which is 23219 µs, plus one for
        // rounding.
        EXPECT_LT(ts - c.end, 4096 / 4 * kSecond / 44100 + 1);
    }
}

// A shift equal to minus the opening length starts the music at output time 0. With mode 0 and the
// opening muted, the first second must be the unbroken song.
TEST_F(AudioFixture, PictureOpeningWithSongsStartingAtIt) {
    // A picture opening whose songs start with it: the song is heard from output time 0.
    songs({{"song.mp3", ramp(10)}});
    setup.FOutputDuration = 10 * kSecond;
    setup.HeaderEnabled = true;
    setup.HeaderMode = 0;
    setup.HeaderMute = true;
    setup.HeaderDuration = 2 * kSecond;
    setup.HeaderMusicShift = -2 * kSecond;
    expectRamp(joined(run(kSecond), [](const Packet&) { return true; }));
}

// In mode 1 the opening file is opened through makeSource. It holds 0.25 s of sound (22050 samples
// of 777) in a 0.5 s opening, and the rest of the opening is silent.
TEST_F(AudioFixture, VideoOpeningSound) {
    struct Case {
        const char* name;
        bool withSong;
        bool mute;
    };
    const Case cases[] = {
        {"no songs: its sound, then silence", false, false},
        {"songs: its sound, then the song from its start", true, false},
        {"songs, muted opening: silence, then the song", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.clear();
        setup = {};
        delivered = 0;
        // With no songs, the song pointer is null, so the reader gets no song source.
        song.reset();
        if (c.withSong) songs({{"song.mp3", ramp(10)}});
        setup.FOutputDuration = 10 * kSecond;
        setup.HeaderEnabled = true;
        setup.HeaderMode = 1;
        setup.HeaderMute = c.mute;
        setup.HeaderFileName = QStringLiteral("opening.mp4");
        setup.HeaderDuration = kSecond / 2;
        library["opening.mp4"] = constant(0.25, 777);
        ExportAudioServices services;
        services.song = song;
        services.makeSource = [this] { return source(); };
        ExportAudio audio(setup, schedule, services);

        std::vector<int16_t> opening, after;
        std::vector<uint8_t> data(kPacket);
        for (int64_t bytes = 0; bytes / 4 * kSecond / 44100 < kSecond;) {
            const int64_t ts = bytes / 4 * kSecond / 44100;
            const int n = audio.WIAReadWaveData(data.data(), kPacket, ts);
            ASSERT_GT(n, 0);
            // Samples are split at 0.5 s by the packet's start stamp, so a packet that straddles
            // the boundary counts as opening.
            for (int i = 0; i + 1 < n; i += 2) (ts < kSecond / 2 ? opening : after).push_back(int16_t(data[i] | data[i + 1] << 8));
            bytes += n;
        }
        const size_t heard = c.mute ? 0 : size_t(int64_t(0.25 * 44100) * 2);
        ASSERT_GE(opening.size(), heard);
        EXPECT_TRUE(allEqual({opening.begin(), opening.begin() + heard}, 777));
        EXPECT_TRUE(allEqual({opening.begin() + heard, opening.end()}, 0));
        if (c.withSong)
            expectRamp(after);
        else
            EXPECT_TRUE(allEqual(after, 0));
    }
}

// No songs are set up, so the reader built by audio() has a null song. The clip's 1234 is heard as
// is inside [0.2 s, 0.5 s], and every other packet is silent yet full.
TEST_F(AudioFixture, WithoutSongsClipSoundPlaysInItsSpanAndSilenceElsewhere) {
    clipEntry("clip.mp4", constant(10, 1234), 200000, 500000);
    const auto packets = run(kSecond);
    for (const Packet& p : packets) {
        ASSERT_GT(p.result, 0);
        const bool inside = p.ts >= 200000 && p.ts <= 500000;
        EXPECT_TRUE(allEqual(p.samples, inside ? 1234 : 0)) << "at " << p.ts;
    }
    EXPECT_EQ(schedule->ClipAudioIndex, 1);
}

TEST_F(AudioFixture, UnreadableNextSongEndsWithLogAndMessage) {
    // The empty sound gets its broken flag in the library after songs() has stored it. This works
    // because the second song is not opened until later, and open copies the entry at that point.
    songs({{"one.mp3", constant(0.1, 1)}, {"two.mp3", FakeSound{}}});
    library["two.mp3"].broken = true;
    setup.FOutputDuration = 10 * kSecond;
    const auto packets = run(10 * kSecond);
    EXPECT_EQ(packets.back().result, -1);
    // The decoder's lastError goes only to the log. The user message names the file between blank
    // lines and ends with the damaged-media text.
    EXPECT_EQ(log, (std::vector<QString>{"cannot decode"}));
    // The user reads which song and why, not the decoder's English.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("\n\ntwo.mp3\n\n"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(LangDialogMediaDamaged)) << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains(QStringLiteral("cannot decode")));
}

// The song holds 0.2 s and the clip 0.1 s. So from 0.25 s on, neither source has sound left, and
// the output must stay silent up to 1 s without logging anything.
TEST_F(AudioFixture, SongAndClipBothOverEndTheInput) {
    // The song list ends first, then the clip: silence to the planned length.
    songs({{"song.mp3", constant(0.2, 1)}});
    setup.FOutputDuration = kSecond;
    clipEntry("clip.mp4", constant(0.1, 2), 0, kSecond / 2);
    const auto packets = run(10 * kSecond);
    EXPECT_EQ(packets.back().result, -1);
    EXPECT_GE(packets.back().ts, kSecond);
    const auto after = joined(packets, [](const Packet& p) { return p.ts >= kSecond / 4; });
    EXPECT_TRUE(allEqual(after, 0));
    EXPECT_TRUE(log.empty());

    // With the song already over and no looping, the clip's end ends the input.
    library.clear();
    setup = {};
    delivered = 0;
    // A new schedule is needed because the first part already moved the ring index past the entry.
    schedule = std::make_shared<ExportSchedule>();
    songs({{"song.mp3", constant(10, 1)}});
    setup.FOutputDuration = 10 * kSecond;
    ScheduledClipAudio& entry = clipEntry("clip.mp4", constant(0.1, 2), 0, 5 * kSecond);
    // The song is marked as no longer read and already ended. Once the clip's 0.1 s runs out,
    // nothing is left, so the input ends with AudioEndOfFile and the log line, well before the 10
    // s plan.
    entry.ClipAudioActive[ScheduledClipAudio::Song] = false;
    entry.ClipAudioEnded[ScheduledClipAudio::Song] = true;
    ExportAudioServices services;
    services.song = song;
    services.log = [this](const QString& line) { log.push_back(line); };
    ExportAudio audio(setup, schedule, services);
    std::vector<uint8_t> data(kPacket);
    int n = 0;
    for (int64_t bytes = 0; (n = audio.WIAReadWaveData(data.data(), kPacket, bytes / 4 * kSecond / 44100)) > 0;)
        bytes += n;
    EXPECT_EQ(n, AudioEndOfFile);
    EXPECT_EQ(log, (std::vector<QString>{"all error or EOF"}));
}

// The music may end inside a clip's span, or on the packet just before it,
// and the clip's own sound end there too: silence still fills the sound to the
// planned length, as it does where no clip plays.
TEST_F(AudioFixture, MusicEndingDuringOrJustBeforeAClipIsFollowedBySilence) {
    // Ten packets make 10240 frames. In the second case the song ends exactly there. The clip
    // starts at 10240 * 1000000 / 44100 = 232199 µs, which is the stamp of the eleventh packet,
    // the first one after the song.
    constexpr int64_t tenPackets = 10 * kPacket / 4;  // frames
    struct Case {
        const char* name;
        FakeSound song;
        int64_t clipBegin;
    };
    const Case cases[] = {
        {"the song ends inside the clip's span", constant(0.3, 1), 200000},
        {"the song ends on the packet before the clip", {tenPackets, kPacket, [](int64_t) { return int16_t(1); }},
         tenPackets * kSecond / 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library.clear();
        setup = {};
        delivered = 0;
        log.clear();
        schedule = std::make_shared<ExportSchedule>();
        songs({{"song.mp3", c.song}});
        setup.FOutputDuration = kSecond;
        // The clip holds 0.2 s of sound in a span of 0.4 s.
        clipEntry("clip.mp4", constant(0.2, 2), c.clipBegin, c.clipBegin + 400000);
        ExportAudioServices services;
        services.song = song;
        services.log = [this](const QString& line) { log.push_back(line); };
        ExportAudio audio(setup, schedule, services);
        std::vector<int16_t> afterClipSound;
        std::vector<uint8_t> data(kPacket);
        int64_t ts = 0;
        int n = 0;
        for (int64_t bytes = 0;; bytes += n) {
            ts = bytes / 4 * kSecond / 44100;
            n = audio.WIAReadWaveData(data.data(), kPacket, ts);
            // The 10 s guard stops the loop if the reader never ends the input.
            if (n <= 0 || ts > 10 * kSecond) break;
            // Samples are collected only from packets that start more than 0.25 s into the span,
            // after the clip's 0.2 s of sound.
            if (ts > c.clipBegin + 250000)
                for (int i = 0; i + 1 < n; i += 2) afterClipSound.push_back(int16_t(data[i] | data[i + 1] << 8));
        }
        EXPECT_EQ(n, -1) << "the planned length ends the sound, at " << ts;
        EXPECT_GE(ts, kSecond);
        EXPECT_LT(ts - kSecond, kPacket / 4 * kSecond / 44100 + 1);
        EXPECT_FALSE(afterClipSound.empty());
        EXPECT_TRUE(allEqual(afterClipSound, 0));
        EXPECT_TRUE(log.empty());
    }
}

// Both sources are marked inactive but not ended. The packet must still be a full 4096 bytes of
// silence, with no end of input.
TEST_F(AudioFixture, NoSourceWithBytesGivesSilence) {
    songs({{"song.mp3", constant(10, 9)}});
    setup.FOutputDuration = 10 * kSecond;
    ScheduledClipAudio& entry = clipEntry("clip.mp4", constant(10, 2), 0, 5 * kSecond);
    // Neither source is read any more, yet neither has been seen to end.
    entry.ClipAudioActive = {false, false};
    const Packet p = next();
    EXPECT_EQ(p.result, kPacket);
    EXPECT_TRUE(allEqual(p.samples, 0));
}

// The item is a video with kept sound and a paused song. Priming it opens the clip in slot 0 and
// turns the volumes into 128ths: 25 * 128 / 100 = 32 and 150 * 128 / 100 = 192. It also sets the
// pause from 0 to PictureDelay + TransitionDelay = 4 s.
TEST(ExportSchedule, ProducerSideStartsEntriesOnce) {
    Library library;
    ExportSchedule schedule;
    schedule.ClipAudio.resize(2);
    for (auto& e : schedule.ClipAudio) e.decoder = std::make_shared<FakeAudio>(library);
    schedule.PausedSpans.resize(1);
    TMyRec clip;
    clip.ImageFileName = QStringLiteral("clip.mp4");
    clip.isVideo = clip.hasAudio = clip.keepAudio = clip.AudioPaused = true;
    clip.PictureDelay = 3 * kSecond;
    clip.TransitionDelay = kSecond;
    clip.Volume0 = 25;
    clip.Volume = 150;
    schedule.primeFirstItem(clip);
    EXPECT_EQ(schedule.ClipAudioSlot, 0);
    EXPECT_EQ(schedule.ClipAudio[0].decoder->fileName(), QStringLiteral("clip.mp4"));
    EXPECT_EQ(schedule.ClipAudio[0].ClipAudioVolumes, (std::array<int, 2>{32, 192}));
    EXPECT_EQ(schedule.PausedSpans[0].AudioPausedBeginTime, 0);
    EXPECT_EQ(schedule.PausedSpans[0].AudioPausedEndTime, 4 * kSecond);
    // A span once set is not moved by a later frame of the same item.
    schedule.beginClipAudio(2 * kSecond, clip.PictureDelay);
    schedule.beginClipAudio(3 * kSecond, clip.PictureDelay);
    EXPECT_EQ(schedule.ClipAudio[0].BeginDecodeTime, 2 * kSecond);
    EXPECT_EQ(schedule.ClipAudio[0].EndDecodeTime, 5 * kSecond);
    // An index of -1 or a ring of size 0 gives -1. Index 5 in a ring of 2 gives 1.
    EXPECT_EQ(ExportSchedule::ringEntry(-1, 2), -1);
    EXPECT_EQ(ExportSchedule::ringEntry(5, 0), -1);
    EXPECT_EQ(ExportSchedule::ringEntry(5, 2), 1);
}

}  // namespace

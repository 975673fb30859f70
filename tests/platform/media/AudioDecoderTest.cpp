#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/media/AudioDecoder.h"
#include "tests/platform/media/MediaFixtures.h"

namespace {

constexpr int BytesPerSecond = AudioDecoder::SampleRate * AudioDecoder::BytesPerSampleFrame;
constexpr int Packet = 4096;

// Everything the decoder gives, read in packets; each read is checked on the way.
std::vector<uint8_t> readAll(AudioDecoder& decoder, int packet = Packet) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(static_cast<size_t>(packet));
    for (;;) {
        const int n = decoder.read(buffer.data(), packet);
        EXPECT_GE(n, 0) << decoder.lastError().toStdString();
        if (n <= 0) break;
        EXPECT_LE(n, packet);
        EXPECT_EQ(n % AudioDecoder::BytesPerSampleFrame, 0);
        all.insert(all.end(), buffer.begin(), buffer.begin() + n);
    }
    return all;
}

struct Channel {
    std::vector<int16_t> samples;
    double rms() const {
        double sum = 0;
        for (int16_t s : samples) sum += double(s) * s;
        return samples.empty() ? 0 : std::sqrt(sum / samples.size());
    }
    // Sign changes, with a margin so that coding noise around zero does not count.
    int zeroCrossings() const {
        int n = 0;
        int side = 0;
        for (int16_t s : samples) {
            const int now = s > 300 ? 1 : s < -300 ? -1 : side;
            if (side != 0 && now != side) ++n;
            side = now;
        }
        return n;
    }
};

Channel channel(const std::vector<uint8_t>& bytes, int which) {
    Channel c;
    for (size_t i = size_t(which) * 2; i + 1 < bytes.size(); i += 4) {
        int16_t s;
        std::memcpy(&s, &bytes[i], 2);
        c.samples.push_back(s);
    }
    return c;
}

}  // namespace

using AudioDecoderFiles = MediaFixture;

// Every source comes out as one second of 44.1 kHz stereo 16-bit sound.
TEST_F(AudioDecoderFiles, DecodesToStereo44100) {
    struct Case {
        const char* file;
        const char* codec;
        int slackBytes;  // encoder priming and padding
    };
    const Case cases[] = {
        {SongWav, "pcm_s16le", 64},
        {SongMp3, "mp3", 2 * 1152 * 4},
        {Clip2997WithSound, "aac", 2 * 1024 * 4},
        {Clip5994Ts, "mp2", 2 * 1152 * 4},
        {NonAscii, "aac", 2 * 1024 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(media(c.file))) << decoder.lastError().toStdString();
        EXPECT_TRUE(decoder.hasAudio());
        EXPECT_EQ(decoder.audioStreamCount(), 1);
        EXPECT_EQ(decoder.codecName(), QString::fromLatin1(c.codec));
        EXPECT_NEAR(double(decoder.durationUs()), 1e6, 60000.0);

        const std::vector<uint8_t> bytes = readAll(decoder);
        EXPECT_NEAR(double(bytes.size()), double(BytesPerSecond), double(c.slackBytes));
        // A 440 Hz tone crosses zero 880 times a second, whatever the source rate.
        const Channel left = channel(bytes, 0);
        EXPECT_NEAR(left.zeroCrossings(), 880, 12);
        EXPECT_GT(left.rms(), 1000.0);
        // Mono sources and both-sided tones are the same in both channels.
        const Channel right = channel(bytes, 1);
        EXPECT_NEAR(right.rms(), left.rms(), left.rms() * 0.05);
        EXPECT_EQ(decoder.read(std::vector<uint8_t>(16).data(), 16), 0);  // stays at the end
    }
}

TEST_F(AudioDecoderFiles, ChannelsKeepTheirSides) {
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(media(SongLeftOnly))) << decoder.lastError().toStdString();
    const std::vector<uint8_t> bytes = readAll(decoder);
    EXPECT_GT(channel(bytes, 0).rms(), 5000.0);
    EXPECT_LT(channel(bytes, 1).rms(), 50.0);
}

// available() looks ahead without consuming, and reads never cross a block:
// any mix of sizes yields exactly the bytes of a plain read.
TEST_F(AudioDecoderFiles, PeekAndOddSizesKeepTheStreamIntact) {
    AudioDecoder plain;
    ASSERT_TRUE(plain.open(media(SongMp3)));
    const std::vector<uint8_t> expected = readAll(plain);

    AudioDecoder mixed;
    ASSERT_TRUE(mixed.open(media(SongMp3)));
    std::vector<uint8_t> got;
    const int sizes[] = {1, 3, 4, 4095, 10000, 4096, 2};
    std::vector<uint8_t> buffer(20000);
    for (int i = 0;; ++i) {
        const int want = sizes[i % std::size(sizes)];
        const int peek = mixed.available(want);
        ASSERT_GE(peek, 0);
        ASSERT_LE(peek, want);
        ASSERT_EQ(mixed.available(want), peek);  // looking twice changes nothing
        if (peek == 0) break;
        // The whole pending block is what a large read gives.
        const int block = mixed.available(1 << 30);
        ASSERT_GE(block, peek);
        const int n = mixed.read(buffer.data(), want);
        ASSERT_EQ(n, peek);
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    }
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// Songs loop by seeking to the start: the second pass is the first one again.
TEST_F(AudioDecoderFiles, SeekToStartReplaysTheSound) {
    for (const char* file : {SongWav, SongMp3, Clip2997WithSound}) {
        SCOPED_TRACE(file);
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(media(file)));
        const std::vector<uint8_t> first = readAll(decoder);
        ASSERT_FALSE(first.empty());
        ASSERT_TRUE(decoder.seekToStart()) << decoder.lastError().toStdString();
        const std::vector<uint8_t> second = readAll(decoder);
        EXPECT_EQ(second.size(), first.size());
        EXPECT_TRUE(second == first);

        // Also after a partial read.
        std::vector<uint8_t> some(1000);
        ASSERT_TRUE(decoder.seekToStart());
        ASSERT_GT(decoder.read(some.data(), 1000), 0);
        ASSERT_TRUE(decoder.seekToStart());
        EXPECT_EQ(readAll(decoder).size(), first.size());
    }
}

TEST_F(AudioDecoderFiles, ClipWithoutSoundOpensButGivesNothing) {
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(media(Clip23976Silent))) << decoder.lastError().toStdString();
    EXPECT_FALSE(decoder.hasAudio());
    EXPECT_EQ(decoder.audioStreamCount(), 0);
    EXPECT_TRUE(decoder.codecName().isEmpty());
    uint8_t buffer[64];
    EXPECT_EQ(decoder.available(64), 0);
    EXPECT_EQ(decoder.read(buffer, 64), 0);
    EXPECT_TRUE(decoder.seekToStart());
}

TEST_F(AudioDecoderFiles, BadFilesAreErrorsNotCrashes) {
    struct Case {
        const char* name;
        QString path;
        const char* errorPart;
    };
    const Case cases[] = {
        {"missing", missing(), "No such file"},
        {"garbage", media(Garbage), ""},
        {"empty", media(Empty), ""},
        {"folder", QDir::tempPath(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioDecoder decoder;
        EXPECT_FALSE(decoder.open(c.path));
        EXPECT_FALSE(decoder.lastError().isEmpty());
        EXPECT_TRUE(decoder.lastError().contains(QString::fromLatin1(c.errorPart))) << decoder.lastError().toStdString();
        EXPECT_FALSE(decoder.isOpen());
        uint8_t buffer[16];
        EXPECT_EQ(decoder.read(buffer, 16), -1);
        EXPECT_FALSE(decoder.seekToStart());
    }
}

// Each way a chosen file can fail to be a song is told apart, so the user can
// be told which it is.
TEST_F(AudioDecoderFiles, OpenSongSaysWhyAFileIsNoSong) {
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = QDir(QFileInfo(media(SongMp3)).path()).filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(png));
    const QByteArray mp3 = contents(SongMp3Ten);
    ASSERT_TRUE(mp3.startsWith("ID3")) << "the damaged MP3 below keeps its tag";
    QByteArray noise;
    quint32 seed = 7;
    for (int i = 0; i < 40000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise.append(char(seed >> 24));
    }
    struct Case {
        const char* name;
        QString path;
        MediaFault fault;
        bool opens;  // FFmpeg reads the file (and has nothing to say)
    };
    const Case cases[] = {
        {"a song", media(SongMp3), MediaFault::None, true},
        {"a song cut short", media(SongMp3CutShort), MediaFault::None, true},
        {"missing", missing(), MediaFault::Missing, false},
        {"empty", media(Empty), MediaFault::Empty, false},
        {"text named .mp3", write(QStringLiteral("text.mp3"), "これは歌ではありません\nnot a song\n"), MediaFault::NotMedia,
         false},
        {"noise", media(Garbage), MediaFault::NotMedia, false},
        {"lyrics named .mp3", write(QStringLiteral("lyrics.mp3"), "[00:01.00]歌詞\n[00:02.00]だけ\n"),
         MediaFault::NotMedia, true},
        {"an MP3 that turns to noise after its header", write(QStringLiteral("noisy.mp3"), mp3.left(600) + noise),
         MediaFault::Damaged, false},
        {"an M4A without its index", write(QStringLiteral("noindex.m4a"), contents(SongLeftOnly).left(3000)),
         MediaFault::Damaged, false},
        {"a picture", png, MediaFault::NoStream, true},
        {"a clip without sound", media(Clip23976Silent), MediaFault::NoStream, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioDecoder decoder;
        EXPECT_EQ(decoder.openSong(c.path), c.fault) << decoder.lastError().toStdString();
        EXPECT_EQ(decoder.isOpen(), c.opens);
        if (c.opens) {
            EXPECT_EQ(decoder.fault(), MediaFault::None);
            EXPECT_TRUE(decoder.lastError().isEmpty()) << decoder.lastError().toStdString();
        } else {
            EXPECT_EQ(decoder.fault(), c.fault);
            EXPECT_FALSE(decoder.lastError().isEmpty()) << "FFmpeg's words stay for the log";
        }
        if (c.fault == MediaFault::None) {
            EXPECT_GT(decoder.available(Packet), 0) << "ready at the start of the sound";
        }
    }
}

namespace {

// What openSong tells of each path when run by a user that the permission
// bits bind: root is not, so a child process drops to the unprivileged
// "nobody" first and reports back through a pipe. -1: the child could not.
std::vector<int> openSongsUnprivileged(const std::vector<QString>& paths) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        bool dropped = geteuid() != 0;
        if (!dropped) {
            constexpr uid_t nobody = 65534;
            dropped = setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
                      setresuid(nobody, nobody, nobody) == 0 && geteuid() == nobody;
        }
        for (const QString& path : paths) {
            const int result = dropped ? int(AudioDecoder().openSong(path)) : -1;
            if (write(pipeEnds[1], &result, sizeof result) != ssize_t(sizeof result)) _exit(1);
        }
        _exit(0);  // nothing of the test program's own ending runs twice
    }
    close(pipeEnds[1]);
    std::vector<int> results;
    int result = 0;
    while (child > 0 && read(pipeEnds[0], &result, sizeof result) == ssize_t(sizeof result)) results.push_back(result);
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return results;
}

}  // namespace

// A file the user may not read, beside one the user may: only the first is
// refused, for its permissions.
TEST_F(AudioDecoderFiles, AFileWithoutReadPermissionIsNoAccess) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Anyone may look into the folder; only the file's bits stand in the way.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                         QFileDevice::ExeOther));
    const QString readable = folder.filePath(QStringLiteral("open.mp3"));
    const QString locked = folder.filePath(QStringLiteral("locked.mp3"));
    ASSERT_TRUE(QFile::copy(media(SongMp3), readable));
    ASSERT_TRUE(QFile::copy(media(SongMp3), locked));
    ASSERT_TRUE(QFile::setPermissions(readable, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));

    const std::vector<int> results = openSongsUnprivileged({readable, locked});
    ASSERT_EQ(results.size(), 2u);
    ASSERT_NE(results[0], -1) << "the child could not give up its rights";
    EXPECT_EQ(results[0], int(MediaFault::None));
    EXPECT_EQ(results[1], int(MediaFault::NoAccess));
}

// A download cut short: what is there plays, then the sound ends.
TEST_F(AudioDecoderFiles, TruncatedFileEndsEarly) {
    AudioDecoder decoder;
    if (!decoder.open(media(Truncated))) {
        EXPECT_FALSE(decoder.lastError().isEmpty());
        return;
    }
    std::vector<uint8_t> buffer(Packet);
    int64_t total = 0;
    for (int n; (n = decoder.read(buffer.data(), Packet)) > 0;) total += n;
    EXPECT_LT(total, BytesPerSecond);
}

// The length of a song's sound is what decoding gives, measured from its
// packets: a song cut short holds less than its header claims, and what an
// encoder put before and after the sound (its delay and padding, named in
// the file) is none. Measuring leaves the decoder at the start.
TEST_F(AudioDecoderFiles, SoundLengthIsWhatDecodingGives) {
    struct Case {
        const char* file;
        double seconds;    // what decodes
        double tolerance;  // seconds
    };
    const Case cases[] = {
        {SongMp3Ten, 10.0, 1e-6},        // the LAME header's delay and padding are off
        {SongMp3CutShort, 4.964, 1e-3},  // the delay is off, the end is where the file stops
        {SongWav, 1.0, 1e-3},
        {SongVorbis, 2.0, 1e-3},         // Ogg's last packet has the padding off already
        {SongOpusMka, 2.0, 1e-3},        // the decoder skips the delay the codec names
        {SongLeftOnly, 1.0, 0.025},      // AAC in MP4: the decoder gives its last frame whole
        // Raw ADTS: 2 s and the encoder's priming and last frames, which the decoder gives.
        {SongAdts, 2.043, 0.003},
        // 44.1 kHz then 32 kHz: each part at its own rate, not 3.53 s counted at the first.
        {SongAdtsRateChange, 2.043 + 2.048, 0.003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(media(c.file)));
        // From wherever the decoding stands.
        EXPECT_GT(decoder.available(Packet), 0);
        const int64_t length = decoder.soundLengthUs();
        EXPECT_NEAR(double(length), c.seconds * 1e6, c.tolerance * 1e6);
        std::vector<uint8_t> buffer(Packet);
        int64_t bytes = 0;
        for (int n; (n = decoder.read(buffer.data(), Packet)) > 0;) bytes += n;
        EXPECT_NEAR(double(bytes) / BytesPerSecond * 1e6, double(length), c.tolerance * 1e6) << "what decodes";
    }
    AudioDecoder none;
    EXPECT_EQ(none.soundLengthUs(), 0);
}

// A LAME MP3 of 10.00 s: its container counts the encoder's delay and padding
// (10.03 s), the decoder leaves them out, and so does the measured length,
// to the sample.
TEST_F(AudioDecoderFiles, AnMp3sPaddingIsNoSound) {
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(media(SongMp3Ten)));
    EXPECT_NEAR(double(decoder.durationUs()), 10.031e6, 0.002e6) << "the container's word";
    EXPECT_EQ(decoder.soundLengthUs(), 10'000'000);
    EXPECT_EQ(readAll(decoder).size(), size_t(441000) * AudioDecoder::BytesPerSampleFrame);

    AudioDecoder cut;
    ASSERT_TRUE(cut.open(media(SongMp3CutShort)));
    EXPECT_NEAR(double(cut.durationUs()), 10.031e6, 0.002e6) << "a header that still claims the whole";
    const double cutSamples = double(cut.soundLengthUs()) * AudioDecoder::SampleRate / 1e6;
    EXPECT_NEAR(cutSamples, double(readAll(cut).size() / AudioDecoder::BytesPerSampleFrame), 1.0);
}

// Decoders share nothing: two threads decoding at once get the same bytes.
TEST_F(AudioDecoderFiles, DecodersOnTwoThreadsAreIndependent) {
    const QString path = media(SongMp3);
    std::vector<uint8_t> results[2];
    std::thread workers[2];
    for (int i = 0; i < 2; ++i)
        workers[i] = std::thread([&, i] {
            AudioDecoder decoder;
            if (decoder.open(path)) results[i] = readAll(decoder, 1000 + 3000 * i);
        });
    for (auto& w : workers) w.join();
    ASSERT_FALSE(results[0].empty());
    EXPECT_TRUE(results[0] == results[1]);
}

#pragma once
#include <gtest/gtest.h>

#include <QString>

// Small media files made with the ffmpeg program on first use and kept for
// the rest of the test run. Tests that need them fail when ffmpeg is missing.
class MediaFixture : public ::testing::Test {
public:
    // Names of the files a test can ask for.
    static constexpr const char* Clip2997WithSound = "clip2997.mp4";   // 29.97 fps, AAC 48 kHz sine
    static constexpr const char* Clip23976Silent = "clip23976.mp4";    // 23.976 fps, no sound
    static constexpr const char* Clip5994Ts = "clip5994.ts";           // 59.94 fps, MP2, starts at 1.4 s
    static constexpr const char* ClipWideSar = "sar2.mp4";             // pixel aspect 2:1
    static constexpr const char* ClipRed = "red.mp4";                  // solid red
    static constexpr const char* ClipBlue = "blue.mp4";                // solid blue
    static constexpr const char* ClipFastStart = "faststart.mp4";     // index at the front
    static constexpr const char* SongWav = "song.wav";                 // 440 Hz, 22050 Hz mono, 1 s
    static constexpr const char* SongLeftOnly = "left.m4a";           // 440 Hz left, silent right, 48 kHz
    static constexpr const char* SongMp3 = "song.mp3";                 // 440 Hz, 44.1 kHz stereo, 1 s
    static constexpr const char* SongMp3Ten = "ten.mp3";               // 440 Hz, 10 s at 160 kbit/s, with its length in a header
    static constexpr const char* SongMp3CutShort = "cutshort.mp3";     // the first 100 kB of SongMp3Ten, about 5 s
    static constexpr const char* SongAdts = "adts.aac";                // 440 Hz, 44.1 kHz stereo, 2 s, raw ADTS AAC
    static constexpr const char* SongAdts32k = "adts32k.aac";          // 660 Hz, 32 kHz stereo, 2 s, raw ADTS AAC
    static constexpr const char* SongAdtsRateChange = "joined.aac";    // SongAdts then SongAdts32k, byte for byte
    static constexpr const char* SongVorbis = "vorbis.ogg";            // 440 Hz, 44.1 kHz stereo, 2 s, Vorbis in Ogg
    static constexpr const char* SongOpusMka = "opus.mka";             // 440 Hz, 2 s, Opus in Matroska
    static constexpr const char* Garbage = "garbage.mp4";              // bytes that are no media
    static constexpr const char* Empty = "empty.mp3";                  // zero bytes
    static constexpr const char* Truncated = "truncated.mp4";          // first half of ClipFastStart
    static constexpr const char* NonAscii = "日本語 クリップ.mp4";      // copy of Clip2997WithSound

    static void SetUpTestSuite();

protected:
    void SetUp() override;
    // Full path of a fixture, made on first use; fails the test when making it fails.
    static QString media(const char* name);
    // A path in the fixture folder that does not exist.
    static QString missing();
    // Writes bytes to a file of the fixture folder and returns its path.
    static QString write(const QString& name, const QByteArray& bytes);
    static QByteArray contents(const char* name);
};

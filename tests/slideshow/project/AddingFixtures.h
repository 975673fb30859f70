#pragma once
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

// Media for the adding tests: clips and a song made once per run with the
// ffmpeg program (tests that need them fail when it is missing), pictures
// written with QImage. Also makes sure a QGuiApplication exists, since
// thumbnails draw text.
class AddingMedia : public ::testing::Test {
public:
    static constexpr const char* Clip2997 = "clip2997.mp4";    // 29.97 fps, 160x120, sound, 1 s
    static constexpr const char* Clip23976 = "clip23976.mp4";  // 23.976 fps, 160x120, no sound
    static constexpr const char* Clip5994 = "clip5994.mkv";    // 59.94 fps, 160x120, sound
    static constexpr const char* SongWav = "song.wav";         // 1 s sine
    static constexpr const char* ClipRaw = "clipraw.m4v";      // 25 fps, 160x120, 1 s, no length in any header

    static void SetUpTestSuite();

protected:
    // Fails the test when the ffmpeg program is missing (call it in
    // ASSERT_NO_FATAL_FAILURE).
    void requireFfmpeg();
    // Full path of a made clip or song; fails the test when making it failed.
    static QString media(const char* name);
    // A fresh folder for this test.
    QString folder();
    QString writeFile(const QString& name, const QByteArray& bytes);

private:
    QString testFolder_;
};

// Runs a block with the C library's and Qt's number formats set to a locale
// whose decimal separator is a comma; restores both afterwards. available()
// is false when the machine has no such C locale (Qt's default still changes).
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    bool available() const { return !name_.isEmpty(); }
    QString name() const { return name_; }

private:
    QString name_;
    QByteArray saved_;
    QLocale savedQt_;
};

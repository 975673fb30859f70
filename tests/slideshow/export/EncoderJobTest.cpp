/*
 * Tests how the export turns a profile string into encoder settings and an option text, then
 * builds and runs real encoder jobs. The pure helpers come first: profile parsing, aspect texts,
 * disc canvases, automatic frame sizes, captions and length texts. JobFixture then wires the real
 * encoder::Encoder to fake frame, wave and prompt sources, so each test only sets EncoderJobState
 * fields and calls build(). ShippedProfilesEncode goes furthest: it runs every shipped profile for
 * one second and checks the file with the ffprobe and ffmpeg programs. The last tests cover the
 * texts shown to the user and the numbering of output names.
 */
#include "slideshow/export/EncoderJob.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include "platform/encoder/Encoder.h"
#include "platform/base/DelphiFormat.h"
#include "platform/encoder/EncoderError.h"
#include "platform/media/AudioDecoder.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MyRec.h"
#include "slideshow/project/Profile.h"
#include "slideshow/export/ExportPlan.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/LineBreaks.h"

namespace {

using testing_support::longestUnbreakable;

// A profile reads as title, "||", format and extension, "@", then size, video codec, frame rate
// and audio codec; after "+" come the choices of sizes, codecs and rates, each separated by "|".
// Here the size is fixed at 640*480.
const QString kMp4 = QStringLiteral(
    "MP4||mp4&mp4@640*480&mpeg4&25&aac+640*480|720*480|1280*720&mpeg4|h264&15|25|29.97&aac|mp3");
// The same profile with an empty size: SetOutputOptions leaves LFrameSize empty, and
// JobFixture::build fills it from the frame, as the export does.
const QString kMp4Automatic =
    QStringLiteral("MP4||mp4&mp4@&mpeg4&25&aac+640*480|720*480|1280*720&mpeg4|h264&15|25|29.97&aac|mp3");
// Shows that "h264" maps to libx264 and 29.97 to the rational 30000/1001.
const QString kIpod = QStringLiteral("iPhone 1 to 3GS||ipod&mp4@480*320&h264&29.97&aac+320*240|480*320&h264&29.97&aac");
// Format "ndvd" gives no -f option; the table expects " -target ntsc-dvd -r 30000/1001" to be put
// in front of the option text instead.
const QString kNtscDvd =
    QStringLiteral("NTSC DVD (.vob)||ndvd&vob@720*480&mpeg2video&29.97&ac3+720*480&mpeg2video&29.97&ac3|mp2");
// Upper-case codec names: the table expects XVID to become libxvid and MP3 libmp3lame.
const QString kAviUpper = QStringLiteral("AVI||avi&avi@640*480&XVID&25&MP3+640*480&xvid&25&mp3");
// amr_nb maps to libopencore_amrnb at 12.2k, 8000 Hz and one channel; the failure test expects
// this encoder not to open.
const QString k3gp = QStringLiteral("3GP||3gp&3gp@176*144&h263&15&amr_nb+176*144&h263&15&amr_nb");

// Frame source that paints every frame one constant 32-bit value and reports 0; the option tests
// never run the encoder, but ShippedProfilesEncode pulls frames from it.
class NoFrames : public encoder::FrameSource {
public:
    int readFrame(encoder::FrameView canvas, int64_t, int64_t) override {
        // The stride is in bytes and may be wider than width*4, so each row starts at data +
        // y*stride and only its first width pixels are filled.
        for (int y = 0; y < canvas.height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(canvas.data + ptrdiff_t(y) * canvas.stride), canvas.width,
                        0xFF204060u);
        return 0;
    }
};

// Wave source that answers each packet request with frameSize zero bytes and reports the full size
// as read.
class Silence : public encoder::WaveSource {
public:
    int readWave(uint8_t* data, const encoder::WavePacketInfo& info) override {
        std::fill_n(data, info.frameSize, uint8_t(0));
        return info.frameSize;
    }
};

// One second of silent 44.1 kHz stereo PCM in a WAV file.
QByteArray silentWav() {
    // One second: 44100 sample frames of 4 bytes each (two 16-bit channels).
    const quint32 dataBytes = 44100 * 4;
    QByteArray wav;
    // WAV fields are little-endian, so the low byte is appended first.
    auto put32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&wav](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    // The RIFF size excludes its own 8-byte header: 4 ("WAVE") + 24 (fmt chunk) + 8 (data header)
    // + 176400 = 176436.
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    // fmt chunk: 16 bytes long, format 1 (PCM), 2 channels, 44100 Hz, 176400 bytes a second,
    // 4-byte blocks, 16 bits.
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    wav.append("data");
    put32(dataBytes);
    // The samples are all zero, so the song is silent but decodes as real audio.
    wav.append(QByteArray(int(dataBytes), '\0'));
    return wav;
}

// The pieces of one export's job build, with fakes around the real encoder.
struct JobFixture {
    // Members are initialised in declaration order, and context takes references to the five above
    // it, so they must stay declared before it.
    encoder::Encoder FFEncoder;
    NoFrames FIA;
    Silence WIA;
    AudioDecoder FFDecoder;
    testing_support::FakePrompts prompts;
    QStringList log;
    // The log callback collects every line the job build writes; the tests compare these lines by
    // count and by prefix.
    EncoderJobContext context{FFEncoder, FIA, WIA, nullptr, FFDecoder, prompts,
                              [this](const QString& line) { log.append(line); }};
    EncoderSettings settings;
    OutputOptionsRecord record;
    EncoderJobState state;

    // OutputPath ends in '/', so the tests expect LOutFileName to be that folder joined to
    // OutputFileName. With FirstSongFile "END" and no clip or segment sound, the option tests
    // expect no audio input.
    explicit JobFixture(const QString& outputFolder) {
        state.OutputPath = outputFolder + QLatin1Char('/');
        state.OutputFileName = QStringLiteral("out.mp4");
        state.FirstSongFile = QStringLiteral("END");
        state.CPUCount = 4;
        state.InputFrameRate = 25;
    }

    // Parses the profile into settings and record, completes the state the export would have set,
    // and builds the job; returns what BuildEncoderJob returns.
    bool build(const QString& profile, int frameWidth, int frameHeight) {
        SetOutputOptions(settings, record, profile);
        // The export computes the automatic size before the job is built.
        if (settings.LFrameSize.isEmpty()) settings.LFrameSize = FrameSizeText(QSize(frameWidth, frameHeight));
        // The frame size is the canvas the frames are drawn on; for discs it can differ from the
        // profile's size.
        state.FFrameWidth = frameWidth;
        state.FFrameHeight = frameHeight;
        // OrgImageWidth is the reference picture size used for disc aspects; it defaults to the
        // frame only when a test left it at 0, so a value set before build() is kept.
        if (state.OrgImageWidth == 0) {
            state.OrgImageWidth = frameWidth;
            state.OrgImageHeight = frameHeight;
        }
        return BuildEncoderJob(context, settings, record, state);
    }
};

class EncoderJobTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
};

}  // namespace

// Checks that SetOutputOptions fills every setting from one profile string, and that
// GetOutputFileExt gives the same extension.
TEST(EncoderJobProfile, SettingsFromProfileStrings) {
    struct Case {
        QString profile;
        const char* format;
        const char* ext;
        const char* size;
        const char* video;
        const char* rate;
        const char* audio;
        const char* bitrate;
        const char* sampleRate;
        const char* channels;
        const char* appended;  // by the DVD and VCD targets
    };
    // Empty strings are settings the profile leaves unset. The DVD and VCD targets keep no bit
    // rate or sample rate, while SVCD is no target and keeps 128 and 44100. An empty rate, as in
    // "Odd", still yields "/1".
    const Case cases[] = {
        {kMp4, "mp4", ".mp4", "640*480", "mpeg4", "25/1", "aac", "128", "44100", "2", ""},
        {kMp4Automatic, "mp4", ".mp4", "", "mpeg4", "25/1", "aac", "128", "44100", "2", ""},
        {kIpod, "ipod", ".mp4", "480*320", "libx264", "30000/1001", "aac", "128", "44100", "2", ""},
        // The disc targets keep their own audio bit rate and sample rate.
        {kNtscDvd, "", ".vob", "720*480", "mpeg2video", "30000/1001", "ac3", "", "", "2",
         " -target ntsc-dvd -r 30000/1001"},
        {QStringLiteral("PAL DVD||pdvd&vob@720*576&mpeg2video&25&ac3+"), "", ".vob", "720*576", "mpeg2video", "25/1",
         "ac3", "", "", "2", " -target pal-dvd -r 25"},
        {QStringLiteral("VCD||nvcd&mpg@352*240&mpeg1video&29.97&mp2+"), "", ".mpg", "352*240", "mpeg1video",
         "30000/1001", "mp2", "", "", "2", " -target ntsc-vcd -r 30000/1001"},
        {QStringLiteral("SVCD||svcd&mpg@480*480&mpeg2video&25&mp2+"), "", ".mpg", "480*480", "mpeg2video", "25/1",
         "mp2", "128", "44100", "2", ""},
        {kAviUpper, "avi", ".avi", "640*480", "libxvid", "25/1", "libmp3lame", "128", "44100", "2", ""},
        {k3gp, "3gp", ".3gp", "176*144", "h263", "15/1", "libopencore_amrnb", "12.2", "8000", "1", ""},
        {QStringLiteral("Film||MP4&mp4@1280*720&H264&23.976&AAC+"), "mp4", ".mp4", "1280*720", "libx264",
         "24000/1001", "aac", "128", "44100", "2", ""},
        {QStringLiteral("Odd||mkv&mkv@1280*720&vp9&&opus+"), "mkv", ".mkv", "1280*720", "vp9", "/1", "opus", "128",
         "44100", "2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.toStdString());
        EncoderSettings s;
        // A value left over from before; the check below expects SetOutputOptions to clear it.
        s.LVideoBitrate = QStringLiteral("stale");
        OutputOptionsRecord record;
        SetOutputOptions(s, record, c.profile);
        EXPECT_EQ(s.LForceFormat, QLatin1String(c.format));
        EXPECT_EQ(s.LFileExt, QLatin1String(c.ext));
        EXPECT_EQ(s.LFrameSize, QLatin1String(c.size));
        EXPECT_EQ(s.LVideoCodec, QLatin1String(c.video));
        EXPECT_EQ(s.LFrameRate, QLatin1String(c.rate));
        EXPECT_EQ(s.LAudioCodec, QLatin1String(c.audio));
        EXPECT_EQ(s.LAudioBitrate, QLatin1String(c.bitrate));
        EXPECT_EQ(s.LAudioSampleRate, QLatin1String(c.sampleRate));
        EXPECT_EQ(s.LAudioChannels, QLatin1String(c.channels));
        EXPECT_EQ(s.LVideoBitrate, QString());
        EXPECT_EQ(record.Options, QLatin1String(c.appended));
        EXPECT_EQ(GetOutputFileExt(c.profile), QLatin1String(c.ext));
    }
}

// AspectRatioToStr: ratios between 0 and 1 get blanks around the colon ("3 : 4"), whole ratios are
// a bare number ("2"), and a negative ratio gets no blanks ("-3:2").
TEST(EncoderJobProfile, AspectRatioTexts) {
    struct Case {
        double ratio;
        const char* text;
    };
    // 854/480 is 1.7792; the expected text is the near fraction 89:50 (1.78), not the exact
    // 427:240.
    const Case cases[] = {
        {1280.0 / 720, "16:9"}, {1920.0 / 1080, "16:9"}, {1136.0 / 640, "16:9"}, {720.0 / 480, "3:2"},
        {720.0 / 576, "5:4"},   {640.0 / 480, "4:3"},    {1024.0 / 768, "4:3"},  {854.0 / 480, "89:50"},
        {1280.0 / 800, "8:5"},  {176.0 / 144, "11:9"},   {0.75, "3 : 4"},        {2.0, "2"},
        {16.0, "16"},           {-1.5, "-3:2"},          {0.5, "1 : 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(AspectRatioToStr(c.ratio), QLatin1String(c.text));
    }
}

// A disc shows 4:3 or 16:9; its frames are drawn in that shape with square
// pixels and scaled to the disc's size by the encoder.
TEST(EncoderJobProfile, DiscAspectAndCanvas) {
    struct Case {
        const char* format;
        int orgW, orgH;
        QSize frame;
        const char* aspect;
        QSize canvas;
    };
    // The canvas keeps the disc's height and takes the width from the aspect. For example 576 *
    // 4/3 = 768, and 480 * 16/9 = 853.3, expected as 854. Upper-case "NDVD" is accepted; a format
    // that is no disc, such as mp4, gives no aspect and an unchanged frame.
    const Case cases[] = {
        {"pdvd", 1024, 768, {720, 576}, "4:3", {768, 576}},
        {"pdvd", 1920, 1080, {720, 576}, "16:9", {1024, 576}},
        {"NDVD", 1280, 720, {720, 480}, "16:9", {854, 480}},
        {"ndvd", 720, 480, {720, 480}, "4:3", {640, 480}},  // 3:2 is nearer 4:3
        {"ndvd", 600, 800, {720, 480}, "4:3", {640, 480}},  // portrait
        {"ndvd", 0, 0, {720, 480}, "4:3", {640, 480}},
        {"nvcd", 1920, 1080, {352, 240}, "4:3", {320, 240}},
        {"pvcd", 1024, 768, {352, 288}, "4:3", {384, 288}},
        {"mp4", 1920, 1080, {640, 480}, "", {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.orgW << "x" << c.orgH);
        const QString aspect = DiscDisplayAspect(QLatin1String(c.format), c.orgW, c.orgH);
        EXPECT_EQ(aspect, QLatin1String(c.aspect));
        EXPECT_EQ(DiscCanvasSize(c.frame, aspect), c.canvas);
    }
}

// AutomaticFrameSize fits the reference picture into the screen with even sides. 4000x3000 on
// 1920x1080 fills the height: 1080 * 4/3 = 1440. A portrait picture gives the landscape frame of
// its inverted ratio: 1000x1200 on 1366x768 gives 768 * 1.2 = 921.6, expected as 920.
TEST(EncoderJobProfile, AutomaticFrameSize) {
    struct Case {
        int W, H, sW, sH;
        int width, height;
    };
    // Odd screen sides: 1053 becomes 1052, and 1052 * 4/3 = 1402.7 becomes 1402. So each side is
    // taken down to an even number. A size that already fits (1600x900) stays, and a reference
    // with a zero side gives 1280x960.
    const Case cases[] = {
        {3000, 4000, 1920, 1080, 1440, 1080},  // portrait reference: a landscape frame
        {4000, 3000, 1920, 1080, 1440, 1080},
        {2000, 1000, 1920, 1080, 1920, 960},
        {1921, 1081, 1920, 1080, 1920, 1080},
        {1600, 900, 1920, 1080, 1600, 900},
        {801, 601, 1920, 1080, 800, 600},
        {1000, 1200, 1366, 768, 920, 768},
        {1200, 1200, 1920, 1080, 1080, 1080},  // square counts as portrait
        {1280, 720, 1280, 720, 1280, 720},
        // Odd screen sides (a work area) still give even frame sides.
        {4000, 3000, 1920, 1053, 1402, 1052},
        {4000, 2000, 1365, 1080, 1364, 682},
        // A reference without a size falls back to the export's default.
        {0, 0, 1920, 1080, 1280, 960},
        {1280, 0, 1920, 1080, 1280, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " on " << c.sW << "x" << c.sH);
        EXPECT_EQ(AutomaticFrameSize(c.W, c.H, c.sW, c.sH), QSize(c.width, c.height));
    }
    EXPECT_EQ(FrameSizeText(QSize(1440, 1080)), QStringLiteral("1440*1080"));
}

// GetOutputFrameWidth writes its two texts only when the pictures include a landscape item. For an
// automatic profile it computes the size from the screen; for a fixed one it takes the profile's
// size.
TEST(EncoderJobProfile, OutputFrameWidthAndProfileChange) {
    MyRecList pictures;
    PMyRec portrait = pictures.append();
    portrait->ImageSizeW = 600;
    portrait->ImageSizeH = 800;
    QString width = QStringLiteral("old"), size = QStringLiteral("old*old");
    GetOutputFrameWidth(kMp4Automatic, pictures, QSize(1920, 1080), width, size);
    EXPECT_EQ(width, QStringLiteral("old"));  // no landscape item: unchanged
    EXPECT_EQ(size, QStringLiteral("old*old"));

    PMyRec landscape = pictures.append();
    landscape->ImageSizeW = 4000;
    landscape->ImageSizeH = 3000;
    GetOutputFrameWidth(kMp4Automatic, pictures, QSize(1920, 1080), width, size);
    EXPECT_EQ(width, QStringLiteral("1440"));
    EXPECT_EQ(size, QStringLiteral("1440*1080"));
    GetOutputFrameWidth(kMp4, pictures, QSize(1920, 1080), width, size);
    EXPECT_EQ(width, QStringLiteral("640"));
    EXPECT_EQ(size, QStringLiteral("640*480"));

    ProfileSelection selection;
    // cbxProfileChange selects profile 1 of the list and fills the selection with its texts. For
    // profile 2 (automatic) on a 1280x1024 screen, the 4000x3000 item fits to 1280 wide, so
    // 1280*960.
    cbxProfileChange(1, {kMp4, kNtscDvd, kMp4Automatic}, pictures, QSize(1920, 1080), selection);
    EXPECT_EQ(selection.ProfileIndex, 1);
    EXPECT_EQ(selection.Profile, kNtscDvd);
    EXPECT_EQ(selection.OutputWidthText, QStringLiteral("720"));
    EXPECT_EQ(selection.OutputSizeText, QStringLiteral("720*480"));
    cbxProfileChange(2, {kMp4, kNtscDvd, kMp4Automatic}, pictures, QSize(1280, 1024), selection);
    EXPECT_EQ(selection.OutputSizeText, QStringLiteral("1280*960"));
}

// Captions join title, resolution and codecs with "\n\r" line breaks; an empty size is shown as
// the word in the expected text.
TEST(EncoderJobProfile, ProfileItemCaptions) {
    const ProfileItemTexts fixed = UpdateProfileItem(kMp4);
    EXPECT_EQ(fixed.Title, QStringLiteral("MP4"));
    EXPECT_EQ(fixed.Caption, QStringLiteral("MP4\n\r - Resolution: 640*480 , Video Encoder: mpeg4\n\r - "
                                            "Audio Encoder: aac"));
    const ProfileItemTexts automatic = UpdateProfileItem(kMp4Automatic);
    EXPECT_EQ(automatic.Caption, QStringLiteral("MP4\n\r - Resolution: 自動 , Video Encoder: mpeg4\n\r - "
                                                "Audio Encoder: aac"));
    const ProfileItemTexts dvd = UpdateProfileItem(kNtscDvd);
    EXPECT_EQ(dvd.Title, QStringLiteral("NTSC DVD (.vob)"));
    EXPECT_EQ(dvd.Caption, QStringLiteral("NTSC DVD (.vob)\n\r - Resolution: 720*480 , Video Encoder: mpeg2video"
                                          "\n\r - Audio Encoder: ac3"));
}

// FormatOutputLength takes microseconds. Below a millisecond is cut off (999 gives .000), and
// hours are not limited to two digits.
TEST(EncoderJobProfile, OutputLengthTexts) {
    EXPECT_EQ(FormatOutputLength(83456000), QStringLiteral("00:01:23.456"));
    EXPECT_EQ(FormatOutputLength(999), QStringLiteral("00:00:00.000"));
    EXPECT_EQ(FormatOutputLength(3600000000LL + 61001000), QStringLiteral("01:01:01.001"));
    EXPECT_EQ(FormatOutputLength(100 * 3600000000LL), QStringLiteral("100:00:00.000"));
    EXPECT_GE(GetCPUCount(), 1);
}

// Each case builds a fresh job and compares the whole option text, the derived input options and
// the log. Building must register exactly one encoder task and show no prompt.
TEST_F(EncoderJobTest, OptionTextsOfTheProfiles) {
    struct Case {
        const char* name;
        QString profile;
        int frameWidth, frameHeight;
        int orgWidth, orgHeight;
        int64_t timeLength;
        const char* fileName;
        const char* options;
        bool stretchFourThree;
    };
    // The expected option texts show the order: target options, -q:v 0, -f, codec, rate, scale
    // filter, audio, length, aspect. The 3gp case has TimeLength 0 and so no -t; only the libx264
    // case carries "-threads 4" from CPUCount.
    const Case cases[] = {
        {"mp4 at 83.456 s", kMp4, 640, 480, 640, 480, 83456000, "out.mp4",
         " -q:v 0 -f mp4 -c:v mpeg4 -r 25/1 -vf \"scale=640:480\" -c:a aac -astrict experimental -b:a 128k -ac 2 "
         "-ar 44100 -t 00:01:23.456 -aspect 4:3",
         false},
        {"ipod with h264", kIpod, 480, 320, 480, 320, 10000000, "out.mp4",
         " -q:v 0 -vprofile baseline -c:v libx264 -r 30000/1001 -vf \"scale=480:320\" -c:a aac -astrict "
         "experimental -b:a 128k -ac 2 -ar 44100 -t 00:00:10.000 -aspect 3:2 -threads 4",
         false},
        // A disc shows 4:3 or 16:9 (the nearer to the pictures) with its own audio.
        {"ntsc dvd at 29.97 from 4:3 pictures", kNtscDvd, 720, 480, 1024, 768, 5000000, "out.vob",
         " -target ntsc-dvd -r 30000/1001 -q:v 0 -c:v mpeg2video -vf \"scale=720:480\" -c:a ac3 -ac 2 "
         "-t 00:00:05.000 -aspect 4:3",
         false},
        {"ntsc dvd from 16:9 pictures", kNtscDvd, 720, 480, 1280, 720, 5000000, "out.vob",
         " -target ntsc-dvd -r 30000/1001 -q:v 0 -c:v mpeg2video -vf \"scale=720:480\" -c:a ac3 -ac 2 "
         "-t 00:00:05.000 -aspect 16:9",
         false},
        {"upper-case MP3", kAviUpper, 640, 480, 640, 480, 5000000, "out.avi",
         " -q:v 0 -f avi -c:v libxvid -r 25/1 -vf \"scale=640:480\" -c:a libmp3lame -b:a 128k -ac 2 -ar 44100 -t "
         "00:00:05.000 -aspect 4:3",
         false},
        {"3gp without audio input", k3gp, 176, 144, 176, 144, 0, "out.3gp",
         " -q:v 0 -f 3gp -c:v h263 -r 15/1 -vf \"scale=176:144\" -c:a libopencore_amrnb -b:a 12.2k -ac 1 -ar 8000 "
         "-aspect 11:9",
         false},
        // A portrait frame: the ratio's blanks are left out of the option text.
        {"portrait frame", kMp4Automatic, 480, 640, 480, 640, 1000000, "out.mp4",
         " -q:v 0 -f mp4 -c:v mpeg4 -r 25/1 -vf \"scale=480:640\" -c:a aac -astrict experimental -b:a 128k -ac 2 "
         "-ar 44100 -t 00:00:01.000 -aspect 3:4",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobFixture job(dir.path());
        job.state.OrgImageWidth = c.orgWidth;
        job.state.OrgImageHeight = c.orgHeight;
        job.state.TimeLength = c.timeLength;
        job.state.OutputFileName = QLatin1String(c.fileName);
        ASSERT_TRUE(job.build(c.profile, c.frameWidth, c.frameHeight)) << job.log.join('\n').toStdString();
        EXPECT_EQ(job.record.Options, QString::fromUtf8(c.options));
        EXPECT_EQ(job.state.StretchFourThree, c.stretchFourThree);
        EXPECT_TRUE(job.record.VideoOutputHook);
        EXPECT_EQ(job.record.VideoHookBitsPixel, 32);
        EXPECT_EQ(job.state.LOutFileName, dir.path() + QLatin1Char('/') + QLatin1String(c.fileName));
        EXPECT_EQ(job.FFEncoder.taskCount(), 1);
        EXPECT_EQ(job.state.WaveInputOptions, QString());
        // The frame input takes 32-bit BGRA canvases at InputFrameRate (25 gives 25/1) and at the
        // settings' frame size.
        EXPECT_EQ(job.state.FrameInputOptions,
                  QStringLiteral("-f frameinput -re -input_type canvas -pix_fmt bgra -r 25/1 -s ") +
                      job.settings.LFrameSize);
        EXPECT_TRUE(job.prompts.shown.empty());
        // With no audio input the log holds just the frame input's description and the success
        // line.
        ASSERT_EQ(job.log.size(), 2);
        EXPECT_TRUE(job.log[0].startsWith(QStringLiteral("Input #0, frameinput")));
        EXPECT_EQ(job.log[1], QStringLiteral("***Can do convert."));
    }
}

// The settings keep the blank-padded "3 : 4" while the option text carries "3:4", and the scale
// filter follows the portrait frame.
TEST_F(EncoderJobTest, PortraitAspectKeepsItsTextAndTheOutputAcceptsIt) {
    JobFixture job(dir.path());
    job.state.TimeLength = 1000000;
    ASSERT_TRUE(job.build(kMp4Automatic, 480, 640));
    EXPECT_EQ(job.settings.LFrameAspectRatio, QStringLiteral("3 : 4"));
    EXPECT_TRUE(job.record.Options.endsWith(QStringLiteral(" -aspect 3:4")));
    EXPECT_EQ(job.settings.LVideoFilters, QStringLiteral("scale=480:640"));
}

// After build, TimeLength includes the opening, its music shift and the closing: 10 + 5 - 5 + 3 =
// 13 s. A total of 0 produces no -t option at all.
TEST_F(EncoderJobTest, OutputLengthAddsOpeningShiftAndClosing) {
    struct Case {
        int64_t timeLength, header, shift, trailer;
        const char* lengthOption;  // empty: none
    };
    const Case cases[] = {
        {10000000, 5000000, -5000000, 3000000, " -t 00:00:13.000 "},
        {10000000, 4000000, 0, 0, " -t 00:00:14.000 "},
        {0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthOption);
        JobFixture job(dir.path());
        job.state.TimeLength = c.timeLength;
        job.state.HeaderDuration = c.header;
        job.state.HeaderMusicShift = c.shift;
        job.state.TrailerDuration = c.trailer;
        ASSERT_TRUE(job.build(kMp4, 640, 480));
        EXPECT_EQ(job.state.TimeLength, c.timeLength + c.header + c.shift + c.trailer);
        if (*c.lengthOption) {
            EXPECT_TRUE(job.record.Options.contains(QLatin1String(c.lengthOption))) << job.record.Options.toStdString();
        } else {
            EXPECT_FALSE(job.record.Options.contains(QLatin1String("-t ")));
        }
    }
}

// Which sound becomes the wave input. A first song that decodes wins, and its description adds a
// third log line. Without it, clip sound, or an opening or closing video that is not muted, gives
// an input written with a double blank after 44100. A muted opening or a missing song file gives
// none.
TEST_F(EncoderJobTest, AudioInputOfTheFirstSongOrOfClipAndSegmentSound) {
    const QString song = dir.write(QStringLiteral("song.wav"), silentWav());
    struct Case {
        const char* name;
        QString firstSong;
        bool clipAudio, headerVideo, headerMute, trailerVideo, trailerMute;
        const char* waveOptions;  // empty: no audio input
        int logLines;
    };
    const Case cases[] = {
        {"first song", song, false, false, false, false, false, "-f waveinput -ar 44100 -ac 2 -sample_fmt s16", 3},
        {"song wins over clip sound", song, true, true, false, false, false,
         "-f waveinput -ar 44100 -ac 2 -sample_fmt s16", 3},
        {"clip sound", QStringLiteral("END"), true, false, false, false, false,
         "-f waveinput -ar 44100  -ac 2 -sample_fmt s16", 2},
        {"video opening with sound", QStringLiteral("END"), false, true, false, false, false,
         "-f waveinput -ar 44100  -ac 2 -sample_fmt s16", 2},
        {"muted video opening", QStringLiteral("END"), false, true, true, false, false, "", 2},
        {"video closing with sound", QString(), false, false, false, true, false,
         "-f waveinput -ar 44100  -ac 2 -sample_fmt s16", 2},
        {"missing song file", dir.file(QStringLiteral("gone.mp3")), false, false, false, false, false, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobFixture job(dir.path());
        job.state.FirstSongFile = c.firstSong;
        job.state.HasClipAudio = c.clipAudio;
        job.state.HeaderEnabled = c.headerVideo;
        job.state.HeaderMode = c.headerVideo ? 1 : 0;
        job.state.HeaderMute = c.headerMute;
        job.state.TrailerEnabled = c.trailerVideo;
        job.state.TrailerMode = c.trailerVideo ? 1 : 0;
        job.state.TrailerMute = c.trailerMute;
        // A stale value; every case expects build() to reset it to 0.
        job.state.MusicIndex = 7;
        ASSERT_TRUE(job.build(kMp4, 640, 480));
        EXPECT_EQ(job.state.WaveInputOptions, QLatin1String(c.waveOptions));
        EXPECT_EQ(job.state.MusicIndex, 0);
        ASSERT_EQ(job.log.size(), c.logLines) << job.log.join('\n').toStdString();
        if (c.logLines == 3) {
            EXPECT_TRUE(job.log[1].startsWith(QStringLiteral("Input #1, waveinput")));
        }
        EXPECT_EQ(job.log.last(), QStringLiteral("***Can do convert."));
        // Input 1 of task 0 has a description exactly when a wave input was made.
        EXPECT_EQ(job.FFEncoder.inputInfoText(0, 1).empty(), *c.waveOptions == 0);
        // Without audio the output options still carry the audio settings.
        EXPECT_TRUE(job.record.Options.contains(QStringLiteral(" -c:a aac -astrict experimental -b:a 128k")));
    }
}

// Each failure must make build() return false and show exactly one prompt; the cases also check
// the log and the task state.
TEST_F(EncoderJobTest, FailuresLogShowAnErrorAndEndTheBuild) {
    const QString notAudio = dir.write(QStringLiteral("song.mp3"), QByteArray("this is no sound at all"));
    {
        SCOPED_TRACE("frame input refused");
        JobFixture job(dir.path());
        // A size that is no number makes the frame input fail. That gives the file error prompt,
        // no log line, and Task -1.
        EXPECT_FALSE(job.build(QStringLiteral("Bad||mp4&mp4@wide*high&mpeg4&25&aac+"), 640, 480));
        EXPECT_EQ(job.prompts.texts(), QStringList{LangDialogFileError});
        EXPECT_TRUE(job.log.isEmpty());
        EXPECT_EQ(job.state.Task, -1);
    }
    {
        SCOPED_TRACE("song that does not decode");
        JobFixture job(dir.path());
        // The file exists but holds text, so AudioDecoder rejects it. The prompt formats the path,
        // set between blank lines, together with the not-media text.
        job.state.FirstSongFile = notAudio;
        EXPECT_FALSE(job.build(kMp4, 640, 480));
        // Which song, and why: the decoder's English stays in the log.
        EXPECT_EQ(job.prompts.texts(),
                  QStringList{DelphiFormat::format(LangDialogSongUnreadable, {QStringLiteral("\n\n") + notAudio +
                                                                                  QStringLiteral("\n\n"),
                                                                              LangDialogMediaNotMedia})});
        ASSERT_EQ(job.log.size(), 2);
        EXPECT_EQ(job.log[1], job.FFDecoder.lastError());
        EXPECT_FALSE(job.log[1].isEmpty());
        ASSERT_EQ(job.prompts.shown.size(), 1u);
        EXPECT_EQ(job.prompts.shown[0].icon, Prompts::Icon::Error);
    }
    {
        SCOPED_TRACE("encoder this build lacks");
        JobFixture job(dir.path());
        // With clip audio the 3gp profile needs libopencore_amrnb, which the test expects to fail
        // to open. The log then gets the engine's English message, the prompt gets the translated
        // text and the codec name, and the failed task is removed.
        job.state.HasClipAudio = true;
        job.state.OutputFileName = QStringLiteral("out.3gp");
        EXPECT_FALSE(job.build(k3gp, 176, 144));
        const QString message = QString::fromUtf8(encoder::kEncoderOpenFailedMessage);
        EXPECT_EQ(job.log.last(), QStringLiteral("***Cannot do convert, error: ") + message);
        // The box speaks the user's language, with the engine's reason after it.
        ASSERT_EQ(job.prompts.shown.size(), 1u);
        const QString shown = job.prompts.shown[0].text;
        EXPECT_TRUE(shown.startsWith(LangDialogEncoderSettingsUnfit)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("libopencore_amrnb"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(message));
        EXPECT_EQ(job.FFEncoder.taskCount(), 0);  // the task whose output failed is removed
        EXPECT_EQ(job.state.Task, -1);
    }
    {
        SCOPED_TRACE("damaged frame rate");
        JobFixture job(dir.path());
        // An empty rate gives "/1", which the build must refuse with a failure line and one
        // prompt.
        EXPECT_FALSE(job.build(QStringLiteral("Odd||mp4&mp4@640*480&mpeg4&&aac+"), 640, 480));
        EXPECT_TRUE(job.log.last().startsWith(QStringLiteral("***Cannot do convert, error: ")));
        EXPECT_EQ(job.prompts.shown.size(), 1u);
    }
}

// What ffprobe reads of a file, and what a full decode with ffmpeg complains of.
struct Probe {
    QString format;
    QString videoCodec, audioCodec;
    int width = 0, height = 0;
    QString aspect;
    int frames = 0;
    double seconds = 0;
    int sampleRate = 0;
    int64_t audioBitRate = 0;
    QString decodeErrors;
};

// Runs ffprobe for a JSON report, then decodes the whole file with ffmpeg into the null muxer.
// With -v error, ffmpeg prints only its complaints.
Probe probe(const QString& file) {
    Probe p;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-count_frames", "-show_entries",
                   "format=format_name,duration:stream=codec_type,codec_name,width,height,display_aspect_ratio,"
                   "nb_read_frames,sample_rate,bit_rate",
                   "-of", "json", file});
    // Each program gets up to a minute. If it fails, the JSON is empty and every field keeps its
    // default.
    ffprobe.waitForFinished(60000);
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    p.format = root["format"].toObject()["format_name"].toString();
    // ffprobe writes these numbers as JSON strings, so they are read as text and converted;
    // nb_read_frames exists only because of -count_frames.
    p.seconds = root["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue& v : root["streams"].toArray()) {
        const QJsonObject st = v.toObject();
        if (st["codec_type"].toString() == QLatin1String("video")) {
            p.videoCodec = st["codec_name"].toString();
            p.width = st["width"].toInt();
            p.height = st["height"].toInt();
            p.aspect = st["display_aspect_ratio"].toString();
            p.frames = st["nb_read_frames"].toString().toInt();
        } else if (st["codec_type"].toString() == QLatin1String("audio")) {
            p.audioCodec = st["codec_name"].toString();
            p.sampleRate = st["sample_rate"].toString().toInt();
            p.audioBitRate = st["bit_rate"].toString().toLongLong();
        }
    }
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "null", "-"});
    ffmpeg.waitForFinished(60000);
    p.decodeErrors = QString::fromUtf8(ffmpeg.readAllStandardError() + ffmpeg.readAllStandardOutput());
    return p;
}

// Every shipped profile encodes a file that is what the profile says: container,
// codecs, frames, length, size and display aspect, with the disc targets'
// own audio; and the file decodes without a complaint. (The table is read from
// beside the test program, where the build copies it.)
TEST_F(EncoderJobTest, ShippedProfilesEncode) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty() ||
                 QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "ffprobe and ffmpeg are needed to check the files (scripts/install-deps installs them)";
    struct Expect {
        const char* title;   // start of the profile's title
        const char* format;  // one of ffprobe's format names
        const char* video;
        const char* audio;
        int width, height;
        const char* aspect;
        int frames;  // in 1 s
        int sampleRate;
        int64_t audioBitRate;  // 0: not checked
    };
    // Rows are matched by title prefix in this order, so "AVI (MS" must stay above "AVI", or the
    // MS profile would take the plain AVI expectations.
    const Expect expects[] = {
        {"MP4", "mp4", "mpeg4", "aac", 640, 480, "4:3", 25, 44100, 0},
        {"HD H.264", "mp4", "h264", "aac", 1280, 720, "16:9", 25, 44100, 0},
        {"iPad 3-4", "mp4", "h264", "aac", 1920, 1080, "16:9", 30, 44100, 0},
        {"iPad 1-2", "mp4", "h264", "aac", 1024, 768, "4:3", 30, 44100, 0},
        {"iPhone 5", "mp4", "h264", "aac", 1136, 640, "16:9", 30, 44100, 0},
        {"iPhone 4", "mp4", "h264", "aac", 960, 640, "3:2", 30, 44100, 0},
        {"iPhone 1", "mp4", "h264", "aac", 480, 320, "3:2", 30, 44100, 0},
        {"PAL DVD", "mpeg", "mpeg2video", "ac3", 720, 576, "4:3", 25, 48000, 448000},
        {"NTSC DVD", "mpeg", "mpeg2video", "ac3", 720, 480, "4:3", 30, 48000, 448000},
        {"VCD", "mpeg", "mpeg1video", "mp2", 352, 240, "4:3", 30, 44100, 224000},
        {"FLV", "flv", "flv1", "mp3", 640, 480, "4:3", 25, 44100, 0},
        {"SWF", "swf", "flv1", "mp3", 640, 480, "4:3", 25, 44100, 0},
        {"AVI (MS", "avi", "msmpeg4v3", "mp3", 640, 480, "4:3", 25, 44100, 0},
        {"AVI", "avi", "mpeg4", "mp3", 640, 480, "4:3", 25, 44100, 0},
        {"WMV", "asf", "wmv2", "wmav2", 640, 480, "4:3", 25, 44100, 0},
    };
    const QList<ProfileRow> rows = ReadShippedProfiles(ShippedProfileTableFile());
    ASSERT_EQ(rows.size(), 15);
    for (int i = 0; i < rows.size(); ++i) {
        const QString profile = rows[i].shipped;
        SCOPED_TRACE(profile.toStdString());
        const ProfileString parsed = ProfileString::parse(profile);
        const Expect* e = nullptr;
        for (const Expect& x : expects)
            if (!e && parsed.title.startsWith(QLatin1String(x.title))) e = &x;
        ASSERT_NE(e, nullptr);
        JobFixture job(dir.path());
        // Collects the encoder's terminate events; the test expects two, the first reporting a
        // finished encode.
        struct Recorder : encoder::EncoderEvents {
            std::vector<encoder::TerminateInfo> terms;
            void onTerminate(const encoder::TerminateInfo& t) override { terms.push_back(t); }
        } recorder;
        job.FFEncoder.setEvents(&recorder);
        job.state.HasClipAudio = true;
        job.state.TimeLength = 1000000;
        // Frames are fed at the profile's own rate so that one second gives the expected frame
        // count, for example 30 for 29.97.
        job.state.InputFrameRate = ProfileFrameRate(parsed.fps);
        job.state.OutputFileName = QStringLiteral("shipped%1").arg(i) + GetOutputFileExt(profile);
        const QSize frame(parsed.size.section(QLatin1Char('*'), 0, 0).toInt(),
                          parsed.size.section(QLatin1Char('*'), 1, 1).toInt());
        // An automatic profile has no size, so it encodes at 640x480. A disc's canvas comes from
        // its display aspect: PAL DVD 720x576 is 1.25, nearer 4:3, so its canvas is 768x576.
        const QSize size = frame.isEmpty() ? QSize(640, 480) : frame;
        // A disc's frames are drawn in its display shape, as the export start decides.
        const QSize canvas = DiscCanvasSize(size, DiscDisplayAspect(parsed.format, size.width(), size.height()));
        job.state.OrgImageWidth = size.width();
        job.state.OrgImageHeight = size.height();
        ASSERT_TRUE(job.build(profile, canvas.width(), canvas.height())) << job.log.join('\n').toStdString();
        // start() runs the task, and wait() blocks until it ends, so the file is complete before
        // it is probed.
        ASSERT_TRUE(job.FFEncoder.start());
        job.FFEncoder.wait();
        ASSERT_EQ(recorder.terms.size(), 2u);
        EXPECT_TRUE(recorder.terms[0].finished) << recorder.terms[0].detail;

        const Probe p = probe(job.state.LOutFileName);
        SCOPED_TRACE(testing::Message() << p.format.toStdString() << " " << p.videoCodec.toStdString() << " "
                                        << p.audioCodec.toStdString() << " " << p.width << "x" << p.height << " "
                                        << p.aspect.toStdString() << " " << p.frames << " frames " << p.seconds
                                        << " s " << p.sampleRate << " Hz " << p.audioBitRate << " b/s; "
                                        << p.decodeErrors.toStdString());
        // ffprobe can name several formats separated by commas (mp4 within mov,mp4,...), so it is
        // enough that the expected one is among them.
        EXPECT_TRUE(p.format.split(QLatin1Char(',')).contains(QLatin1String(e->format))) << p.format.toStdString();
        EXPECT_EQ(p.videoCodec, QLatin1String(e->video));
        EXPECT_EQ(p.audioCodec, QLatin1String(e->audio));
        EXPECT_EQ(QSize(p.width, p.height), QSize(e->width, e->height));
        // MPEG-1 carries the nearest ratio of its table; FLV and SWF carry none
        // (their square pixels give the frame's shape).
        auto ratio = [](const QString& text) {
            return text.section(QLatin1Char(':'), 0, 0).toDouble() / text.section(QLatin1Char(':'), 1, 1).toDouble();
        };
        // With no display aspect stored, the frame's own sides give the shape, as with square
        // pixels.
        const QString shown = p.aspect.isEmpty() ? QStringLiteral("%1:%2").arg(p.width).arg(p.height) : p.aspect;
        EXPECT_NEAR(ratio(shown), ratio(QLatin1String(e->aspect)), 0.01);
        EXPECT_EQ(p.frames, e->frames);
        if (p.format != QLatin1String("swf")) {
            EXPECT_NEAR(p.seconds, 1.0, 0.15);  // SWF states no length
        }
        EXPECT_EQ(p.sampleRate, e->sampleRate);
        if (e->audioBitRate) {
            EXPECT_EQ(p.audioBitRate, e->audioBitRate);
        }
        EXPECT_EQ(p.decodeErrors, QString());
    }
}

// Whatever the encoder says reaches the box in the user's language: a failure
// of the output file as what became of it, anything else with the engine's
// words after it, broken so that a long path wraps.
TEST(EncoderMessageForUserTest, EveryEncoderErrorIsToldInTheUsersLanguage) {
    const std::string longPath = "Could not write the header of '/home/user/" + std::string(243, 'x') +
                                 ".mp4': Invalid argument";
    struct Case {
        const char* what;
        std::string message;
        encoder::OutputFailure failure;
        QString shown;  // the whole text, or what it starts with when the engine's words follow
        bool withDetail;
    };
    const Case cases[] = {
        {"disk full", "Could not write to '/v/a.mp4': No space left on device", encoder::OutputFailure::DiskFull,
         LangDialogOutputDiskFull, false},
        {"not writable", "x", encoder::OutputFailure::NotWritable, LangDialogOutputNotWritable, false},
        {"name too long", "Could not open output file '/v/a.mp4': File name too long",
         encoder::OutputFailure::NameTooLong, LangDialogOutputNameTooLong, false},
        {"folder gone", "x", encoder::OutputFailure::FolderMissing, LangDialogOutputFolderMissing, false},
        {"other output failure", "x", encoder::OutputFailure::Other, LangDialogOutputFailed, false},
        {"settings unfit", encoder::kEncoderOpenFailedMessage, encoder::OutputFailure::None,
         LangDialogEncoderSettingsUnfit, true},
        {"engine error with a long path", longPath, encoder::OutputFailure::None, LangDialogEncodeFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the encoder-open message the detail is a separate engine reason, so the check below
        // can prove that the generic English line is replaced and not shown.
        const QString shown = EncoderMessageForUser(c.message, c.message == encoder::kEncoderOpenFailedMessage
                                                                   ? "Unknown encoder 'libfoo'"
                                                                   : c.message,
                                                    int(c.failure));
        if (!c.withDetail) {
            EXPECT_EQ(shown, c.shown);
            continue;
        }
        EXPECT_TRUE(shown.startsWith(c.shown + QStringLiteral("\n\n("))) << shown.toStdString();
        QString plain = shown;
        // Zero-width spaces are the break points inserted into the detail. They are removed before
        // searching for the path, while the unbroken-run check uses the text with them: runs of at
        // most 24 characters, even in a 243-character name.
        plain.remove(QChar(0x200B));
        EXPECT_FALSE(plain.contains(QString::fromUtf8(encoder::kEncoderOpenFailedMessage)));
        if (c.message == longPath) {
            EXPECT_TRUE(plain.contains(QString::fromStdString(longPath)));
            EXPECT_LE(longestUnbreakable(shown), 24);
        }
    }
}

// NumberedOutputBase strips trailing digits only from the default album name, with the extension
// matched whatever its case. A blank before the digits, or any other name, keeps them, and only
// one extension is removed.
TEST(NumberedOutputBaseTest, TheDefaultNamesNumberOnOthersGetANumber) {
    const QString album = LangSelectfrmMyVideoAlbum;
    struct Case {
        QString file, ext, base;
    };
    const Case cases[] = {
        {album + QStringLiteral(".mp4"), QStringLiteral(".mp4"), album},
        {album + QStringLiteral("1.mp4"), QStringLiteral(".mp4"), album},
        {album + QStringLiteral("12.MP4"), QStringLiteral(".mp4"), album},
        {album + QStringLiteral(" 2.mp4"), QStringLiteral(".mp4"), album + QStringLiteral(" 2")},
        {album + QStringLiteral("x1.mp4"), QStringLiteral(".mp4"), album + QStringLiteral("x1")},
        {QStringLiteral("Trip2019.mp4"), QStringLiteral(".mp4"), QStringLiteral("Trip2019")},
        {QStringLiteral("a.mp4.mp4"), QStringLiteral(".mp4"), QStringLiteral("a.mp4")},
        {QStringLiteral("plain"), QString(), QStringLiteral("plain")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(NumberedOutputBase(c.file, c.ext), c.base);
    }
}

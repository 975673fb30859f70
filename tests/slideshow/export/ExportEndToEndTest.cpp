// The whole export, from the item records to a video file, through the real
// pipeline: parameter rebuild, plan, encoder job, frame producer, audio read and
// encoder. The files are read back with libavformat and probed with ffprobe.
#include "slideshow/project/Language.h"
#include "tests/slideshow/export/ExportEndToEndFixture.h"

#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>

#include <map>

using namespace export_end_to_end;

namespace {

// Raw video keeps the frames exact, so whole images can be compared. Each picture takes a 1 s
// transition and a 2 s display, 25 + 50 frames at 25 fps, and three of them give 225 frames. The
// fade percentages follow from the frame's place in its transition: frame 12 is 12/25 = 48 %,
// frame 88 is 13 frames into the second transition (which starts at 75), so 52 %, and frame 99 is
// its 24th frame, 96 %.
TEST_F(ExportEndToEnd, ThreePicturesWithFadesGiveExactRawFrames) {
    // The expected frames come from the same routine; one that draws nothing
    // would match a broken export.
    ASSERT_TRUE(fadeIsDrawn()) << "transition 119 (the fade) draws nothing";
    for (auto [name, colour] : {std::pair{"a.png", kRed}, {"b.png", kGreen}, {"c.png", kBlue}})
        addPicture(writeSolidPicture(dir, QString::fromLatin1(name), colour), 2 * kSecond, kSecond, 119);

    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("raw.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    // 25 fps: transition into each picture 25 frames, its display 50 frames.
    struct Case {
        int64_t frame;
        QImage expected;
        const char* what;
    };
    const QImage black = solid(qRgb(0, 0, 0));
    const std::vector<Case> cases = {
        {0, black, "first frame: the transition from black at 0 %"},
        {12, expectedFade(black, solid(kRed), 48), "fade from black into the first picture at 48 %"},
        {25, solid(kRed), "first display frame: the first picture whole"},
        {88, expectedFade(solid(kRed), solid(kGreen), 52), "fade from the first into the second at 52 %"},
        {99, expectedFade(solid(kRed), solid(kGreen), 96), "last transition frame at 96 %"},
        {150, solid(kGreen), "the second picture before the third comes in"},
        {224, solid(kBlue), "last frame: the last picture"},
    };
    // The callback sees every decoded frame; only the frames named in the cases are kept, keyed by
    // index.
    std::map<int64_t, QImage> frames;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        for (const Case& c : cases)
            if (c.frame == index) frames[index] = img;
    });
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.video.codec, "rawvideo");
    EXPECT_EQ(r.video.frames, 225);
    EXPECT_FALSE(r.audio.present) << "no songs and no clip sound: no audio stream";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(frames.count(c.frame));
        // The whole images are compared; on a mismatch only the pixel at (10,10) of each is
        // printed.
        EXPECT_TRUE(frames[c.frame] == c.expected)
            << "pixel (10,10) " << std::hex << frames[c.frame].pixel(10, 10) << " expected "
            << c.expected.pixel(10, 10);
    }
}

// The opening picture is red and its edge picture blue. Frame 25, 1 s into the 2 s opening, must
// be blue, so the edge is drawn over the opening and covers it.
TEST_F(ExportEndToEnd, OpeningPictureCarriesTheEdgePictureOfTheExtras) {
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kGreen), 2 * kSecond, kSecond, 119);
    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(kRawAviProfile, 1, QStringLiteral("opening.avi"));
    order.Extras.HeaderEnabled = true;
    order.Extras.HeaderMode = 0;
    order.Extras.HeaderFileName = writeSolidPicture(dir, QStringLiteral("open.png"), kRed);
    order.Extras.HeaderDuration = 2 * kSecond;
    // An opaque edge covers the whole opening picture.
    order.Extras.HeaderEnableEdge = true;
    order.Extras.HeaderEdgeImage = writeSolidPicture(dir, QStringLiteral("edge.png"), kBlue);
    // The extras are set on the order by hand, so the runner and order are built here and run
    // through RunExportToEnd instead of exportWith.
    const encoder::TerminateInfo end = RunExportToEnd(runner, order);
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    QImage opening;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        if (index == 25) opening = img;
    });
    ASSERT_TRUE(r.opened);
    ASSERT_FALSE(opening.isNull());
    EXPECT_EQ(opening.pixel(10, 10), kBlue) << std::hex << opening.pixel(10, 10);
}

TEST_F(ExportEndToEnd, Mp4WithLoopedSongHasItsLengthAndNeverFallsSilent) {
    for (auto [name, colour] : {std::pair{"a.png", kRed}, {"b.png", kGreen}, {"c.png", kBlue}})
        addPicture(writeSolidPicture(dir, QString::fromLatin1(name), colour), 2 * kSecond, kSecond, 119);
    addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 5.0), 5 * kSecond);
    const QString profile = shippedMp4Profile();
    ASSERT_FALSE(profile.isEmpty()) << "KVTP.kvp has no MP4 row";

    // Mode 1: the song repeats until the pictures (9 s) end.
    const encoder::TerminateInfo end = exportWith(profile, 1, QStringLiteral("show.mp4"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    // Three pictures of 1 s transition and 2 s display make 9 s; two plays of the 5 s song cover
    // that, and the song is marked to loop.
    EXPECT_EQ(plan.ARTimes, 2);
    EXPECT_TRUE(plan.LoopMusic);

    const ReadBack r = readBack(output);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.video.codec, "mpeg4");
    EXPECT_EQ(r.audio.codec, "aac");
    // The profile leaves the size open: the pictures' own size fits the screen.
    EXPECT_EQ(r.video.width, 320);
    EXPECT_EQ(r.video.height, 240);
    // av_cmp_q returns 0 only when the two rationals are equal.
    EXPECT_EQ(av_cmp_q(r.video.rate, AVRational{25, 1}), 0) << r.video.rate.num << "/" << r.video.rate.den;
    EXPECT_EQ(r.video.frames, 225);
    EXPECT_NEAR(r.video.seconds, 9.0, 0.05);
    EXPECT_NEAR(r.audio.seconds, 9.0, 0.05);
    EXPECT_EQ(r.audio.sampleRate, 44100);
    EXPECT_EQ(r.audio.channels, 2);

    // Every half second of the sound carries the tone, across the song's restart.
    const int64_t window = 22050;
    // The samples are interleaved stereo, so half their count is the number of sample frames; 8 s
    // at 44100 Hz is the least accepted.
    const auto frames = int64_t(r.samples.size() / 2);
    ASSERT_GE(frames, 44100 * 8);
    // Half-second windows stepped a quarter second apart overlap. Every point of the sound, the
    // restart at 5 s included, therefore lies in two windows, and each must carry the tone.
    for (int64_t from = 0; from + window <= frames; from += window / 2) {
        SCOPED_TRACE("window at " + std::to_string(double(from) / 44100) + " s");
        EXPECT_GT(rms(r.samples, from, window), 0.05);
    }

    // ffprobe reads the same.
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    ASSERT_FALSE(ffprobe.isEmpty()) << "ffprobe is not installed (scripts/install-deps installs it)";
    QProcess probe;
    // Only the format's duration is asked for, so the single duration= line is the whole file's.
    // The key=value lines of both streams sit in one text, hence the contains checks.
    probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                          QStringLiteral("stream=codec_name,width,height,r_frame_rate:format=duration"),
                          QStringLiteral("-of"), QStringLiteral("default=nw=1"), output});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString text = QString::fromUtf8(probe.readAllStandardOutput());
    for (const char* expected : {"codec_name=mpeg4", "codec_name=aac", "width=320", "height=240", "r_frame_rate=25/1"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " not in\n" << text.toStdString();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("duration=([0-9.]+)")).match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 9.0, 0.05);
}

TEST_F(ExportEndToEnd, ClipSoundIsMixedOnlyWithinTheClip) {
    // A 2 s clip whose sound is a 1 kHz tone, between two pictures.
    const QString clipPath = dir.file(QStringLiteral("clip.avi"));
    {
        // This makes 50 grey frames and 2 s of 1 kHz tone. The tone is checked in the clip file
        // itself, 50 ms from 0.5 s, so a missing tone later points at the export and not at the
        // fixture.
        GreyFrames frames(50);
        Tone tone(1000, 2.0);
        ASSERT_TRUE(encodeFixture(clipPath, "-f avi -c:v mpeg4 -c:a pcm_s16le", &frames, &tone));
        const ReadBack fixture = readBack(clipPath);
        ASSERT_TRUE(fixture.audio.present && fixture.video.present);
        ASSERT_GT(tonePower(fixture.samples, 22050, 2205, 1000), 0.1);
    }
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), 2 * kSecond, kSecond, 119);
    PMyRec clip = pictures.append();
    clip->ImageIndex = 4;
    clip->ImageFileName = clip->OriginalImageFileName = clipPath;
    clip->isVideo = true;
    clip->hasAudio = true;
    clip->keepAudio = true;
    clip->Volume0 = 50;  // the song while the clip plays
    clip->Volume = 100;  // the clip's own sound
    clip->VideoFrameRate = 25;
    clip->PictureDelay = 2 * kSecond;
    clip->TransitionDelay = kSecond;
    clip->TransitionID = 119;
    // 4:3 is the shape of its 160x120 frame.
    clip->AspectRatio = 4.0 / 3.0;
    clip->ImageSizeW = 160;
    clip->ImageSizeH = 120;
    addPicture(writeSolidPicture(dir, QStringLiteral("c.png"), kBlue), 2 * kSecond, kSecond, 119);
    addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 12.0), 12 * kSecond);

    // Mode 5: the music lasts longer; the video ends with the pictures.
    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 5, QStringLiteral("mixed.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    const ReadBack r = readBack(output);
    ASSERT_TRUE(r.audio.present);
    const auto frames = int64_t(r.samples.size() / 2);

    // The clip follows the first picture's transition and display: 3 s to 5 s.
    const double clipFrom = 3.0, clipTo = 5.0;
    const int64_t window = 2205;  // 50 ms
    int inside = 0, outside = 0;
    // The 50 ms windows do not overlap. Windows within 0.05 s of either edge of the clip's span
    // fall in neither branch and are not checked.
    for (int64_t from = 0; from + window <= frames; from += window) {
        const double t0 = double(from) / 44100, t1 = double(from + window) / 44100;
        const double clipTone = tonePower(r.samples, from, window, 1000);
        const double song = tonePower(r.samples, from, window, 440);
        SCOPED_TRACE("window " + std::to_string(t0) + " .. " + std::to_string(t1) + " s");
        // Away from the edges by one 1024-sample packet and the window itself.
        if (t0 > clipFrom + 0.05 && t1 < clipTo - 0.05) {
            ++inside;
            EXPECT_GT(clipTone, 0.1) << "the clip's tone at full level";
            EXPECT_GT(song, 0.01) << "the song at half level goes on under the clip";
        } else if (t1 < clipFrom - 0.05 || t0 > clipTo + 0.05) {
            ++outside;
            EXPECT_LT(clipTone, 0.001) << "no clip tone outside its span";
            EXPECT_GT(song, 0.1) << "the song at full level";
        }
    }
    // The counts keep the loop from passing on almost no windows: 2 s less two 0.05 s margins
    // leaves about 37 windows inside.
    EXPECT_GT(inside, 30);
    EXPECT_GT(outside, 60);
}

// Each case names the output after a file the export reads: the song, the picture, and an image
// added to the picture. The export must stop with an error prompt that starts with
// LangDialogOutputIsSource and names the file, and the file's bytes must be unchanged.
TEST_F(ExportEndToEnd, NeverWritesOverAFileItReads) {
    const QString picture = writeSolidPicture(dir, QStringLiteral("a.png"), kRed);
    PMyRec rec = addPicture(picture, 2 * kSecond, kSecond, 119);
    const QString sticker = writeSolidPicture(dir, QStringLiteral("sticker.png"), kRed);
    // Attaches sticker to the picture as an added image, so its file is read as well.
    rec->AddImages = QStringLiteral("|%|1&") + sticker + QStringLiteral("|&|0&0&50&50&100");
    rec->hasAddImage = true;
    const QString song = writeTone(dir, QStringLiteral("song.wav"), 440, 2.0);
    addSong(song, 2 * kSecond);
    struct Case {
        const char* what;
        QString file;
    };
    for (const Case& c : {Case{"the song", song}, Case{"a picture", picture}, Case{"an added image", sticker}}) {
        SCOPED_TRACE(c.what);
        QFile file(c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The bytes read before the export are what the file must still hold after it.
        const QByteArray before = file.readAll();
        file.close();
        prompts.shown.clear();

        const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QFileInfo(c.file).fileName());
        EXPECT_FALSE(end.finished);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == before) << "the file was written over";
        file.close();
        ASSERT_FALSE(prompts.shown.empty());
        EXPECT_EQ(prompts.shown.back().icon, Prompts::Icon::Error);
        EXPECT_TRUE(prompts.shown.back().text.startsWith(LangDialogOutputIsSource));
        EXPECT_TRUE(prompts.shown.back().text.contains(QFileInfo(c.file).fileName()))
            << prompts.shown.back().text.toStdString();
    }
}

// Two ways an export ends unfinished with its exception flag set: a plan that mode 3 cannot make
// from 0.3 s of music, and an encoder name that does not exist. Neither may leave a file behind,
// and each must show an error prompt.
TEST_F(ExportEndToEnd, RefusalsAndJobFailuresWriteNoFile) {
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), 2 * kSecond, kSecond, 119);
    // 0.3 s of music cannot take even the shortest display and transition.
    addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 0.3), 300000);
    struct Case {
        const char* what;
        QString profile;
        uint8_t mode;
    };
    const QString noSuchCodec =
        QStringLiteral("Bad||avi&avi@320*240&nosuchcodec&25&pcm_s16le+320*240&nosuchcodec&25&pcm_s16le");
    for (const Case& c : {Case{"mode 3 cannot shorten the pictures to the music", kRawAviProfile, 3},
                          Case{"the profile names an encoder that does not exist", noSuchCodec, 1}}) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        const encoder::TerminateInfo end = exportWith(c.profile, c.mode, QStringLiteral("out.avi"));
        EXPECT_FALSE(end.finished);
        EXPECT_TRUE(end.exception);
        EXPECT_FALSE(QFileInfo::exists(output));
        ASSERT_FALSE(prompts.shown.empty()) << "the reason is shown";
        EXPECT_EQ(prompts.shown.back().icon, Prompts::Icon::Error);
    }
}

// Stops the job at its first progress report.
class StopAtFirstProgress final : public encoder::EncoderEvents {
public:
    explicit StopAtFirstProgress(ExportRunner& runner) : runner_(runner) {}
    // A report with at least one frame means something has been written. The stopped flag makes
    // sure stop is called once, however many reports follow.
    void onProgress(const encoder::ProgressInfo& info) override {
        if (info.frames > 0 && !stopped) {
            stopped = true;
            runner_.encoder().stop();
        }
    }
    // Reports whose task index is 0 or more are passed over; only a report with a negative index
    // is kept and ends the wait.
    void onTerminate(const encoder::TerminateInfo& info) override {
        if (info.task >= 0) return;
        ended = info;
        loop.quit();
    }
    ExportRunner& runner_;
    bool stopped = false;
    encoder::TerminateInfo ended;
    QEventLoop loop;
};

// Three pictures of 19 s display and 1 s transition make 60 s, which is 1500 frames at 25 fps. A
// stop at the first progress report must give fewer frames than that, in a file that still opens.
// A stop is not a failure: the job ends unfinished with no exception.
TEST_F(ExportEndToEnd, StopEndsTheJobWithAPlayableFile) {
    // A minute of pictures with a looped song: far more than is written before the stop.
    for (auto [name, colour] : {std::pair{"a.png", kRed}, {"b.png", kGreen}, {"c.png", kBlue}})
        addPicture(writeSolidPicture(dir, QString::fromLatin1(name), colour), 19 * kSecond, kSecond, 119);
    addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 5.0), 5 * kSecond);
    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(kRawAviProfile, 1, QStringLiteral("stopped.avi"));
    ASSERT_EQ(runner.prepare(order), ExportRunner::Outcome::Ready);
    StopAtFirstProgress events(runner);
    runner.setEvents(&events);
    ASSERT_TRUE(runner.start());
    events.loop.exec();
    // The runner was declared before events and outlives it, so its pointer to events is cleared
    // here.
    runner.setEvents(nullptr);

    EXPECT_TRUE(events.stopped);
    EXPECT_FALSE(events.ended.finished);
    EXPECT_FALSE(events.ended.exception) << events.ended.message;
    const ReadBack r = readBack(output);
    ASSERT_TRUE(r.opened);
    EXPECT_GT(r.video.frames, 0);
    EXPECT_LT(r.video.frames, 60 * 25);
}

// The folder is given without a trailing separator. The file must land inside it, not beside it
// under the folder's name with show.avi appended.
TEST_F(ExportEndToEnd, OutputFolderWithoutItsSeparatorStillHoldsTheFile) {
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), kSecond, kSecond, 119);
    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(kRawAviProfile, 1, QStringLiteral("show.avi"));
    order.OutputPath = dir.path();  // as typed into the folder field
    const encoder::TerminateInfo end = RunExportToEnd(runner, order);
    ASSERT_TRUE(end.finished) << end.message;
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("show.avi"))));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("show.avi")));
}

}  // namespace

// An anamorphic opening clip (720x480 with 32:27 pixels: 16:9) and a square
// closing picture keep their displayed shapes in a 4:3 frame, with bands.
TEST_F(ExportEndToEnd, OpeningClipAndClosingPictureKeepTheirShapes) {
    // 720x480 at a pixel shape of 32/27 is shown 853.3 wide by 480 high, which is 16:9.
    const QString clip = dir.file(QStringLiteral("wide.mp4"));
    ASSERT_TRUE(makeClip(clip, {"-f", "lavfi", "-i", "color=c=0x14B45A:s=720x480:r=25:d=1", "-vf", "setsar=32/27",
                                "-c:v", "mpeg4", "-q:v", "2"}))
        << "the ffmpeg program made no clip";
    QImage square(240, 240, QImage::Format_RGB32);
    square.fill(kBlue);
    const QString squarePath = dir.file(QStringLiteral("square.png"));
    ASSERT_TRUE(square.save(squarePath));
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), 1 * kSecond, 0, 119);

    ExportRunner runner(runnerServices());
    ExportOrder order = orderFor(kRawAviProfile, 1, QStringLiteral("shapes.avi"));
    order.Extras.HeaderEnabled = true;
    order.Extras.HeaderMode = 1;
    order.Extras.HeaderFileName = clip;
    order.Extras.HeaderDuration = kSecond;
    order.Extras.HeaderMute = true;
    order.Extras.TrailerEnabled = true;
    order.Extras.TrailerMode = 0;
    order.Extras.TrailerFileName = squarePath;
    order.Extras.TrailerDuration = kSecond;
    const encoder::TerminateInfo end = RunExportToEnd(runner, order);
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();

    QImage opening, closing;
    const ReadBack r = readBack(output, [&](int64_t index, const QImage& img) {
        // Frame 12 lies in the middle of the 25-frame opening.
        if (index == 12) opening = img;
        if (index == 65) closing = img;  // 1 s opening, 1 s picture, then the closing
    });
    ASSERT_FALSE(opening.isNull());
    ASSERT_FALSE(closing.isNull());
    // 16:9 in 320x240: 320x180 with 30 rows of band above and below.
    const QRgb green = qRgb(0x14, 0xB4, 0x5A);
    // Row 35 lies just inside the picture, which starts at row 30. Rows 22 and 218 lie in the
    // bands, which end at row 30 and start at row 210.
    EXPECT_TRUE(near(opening.pixel(160, 120), green)) << std::hex << opening.pixel(160, 120);
    EXPECT_TRUE(near(opening.pixel(160, 35), green)) << std::hex << opening.pixel(160, 35);
    // (At the clip's pixel shape, 3:2, the bands would be 13 rows.)
    EXPECT_TRUE(near(opening.pixel(160, 22), qRgb(0, 0, 0))) << std::hex << opening.pixel(160, 22);
    EXPECT_TRUE(near(opening.pixel(160, 218), qRgb(0, 0, 0))) << std::hex << opening.pixel(160, 218);
    // A square in 320x240: 240x240 with 40 columns of band at each side.
    EXPECT_TRUE(near(closing.pixel(160, 120), kBlue)) << std::hex << closing.pixel(160, 120);
    // Column 45 is just inside the square, which starts at column 40; columns 20 and 300 are in
    // the bands.
    EXPECT_TRUE(near(closing.pixel(45, 120), kBlue)) << std::hex << closing.pixel(45, 120);
    EXPECT_TRUE(near(closing.pixel(20, 120), qRgb(0, 0, 0))) << std::hex << closing.pixel(20, 120);
    EXPECT_TRUE(near(closing.pixel(300, 120), qRgb(0, 0, 0))) << std::hex << closing.pixel(300, 120);
}

// A 120 fps clip does not set the rate of the frame input: the export draws
// the profile's 25 frames a second, sampling the clip by time.
TEST_F(ExportEndToEnd, FastClipLeavesTheFrameRateAtTheProfiles) {
    // A 1 s clip at 120 frames a second is followed by a 1 s picture. At the profile's 25 fps both
    // together make 50 frames, far fewer than the clip's own rate would give.
    const QString clipPath = dir.file(QStringLiteral("fast.mp4"));
    ASSERT_TRUE(makeClip(clipPath, {"-f", "lavfi", "-i", "color=c=gray:s=160x120:r=120:d=1", "-c:v", "mpeg4"}))
        << "the ffmpeg program made no clip";
    PMyRec clip = pictures.append();
    clip->ImageIndex = 4;
    clip->ImageFileName = clip->OriginalImageFileName = clipPath;
    clip->isVideo = true;
    // The record itself claims 120 fps, so a plan at 25 shows the clip's rate was not taken.
    clip->VideoFrameRate = 120;
    clip->PictureDelay = kSecond;
    clip->TransitionDelay = 0;
    clip->TransitionID = 119;
    clip->AspectRatio = 4.0 / 3.0;
    clip->ImageSizeW = 160;
    clip->ImageSizeH = 120;
    addPicture(writeSolidPicture(dir, QStringLiteral("a.png"), kRed), kSecond, 0, 119);

    const encoder::TerminateInfo end = exportWith(kRawAviProfile, 1, QStringLiteral("fast.avi"));
    ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
    EXPECT_EQ(plan.InputFrameRate, 25);
    // The log must show the frame input at 320x240 and 25/1 fps.
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("320x240, 25/1 fps"))) << log.join('\n').toStdString();
    const ReadBack r = readBack(output);
    EXPECT_EQ(r.video.frames, 50);
}

// DVDs and VCD from wide pictures with a song: the disc's display shape (16:9
// on a DVD, 4:3 on a VCD) and the targets' own audio, in files that decode
// without a complaint.
TEST_F(ExportEndToEnd, DiscsFromWidePicturesAreDiscCompliant) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty() ||
                 QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "ffprobe and ffmpeg are needed to check the file (scripts/install-deps installs them)";
    for (auto [name, colour] : {std::pair{"a.png", kRed}, {"b.png", kGreen}}) {
        // 320x180 is 16:9, the wide shape the DVD cases keep.
        QImage wide(320, 180, QImage::Format_RGB32);
        wide.fill(colour);
        ASSERT_TRUE(wide.save(dir.file(QString::fromLatin1(name))));
        addPicture(dir.file(QString::fromLatin1(name)), kSecond, 500000, 119);
    }
    addSong(writeTone(dir, QStringLiteral("song.wav"), 440, 2.0), 2 * kSecond);
    struct Case {
        const char* title;
        QSize canvas;
        const char* video;  // ffprobe's codec|width|height|aspect
        const char* audio;  // codec|sample rate
    };
    // The canvas is drawn in the disc's display shape: 1024x576 and 854x480 are 16:9 at the DVD's
    // line counts, and 320x240 is 4:3. The stored frames are 720 or 352 wide.
    const Case cases[] = {
        {"PAL DVD", {1024, 576}, "mpeg2video|720|576|16:9", "ac3|48000"},
        {"NTSC DVD", {854, 480}, "mpeg2video|720|480|16:9", "ac3|48000"},
        // MPEG-1 stores the nearest ratio of its own table.
        {"VCD", {320, 240}, "mpeg1video|352|240|880:657", "mp2|44100"},
    };
    // The loop does not stop at a match, so the last row whose text starts with the title is the
    // one used.
    const QList<ProfileRow> rows = ReadShippedProfiles(AppPaths::programFile(QStringLiteral("KVTP.kvp")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QString profile;
        for (const ProfileRow& row : rows)
            if (row.shipped.startsWith(QLatin1String(c.title))) profile = row.shipped;
        ASSERT_FALSE(profile.isEmpty());
        log.clear();
        // A file of its own each: a finished video never replaces the one before.
        const QString file = QStringLiteral("disc%1").arg(&c - cases) + GetOutputFileExt(profile);
        const encoder::TerminateInfo end = exportWith(profile, 5, file);
        ASSERT_TRUE(end.finished) << end.message << " / " << end.detail << "\n" << log.join('\n').toStdString();
        EXPECT_EQ(QSize(plan.FFrameWidth, plan.FFrameHeight), c.canvas);  // drawn in the shape shown

        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries",
                                                  "stream=codec_name,width,height,display_aspect_ratio,sample_rate",
                                                  "-of", "compact=p=0:nk=1", output});
        ffprobe.waitForFinished(60000);
        QStringList streams;
        // With nk=1 the compact writer prints only values, joined by |, one stream per line, so a
        // video line reads like mpeg2video|720|576|16:9.
        for (QString line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            while (line.endsWith(QLatin1Char('|'))) line.chop(1);  // fields a stream does not have
            streams << line;
        }
        EXPECT_TRUE(streams.contains(QLatin1String(c.video))) << streams.join(" / ").toStdString();
        EXPECT_TRUE(streams.contains(QLatin1String(c.audio))) << streams.join(" / ").toStdString();
        QProcess ffmpeg;
        // Decodes the whole file to the null muxer. At -v error anything written to stderr is an
        // error, and the test wants none.
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", output, "-f", "null", "-"});
        ffmpeg.waitForFinished(60000);
        EXPECT_EQ(QString::fromUtf8(ffmpeg.readAllStandardError()), QString());
    }
}

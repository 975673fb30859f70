/*
 * Checks ExportStart, the command that turns the slideshow's pictures, clips and songs into an
 * export plan before anything is encoded. The command stops a running export, rebuilds the song
 * table, checks the sources and the output folder, shows the output dialog and applies its answer.
 * The fixture roots the per-user files in a temporary folder and fills an ExportState whose
 * pointers refer to the fixture's lists, table, summary and settings. A fake dialog answers with a
 * fixed mode, file name and profile. Each test calls menuStartConverterClick and reads the
 * outcome, the plan, the dialog request, the prompts and the files left behind.
 */
#include "slideshow/export/ExportStart.h"

#include "platform/base/AppPaths.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/IniFile.h"
#include "slideshow/export/EncoderJob.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/ListStatus.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/Settings.h"
#include "slideshow/project/ThumbnailLoader.h"
#include "tests/slideshow/export/BrokenFiles.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <optional>

namespace {

// Durations use this unit: 3 * S is a 3 s picture.
constexpr int64_t S = 1000000;

// These profile lines go into the table, and the dialog's list is expected to return them in this
// order. With the MP4 line the plan comes out at 640*480 and 25 frames per second.
const QString kMp4 = QStringLiteral("MP4||mp4&mp4@640*480&mpeg4&25&aac+640*480&mpeg4&25&aac");
const QString kAuto = QStringLiteral("Auto||mp4&mp4@&mpeg4&29.97&aac+640*480&mpeg4&25|29.97&aac");
const QString kNtscDvd = QStringLiteral("NTSC DVD||ndvd&vob@720*480&mpeg2video&29.97&ac3+720*480&mpeg2video&29.97&ac3");

// Answers with a fixed mode and keeps what it was shown.
class FakeOutputDialog : public OutputDialog {
public:
    // The answer's fields are the mode, the output file name and the profile index. Mode 0
    // cancels, as the cancel test shows.
    OutputDialogResult answer;
    // Stays empty until run() is called, so tests can check whether the dialog was reached.
    std::optional<OutputDialogRequest> shown;
    OutputDialogResult run(const OutputDialogRequest& request) override {
        shown = request;
        return answer;
    }
};

class ExportStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root sends the settings file and the recovery lists into the temporary folder. The
        // output folder is created because a missing folder stops the export before the dialog.
        // The width and size texts match the MP4 profile's 640*480.
        AppPaths::setRoot(dir.path());
        settings.OutputPath = dir.path() + QStringLiteral("/out/");
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        table.setProfiles({{kMp4, kMp4}, {kAuto, kAuto}, {kNtscDvd, kNtscDvd}});
        state.pictures = &pictures;
        state.songs = &songs;
        state.table = &table;
        state.summary = &summary;
        state.settings = &settings;
        state.ProfileItems = {{QStringLiteral("MP4"), QString()}, {QStringLiteral("Auto"), QString()},
                              {QStringLiteral("NTSC DVD"), QString()}};
        state.Profile = kMp4;
        state.OutputWidthText = QStringLiteral("640");
        state.OutputSizeText = QStringLiteral("640*480");
        fakes.screen.size = QSize(1920, 1080);
        // By default the dialog gives a ready answer: mode 6, Movie.mp4, profile 0.
        dialog.answer = {6, QStringLiteral("Movie.mp4"), 0};
    }
    // Resetting the root keeps the next test from using this test's temporary folder, which is
    // removed along with the fixture.
    void TearDown() override { AppPaths::reset(); }

    // Defaults to an 800*600 picture. Delay and transition are in S units.
    PMyRec addPicture(int64_t delay, int64_t transition, int w = 800, int h = 600) {
        PMyRec r = pictures.append();
        r->PictureDelay = delay;
        r->TransitionDelay = transition;
        r->ImageSizeW = w;
        r->ImageSizeH = h;
        return r;
    }
    // A clip is a 1280*720 record with isVideo set, its length as display time and no transition.
    PMyRec addClip(int64_t length, int fps) {
        PMyRec r = addPicture(length, 0, 1280, 720);
        r->isVideo = true;
        r->VideoFrameRate = fps;
        return r;
    }
    PMyRec addSong(int64_t duration) {
        PMyRec s = songs.append();
        // A real song of that length: the export leaves out songs that do not
        // decode and plans a song at the length it holds.
        s->ImageFileName = dir.file(QStringLiteral("%1.wav").arg(songs.count()));
        EXPECT_TRUE(testing_support::writeSilentWav(s->ImageFileName, duration));
        s->MusicDuration = duration;
        s->LrcTextProperty = QStringLiteral("0-style");
        return s;
    }
    // Each call builds a new command over the same fakes; the stop and recovery hooks only count
    // their calls.
    ExportStart command() {
        ExportStartServices services;
        services.prompts = &fakes.prompts;
        services.screen = &fakes.screen;
        services.dialog = &dialog;
        services.StopConverter = [this] { ++stops; };
        services.startRecoveryCopy = [this] { ++recoveries; };
        return ExportStart(services);
    }
    // A recovery list of the older form in the per-user folder.
    static QString writeUserFile(const QString& name) {
        const QString path = AppPaths::userFile(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        return path;
    }
    // Reads back an option that the command wrote to the settings file under the temporary root.
    QString option(const QString& key) const {
        IniFile ini(SlideshowSettings::settingsFile());
        return ini.readString(QStringLiteral("options"), key);
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    FakeOutputDialog dialog;
    SlideshowSettings settings;
    MyRecList pictures;
    MyRecList songs;
    PicPram table;
    ExportSummary summary;
    ExportState state;
    int stops = 0;
    int recoveries = 0;
};

}  // namespace

// With an export running, the command only calls the stop hook: it shows no dialog and does not
// rebuild the table's song column.
TEST_F(ExportStartTest, RunningExportIsStoppedInstead) {
    addPicture(3 * S, S);
    state.Converting = true;
    const ExportStart::Result r = command().menuStartConverterClick(state);
    EXPECT_EQ(r.outcome, ExportStart::Outcome::StopRequested);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(dialog.shown);
    EXPECT_TRUE(table.cell(PicPram::SongFileColumn, 0).isEmpty());  // nothing rebuilt
}

// Mode 0 cancels, so nothing the dialog returned is applied: no recovery copy starts, the older
// recovery list stays, and NonNormalExit is not written. The song table is rebuilt before the
// dialog, so the row after the one song holds END.
TEST_F(ExportStartTest, CancelledDialogChangesNothingMore) {
    addPicture(3 * S, S);
    addSong(10 * S);
    const QString oldList = writeUserFile(QStringLiteral("lastimage.lif"));
    dialog.answer = {0, QStringLiteral("Other.mp4"), 1};
    state.OutputFileName = QStringLiteral("Before.mp4");

    const ExportStart::Result r = command().menuStartConverterClick(state);
    EXPECT_EQ(r.outcome, ExportStart::Outcome::Cancelled);
    EXPECT_EQ(state.OutputFileName, QStringLiteral("Before.mp4"));
    EXPECT_EQ(state.ProfileIndex, 0);
    EXPECT_EQ(recoveries, 0);
    EXPECT_TRUE(QFile::exists(oldList));
    EXPECT_TRUE(option(QStringLiteral("NonNormalExit")).isEmpty());
    // The rebuild happened all the same.
    EXPECT_EQ(table.cell(PicPram::SongFileColumn, 1), QStringLiteral("END"));
}

// The picture-first choice appears only when pictures and clips outlast the music. The music-first
// choice appears when the music is longer or equally long. Auto-fit is on only in rows that have
// pictures and whose clips alone are shorter than the music; 10 s of clips against 8 s of music
// turns it off. The gap is the difference of totals: 100 + 5 = 105 s against 75 s leaves 30 s, and
// 3725 − 10 = 3715 s leaves one hour, 1 minute and 55 seconds.
TEST_F(ExportStartTest, DialogIsOfferedTheGroupThatFitsTheLengths) {
    struct Case {
        const char* name;
        std::vector<int64_t> pictures;  // display times, transitions 0
        int clips;                      // clips of 5 s added after them
        std::vector<int64_t> songs;
        bool picFirst, musicFirst, autoFit;
        QString imageTotal, musicTotal, imageMusic;
    };
    const Case cases[] = {
        {"no songs", {4 * S, 4 * S}, 0, {}, false, false, false,
         QStringLiteral("The display time of all files : 08秒 ( 2 images ,0 videos)"),
         QStringLiteral("No music files ."), QString()},
        {"pictures longer", {50 * S, 50 * S}, 1, {75 * S}, true, false, true,
         QStringLiteral("The display time of all files : 01分45秒 ( 2 images ,1 videos)"),
         QStringLiteral("Music total duration : 01分15秒 ( 1 files )"),
         QStringLiteral("All the pictures' showing time is longer than the music playing time : 30秒")},
        {"music longer", {10 * S}, 0, {3600 * S, 125 * S}, false, true, true,
         QStringLiteral("The display time of all files : 10秒 ( 1 images ,0 videos)"),
         QStringLiteral("Music total duration : 01時02分05秒 ( 2 files )"),
         QStringLiteral("All the pictures' showing time is shorter than the music playing time : 01時01分55秒")},
        {"equal lengths count as music longer", {10 * S}, 0, {10 * S}, false, true, true,
         QStringLiteral("The display time of all files : 10秒 ( 1 images ,0 videos)"),
         QStringLiteral("Music total duration : 10秒 ( 1 files )"),
         QStringLiteral("All the pictures' showing time is shorter than the music playing time : 00秒")},
        {"only clips", {}, 2, {60 * S}, false, true, false,
         QStringLiteral("The display time of all files : 10秒 ( 0 images ,2 videos)"),
         QStringLiteral("Music total duration : 01分00秒 ( 1 files )"),
         QStringLiteral("All the pictures' showing time is shorter than the music playing time : 50秒")},
        {"clips outlast the music", {2 * S}, 2, {8 * S}, true, false, false,
         QStringLiteral("The display time of all files : 12秒 ( 1 images ,2 videos)"),
         QStringLiteral("Music total duration : 08秒 ( 1 files )"),
         QStringLiteral("All the pictures' showing time is longer than the music playing time : 04秒")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pictures.clear();
        songs.clear();
        for (int64_t t : c.pictures) addPicture(t, 0);
        for (int i = 0; i < c.clips; ++i) addClip(5 * S, 25);
        for (int64_t t : c.songs) addSong(t);
        dialog.answer = {};
        dialog.shown.reset();
        command().menuStartConverterClick(state);
        ASSERT_TRUE(dialog.shown);
        const OutputDialogRequest& r = *dialog.shown;
        EXPECT_EQ(r.PicFirstVisible, c.picFirst);
        EXPECT_EQ(r.MusicFirstVisible, c.musicFirst);
        EXPECT_EQ(r.AutoFitEnabled, c.autoFit);
        EXPECT_EQ(r.ImageTotal, c.imageTotal);
        EXPECT_EQ(r.MusicTotal, c.musicTotal);
        EXPECT_EQ(r.ImageMusic, c.imageMusic);
        EXPECT_EQ(r.MusicCount, int(c.songs.size()));
        // The dialog gets every profile line, in table order.
        EXPECT_EQ(r.Profiles, (QStringList{kMp4, kAuto, kNtscDvd}));
        EXPECT_EQ(r.OutputPath, settings.OutputPath);
    }
    // A folder typed into the window's field, not yet in the settings: the
    // dialog proposes and checks names where the video will go.
    state.OutputPath = dir.file(QStringLiteral("typed/"));
    dialog.shown.reset();
    command().menuStartConverterClick(state);
    ASSERT_TRUE(dialog.shown);
    EXPECT_EQ(dialog.shown->OutputPath, state.OutputPath);
}

// Ten pictures of 3 s plus a 1 s transition make 40 s against 60 + 40 = 100 s of music. With mode
// 6, both the length and the output duration are the music's 100 s. The repeats 75 and 25 are the
// 3 s and 1 s at the profile's 25 frames per second. A ready run also starts the recovery copy,
// deletes both older recovery lists, and records NonNormalExit and the document path in the
// options.
TEST_F(ExportStartTest, ReadyPlanForRepeatedPictures) {
    for (int i = 0; i < 10; ++i) addPicture(3 * S, S);
    addSong(60 * S);
    addSong(40 * S);
    const QString oldImages = writeUserFile(QStringLiteral("lastimage.lif"));
    const QString oldMusic = writeUserFile(QStringLiteral("lastMusic.lif"));
    state.CurrentDocPath = QStringLiteral("/docs/Trip.pad");
    dialog.answer = {6, QStringLiteral("Movie.mp4"), 0};

    const ExportStart::Result r = command().menuStartConverterClick(state);
    ASSERT_EQ(r.outcome, ExportStart::Outcome::Ready);
    const ExportPlan& plan = r.plan;
    EXPECT_EQ(plan.OutputMode, 6);
    EXPECT_EQ(plan.PicCount, 10);
    EXPECT_EQ(plan.MusicCount, 2);
    EXPECT_EQ(plan.VRTimes, 3);
    EXPECT_EQ(plan.TimeLength, 100 * S);
    EXPECT_EQ(plan.FOutputDuration, 100 * S);
    EXPECT_EQ(plan.OutFrameSize, QStringLiteral("640*480"));
    EXPECT_EQ(plan.FFrameWidth, 640);
    EXPECT_EQ(plan.FFrameHeight, 480);
    EXPECT_EQ(plan.OutFrameRate, 25);
    EXPECT_EQ(plan.FPictureRepeats, 75);
    EXPECT_EQ(plan.FEffectRepeats, 25);
    EXPECT_DOUBLE_EQ(plan.PERate, 3.0);
    EXPECT_EQ(plan.MakingData, pictures.at(0));
    EXPECT_FALSE(plan.StretchFourThree);

    EXPECT_EQ(state.OutputFileName, QStringLiteral("Movie.mp4"));
    EXPECT_EQ(state.Profile, kMp4);
    EXPECT_EQ(recoveries, 1);
    EXPECT_FALSE(QFile::exists(oldImages));
    EXPECT_FALSE(QFile::exists(oldMusic));
    EXPECT_EQ(option(QStringLiteral("NonNormalExit")), QStringLiteral("1"));
    EXPECT_EQ(option(QStringLiteral("LastFileName")), QStringLiteral("/docs/Trip.pad"));
    EXPECT_TRUE(fakes.prompts.shown.empty());
}

// The profile index from the dialog picks the profile. Auto gives 1440*1080 at 30 for a 3000*4000
// portrait picture. For NTSC DVD the output stays 720*480 while the drawing canvas follows the
// pictures' shape at a height of 480: 640 wide for 4:3, and 854 for 16:9, where 480 × 16 / 9 =
// 853.3 becomes 854.
TEST_F(ExportStartTest, ProfileChosenInTheDialogDecidesSizeRateAndStretch) {
    struct Case {
        const char* name;
        int profile;
        int portraitW, portraitH;
        const char* size;
        int rate;
        QSize canvas;
    };
    const Case cases[] = {
        {"automatic size from a portrait picture", 1, 3000, 4000, "1440*1080", 30, {1440, 1080}},
        // A disc's frames are drawn in its display shape and scaled to its size: no stretching.
        {"NTSC DVD with 4:3 pictures", 2, 640, 480, "720*480", 30, {640, 480}},
        {"NTSC DVD with 16:9 pictures", 2, 1280, 720, "720*480", 30, {854, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pictures.clear();
        addPicture(2 * S, S, c.portraitW, c.portraitH);
        dialog.answer = {5, QStringLiteral("x.mp4"), c.profile};
        const ExportStart::Result r = command().menuStartConverterClick(state);
        ASSERT_EQ(r.outcome, ExportStart::Outcome::Ready);
        EXPECT_EQ(r.plan.OutFrameSize, QString::fromLatin1(c.size));
        EXPECT_EQ(r.plan.OutFrameRate, c.rate);
        EXPECT_FALSE(r.plan.StretchFourThree);
        EXPECT_EQ(QSize(r.plan.FFrameWidth, r.plan.FFrameHeight), c.canvas);
        EXPECT_EQ(state.ProfileIndex, c.profile);
    }
}

// A fast first clip does not set the rate of every frame of the export.
TEST_F(ExportStartTest, FirstClipLeavesTheFrameInputAtTheProfileRate) {
    PMyRec clip = addClip(4 * S, 120);
    clip->hasAudio = clip->keepAudio = true;
    clip->Volume = 100;
    clip->Volume0 = 25;
    // No file: a clip file that does not decode would be left out of the export.
    addPicture(3 * S, S);
    const ExportStart::Result r = command().menuStartConverterClick(state);
    ASSERT_EQ(r.outcome, ExportStart::Outcome::Ready);
    // The input, output and profile rates all stay at the profile's 25 despite the 120 fps clip,
    // and 4 s at 25 gives 100 repeats.
    EXPECT_EQ(r.plan.InputFrameRate, 25);
    EXPECT_EQ(r.plan.OutFrameRate, 25);
    EXPECT_EQ(r.plan.ProfileFrameRate, 25);
    EXPECT_EQ(r.plan.FPictureRepeats, 100);
    EXPECT_EQ(r.plan.Making.Mod, 95);
    // The clip's kept audio becomes one entry in the summary, in slot 0, with its two volumes
    // stored as 32 and 128.
    ASSERT_EQ(summary.ClipAudioCount(), 1);
    ASSERT_TRUE(summary.ClipAudio[0].decoder);  // the platform's decoder by default
    EXPECT_EQ(summary.ClipAudioSlot, 0);
    EXPECT_EQ(summary.ClipAudio[0].ClipAudioVolumes, (std::array<int, 2>{32, 128}));
}

// Each refusal shows exactly one error box. Mode 3 with 100 pictures gives the too-many-images
// text, mode 7 cannot fit clips alone, and zero-length pictures give NoLength, both with mode 6
// and with no songs.
TEST_F(ExportStartTest, RefusalsShowTheirMessage) {
    struct Case {
        const char* name;
        std::vector<int64_t> pictures;
        int clips;
        int64_t song;  // 0: none
        int mode;
        ExportStart::Outcome outcome;
        QString message;
    };
    const Case cases[] = {
        {"mode 3 with too many pictures", std::vector<int64_t>(100, 3 * S), 0, 30 * S, 3,
         ExportStart::Outcome::ModeFailed, LangTooManyImages},
        {"mode 7 with only clips", {}, 2, 60 * S, 7, ExportStart::Outcome::ModeFailed,
         QStringLiteral("Automatically adjust the image display time error!")},
        {"mode 6 with pictures of no time", {0, 0}, 0, 60 * S, 6, ExportStart::Outcome::NoLength, {}},
        {"no songs and pictures of no time", {0}, 0, 0, 5, ExportStart::Outcome::NoLength, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pictures.clear();
        songs.clear();
        for (int64_t t : c.pictures) addPicture(t, 0);
        for (int i = 0; i < c.clips; ++i) addClip(5 * S, 25);
        if (c.song) addSong(c.song);
        fakes.prompts.shown.clear();
        dialog.answer = {c.mode, QStringLiteral("x.mp4"), 0};
        // Read before the command runs so the test can show that a refusal, even from a fitting
        // mode, leaves the list's display time as it was.
        const int64_t firstDelay = pictures.at(0)->PictureDelay;

        const ExportStart::Result r = command().menuStartConverterClick(state);
        EXPECT_EQ(r.outcome, c.outcome);
        ASSERT_EQ(fakes.prompts.shown.size(), 1u);
        EXPECT_EQ(fakes.prompts.shown[0].icon, Prompts::Icon::Error);
        // The too-many-images text is checked by its start, its line breaks and the absence of an
        // unfilled placeholder rather than as a whole string.
        if (c.message == LangTooManyImages) {
            EXPECT_TRUE(fakes.prompts.shown[0].text.startsWith(QStringLiteral("画像ファイルが多いため")));
            EXPECT_TRUE(fakes.prompts.shown[0].text.contains(QStringLiteral("\n\r\n\r")));
            EXPECT_FALSE(fakes.prompts.shown[0].text.contains(QStringLiteral("%s")));
        } else if (!c.message.isEmpty()) {
            EXPECT_EQ(fakes.prompts.shown[0].text, c.message);
        }
        EXPECT_EQ(pictures.at(0)->PictureDelay, firstDelay);
    }
}

// Against the 640 output width, a lyrics file made for another width asks once. A song without a
// lyrics file asks nothing, whatever width it records. A watermark placed for another size also
// asks. Every question is Yes/No: when every answer is Yes the result is Ready, and a No ends as
// Declined; with both checks failing, two questions come.
TEST_F(ExportStartTest, SizeChecksAskBeforeGoingOn) {
    struct Case {
        const char* name;
        const char* lyricsFile;
        const char* lyricsWidth;
        bool watermark;
        const char* watermarkSize;
        std::vector<Prompts::Answer> answers;
        int questions;
        ExportStart::Outcome outcome;
    };
    using A = Prompts::Answer;
    const Case cases[] = {
        {"lyrics made for this width", "/m/a.lrc", "640", false, "", {}, 0, ExportStart::Outcome::Ready},
        {"song without lyrics", "", "1280", false, "", {}, 0, ExportStart::Outcome::Ready},
        {"lyrics for another width, go on", "/m/a.lrc", "1280", false, "", {A::Yes}, 1,
         ExportStart::Outcome::Ready},
        {"lyrics for another width, stop", "/m/a.lrc", "1280", false, "", {A::No}, 1,
         ExportStart::Outcome::Declined},
        {"watermark placed at this size", "", "", true, "640*480", {}, 0, ExportStart::Outcome::Ready},
        {"watermark for another size, stop", "", "", true, "1280*720", {A::No}, 1,
         ExportStart::Outcome::Declined},
        {"both asked", "/m/a.lrc", "1280", true, "1280*720", {A::Yes, A::Yes}, 2, ExportStart::Outcome::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pictures.clear();
        songs.clear();
        addPicture(10 * S, S);
        PMyRec song = addSong(60 * S);
        song->LrcFileName = QString::fromLatin1(c.lyricsFile);
        song->LrcFrameWidth = QString::fromLatin1(c.lyricsWidth);
        state.Extras.TextLogoEnabled = c.watermark;
        state.Extras.WatermarkFrameSize = QString::fromLatin1(c.watermarkSize);
        fakes.prompts.shown.clear();
        for (A a : c.answers) fakes.prompts.queue(a);
        dialog.answer = {5, QStringLiteral("x.mp4"), 0};

        EXPECT_EQ(command().menuStartConverterClick(state).outcome, c.outcome);
        ASSERT_EQ(int(fakes.prompts.shown.size()), c.questions);
        for (const auto& shown : fakes.prompts.shown) {
            EXPECT_EQ(shown.buttons, Prompts::Buttons::YesNo);
            EXPECT_TRUE(shown.text.contains(QStringLiteral("解像度を変更しました、歌詞")) ||
                        shown.text.contains(QStringLiteral("解像度を変更しました、透かし")));
            EXPECT_TRUE(shown.text.contains(QStringLiteral("\n\r\n\r続行しますか？")));
        }
    }
}


// Adding and the export's check judge a picture by one rule: the export names
// exactly the pictures that adding refuses, each with the same reason, and
// keeps those that adding keeps (a JPEG cut short shows grey below and is used).
TEST_F(ExportStartTest, ThePicturesAddingRefusesAreThoseTheExportNames) {
    for (const broken_files::PictureCase& c : broken_files::pictureCases(dir)) {
        SCOPED_TRACE(c.name);
        // JudgePicture, the thumbnail maker and FindSourceProblems must agree in each case. A
        // fault means no thumbnail, a null image and one named line with its reason; no fault
        // means the reported size and nothing left out.
        const PictureVerdict verdict = JudgePicture(c.file);
        EXPECT_EQ(verdict.fault, c.fault);
        EXPECT_EQ(MakePictureThumbnail(c.file).ok, c.fault == PictureFault::None);
        EXPECT_EQ(verdict.image.isNull(), c.fault != PictureFault::None);
        if (c.fault == PictureFault::None) {
            EXPECT_EQ(verdict.size, c.size);
        }

        pictures.clear();
        addPicture(2 * S, S)->ImageFileName = c.file;
        const SourceProblems problems = FindSourceProblems(pictures, songs, state.Extras);
        const QString shown = QDir::toNativeSeparators(c.file);
        EXPECT_EQ(problems.names(c.file), c.fault != PictureFault::None);
        EXPECT_EQ(problems.leftOut(), c.fault == PictureFault::None
                                          ? QStringList()
                                          : QStringList{shown + QStringLiteral(" : ") + PictureFaultText(c.fault)});
    }
    // What the check says of a file that is gone, and that a cut-short JPEG shows its top.
    EXPECT_EQ(JudgePicture(dir.file(QStringLiteral("gone.jpg"))).fault, PictureFault::Missing);
    // The JPEG cut short decodes at 192*144, with its top still red and its last row filled with
    // grey 128.
    const QImage cut = JudgePicture(broken_files::jpegCutAt50K(dir)).image;
    ASSERT_EQ(cut.size(), QSize(192, 144));
    EXPECT_GT(qRed(cut.pixel(96, 2)), 150);
    EXPECT_EQ(cut.pixel(96, 143), qRgb(128, 128, 128));

    // A verdict is kept for the file as it was: rewritten, even at the same
    // size, it is judged again.
    const QString later = dir.write(QStringLiteral("later.jpg"), broken_files::noisyPhotoJpeg());
    ASSERT_EQ(PictureFaultOf(later), PictureFault::None);
    const QByteArray damaged = dir.read(broken_files::damagedJpeg(dir));
    // Equal sizes show that the kept verdict is not matched on file size alone.
    ASSERT_EQ(damaged.size(), dir.read(later).size());
    dir.write(QStringLiteral("later.jpg"), damaged);
    EXPECT_EQ(PictureFaultOf(later), PictureFault::Damaged);
}

// Files that are gone or will not decode are named before the export, each
// with why, and the user decides; an output folder that takes no files stops
// it before anything runs.
TEST_F(ExportStartTest, MissingOrUnreadableSourcesAreNamedBeforeTheExport) {
    testing_support::mayMount();  // while this process has one thread
    QImage good(32, 24, QImage::Format_RGB32);
    good.fill(Qt::red);
    const QString goodPath = dir.file(QStringLiteral("good.png"));
    ASSERT_TRUE(good.save(goodPath));
    const QString cut = broken_files::jpegCutAt50K(dir);
    const QString damaged = broken_files::damagedJpeg(dir);
    const QString garbage = dir.write(QStringLiteral("noise.png"), QByteArray("no picture at all"));
    const QString huge = broken_files::hugePng(dir);
    const QString gone = dir.file(QStringLiteral("gone.jpg"));
    const QString goneClip = dir.file(QStringLiteral("gone.mp4"));
    const QString noClip = dir.write(QStringLiteral("noise.mp4"), QByteArray(4096, 'x'));
    const QString noSong = dir.write(QStringLiteral("notes.mp3"), QByteArray("not a song\n"));
    const QString goneSong = dir.file(QStringLiteral("gone.mp3"));

    auto fill = [&] {
        pictures.clear();
        songs.clear();
        // Six pictures, two clips and two songs. The good PNG and the cut JPEG are expected to
        // pass, and everything else is named.
        for (const QString& file : {goodPath, cut, damaged, garbage, huge, gone}) addPicture(2 * S, S)->ImageFileName = file;
        addClip(2 * S, 25)->ImageFileName = goneClip;
        addClip(2 * S, 25)->ImageFileName = noClip;
        addSong(60 * S)->ImageFileName = goneSong;
        addSong(60 * S)->ImageFileName = noSong;
    };
    fill();
    const SourceProblems problems = FindSourceProblems(pictures, songs, state.Extras);
    auto line = [](const QString& file, const QString& why) { return QDir::toNativeSeparators(file) + QStringLiteral(" : ") + why; };
    // Named lines are grouped by reason, in list order within each group: first the missing files
    // across pictures, clips and songs, then the other faults.
    const QStringList named = {
        line(gone, LangDialogMediaMissing),        line(goneClip, LangDialogMediaMissing),
        line(goneSong, LangDialogMediaMissing),    line(damaged, LangDialogMediaDamaged),
        line(garbage, LangDialogPictureNotPicture), line(huge, LangDialogPictureTooLarge),
        line(noClip, LangDialogMediaNotMedia),     line(noSong, LangDialogMediaNotMedia),
    };
    EXPECT_EQ(problems.leftOut(), named);

    struct Case {
        const char* name;
        Prompts::Answer answer;
        ExportStart::Outcome outcome;
    };
    const Case cases[] = {
        {"cancelled", Prompts::Answer::No, ExportStart::Outcome::SourcesMissing},
        {"going on without them", Prompts::Answer::Yes, ExportStart::Outcome::Ready},
    };
    // No stops the command as SourcesMissing. Yes leaves the named files out and, with the default
    // dialog answer, reaches Ready. The box puts the named lines between blank lines inside the
    // sources-missing text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        fakes.prompts.shown.clear();
        fakes.prompts.queue(c.answer);
        EXPECT_EQ(command().menuStartConverterClick(state).outcome, c.outcome);
        ASSERT_EQ(fakes.prompts.shown.size(), 1u);
        EXPECT_EQ(fakes.prompts.shown[0].text,
                  DelphiFormat::format(LangDialogSourcesMissing,
                                       {QStringLiteral("\n\n") + named.join(QLatin1Char('\n')) + QStringLiteral("\n\n")}));
        EXPECT_EQ(fakes.prompts.shown[0].buttons, Prompts::Buttons::YesNo);
    }

    // The folder: one that is not there (nor is any folder of that name: a
    // file has it), one without write permission (which root passes by) and
    // one on a read-only disk (which holds for root too). Each is told for what
    // it is, with the folder, and nothing is written.
    pictures.clear();
    songs.clear();
    addPicture(2 * S, S)->ImageFileName = goodPath;
    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    const QString locked = dir.file(QStringLiteral("locked"));
    // Owner read and execute without write.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    testing_support::SmallDisk readOnly(dir.file(QStringLiteral("read-only")));
    struct FolderCase {
        QString folder;
        ExportStart::Outcome outcome;
        QString told;
    };
    const ExportStart::Outcome missing = ExportStart::Outcome::OutputFolderMissing;
    const ExportStart::Outcome unwritable = ExportStart::Outcome::OutputNotWritable;
    QList<FolderCase> folders{
        {dir.file(QStringLiteral("nowhere/")), missing, LangDialogOutputFolderNotFound},
        {dir.file(QStringLiteral("nowhere/deeper/")), missing, LangDialogOutputFolderNotFound},
        {goodPath + QLatin1Char('/'), missing, LangDialogOutputFolderNotFound},
        {QString(), missing, LangDialogOutputFolderNotFound},
    };
    // This case is added only when the check really refuses the folder, which it does not for
    // root.
    if (CheckOutputFolder(locked) == OutputFolderState::NotWritable)
        folders.append({locked, unwritable, LangDialogOutputFolderUnwritable});
    // This case is added only when a read-only disk could be set up here.
    if (readOnly.makeReadOnly()) folders.append({readOnly.path(), unwritable, LangDialogOutputFolderUnwritable});
    const QString settingsFolder = settings.OutputPath;
    settings.OutputPath.clear();  // an empty folder is not made up from the settings
    for (const FolderCase& c : folders) {
        SCOPED_TRACE(c.folder.toStdString());
        fakes.prompts.shown.clear();
        state.OutputPath = c.folder;
        // A local count for the services built here, which have no stop hook.
        int recoveries = 0;
        ExportStartServices services;
        services.prompts = &fakes.prompts;
        services.screen = &fakes.screen;
        services.dialog = &dialog;
        services.startRecoveryCopy = [&recoveries] { ++recoveries; };
        const ExportStart::Outcome outcome = ExportStart(services).menuStartConverterClick(state).outcome;
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(NotStartedStatus(outcome), c.outcome == missing ? LangStatusNotStartedFolderMissing
                                                                  : LangStatusNotStartedFolderUnwritable);
        ASSERT_EQ(fakes.prompts.shown.size(), 1u);
        // The box gives the reason, a newline, and then the folder in native separators, made
        // breakable for the box.
        EXPECT_EQ(fakes.prompts.shown[0].text, c.told + QLatin1Char('\n') + BreakableForBox(QDir::toNativeSeparators(c.folder)));
        EXPECT_EQ(fakes.prompts.shown[0].icon, Prompts::Icon::Error);
        EXPECT_EQ(recoveries, 0);
    }
    settings.OutputPath = settingsFolder;
    // No check created the missing folder along the way.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("nowhere"))));
    // Write permission is restored so the temporary folder can be removed.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    state.OutputPath.clear();
    EXPECT_EQ(CheckOutputFolder(settings.OutputPath), OutputFolderState::TakesFiles);
    // The four missing-folder cases always run, so fewer than five means neither unwritable case
    // could be made.
    if (folders.size() < 5)
        GTEST_SKIP() << "no folder that takes no files could be made here: " << readOnly.whyNot().toStdString();
}

// An opening or closing whose picture or clip is there but does not decode is
// named like a missing one and left out whole; the other one stays.
TEST_F(ExportStartTest, AnUnreadableOpeningOrClosingIsNamedAndLeftOut) {
    // An opening or closing that does not decode is left out whole by turning its enabled flag
    // off. It is the only file named; the good one on the other side stays enabled.
    QImage good(32, 24, QImage::Format_RGB32);
    good.fill(Qt::green);
    const QString goodPath = dir.file(QStringLiteral("good.png"));
    ASSERT_TRUE(good.save(goodPath));
    const QString noPicture = dir.write(QStringLiteral("noise.png"), QByteArray("no picture at all"));
    const QString noClip = dir.write(QStringLiteral("noise.mp4"), QByteArray(4096, 'x'));
    struct Case {
        const char* name;
        bool closing;  // else the opening
        int mode;      // 0 picture, 1 clip
        QString file;
    };
    const Case cases[] = {
        {"closing picture", true, 0, noPicture},
        {"closing clip", true, 1, noClip},
        {"opening picture", false, 0, noPicture},
        {"opening clip", false, 1, noClip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pictures.clear();
        songs.clear();
        addPicture(2 * S, S)->ImageFileName = goodPath;
        addSong(30 * S);
        // A Ready run points state.pictures and state.songs at readable copies and fills
        // state.readable, so both are set back before each case.
        state.pictures = &pictures;
        state.songs = &songs;
        state.readable.reset();
        OutputExtras& x = state.Extras;
        x.HeaderEnabled = x.TrailerEnabled = true;
        x.HeaderMode = c.closing ? 0 : c.mode;
        x.HeaderFileName = c.closing ? goodPath : c.file;
        x.TrailerMode = c.closing ? c.mode : 0;
        x.TrailerFileName = c.closing ? c.file : goodPath;
        x.HeaderDuration = x.TrailerDuration = 3 * S;
        fakes.prompts.shown.clear();
        fakes.prompts.queue(Prompts::Answer::Yes);
        EXPECT_EQ(command().menuStartConverterClick(state).outcome, ExportStart::Outcome::Ready);
        ASSERT_EQ(fakes.prompts.shown.size(), 1u);
        EXPECT_TRUE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(c.file)));
        EXPECT_FALSE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(goodPath)));
        EXPECT_EQ(x.HeaderEnabled, c.closing);
        EXPECT_EQ(x.TrailerEnabled, !c.closing);
    }
}

// Going on without the named files: the plan, the dialog's totals and the
// opening know only the readable items, while the lists keep every item; a
// fitted mode still changes the list's own records. With no readable picture
// or clip the export does not start.
TEST_F(ExportStartTest, UnreadableItemsAreLeftOutOfThePlanAndTheTotals) {
    QImage good(32, 24, QImage::Format_RGB32);
    good.fill(Qt::blue);
    const QString goodPath = dir.file(QStringLiteral("good.png"));
    ASSERT_TRUE(good.save(goodPath));
    const QString gone = dir.file(QStringLiteral("gone.jpg"));
    const QString noSong = dir.write(QStringLiteral("noise.mp3"), QByteArray(4096, 'x'));
    // The setup is one good picture, one missing picture, a clip with no file (not checked, so
    // kept), a good 30 s song, an undecodable song, a missing opening and a good closing. Mode 7
    // fits the pictures' display times to the music.
    PMyRec kept = addPicture(2 * S, S);
    kept->ImageFileName = goodPath;
    addPicture(2 * S, S)->ImageFileName = gone;
    addClip(4 * S, 25);  // no file to check: kept
    const PMyRec song = addSong(30 * S);
    addSong(50 * S)->ImageFileName = noSong;
    state.Extras.HeaderEnabled = true;
    state.Extras.HeaderFileName = dir.file(QStringLiteral("opening.png"));
    state.Extras.HeaderDuration = 3 * S;
    state.Extras.TrailerEnabled = true;
    state.Extras.TrailerFileName = goodPath;
    dialog.answer = {7, QStringLiteral("Movie.mp4"), 0};  // the pictures lengthened to the music

    // No changes nothing.
    fakes.prompts.queue(Prompts::Answer::No);
    EXPECT_EQ(command().menuStartConverterClick(state).outcome, ExportStart::Outcome::SourcesMissing);
    EXPECT_TRUE(state.Extras.HeaderEnabled);
    EXPECT_EQ(state.pictures, &pictures);
    // After a No, no readable copy exists and pictures still points at the fixture's list.
    EXPECT_FALSE(state.readable);
    EXPECT_FALSE(dialog.shown);

    fakes.prompts.shown.clear();
    fakes.prompts.queue(Prompts::Answer::Yes);

    const ExportStart::Result r = command().menuStartConverterClick(state);
    ASSERT_EQ(r.outcome, ExportStart::Outcome::Ready);
    ASSERT_EQ(fakes.prompts.shown.size(), 1u);
    for (const QString& file : {gone, noSong, state.Extras.HeaderFileName})
        EXPECT_TRUE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(file))) << file.toStdString();
    EXPECT_FALSE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(goodPath)));

    ASSERT_TRUE(dialog.shown);
    // The totals count only the readable picture and clip, 2 + 1 + 4 = 7 s, and the one 30 s song.
    EXPECT_EQ(dialog.shown->ImageTotal, DelphiFormat::format(LangSelectfrmImageTotal, {FormatDuration(1, 7 * S), 1, 1}));
    EXPECT_EQ(dialog.shown->MusicTotal, DelphiFormat::format(LangSelectfrmMusicTotal, {FormatDuration(1, 30 * S), 1}));
    EXPECT_EQ(dialog.shown->MusicCount, 1);
    EXPECT_EQ(r.plan.PicCount, 2);
    EXPECT_EQ(r.plan.MusicCount, 1);
    EXPECT_EQ(r.plan.AudioDuration, 30 * S);
    EXPECT_EQ(r.plan.TimeLength, 30 * S);
    // The song table lists only the readable song, followed by its end marker.
    EXPECT_EQ(table.cell(PicPram::SongFileColumn, 0), song->ImageFileName);
    EXPECT_EQ(table.cell(PicPram::SongFileColumn, 1), PicPram::EndMarker);
    EXPECT_FALSE(state.Extras.HeaderEnabled);
    EXPECT_TRUE(state.Extras.TrailerEnabled);

    // The lists as the user left them, the readable picture with its fitted time.
    EXPECT_EQ(pictures.count(), 3);
    EXPECT_EQ(songs.count(), 2);
    ASSERT_TRUE(state.readable);
    EXPECT_EQ(state.pictures, &state.readable->pictures);
    // Mode 7 stretched the kept picture so that it, its transition and the 4 s clip fill the 30 s,
    // which gives a 25 s display time. That time is written to the list's own record, and the
    // readable copy matches it.
    EXPECT_EQ(kept->PictureDelay + kept->TransitionDelay + 4 * S, 30 * S);
    EXPECT_EQ(kept->PictureDelay, state.readable->pictures.at(0)->PictureDelay);
    // The left-out picture keeps its 2 s.
    EXPECT_EQ(pictures.at(1)->PictureDelay, 2 * S);

    // Nothing left to show.
    pictures.clear();
    songs.clear();
    // A fresh state needs SetUp() again to point it back at the fixture's lists, table and
    // settings.
    state = ExportState{};
    SetUp();
    addPicture(2 * S, S)->ImageFileName = gone;
    addSong(30 * S);
    fakes.prompts.shown.clear();
    dialog.shown.reset();
    recoveries = 0;
    // With only an unreadable picture left, the command stops with one error box naming it, before
    // the dialog and before any recovery copy.
    EXPECT_EQ(command().menuStartConverterClick(state).outcome, ExportStart::Outcome::NothingReadable);
    EXPECT_FALSE(dialog.shown);
    ASSERT_EQ(fakes.prompts.shown.size(), 1u);
    EXPECT_EQ(fakes.prompts.shown[0].icon, Prompts::Icon::Error);
    EXPECT_TRUE(fakes.prompts.shown[0].text.contains(QDir::toNativeSeparators(gone)));
    EXPECT_EQ(recoveries, 0);
}

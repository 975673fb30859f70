/*
 * Tests adding media to a project: dialog filters, extension checks, size and frame-rate parsing,
 * loading the media libraries, reading upright bitmaps, and AddImagesToList and AddSongsToList
 * filling records. The local Project holds the lists, id counters, a template random source driven
 * by a fake clock, and the modified flag. Its target() hands out pointers to these, so each test
 * reads the results straight from its Project. Tests that need real clips or songs use the
 * AddingMedia fixture through media(), writeFile() and folder(), and return early on HasFailure
 * when those cannot be made. Prompts and log lines are captured with FakePrompts and lambdas.
 */
#include "platform/media/MediaLayer.h"
#include "slideshow/project/Language.h"
#include "platform/base/DelphiFormat.h"
#include "slideshow/project/MediaAdding.h"
#include "tests/slideshow/project/AddingFixtures.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testing_support::FakeClock;
using testing_support::FakePrompts;

namespace {

// The lists and counters that adding fills, as the main window holds them.
struct Project {
    MyRecList pictures;
    MyRecList songs;
    ItemIdCounters ids;
    FakeClock clock;
    TemplateRandom random{clock};
    bool modified = false;
    // The target holds pointers into this Project, so the Project must outlive it; the template is
    // fixed at 2.
    AddingTarget target() {
        AddingTarget t;
        t.pictures = &pictures;
        t.songs = &songs;
        t.ids = &ids;
        t.random = &random;
        t.Template = 2;
        t.ProjectModified = &modified;
        return t;
    }
};

// Whether a dialog filter offers name, matching as the file dialog does here
// (case-sensitive wildcards).
bool filterMatches(const QString& filter, const QString& name) {
    // Each parenthesized group is split on spaces into wildcards, and each wildcard must match the
    // whole name. For example, "(*.jpg *.JPG)" offers "a.jpg" but not "a.Jpg".
    const QRegularExpression group(QStringLiteral("\\(([^)]*)\\)"));
    for (auto it = group.globalMatch(filter); it.hasNext();) {
        for (const QString& pattern : it.next().captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
            if (re.match(name).hasMatch()) return true;
        }
    }
    return false;
}

}  // namespace

TEST(MediaAddingFilters, OfferUpperAndLowerCaseExtensionsAndNothingElse) {
    struct Case {
        QString filter;
        const char* name;
        bool offered;
    };
    // Matching is case-sensitive, so every extension must be listed in lower and upper case. The
    // song filter ends with an all-files group, so any name is offered there.
    const Case cases[] = {
        {PictureFilter(), "photo.jpg", true},   {PictureFilter(), "PHOTO.JPG", true},
        {PictureFilter(), "a.jpeg", true},      {PictureFilter(), "b.JPE", true},
        {PictureFilter(), "c.PNG", true},       {PictureFilter(), "d.bmp", true},
        {PictureFilter(), "e.GIF", true},       {PictureFilter(), "clip.mp4", false},
        {ClipFilter(), "clip.MP4", true},       {ClipFilter(), "clip.webm", true},
        {ClipFilter(), "clip.WEBM", true},      {ClipFilter(), "cam.m2ts", true},
        {ClipFilter(), "cam.M2TS", true},       {ClipFilter(), "film.3gp", true},
        {ClipFilter(), "photo.jpg", false},     {ClipFilter(), "notm2ts", false},
        {SongFilter(), "song.mp3", true},       {SongFilter(), "SONG.FLAC", true},
        {SongFilter(), "video.mkv", true},      {SongFilter(), "anything.xyz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filterMatches(c.filter, QString::fromUtf8(c.name)), c.offered) << c.filter.toStdString();
    }
    // The texts come from the language texts and the groups are Qt's ";;".
    EXPECT_TRUE(PictureFilter().startsWith(LangDialogAllSupportedFile + QStringLiteral(" (")));
    // Four ";;" separators mean five groups in the picture filter; two mean three groups in the
    // song filter.
    EXPECT_EQ(PictureFilter().count(QStringLiteral(";;")), 4);
    EXPECT_EQ(SongFilter().count(QStringLiteral(";;")), 2);
    EXPECT_TRUE(SongFilter().endsWith(LangMainAllFiles + QStringLiteral(" (*)")));
}

TEST(MediaAdding, IsImageFileLooksForTheKindInTheExtension) {
    struct Case {
        const char* name;
        bool image;
    };
    // Only the last extension is checked. A known kind anywhere in it counts, as "a.jpgx" shows.
    // "dir.png/a.mp4", a bare "png" and an empty name do not count.
    const Case cases[] = {{"a.jpg", true},       {"a.JPEG", true},  {"a.jpe", true},   {"a.Bmp", true},
                          {"a.gif", true},       {"a.png", true},   {"a.jpgx", true},  {"dir.png/a.mp4", false},
                          {"a.mp4", false},      {"png", false},    {"a.tiff", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsImageFile(QString::fromUtf8(c.name)), c.image);
    }
}

TEST(MediaAdding, SizeTextsGiveWidthAndHeightOfAnyLength) {
    struct Case {
        const char* text;
        int w, h;
    };
    // Text before '*' is the width and text after it is the height. A part that is missing or not
    // a number gives 0, and "1*2*3" gives a height of 0.
    const Case cases[] = {{"1920*1080", 1920, 1080}, {"", 0, 0},          {"4000*3000", 4000, 3000},
                          {"640*48000", 640, 48000},  {"12*123456", 12, 123456}, {"abc*12", 0, 12},
                          {"800*", 800, 0},           {"800", 800, 0},    {"1*2*3", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseSizeText(QString::fromUtf8(c.text)), QSize(c.w, c.h));
    }
}

TEST(MediaAdding, WholeFrameRates) {
    struct Case {
        double rate;
        int whole;
    };
    // In these cases only 29.97 and 23.976 round up; every other fraction is cut down, so 59.94
    // gives 59.
    const Case cases[] = {{29.97, 30}, {29.9, 29}, {30.0, 30}, {23.976, 24}, {23.9, 23},
                          {24.0, 24},  {25.0, 25}, {59.94, 59}, {50.0, 50},  {119.88, 119}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(WholeFrameRate(c.rate), c.whole);
    }
}

TEST(MediaAdding, LoadingTheLibrariesFailsWithMessageAndLogLine) {
    // Both values of the third argument are tried; the order of message and log line is not
    // checked, only that there is exactly one of each.
    for (bool logFirst : {false, true}) {
        SCOPED_TRACE(logFirst);
        // This forces the next library load to fail with the given text. It is cleared right after
        // the call so later uses load normally.
        MediaLayer::setFailureForTesting(QStringLiteral("libavcodec 58 found, 59 expected"));
        FakePrompts prompts;
        QStringList order;
        const bool loaded = LoadMediaLibraries(
            prompts, [&](const QString& line) { order << QStringLiteral("log:") + line; }, logFirst);
        for (const auto& s : prompts.shown) order << QStringLiteral("message:") + s.text;
        MediaLayer::setFailureForTesting(QString());

        EXPECT_FALSE(loaded);
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].text, LangDialogLoadLibErr);
        EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Error);
        EXPECT_EQ(prompts.shown[0].buttons, Prompts::Buttons::Ok);
        ASSERT_EQ(order.size(), 2);
        EXPECT_TRUE(order.contains(QStringLiteral("log:libavcodec 58 found, 59 expected")));
    }
    // A failure is not kept: the next use succeeds.
    FakePrompts prompts;
    // An empty log callback and the two-argument call are accepted.
    EXPECT_TRUE(LoadMediaLibraries(prompts, {}));
    EXPECT_TRUE(prompts.shown.empty());
}

TEST(MediaAdding, GetBitmapTurnsThePictureUprightAndKeepsTheBitmapsFormat) {
    testing_support::TempDir dir;
    // A 40 x 20 JPEG whose EXIF data asks for a quarter turn (orientation 6).
    QImage wide(40, 20, QImage::Format_RGB32);
    wide.fill(QColor(200, 30, 30));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(wide.save(&buffer, "jpeg"));
    }
    // The segment is inserted at offset 2, right after the JPEG start marker, so a reader meets it
    // before the image data.
    jpeg.insert(2, testing_support::hexBytes("FF E1 00 22  45 78 69 66 00 00  49 49 2A 00 08 00 00 00"
                                             "01 00  12 01 03 00 01 00 00 00 06 00 00 00  00 00 00 00"));
    const QString rotated = dir.write(QStringLiteral("rotated.jpg"), jpeg);
    // This checks that Qt itself applies the orientation, so a failure here is not blamed on
    // GetBitmap.
    QImageReader turning(rotated);
    turning.setAutoTransform(true);
    ASSERT_EQ(turning.read().size(), QSize(20, 40)) << "the EXIF orientation is not understood";

    // A 5 x 5 ARGB32 target is resized to the upright 20 x 40 but keeps its own format. A null
    // QImage takes the file's RGB32 instead.
    QImage bitmap(5, 5, QImage::Format_ARGB32);
    ASSERT_TRUE(GetBitmap(bitmap, rotated));
    EXPECT_EQ(bitmap.size(), QSize(20, 40)) << "shown as a viewer shows it";
    EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32);
    // The middle pixel must still be the red fill.
    EXPECT_GT(qRed(bitmap.pixel(10, 20)), 150);

    QImage fresh;
    ASSERT_TRUE(GetBitmap(fresh, rotated));
    EXPECT_EQ(fresh.format(), QImage::Format_RGB32);

    // A file that is no picture leaves the bitmap as it was.
    const QString bad = dir.write(QStringLiteral("bad.png"), QByteArray("not a picture"));
    // An unreadable file and a missing file both return false and leave the earlier 20 x 40 image
    // in place.
    EXPECT_FALSE(GetBitmap(bitmap, bad));
    EXPECT_FALSE(GetBitmap(bitmap, dir.file(QStringLiteral("missing.png"))));
    EXPECT_EQ(bitmap.size(), QSize(20, 40));
}

TEST(MediaAdding, PicturesGetRecordsWithSizesAndNoClipFields) {
    Project p;
    AddingTarget target = p.target();
    const QStringList files{QStringLiteral("/pics/old.jpg"), QStringLiteral("/pics/a.jpg"),
                            QStringLiteral("/pics/b.png")};
    const QStringList sizes{QStringLiteral("1*1"), QStringLiteral("4000*3000"), QString()};
    // The fourth argument, 1, skips the first file, so two records are made. Sizes are read at the
    // same index as the files: a.jpg gets "4000*3000", and b.png with an empty size text gets 0 x
    // 0.
    EXPECT_EQ(AddImagesToList(files, sizes, false, 1, target), 2);

    ASSERT_EQ(p.pictures.count(), 2);
    const PMyRec a = p.pictures.at(0);
    EXPECT_EQ(a->Text, QStringLiteral("a.jpg"));
    EXPECT_EQ(a->ImageFileName, QStringLiteral("/pics/a.jpg"));
    EXPECT_EQ(a->OriginalImageFileName, QStringLiteral("/pics/a.jpg"));
    EXPECT_EQ(a->Id, QStringLiteral("Pictrues1"));
    EXPECT_EQ(a->ImageIndex, 4);
    EXPECT_EQ(a->ImageSizeW, 4000);
    EXPECT_EQ(a->ImageSizeH, 3000);
    EXPECT_FALSE(a->isVideo);
    EXPECT_EQ(p.pictures.at(1)->ImageSizeW, 0);
    EXPECT_EQ(p.pictures.at(1)->ImageSizeH, 0);
    EXPECT_TRUE(p.modified);
}

TEST(MediaAdding, CancelStopsBeforeTheNextFileAndKeepsWhatWasAdded) {
    // On its third advance the progress sets the shared cancel flag. Adding checks the flag before
    // each new file, so three files are added and the rest are left. Only names without their
    // folder reach fileStarted.
    struct CancelAfter : AddingProgress {
        bool* cancel = nullptr;
        int advanced = 0;
        QStringList names;
        void fileStarted(const QString& name) override { names << name; }
        void advance() override {
            if (++advanced == 3) *cancel = true;
        }
    };
    Project p;
    AddingTarget target = p.target();
    QStringList files;
    for (int i = 0; i < 100; ++i) files << QStringLiteral("/p/%1.png").arg(i);
    bool cancel = false;
    CancelAfter progress;
    progress.cancel = &cancel;
    // An empty size list means no file has a size text.
    EXPECT_EQ(AddImagesToList(files, QStringList(), false, 0, target, &progress, &cancel), 3);
    EXPECT_EQ(p.pictures.count(), 3);
    EXPECT_EQ(progress.names, (QStringList{"0.png", "1.png", "2.png"}));
}

class MediaAddingClips : public AddingMedia {};

TEST_F(MediaAddingClips, FrameRatesSoundAndVolumesInAnyNumberFormat) {
    ASSERT_NO_FATAL_FAILURE(requireFfmpeg());
    struct Case {
        const char* clip;
        int rate;
        bool sound;
    };
    const Case cases[] = {{Clip2997, 30, true}, {Clip23976, 24, false}, {Clip5994, 59, true}};
    QStringList files;
    for (const Case& c : cases) files << media(c.clip);
    if (HasFailure()) return;

    // Adding runs once under the default locale and once under a comma-decimal one, so the rates
    // and lengths read from the media must not depend on the decimal mark.
    auto check = [&](const char* where) {
        Project p;
        AddingTarget target = p.target();
        // The third argument, true, makes every file a clip record.
        ASSERT_EQ(AddImagesToList(files, {"160*120", "160*120", "160*120"}, true, 0, target), 3);
        for (int i = 0; i < 3; ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(where) + " " + c.clip);
            const PMyRec r = p.pictures.at(i);
            EXPECT_TRUE(r->isVideo);
            EXPECT_EQ(r->VideoFrameRate, c.rate);
            EXPECT_EQ(bool(r->hasAudio), c.sound);
            EXPECT_EQ(bool(r->keepAudio), c.sound);
            // A clip with sound gets Volume 100 and Volume0 50; a silent one gets 0 for both.
            EXPECT_EQ(r->Volume, c.sound ? 100 : 0);
            EXPECT_EQ(r->Volume0, c.sound ? 50 : 0);
            // PictureDelay is the clip length in microseconds and must be within 0.1 s of one
            // second.
            EXPECT_NEAR(r->PictureDelay, 1000000, 100000);
            EXPECT_EQ(r->TransitionDelay, 0);
            EXPECT_NEAR(r->AspectRatio, 4.0 / 3.0, 0.01);
            EXPECT_EQ(r->ImageSizeW, 160);
            EXPECT_TRUE(r->ImageFormat.isEmpty());
        }
    };
    check("C locale");
    CommaLocale comma;
    if (!comma.available()) std::printf("[ NOTE ] no comma-decimal C locale here; only Qt's default locale is German\n");
    check(comma.available() ? "comma locale" : "German Qt locale");
}

TEST_F(MediaAddingClips, AClipWithoutMediaInformationGetsDefaultsNotThePreviousClipsValues) {
    ASSERT_NO_FATAL_FAILURE(requireFfmpeg());
    const QString good = media(Clip2997);
    if (HasFailure()) return;
    // The garbage file is 4096 identical bytes, and the missing path is never written.
    const QString garbage = writeFile(QStringLiteral("broken.mp4"), QByteArray(4096, '\x5a'));
    const QString missing = QDir(folder()).filePath(QStringLiteral("gone.mp4"));

    Project p;
    AddingTarget target = p.target();
    // All four files are added, including the unreadable ones. Each bad file follows a good one,
    // so it must not inherit that clip's values.
    ASSERT_EQ(AddImagesToList({good, garbage, good, missing}, {}, true, 0, target), 4);
    for (int i : {1, 3}) {
        SCOPED_TRACE(i);
        const PMyRec r = p.pictures.at(i);
        // The defaults are 25 fps, no sound, volumes 0, aspect 1.333 and a delay of 0.
        EXPECT_EQ(r->VideoFrameRate, 25);
        EXPECT_FALSE(r->hasAudio);
        EXPECT_FALSE(r->keepAudio);
        EXPECT_EQ(r->Volume, 0);
        EXPECT_EQ(r->Volume0, 0);
        EXPECT_DOUBLE_EQ(r->AspectRatio, 1.333);
        EXPECT_EQ(r->PictureDelay, 0);
    }
    // The good clip after a failure still reads its own rate and sound.
    EXPECT_EQ(p.pictures.at(2)->VideoFrameRate, 30);
    EXPECT_TRUE(p.pictures.at(2)->hasAudio);
}

TEST_F(MediaAddingClips, AClipWithoutALengthInItsHeadersIsMeasured) {
    ASSERT_NO_FATAL_FAILURE(requireFfmpeg());
    const QString raw = media(ClipRaw);
    if (HasFailure()) return;
    Project p;
    AddingTarget target = p.target();
    ASSERT_EQ(AddImagesToList({raw}, {}, true, 0, target), 1);
    EXPECT_NEAR(p.pictures.at(0)->PictureDelay, 1000000, 40000);
    // A file that cannot be read measures as 0.
    EXPECT_EQ(MeasureClipDuration(writeFile(QStringLiteral("noise.m4v"), QByteArray(2048, '\x33'))), 0);
}

class MediaAddingSongs : public AddingMedia {
protected:
    // Gives the lyrics styles their fonts and an output width; the style strings checked below
    // come from these.
    SongAddingOptions options() {
        SongAddingOptions o;
        o.Lrc.Name = QStringLiteral("Noto Sans");
        o.Ksc.Name = QStringLiteral("Noto Serif");
        o.OutputWidthText = QStringLiteral("1280");
        return o;
    }
    // A copy of the made song under another name in this test's folder.
    QString song(const QString& name) {
        const QString path = QDir(folder()).filePath(name);
        // EXPECT rather than ASSERT lets the caller stop through HasFailure.
        EXPECT_TRUE(QFile::copy(media(SongWav), path));
        return path;
    }
};

TEST_F(MediaAddingSongs, SongIsMeasuredAndGetsTheLyricsFileBesideIt) {
    ASSERT_NO_FATAL_FAILURE(requireFfmpeg());
    const KscStyle ksc = options().Ksc;
    // The style fields are joined by '|' after the given prefix, with the font name from the
    // options first.
    const QString karaoke = KaraokeStyleString(QStringLiteral("2-"), ksc);
    EXPECT_EQ(karaoke, QStringLiteral("2-Noto Serif|40|1|3|255|128|16777215|16777215|0|100|0|16777215|0"));
    EXPECT_EQ(LineStyleString(options().Lrc), QStringLiteral("0-Noto Sans|30|1|0|3|255|128|0|100"));

    struct Case {
        const char* songName;
        QStringList siblings;
        bool autoAdd;
        const char* expectedFile;  // "" for none
        const char* stylePrefix;
    };
    // With AutoAddLRC on, a sibling with the song's base name is picked: .aks before .lrc and .ksc
    // before .lrc, whatever the extension's case. The prefix is 2- for .aks, 1- for .ksc and 0-
    // for .lrc. The base name runs to the last dot, so "a.b.ksc" wins over "a.lrc". With no match,
    // or with AutoAddLRC off, both fields stay empty.
    const Case cases[] = {
        {"both.wav", {"both.lrc", "both.aks"}, true, "both.aks", "2-"},
        {"k.wav", {"k.KSC", "k.lrc"}, true, "k.KSC", "1-"},
        {"line.wav", {"line.Lrc"}, true, "line.Lrc", "0-"},
        {"none.wav", {"other.lrc", "none.txt"}, true, "", ""},
        {"off.wav", {"off.lrc"}, false, "", ""},
        {"a.b.wav", {"a.b.ksc", "a.lrc"}, true, "a.b.ksc", "1-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.songName);
        const QString path = song(QString::fromUtf8(c.songName));
        // Each sibling gets one timed lyric line beside the song copy.
        for (const QString& s : c.siblings) writeFile(s, "[00:01.00]x\n");
        if (HasFailure()) return;
        Project p;
        AddingTarget target = p.target();
        SongAddingOptions o = options();
        o.AutoAddLRC = c.autoAdd;
        FakePrompts prompts;
        // Each case uses a fresh Project, so the Id is "Musics1" every time.
        ASSERT_EQ(AddSongsToList({path}, target, o, prompts, {}), 1);
        EXPECT_TRUE(prompts.shown.empty());
        const PMyRec r = p.songs.at(0);
        EXPECT_EQ(r->Text, QString::fromUtf8(c.songName));
        EXPECT_EQ(r->Id, QStringLiteral("Musics1"));
        EXPECT_EQ(r->ImageIndex, 1);
        // MusicDuration is in microseconds.
        EXPECT_NEAR(r->MusicDuration, 1000000, 50000);
        // The song list shows the part before the bracket as the format.
        EXPECT_EQ(r->MusicFormat, QStringLiteral("pcm_s16le (PCM signed 16-bit little-endian)"));
        EXPECT_EQ(r->LrcFrameWidth, QStringLiteral("1280"));
        if (*c.expectedFile) {
            EXPECT_EQ(r->LrcFileName, QDir(folder()).filePath(QString::fromUtf8(c.expectedFile)));
            EXPECT_TRUE(r->LrcTextProperty.startsWith(QString::fromUtf8(c.stylePrefix)));
            // Only the karaoke case compares the whole style text.
            if (QString::fromUtf8(c.stylePrefix) == QLatin1String("2-")) {
                EXPECT_EQ(r->LrcTextProperty, karaoke);
            }
        } else {
            EXPECT_TRUE(r->LrcFileName.isEmpty());
            EXPECT_TRUE(r->LrcTextProperty.isEmpty());
        }
        EXPECT_TRUE(p.modified);
    }
}

TEST_F(MediaAddingSongs, AFailingSongEndsTheCommandButKeepsTheSongsBeforeIt) {
    ASSERT_NO_FATAL_FAILURE(requireFfmpeg());
    const QString first = song(QStringLiteral("first.wav"));
    // The broken file is 2048 identical bytes; the silent clip has no sound stream.
    const QString broken = writeFile(QStringLiteral("broken.mp3"), QByteArray(2048, '\x11'));
    const QString silent = media(Clip23976);
    const QString last = song(QStringLiteral("last.wav"));
    if (HasFailure()) return;

    struct Case {
        const char* name;
        QString failing;
        QString reason;  // the end of the message
        bool logged;
    };
    // A file that cannot be opened gives the not-media reason and one log line. A clip without
    // sound gives the not-audio reason and no log line.
    const Case cases[] = {
        {"cannot be opened", broken, LangDialogMediaNotMedia, true},
        {"no sound", silent, LangDialogNotAudio, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        AddingTarget target = p.target();
        FakePrompts prompts;
        QStringList log;
        // The first song is added and adding stops at the failing one, so the last is never tried.
        EXPECT_EQ(AddSongsToList({first, c.failing, last}, target, options(), prompts,
                                 [&](const QString& line) { log << line; }),
                  1);
        ASSERT_EQ(p.songs.count(), 1);
        EXPECT_EQ(p.songs.at(0)->Text, QStringLiteral("first.wav"));
        EXPECT_TRUE(p.modified);
        ASSERT_EQ(prompts.shown.size(), 1u);
        const QString& text = prompts.shown[0].text;
        // The song chosen after it is named as not added.
        EXPECT_EQ(text, DelphiFormat::format(LangDialogSongUnreadable,
                                             {QStringLiteral("\n\n") + c.failing + QStringLiteral("\n\n"), c.reason}) +
                            QStringLiteral("\n\n") +
                            DelphiFormat::format(LangDialogSongsNotAdded, {QStringLiteral("\n\nlast.wav")}));
        EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Error);
        EXPECT_EQ(log.size(), c.logged ? 1 : 0);
        if (c.logged) {
            // FFmpeg's words go to the log with the file, not to the user.
            EXPECT_TRUE(log[0].startsWith(c.failing + QStringLiteral(": "))) << log[0].toStdString();
            // The log line must hold more than the path and its ": ".
            EXPECT_GT(log[0].size(), c.failing.size() + 2);
            EXPECT_FALSE(text.contains(log[0].mid(c.failing.size() + 2)));
        }
    }

    // Failing at once adds nothing and leaves the project as it was.
    Project p;
    AddingTarget target = p.target();
    FakePrompts prompts;
    // When the first song fails, nothing is added and the project stays unmodified.
    EXPECT_EQ(AddSongsToList({broken, first}, target, options(), prompts, {}), 0);
    EXPECT_FALSE(p.modified);
}

TEST_F(MediaAddingSongs, MediaInfoOfAMissingSongKeepsTheDuration) {
    ASSERT_NO_FATAL_FAILURE(requireFfmpeg());
    int64_t duration = 77;
    // A missing file leaves the duration as it was (77). An unreadable file sets it to 0, and a
    // real song sets about one second in microseconds.
    GetMediaInfo(QDir(folder()).filePath(QStringLiteral("missing.wav")), duration);
    EXPECT_EQ(duration, 77);
    GetMediaInfo(writeFile(QStringLiteral("junk.wav"), QByteArray(100, '\x01')), duration);
    EXPECT_EQ(duration, 0);
    GetMediaInfo(media(SongWav), duration);
    EXPECT_NEAR(duration, 1000000, 50000);
}

/*
 * Tests saving and loading slideshow item lists: AutoSaveLastImageAudio writes records as INI
 * sections, one numbered section per item plus project sections, and AutoLoadLastImage reads them
 * back through an ItemListLoadContext holding Id counters, prompts, installed fonts, the project
 * to fill and hooks for cancelling and re-rendering edits. Save mode 0 stores media paths as
 * given. Mode 1 copies media beside the list and stores names that loading, given mode 1, resolves
 * against the list's folder. The fixture wires one context to fakes before each test, and most
 * tests save, load and compare fields, prompts and result counters.
 */
#include <gtest/gtest.h>

#include "platform/base/IniFile.h"
#include "platform/base/LegacyCodePage.h"
#include "platform/storage/CompoundFile.h"
#include "slideshow/project/AddedItems.h"
#include "slideshow/project/ItemListFile.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using testing_support::FakeFonts;
using testing_support::FakePrompts;
using testing_support::TempDir;

namespace {

// Every field of the record but the Id and kind, which reading gives anew.
void expectSameFields(const TMyRec& a, const TMyRec& b) {
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_EQ(a.ImageIndex, b.ImageIndex);
    EXPECT_EQ(a.OriginalImageFileName, b.OriginalImageFileName);
    EXPECT_EQ(a.PictureDelay, b.PictureDelay);
    EXPECT_EQ(a.TransitionDelay, b.TransitionDelay);
    EXPECT_EQ(a.TransitionID, b.TransitionID);
    EXPECT_EQ(a.PushPullLen, b.PushPullLen);
    EXPECT_EQ(a.LenDirection, b.LenDirection);
    // Flags go through bool() so that only set versus unset is compared, whatever nonzero value a
    // flag holds.
    EXPECT_EQ(bool(a.isVideo), bool(b.isVideo));
    EXPECT_EQ(bool(a.hasAudio), bool(b.hasAudio));
    EXPECT_EQ(bool(a.keepAudio), bool(b.keepAudio));
    EXPECT_EQ(a.VideoFrameRate, b.VideoFrameRate);
    EXPECT_EQ(a.Volume, b.Volume);
    EXPECT_EQ(a.Volume0, b.Volume0);
    EXPECT_NEAR(a.AspectRatio, b.AspectRatio, 1e-12);  // 15 significant digits in the file
    EXPECT_EQ(a.LrcFrameWidth, b.LrcFrameWidth);
    EXPECT_EQ(bool(a.AudioPaused), bool(b.AudioPaused));
    EXPECT_EQ(a.ImageSizeW, b.ImageSizeW);
    EXPECT_EQ(a.ImageSizeH, b.ImageSizeH);
    EXPECT_EQ(a.MusicDuration, b.MusicDuration);
    EXPECT_EQ(a.ImageFormat, b.ImageFormat);
    EXPECT_EQ(a.MusicFormat, b.MusicFormat);
    EXPECT_EQ(a.LrcFileName, b.LrcFileName);
    EXPECT_EQ(a.LrcDelayTime, b.LrcDelayTime);
    EXPECT_EQ(a.LrcTextProperty, b.LrcTextProperty);
    EXPECT_EQ(bool(a.hasAddText), bool(b.hasAddText));
    EXPECT_EQ(a.AddTexts, b.AddTexts);
    EXPECT_EQ(a.AddImages, b.AddImages);
    EXPECT_EQ(bool(a.hasAddImage), bool(b.hasAddImage));
    EXPECT_EQ(a.AddEdgeImage, b.AddEdgeImage);
    EXPECT_EQ(bool(a.EnableEdge), bool(b.EnableEdge));
    EXPECT_EQ(bool(a.FlipHorizontal), bool(b.FlipHorizontal));
    EXPECT_EQ(bool(a.FlipVertical), bool(b.FlipVertical));
    EXPECT_EQ(a.Rotate, b.Rotate);
    EXPECT_EQ(bool(a.beEdited), bool(b.beEdited));
}

// A record as the adding code leaves it, with the values of a fresh picture.
TMyRec freshPicture(const QString& path) {
    // Delays are in microseconds: 3000000 is three seconds of picture and 1000000 one second of
    // transition. With transition 1 and volume 100 these are values the defaults test finds left
    // out of the written section and restored on reading; Volume0 50 and the 16:9 ratio also come
    // back with no key written.
    TMyRec r;
    r.Text = QFileInfo(path).fileName();
    r.ImageIndex = 4;
    r.Id = QStringLiteral("Pictrues1");
    r.OriginalImageFileName = r.ImageFileName = path;
    r.PictureDelay = 3000000;
    r.TransitionDelay = 1000000;
    r.TransitionID = 1;
    r.Volume = 100;
    r.Volume0 = 50;
    r.AspectRatio = 16.0 / 9.0;
    r.ImageSizeW = 640;
    r.ImageSizeH = 480;
    return r;
}

// Builds one load context over fakes so that loading has Id counters, prompts, fonts and a project
// to fill without any real user interface.
class ItemListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A hand-written list without a byte-order mark is read through this system code page, as
        // the Shift-JIS test needs.
        LegacyCodePage::setSystem(LegacyCodePage::Japanese);
        // Tahoma is what the loader puts in for a font that is missing, and the CJK font keeps the
        // round-trip text's font from being replaced.
        fonts.installed = {QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK JP")};
        context.ids = &ids;
        context.prompts = &prompts;
        context.fonts = &fonts;
        context.project = &project;
        // Picture records store no lyrics frame width, so loading gives them this value; the tests
        // expect "1280" back on pictures.
        context.outputFrameWidth = QStringLiteral("1280");
    }

    // Writes a medium under the temporary folder, creating subfolders named in the path, and
    // returns its full path.
    QString media(const QString& name, const QByteArray& bytes = "media") { return dir.write(name, bytes); }

    TempDir dir;
    FakeFonts fonts;
    FakePrompts prompts;
    ItemIdCounters ids;
    ItemListProject project;
    ItemListLoadContext context;
};

TEST_F(ItemListFileTest, EveryFieldAndTheProjectSurviveARoundTrip) {
    // The name holds characters that mean something in INI lines (brackets, '=' and ';') and the
    // '&' used inside item strings, plus Japanese, so the stored path must come back unchanged.
    const QString photo = media(QStringLiteral("写真/夏の海 [1] = ;a&b.jpg"));
    const QString clip = media(QStringLiteral("動画/クリップ.mp4"));
    const QString lrc = media(QStringLiteral("歌詞.lrc"));
    const QString edge = media(QStringLiteral("枠.png"));

    TMyRec pic = freshPicture(photo);
    pic.Text = QStringLiteral(" text = with [brackets]; 日本語 😀 |%| ");
    pic.Text = pic.Text.trimmed();  // values lose surrounding blanks in INI files
    pic.ImageFileName = QStringLiteral("/edited/Pictrues1.jpg");
    pic.PictureDelay = 4500000;
    pic.TransitionDelay = 1250000;
    pic.TransitionID = 176;
    pic.PushPullLen = 3;
    pic.LenDirection = 8;
    pic.AddEdgeImage = edge;
    pic.EnableEdge = true;
    pic.FlipHorizontal = true;
    pic.FlipVertical = true;
    pic.Rotate = 270;
    pic.beEdited = true;
    pic.hasAddText = true;
    pic.AddTexts = QStringLiteral("|%|1&こんにちは = [x]|&|10&20&Noto Sans CJK JP&40&3&16777215&12810270&1&0&100");
    pic.hasAddImage = true;
    pic.AddImages = QStringLiteral("|%|1&") + edge + QStringLiteral("|&|10&10&100&100&100");
    pic.ImageFormat = QStringLiteral("JPEG");
    pic.AudioPaused = true;

    TMyRec vid = freshPicture(clip);
    vid.isVideo = true;
    vid.hasAudio = true;
    vid.keepAudio = true;
    vid.VideoFrameRate = 30;
    vid.Volume = 80;
    vid.Volume0 = 20;
    vid.AspectRatio = 4.0 / 3.0;
    // 2147483647 is the largest 32-bit signed value; it checks that a picture time is not cut down
    // on the way through the file.
    vid.PictureDelay = 2147483647;

    TMyRec song;
    song.ValueType = vtButton;
    song.Text = QStringLiteral("歌.mp3");
    song.ImageIndex = 1;
    song.Id = QStringLiteral("Musics7");
    song.OriginalImageFileName = song.ImageFileName = lrc;  // any existing file
    song.MusicDuration = 215000000;
    song.MusicFormat = QStringLiteral("mp3");
    song.LrcFileName = lrc;
    // A negative lyrics delay of -1.5 seconds must keep its sign.
    song.LrcDelayTime = -1500000;
    song.LrcTextProperty = QStringLiteral("MS 明朝&30&1&0&3&0&255&128&0&100&16777215");
    song.LrcFrameWidth = QStringLiteral("1920");
    song.PictureDelay = 3000000;
    song.TransitionDelay = 1000000;
    song.TransitionID = 1;
    song.Volume = 100;
    song.Volume0 = 50;
    song.AspectRatio = 16.0 / 9.0;

    ItemListProject saved;
    // Header and Trailer are set in field order; the 7000000 of the header comes back below as a
    // HeaderMusicShift of -7000000.
    saved.Header = {true, 0, photo, pic.AddTexts, pic.AddImages, edge, true, 7000000, true, true, 1.778, 25};
    saved.Trailer = {true, 1, clip, {}, {}, {}, false, 4000000, false, false, 2.35, 50};
    saved.FrameImageFileName = edge;
    saved.FrameImageEnabled = true;
    saved.BackgroundFileName = photo;
    saved.BackgroundEnabled = true;
    saved.TextLogoEnabled = true;
    saved.TextLogoStr = QStringLiteral("|%|1&©2026|&|5&5&Tahoma&20&0&255&255&0&0&50");
    saved.ImageLogoEnabled = true;
    saved.ImageLogoStr = QStringLiteral("|%|1&") + edge + QStringLiteral("|&|1&1&10&10");
    saved.ProfileIndex = 3;
    saved.Profile = QStringLiteral("MP4 (H.264)|-vcodec libx264 -s 1280*720");

    ItemListSaveOptions options;
    options.project = &saved;
    const QString picFile = dir.file(QStringLiteral("lists/image.lif"));
    const QString songFile = dir.file(QStringLiteral("lists/music.lif"));
    // Both lists share the options and so the project, but only the picture list writes it, as the
    // song file's missing Options section and r2.projectRead show.
    ASSERT_TRUE(AutoSaveLastImageAudio(QList<TMyRec>{pic, vid}, ItemListKind::Pictures, picFile, options).written);
    ASSERT_TRUE(AutoSaveLastImageAudio(QList<TMyRec>{song}, ItemListKind::Songs, songFile, options).written);

    // New files are UTF-16LE so that no character of a path is lost.
    EXPECT_TRUE(dir.read(QStringLiteral("lists/image.lif")).startsWith("\xFF\xFE"));
    EXPECT_FALSE(IniFile(songFile).hasSection(QStringLiteral("Options")));

    MyRecList pictures, songs;
    const ItemListLoadResult r1 = AutoLoadLastImage(pictures, picFile, 0, context);
    const ItemListLoadResult r2 = AutoLoadLastImage(songs, songFile, 0, context);
    EXPECT_EQ(r1.added, 2);
    EXPECT_EQ(r2.added, 1);
    // Any prompt here means something was missing or replaced, so its texts are printed if the
    // check fails.
    EXPECT_TRUE(prompts.shown.empty()) << prompts.texts().join(u'\n').toStdString();
    EXPECT_TRUE(r1.projectRead);
    EXPECT_FALSE(r2.projectRead);
    // thumbnailFiles holds the media of the loaded pictures in list order.
    EXPECT_EQ(r1.thumbnailFiles, (QStringList{photo, clip}));
    ASSERT_EQ(pictures.count(), 2);
    ASSERT_EQ(songs.count(), 1);

    TMyRec expectPic = pic;
    expectPic.LrcFrameWidth = QStringLiteral("1280");  // a picture has none stored
    {
        SCOPED_TRACE("picture");
        expectSameFields(*pictures.at(0), expectPic);
    }
    TMyRec expectVid = vid;
    expectVid.LrcFrameWidth = QStringLiteral("1280");
    {
        SCOPED_TRACE("clip");
        expectSameFields(*pictures.at(1), expectVid);
    }
    {
        SCOPED_TRACE("song");
        expectSameFields(*songs.at(0), song);
    }
    // Restored items get new Ids and show their media, not a stale edit result.
    EXPECT_EQ(pictures.at(0)->Id, QStringLiteral("Pictrues1"));
    EXPECT_EQ(pictures.at(1)->Id, QStringLiteral("Pictrues2"));
    EXPECT_EQ(songs.at(0)->Id, QStringLiteral("Musics1"));
    EXPECT_EQ(pictures.at(0)->ImageFileName, photo);
    EXPECT_EQ(pictures.at(0)->ValueType, vtNone);
    EXPECT_EQ(songs.at(0)->ValueType, vtButton);
    // The loader filled the fixture's project through context.project, and it must equal the saved
    // settings field by field.
    EXPECT_EQ(project, saved);
    EXPECT_EQ(project.HeaderMusicShift(), -7000000);
}

TEST_F(ItemListFileTest, DefaultsAreLeftOutAndOldOrDamagedNumbersReadBounded) {
    const QString photo = media(QStringLiteral("a.jpg"));
    const QString file = dir.file(QStringLiteral("d.lif"));
    // freshPicture holds only default values, so the written section shows which keys the writer
    // drops.
    ASSERT_TRUE(AutoSaveLastImageAudio(QList<TMyRec>{freshPicture(photo)}, ItemListKind::Pictures, file).written);
    const IniFile written(file);
    // Keys 7, 8, 9 and 51 hold picture delay, transition delay, transition and volume, as the
    // cases below show; all eight keys listed must be absent for default values.
    for (const char* k : {"7", "8", "9", "12", "51", "52", "53", "54"}) {
        EXPECT_FALSE(written.hasKey(QStringLiteral("0"), QString::fromLatin1(k))) << k;
    }
    // Key 3 holds the Id and key 5 the medium; these and keys 6, 10 and 11 are written even when
    // their values are defaults.
    for (const char* k : {"3", "5", "6", "10", "11"}) {
        EXPECT_TRUE(written.hasKey(QStringLiteral("0"), QString::fromLatin1(k))) << k;
    }

    struct Case {
        const char* name;
        QString keys;  // lines after "3=Pictrues1" and "5=<photo>"
        int64_t picture, transition;
        int32_t id, rotate, motion, direction, volume;
    };
    // Without key 56 a time like 7=3 reads as seconds, giving 3000000, and fractions are cut: 2.9
    // gives 2000000 and 0.5 gives 0. A time of 1e30 is held at 2^53 and -5e9 at 0, while
    // 2400000000 is taken as microseconds already. With 56=1, 7=0 stays 0 and the absent key 8
    // gives the default 1000000. Transition 0 and 999 read as 1, rotation 45 as 0, motion 200 as
    // 3, direction -3 as 0 and volume 99999999 as 1000.
    const Case cases[] = {
        {"defaults", "", 3000000, 1000000, 1, 0, 0, 0, 100},
        {"seconds of older files", "7=3\n8=1\n", 3000000, 1000000, 1, 0, 0, 0, 100},
        {"fractional seconds truncated", "7=2.9\n8=0.5\n", 2000000, 0, 1, 0, 0, 0, 100},
        {"transition 0 is 1", "9=0\n", 3000000, 1000000, 1, 0, 0, 0, 100},
        {"unknown transition", "9=999\n", 3000000, 1000000, 1, 0, 0, 0, 100},
        {"huge times", "7=1e30\n8=-5e9\n", int64_t(1) << 53, 0, 1, 0, 0, 0, 100},
        {"wide times of this writer", "7=2400000000\n8=3000000000\n", 2400000000, 3000000000, 1, 0, 0, 0, 100},
        {"zero in seconds of older files", "7=0\n8=2\n", 0, 2000000, 1, 0, 0, 0, 100},
        {"short times marked as microseconds", "7=0\n56=1\n", 0, 1000000, 1, 0, 0, 0, 100},
        {"bad rotation and motion", "38=45\n45=200\n46=-3\n", 3000000, 1000000, 1, 0, 3, 0, 100},
        {"kept values", "9=42\n38=180\n45=2\n46=5\n51=0\n", 3000000, 1000000, 42, 180, 2, 5, 0},
        {"volume bounded", "51=99999999\n", 3000000, 1000000, 1, 0, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same case.lif: one item section with an Id and an existing
        // medium, followed by the case's keys.
        const QString text = QStringLiteral("[0]\n3=Pictrues1\n5=") + photo + u'\n' + c.keys;
        const QString path = dir.write(QStringLiteral("case.lif"), text.toUtf8().prepend("\xEF\xBB\xBF"));
        MyRecList list;
        AutoLoadLastImage(list, path, 0, context);
        ASSERT_EQ(list.count(), 1);
        const TMyRec& r = *list.at(0);
        EXPECT_EQ(r.PictureDelay, c.picture);
        EXPECT_EQ(r.TransitionDelay, c.transition);
        EXPECT_EQ(r.TransitionID, c.id);
        EXPECT_EQ(r.Rotate, c.rotate);
        EXPECT_EQ(r.PushPullLen, c.motion);
        EXPECT_EQ(r.LenDirection, c.direction);
        EXPECT_EQ(r.Volume, c.volume);
        // Volume0 and AspectRatio have no key in any case and read as 50 and 16:9 each time.
        EXPECT_EQ(r.Volume0, 50);
        EXPECT_DOUBLE_EQ(r.AspectRatio, 16.0 / 9.0);
    }
}

TEST_F(ItemListFileTest, AHandWrittenShiftJisFileReadsRight) {
    const QString photo = media(QStringLiteral("日本/桜.jpg"));
    // Key 1 is the item text and key 40 the added texts, whose font field names a font the fake
    // list does not hold.
    const QString text = QStringLiteral("[0]\r\n1=桜.jpg\r\n3=Pictrues9\r\n5=") + photo +
                         QStringLiteral("\r\n6=x\r\n40=|%|1&春の歌|&|1&2&ＭＳ ゴシック&40&3&1&2&1&0\r\n");
    const QByteArray bytes = LegacyCodePage::encode(text, LegacyCodePage::Japanese);
    // Guards that the Japanese encoding really differs from UTF-8, so the test passes only if the
    // reader decodes Shift-JIS.
    ASSERT_NE(bytes, text.toUtf8());
    const QString path = dir.write(QStringLiteral("sjis.lif"), bytes);

    MyRecList list;
    const ItemListLoadResult result = AutoLoadLastImage(list, path, 0, context);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0)->Text, QStringLiteral("桜.jpg"));
    EXPECT_EQ(list.at(0)->OriginalImageFileName, photo);
    // The font is not installed: replaced, and the user is told once.
    EXPECT_EQ(list.at(0)->AddTexts, QStringLiteral("|%|1&春の歌|&|1&2&Tahoma&40&3&1&2&1&0"));
    EXPECT_TRUE(result.fontsReplaced);
    // A single warning prompt covers the replaced font.
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Warning);
}

TEST_F(ItemListFileTest, MissingMediaAreSkippedWithAMessageAndTheRestIsRead) {
    const QString a = media(QStringLiteral("a.jpg"));
    const QString c = media(QStringLiteral("c.jpg"));
    const QString gone = dir.file(QStringLiteral("gone.jpg"));
    // Item 1 names gone.jpg, which does not exist, and item 0 names a lyrics file under key 15
    // that does not exist either.
    const QString text = QStringLiteral("[0]\n3=Pictrues1\n5=%1\n15=%4\n[1]\n3=Pictrues2\n5=%2\n[2]\n3=Pictrues3\n5=%3\n")
                             .arg(a, gone, c, dir.file(QStringLiteral("none.lrc")));
    MyRecList list;
    const ItemListLoadResult result =
        AutoLoadLastImage(list, dir.write(QStringLiteral("m.lif"), text.toUtf8()), 0, context);
    // Only the two items whose media exist are kept, in their file order.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0)->OriginalImageFileName, a);
    EXPECT_EQ(list.at(1)->OriginalImageFileName, c);
    EXPECT_TRUE(list.at(0)->LrcFileName.isEmpty());  // the lyrics file is gone too
    // Only the missing medium is listed; the missing lyrics file is cleared from item 0 without
    // being listed.
    EXPECT_EQ(result.missingFiles, QStringList{gone});
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].icon, Prompts::Icon::Error);
    EXPECT_TRUE(prompts.shown[0].text.contains(gone));

    // Project sections after items that were all missing are ignored.
    prompts.shown.clear();
    const QString onlyMissing = QStringLiteral("[0]\n3=Pictrues1\n5=%1\n[Options]\n0=2\n1=x\n").arg(gone);
    MyRecList empty;
    const ItemListLoadResult r2 =
        AutoLoadLastImage(empty, dir.write(QStringLiteral("n.lif"), onlyMissing.toUtf8()), 0, context);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_FALSE(r2.projectRead);
    // ProfileIndex keeps its default 0, so nothing from the Options section after the missing item
    // was applied.
    EXPECT_EQ(project.ProfileIndex, 0);

    // A list file that does not exist adds nothing and says nothing.
    prompts.shown.clear();
    EXPECT_EQ(AutoLoadLastImage(empty, dir.file(QStringLiteral("absent.lif")), 0, context).added, 0);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(ItemListFileTest, CompleteDocumentCopiesMediaAndReadsThemFromAnotherFolder) {
    const QString first = media(QStringLiteral("one/photo.jpg"), "first");
    const QString second = media(QStringLiteral("two/photo.jpg"), "second");
    const QString longName =
        media(QStringLiteral("three/a very long picture name that does not fit.png"), "third");
    const QString lrc = media(QStringLiteral("one/song.lrc"), "[00:01.00]la");

    TMyRec a = freshPicture(first);
    a.LrcFileName = lrc;
    a.AddImages = QStringLiteral("|%|1&") + longName + QStringLiteral("|&|1&2&50&50|%|0&") + first +
                  QStringLiteral("|&|3&4&10&10&80");
    TMyRec b = freshPicture(second);
    TMyRec c = freshPicture(first);  // the same file again
    ItemListProject saved;
    saved.Header.FileName = second;
    saved.Header.EdgeImage = QStringLiteral("/kept/as/is.png");
    saved.BackgroundFileName = longName;

    ItemListSaveOptions options;
    // SaveMode 1 writes the complete document, with media copied into the list's folder.
    options.SaveMode = 1;
    options.project = &saved;
    const QString packed = dir.file(QStringLiteral("pack/image.lif"));
    const ItemListSaveResult saveResult =
        AutoSaveLastImageAudio(QList<TMyRec>{a, b, c}, ItemListKind::Pictures, packed, options);
    ASSERT_TRUE(saveResult.written);
    EXPECT_TRUE(saveResult.problems.isEmpty());

    const QStringList stored = QDir(dir.file(QStringLiteral("pack"))).entryList(QDir::Files, QDir::Name);
    // Both photo.jpg files land in one folder: the first keeps its name, the second, with other
    // bytes, becomes photo_1.jpg, and the third item, the same file as the first, reuses photo.jpg
    // instead of making a third copy. The long name is shortened, and every stored name stays
    // within 31 characters.
    EXPECT_EQ(stored, (QStringList{QStringLiteral("a very long picture nam.png"), QStringLiteral("image.lif"),
                                   QStringLiteral("photo.jpg"), QStringLiteral("photo_1.jpg"),
                                   QStringLiteral("song.lrc")}));
    for (const QString& name : stored) EXPECT_LE(name.size(), 31) << name.toStdString();
    const IniFile ini(packed);
    // Sections now hold bare names: item 1 points at the renamed second photo, items 0 and 2 share
    // photo.jpg.
    EXPECT_EQ(ini.readString(QStringLiteral("1"), QStringLiteral("5")), QStringLiteral("photo_1.jpg"));
    EXPECT_EQ(ini.readString(QStringLiteral("2"), QStringLiteral("5")), QStringLiteral("photo.jpg"));
    EXPECT_EQ(ini.readString(QStringLiteral("0"), QStringLiteral("6")), QStringLiteral("|Z:|"));
    // The header's medium is the second photo and so uses the same renamed copy.
    EXPECT_EQ(ini.readString(QStringLiteral("Header"), QStringLiteral("2")), QStringLiteral("photo_1.jpg"));

    // Moved elsewhere, the document finds everything in its own folder.
    const QString moved = dir.file(QStringLiteral("moved"));
    // Renaming the folder makes any absolute path into it wrong, so loading must go by names
    // relative to the list.
    ASSERT_TRUE(QDir().rename(dir.file(QStringLiteral("pack")), moved));
    MyRecList list;
    const ItemListLoadResult result =
        AutoLoadLastImage(list, QDir(moved).filePath(QStringLiteral("image.lif")), 1, context);
    ASSERT_EQ(list.count(), 3);
    EXPECT_TRUE(result.missingFiles.isEmpty());
    const QString in = moved + u'/';
    EXPECT_EQ(list.at(0)->OriginalImageFileName, in + QStringLiteral("photo.jpg"));
    EXPECT_EQ(list.at(1)->OriginalImageFileName, in + QStringLiteral("photo_1.jpg"));
    EXPECT_EQ(list.at(0)->LrcFileName, in + QStringLiteral("song.lrc"));
    EXPECT_EQ(list.at(0)->AddImages, QStringLiteral("|%|1&") + in + QStringLiteral("a very long picture nam.png") +
                                         QStringLiteral("|&|1&2&50&50|%|0&") + in +
                                         QStringLiteral("photo.jpg|&|3&4&10&10&80"));
    // Reads the copy to prove photo_1.jpg holds the second photo's bytes, not the first's.
    QFile f(list.at(1)->OriginalImageFileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    EXPECT_EQ(project.Header.FileName, in + QStringLiteral("photo_1.jpg"));
    // A path whose file does not exist is neither copied nor rewritten.
    EXPECT_EQ(project.Header.EdgeImage, QStringLiteral("/kept/as/is.png"));
    EXPECT_EQ(project.BackgroundFileName, in + QStringLiteral("a very long picture nam.png"));
}

TEST_F(ItemListFileTest, ImageNamesHoldingMarksSurviveBothListForms) {
    const QString photo = media(QStringLiteral("photo.jpg"));
    // The names hold "|%|" and "|&|", the marks that start an entry and open its fields in an
    // added-image string, so they must not split the entry when read back.
    const QString marked = media(QStringLiteral("logo|%|1&x.png"), "logo");
    const QString second = media(QStringLiteral("b|&|.png"), "b");
    TMyRec pic = freshPicture(photo);
    // The first image is enabled with alpha 80; the second is disabled and gives only its path.
    pic.AddImages = AddedItems::composeImages({{true, marked, 1, 2, 50, 50, 80, true}, {false, second}});
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ItemListSaveOptions options;
        options.SaveMode = mode;
        const QString file = dir.file(QStringLiteral("mode%1/image.lif").arg(mode));
        ASSERT_TRUE(AutoSaveLastImageAudio(QList<TMyRec>{pic}, ItemListKind::Pictures, file, options).written);
        MyRecList list;
        AutoLoadLastImage(list, file, mode, context);
        ASSERT_EQ(list.count(), 1);
        const QList<AddedItems::AddedImage> images = AddedItems::dialogImages(list.at(0)->AddImages);
        ASSERT_EQ(images.size(), 2);
        // A document keeps copies beside itself, under the same names.
        const QString folder = mode == 0 ? dir.path() : dir.file(QStringLiteral("mode1"));
        EXPECT_EQ(images[0].path, QDir(folder).filePath(QStringLiteral("logo|%|1&x.png")));
        EXPECT_EQ(images[1].path, QDir(folder).filePath(QStringLiteral("b|&|.png")));
        EXPECT_EQ(images[0].alpha, 80);
        EXPECT_FALSE(images[1].enabled);
    }
}

TEST_F(ItemListFileTest, StoredNamesMayNotLeaveTheirFolder) {
    const QString outside = media(QStringLiteral("secret.jpg"));
    const QString inside = media(QStringLiteral("doc/ok.jpg"));
    // Item 0 climbs out with ../, item 1 is an absolute path to an existing file outside the
    // document's folder, and item 2 is valid but its lyrics (key 15) and added image (key 41)
    // climb out.
    const QString text = QStringLiteral(
        "[0]\n3=Pictrues1\n5=../secret.jpg\n[1]\n3=Pictrues2\n5=%1\n[2]\n3=Pictrues3\n5=ok.jpg\n15=../secret.jpg\n"
        "41=|%|1&|Z:|../secret.jpg|&|1&1&1&1\n")
                             .arg(outside);
    MyRecList list;
    const ItemListLoadResult result =
        AutoLoadLastImage(list, dir.write(QStringLiteral("doc/image.lif"), text.toUtf8()), 1, context);
    // Read as a complete document, only names inside the list's folder are taken: ok.jpg loads,
    // its escaping lyrics path is cleared and the added image keeps its entry with an empty path.
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0)->OriginalImageFileName, inside);
    EXPECT_TRUE(list.at(0)->LrcFileName.isEmpty());
    EXPECT_EQ(list.at(0)->AddImages, QStringLiteral("|%|1&|&|1&1&1&1"));
    // Two missing files are reported although secret.jpg exists.
    EXPECT_EQ(result.missingFiles.size(), 2);
}

TEST(ItemListFiles, EqualityAndUniqueNames) {
    TempDir dir;
    const QString a = dir.write(QStringLiteral("a.bin"), "same bytes");
    const QString b = dir.write(QStringLiteral("b.bin"), "same bytes");
    const QString c = dir.write(QStringLiteral("c.bin"), "same byteX");
    const QString e1 = dir.write(QStringLiteral("e1"), QByteArray());
    const QString e2 = dir.write(QStringLiteral("e2"), QByteArray());
    struct Case {
        QString x, y;
        int block;
        bool equal;
    };
    // Block sizes 0 and 3 give the same answers; c.bin differs from a.bin only in its last byte; a
    // missing file compares unequal; two empty files compare equal.
    const Case cases[] = {
        {a, b, 0, true}, {a, b, 3, true}, {a, c, 3, false}, {a, c, 0, false},
        {a, dir.file(QStringLiteral("missing")), 0, false}, {e1, e2, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE((k.x + u' ' + k.y + u' ' + QString::number(k.block)).toStdString());
        EXPECT_EQ(FilesEqual(k.x, k.y, k.block), k.equal);
    }

    // The double extension shows that the number goes before the last extension only.
    const QString target = dir.file(QStringLiteral("x.jpg.jpg"));
    EXPECT_EQ(UniqueTargetName(a, target), target);  // free
    dir.write(QStringLiteral("x.jpg.jpg"), "other");
    // x.jpg.jpg is taken by other bytes, so _1 is added before the final .jpg.
    EXPECT_EQ(UniqueTargetName(a, target), dir.file(QStringLiteral("x.jpg_1.jpg")));
    dir.write(QStringLiteral("x.jpg_1.jpg"), "other too");
    EXPECT_EQ(UniqueTargetName(a, target), dir.file(QStringLiteral("x.jpg_2.jpg")));
    // This file has the same bytes as a.bin, so the next call can use it instead of a new name.
    dir.write(QStringLiteral("x.jpg_2.jpg"), "same bytes");
    EXPECT_EQ(UniqueTargetName(a, target), dir.file(QStringLiteral("x.jpg_2.jpg")));  // reused copy

    bool replaced = false;
    FakeFonts fonts;
    fonts.installed = {QStringLiteral("Noto Sans CJK JP")};
    // Entries start with "|%|" and the font is the third field after "|&|"; the last entry has no
    // "|&|" part and so no font.
    const QString texts = QStringLiteral("|%|1&a|&|1&2&Noto Sans&9|%|0&b|&|3&4&Missing Font&9|%|1&c");
    // Missing Font becomes Tahoma, while Noto Sans is left as it is with only Noto Sans CJK JP
    // installed.
    EXPECT_EQ(ReplaceMissingFonts(texts, &fonts, replaced),
              QStringLiteral("|%|1&a|&|1&2&Noto Sans&9|%|0&b|&|3&4&Tahoma&9|%|1&c"));
    EXPECT_TRUE(replaced);
}

TEST_F(ItemListFileTest, EmptyListsKeepTheOldFile) {
    const QString file = dir.write(QStringLiteral("keep.lif"), "old");
    // Saving an empty list reports success but writes nothing, so the previous list stays.
    EXPECT_TRUE(AutoSaveLastImageAudio(QList<TMyRec>{}, ItemListKind::Pictures, file).ok);
    EXPECT_EQ(dir.read(QStringLiteral("keep.lif")), QByteArray("old"));
}

TEST_F(ItemListFileTest, AnyTextAndAnyFileNameReadsBackAsWritten) {
    struct Case {
        const char* name;
        QString fileName;  // of the medium
        QString text;      // put in every free-text field
    };
    // A string of one NUL character, which would end a C string early.
    const QString nul(QChar(0));
    // Each case holds characters that INI lines, line reading or file names treat specially: tab,
    // CR and LF, surrounding blanks, percent escapes and the "|~|" mark, NUL and other controls, a
    // leading dot and section or comment syntax.
    const Case cases[] = {
        {"plain", QStringLiteral("plain.jpg"), QStringLiteral("just text")},
        {"tab", QStringLiteral("tab\there.jpg"), QStringLiteral("a\tb")},
        {"line breaks", QStringLiteral("cr\rlf\n.jpg"), QStringLiteral("one\r\ntwo\nthree\r")},
        {"blanks at the ends", QStringLiteral(" lead and trail .jpg"), QStringLiteral("  text  ")},
        {"percent and the escape mark", QStringLiteral("|~|100%.jpg"), QStringLiteral("|~|50%25 %0A")},
        {"nul and other controls", QStringLiteral("bell\x07.jpg"), QStringLiteral("nul") + nul + QStringLiteral("\x1b\x7f")},
        {"leading dot", QStringLiteral(".hidden.jpg"), QStringLiteral("=[section]\n;comment")},
    };
    for (int mode : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode ? " (complete)" : " (paths)"));
            // Each case writes its own source files under src/ with bytes naming the case, so a
            // copy can be matched to its source.
            const QString photo = media(QStringLiteral("src/") + c.fileName, QByteArray("bytes of ") + c.name);
            const QString lyrics = media(QStringLiteral("src/") + c.fileName + QStringLiteral(".lrc"), "[00:01.00]x");
            TMyRec r = freshPicture(photo);
            r.Text = c.text;
            r.ImageFormat = c.text;
            r.LrcFileName = lyrics;
            r.LrcTextProperty = c.text;
            r.AddTexts = QStringLiteral("|%|1&") + c.text;
            // The project is reset before it is filled so that no earlier case leaves values in
            // it.
            project = ItemListProject();
            project.TextLogoEnabled = true;
            project.TextLogoStr = c.text;
            project.ImageLogoEnabled = true;
            project.ImageLogoStr = c.text;
            project.Header.EdgeImage = c.text;
            project.Profile = c.text;
            // A song list keeps the lyrics frame width, free text as well.
            TMyRec song = freshPicture(photo);
            song.ValueType = vtButton;
            song.Id = QStringLiteral("Musics1");
            song.MusicFormat = c.text;
            song.LrcFrameWidth = c.text;

            ItemListSaveOptions options;
            options.SaveMode = mode;
            options.project = &project;
            const QString file = dir.file(QStringLiteral("out%1/image.lif").arg(mode));
            const ItemListSaveResult saved = AutoSaveLastImageAudio(QList<TMyRec>{r}, ItemListKind::Pictures, file, options);
            ASSERT_TRUE(saved.ok) << saved.error.toStdString();
            EXPECT_TRUE(saved.leftOut.isEmpty());
            EXPECT_TRUE(saved.problems.isEmpty());
            const QString songFile = dir.file(QStringLiteral("out%1/music.lif").arg(mode));
            const ItemListSaveResult songSaved =
                AutoSaveLastImageAudio(QList<TMyRec>{song}, ItemListKind::Songs, songFile, options);
            ASSERT_TRUE(songSaved.ok) << songSaved.error.toStdString();

            // Cleared again so that the values checked below can only have come from the file.
            project = ItemListProject();
            MyRecList list;
            ASSERT_EQ(AutoLoadLastImage(list, file, mode, context).added, 1);
            const TMyRec& back = *list.at(0);
            EXPECT_EQ(back.Text, c.text);
            EXPECT_EQ(back.ImageFormat, c.text);
            EXPECT_EQ(back.LrcTextProperty, c.text);
            EXPECT_EQ(back.AddTexts, r.AddTexts);
            EXPECT_EQ(project.TextLogoStr, c.text);
            EXPECT_EQ(project.ImageLogoStr, c.text);
            EXPECT_EQ(project.Header.EdgeImage, c.text);
            EXPECT_EQ(project.Profile, c.text);
            MyRecList songs;
            ASSERT_EQ(AutoLoadLastImage(songs, songFile, mode, context).added, 1);
            EXPECT_EQ(songs.at(0)->MusicFormat, c.text);
            EXPECT_EQ(songs.at(0)->LrcFrameWidth, c.text);
            if (mode == 0) {
                EXPECT_EQ(back.OriginalImageFileName, photo);
                EXPECT_EQ(back.LrcFileName, lyrics);
            } else {
                // The copy beside the list holds the medium's bytes under a name
                // that a document stream can carry.
                EXPECT_EQ(QFileInfo(back.OriginalImageFileName).absolutePath(), QFileInfo(file).absolutePath());
                // The copy's name must be one that a compound-file stream can carry, as
                // CompoundFile::isSafeStreamName decides.
                EXPECT_TRUE(CompoundFile::isSafeStreamName(QFileInfo(back.OriginalImageFileName).fileName()))
                    << back.OriginalImageFileName.toStdString();
                EXPECT_FALSE(QFileInfo(back.OriginalImageFileName).fileName().startsWith(u'.'));
                QFile copy(back.OriginalImageFileName);
                ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
                EXPECT_EQ(copy.readAll(), QByteArray("bytes of ") + c.name);
                EXPECT_TRUE(QFileInfo(back.LrcFileName).isFile());
            }
            // Removing the output folder lets the next case start without copies left by this one.
            QDir(QFileInfo(file).absolutePath()).removeRecursively();
        }
    }
}

TEST_F(ItemListFileTest, LongAndShortTimesReadBackWhole) {
    const QString song = media(QStringLiteral("song.mp3"));
    const QString clip = media(QStringLiteral("clip.mp4"));
    TMyRec longSong = freshPicture(song);
    longSong.Id = QStringLiteral("Musics1");
    // 40 minutes is 2400000000 microseconds and the lyrics delay -2200000000, both beyond 32 bits.
    longSong.MusicDuration = int64_t(40) * 60 * 1000000;  // beyond 2^31-1 microseconds
    longSong.LrcDelayTime = -int64_t(2200) * 1000000;
    longSong.PictureDelay = int64_t(3600) * 1000000;
    TMyRec shortClip = freshPicture(clip);
    shortClip.isVideo = true;
    shortClip.PictureDelay = 0;  // a clip whose length was never known
    shortClip.TransitionDelay = 1000000;
    TMyRec tiny = freshPicture(clip);
    // Times as small as 99 and 50 would read as seconds unless the file marks them as
    // microseconds; they must come back as 99 and 50.
    tiny.PictureDelay = 99;
    tiny.TransitionDelay = 50;
    // The longest times a list reads, more digits than a floating-point write keeps.
    TMyRec longest = freshPicture(clip);
    // 2^53-1 is 9007199254740991, one below the cap that reading puts on times.
    longest.PictureDelay = longest.TransitionDelay = (int64_t(1) << 53) - 1;
    const QList<TMyRec> items{longSong, shortClip, tiny, longest};
    const QString file = dir.file(QStringLiteral("times.lif"));
    // The freshPicture records are saved with ItemListKind::Songs, so the song times set above go
    // through the song writer.
    ASSERT_TRUE(AutoSaveLastImageAudio(items, ItemListKind::Songs, file).ok);
    MyRecList list;
    ASSERT_EQ(AutoLoadLastImage(list, file, 0, context).added, items.size());
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.at(i)->MusicDuration, items[i].MusicDuration);
        EXPECT_EQ(list.at(i)->LrcDelayTime, items[i].LrcDelayTime);
        EXPECT_EQ(list.at(i)->PictureDelay, items[i].PictureDelay);
        EXPECT_EQ(list.at(i)->TransitionDelay, items[i].TransitionDelay);
    }
}

TEST_F(ItemListFileTest, GaugeCancelAndEditResultsRenderedAgain) {
    const QString photo = media(QStringLiteral("g.jpg"));
    TMyRec edited = freshPicture(photo);
    edited.beEdited = true;
    const QList<TMyRec> items{freshPicture(photo), edited, freshPicture(photo)};
    ItemListProject settings;
    ItemListSaveOptions options;
    options.project = &settings;
    QList<QPair<int, int>> gauge;
    // The progress callback records each position and maximum it is given.
    options.progress = [&](int pos, int max) { gauge.append({pos, max}); };
    const QString file = dir.file(QStringLiteral("g.lif"));
    ASSERT_TRUE(AutoSaveLastImageAudio(items, ItemListKind::Pictures, file, options).written);
    // One step per item and one before each of the opening, closing, frame and background.
    ASSERT_EQ(gauge.size(), 7);
    // The first call reports position 1 of 6, and the last call reaches position 6.
    EXPECT_EQ(gauge.first(), qMakePair(1, 6));
    EXPECT_EQ(gauge.last().first, 6);

    // Edited items are rendered again under their new Ids, also where a file of
    // that name was left behind by an earlier session.
    dir.write(QStringLiteral("edits/Pictrues2.jpg"), "an earlier session's picture");
    context.editResultFolder = dir.file(QStringLiteral("edits"));
    // Resetting the counter makes loading number the items Pictrues1 to Pictrues3 again, so the
    // edited item gets Pictrues2, the name of the file left behind.
    ids.Pictures = 0;
    QStringList rendered;
    // renderEdited is called for edited items, and only the second record has beEdited set.
    context.renderEdited = [&](PMyRec r) { rendered << r->Id; };
    MyRecList all;
    AutoLoadLastImage(all, file, 0, context);
    EXPECT_EQ(all.count(), 3);
    EXPECT_EQ(rendered, QStringList{QStringLiteral("Pictrues2")});

    // Cancelling stops between sections; what was read stays.
    int asked = 0;
    // The hook answers false twice and then true, so two sections are read before loading stops.
    context.cancelled = [&] { return ++asked > 2; };
    MyRecList some;
    EXPECT_EQ(AutoLoadLastImage(some, file, 0, context).added, 2);
    EXPECT_EQ(some.count(), 2);
}

TEST_F(ItemListFileTest, ACancelledSaveKeepsTheOldListAndLeavesNoUnfinishedFile) {
    const QString photo = media(QStringLiteral("c.jpg"));
    const QList<TMyRec> items{freshPicture(photo), freshPicture(photo), freshPicture(photo)};
    const QString file = dir.write(QStringLiteral("lists/c.lif"), "the old list");
    ItemListProject settings;
    // Asked after each item and once before the file is finished.
    for (int stopAt = 0; stopAt < 4; ++stopAt) {
        SCOPED_TRACE(stopAt);
        ItemListSaveOptions options;
        options.project = &settings;
        int asked = 0;
        // The hook counts its calls and first answers yes on call stopAt+1, so stopAt 0 cancels
        // after the first item and 3 cancels just before the file is finished.
        options.cancelled = [&] { return asked++ >= stopAt; };
        const ItemListSaveResult saved = AutoSaveLastImageAudio(items, ItemListKind::Pictures, file, options);
        EXPECT_FALSE(saved.ok);
        EXPECT_TRUE(saved.cancelled);
        // The save asks nothing more after the first yes.
        EXPECT_EQ(asked, stopAt + 1);
        EXPECT_EQ(dir.read(QStringLiteral("lists/c.lif")), QByteArray("the old list"));
        // QDir::Hidden lists dot files too, so a temporary file left in the folder would show
        // here.
        EXPECT_EQ(QDir(dir.file(QStringLiteral("lists"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("c.lif")});
    }
}

TEST_F(ItemListFileTest, CompleteDocumentLeavesOutAnItemWhoseMediaIsGoneAndSaysSo) {
    const QString kept = media(QStringLiteral("kept.jpg"));
    TMyRec withLyrics = freshPicture(kept);
    withLyrics.LrcFileName = dir.file(QStringLiteral("gone.lrc"));
    // The first item's medium does not exist; the second exists, but its lyrics file does not.
    const QList<TMyRec> items{freshPicture(dir.file(QStringLiteral("gone.jpg"))), withLyrics};
    ItemListSaveOptions options;
    options.SaveMode = 1;
    const QString file = dir.file(QStringLiteral("pack/image.lif"));
    const ItemListSaveResult r = AutoSaveLastImageAudio(items, ItemListKind::Pictures, file, options);
    EXPECT_TRUE(r.written);
    // An item without its medium is left out and listed in leftOut, while a missing lyrics file
    // only goes to problems and the item stays.
    EXPECT_EQ(r.leftOut, QStringList{dir.file(QStringLiteral("gone.jpg"))});
    EXPECT_EQ(r.problems, QStringList{dir.file(QStringLiteral("gone.lrc"))});
    const IniFile ini(file);
    // The kept item keeps section 1, its index in the saved list, so the file has no section 0.
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(ini.readString(QStringLiteral("1"), QStringLiteral("5")), QStringLiteral("kept.jpg"));
}

}  // namespace

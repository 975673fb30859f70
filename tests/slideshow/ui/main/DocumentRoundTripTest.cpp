// A project with every field set, saved as a settings and as a complete
// document and opened in a fresh main window, exports the same frames as
// before it was saved.
#include "platform/base/AppPaths.h"
#include "platform/media/VideoDecoder.h"
#include "slideshow/export/ExportRunner.h"
#include "slideshow/project/AddedItems.h"
#include "slideshow/project/DocumentPackage.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/MediaAdding.h"
#include "slideshow/project/PicPram.h"
#include "slideshow/project/Profile.h"
#include "slideshow/ui/edit/EditModel.h"
#include "slideshow/ui/main/BasicMainWindowHooks.h"
#include "slideshow/ui/main/CommandTable.h"
#include "slideshow/ui/main/ExportCommand.h"
#include "slideshow/ui/main/MainWindowBuilder.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"
#include "slideshow/ui/output/MoreSettingsModel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FfmpegTool.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace AddedItems;

namespace {

// Scale for every duration set in this file, so 600 * kMs is the 600000 stored in PictureDelay and
// 1000 * kMs is the song's length.
constexpr int64_t kMs = 1000;
// Used for both fields of the one row of the export table built in exportFrames, so the export
// before saving and each export after opening run under the same profile.
const QString kSmallRawProfile =
    QStringLiteral("Raw AVI||avi&avi@160*120&rawvideo -pix_fmt bgra&25&pcm_s16le+160*120&rawvideo&25&pcm_s16le");

// Quadrants of four colours with a diagonal bar: every turn and flip shows.
QString writePicture(const QString& path, QRgb a, QRgb b) {
    // The bottom-right colour mixes channels of both inputs: for a = (200, 40, 40) and b = (40,
    // 200, 40) it is (qBlue(a), qRed(b), qGreen(a)) = (40, 40, 40). The bar runs from (10, 100) to
    // (150, 20), so it has no mirror or turn symmetry.
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(a);
    QPainter p(&img);
    p.fillRect(0, 0, 80, 60, b);
    p.fillRect(80, 60, 80, 60, qRgb(qBlue(a), qRed(b), qGreen(a)));
    p.setPen(QPen(Qt::white, 6));
    p.drawLine(10, 100, 150, 20);
    p.end();
    // EXPECT rather than ASSERT, so the helper can still return the path; a failed save is
    // reported and the later comparisons fail.
    EXPECT_TRUE(img.save(path)) << path.toStdString();
    return path;
}

QString writeOverlay(const QString& path, QRgb colour) {
    // ARGB32 filled transparent keeps alpha, so only the 12-pixel bands at the top and bottom
    // cover what lies beneath when the file is used as an edge, album frame or image logo.
    QImage img(160, 120, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(0, 0, 160, 12, colour);
    p.fillRect(0, 108, 160, 12, colour);
    p.end();
    EXPECT_TRUE(img.save(path));
    return path;
}

// A second of a 440 Hz tone, 44100 Hz stereo.
QString writeSong(const QString& path) {
    // 44100 samples at 44100 Hz make one second. Each sample is appended twice, once for each
    // channel, so pcm ends at 44100 * 2 * 2 = 176400 bytes.
    const int samples = 44100;
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        const int16_t v = int16_t(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
        for (int c = 0; c < 2; ++c) pcm.append(reinterpret_cast<const char*>(&v), 2);
    }
    // The RIFF size counts everything after its own field: 36 header bytes plus the data, here 36
    // + 176400. The fmt chunk is 16 bytes: format 1, 2 channels, 44100 Hz, 44100 * 4 bytes a
    // second, 4-byte blocks, 16 bits. The lambdas copy each value's bytes in the machine's order.
    QByteArray wav("RIFF");
    auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    u32(uint32_t(36 + pcm.size()));
    wav.append("WAVEfmt ");
    u32(16); u16(1); u16(2); u32(44100); u32(44100 * 4); u16(4); u16(16);
    wav.append("data");
    u32(uint32_t(pcm.size()));
    wav.append(pcm);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size());
    return path;
}

// The record fields a document keeps (media paths compared by their bytes).
void expectSameRecord(const TMyRec& a, const TMyRec& b) {
    // Paths are never compared directly. Where a field names a file, the sizes of the files it
    // names are compared, so a record whose media sits in another folder still matches when the
    // file has the same size.
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_EQ(a.PictureDelay, b.PictureDelay);
    EXPECT_EQ(a.TransitionDelay, b.TransitionDelay);
    // TransitionID is checked only for vtNone records, the pictures; the song record (vtButton)
    // skips it.
    if (a.ValueType == vtNone) {
        EXPECT_EQ(a.TransitionID, b.TransitionID);
    }
    EXPECT_EQ(a.Rotate, b.Rotate);
    EXPECT_EQ(bool(a.FlipHorizontal), bool(b.FlipHorizontal));
    EXPECT_EQ(bool(a.FlipVertical), bool(b.FlipVertical));
    EXPECT_EQ(bool(a.EnableEdge), bool(b.EnableEdge));
    EXPECT_EQ(QFileInfo(a.AddEdgeImage).size(), QFileInfo(b.AddEdgeImage).size());
    EXPECT_EQ(a.AddTexts, b.AddTexts);
    // Added images are compared only by how many entries dialogImages finds in each string.
    EXPECT_EQ(dialogImages(a.AddImages).size(), dialogImages(b.AddImages).size());
    EXPECT_EQ(bool(a.hasAddText), bool(b.hasAddText));
    EXPECT_EQ(bool(a.hasAddImage), bool(b.hasAddImage));
    EXPECT_EQ(bool(a.beEdited), bool(b.beEdited));
    EXPECT_EQ(a.PushPullLen, b.PushPullLen);
    EXPECT_EQ(a.LenDirection, b.LenDirection);
    EXPECT_EQ(bool(a.isVideo), bool(b.isVideo));
    EXPECT_EQ(bool(a.keepAudio), bool(b.keepAudio));
    // Volumes are compared only for clips; for a record with isVideo false they are ignored.
    if (a.isVideo) {
        EXPECT_EQ(a.Volume, b.Volume);
        EXPECT_EQ(a.Volume0, b.Volume0);
    }
    EXPECT_EQ(a.MusicDuration, b.MusicDuration);
    EXPECT_EQ(a.LrcDelayTime, b.LrcDelayTime);
    EXPECT_EQ(a.LrcTextProperty, b.LrcTextProperty);
    EXPECT_EQ(a.LrcFrameWidth, b.LrcFrameWidth);
    // Only whether the lyrics path has a file name part is compared, not the name or the file.
    EXPECT_EQ(QFileInfo(a.LrcFileName).fileName().isEmpty(), QFileInfo(b.LrcFileName).fileName().isEmpty());
    EXPECT_EQ(QFileInfo(a.OriginalImageFileName).size(), QFileInfo(b.OriginalImageFileName).size());
}

// The window with the program's hooks, as main() builds it.
using Window = MainWindowParts;

// SetUp roots AppPaths in the temporary folder's "home" and lists Tahoma among the fake installed
// fonts, the font every text and lyric style here uses. TearDown resets AppPaths. Both members are
// built before SetUp runs.
class DocumentRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        AppPaths::setRoot(dir.file("home"));
        fakes.fonts.installed = {QStringLiteral("Tahoma")};
    }
    void TearDown() override { AppPaths::reset(); }

    // Each call builds a new main window from the same fake services. After a document is opened
    // in a second window, its state can only have come from the document.
    std::unique_ptr<Window> freshWindow() {
        return std::make_unique<Window>(buildMainWindow(fakes.services(), {}));
    }

    // Appends a picture record to the window's picture list with the fields an added picture
    // needs: a "Pictrues" Id from the next picture counter, the same path as original and current
    // file, 600 * kMs shown, 200 * kMs transition with ID 1, and a 160x120 size. The caller
    // changes fields on the returned record afterwards.
    PMyRec addPicture(TfrmSorvel& w, const QString& path) {
        SorvelLifeCycle& p = w.project();
        PMyRec r = p.vsttree.append();
        r->ValueType = vtNone;
        r->ImageIndex = 4;
        r->Id = QStringLiteral("Pictrues%1").arg(p.Ids.nextPicture());
        r->Text = QFileInfo(path).fileName();
        r->OriginalImageFileName = r->ImageFileName = path;
        r->PictureDelay = 600 * kMs;
        r->TransitionDelay = 200 * kMs;
        r->TransitionID = 1;
        r->ImageSizeW = 160;
        r->ImageSizeH = 120;
        r->AspectRatio = 16.0 / 9.0;
        return r;
    }

    // Draws the edits of the edited pictures, as the edit dialog's OK does.
    static void renderEdits(TfrmSorvel& w) {
        // Only records marked beEdited are drawn. Each starts from its OriginalImageFileName, and
        // the result goes under the program temp folder. An ASSERT failing here returns only from
        // this helper, so callers go on with records left undrawn.
        for (int i = 0; i < w.project().vsttree.count(); ++i) {
            PMyRec r = w.project().vsttree.at(i);
            if (!r->beEdited) continue;
            QImage source;
            ASSERT_TRUE(GetBitmap(source, r->OriginalImageFileName));
            ASSERT_TRUE(EditModel::renderEditResult(*r, source, SorvelFolders::programTemp()));
        }
    }

    // Exports the window's lists and extras at 160x120 and decodes the frames.
    std::vector<QImage> exportFrames(TfrmSorvel& w, const QString& name) {
        // Sends both of the window's lists and its current extras to an ExportRunner that answers
        // through the fake prompts and screen. It waits for the end and then decodes every frame
        // of the written file. A name ending in ".avi" is expected, and output goes to "out/"
        // under the temporary folder.
        SorvelLifeCycle& p = w.project();
        PicPram table;
        table.setProfiles({ProfileRow{kSmallRawProfile, kSmallRawProfile}});
        ExportRunnerServices services;
        services.prompts = &fakes.prompts;
        services.screen = &fakes.screen;
        ExportRunner runner(services);
        ExportOrder order;
        order.pictures = &p.vsttree;
        order.songs = &p.vsttree1;
        order.table = &table;
        order.OutputMode = 1;
        order.OutputPath = dir.file("out") + QLatin1Char('/');
        order.OutputFileName = name;
        order.Extras = w.exportCommand->moreSettings().Extras;
        // The runner's message and detail are printed when the export does not finish, and the
        // frames are still decoded.
        const encoder::TerminateInfo end = RunExportToEnd(runner, order);
        EXPECT_TRUE(end.finished) << end.message << " / " << end.detail;
        std::vector<QImage> frames;
        VideoDecoder decoder;
        // An unreadable output gives an empty vector, so the callers' frame-count checks fail as
        // well.
        if (!decoder.open(order.OutputPath + name)) {
            ADD_FAILURE() << decoder.lastError().toStdString();
            return frames;
        }
        VideoDecoder::Frame frame;
        while (decoder.readFrame(frame)) frames.push_back(frame.image.copy());
        return frames;
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
};

TEST_F(DocumentRoundTrip, EveryFieldSurvivesSavingAndOpeningInAFreshWindowAndExportsTheSameFrames) {
    // Pictures are written under "media" and exports under "out"; both folders must exist first.
    QDir().mkpath(dir.file("media"));
    QDir().mkpath(dir.file("out"));
    auto before = freshWindow();
    TfrmSorvel& a = *before->window;

    // Pictures: turned and flipped with a text, framed with an added image and
    // motion, a plain one with another transition; one name holds a Tab.
    PMyRec turned = addPicture(a, writePicture(dir.file("media/turned.png"), qRgb(200, 40, 40), qRgb(40, 200, 40)));
    // This picture carries a turn, a flip, a text and a transition other than the default, and is
    // marked edited so renderEdits draws it.
    turned->Rotate = 90;
    turned->FlipHorizontal = true;
    AddedText title;
    title.text = QStringLiteral("Summer");
    title.font = QStringLiteral("Tahoma");
    title.size = 20;
    turned->AddTexts = composeTexts({title});
    turned->hasAddText = true;
    turned->beEdited = true;
    turned->TransitionID = 119;
    // This picture has a vertical flip, an edge overlay, a sticker at 30 percent, motion settings,
    // and its own delays and transition.
    PMyRec framed = addPicture(a, writePicture(dir.file("media/tab\tname.png"), qRgb(30, 30, 180), qRgb(220, 220, 30)));
    framed->FlipVertical = true;
    framed->AddEdgeImage = writeOverlay(dir.file("media/edge.png"), qRgb(250, 250, 250));
    framed->EnableEdge = true;
    AddedImage sticker;
    sticker.path = writePicture(dir.file("media/sticker.png"), qRgb(10, 120, 10), qRgb(120, 10, 120));
    sticker.widthPercent = sticker.heightPercent = 30;
    framed->AddImages = composeImages({sticker});
    framed->hasAddImage = true;
    framed->beEdited = true;
    framed->PushPullLen = 2;
    framed->LenDirection = 3;
    framed->PictureDelay = 700 * kMs;
    framed->TransitionDelay = 300 * kMs;
    framed->TransitionID = 5;
    // The plain picture keeps every default addPicture sets.
    addPicture(a, writePicture(dir.file("media/plain.png"), qRgb(90, 90, 90), qRgb(250, 120, 0)));
    {
        // ffmpeg makes a 0.6-second 160x120 test clip with a tone. GetVideoInfo reads the file
        // into the record before it is marked as a clip that keeps its audio. The clip has two
        // volumes and no transition time.
        const QString clipPath = dir.file("media/clip.mp4");
        ASSERT_TRUE(testing_support::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi",
                                                "-i", "sine=frequency=300:sample_rate=44100", "-t", "0.6", "-c:v",
                                                "mpeg4", "-q:v", "2", "-c:a", "aac", "-shortest"},
                                               clipPath));
        PMyRec clip = addPicture(a, clipPath);
        GetVideoInfo(*clip);
        clip->isVideo = true;
        clip->keepAudio = true;
        clip->Volume = 70;
        clip->Volume0 = 20;
        clip->TransitionDelay = 0;
    }
    // Edits are drawn only after every field is set, so the first export and both saves see the
    // rendered copies.
    renderEdits(a);

    // A song with its lyrics and their style.
    SorvelLifeCycle& pa = a.project();
    // The song goes into the second list as a vtButton record with a "Musics" Id. Its
    // MusicDuration of 1000 * kMs matches the one-second file writeSong makes.
    PMyRec song = pa.vsttree1.append();
    song->ValueType = vtButton;
    song->ImageIndex = 1;
    song->Id = QStringLiteral("Musics%1").arg(pa.Ids.nextMusic());
    song->OriginalImageFileName = song->ImageFileName = writeSong(dir.file("media/song.wav"));
    song->Text = QStringLiteral("song.wav");
    song->MusicDuration = 1000 * kMs;
    // Two timed lyric lines in a file beside the song, with a Tahoma 14 style, a 50 * kMs delay
    // and a frame width of "160".
    song->LrcFileName = dir.write("media/song.lrc", "[00:00.10]Hello lyrics\r\n[00:00.80]Second line\r\n");
    LrcStyle style;
    style.Name = QStringLiteral("Tahoma");
    style.Size = 14;
    style.fColor = 0x00FF00;
    song->LrcTextProperty = LineStyleString(style);
    song->LrcDelayTime = 50 * kMs;
    song->LrcFrameWidth = QStringLiteral("160");

    // Opening, closing, album frame, background and watermarks.
    ItemListProject extras;
    // Every extra is switched on: opening with the title text, closing, album frame, background, a
    // text logo and an image logo copied from the sticker with its own file. fromItemList loads
    // them into the window's more settings, and exportFrames reads them from there.
    extras.Header.Enabled = true;
    extras.Header.FileName = writePicture(dir.file("media/opening.png"), qRgb(0, 0, 0), qRgb(255, 255, 255));
    extras.Header.AddTexts = composeTexts({title});
    extras.Header.Duration = 400 * kMs;
    extras.Trailer.Enabled = true;
    extras.Trailer.FileName = writePicture(dir.file("media/closing.png"), qRgb(60, 0, 90), qRgb(0, 90, 60));
    extras.Trailer.Duration = 400 * kMs;
    extras.FrameImageEnabled = true;
    extras.FrameImageFileName = writeOverlay(dir.file("media/album.png"), qRgb(200, 160, 0));
    extras.BackgroundEnabled = true;
    extras.BackgroundFileName = writePicture(dir.file("media/back.png"), qRgb(0, 60, 0), qRgb(0, 0, 60));
    AddedText mark = title;
    mark.text = QStringLiteral("(c) us");
    mark.size = 10;
    extras.TextLogoEnabled = true;
    extras.TextLogoStr = composeTexts({mark});
    AddedImage logo = sticker;
    logo.path = writeOverlay(dir.file("media/logo.png"), qRgb(0, 0, 250));
    extras.ImageLogoEnabled = true;
    extras.ImageLogoStr = composeImages({logo});
    a.exportCommand->moreSettings().fromItemList(extras);
    // Index 2 must exist. It is chosen so the profile box holds a value a fresh window does not
    // start with, as the check after opening requires.
    ASSERT_GT(a.cbxProfile->count(), 2);
    a.cbxProfile->setCurrentIndex(2);
    // The recovery copy's settings follow the profile box.
    EXPECT_EQ(a.exportCommand->projectSettings().ProfileIndex, 2);

    // The frames exported before saving are the reference; more than 40 are required so the
    // comparison spans every part. The prompts cleared next are the export's, so the check after
    // saving sees only what saving asked.
    const std::vector<QImage> expected = exportFrames(a, QStringLiteral("before.avi"));
    fakes.prompts.shown.clear();  // the export's own questions
    ASSERT_GT(expected.size(), 40u);
    // Records and settings are snapshotted now, because the window that owns them is destroyed
    // before the documents are opened.
    const QList<TMyRec> pictures = SnapshotRecords(pa.vsttree);
    const QList<TMyRec> songs = SnapshotRecords(pa.vsttree1);
    const MoreSettings settings = a.exportCommand->moreSettings();

    const QString pad = dir.file("docs/album.pad");
    const QString padx = dir.file("docs/album.padx");
    DocumentPackage::DocumentCommands* documents = before->hooks->documents();
    ASSERT_NE(documents, nullptr);
    // The false save writes the settings document and the true save writes the complete one.
    // Neither may show a prompt.
    ASSERT_TRUE(documents->saveTo(pad, false));
    ASSERT_TRUE(documents->saveTo(padx, true));
    EXPECT_TRUE(fakes.prompts.shown.empty()) << fakes.prompts.texts().join('\n').toStdString();
    // Destroying the first window first means nothing of it can be reused when the documents are
    // opened.
    before.reset();

    for (const QString& document : {pad, padx}) {
        SCOPED_TRACE(document.toStdString());
        auto after = freshWindow();
        TfrmSorvel& b = *after->window;
        // The fresh window must not already show index 2, or the check after opening would prove
        // nothing.
        ASSERT_NE(b.cbxProfile->currentIndex(), 2);
        ASSERT_TRUE(after->hooks->documents()->openPath(document));
        SorvelLifeCycle& pb = b.project();
        ASSERT_EQ(pb.vsttree.count(), pictures.size());
        ASSERT_EQ(pb.vsttree1.count(), songs.size());
        for (int i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(pictures[i].Text.toStdString());
            expectSameRecord(pictures[i], *pb.vsttree.at(i));
        }
        // Only the first and only song is compared.
        expectSameRecord(songs[0], *pb.vsttree1.at(0));
        EXPECT_EQ(b.cbxProfile->currentIndex(), 2);
        const MoreSettings& read = b.exportCommand->moreSettings();
        // Only the enabled flags, the header's duration and texts, and the logo strings are
        // compared here; the frame comparison below covers the files the extras name.
        EXPECT_EQ(read.Extras.HeaderEnabled, settings.Extras.HeaderEnabled);
        EXPECT_EQ(read.Extras.HeaderDuration, settings.Extras.HeaderDuration);
        EXPECT_EQ(read.Extras.HeaderAddTexts, settings.Extras.HeaderAddTexts);
        EXPECT_EQ(read.Extras.TrailerEnabled, settings.Extras.TrailerEnabled);
        EXPECT_EQ(read.Extras.FrameImageEnabled, settings.Extras.FrameImageEnabled);
        EXPECT_EQ(read.Extras.BackgroundEnabled, settings.Extras.BackgroundEnabled);
        EXPECT_EQ(read.Extras.TextLogoStr, settings.Extras.TextLogoStr);
        EXPECT_EQ(read.Extras.ImageLogoStr, settings.Extras.ImageLogoStr);

        // The output names are "pad.avi" and "padx.avi", so each document's export writes its own
        // file beside "before.avi".
        const std::vector<QImage> frames =
            exportFrames(b, QFileInfo(document).suffix() + QStringLiteral(".avi"));
        ASSERT_EQ(frames.size(), expected.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            // At the first differing frame, both images are saved into the temporary folder and
            // the loop stops, so one failure is reported per document.
            if (frames[i] != expected[i]) {
                ADD_FAILURE() << "frame " << i << " differs";
                expected[i].save(dir.file(QStringLiteral("expected%1.png").arg(i)));
                frames[i].save(dir.file(QStringLiteral("got%1.png").arg(i)));
                break;
            }
        }
    }
}

// The cases run in order, and "open" reads "once.pad", which the first case wrote. Each case must
// use exactly one file dialog, leave the file on disk, make it the current document, and show no
// prompt.
TEST_F(DocumentRoundTrip, EachDocumentMenuItemRunsItsCommandOnce) {
    QDir().mkpath(dir.file("media"));
    auto w = freshWindow();
    TfrmSorvel& window = *w->window;
    addPicture(window, writePicture(dir.file("media/one.png"), qRgb(1, 2, 3), qRgb(4, 5, 6)));
    // UpdateStatus runs after the picture is added, and again before each case, because the items
    // must be enabled before trigger.
    window.UpdateStatus(0);
    struct Case {
        const char* name;
        QAction* item;
        std::function<void()> answer;
        QString document;
    };
    const Case cases[] = {
        {"save settings", window.menuSaveDoc,
         [&] { fakes.fileDialogs.saveFileResults.push_back(dir.file("docs/once.pad")); }, dir.file("docs/once.pad")},
        {"save complete", window.menuSaveDoc1,
         [&] { fakes.fileDialogs.saveFileResults.push_back(dir.file("docs/once.padx")); }, dir.file("docs/once.padx")},
        {"open", window.menuOpenDoc, [&] { fakes.fileDialogs.openFileResults.push_back(dir.file("docs/once.pad")); },
         dir.file("docs/once.pad")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.fileDialogs.calls.clear();
        fakes.prompts.shown.clear();
        // ProjectModified is cleared before each case, and the test then expects no prompt at all.
        window.project().ProjectModified = false;
        // The answer is queued in the fake file dialog before the item is triggered, because the
        // dialog is read during trigger.
        c.answer();
        window.UpdateStatus(0);
        ASSERT_TRUE(c.item->isEnabled());
        c.item->trigger();
        EXPECT_EQ(fakes.fileDialogs.calls.size(), 1u);
        EXPECT_TRUE(QFileInfo::exists(c.document));
        EXPECT_EQ(window.project().CurrentDocPath, c.document);
        EXPECT_TRUE(fakes.prompts.shown.empty()) << fakes.prompts.texts().join('\n').toStdString();
    }
}

// Save as complete document through the menu on a disk without room for a
// picture: the user reads why, the old document stays, nothing is asked about
// missing files and nothing counts as saved.
TEST_F(DocumentRoundTrip, CompleteSaveOnAFullDiskFailsWholeAndSaysWhy) {
    QDir().mkpath(dir.file("media"));
    auto w = freshWindow();
    TfrmSorvel& window = *w->window;
    addPicture(window, writePicture(dir.file("media/one.png"), qRgb(1, 2, 3), qRgb(4, 5, 6)));
    // A 300 KiB file is a picture too large for the 128 KiB limit below, while the small picture
    // fits.
    const QString large = dir.write("media/large.jpg", QByteArray(300 * 1024, 'p'));
    addPicture(window, large);
    window.UpdateStatus(0);
    // The old document's bytes are known, so the test can show they are left untouched.
    const QString document = dir.write("docs/album.padx", "the old document");
    window.project().ProjectModified = true;
    fakes.prompts.shown.clear();
    fakes.fileDialogs.saveFileResults.push_back(document);
    // The first prompt, the question about replacing the file, gets Yes, so saving goes as far as
    // packing the large file.
    fakes.prompts.queue(Prompts::Answer::Yes);  // replace the old document
    ASSERT_TRUE(window.menuSaveDoc1->isEnabled());
    {
        // The limit lives only for the trigger, so the reads and checks after it run without it.
        testing_support::FileSizeLimit limit(128 * 1024);
        window.menuSaveDoc1->trigger();
    }
    // Exactly two prompts are expected: the replace question and then the error. The error text is
    // LangSaveError, a newline, and the too-large message for this document.
    ASSERT_EQ(fakes.prompts.texts().size(), 2) << fakes.prompts.texts().join('\n').toStdString();
    EXPECT_EQ(fakes.prompts.texts()[1],
              LangSaveError + '\n' +
                  SafeWrite::userMessage(Language::writeFailureTexts(), document, SafeWrite::Failure::TooLarge));
    EXPECT_EQ(dir.read("docs/album.padx"), QByteArray("the old document"));
    // Only the old document stays in "docs", hidden files included, so no partial or temporary
    // file is left.
    EXPECT_EQ(QDir(dir.file("docs")).entryList(QDir::Files | QDir::Hidden), QStringList{"album.padx"});
    EXPECT_TRUE(window.project().ProjectModified);
    // A failed save keeps the project modified and does not make the document current.
    EXPECT_NE(window.project().CurrentDocPath, document);
}

TEST_F(DocumentRoundTrip, TheAddingPanelsCancelButtonStopsReadingADocument) {
    QDir().mkpath(dir.file("media"));
    const QString document = dir.file("docs/many.pad");
    {
        // The document is written by a first window that is destroyed at the end of this block, so
        // the second window reads it cold.
        auto before = freshWindow();
        for (int i = 0; i < 6; ++i)
            addPicture(*before->window, writePicture(dir.file(QStringLiteral("media/%1.png").arg(i)), qRgb(i * 40, 0, 0),
                                                     qRgb(0, i * 40, 0)));
        ASSERT_TRUE(before->hooks->documents()->saveTo(document, false));
    }
    auto after = freshWindow();
    TfrmSorvel& w = *after->window;
    // The user clicks cancel once the panel shows the reading.
    bool clicked = false;
    // The timer, at interval 0, fires while openPath runs. It clicks only once, when the adding
    // panel is visible and its cancel button is enabled.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (clicked || w.addingPanel->isHidden() || !w.btnCancelAdd->isEnabled()) return;
        clicked = true;
        w.btnCancelAdd->click();
    });
    poll.start(0);
    // openPath's result is not checked; what matters is how much was read before the cancel.
    after->hooks->documents()->openPath(document);
    poll.stop();
    EXPECT_TRUE(clicked);
    // At least one of the six pictures was read and not all of them; afterwards the panel is
    // hidden and Opening is false.
    EXPECT_GE(w.project().vsttree.count(), 1);
    EXPECT_LT(w.project().vsttree.count(), 6);
    EXPECT_TRUE(w.addingPanel->isHidden());
    EXPECT_FALSE(w.project().Opening);
}

TEST_F(DocumentRoundTrip, TheSavingPanelsCancelButtonStopsWritingADocument) {
    QDir().mkpath(dir.file("media"));
    auto w = freshWindow();
    TfrmSorvel& window = *w->window;
    DocumentPackage::DocumentCommands& documents = *w->hooks->documents();
    for (int i = 0; i < 6; ++i)
        addPicture(window, writePicture(dir.file(QStringLiteral("media/%1.png").arg(i)), qRgb(i * 40, 0, 0),
                                        qRgb(0, i * 40, 0)));
    // The window must be exposed, because the poll below waits for the cancel button to be
    // visible.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Both widgets are found by object name inside the saving panel.
    auto* gauge = window.savingPanel->findChild<QProgressBar*>(QStringLiteral("savingGauge"));
    auto* cancel = window.savingPanel->findChild<QPushButton*>(QStringLiteral("btnCancelSave"));
    ASSERT_TRUE(gauge && cancel);
    struct Case {
        const char* document;
        bool complete;
        int clickAt;  // gauge position: 6 items and 3 project steps, then the packed files
    };
    const Case cases[] = {
        {"docs/album.pad", false, 3},    // while the list is written
        {"docs/album.padx", true, 12},   // while the pictures are packed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const QString document = dir.file(c.document);
        // A normal save first gives the bytes the cancelled save must leave unchanged.
        ASSERT_TRUE(documents.saveTo(document, c.complete));
        const QByteArray before = dir.read(c.document);
        // The added picture makes the next save's content differ from "before", so the final check
        // can tell that a save took place.
        addPicture(window, dir.file("media/0.png"));
        window.project().ProjectModified = true;
        window.project().SaveSucceeded = true;
        fakes.prompts.shown.clear();

        // The user clicks cancel once the gauge has come that far.
        int clickedAt = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            // The poll clicks once, the first time the button is visible and the gauge has reached
            // the case's position; clickedAt records where that happened.
            if (clickedAt >= 0 || !cancel->isVisible() || gauge->value() < c.clickAt) return;
            clickedAt = gauge->value();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        poll.start(0);
        EXPECT_FALSE(documents.saveTo(document, c.complete));
        poll.stop();
        EXPECT_GE(clickedAt, c.clickAt);
        // The click landed before the gauge's end, so the save was cut short and did not finish.
        EXPECT_LT(clickedAt, gauge->maximum());
        EXPECT_EQ(dir.read(c.document), before);
        // No temporary beside the documents.
        EXPECT_EQ(QDir(dir.file("docs")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  c.complete ? QStringList({"album.pad", "album.padx"}) : QStringList({"album.pad"}));
        EXPECT_TRUE(window.project().ProjectModified);
        // SaveSucceeded was set true beforehand so that this check shows the cancel cleared it.
        EXPECT_FALSE(window.project().SaveSucceeded);
        EXPECT_TRUE(fakes.prompts.shown.empty()) << fakes.prompts.texts().join('\n').toStdString();
        EXPECT_TRUE(window.savingPanel->isHidden());
        EXPECT_FALSE(window.project().Opening);
        EXPECT_FALSE(window.commands().isEnabled(QStringLiteral("cancelSaving")));
        EXPECT_FALSE(cancel->isEnabled());

        // The next save is not cancelled by the earlier click.
        EXPECT_TRUE(documents.saveTo(document, c.complete));
        EXPECT_NE(dir.read(c.document), before);
        EXPECT_FALSE(window.project().ProjectModified);
    }
}

}  // namespace

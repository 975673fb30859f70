// Pictures through the main window's own commands, from real files: what the
// picture button refuses and what the start button names are judged by one
// rule, and every box and every line names its own file and says why.
#include "platform/base/DelphiFormat.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "tests/slideshow/export/BrokenFiles.h"
#include "tests/slideshow/ui/main/RealWindowFixture.h"
#include "tests/support/FfmpegTool.h"
#include "tests/support/WavFile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>

#include <map>
#include <sys/stat.h>

using namespace real_window;

namespace {

class RealWindowPictures : public RealWindowTest {
protected:
    // The files through the picture button, as the user picks them in the dialog.
    void addPicturesThroughTheButton(TfrmSorvel& w, const QStringList& files) {
        fakes.fileDialogs.openFilesResults.push_back(files);
        w.btnAddImageFile->click();
        while (w.frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
    }
    QStringList errorsShown() const {
        QStringList texts;
        for (const auto& box : fakes.prompts.shown)
            if (box.icon == Prompts::Icon::Error) texts << box.text;
        return texts;
    }
    QStringList listedFiles(TfrmSorvel& w) const {
        QStringList files;
        for (int i = 0; i < w.project().vsttree.count(); ++i) files << w.project().vsttree.at(i)->ImageFileName;
        return files;
    }
};

// A box stays open while the program goes on, as a modal box runs the event
// loop: the thumbnails still loading arrive and are refused under it, and the
// batch ends under the last one. Each refused file gets a box naming it; the
// JPEG cut short and the 144 MP JPEG are added with their own sizes.
TEST_F(RealWindowPictures, EachRefusedPictureIsNamedInABoxOfItsOwn) {
    const std::vector<broken_files::PictureCase> cases = broken_files::pictureCases(dir);
    auto fileOf = [&](const char* name) {
        for (const auto& c : cases)
            if (QLatin1String(c.name) == QLatin1String(name)) return c.file;
        ADD_FAILURE() << name;
        return QString();
    };
    QStringList every;
    for (const auto& c : cases) every << c.file;
    const struct Batch {
        const char* name;
        QStringList files;
    } batches[] = {
        {"the huge PNG and the damaged JPEG", {fileOf("a 30000x30000 PNG"), fileOf("a JPEG damaged in the middle")}},
        {"every kind at once", every},
    };
    for (const Batch& b : batches) {
        SCOPED_TRACE(b.name);
        TfrmSorvel& w = open();
        fakes.prompts.shown.clear();
        // The first box waits for the rest of the batch; one that comes up over
        // it is closed at once, as the user closes the newest box first.
        int depth = 0;
        fakes.prompts.onShow = [&w, &depth](const testing_support::FakePrompts::Shown&) {
            if (depth > 0) return;
            ++depth;
            QDeadlineTimer guard(60000);
            while (w.frmImageList->isLoading() && !guard.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            --depth;
            EXPECT_FALSE(w.frmImageList->isLoading()) << "the batch did not end under the first box";
        };
        addPicturesThroughTheButton(w, b.files);
        fakes.prompts.onShow = nullptr;

        QStringList expected, kept;
        for (const auto& c : cases) {
            if (!b.files.contains(c.file)) continue;
            if (c.fault == PictureFault::None)
                kept << c.file;
            else
                expected << c.file + QStringLiteral(
                                         "ファイルの読込中にエラーが発生しました。ファイルが破損しているか対応していない"
                                         "可能性があります。");
        }
        QStringList shown = errorsShown();
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown.join('\n').toStdString(), expected.join('\n').toStdString());
        EXPECT_EQ(listedFiles(w), kept);
        EXPECT_EQ(w.frmImageList->ImageTotalCount(), kept.size());
        for (int i = 0; i < w.project().vsttree.count(); ++i) {
            const TMyRec& rec = *w.project().vsttree.at(i);
            for (const auto& c : cases) {
                if (c.file == rec.ImageFileName) {
                    EXPECT_EQ(QSize(rec.ImageSizeW, rec.ImageSizeH), c.size) << rec.ImageFileName.toStdString();
                }
            }
        }
        parts = MainWindowParts();
    }
}

// Files that went bad after they were added: the start button's question names
// exactly the pictures the picture button would refuse, and the song that
// became a text file, each with why in the interface's words; the JPEG cut
// short is kept, as adding kept it.
TEST_F(RealWindowPictures, TheStartQuestionNamesEachFileWithWhy) {
    const std::vector<broken_files::PictureCase> cases = broken_files::pictureCases(dir);
    const std::map<PictureFault, QString> why = {
        {PictureFault::Damaged, QStringLiteral("ファイルが壊れているか、途中までしかありません。")},
        {PictureFault::TooLarge, QStringLiteral("画像が大きすぎて読み込めません。")},
        {PictureFault::NotPicture, QStringLiteral("画像ファイルではありません。")},
        {PictureFault::Empty, QStringLiteral("ファイルが空です（0 バイト）。")},
    };
    // Each file as it was when added: a whole picture of its kind.
    std::vector<QByteArray> later;
    QStringList files;
    for (const auto& c : cases) {
        later.push_back(dir.read(c.file));
        QImage whole(64, 48, QImage::Format_RGB32);
        whole.fill(Qt::darkYellow);
        ASSERT_TRUE(whole.save(c.file, c.file.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG"));
        files << c.file;
    }
    const QString song = dir.file(QStringLiteral("song.wav"));
    ASSERT_TRUE(testing_support::writeSilentWav(song, 5 * 1000000LL));

    TfrmSorvel& w = open();
    addPicturesThroughTheButton(w, files);
    fakes.fileDialogs.openFilesResults.push_back({song});
    w.btnAddAudioFile->click();
    settle();
    ASSERT_EQ(listedFiles(w), files);
    ASSERT_EQ(w.project().vsttree1.count(), 1);
    ASSERT_TRUE(errorsShown().isEmpty()) << errorsShown().join('\n').toStdString();

    for (size_t i = 0; i < cases.size(); ++i) dir.write(QFileInfo(cases[i].file).fileName(), later[i]);
    dir.write(QStringLiteral("song.wav"), "これは歌ではありません\n");

    QString lines;
    for (const auto& c : cases)
        if (c.fault != PictureFault::None) lines += QDir::toNativeSeparators(c.file) + QStringLiteral(" : ") + why.at(c.fault) + QLatin1Char('\n');
    lines += QDir::toNativeSeparators(song) + QStringLiteral(" : 音楽や動画のファイルではありません。");

    fakes.prompts.shown.clear();
    fakes.prompts.queue(Answer::No);
    w.btnStartConvert->click();
    settle();
    ASSERT_EQ(fakes.prompts.shown.size(), 1u);
    EXPECT_EQ(fakes.prompts.shown[0].text.toStdString(),
              (QStringLiteral("次のファイルが見つからないか読み込めません。これらを除いて動画が作られます：\n\n") + lines +
               QStringLiteral("\n\nこのまま変換しますか？"))
                  .toStdString());
    EXPECT_EQ(fakes.prompts.shown[0].buttons, Prompts::Buttons::YesNo);
    EXPECT_EQ(listedFiles(w), files);
}

// Four pictures or four clips chosen together, the second a text file with
// the extension of its kind: the other three are added in the chosen order,
// and the text file is named in a box; no chosen file goes unmentioned.
TEST_F(RealWindowPictures, AFileThatIsNoPictureOrClipIsNamedAndTheOthersAreAdded) {
    ASSERT_FALSE(testing_support::ffmpegProgram().isEmpty()) << "the ffmpeg program makes the clips";
    auto clip = [&](int i) {
        const QString file = dir.file(QStringLiteral("clip%1.mp4").arg(i));
        EXPECT_TRUE(testing_support::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "1", "-an"}, file));
        return file;
    };
    auto pipe = [&](const QString& name) {
        const QString file = dir.file(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        return file;
    };
    struct Case {
        const char* name;
        bool clips;
        QStringList chosen;
    };
    const Case cases[] = {
        {"pictures", false,
         {picture(1), dir.write(QStringLiteral("メモ.png"), "これは画像ではありません\n"), picture(2), picture(3)}},
        {"clips", true, {clip(1), dir.write(QStringLiteral("メモ.mp4"), "これは動画ではありません\n"), clip(2), clip(3)}},
        // Pipes nothing writes to: a reader that opened one would wait for ever.
        {"a pipe among pictures", false, {picture(4), pipe(QStringLiteral("pipe.png")), picture(5), picture(6)}},
        {"a pipe among clips", true, {clip(4), pipe(QStringLiteral("pipe.mp4")), clip(5), clip(6)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmSorvel& w = open();
        fakes.prompts.shown.clear();
        fakes.fileDialogs.openFilesResults.push_back(c.chosen);
        (c.clips ? w.btnAddVideoFiles : w.btnAddImageFile)->click();
        while (w.frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        EXPECT_EQ(errorsShown(), QStringList{c.chosen[1] + QStringLiteral(
                                                              "ファイルの読込中にエラーが発生しました。ファイルが破損しているか"
                                                              "対応していない可能性があります。")});
        EXPECT_EQ(listedFiles(w), (QStringList{c.chosen[0], c.chosen[2], c.chosen[3]}));
        EXPECT_EQ(w.frmImageList->ImageTotalCount(), 3);
        for (int i = 0; i < w.project().vsttree.count(); ++i)
            EXPECT_EQ(bool(w.project().vsttree.at(i)->isVideo), c.clips);
        parts = MainWindowParts();
    }
}

}  // namespace

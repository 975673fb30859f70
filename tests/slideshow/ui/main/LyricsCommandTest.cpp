#include "slideshow/ui/main/LyricsCommand.h"

#include "platform/base/AppPaths.h"
#include "slideshow/project/Language.h"
#include "slideshow/project/Settings.h"
#include "slideshow/ui/lyrics/LRCUnit.h"
#include "slideshow/ui/main/SongListView.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using testing_support::FakeFileDialogs;
using testing_support::FakeServiceSet;

namespace {

class LyricsCommandTest : public testing::Test {
protected:
    void SetUp() override {
        // A lyrics timer beside the program.
        program = testing_support::prepareProgramFolders(dir);
        dir.write(QStringLiteral("program/corvisk"), "");
        parts = buildMainWindow(fakes.services(), {});
        window = parts.window.get();
        window->show();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        fakes.prompts.shown.clear();  // what starting up had to say
        fakes.launcher.started.clear();
    }
    void TearDown() override {
        parts = MainWindowParts();
        AppPaths::reset();
    }

    PMyRec addSong(const QString& name, const QString& lyrics = QString()) {
        TMyRec d;
        d.Text = name;
        d.ImageIndex = 1;
        d.Id = QStringLiteral("Musics");
        d.OriginalImageFileName = dir.file(name);
        d.ImageFileName = d.OriginalImageFileName;
        d.MusicDuration = 60'000'000;
        d.LrcFileName = lyrics;
        PMyRec song = AddMusicNodeToList(window->project().vsttree1, d, window->project().Ids);
        window->vsttree1View->listChanged();
        window->UpdateStatus(0);
        return song;
    }

    // Runs the lyrics dialog of song; inDialog sees it while it is shown.
    void editLyrics(PMyRec song, const std::function<void(TLRCFrm&)>& inDialog) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* frm = dynamic_cast<TLRCFrm*>(QApplication::activeModalWidget());
            ASSERT_NE(frm, nullptr);
            seen = true;
            inDialog(*frm);
            if (frm->isVisible()) frm->reject();
        });
        EditSongLyrics(*window, song, &settings, fakes.services());
        EXPECT_TRUE(seen);
    }

    testing_support::TempDir dir;
    QString program;
    FakeServiceSet fakes;
    SlideshowSettings settings;
    MainWindowParts parts;
    TfrmSorvel* window = nullptr;
};

}  // namespace

// Without songs the command asks for one and runs the adding of songs; with
// songs but none chosen it asks for a choice; a chosen song gets its dialog.
TEST_F(LyricsCommandTest, AsksForASongBeforeOpeningTheDialog) {
    using testing_support::lyricsDialogsOpenedBy;
    EXPECT_TRUE(lyricsDialogsOpenedBy([&] { menuAddLRCFileClick(*window, fakes.prompts); }).isEmpty());
    ASSERT_EQ(fakes.prompts.texts(), QStringList{LangDialogAddMusicFirst});
    EXPECT_EQ(fakes.prompts.shown.back().icon, Prompts::Icon::Information);
    ASSERT_EQ(fakes.fileDialogs.calls.size(), 1u);  // the songs' file dialog
    EXPECT_EQ(fakes.fileDialogs.calls[0].kind, FakeFileDialogs::Call::OpenFiles);

    addSong(QStringLiteral("a.mp3"));
    PMyRec second = addSong(QStringLiteral("b.mp3"));
    EXPECT_TRUE(lyricsDialogsOpenedBy([&] { menuAddLRCFileClick(*window, fakes.prompts); }).isEmpty());
    EXPECT_EQ(fakes.prompts.texts().last(), LangDialogSelectMusicFirst);

    window->vsttree1View->setCurrentIndex(window->vsttree1View->model()->index(1, 0));
    const QStringList shown = lyricsDialogsOpenedBy([&] { window->btnLRCSet->click(); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], LangListColumns10 + QStringLiteral(" : ") + second->Text);
}

// A song without lyrics gets the file chooser before the dialog shows, in the
// lyrics folder and with the lyrics filter; the folder of a chosen file is
// remembered.
TEST_F(LyricsCommandTest, SongWithoutLyricsChoosesAFileFirst) {
    settings.StartFolders[int(StartFolder::LOD)] = QStringLiteral("/lyrics/start");
    PMyRec song = addSong(QStringLiteral("a.mp3"));

    // Cancelled: the dialog shows without a file and OK stays off.
    editLyrics(song, [&](TLRCFrm& frm) {
        ASSERT_EQ(fakes.fileDialogs.calls.size(), 1u);
        EXPECT_TRUE(frm.edtLRCFile->text().isEmpty());
        EXPECT_FALSE(frm.btnOK->isEnabled());
    });
    const FakeFileDialogs::Call& call = fakes.fileDialogs.calls[0];
    EXPECT_EQ(call.kind, FakeFileDialogs::Call::OpenFile);
    EXPECT_EQ(call.folder, QStringLiteral("/lyrics/start"));
    EXPECT_TRUE(call.filter.contains(QStringLiteral("*.lrc")));
    EXPECT_TRUE(call.filter.contains(QStringLiteral("*.ksc")));
    EXPECT_TRUE(call.filter.contains(QStringLiteral("*.aks")));
    EXPECT_TRUE(song->LrcFileName.isEmpty());

    // Chosen and confirmed: the song keeps the file and its offset.
    const QString lrc = dir.write(QStringLiteral("lyrics/a.lrc"), "[00:03.00]one\n");
    fakes.fileDialogs.openFileResults.push_back(lrc);
    editLyrics(song, [&](TLRCFrm& frm) {
        EXPECT_EQ(frm.edtLRCFile->text(), QStringLiteral("a.lrc"));
        EXPECT_EQ(frm.lblMusicFile->text(), LangListColumns10 + QStringLiteral(" : a.mp3"));
        frm.btnForward01->click();  // 0.1 s earlier
        frm.btnMakeLyrics->click();  // the lyrics timer starts; the dialog stays
        ASSERT_EQ(fakes.launcher.started.size(), 1u);
        EXPECT_EQ(fakes.launcher.started[0].program, program + QStringLiteral("/corvisk"));
        EXPECT_TRUE(frm.isVisible());
        frm.btnOK->click();
    });
    EXPECT_EQ(song->LrcFileName, lrc);
    EXPECT_EQ(song->LrcDelayTime, -100'000);
    EXPECT_EQ(settings.startFolder(StartFolder::LOD), dir.file(QStringLiteral("lyrics")));

    // A song with lyrics opens straight on them, with its offset; looking
    // and cancelling changes nothing in the project.
    const size_t chooserCalls = fakes.fileDialogs.calls.size();
    window->project().ProjectModified = false;
    editLyrics(song, [&](TLRCFrm& frm) {
        EXPECT_EQ(frm.AudioDelayTime, 100'000);
        EXPECT_TRUE(frm.btnOK->isEnabled());
    });
    EXPECT_EQ(fakes.fileDialogs.calls.size(), chooserCalls);
    EXPECT_FALSE(window->project().ProjectModified);
    editLyrics(song, [&](TLRCFrm& frm) { frm.btnBack1->click(); });
    EXPECT_TRUE(window->project().ProjectModified);
    EXPECT_EQ(song->LrcDelayTime, -100'000);  // cancelled: the offset stays
}

// The sample picture shows the frame the export of the profile chosen now
// draws, in its shape: it follows every change of the profile.
TEST_F(LyricsCommandTest, SampleHasTheShapeOfTheChosenProfilesFrame) {
    PMyRec picture = window->project().vsttree.append();
    picture->ImageSizeW = 1600;  // a 16:9 picture: the DVD keeps it wide
    picture->ImageSizeH = 900;
    const QString lrc = dir.write(QStringLiteral("a.lrc"), "[00:01.00]one\n");
    PMyRec song = addSong(QStringLiteral("a.mp3"), lrc);
    auto row = [&](const char* title) {
        for (int i = 0; i < window->cbxProfile->count(); ++i)
            if (window->cbxProfile->itemText(i).startsWith(QLatin1String(title))) return i;
        ADD_FAILURE() << "no profile " << title;
        return 0;
    };
    // A 16:9 frame fills 632 x 356; a 4:3 one is as high and narrower.
    const QSize wide(632, 356), fourThree(475, 356);
    const struct {
        const char* profile;
        QSize sample;
    } cases[] = {
        {"VCD", fourThree},       // 352*240 shown 4:3
        {"HD H.264", wide},       // 1280*720
        {"MP4", wide},            // the automatic size of the 16:9 picture
        {"iPad 1-2", fourThree},  // 1024*768
        {"PAL DVD", wide},        // 720*576 shown 16:9
        {"VCD", fourThree},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        window->cbxProfile->setCurrentIndex(row(c.profile));
        window->vsttree1View->setCurrentIndex(window->vsttree1View->model()->index(0, 0));
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* frm = dynamic_cast<TLRCFrm*>(QApplication::activeModalWidget());
            ASSERT_NE(frm, nullptr);
            seen = true;
            EXPECT_EQ(frm->previewPicture().size(), c.sample);
            EXPECT_EQ(frm->Image1->size(), c.sample);
            frm->reject();
        });
        window->btnLRCSet->click();
        EXPECT_TRUE(seen);
    }
    EXPECT_EQ(song->LrcFileName, lrc);
}

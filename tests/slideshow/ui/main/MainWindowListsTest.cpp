/*
 * Tests the main window's song list, status panels, template menu and edit and popup menus on a
 * window built as the program builds it, with fake services and temporary program folders. The
 * fixture prepares the folders, then builds and shows the window. Helpers add songs to vsttree1 or
 * pictures to vsttree, or send a left click to the song view. Each test changes the lists, calls
 * UpdateStatus or a menu updater, then reads labels, model rows and action states.
 */
#include "slideshow/ui/main/SorvelFrm.h"

#include "platform/base/AppPaths.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/main/SongListView.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// The song list and the status bar inside the main window.
class MainWindowListsTest : public testing::Test {
protected:
    void SetUp() override {
        testing_support::prepareProgramFolders(dir);
        parts = buildMainWindow(fakes.services(), {});
        window = parts.window.get();
        window->show();
        // Lets the events queued by building and showing the window run before any test reads
        // widgets.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void TearDown() override {
        // Assigning an empty MainWindowParts destroys the window; only after that is AppPaths
        // reset, so the next test starts from its defaults.
        parts = MainWindowParts();
        AppPaths::reset();
    }

    PMyRec addSong(const QString& name) {
        TMyRec d;
        d.Text = name;
        d.ImageIndex = 1;
        d.Id = QStringLiteral("Musics");
        d.OriginalImageFileName = QStringLiteral("/music/") + name;
        d.ImageFileName = d.OriginalImageFileName;
        d.MusicFormat = QStringLiteral("mp3 (MPEG)");
        // The record goes through AddMusicNodeToList with the project's Ids, as a real song would,
        // and the added record is returned so tests can read its Text.
        return AddMusicNodeToList(window->project().vsttree1, d, window->project().Ids);
    }
    void addPicture(bool clip = false) {
        PMyRec rec = window->project().vsttree.append();
        // A clip counts as a video: the first test adds one plain picture and one clip and expects
        // AddVideoCount to be 1.
        rec->isVideo = clip;
    }
    void clickAt(const QPoint& pos) {
        QWidget* vp = window->vsttree1View->viewport();
        // The press carries the held left button and the release carries none, as in a real click.
        // Both are sent synchronously, so the view has reacted before clickAt returns.
        QMouseEvent press(QEvent::MouseButtonPress, pos, vp->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, vp->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(vp, &release);
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    MainWindowParts parts;
    TfrmSorvel* window = nullptr;
};

}  // namespace

TEST_F(MainWindowListsTest, StatusAndSongListFollowTheLists) {
    TfrmSorvel& w = *window;
    EXPECT_EQ(w.vsttree1View->model()->headerData(0, Qt::Horizontal).toString(), LangListColumns10);
    EXPECT_EQ(w.vsttree1View->model()->headerData(4, Qt::Horizontal).toString(), LangSongColumnAction);
    EXPECT_FALSE(w.menuClearAll->isEnabled());

    addSong(QStringLiteral("one.mp3"));
    addSong(QStringLiteral("two.mp3"));
    addPicture();
    addPicture(true);
    w.UpdateStatus(0);
    // Only the two songs become rows; pictures go to vsttree. Row text is prefixed with its
    // 1-based number, so row 1 reads "2.two.mp3".
    EXPECT_EQ(w.vsttree1View->model()->rowCount(), 2);
    EXPECT_EQ(w.vsttree1View->model()->data(w.vsttree1View->model()->index(1, 0)).toString(),
              QStringLiteral("2.two.mp3"));
    // Each count is padded with one space before it and two after: 2 songs give " 2  ".
    EXPECT_EQ(w.statusPanels[2]->text(), QStringLiteral(" 2  "));
    EXPECT_EQ(w.statusPanels[4]->text(), QStringLiteral(" 1  "));
    EXPECT_EQ(w.statusPanels[7]->text(), QStringLiteral(" 1  "));
    EXPECT_EQ(w.AddVideoCount, 1);
    EXPECT_FALSE(w.PanelFG->isVisible());
    EXPECT_TRUE(w.menuClearAll->isEnabled());
    EXPECT_TRUE(w.menuClearAllImages->isEnabled());
    EXPECT_TRUE(w.menuClearAllAudios->isEnabled());
    EXPECT_TRUE(w.listPopup->popupClearAllAudios->isEnabled());

    // No clearing while an export runs.
    w.project().Converting = true;
    // With Converting set, the same counts leave the clear-all actions disabled.
    w.UpdateStatus(0);
    EXPECT_FALSE(w.menuClearAll->isEnabled());
    EXPECT_FALSE(w.menuClearAllAudios->isEnabled());
}

TEST_F(MainWindowListsTest, DeleteIconMarksTheProjectAndUpdatesTheCounts) {
    TfrmSorvel& w = *window;
    addSong(QStringLiteral("one.mp3"));
    addSong(QStringLiteral("two.mp3"));
    w.UpdateStatus(0);
    // Cleared here so the check below shows that the deletion itself marks the project.
    w.project().ProjectModified = false;

    // The queued Yes answers the delete confirmation, which must be the only prompt shown.
    fakes.prompts.queue(Prompts::Answer::Yes);
    const QModelIndex cell = w.vsttree1View->model()->index(0, SongListModel::ColDelete);
    // Clicking the centre of the icon in row 0's delete cell removes one.mp3, and the rows
    // renumber, so two.mp3 becomes "1.two.mp3".
    clickAt(w.vsttree1View->partRect(cell, SongListModel::HitPart::Icon).center());
    ASSERT_EQ(fakes.prompts.shown.size(), 1u);
    EXPECT_EQ(w.project().vsttree1.count(), 1);
    EXPECT_EQ(w.project().vsttree1.at(0)->Text, QStringLiteral("two.mp3"));
    EXPECT_TRUE(w.project().ProjectModified);
    EXPECT_EQ(w.statusPanels[2]->text(), QStringLiteral(" 1  "));
    EXPECT_EQ(w.vsttree1View->model()->data(w.vsttree1View->model()->index(0, 0)).toString(),
              QStringLiteral("1.two.mp3"));
}

TEST_F(MainWindowListsTest, LyricsLabelGoesToTheLyricsCommand) {
    TfrmSorvel& w = *window;
    PMyRec song = addSong(QStringLiteral("one.mp3"));
    w.UpdateStatus(0);
    const QModelIndex cell = w.vsttree1View->model()->index(0, SongListModel::ColLyricsCommand);
    const QStringList shown = testing_support::lyricsDialogsOpenedBy(
        [&] { clickAt(w.vsttree1View->partRect(cell, SongListModel::HitPart::Label).center()); });
    ASSERT_EQ(shown.size(), 1);
    // The dialog's label joins the first column's title, " : " and the song's text.
    EXPECT_EQ(shown[0], LangListColumns10 + QStringLiteral(" : ") + song->Text);
}

TEST_F(MainWindowListsTest, TemplateCheckedWritesTheSettingAndTheStatus) {
    TfrmSorvel& w = *window;
    // A single call must reach the project, the stored settings read back by a fresh
    // SlideshowSettings, exactly one checked template item and status panel 6.
    w.UpdateTemplateChecked(7);
    EXPECT_EQ(w.project().Template(), 7);
    SlideshowSettings stored;
    stored.Init();
    EXPECT_EQ(stored.Template, 7);
    int checked = 0;
    for (QAction* item : w.templateItems)
        if (item->isChecked()) {
            ++checked;
            EXPECT_EQ(item->data().toInt(), 7);
        }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(w.statusPanels[6]->text(), QLatin1Char(' ') + LangTemplate7 + QStringLiteral("  "));
}

TEST_F(MainWindowListsTest, EditMenuAndListPopupEnabling) {
    TfrmSorvel& w = *window;
    addSong(QStringLiteral("one.mp3"));
    w.UpdateStatus(0);
    EditMenuState state = w.UpdatePopupMenu();
    EXPECT_TRUE(w.menuRemoveSelectedAudio->isEnabled());
    EXPECT_FALSE(w.menuRemoveSelectedImage->isEnabled());
    EXPECT_TRUE(state.popupmenuClearAll);

    addPicture();
    w.project().Opening = true;  // pictures are being added
    state = w.UpdatePopupMenu();
    EXPECT_FALSE(w.menuRemoveSelectedImage->isEnabled());
    EXPECT_FALSE(w.menuClearAll->isEnabled());
    w.project().Opening = false;
    w.UpdatePopupMenu();
    EXPECT_TRUE(w.menuRemoveSelectedImage->isEnabled());
    EXPECT_TRUE(w.menuClearAll->isEnabled());

    // A selected song row is needed before the song-list popup, which then enables its
    // open-location item.
    w.vsttree1View->selectRows({0});
    w.UpdatePopupMenuInList(PopupSender::SongList);
    EXPECT_TRUE(w.listPopup->popupAddaudioFiles->isVisible());
    EXPECT_FALSE(w.listPopup->popupAddimage->isVisible());
    EXPECT_TRUE(w.listPopup->popupOpenFileLocation->isEnabled());
    EXPECT_TRUE(w.listPopup->popUpmenuLRC->isVisible());

    // The thumbnail sender swaps the add-audio item for the add-image item; with -1, open-location
    // is disabled.
    w.UpdatePopupMenuInList(PopupSender::ThumbnailWindow, -1);
    EXPECT_FALSE(w.listPopup->popupAddaudioFiles->isVisible());
    EXPECT_TRUE(w.listPopup->popupAddimage->isVisible());
    EXPECT_FALSE(w.listPopup->popupOpenFileLocation->isEnabled());
}

/*
 * Builds the main window the way main() does, through buildMainWindow over fake services, in a
 * temporary folder laid out as the program expects. Options written with writeOption before
 * makeWindow are what the window reads as it is created. TearDown destroys the window parts and
 * then resets AppPaths, so each test starts over. The tests cover the texts and settings taken at
 * creation, the order of the template menu, the first show, the status panels, the minimum size,
 * how closing saves settings, and the window's messages.
 */
#include "slideshow/ui/main/SorvelFrm.h"

#include "platform/base/AppPaths.h"
#include "slideshow/project/Language.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The window as main() builds it, over the shipped profile table and a
// settings file the test may fill first.
class SorvelFrmTest : public testing::Test {
protected:
    void SetUp() override {
        testing_support::prepareProgramFolders(dir);
        // The OPP option points at videos/out/ with a trailing slash, which the output field is
        // later expected to end with.
        QDir().mkpath(dir.file(QStringLiteral("videos/out")));
        testing_support::writeOption(QStringLiteral("OPP"), dir.file(QStringLiteral("videos/out/")));
    }
    void TearDown() override {
        // Resetting parts destroys the window, and frmSorvel then becomes null, before the paths
        // it used are reset.
        parts = MainWindowParts();
        AppPaths::reset();
    }

    TfrmSorvel* makeWindow(const QStringList& args = {}) {
        // parts owns the window; the pointer returned stays valid until parts is replaced or
        // reset.
        parts = buildMainWindow(fakes.services(), args);
        return parts.window.get();
    }
    // What the settings file holds now.
    static SlideshowSettings storedSettings() {
        // A fresh object filled by Init, apart from the window's own settings, so it shows only
        // what was saved.
        SlideshowSettings settings;
        settings.Init();
        return settings;
    }
    static void settle() {
        // Several passes also handle events that were posted while earlier ones were being
        // handled.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    MainWindowParts parts;
};

QAction* checkedTemplate(TfrmSorvel& w) {
    // Gives the first checked template item, or nullptr when none is checked.
    for (QAction* item : w.templateItems)
        if (item->isChecked()) return item;
    return nullptr;
}

}  // namespace

TEST_F(SorvelFrmTest, CreationReadsTheLanguageAndTheSettingsAndTakesThem) {
    testing_support::writeOption(QStringLiteral("Template"), QStringLiteral("3"));
    testing_support::writeOption(QStringLiteral("ProfileIndex"), QStringLiteral("1"));
    auto* w = makeWindow();
    // Creation sets the frmSorvel global to the new window; destroying it clears the global again.
    EXPECT_EQ(frmSorvel, w);
    // The language file beside the program gave the texts; the settings were
    // read with the shipped profiles and the update check is on its way.
    const QList<ProfileRow>& profiles = parts.hooks->settings().Profiles;
    ASSERT_GE(profiles.size(), 3);
    EXPECT_TRUE(parts.hooks->web().TimerUpdate.isActive());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("TavorinFelvora"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("TavorinFelvora"));
    // No display name of its own: Qt would append it to every title ("... - 出力設定 — TavorinFelvora").
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    // The name is set back so later tests see the program's name again.
    QCoreApplication::setApplicationName(QStringLiteral("TavorinFelvora"));
    EXPECT_EQ(w->objectName(), QStringLiteral("Tavorin_QOLVIRN_JPN_Class"));
    EXPECT_EQ(w->size(), QSize(747, 578));
    EXPECT_TRUE(w->project().MainWindowReady);
    EXPECT_FALSE(w->project().ProjectModified);

    ASSERT_NE(checkedTemplate(*w), nullptr);
    // The stored Template 3 is the checked item, and its text is LangTemplate3.
    EXPECT_EQ(checkedTemplate(*w)->data().toInt(), 3);
    EXPECT_EQ(checkedTemplate(*w)->text(), LangTemplate3);
    EXPECT_EQ(w->cbxProfile->count(), profiles.size());
    EXPECT_EQ(w->cbxProfile->currentIndex(), 1);
    // ProfileIndex 1 selects the second row, and the project takes that row's current profile.
    EXPECT_EQ(w->project().Profile, profiles[1].current);
    EXPECT_TRUE(w->edtOutput->text().endsWith(QStringLiteral("out/")) ||
                w->edtOutput->text().endsWith(QStringLiteral("out\\")));
    // The help menu title is padded with three spaces on each side.
    EXPECT_EQ(w->menuHelp->title(), QStringLiteral("   ") + LangMenuHelp + QStringLiteral("(&H)   "));
    EXPECT_EQ(w->btnShare->text(), QStringLiteral("共有"));
    EXPECT_EQ(w->btnExtensionTools->text(), QStringLiteral("拡張ツール"));

    parts.window.reset();
    EXPECT_EQ(frmSorvel, nullptr);
}

TEST_F(SorvelFrmTest, DamagedSettingsStartWithTemplateZeroAndAnExistingProfile) {
    // 14 is past the last template, 13, and 999 is past the last profile; both fall back to 0.
    testing_support::writeOption(QStringLiteral("Template"), QStringLiteral("14"));
    testing_support::writeOption(QStringLiteral("ProfileIndex"), QStringLiteral("999"));
    auto* w = makeWindow();
    ASSERT_NE(checkedTemplate(*w), nullptr);
    EXPECT_EQ(checkedTemplate(*w)->data().toInt(), 0);
    ASSERT_GT(w->cbxProfile->count(), 0);
    EXPECT_EQ(w->cbxProfile->currentIndex(), 0);
    EXPECT_EQ(w->project().Profile, parts.hooks->settings().Profiles[0].current);
}

TEST_F(SorvelFrmTest, TemplateMenuHasTheFourteenTemplatesInMenuOrder) {
    auto* w = makeWindow();
    QList<int> order;
    for (QAction* item : w->templateItems) order << item->data().toInt();
    // The items follow menu order, not template numbers: 13 comes second and 2 comes sixth.
    EXPECT_EQ(order, (QList<int>{0, 13, 1, 4, 5, 2, 6, 12, 3, 7, 8, 9, 10, 11}));
}

TEST_F(SorvelFrmTest, FirstShowActivatesOnceAndShowsTheWelcomePanel) {
    // A 700-pixel-high screen is smaller than the program wants, which brings up the warning.
    fakes.screen.size = QSize(1024, 700);
    auto* w = makeWindow();
    w->show();
    settle();
    // An activation, a hide and a second show follow the first show. The counts below prove the
    // first-show handling ran once.
    QApplication::postEvent(w, new QEvent(QEvent::WindowActivate));
    w->hide();
    w->show();
    settle();
    // A first run in a fresh user folder: the install notice opens once.
    EXPECT_EQ(fakes.opener.urls.size(), 1);
    EXPECT_EQ(fakes.prompts.shown.size(), 1u);  // the small-screen warning, once
    EXPECT_TRUE(w->PanelFG->isVisible());
    // Panel 6 shows the name of the current template, template 0, with padding.
    EXPECT_EQ(w->statusPanels[6]->text(), QLatin1Char(' ') + LangTemplate0 + QStringLiteral("  "));

    // Counts of songs, pictures and clips; Mode 1 keeps the welcome panel away.
    TMyRec* clip = w->project().vsttree.append();
    clip->isVideo = true;
    w->project().vsttree.append();
    w->project().vsttree.append();
    w->project().vsttree1.append();
    // Panel 2 counts the one song in vsttree1. Panel 4 counts 2 pictures: three entries in
    // vsttree, minus the one video. Panel 7 counts that single clip.
    w->UpdateStatus(0);
    EXPECT_EQ(w->statusPanels[2]->text(), QStringLiteral(" 1  "));
    EXPECT_EQ(w->statusPanels[4]->text(), QStringLiteral(" 2  "));
    EXPECT_EQ(w->statusPanels[7]->text(), QStringLiteral(" 1  "));
    EXPECT_FALSE(w->PanelFG->isVisible());
    w->project().vsttree.clear();
    w->project().vsttree1.clear();
    // With both lists empty, Mode 1 keeps the welcome panel hidden, and Mode 0 shows it again.
    w->UpdateStatus(1);
    EXPECT_FALSE(w->PanelFG->isVisible());
    w->UpdateStatus(0);
    EXPECT_TRUE(w->PanelFG->isVisible());
}

TEST_F(SorvelFrmTest, WindowDoesNotShrinkBelowItsMinimum) {
    auto* w = makeWindow();
    w->show();
    settle();
    // Asking for 500x400 leaves the window at least 747x555.
    w->resize(500, 400);
    settle();
    EXPECT_GE(w->width(), 747);
    EXPECT_GE(w->height(), 555);
}

TEST_F(SorvelFrmTest, CloseGoesThroughTheCloseQuery) {
    auto* w = makeWindow();
    w->show();
    settle();
    // While Opening is set, the close is refused and no settings are written, so ProfileIndex
    // stays 0.
    w->project().Opening = true;
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(storedSettings().ProfileIndex, 0);

    w->project().Opening = false;
    ASSERT_GE(w->cbxProfile->count(), 3);
    w->cbxProfile->setCurrentIndex(2);
    // An accepted close saves the profile chosen in the combo box, index 2.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(storedSettings().ProfileIndex, 2);
}

TEST_F(SorvelFrmTest, EditSongMessageOnlyForSongsOfTheList) {
    auto* w = makeWindow();
    PMyRec song = w->project().vsttree1.append();
    song->Text = QStringLiteral("ours.mp3");
    song->OriginalImageFileName = song->ImageFileName = dir.file(song->Text);
    TMyRec stranger;
    stranger.Text = QStringLiteral("stranger.mp3");
    stranger.OriginalImageFileName = stranger.ImageFileName = dir.file(stranger.Text);
    // A record that is not in vsttree1 and a null pointer open no dialog; only the song in the
    // list opens one.
    const QStringList shown = testing_support::lyricsDialogsOpenedBy([&] {
        w->WMEditSongItem(&stranger);
        w->WMEditSongItem(nullptr);
        w->WMEditSongItem(song);
    });
    ASSERT_EQ(shown.size(), 1);
    // The dialog's caption is LangListColumns10, then " : " and the song's name.
    EXPECT_EQ(shown[0], LangListColumns10 + QStringLiteral(" : ours.mp3"));
}

TEST_F(SorvelFrmTest, RestoreMessageUnminimisesTheWindow) {
    auto* w = makeWindow();
    w->showMinimized();
    settle();
    ASSERT_TRUE(w->isMinimized());
    w->WMRestoreInstance();
    settle();
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(SorvelFrmTest, RestoreMessageShowsAHiddenWindowOnlyDuringAnExport) {
    auto* w = makeWindow();
    w->show();
    settle();
    w->hide();
    // While progressWindow is null, the restore message leaves a hidden window hidden.
    w->WMRestoreInstance();
    EXPECT_FALSE(w->isVisible());

    QWidget progress;
    // With a progress window set, as during an export, the same message shows the window again.
    w->progressWindow = &progress;
    w->WMRestoreInstance();
    EXPECT_TRUE(w->isVisible());
}

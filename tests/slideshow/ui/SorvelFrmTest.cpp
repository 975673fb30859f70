/*
 * Tests the main window TfrmSorvel, built over recording hooks and fake services. The tests cover
 * the order of calls the constructor makes, how stored template and profile settings are taken or
 * repaired, the template menu order, what the first show does, the status bar counts, the close
 * query, and the edit-song and restore messages. Each test gets a fresh temporary program root,
 * which TearDown resets. The hooks record each call the window makes by name in hooks.calls and
 * hand the window settings that SetUp fills with three profile rows and an output path.
 */
#include "slideshow/ui/SorvelFrm.h"

#include "platform/base/AppPaths.h"
#include "slideshow/project/Language.h"
#include "tests/slideshow/ui/RecordingHooks.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test builds its own window from this state, so settings changed before makeWindow are the
// ones the constructor reads.
class SorvelFrmTest : public testing::Test {
protected:
    void SetUp() override {
        // The language file path expected in the creation test is resolved under this root, so it
        // must be set before any window exists.
        AppPaths::setRoot(dir.path());
        // Three rows, so a stored ProfileIndex of 1 selects "avi row", and an index past the end
        // falls back to row 2, as the damaged-settings test expects.
        hooks.settings.Profiles = {{QStringLiteral("MP4"), QStringLiteral("mp4 row")},
                                   {QStringLiteral("AVI"), QStringLiteral("avi row")},
                                   {QStringLiteral("WMV"), QStringLiteral("wmv row")}};
        // The trailing separator is what the creation test checks survives into the output box.
        hooks.settings.OutputPath = QStringLiteral("/videos/out/");
    }
    void TearDown() override { AppPaths::reset(); }

    // args is passed through to the constructor unchanged; the default is an empty list.
    std::unique_ptr<TfrmSorvel> makeWindow(const QStringList& args = {}) {
        return std::make_unique<TfrmSorvel>(hooks, fakes.services(), args);
    }
    // Several passes let events posted by handlers of earlier events, such as show and activation,
    // be delivered too; a single pass can leave some of them pending.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    testing_support::TempDir dir;
    RecordingHooks hooks;
    testing_support::FakeServiceSet fakes;
};

// Returns the first checked template action, or nullptr when none is checked, so callers assert
// non-null before reading its data.
QAction* checkedTemplate(TfrmSorvel& w) {
    for (QAction* item : w.templateItems)
        if (item->isChecked()) return item;
    return nullptr;
}

}  // namespace

TEST_F(SorvelFrmTest, CreationCallsTheOtherPartsInOrderAndTakesTheSettings) {
    // Both values are in range, so the window must take them as stored; the next test covers
    // out-of-range ones.
    hooks.settings.Template = 3;
    hooks.settings.ProfileIndex = 1;
    auto w = makeWindow();
    // frmSorvel is a global that the constructor points at the new window; the end of the test
    // checks that destruction clears it.
    EXPECT_EQ(frmSorvel, w.get());
    // The constructor's call order: the language file first, then Init, the proxy settings, the
    // advertisement and the file associations. Any change of order fails here.
    EXPECT_EQ(hooks.calls,
              (QStringList{QStringLiteral("LoadLanguage:") +
                               AppPaths::programFile(QStringLiteral("Languages/Sorvel_JPN.lang")),
                           QStringLiteral("Init"), QStringLiteral("readProxySettings"),
                           QStringLiteral("startAdvertisement"), QStringLiteral("registerAssociations")}));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("TavorinFelvora"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("TavorinFelvora"));
    EXPECT_EQ(w->objectName(), QStringLiteral("Tavorin_QOLVIRN_JPN_Class"));
    // The starting size is 747 x 578; the minimum checked later is 747 x 555.
    EXPECT_EQ(w->size(), QSize(747, 578));
    EXPECT_TRUE(w->project().MainWindowReady);
    EXPECT_FALSE(w->project().ProjectModified);

    ASSERT_NE(checkedTemplate(*w), nullptr);
    EXPECT_EQ(checkedTemplate(*w)->data().toInt(), 3);
    EXPECT_EQ(checkedTemplate(*w)->text(), LangTemplate3);
    EXPECT_EQ(w->cbxProfile->count(), 3);
    EXPECT_EQ(w->cbxProfile->currentIndex(), 1);
    EXPECT_EQ(w->project().Profile, QStringLiteral("avi row"));
    // The box may show the path with either separator, so only the ending is compared.
    EXPECT_TRUE(w->edtOutput->text().endsWith(QStringLiteral("out/")) ||
                w->edtOutput->text().endsWith(QStringLiteral("out\\")));
    // The Help menu title is padded with three spaces on each side and carries the (&H)
    // accelerator.
    EXPECT_EQ(w->menuHelp->title(), QStringLiteral("   ") + LangMenuHelp + QStringLiteral("(&H)   "));
    EXPECT_EQ(w->btnShare->text(), QStringLiteral("共有"));
    EXPECT_EQ(w->btnExtensionTools->text(), QStringLiteral("拡張ツール"));

    // Destroying the window clears the global pointer.
    w.reset();
    EXPECT_EQ(frmSorvel, nullptr);
}

TEST_F(SorvelFrmTest, DamagedSettingsStartWithTemplateZeroAndAnExistingProfile) {
    // Template 14 is beyond the menu's ids 0 to 13, and profile 9 is beyond the three rows: the
    // window falls back to template 0 and to row 2, the last existing row.
    hooks.settings.Template = 14;
    hooks.settings.ProfileIndex = 9;
    auto w = makeWindow();
    ASSERT_NE(checkedTemplate(*w), nullptr);
    EXPECT_EQ(checkedTemplate(*w)->data().toInt(), 0);
    EXPECT_EQ(w->cbxProfile->currentIndex(), 2);
    EXPECT_EQ(w->project().Profile, QStringLiteral("wmv row"));
}

TEST_F(SorvelFrmTest, TemplateMenuHasTheFourteenTemplatesInMenuOrder) {
    auto w = makeWindow();
    QList<int> order;
    for (QAction* item : w->templateItems) order << item->data().toInt();
    // The menu order is not id order; each action's data holds the template id, not its position.
    EXPECT_EQ(order, (QList<int>{0, 13, 1, 4, 5, 2, 6, 12, 3, 7, 8, 9, 10, 11}));
}

TEST_F(SorvelFrmTest, FirstShowActivatesOnceAndShowsTheWelcomePanel) {
    // A 1024 x 700 screen brings up the small-screen warning on the first show.
    fakes.screen.size = QSize(1024, 700);
    auto w = makeWindow();
    // Drops the calls made during construction, so only what showing and activation add is
    // counted.
    hooks.calls.clear();
    w->show();
    settle();
    // A further activation and a hide and show cycle must not repeat the first-run check or the
    // warning.
    QApplication::postEvent(w.get(), new QEvent(QEvent::WindowActivate));
    w->hide();
    w->show();
    settle();
    EXPECT_EQ(hooks.calls.count(QStringLiteral("isFirstRun")), 1);
    EXPECT_EQ(fakes.prompts.shown.size(), 1u);  // the small-screen warning, once
    EXPECT_TRUE(w->PanelFG->isVisible());
    // Status panel 6 shows the template name with one space before and two after.
    EXPECT_EQ(w->statusPanels[6]->text(), QLatin1Char(' ') + LangTemplate0 + QStringLiteral("  "));

    // Counts of songs, pictures and clips; Mode 1 keeps the welcome panel away.
    TMyRec* clip = w->project().vsttree.append();
    // vsttree gets one clip and two pictures and vsttree1 gets one entry; the three panel counts
    // come out as 1, 2 and 1.
    clip->isVideo = true;
    w->project().vsttree.append();
    w->project().vsttree.append();
    w->project().vsttree1.append();
    w->UpdateStatus(0);
    EXPECT_EQ(w->statusPanels[2]->text(), QStringLiteral(" 1  "));
    EXPECT_EQ(w->statusPanels[4]->text(), QStringLiteral(" 2  "));
    EXPECT_EQ(w->statusPanels[7]->text(), QStringLiteral(" 1  "));
    // Once the lists hold items, the welcome panel hides.
    EXPECT_FALSE(w->PanelFG->isVisible());
    w->project().vsttree.clear();
    w->project().vsttree1.clear();
    // With empty lists, mode 1 still keeps the welcome panel hidden, while mode 0 shows it again.
    w->UpdateStatus(1);
    EXPECT_FALSE(w->PanelFG->isVisible());
    w->UpdateStatus(0);
    EXPECT_TRUE(w->PanelFG->isVisible());
}

TEST_F(SorvelFrmTest, WindowDoesNotShrinkBelowItsMinimum) {
    auto w = makeWindow();
    w->show();
    settle();
    // The request for 500 x 400 is not honoured below the floor: the width stays at least the
    // starting 747, and the height at least 555, which is below the starting 578.
    w->resize(500, 400);
    settle();
    EXPECT_GE(w->width(), 747);
    EXPECT_GE(w->height(), 555);
}

TEST_F(SorvelFrmTest, CloseGoesThroughTheCloseQuery) {
    auto w = makeWindow();
    w->show();
    settle();
    // While Opening is set, the close query refuses: close returns false, the window stays, and
    // the hooks' profile index keeps -999, the value expected when nothing was written.
    w->project().Opening = true;
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(hooks.profileIndexWritten, -999);

    w->project().Opening = false;
    // On an allowed close, the profile row selected at that moment is written back through the
    // hooks.
    w->cbxProfile->setCurrentIndex(2);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(hooks.profileIndexWritten, 2);
}

TEST_F(SorvelFrmTest, EditSongMessageOnlyForSongsOfTheList) {
    auto w = makeWindow();
    PMyRec song = w->project().vsttree1.append();
    TMyRec stranger;
    // A record that is not in vsttree1 and a null pointer are both ignored; only the song from the
    // list reaches the lyrics hook.
    w->WMEditSongItem(&stranger);
    w->WMEditSongItem(nullptr);
    w->WMEditSongItem(song);
    EXPECT_EQ(hooks.lyricsEdited, (QList<PMyRec>{song}));
}

TEST_F(SorvelFrmTest, RestoreMessageUnminimisesTheWindow) {
    auto w = makeWindow();
    w->showMinimized();
    settle();
    ASSERT_TRUE(w->isMinimized());
    // The restore message brings a minimised window back, and it stays visible.
    w->WMRestoreInstance();
    settle();
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(SorvelFrmTest, RestoreMessageShowsAHiddenWindowOnlyDuringAnExport) {
    auto w = makeWindow();
    w->show();
    settle();
    w->hide();
    // A hidden window with no export running stays hidden after restore.
    w->WMRestoreInstance();
    EXPECT_FALSE(w->isVisible());

    QWidget progress;
    // A non-null progressWindow marks an export as running; restore then shows the hidden window.
    w->progressWindow = &progress;
    w->WMRestoreInstance();
    EXPECT_TRUE(w->isVisible());
}

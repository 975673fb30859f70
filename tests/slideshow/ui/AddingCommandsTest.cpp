/*
 * Tests the add commands of a main window built with fake services. In the first test, a fake file
 * dialog hands back picture files, which go through the thumbnail window's loader into the
 * project's picture list. It checks the dialog call, the commands switched off while the batch
 * loads, and the list, counts and panels afterwards. The second test makes the media layer report
 * a failure and expects each add button to show the library prompt and log the message instead of
 * opening a dialog. Each test gets a fresh window and temporary program folders.
 */
#include "platform/base/AppPaths.h"
#include "platform/media/MediaLayer.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/AddingCommands.h"
#include "slideshow/ui/ImageListUnit.h"
#include "slideshow/ui/SorvelFrm.h"
#include "tests/slideshow/ui/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class AddingCommandsTest : public testing::Test {
protected:
    // Five rounds of events let the first activation create the thumbnail window; without it every
    // test would fail on a null pointer.
    void SetUp() override {
        testing_support::prepareProgramFolders(dir);
        parts = buildMainWindow(fakes.services(), {});
        w = parts.window.get();
        w->show();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_NE(w->frmImageList, nullptr) << "the thumbnail window is there after the first activation";
    }
    void TearDown() override {
        // The window is released first and the path root reset after it, so the next test starts
        // from the defaults.
        parts = MainWindowParts();
        AppPaths::reset();
    }
    // Each file gets its own width, 120 + i (file 3 is 123×90), so a list entry can be matched to
    // its file by ImageSizeW. The colour also changes with i.
    QStringList pictures(int n) {
        QStringList files;
        for (int i = 0; i < n; ++i) {
            QImage img(120 + i, 90, QImage::Format_RGB32);
            img.fill(QColor(20 * i, 80, 160));
            files << dir.file(QStringLiteral("pic%1.png").arg(i));
            EXPECT_TRUE(img.save(files.last()));
        }
        return files;
    }
    // Sleeps on WaitForMoreEvents while the loader runs, then does one more pass for events posted
    // as the batch ended.
    void waitForBatch() {
        while (w->frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    MainWindowParts parts;
    TfrmSorvel* w = nullptr;
};

}  // namespace

TEST_F(AddingCommandsTest, PicturesGoThroughTheThumbnailWindowIntoTheList) {
    EXPECT_EQ(w->frmImageList->parentWidget(), w->pnlThumbnail);
    const QStringList files = pictures(5);
    fakes.fileDialogs.openFilesResults.push_back(files);
    w->btnAddImageFile->click();

    ASSERT_EQ(fakes.fileDialogs.calls.size(), 1u);
    EXPECT_EQ(fakes.fileDialogs.calls[0].title, w->btnAddImageFile->text());
    EXPECT_TRUE(fakes.fileDialogs.calls[0].filter.contains(QStringLiteral("*.PNG")));
    // Opening is still true right after the click: the batch loads asynchronously, and until
    // waitForBatch the add and clear commands stay off.
    EXPECT_TRUE(w->project().Opening);
    EXPECT_FALSE(w->btnAddImageFile->isEnabled());
    EXPECT_FALSE(w->menuAddVideoFile->isEnabled());
    EXPECT_FALSE(w->menuClearAll->isEnabled());
    waitForBatch();

    ASSERT_EQ(w->project().vsttree.count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->project().vsttree.at(i)->ImageFileName, files[i]);
        EXPECT_EQ(w->project().vsttree.at(i)->ImageSizeW, 120 + i);
    }
    EXPECT_EQ(w->frmImageList->ImageTotalCount(), 5);
    EXPECT_TRUE(w->project().ProjectModified);
    EXPECT_FALSE(w->project().Opening);
    EXPECT_TRUE(w->btnAddImageFile->isEnabled());
    EXPECT_TRUE(w->btnStartConvert->isEnabled());
    EXPECT_TRUE(w->addingPanel->isHidden());
    EXPECT_TRUE(w->PanelFG->isHidden());
    EXPECT_EQ(w->addingGauge->value(), 10) << "one step per file from the loader, one from the list";
    EXPECT_EQ(w->statusPanels[4]->text().trimmed(), QStringLiteral("5"));

    // The next dialog starts in the folder of the first file.
    fakes.fileDialogs.openFilesResults.push_back({});
    w->menuAddImageFile->trigger();
    ASSERT_EQ(fakes.fileDialogs.calls.size(), 2u);
    EXPECT_EQ(fakes.fileDialogs.calls[1].folder, dir.path());
    EXPECT_FALSE(w->project().Opening) << "cancelling the dialog changes nothing";
}

TEST_F(AddingCommandsTest, WithoutTheMediaLibrariesNoDialogOpens) {
    // The failure is cleared before any check, so a failed expectation cannot leave the media
    // layer broken for later tests.
    MediaLayer::setFailureForTesting(QStringLiteral("libavformat missing"));
    w->btnAddImageFile->click();
    w->btnAddVideoFiles->click();
    w->btnAddAudioFile->click();
    MediaLayer::setFailureForTesting(QString());

    EXPECT_TRUE(fakes.fileDialogs.calls.empty());
    // One prompt per button, three in all, each with the load-library text.
    EXPECT_EQ(fakes.prompts.texts(), QStringList(3, LangDialogLoadLibErr));
    EXPECT_EQ(w->memoLog->toPlainText().count(QStringLiteral("libavformat missing")), 3);
    EXPECT_EQ(w->project().vsttree.count(), 0);
    EXPECT_TRUE(w->btnAddImageFile->isEnabled());
}

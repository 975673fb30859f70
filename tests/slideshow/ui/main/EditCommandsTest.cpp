#include "common/WebQueries.h"
#include "platform/base/AppPaths.h"
#include "slideshow/ui/edit/EditFrm.h"
#include "slideshow/ui/main/EditCommands.h"
#include "slideshow/ui/main/ImageListUnit.h"
#include "slideshow/ui/main/SorvelFrm.h"
#include "slideshow/ui/main/SorvelLifeCycle.h"
#include "tests/slideshow/ui/main/ProgramWindow.h"
#include "tests/support/FakeServices.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The main window with two pictures added through its thumbnail window.
class EditCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        testing_support::prepareProgramFolders(dir);
        parts = buildMainWindow(fakes.services(), {});
        w = parts.window.get();
        w->show();
        // A few event passes let the shown window finish its start-up work before the notice URL
        // is cleared and files are added.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_NE(w->frmImageList, nullptr);
        fakes.opener.urls.clear();  // the first run's notice
        QStringList files;
        for (int i = 0; i < 2; ++i) {
            QImage img(80, 50, QImage::Format_RGB32);
            img.fill(QColor(30 * i, 90, 150));
            files << dir.file(QStringLiteral("pic%1.png").arg(i));
            ASSERT_TRUE(img.save(files.last()));
        }
        // The fake open dialog returns both files when the add button asks. The loop then waits
        // until the thumbnail batch ends, and one more pass delivers what it posted.
        fakes.fileDialogs.openFilesResults.push_back(files);
        w->btnAddImageFile->click();
        while (w->frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        ASSERT_EQ(w->project().vsttree.count(), 2);
        // Cleared after adding, so each test can see that an edit sets it again.
        w->project().ProjectModified = false;

        commands = w->editing;
        ASSERT_NE(commands, nullptr);
        // The dialog runs without its own event loop. OK is pressed with the turn ticked, so every
        // test that reaches the dialog turns a picture right by 90 unless it sets runDialog
        // itself.
        commands->runDialog = [this](TfrmEdit& d) {
            shownFor.append(d.EditImageID);
            d.show();
            d.chbTurnRigth->setChecked(true);
            d.chbTurnRigth90->setChecked(true);
            d.btnOk->click();
        };
    }
    void TearDown() override {
        parts = MainWindowParts();
        AppPaths::reset();
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    MainWindowParts parts;
    TfrmSorvel* w = nullptr;
    EditCommands* commands = nullptr;
    QList<int> shownFor;
};

TEST_F(EditCommandsTest, EditIconOpensTheDialogAndOkLeavesATurnedCopy) {
    // The 80x50 picture turned 90 gives a 50x80 copy, named after the record's Id with ".jpg" in
    // the program temp folder. The other picture keeps a rotation of 0.
    emit w->frmImageList->editImage(1);
    ASSERT_EQ(shownFor, QList<int>{1});
    const PMyRec item = w->project().vsttree.at(1);
    EXPECT_EQ(item->Rotate, 90);
    EXPECT_TRUE(w->project().ProjectModified);
    EXPECT_TRUE(w->project().MainWindowReady) << "ready again once the dialog is gone";
    const QString copy = QDir(SorvelFolders::programTemp()).filePath(item->Id + QStringLiteral(".jpg"));
    EXPECT_EQ(item->ImageFileName, copy);
    EXPECT_EQ(QImage(copy).size(), QSize(50, 80));
    EXPECT_EQ(w->project().vsttree.at(0)->Rotate, 0);
}

// A phone's portrait photo is stored lying on its side with an orientation
// tag: it is added upright (thumbnail and recorded size), and the dialog's turn
// to the right turns the upright picture.
TEST_F(EditCommandsTest, PhonePortraitIsAddedUprightAndTurnedFromThere) {
    // The upright picture is 64x96 and is written with orientation tag 6. The record must hold
    // 64x96, and the thumbnail's quarters must lie within 8 of the upright layout.
    const QImage upright = testing_support::quarteredPicture(64, 96);
    const QString photo = testing_support::writeOrientedJpeg(dir, QStringLiteral("phone.jpg"), upright, 6);
    fakes.fileDialogs.openFilesResults.push_back({photo});
    w->btnAddImageFile->click();
    while (w->frmImageList->isLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    ASSERT_EQ(w->project().vsttree.count(), 3);
    const PMyRec item = w->project().vsttree.at(2);
    EXPECT_EQ(QSize(item->ImageSizeW, item->ImageSizeH), QSize(64, 96));
    const QImage thumbnail = w->frmImageList->items().at(2).picture;
    EXPECT_LE(testing_support::quartersDistance(thumbnail), 8) << "the thumbnail is upright";

    emit w->frmImageList->editImage(2);
    ASSERT_EQ(item->Rotate, 90);
    // The copy written by the edit carries no transformation, and it measures 96x64 as the upright
    // 64x96 turned right.
    QImageReader reader(item->ImageFileName);
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone) << "the copy is stored upright";
    const QImage copy = reader.read();
    ASSERT_EQ(copy.size(), QSize(96, 64));
    EXPECT_EQ(QSize(item->ImageSizeW, item->ImageSizeH), QSize(96, 64));
    EXPECT_LE(testing_support::quartersDistance(copy, {}, true), 6) << "the upright picture turned right";
}

TEST_F(EditCommandsTest, EditMenuOpensTheHighlightedPicture) {
    // ImageSelectedID marks the highlighted picture that the menu item edits.
    w->frmImageList->ImageSelectedID = 0;
    w->menuEditImage->trigger();
    EXPECT_EQ(shownFor, QList<int>{0});
    EXPECT_EQ(w->project().vsttree.at(0)->Rotate, 90);
}

TEST_F(EditCommandsTest, MoreFramesOpensTheFramePageInTheBrowser) {
    // This dialog turns to page 4, presses the more-frames button and cancels. The one URL opened
    // must equal WebQueries::framePage built from the fake web base, with path "/frame/index.php",
    // and it must not change when lowercased.
    commands->runDialog = [](TfrmEdit& d) {
        d.show();
        d.PageControl1->setCurrentIndex(4);
        d.btnMoreBorder->click();
        d.btnCancel->click();
    };
    commands->EditImages(0);
    ASSERT_EQ(fakes.opener.urls.size(), 1);
    const QUrl page = fakes.opener.urls[0];
    EXPECT_EQ(page, WebQueries::framePage(WebQueries::baseUrl(&fakes.web)));
    EXPECT_EQ(page.path(), QStringLiteral("/frame/index.php"));
    EXPECT_EQ(page.toString(), page.toString().toLower());
}

// Clips go to their own dialog (see the main window tests); this editor must not take them.
TEST_F(EditCommandsTest, ThePictureEditorTakesNoClipAndNoMissingPosition) {
    // The first record is marked as a clip, 7 lies past the two records, and -1 is before them;
    // none of the three may reach runDialog.
    w->project().vsttree.at(0)->isVideo = true;
    commands->EditImages(0);
    commands->EditImages(7);
    commands->EditImages(-1);
    EXPECT_TRUE(shownFor.isEmpty());
}

}  // namespace

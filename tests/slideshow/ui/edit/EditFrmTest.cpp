/*
 * Drives the edit dialog TfrmEdit end to end against three items whose pictures are real PNG files
 * in a temporary folder. SetUp fills an Environment with callbacks that record modification,
 * main-window readiness, frame-page requests and each rendered index. `open` builds the dialog,
 * loads one item and shows it, and the tests then work its controls and check the stored fields.
 * Rendering goes through EditModel::renderEditResult into a Temp subfolder, so the written copy
 * can be checked on disk. FakePrompts answers queued questions in order and records each prompt it
 * shows.
 */
#include "effects/view/TransView.h"
#include "slideshow/project/AddedItems.h"
#include "slideshow/project/Language.h"
#include "slideshow/ui/edit/EditFrm.h"
#include "slideshow/ui/edit/EditModel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using testing_support::FakePrompts;

// Picture A, clip B, picture C; the dialog renders into Temp of a test folder.
class EditFrmTest : public testing::Test {
protected:
    // Each picture is 40 high and 60, 61 or 62 wide, with TransitionID 5, 6 or 7. The delays are
    // in microseconds, so 3000000 is shown as 3 seconds.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            PMyRec r = list.append();
            r->Id = QStringLiteral("Pictrues%1").arg(i + 1);
            r->OriginalImageFileName = dir.file(QStringLiteral("p%1.png").arg(i));
            r->ImageFileName = r->OriginalImageFileName;
            r->TransitionID = 5 + i;
            r->PictureDelay = 3000000;
            r->TransitionDelay = 1000000;
            QImage img(60 + i, 40, QImage::Format_RGB32);
            img.fill(QColor(40 * i, 100, 200));
            img.save(r->OriginalImageFileName);
        }
        // Item 1 is a clip, so Next and Previous have to step over it.
        list.at(1)->isVideo = true;
        QImage frame(20, 20, QImage::Format_ARGB32);
        frame.fill(QColor(255, 215, 0, 128));
        // Writing rim/.keep creates the rim folder first, because QImage::save does not create
        // folders. The upper-case name lets a later test look the frame up by a lower-case path.
        dir.write(QStringLiteral("rim/.keep"), "");
        frame.save(dir.file(QStringLiteral("rim/Gold.PNG")), "PNG");

        env.list = &list;
        env.prompts = &prompts;
        env.frameFolder = dir.file(QStringLiteral("rim"));
        // modified, ready and framePages record the dialog's calls, so tests can check when and
        // whether each call happened.
        env.setModified = [this] { modified = true; };
        env.setMainWindowReady = [this](bool on) { ready = on; };
        env.openFramePage = [this](Prompts*) { ++framePages; };
        // The source is always read from OriginalImageFileName, so every render starts from the
        // unedited picture.
        env.loadSource = [](const TMyRec& rec) { return QImage(rec.OriginalImageFileName); };
        // Records which item index was rendered before writing the edited copy into Temp, and
        // returns an empty string.
        env.renderItem = [this](TMyRec& rec, int index, const QImage& source) {
            rendered.append(index);
            EditModel::renderEditResult(rec, source, dir.file(QStringLiteral("Temp")));
            return QString();
        };
    }

    // processEvents lets the events queued by show() run before the test looks at the widgets.
    std::unique_ptr<TfrmEdit> open(int index) {
        auto d = std::make_unique<TfrmEdit>(env);
        d->openItem(index);
        d->show();
        QCoreApplication::processEvents();
        return d;
    }

    testing_support::TempDir dir;
    MyRecList list;
    FakePrompts prompts;
    TfrmEdit::Environment env;
    bool modified = false;
    // ready starts true so a test can see the dialog clear it while open and set it again
    // afterwards.
    bool ready = true;
    int framePages = 0;
    QList<int> rendered;
};

// The stored PictureDelay of 1500000000 is 1500 seconds, above the spin box's range, so the box
// shows 1000. Since nothing is stored, the item keeps its original value.
TEST_F(EditFrmTest, OpeningShowsTheItemAndCancelStoresNothing) {
    PMyRec a = list.at(0);
    a->PushPullLen = 3;
    a->LenDirection = 1;
    a->PictureDelay = 1500000000;
    const TMyRec before = *a;
    {
        auto d = open(0);
        EXPECT_FALSE(ready) << "documents wait while the dialog is open";
        // There are 176 transition rows and row = TransitionID - 1, so TransitionID 5 selects row
        // 4. PushPullLen 3 with LenDirection 1 is display row 19 out of 27.
        EXPECT_EQ(d->spSkinComboBox1->count(), 176);
        EXPECT_EQ(d->spSkinComboBox1->currentIndex(), 4);
        EXPECT_EQ(d->spSkinComboBox2->count(), 27);
        EXPECT_EQ(d->spSkinComboBox2->currentIndex(), 19);
        EXPECT_EQ(d->spSkinComboBox2->currentText(), LangEditfrmDisplay19);
        EXPECT_DOUBLE_EQ(d->sePictureDelay->value(), 1000.0);
        EXPECT_DOUBLE_EQ(d->seTransitionDelay->value(), 1.0);
        EXPECT_FALSE(d->btnApplication->isEnabled());
        EXPECT_TRUE(d->btnNext->isEnabled());
        EXPECT_EQ(d->PageControl1->currentIndex(), 0);
        EXPECT_FALSE(d->chbTurnRigth90->isEnabled());
        d->btnCancel->click();
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    EXPECT_TRUE(ready);
    EXPECT_FALSE(modified) << "filling the controls is no change";
    EXPECT_TRUE(rendered.isEmpty());
    EXPECT_EQ(a->PictureDelay, before.PictureDelay);
    EXPECT_EQ(a->PushPullLen, before.PushPullLen);
}

// Row 118 stores TransitionID 119, and display row 12 stores PushPullLen 1 with LenDirection 2.
// Rows 10 to 18 are PushPullLen 1 with direction row - 10.
TEST_F(EditFrmTest, OkStoresTheEditsAndRendersTheTurnedPicture) {
    auto d = open(0);
    d->spSkinComboBox1->setCurrentIndex(118);
    EXPECT_TRUE(d->btnApplication->isEnabled());
    EXPECT_TRUE(modified);
    d->spSkinComboBox2->setCurrentIndex(12);
    d->sePictureDelay->setValue(2.4);
    // The 270 choice is enabled only while the rotation box is checked.
    d->chbTurnRigth->setChecked(true);
    EXPECT_TRUE(d->chbTurnRigth270->isEnabled());
    d->chbTurnRigth270->setChecked(true);
    d->btnOk->click();

    EXPECT_EQ(d->result(), QDialog::Accepted);
    const PMyRec a = list.at(0);
    EXPECT_EQ(a->TransitionID, 119);
    EXPECT_EQ(a->PushPullLen, 1);
    EXPECT_EQ(a->LenDirection, 2);
    EXPECT_EQ(a->PictureDelay, 2400000);
    EXPECT_EQ(a->Rotate, 270);
    EXPECT_TRUE(a->beEdited);
    EXPECT_EQ(rendered, QList<int>{0});
    EXPECT_EQ(a->ImageFileName, EditModel::renderedCopyPath(dir.file(QStringLiteral("Temp")), a->Id));
    // The 60 x 40 source turned by 270 gives a 40 x 60 copy.
    EXPECT_EQ(QImage(a->ImageFileName).size(), QSize(40, 60)) << "the copy is turned";
}

// The file name contains the |%| and & marks that also appear inside stored AddImages strings. The
// test checks that the name comes back whole as one entry, with no error prompt.
TEST_F(EditFrmTest, AnAddedImageWhoseNameHoldsMarksIsKeptWhole) {
    testing_support::FakeFileDialogs dialogs;
    env.fileDialogs = &dialogs;
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QString name = dir.file(QStringLiteral("logo|%|1&x.png"));
    ASSERT_TRUE(logo.save(name, "PNG"));
    dialogs.openFileResults.push_back(name);
    auto d = open(0);
    d->btnAddImageBrower->click();
    ASSERT_EQ(d->chlbAddImage->count(), 1);
    EXPECT_EQ(d->chlbAddImage->item(0)->text(), QStringLiteral("logo|%|1&x.png"));
    d->btnOk->click();

    const QList<AddedItems::AddedImage> images = AddedItems::drawingImages(list.at(0)->AddImages);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].path, name);
    EXPECT_TRUE(prompts.shown.empty());
}

// A horizontal flip with no rotation still counts as an edit, so Apply writes a separate copy.
// Apply then disables itself until the next change.
TEST_F(EditFrmTest, FlipAloneStillGivesARenderedCopy) {
    auto d = open(0);
    d->chbFlipReverse->setChecked(true);
    d->btnApplication->click();
    EXPECT_FALSE(d->btnApplication->isEnabled());
    EXPECT_TRUE(d->isVisible()) << "Apply leaves the dialog open";
    const PMyRec a = list.at(0);
    EXPECT_TRUE(a->FlipHorizontal);
    EXPECT_TRUE(QFileInfo::exists(a->ImageFileName));
    EXPECT_NE(a->ImageFileName, a->OriginalImageFileName);
}

// Changing the transition marks the item as pending, so Next asks first. Answering No drops the
// change, and the dialog moves from 0 past clip 1 to item 2, whose TransitionID 7 shows as row 6.
TEST_F(EditFrmTest, NextAndPreviousSkipClipsAndAskAboutPendingChanges) {
    auto d = open(0);
    d->spSkinComboBox1->setCurrentIndex(99);
    prompts.queue(Prompts::Answer::No);
    d->btnNext->click();
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, LangDialogSaveChanged);
    EXPECT_EQ(d->EditImageID, 2) << "the clip is skipped";
    EXPECT_EQ(list.at(0)->TransitionID, 5) << "No discards the changes";
    EXPECT_EQ(d->spSkinComboBox1->currentIndex(), 6);
    EXPECT_FALSE(d->btnApplication->isEnabled());
    EXPECT_TRUE(d->btnNext->isEnabled());

    // Display row 3 is PushPullLen 2 with LenDirection 2. Yes stores and renders item 2 before
    // Previous moves on, going from 2 past the clip to 0.
    d->spSkinComboBox2->setCurrentIndex(3);
    prompts.queue(Prompts::Answer::Yes);
    d->btnPre->click();
    EXPECT_EQ(list.at(2)->PushPullLen, 2) << "Yes stores before moving";
    EXPECT_EQ(list.at(2)->LenDirection, 2);
    EXPECT_EQ(d->EditImageID, 0);

    // With nothing pending, no prompt is shown. OK then has nothing to store, so the only render
    // recorded is the one from Yes.
    d->btnNext->click();
    EXPECT_EQ(prompts.shown.size(), 2u) << "nothing pending, nothing asked";
    d->btnOk->click();
    EXPECT_EQ(rendered, QList<int>{2}) << "OK after moving without changes stores nothing more";
}

// Row 51 is transition style 52.
TEST_F(EditFrmTest, PreviewPlaysTheChosenTransitionOnceAndShowsThePictureAgain) {
    auto d = open(0);
    d->spSkinComboBox1->setCurrentIndex(51);
    // A clock that moves on by each pause instead of sleeping.
    uint32_t now = 0;
    int pauses = 0;
    d->TransView->setTickSource([&now] { return now; });
    d->TransView->setPause([&](int ms) {
        ++pauses;
        now += uint32_t(ms > 0 ? ms : 1);
    });
    d->btnPreview->click();
    EXPECT_EQ(d->TransView->Style(), 52);
    EXPECT_GT(pauses, 0);
    EXPECT_FALSE(d->TransView->Busy());
    EXPECT_TRUE(d->TransView->isHidden());
    EXPECT_FALSE(d->ImagePreview->isHidden());
    EXPECT_TRUE(d->btnPreview->isEnabled());
}

// The stored path names gold.png in lower case, while the file on disk is Gold.PNG. The list shows
// the file's own name without its extension.
TEST_F(EditFrmTest, FrameIsFoundInAnyCaseAndUncheckingRemovesIt) {
    const QString stored = dir.file(QStringLiteral("rim/gold.png"));
    list.at(0)->AddEdgeImage = stored;
    list.at(0)->EnableEdge = true;
    auto d = open(0);
    ASSERT_EQ(d->spSkinHorzListBox1->count(), 1);
    EXPECT_EQ(d->spSkinHorzListBox1->item(0)->text(), QStringLiteral("Gold"));
    EXPECT_EQ(d->spSkinHorzListBox1->currentRow(), 0);
    EXPECT_TRUE(d->chkAddEdge->isChecked());

    EXPECT_TRUE(d->btnMoreBorder->isHidden());
    // Tab 4 is the frame tab, and btnMoreBorder is shown only while it is current.
    d->PageControl1->setCurrentIndex(4);
    EXPECT_FALSE(d->btnMoreBorder->isHidden()) << "offered with the frame tab only";
    d->btnMoreBorder->click();
    EXPECT_EQ(framePages, 1);

    // Unchecking the box counts as a change and clears both the stored frame path and EnableEdge
    // on OK.
    d->chkAddEdge->setChecked(false);
    EXPECT_TRUE(d->btnApplication->isEnabled());
    d->btnOk->click();
    EXPECT_TRUE(list.at(0)->AddEdgeImage.isEmpty());
    EXPECT_FALSE(list.at(0)->EnableEdge);
}

}  // namespace

/*
 * Tests the TfrmMoreSet dialog widgets over a MoreSettings object. Fake file dialogs answer the
 * Select buttons, and a setModified callback records that the project was marked. SetUp writes a
 * small green picture to two files so that picks have real images to preview. Each test works the
 * widgets, clicks OK or Cancel, and checks what reached settings.Extras.
 */
#include "slideshow/ui/output/MoreSetFrm.h"

#include "slideshow/project/Language.h"
#include "tests/support/FakeServices.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QCoreApplication>

namespace {

// Only a KeyPress is sent. Key_A carries the text "a" so it arrives as a typed letter, while other
// keys carry no text.
void press(QWidget* w, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_A ? QStringLiteral("a") : QString());
    QCoreApplication::sendEvent(w, &event);
}

class MoreSetFrmTest : public testing::Test {
protected:
    // A failing ASSERT inside SetUp ends the test before its body runs.
    void SetUp() override {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::green);
        ASSERT_TRUE(img.save(picture));
        ASSERT_TRUE(img.save(framePng));
    }
    MoreSettingsEnvironment env() {
        MoreSettingsEnvironment e;
        e.dialogs = &dialogs;
        e.setModified = [this] { modified = true; };
        // This size text is copied into Extras.WatermarkFrameSize on OK.
        e.OutputSizeText = QStringLiteral("640*480");
        return e;
    }

    testing_support::TempDir dir;
    QString picture = dir.path() + "/Opening.png";
    QString framePng = dir.path() + "/frame.png";
    testing_support::FakeFileDialogs dialogs;
    MoreSettings settings;
    bool modified = false;
};

TEST_F(MoreSetFrmTest, ControlsReachTheSettingsOnOk) {
    TfrmMoreSet dialog(settings, env());
    // Constructing the dialog alone already marks the project.
    EXPECT_TRUE(modified);
    EXPECT_FALSE(dialog.header.editButton->isVisibleTo(&dialog)) << "no edit dialog to offer";
    // With empty settings the opening's seconds start at 5.
    EXPECT_EQ(dialog.header.seconds->value(), 5);
    EXPECT_EQ(dialog.header.mute->text(), LangSelectfrmFromHeader);
    EXPECT_FALSE(dialog.trailer.mute->isVisibleTo(&dialog));

    dialog.header.group->setChecked(true);
    dialogs.openFileResults = {picture};
    dialog.header.select->click();
    // The edit shows only the file name; the tooltip holds the full path that OK stores.
    EXPECT_EQ(dialog.header.edit->text(), QStringLiteral("Opening.png"));
    EXPECT_EQ(dialog.header.edit->toolTip(), picture);
    EXPECT_FALSE(dialog.header.preview->pixmap().isNull());
    dialog.header.seconds->setValue(8);
    // The click leaves the box checked, which turns into a music shift of minus the opening's 8
    // seconds below.
    dialog.header.mute->click();

    // The album frame controls live on the third tab.
    dialog.spSkinPageControl1->setCurrentIndex(2);
    dialog.frame.group->setChecked(true);
    dialogs.openFileResults = {framePng};
    dialog.frame.select->click();
    EXPECT_TRUE(dialog.frame.remove->isEnabled());
    // Typing does nothing; Backspace empties the edit.
    press(dialog.frame.edit, Qt::Key_A);
    EXPECT_EQ(dialog.frame.edit->text(), QStringLiteral("frame.png"));

    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const OutputExtras& x = settings.Extras;
    EXPECT_TRUE(x.HeaderEnabled);
    EXPECT_EQ(x.HeaderFileName, picture);
    // Seconds are stored as microseconds: 8 becomes 8'000'000.
    EXPECT_EQ(x.HeaderDuration, 8'000'000);
    EXPECT_EQ(x.HeaderMusicShift, -8'000'000);
    EXPECT_TRUE(x.FrameImageEnabled);
    EXPECT_EQ(x.FrameImageFileName, framePng);
    EXPECT_EQ(x.WatermarkFrameSize, QStringLiteral("640*480"));
}

// A phone's portrait photo chosen as the opening picture is previewed upright.
TEST_F(MoreSetFrmTest, OpeningPhotoIsPreviewedUpright) {
    // A 64x96 quartered picture saved as JPEG with EXIF orientation 8. The preview must apply the
    // orientation, coming out taller than wide with its quarters in place.
    const QString photo = testing_support::writeOrientedJpeg(dir, QStringLiteral("phone.jpg"),
                                                             testing_support::quarteredPicture(64, 96), 8);
    TfrmMoreSet dialog(settings, env());
    dialog.header.group->setChecked(true);
    dialogs.openFileResults = {photo};
    dialog.header.select->click();
    const QImage shown = dialog.header.preview->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_LT(shown.width(), shown.height()) << shown.width() << "x" << shown.height();
    EXPECT_LE(testing_support::quartersDistance(shown), 8);
}

TEST_F(MoreSetFrmTest, BackspaceAndCancel) {
    settings.Extras.BackgroundEnabled = true;
    settings.Extras.BackgroundFileName = framePng;
    TfrmMoreSet dialog(settings, env());
    EXPECT_TRUE(dialog.bg.group->isChecked());
    EXPECT_EQ(dialog.bg.edit->text(), QStringLiteral("frame.png"));
    // Backspace empties the edit and disables Remove. Cancel then leaves the stored background
    // untouched.
    press(dialog.bg.edit, Qt::Key_Backspace);
    EXPECT_TRUE(dialog.bg.edit->text().isEmpty());
    EXPECT_FALSE(dialog.bg.remove->isEnabled());
    dialog.btnCancel->click();
    EXPECT_TRUE(settings.Extras.BackgroundEnabled);
    EXPECT_EQ(settings.Extras.BackgroundFileName, framePng);
}

}  // namespace

/*
 * Tests OutputFrm, the dialog window over OutputDialogModel, by driving its widgets with synthetic
 * mouse, key and focus events. Each test then checks the texts, visibility, focus and the result
 * the dialog reports. The Fixture fakes the output folder by full path and records prompts, saved
 * profile indexes, main-window notices and more-settings pages. Leaving the file-name field is
 * what checks and completes a name, so tests show the dialog as the active window and move focus
 * before looking at the field. The last tests follow a name checked once and checked again when
 * Start is clicked.
 */
#include "slideshow/ui/output/OutputFrm.h"

#include "platform/base/DelphiFormat.h"
#include "slideshow/project/Language.h"
#include "tests/support/FakeServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>

namespace {

const QString kMp4 = QStringLiteral("MP4||mp4&mp4@640*480&mpeg4&25&aac+640*480&mpeg4&25&aac");

struct Fixture {
    testing_support::FakePrompts prompts;
    // Full paths, unlike the model test. Only "/out/Trip.mp4" exists at first, so the proposal is
    // the plain "My Video Album.mp4".
    QSet<QString> files{QStringLiteral("/out/Trip.mp4")};
    std::vector<int> morePages;
    std::vector<int> saved;
    std::vector<bool> ready;

    OutputDialogRequest request() const {
        OutputDialogRequest r;
        r.ProfileItems = {{QStringLiteral("MP4"), QStringLiteral("MP4 caption")}};
        r.Profiles = {kMp4};
        r.OutputPath = QStringLiteral("/out/");
        r.MusicCount = 1;
        // Only the music group is visible, and its preferred index 2 is mode 7, which needs
        // AutoFit. With AutoFit off the dialog falls back to mode 5.
        r.MusicFirstIndex = 2;
        r.AutoFitEnabled = false;
        r.MusicFirstVisible = true;
        r.ImageTotal = QStringLiteral("pictures 10");
        r.MusicTotal = QStringLiteral("music 60");
        r.ImageMusic = QStringLiteral("shorter : 50");
        r.Extras.HeaderEnabled = true;
        return r;
    }
    OutputDialogEnvironment env() {
        OutputDialogEnvironment e;
        e.prompts = &prompts;
        e.fileExists = [this](const QString& path) { return files.contains(path); };
        e.saveProfileIndex = [this](int i) { saved.push_back(i); };
        e.setMainWindowReady = [this](bool on) { ready.push_back(on); };
        // Every call returns extras with only the background on, whatever was set before.
        e.openMoreSettings = [this](int page) {
            morePages.push_back(page);
            OutputExtras x;
            x.BackgroundEnabled = true;
            return x;
        };
        return e;
    }
};

// Sends press and release straight to the widget's centre instead of calling click(), so the
// widget's own mouse handling runs.
void press(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// Only a key press is sent; the field is expected to act on the press alone.
void key(QWidget* w, int k) {
    QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
}

// Shows the dialog without a modal loop and makes it the active window, so
// that focus changes reach its widgets.
void showActive(OutputFrm& frm) {
    frm.show();
    QApplication::setActiveWindow(&frm);
    frm.activateWindow();
    // Events are processed so that showing and activation have taken effect before a test checks
    // focus.
    QApplication::processEvents();
}

void focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    // The focus change, and the leave or enter handling it triggers, run before this returns.
    QApplication::processEvents();
}

}  // namespace

TEST(OutputFrm, ShowsTheModelAndItsTexts) {
    Fixture f;
    OutputFrm frm(f.request(), f.env());
    // The caption ends the title, whatever comes before it.
    EXPECT_TRUE(frm.windowTitle().endsWith(LangSelectfrmCaption));
    EXPECT_EQ(frm.size(), QSize(600, 460));
    EXPECT_EQ(frm.lblImageTotal->text(), QStringLiteral("pictures 10"));
    EXPECT_EQ(frm.lblMusicTotal->text(), QStringLiteral("music 60"));
    EXPECT_EQ(frm.lblImageMusic->text(), QStringLiteral("shorter : 50"));
    // RadioButtons is zero-based: RadioButtons[i] is mode i + 1.
    EXPECT_EQ(frm.RadioButtons[0]->text(), LangOptionsfrmPicL0);
    EXPECT_EQ(frm.RadioButtons[6]->text(), LangOptionsfrmMusicLonger2);
    EXPECT_EQ(frm.btnOK->text(), LangToolBarStartConvert);
    EXPECT_EQ(frm.chbAddBG->text(), QStringLiteral("背景画像を追加"));

    showActive(frm);
    // Visibility is checked only after showing, since every widget of a hidden window reports
    // isVisible false.
    EXPECT_FALSE(frm.gbPicFirst->isVisible());
    EXPECT_TRUE(frm.gbMusicFirst->isVisible());
    EXPECT_EQ(frm.gbMusicFirst->y(), 86);
    EXPECT_FALSE(frm.RadioButtons[6]->isEnabled());
    EXPECT_TRUE(frm.RadioButtons[4]->isChecked());  // preferred mode 7 cannot work here
    EXPECT_TRUE(frm.chkAddHeader->isChecked());
    // The header box comes from the request's extras. The background stays off until more settings
    // report it.
    EXPECT_FALSE(frm.chbAddBG->isChecked());
    EXPECT_EQ(frm.edtOutputFile->text(), QStringLiteral("My Video Album.mp4"));
    EXPECT_EQ(frm.edtOutput->text(), QStringLiteral("/out/"));
    // The folder and profile fields exist but are not shown.
    EXPECT_FALSE(frm.edtOutput->isVisible());
    EXPECT_FALSE(frm.cbxProfile->isVisible());
    // The busy notice is sent once; the matching true comes only when the dialog ends.
    EXPECT_EQ(f.ready, std::vector<bool>{false});
}

TEST(OutputFrm, FileNameFieldFollowsFocus) {
    Fixture f;
    OutputFrm frm(f.request(), f.env());
    showActive(frm);
    ASSERT_TRUE(frm.isActiveWindow());

    focus(frm.edtOutputFile);
    // Entering the field removes the extension, leaving the bare name to edit.
    EXPECT_EQ(frm.edtOutputFile->text(), QStringLiteral("My Video Album"));

    // Enter leaves the field for the out-of-sight button.
    frm.edtOutputFile->setText(QStringLiteral("Holiday"));
    // Return moves focus to Button1 instead of pressing OK, so the name is completed and the
    // dialog stays open.
    key(frm.edtOutputFile, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), frm.Button1);
    EXPECT_EQ(frm.edtOutputFile->text(), QStringLiteral("Holiday.mp4"));
    EXPECT_FALSE(frm.isHidden());

    // A name typed with its extension keeps one.
    focus(frm.edtOutputFile);
    frm.edtOutputFile->setText(QStringLiteral("Beach.mp4"));
    key(frm.edtOutputFile, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(frm.edtOutputFile->text(), QStringLiteral("Beach.mp4"));

    // An existing file is refused and the field gets the focus back.
    focus(frm.edtOutputFile);
    frm.edtOutputFile->setText(QStringLiteral("Trip"));
    // Moving to btnMore is an ordinary leave. Trip.mp4 exists, so one box is shown and the field
    // takes the focus back.
    focus(frm.btnMore);
    EXPECT_EQ(f.prompts.shown.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), frm.edtOutputFile);

    // Toward Cancel it is no error: the proposal comes back.
    frm.edtOutputFile->setText(QStringLiteral("Trip"));
    // Moving toward btnCancel counts as leaving toward Cancel: no second box appears, and the
    // proposal replaces the typed name.
    focus(frm.btnCancel);
    EXPECT_EQ(f.prompts.shown.size(), 1u);
    EXPECT_EQ(frm.edtOutputFile->text(), QStringLiteral("My Video Album.mp4"));
}

TEST(OutputFrm, ExtrasBoxesOpenMoreSettingsAndOkGivesTheMode) {
    Fixture f;
    OutputFrm frm(f.request(), f.env());
    showActive(frm);

    // A press opens more settings at page 3, then shows the returned extras rather than toggling.
    // That is why a second press leaves the box checked and the header box, on in the request,
    // turns off.
    press(frm.chbAddBG);
    EXPECT_EQ(f.morePages, std::vector<int>{3});
    EXPECT_TRUE(frm.chbAddBG->isChecked());       // the new settings, not a toggle
    EXPECT_FALSE(frm.chkAddHeader->isChecked());
    press(frm.chbAddBG);
    EXPECT_TRUE(frm.chbAddBG->isChecked());
    // The More button opens the settings with page -1.
    frm.btnMore->click();
    EXPECT_EQ(f.morePages, (std::vector<int>{3, 3, -1}));

    frm.RadioButtons[6]->click();  // disabled: stays on mode 5
    // RadioButtons[5] is mode 6, the Tag reported after OK.
    frm.RadioButtons[5]->click();
    frm.edtOutputFile->setText(QStringLiteral("Final.mp4"));
    frm.btnOK->click();
    // QDialog::result is the accept code; OutputFrm::result is the dialog's own
    // OutputDialogResult.
    EXPECT_EQ(frm.QDialog::result(), QDialog::Accepted);
    EXPECT_EQ(frm.result().Tag, 6);
    EXPECT_EQ(frm.result().OutputFileName, QStringLiteral("Final.mp4"));
    // OK saves profile index 0 and frees the main window, each once.
    EXPECT_EQ(f.saved, std::vector<int>{0});
    EXPECT_EQ(f.ready, (std::vector<bool>{false, true}));
}

TEST(OutputFrm, CancelAndCloseGiveNoMode) {
    for (bool viaButton : {true, false}) {
        SCOPED_TRACE(viaButton ? "Cancel button" : "window closed");
        Fixture f;
        OutputFrm frm(f.request(), f.env());
        showActive(frm);
        // Both paths end with Tag 0 and the same handshake and saved index as OK.
        if (viaButton)
            frm.btnCancel->click();
        else
            frm.close();
        EXPECT_EQ(frm.result().Tag, 0);
        EXPECT_EQ(f.ready, (std::vector<bool>{false, true}));
        EXPECT_EQ(f.saved, std::vector<int>{0});
    }
}

// A file that another program made under the name after it was checked (when
// proposed, or when the field was left) stops the start with the name error;
// the dialog stays, and another name starts.
TEST(OutputFrm, StartChecksTheNameAgainForAFileMadeMeanwhile) {
    // Runs once with the proposed name and once with a name completed by Return; neither shows a
    // box before the file appears.
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "name typed" : "name proposed");
        Fixture f;
        OutputFrm frm(f.request(), f.env());
        showActive(frm);
        if (edited) {
            focus(frm.edtOutputFile);
            frm.edtOutputFile->setText(QStringLiteral("Holiday"));
            key(frm.edtOutputFile, Qt::Key_Return);
        }
        const QString name = frm.edtOutputFile->text();
        ASSERT_EQ(name, edited ? QStringLiteral("Holiday.mp4") : LangSelectfrmMyVideoAlbum + QStringLiteral(".mp4"));
        ASSERT_TRUE(f.prompts.shown.empty());
        // The fake folder gains the file only after the name was checked.
        f.files.insert(QStringLiteral("/out/") + name);

        // Start checks the name again. The box uses the file-exists text with the name filled in,
        // the dialog stays open, and the field gets focus.
        frm.btnOK->click();
        QApplication::processEvents();
        EXPECT_TRUE(frm.isVisible());
        EXPECT_NE(frm.QDialog::result(), QDialog::Accepted);
        ASSERT_EQ(f.prompts.shown.size(), 1u);
        EXPECT_EQ(f.prompts.shown[0].text, DelphiFormat::format(LangSelectfrmFileExist, {name}));
        EXPECT_EQ(f.prompts.shown[0].icon, Prompts::Icon::Error);
        EXPECT_EQ(QApplication::focusWidget(), frm.edtOutputFile);

        frm.edtOutputFile->setText(QStringLiteral("Other"));
        // Return completes "Other" to Other.mp4, which no file has, so Start accepts without a new
        // box.
        key(frm.edtOutputFile, Qt::Key_Return);
        frm.btnOK->click();
        EXPECT_EQ(frm.QDialog::result(), QDialog::Accepted);
        EXPECT_EQ(frm.result().OutputFileName, QStringLiteral("Other.mp4"));
        EXPECT_EQ(f.prompts.shown.size(), 1u);
    }
}

// A name that is refused when the field is left (a file has it, or it is
// longer than the folder takes: 255 bytes, a Japanese character three) is told
// once: clicking the mode buttons afterwards asks nothing and checks them. The
// start button refuses it again with the box; a changed name is judged anew.
TEST(OutputFrm, ARefusedNameIsToldOnceUntilItChanges) {
    // 84 three-byte characters are 252 bytes, and with ".mp4" 256. 83 of them plus "ab.mp4" are
    // 249 + 6 = 255, the most a name may take.
    const QString japanese256 = QString(84, QChar(0x5199)) + QStringLiteral(".mp4");  // 写 x 84
    const QString japanese255 = QString(83, QChar(0x5199)) + QStringLiteral("ab.mp4");
    ASSERT_EQ(japanese256.toUtf8().size(), 256);
    ASSERT_EQ(japanese255.toUtf8().size(), 255);
    const auto exist = [](const char* name) { return DelphiFormat::format(LangSelectfrmFileExist, {QString::fromUtf8(name)}); };
    struct Case {
        const char* name;
        QString typed;
        QString told;
        QString toldChanged;  // for the text with a "b" after it
    };
    const Case cases[] = {
        {"a file has it", QStringLiteral("Trip"), exist("Trip.mp4"), exist("Tripb.mp4")},
        {"256 bytes of Japanese", japanese256, LangDialogOutputNameTooLong, LangDialogOutputNameTooLong},
        {"256 bytes of ASCII", QString(252, QLatin1Char('a')), LangDialogOutputNameTooLong, LangDialogOutputNameTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        OutputFrm frm(f.request(), f.env());
        showActive(frm);
        focus(frm.edtOutputFile);
        frm.edtOutputFile->setText(c.typed);
        // Clicking a mode button takes focus from the field, so the typed name is judged and
        // refused with one box.
        QTest::mouseClick(frm.RadioButtons[5], Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(f.prompts.texts(), QStringList{c.told});
        EXPECT_EQ(f.prompts.shown[0].icon, Prompts::Icon::Error);
        EXPECT_EQ(QApplication::focusWidget(), frm.edtOutputFile) << "the field has the focus back";

        // The user looks at the modes: no box comes back, and they are checked.
        for (int mode : {5, 4}) {
            // Each click leaves the field again with the same refused text. The name is not told
            // again, and the click still checks the button.
            QTest::mouseClick(frm.RadioButtons[mode], Qt::LeftButton);
            QApplication::processEvents();
            // mode + 1 in the failure message names the mode of the button that failed.
            EXPECT_TRUE(frm.RadioButtons[mode]->isChecked()) << mode + 1;
            focus(frm.edtOutputFile);
        }
        EXPECT_EQ(f.prompts.texts(), QStringList{c.told});
        // RadioButtons[4], the last one clicked, is mode 5.
        EXPECT_EQ(frm.model().checkedMode(), 5);

        // Start refuses it, with the box.
        QTest::mouseClick(frm.btnOK, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(f.prompts.texts(), (QStringList{c.told, c.told}));
        EXPECT_NE(frm.QDialog::result(), QDialog::Accepted);
        EXPECT_TRUE(frm.isVisible());

        // Changed, and refused again: told again.
        f.files.insert(QStringLiteral("/out/Tripb.mp4"));
        focus(frm.edtOutputFile);
        frm.edtOutputFile->setText(c.typed + QStringLiteral("b"));
        // This click also checks mode 6, which the final start reports as Tag 6.
        QTest::mouseClick(frm.RadioButtons[5], Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(f.prompts.texts(), (QStringList{c.told, c.told, c.toldChanged}));

        // A name the folder takes starts.
        focus(frm.edtOutputFile);
        // Typed with its extension, the 255-byte name is kept as it is and accepted with no new
        // box.
        frm.edtOutputFile->setText(japanese255);
        QTest::mouseClick(frm.btnOK, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(f.prompts.texts().size(), 3);
        EXPECT_EQ(frm.QDialog::result(), QDialog::Accepted);
        EXPECT_EQ(frm.result().OutputFileName, japanese255);
        EXPECT_EQ(frm.result().Tag, 6);
    }
}

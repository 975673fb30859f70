/*
 * Drives the main window through its wizard with fake services, a temporary options file and an
 * audio player on a silent output. The tests check button texts, pages, titles, trial listening,
 * the question on close, the lyrics information dialog, the about text and the options dialog.
 * WindowFixture::make builds a whole window; SetUp calls it, and a test may call it again to
 * replace the window. File dialogs answer from paths queued on fakes.fileDialogs, and questions
 * from answers queued on fakes.prompts, which also records each text shown, so a result must be
 * queued before the click that asks for it.
 */
#include "lyrics-timer/ui/MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtEndian>
#include <gtest/gtest.h>

#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/OptionsDialog.h"
#include "platform/base/BoxText.h"
#include <QComboBox>
#include <QSpinBox>
#include "tests/support/SilentAudioOutput.h"
#include "tests/support/WavFile.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

using Answer = Prompts::Answer;
using State = AudioPlayer::State;

namespace {

QByteArray wav(int frames) { return testing_support::silentWav(frames); }

struct WindowFixture : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    std::unique_ptr<TfrmMain> window;

    // Builds a window on fresh settings whose StartedByHost is the argument and hands it the
    // player; assigning to window destroys any earlier window only once the new one exists.
    void make(bool startedByHost = false) {
        LyricsSettings s;
        s.StartedByHost = startedByHost;
        auto player = std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>());
        player->setPumpInterval(0);
        window = std::make_unique<TfrmMain>(fakes.services(), s, dir.file("Options.rxs"), std::move(player));
    }
    void SetUp() override { make(); }

    // Writes song.wav of 44100 silent frames on each call and returns its full path, which the
    // checks compare with dir.file("song.wav").
    QString song() { return dir.write("song.wav", wav(44100)); }

    // Leaves the window on the lyrics page of mode 0. The path is queued first because the import
    // takes the next open-file result. ASSERT_EQ here ends only this helper, not the calling test.
    void toLyricsPage() {
        window->chooseMode(0);
        fakes.fileDialogs.openFileResults.push_back(song());
        // the import button of page 1
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == LangMainImportMusic) b->click();
        window->nextButton()->click();
        ASSERT_EQ(window->wizard().page(), LyricsWizard::LyricsPage);
    }
};

}  // namespace

TEST_F(WindowFixture, ButtonsAndPagesFollowTheWizard) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TavorinBrenlo"));
    EXPECT_EQ(window->nextButton()->text(), LangMainNext);
    EXPECT_EQ(window->backButton()->text(), LangMainPre);
    EXPECT_FALSE(window->homeButton()->isEnabled());
    EXPECT_FALSE(window->startPanel()->isHidden());

    // Mode 1 shows page 1 with the trial strip, and Home becomes usable. Next stays disabled until
    // a song is chosen, and the title gains the mode's name closed by " ]".
    window->chooseMode(1);
    EXPECT_EQ(window->pages()->currentIndex(), 1);
    EXPECT_FALSE(window->trialStrip()->isHidden());
    EXPECT_FALSE(window->nextButton()->isEnabled());
    EXPECT_TRUE(window->homeButton()->isEnabled());
    EXPECT_TRUE(window->windowTitle().endsWith(LangMainProduction2 + QStringLiteral(" ]")));

    toLyricsPage();
    EXPECT_EQ(window->songEdit()->text(), dir.file("song.wav"));
    EXPECT_EQ(window->songLabel()->text(), LangMainMusicFile + QStringLiteral("song.wav"));
    EXPECT_EQ(window->pages()->currentIndex(), 2);
    EXPECT_FALSE(window->trialStrip()->isHidden());
    EXPECT_FALSE(window->nextButton()->isEnabled());
    // Next follows the memo: text enables it, and the wizard's lyric text is the memo's text
    // unchanged.
    window->lyricMemo()->setPlainText(QStringLiteral("first\nsecond"));
    EXPECT_TRUE(window->nextButton()->isEnabled());
    EXPECT_EQ(window->wizard().lyricText(), QStringLiteral("first\nsecond"));

    // An import replaces the memo's text.
    const QString txt = dir.write("l.txt", "one\r\ntwo\r\nthree\r\n");
    // "one\r\ntwo\r\nthree\r\n" becomes three lines joined by LF with the last break dropped,
    // replacing the typed lines.
    ASSERT_TRUE(window->wizard().importLyricsFile(txt));
    EXPECT_EQ(window->lyricMemo()->toPlainText(), QStringLiteral("one\ntwo\nthree"));

    // Two Backs go from the lyrics page to page 1 and then to the start page, whose title has no
    // mode suffix.
    window->backButton()->click();
    window->backButton()->click();
    EXPECT_EQ(window->wizard().page(), LyricsWizard::StartPage);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TavorinBrenlo"));
}

TEST_F(WindowFixture, StartedByZandrelHidesHomePageAndUpdateItems) {
    EXPECT_TRUE(window->homePageItem()->isVisible());
    EXPECT_TRUE(window->updateItem()->isVisible());
    // make(true) replaces the window with one started by a host, whose home page and update items
    // are hidden.
    make(true);
    EXPECT_FALSE(window->homePageItem()->isVisible());
    EXPECT_FALSE(window->updateItem()->isVisible());
}

TEST_F(WindowFixture, TrialListeningStartsAndStopsAndRefusesAMissingSong) {
    window->chooseMode(0);
    window->wizard().AudioFilename = dir.file("gone.mp3");
    // A missing song gives one prompt naming the file after a line break, and the player stays
    // closed.
    window->trialListening();
    EXPECT_EQ(fakes.prompts.texts(),
              QStringList{LangDialogSongsNotExists + QLatin1Char('\n') + BreakableForBox(dir.file("gone.mp3"))});
    EXPECT_FALSE(window->player().isOpen());

    window->wizard().AudioFilename = song();
    // The call toggles: the first starts trial playback and shows Stop; the second closes the
    // player, shows Play and resets the time label.
    window->trialListening();
    EXPECT_EQ(window->playerUse(), TfrmMain::PlayerUse::Trial);
    EXPECT_EQ(window->player().state(), State::Play);
    EXPECT_EQ(window->trialButton()->text(), LangMainStop);
    window->trialListening();
    EXPECT_FALSE(window->player().isOpen());
    EXPECT_EQ(window->trialButton()->text(), LangMainPlay);
    EXPECT_EQ(window->trialTimeLabel()->text(), QStringLiteral("00:00 / 00:00"));
}

TEST_F(WindowFixture, TimingPageOpensTheSongPausedAndClosingThereAsks) {
    toLyricsPage();
    window->wizard().AudioFilename = song();
    // Trial playback is left running, so the move to the timing page must take the player over and
    // open the song paused, with Resume on the pause button.
    window->trialListening();  // still listening when the timing starts
    window->lyricMemo()->setPlainText(QStringLiteral("a\nb"));
    window->nextButton()->click();
    ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
    EXPECT_TRUE(window->trialStrip()->isHidden());
    EXPECT_EQ(window->playerUse(), TfrmMain::PlayerUse::Timing);
    EXPECT_EQ(window->player().state(), State::Pause);
    EXPECT_EQ(window->pauseButton()->text(), LangMainResume);
    window->pauseButton()->click();
    EXPECT_EQ(window->player().state(), State::Resume);
    EXPECT_EQ(window->pauseButton()->text(), LangMainPause);

    // Closing on the timing page asks about unfinished lyrics: No keeps the window and the player
    // open, Yes closes both.
    fakes.prompts.queue(Answer::No);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(fakes.prompts.texts().last(), LangDialogLyricsNotFinished);
    EXPECT_TRUE(window->player().isOpen());
    fakes.prompts.queue(Answer::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->player().isOpen());
}

TEST_F(WindowFixture, LyricsInformationDialogShowsAndWritesTheTags) {
    // The first field shows the ti value and the second the ar value, whatever their order in the
    // list.
    window->wizard().LyricsInfoTags = {QStringLiteral("[ar:Singer]"), QStringLiteral("[ti:Song]")};
    {
        TfrmLRCInfo dialog(window->wizard(), window.get());
        EXPECT_EQ(dialog.windowTitle(), LangMainAddLyricsInfo);
        EXPECT_EQ(dialog.edit(0)->text(), QStringLiteral("Song"));
        EXPECT_EQ(dialog.edit(1)->text(), QStringLiteral("Singer"));
        dialog.edit(1)->clear();
        dialog.edit(2)->setText(QStringLiteral(" Album "));
        // The cleared field drops the ar tag, and " Album " is trimmed into an al tag, giving ti
        // then al; the block ends the dialog before the check.
        dialog.applyAndClose();
    }
    EXPECT_EQ(window->wizard().LyricsInfoTags, (QStringList{"[ti:Song]", "[al:Album]"}));
    {
        // Cancel changes nothing.
        TfrmLRCInfo dialog(window->wizard(), window.get());
        dialog.edit(0)->clear();
        dialog.reject();
    }
    EXPECT_EQ(window->wizard().LyricsInfoTags, (QStringList{"[ti:Song]", "[al:Album]"}));
}

TEST(MainWindowAbout, TextLinesAsShown) {
    EXPECT_EQ(TfrmMain::aboutText(), QStringLiteral("  TavorinBrenlo\n\r\n\r  Version 1.00.1102\n\r\n\r  ") + LangMainCopyright);
}

TEST_F(WindowFixture, OptionsItemOpensTheDialogOnTheWindowsSettings) {
    // The two installed fonts fill the dialog's list, and the stored DefaultFont1 picks its item.
    fakes.fonts.installed = {QStringLiteral("A Font"), QStringLiteral("B Font")};
    window->settings().DefaultFont1 = QStringLiteral("B Font");
    auto dialog = window->makeOptionsDialog();
    EXPECT_EQ(dialog->fontList(1)->count(), 2);
    EXPECT_EQ(dialog->fontList(1)->currentText(), QStringLiteral("B Font"));
    dialog->sizeField(1)->setValue(17);
    // OK stores field 1's size in the window's own settings as TextSize.
    dialog->applyAndClose();
    EXPECT_EQ(window->settings().TextSize, 17);
    EXPECT_EQ(window->optionsItem()->text(), LangMainSet);
}

// The timing, preview and save pieces as the main window wires them.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtEndian>
#include <gtest/gtest.h>

#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "lyrics-timer/ui/SaveConvert.h"
#include "lyrics-timer/ui/TimingEditor.h"
#include "platform/base/BoxText.h"
#include "tests/support/SilentAudioOutput.h"
#include "tests/support/WavFile.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

using State = AudioPlayer::State;

namespace {

// Sends only a key press, with no release, and sendEvent delivers it at once, so its effect can be
// checked on the next line.
void sendKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(TimingWindow, KeysTimeTheLyricsThenPreviewAndSave) {
    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    auto player = std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>());
    // With a pump interval of zero, the test moves playback on itself by calling pump() in the
    // timing loop below.
    player->setPumpInterval(0);
    // The options file sits in the temporary directory, so the window's settings stay out of the
    // real location.
    TfrmMain window(fakes.services(), LyricsSettings(), dir.file("Options.rxs"), std::move(player));

    EXPECT_TRUE(window.conversionMenu()->isEnabled());
    QStringList captions;
    for (QAction* a : window.conversionMenu()->actions()) captions << a->text();
    // The menu is expected to hold these seven conversions, in exactly this order.
    EXPECT_EQ(captions, (QStringList{"AKS --> LRC", "AKS --> SRT", "AKS --> TXT", "LRC --> SRT", "LRC --> TXT",
                                     "SRT --> LRC", "SRT --> TXT"}));

    window.chooseMode(LineMode);
    window.wizard().AudioFilename = dir.write("song.wav", testing_support::silentWav(44100 * 2));
    ASSERT_TRUE(window.wizard().next());
    window.lyricMemo()->setPlainText(QStringLiteral("one\ntwo"));
    window.nextButton()->click();
    ASSERT_EQ(window.wizard().page(), LyricsWizard::TimingPage);
    // Next stays disabled on the timing page until every line has been timed.
    EXPECT_FALSE(window.nextButton()->isEnabled());

    // Keys reach the editor through any widget of the window.
    QWidget* focus = window.pauseButton();
    // Before Space starts the song, Right stamps nothing, so CurLine stays at 0.
    sendKey(focus, Qt::Key_Right);  // paused: nothing
    EXPECT_EQ(window.timingEditor().CurLine, 0);
    sendKey(focus, Qt::Key_Space);
    EXPECT_EQ(window.player().state(), State::Resume);
    // Two lines take three stamps, which is what the size check of MemoKSC below expects. The
    // player is pumped before each key so that each stamp falls at a later position.
    for (int i = 0; i < 3; ++i) {
        window.player().pump();
        sendKey(focus, Qt::Key_Right);
    }
    // The end question was answered Yes: on to the preview page.
    EXPECT_TRUE(fakes.prompts.texts().contains(LangDialogAllFinished));
    ASSERT_EQ(window.wizard().page(), LyricsWizard::SavePage);
    ASSERT_EQ(window.timingEditor().MemoKSC.size(), 3);

    // Off the timing page the keys are the widgets' own again: Space
    // presses the focused Play button.
    sendKey(window.previewButton(), Qt::Key_Space);
    EXPECT_TRUE(window.previewButton()->isDown());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(window.previewButton(), &release);
    EXPECT_EQ(window.playerUse(), TfrmMain::PlayerUse::Preview);
    EXPECT_EQ(window.player().state(), State::Play);
    EXPECT_EQ(window.previewButton()->text(), LangMainPause);

    const QString out = dir.file("out.lrc");
    // This queued path is what the fake save dialog returns when Save asks for a file name.
    fakes.fileDialogs.saveFileResults.push_back(out);
    window.saveButton()->click();
    EXPECT_TRUE(QFile::exists(out));
    // The success box puts the message and the breakable form of the path on separate lines.
    EXPECT_EQ(fakes.prompts.texts().last(), LangDialogSaveSucceed + '\n' + BreakableForBox(out));
    EXPECT_FALSE(window.wizard().NoSave);

    // Re-timing one line goes back to the timing page with the song playing.
    window.modifyClick();
    EXPECT_EQ(window.wizard().page(), LyricsWizard::TimingPage);
    EXPECT_TRUE(window.wizard().Modifing);
    EXPECT_EQ(window.playerUse(), TfrmMain::PlayerUse::Timing);
    EXPECT_EQ(window.player().state(), State::Resume);
    // Re-timing starts from an empty script at column 0. Back and Home are disabled until the new
    // timing is done.
    EXPECT_TRUE(window.timingEditor().MemoKSC.isEmpty());
    EXPECT_EQ(window.timingEditor().CurCol, 0);
    EXPECT_FALSE(window.backButton()->isEnabled());
    EXPECT_FALSE(window.homeButton()->isEnabled());
}

}  // namespace

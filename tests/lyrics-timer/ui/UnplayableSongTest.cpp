// A song chosen earlier that cannot be played when a play command comes: the
// file removed or replaced by other bytes since, or the sound device gone. The
// box names the song and the reason, and nothing is left looking as if it plays.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <gtest/gtest.h>

#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "lyrics-timer/ui/TimingEditor.h"
#include "platform/base/BoxText.h"
#include "platform/base/DelphiFormat.h"
#include "tests/support/FakeServices.h"
#include "tests/support/ManualAudioOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

namespace {

// Selects which button issues the play command that meets the spoiled song or device.
enum class Command { Trial, Timing, Preview, Modify };
// Selects how the song or the sound output is broken before the command.
enum class Spoil { Removed, Garbage, DeviceGone, NoSdlDriver };

struct UnplayableSong : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    testing_support::ManualAudioOutput* output = nullptr;  // null with SDL's own device
    std::unique_ptr<TfrmMain> window;
    QString song;

    // Passing true leaves out the output, so the player opens SDL's own device and output stays
    // null. Otherwise a manual output is kept, so the test can pull audio and make opening fail.
    // The open-file result is queued before Import music is clicked, so the click picks up the
    // freshly written song.
    void make(bool sdlDevice) {
        std::unique_ptr<AudioOutput> out;
        if (!sdlDevice) {
            auto manual = std::make_unique<testing_support::ManualAudioOutput>();
            output = manual.get();
            out = std::move(manual);
        }
        auto player = std::make_unique<AudioPlayer>(std::move(out));
        player->setPumpInterval(0);
        window = std::make_unique<TfrmMain>(fakes.services(), LyricsSettings(), dir.file("Options.rxs"),
                                            std::move(player));
        window->chooseMode(LineMode);
        song = dir.write("song.wav", testing_support::silentWav(44100 * 10));
        fakes.fileDialogs.openFileResults.push_back(song);
        // The Import music button is found by its caption, and every button with that caption gets
        // clicked.
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == LangMainImportMusic) b->click();
        ASSERT_EQ(window->wizard().AudioFilename, song);
    }

    void key(int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(window->pauseButton(), &press);
    }

    // Pulls 441 frames from the manual output and pumps the player, repeating until the position
    // reaches ms. The 10000-step guard stops a stalled player from hanging the test. output must
    // be non-null, so this works only after make(false).
    void playTo(int ms) {
        AudioPlayer& player = window->player();
        for (int guard = 0; guard < 10000 && player.positionUs() < ms * 1000LL; ++guard) {
            output->pull(441);
            player.pump();
        }
    }

    void toLyricsPage() {
        window->nextButton()->click();
        // The text is set after Next, once the lyrics page is showing.
        window->lyricMemo()->setPlainText(QStringLiteral("one\ntwo"));
        ASSERT_EQ(window->wizard().page(), LyricsWizard::LyricsPage);
    }

    // Two lines timed at 1, 2 and 3 s while the song plays.
    void toSavePage() {
        toLyricsPage();
        window->nextButton()->click();
        // Space starts the song. Each Right then stamps at the position playTo reached, so three
        // stamps finish both lines and the window moves to the save page.
        key(Qt::Key_Space);
        for (int at : {1000, 2000, 3000}) {
            playTo(at);
            key(Qt::Key_Right);
        }
        ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
    }

    void spoil(Spoil how) {
        switch (how) {
        case Spoil::Removed: ASSERT_TRUE(QFile::remove(song)); break;
        // Truncates the song and fills it with 4096 'x' bytes, so the file still exists but no
        // longer holds a WAV.
        case Spoil::Garbage: {
            QFile f(song);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(4096, 'x'));
            break;
        }
        case Spoil::DeviceGone:
            // Unplugged, or its sound server ended: it cannot be opened again.
            output->gone = true;
            output->failOpen = true;
            break;
        // Does nothing here; run() sets a driver that does not exist, but only for the duration of
        // the click.
        case Spoil::NoSdlDriver: break;  // set around the command itself
        }
    }

    // Builds the box text that each kind of spoil should produce; both device failures share one
    // message. The unreadable-song text formats two arguments: the name padded with blank lines,
    // and the reason that the file is not media.
    QString expectedText(Spoil how) const {
        const QString name = BreakableForBox(song);
        switch (how) {
        case Spoil::Removed: return LangDialogSongsNotExists + QLatin1Char('\n') + name;
        case Spoil::Garbage:
            return DelphiFormat::format(LangDialogSongUnreadable,
                                        {QStringLiteral("\n\n") + name + QStringLiteral("\n\n"), LangDialogMediaNotMedia});
        case Spoil::DeviceGone:
        case Spoil::NoSdlDriver: return LangDialogSoundDeviceFailed + QLatin1Char('\n') + name;
        }
        return {};
    }
};

}  // namespace

// Each case builds a new window and a new song, so no state carries over from the previous case.
TEST_F(UnplayableSong, EveryPlayCommandTellsTheSongAndWhyAndNothingPlays) {
    struct Case {
        const char* name;
        Command command;
        Spoil spoil;
    };
    const Case cases[] = {
        {"trial listening, song removed", Command::Trial, Spoil::Removed},
        {"trial listening, no sound device at all", Command::Trial, Spoil::NoSdlDriver},
        {"timing page, song replaced by other bytes", Command::Timing, Spoil::Garbage},
        {"timing page, sound device gone since trial listening", Command::Timing, Spoil::DeviceGone},
        {"preview, song replaced by other bytes", Command::Preview, Spoil::Garbage},
        {"preview, sound device gone since the timing", Command::Preview, Spoil::DeviceGone},
        {"re-time from the playing preview, song removed", Command::Modify, Spoil::Removed},
    };
    // The driver is saved so that run() can restore it right after each click.
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before make(), so the NoSdlDriver case, which passes no output, does not keep a
        // pointer to the previous case's output.
        output = nullptr;
        make(c.spoil == Spoil::NoSdlDriver);
        // An ASSERT failing inside make() only returns from make(), so the test has to stop here
        // on its own.
        if (HasFatalFailure()) return;
        // What plays, and which page shows, while a box is open.
        std::vector<bool> playingUnderBox;
        std::vector<int> pageUnderBox;
        // Records, at the moment each box appears, whether the player is playing and which page is
        // showing.
        fakes.prompts.onShow = [&](const testing_support::FakePrompts::Shown&) {
            playingUnderBox.push_back(window->player().isPlaying());
            pageUnderBox.push_back(window->pages()->currentIndex());
        };
        auto forgetBoxes = [&] {
            fakes.prompts.shown.clear();
            playingUnderBox.clear();
            pageUnderBox.clear();
        };
        auto run = [&](QPushButton* button) {
            ASSERT_TRUE(button->isEnabled());
            // The bad driver is set only around the click, so only the open triggered by that
            // command sees it.
            if (c.spoil == Spoil::NoSdlDriver) qputenv("SDL_AUDIODRIVER", "no-such-driver");
            button->click();
            qputenv("SDL_AUDIODRIVER", driver);
        };

        // Trial, Preview and Modify each expect a single box. Timing raises this to 3.
        int boxes = 1;
        switch (c.command) {
        case Command::Trial: {
            spoil(c.spoil);
            forgetBoxes();
            run(window->trialButton());
            EXPECT_EQ(window->trialButton()->text(), LangMainPlay);
            EXPECT_FALSE(window->trialSlider()->isEnabled());
            EXPECT_EQ(window->trialTimeLabel()->text(), QStringLiteral("00:00 / 00:00"));
            break;
        }
        case Command::Timing: {
            if (c.spoil == Spoil::DeviceGone) {
                // The first click plays through the device, so it is open before it goes; the
                // second click stops that playing again.
                window->trialButton()->click();
                ASSERT_TRUE(window->player().isPlaying());
                window->trialButton()->click();
            }
            toLyricsPage();
            spoil(c.spoil);
            forgetBoxes();
            run(window->nextButton());
            EXPECT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
            EXPECT_EQ(window->pauseButton()->text(), LangMainStart);
            // The keys stamp nothing against a song that does not play, and
            // Start (Space too) tries again and tells again.
            key(Qt::Key_Right);
            key(Qt::Key_Right);
            EXPECT_EQ(window->timingEditor().CurLine, 0);
            EXPECT_TRUE(window->wizard().Grids.LyricsTimeStr.cell(1, 0).isEmpty());
            // So far only the box from Next has been shown.
            ASSERT_EQ(fakes.prompts.texts().size(), 1);
            // The Start click and the Space press each try to play again and show the box again,
            // which makes 3 boxes in total.
            window->pauseButton()->click();
            key(Qt::Key_Space);
            boxes = 3;
            // Told over the page the song is for.
            EXPECT_EQ(pageUnderBox, std::vector<int>(3, LyricsWizard::TimingPage));
            EXPECT_EQ(window->pauseButton()->text(), LangMainStart);
            break;
        }
        case Command::Preview:
        case Command::Modify: {
            toSavePage();
            const QString script = window->timingEditor().MemoKSC.join(QLatin1Char('\n'));
            ASSERT_FALSE(script.isEmpty());
            // Modify is only enabled while the preview plays, so the preview is started and run to
            // 2.5 s, between the stamps.
            if (c.command == Command::Modify) {
                window->previewButton()->click();
                playTo(2500);
                ASSERT_TRUE(window->modifyButton()->isEnabled());
            }
            spoil(c.spoil);
            forgetBoxes();
            run(c.command == Command::Modify ? window->modifyButton() : window->previewButton());
            // The preview page stays with its timing, ready to be saved.
            EXPECT_EQ(window->wizard().page(), LyricsWizard::SavePage);
            EXPECT_FALSE(window->wizard().Modifing);
            EXPECT_EQ(window->timingEditor().MemoKSC.join(QLatin1Char('\n')), script);
            EXPECT_TRUE(window->saveButton()->isEnabled());
            EXPECT_EQ(window->previewButton()->text(), LangMainPlay);
            EXPECT_FALSE(window->stopButton()->isEnabled());
            EXPECT_FALSE(window->modifyButton()->isEnabled());
            EXPECT_EQ(window->previewSlider()->value(), 0);
            break;
        }
        }
        // Every box that appeared carries the same text: the song name and the reason.
        EXPECT_EQ(fakes.prompts.texts(), QStringList(boxes, expectedText(c.spoil)));
        ASSERT_FALSE(fakes.prompts.shown.empty());
        EXPECT_EQ(fakes.prompts.shown.front().icon, Prompts::Icon::Warning);
        // The player was not playing under any of the boxes.
        EXPECT_EQ(playingUnderBox, std::vector<bool>(playingUnderBox.size(), false));
        EXPECT_FALSE(window->player().isOpen());
        // Once the song file or the device is restored, a single Start plays at once with no new
        // box, so the count of boxes stays the same.
        if (c.command == Command::Timing) {
            // Put right (the song back, the device there again), Start starts it at once.
            if (c.spoil == Spoil::DeviceGone)
                output->failOpen = false;
            else
                dir.write("song.wav", testing_support::silentWav(44100 * 10));
            window->pauseButton()->click();
            EXPECT_EQ(window->player().state(), AudioPlayer::State::Resume);
            EXPECT_EQ(window->pauseButton()->text(), LangMainPause);
            EXPECT_EQ(fakes.prompts.texts().size(), boxes);
        }
        // The window is destroyed and onShow is cleared, because the lambda captures this
        // iteration's vectors and window, and these must not be used in the next case.
        window.reset();
        fakes.prompts.onShow = nullptr;
        fakes.prompts.shown.clear();
    }
}

// Every window and dialog of Corvisk, opened as a user opens it, on a desktop
// with a window manager (1280x720 and 1366x768 screens): its frame, title bar
// included, lies inside the screen's available area.
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "platform/ui/MessageBoxPrompts.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/player/AudioPlayer.h"
#include "tests/common/TinyHttpServer.h"
#include "tests/support/FakeServices.h"
#include "tests/support/SilentAudioOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"
#include "tests/windows/WindowGeometry.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

using namespace window_geometry;

// Each test gets a temporary folder, fake services, and a local web server that the fake services'
// web base points to. The update path is answered with the server's silent answer.
class CorviskWindowGeometry : public testing::Test {
protected:
    void SetUp() override {
        TinyHttpServer::Answer silent;
        silent.silent = true;
        web.answer("/update/newver.php", silent);
        fakes.web.base = web.base();
    }

    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    TinyHttpServer web;
};

TEST_F(CorviskWindowGeometry, CorvisksWindowAndDialogsLieInsideTheScreen) {
    REQUIRE_DESKTOP();
    // With no panels on the bare desktop, the available area must be the whole screen.
    const QRect area = screenArea();
    ASSERT_EQ(area, QRect(QPoint(0, 0), desktop()->size()));
    {
        auto player = std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>());
        player->setPumpInterval(0);
        TfrmMain window(fakes.services(), LyricsSettings(), dir.file(QStringLiteral("Options.rxs")),
                        std::move(player));
        // Placed at a corner of the area, so a frame that spilled past the screen would show in
        // the check below.
        placeAtCorner(&window, area);
        window.show();
        settle();
        expectInside(&window, area, QStringLiteral("main window"));

        // Each case opens one dialog as a user would; the first modal window it opens must be of
        // the named class.
        const struct Case {
            const char* className;
            std::function<void()> open;
        } cases[] = {
            {"TfrmOptions", [&] { window.optionsItem()->trigger(); }},
            {"QMessageBox", [&] { window.aboutItem()->trigger(); }},
            {"TfrmConvert", [&] { window.conversionMenu()->actions().first()->trigger(); }},
            {"TfrmLRCInfo",
             [&] {
                 // The lyrics-info dialog is reached only after the wizard accepts a song: one
                 // second of silent WAV (44100 frames) is chosen as audio and the wizard is moved
                 // on before the button is clicked.
                 window.chooseMode(KaraokeMode);
                 window.wizard().AudioFilename = dir.write(QStringLiteral("song.wav"), testing_support::silentWav(44100));
                 ASSERT_TRUE(window.wizard().next());
                 auto* info = window.findChild<QPushButton*>(QStringLiteral("btnAddLyricsInfo"));
                 ASSERT_NE(info, nullptr);
                 info->click();
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.className);
            // Each class name in opened names one modal window the action opened, in the order it
            // opened them.
            const QStringList opened = modalsOpenedBy(area, c.open);
            ASSERT_FALSE(opened.isEmpty());
            EXPECT_TRUE(opened.first().contains(QLatin1String(c.className))) << qPrintable(opened.join(QLatin1Char(',')));
        }
    }
}

// The box that refuses a file chosen as a song shows in the middle of the
// window, frame to frame, naming the file.
TEST_F(CorviskWindowGeometry, ARefusedSongsBoxSitsInTheMiddleOfTheWindow) {
    REQUIRE_DESKTOP();
    MessageBoxPrompts boxes;
    Services services = fakes.services();
    services.prompts = &boxes;
    auto player = std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>());
    TfrmMain window(services, LyricsSettings(), dir.file(QStringLiteral("Options.rxs")), std::move(player));
    boxes.setParent(&window);
    window.show();
    expectInside(&window, screenArea(), QStringLiteral("main window"));
    // The main window must stop being placed before it serves as the reference for the box's
    // position.
    ASSERT_TRUE(waitFor([&] { return !WindowPlacement::settling(&window); }));
    window.chooseMode(LineMode);
    // A file named as MP3 that holds plain text, so choosing it as a song is refused.
    const QString fake = dir.write(QStringLiteral("fake.mp3"), "not a song\n");
    // The fake file dialog answers the next open request with this file.
    fakes.fileDialogs.openFileResults.push_back(fake);
    QPushButton* choose = nullptr;
    // The import button is found by its label, the text of LangMainImportMusic.
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == LangMainImportMusic) choose = b;
    ASSERT_NE(choose, nullptr);
    QString text;
    // Starts far off, so the expectations fail if the box is never framed or never settles.
    QPoint off(1000, 1000);
    ModalFrames frames([&](QWidget* box) {
        if (waitFor([&] { return frameOf(box).isValid() && !WindowPlacement::settling(box); }))
            off = frameOf(box).center() - frameOf(&window).center();
        if (auto* message = qobject_cast<QMessageBox*>(box)) text = message->text();
    });
    // The click opens the refusal box, which the ModalFrames handler above measures and reads
    // while it is up.
    choose->click();
    EXPECT_EQ(text, LyricsLanguage::songNotPlayableText(fake, MediaFault::NotMedia));
    EXPECT_TRUE(text.contains(QStringLiteral("fake.mp3")));
    // QRect::center() rounds down: one pixel either way for frames of odd and even sizes.
    EXPECT_LE(std::abs(off.x()), 1) << off.x() << "," << off.y();
    EXPECT_LE(std::abs(off.y()), 1) << off.x() << "," << off.y();
}

}  // namespace

// The rest of Corvisk's window through its controls: web and desktop
// commands, the timing page's pictures and style, the preview page's reset
// when the player closes, the line-mode example and the missing-font path.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBrowser>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include "common/WebQueries.h"
#include "lyrics-timer/core/TimeText.h"
#include "lyrics-timer/ui/CorviskWeb.h"
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "lyrics-timer/ui/OptionsDialog.h"
#include "lyrics-timer/ui/TimingEditor.h"
#include "platform/base/DelphiFormat.h"
#include "platform/base/IniFile.h"
#include "platform/base/QtServices.h"
#include "tests/common/TinyHttpServer.h"
#include "tests/support/EventLoop.h"
#include "tests/support/SilentAudioOutput.h"
#include "tests/support/WavFile.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FullDisk.h"
#include "tests/support/NoWebBrowser.h"
#include "tests/support/TempDir.h"

namespace {

QByteArray wav(int frames) { return testing_support::silentWav(frames); }

using testing_support::runUntil;

void click(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Drags a slider's thumb to the middle of its bar, as the mouse does.
void dragThumbToTheMiddle(QSlider* slider) {
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = opt.sliderValue = slider->value();
    opt.subControls = QStyle::SC_All;
    const QPointF from =
        slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider).center();
    const QPointF to(slider->width() / 2.0, from.y());
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, slider->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(slider, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

struct CorviskWindow : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    TinyHttpServer server;
    std::unique_ptr<TfrmMain> window;

    CorviskWindow() { fakes.web.base = server.base(); }

    void make(LyricsSettings s = LyricsSettings()) {
        auto player = std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>());
        player->setPumpInterval(0);
        window = std::make_unique<TfrmMain>(fakes.services(), s, dir.file("Options.rxs"), std::move(player));
    }

    TfrmMain::Shell shell() {
        TfrmMain::Shell sh;
        sh.associations.dataHome = dir.file("data");
        sh.associations.templateDir = QStringLiteral(ZR_SOURCE_DIR "/resources/shell");
        sh.registryPath = dir.file("registry.ini");
        return sh;
    }

    void toTimingPage(std::uint8_t mode) {
        window->chooseMode(mode);
        window->wizard().AudioFilename = dir.write("song.wav", wav(44100 * 2));
        ASSERT_TRUE(window->wizard().next());
        window->lyricMemo()->setPlainText(QStringLiteral("one\ntwo"));
        window->nextButton()->click();
        ASSERT_EQ(window->wizard().page(), LyricsWizard::TimingPage);
    }

    void key(int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(window->pauseButton(), &press);
    }

    // Line mode timed with three Right presses (the song stands at 0).
    void toSavePage() {
        toTimingPage(LineMode);
        key(Qt::Key_Space);
        for (int i = 0; i < 3; ++i) key(Qt::Key_Right);
        ASSERT_EQ(window->wizard().page(), LyricsWizard::SavePage);
    }
};

TEST_F(CorviskWindow, WebPagesUpdateCheckAdvertisementAndDesktopTies) {
    server.answer("/update/newver.php", {200, "v=20131201&u=http://dl.test/new", false, {}});
    server.answer("/myad/rxeditorad.html",
                  {200, "<html><head><title>TavorinAD 2013</title></head><body><b>Karaoke!</b></body></html>", false, {}});
    const QUrl base = server.base();
    make();
    EXPECT_TRUE(window->web().TimerUpdate.isActive()) << "the automatic check is on its way";

    // The update check from the menu: a newer version is announced and the
    // product page opened.
    window->updateItem()->trigger();
    EXPECT_FALSE(window->updateItem()->isEnabled());
    ASSERT_TRUE(runUntil([&] { return !window->web().checkRunning(); }));
    EXPECT_TRUE(window->updateItem()->isEnabled());
    EXPECT_EQ(fakes.prompts.texts(), QStringList{LangDialogFindNewVer});
    ASSERT_FALSE(fakes.opener.urls.isEmpty());
    EXPECT_EQ(fakes.opener.urls.last(), WebQueries::productPage(base, WebQueries::kCorviskProduct));
    EXPECT_TRUE(server.requests.first().target.startsWith("/update/newver.php?id=210&aid=0&machine="));

    struct Case {
        const char* name;
        std::function<void()> act;
        QUrl opened;
    };
    const Case cases[] = {
        {"help button", [&] { window->helpButton()->click(); },
         QUrl(QStringLiteral("http://") + WebQueries::corviskHelpAddress(base))},
        {"home page item", [&] { window->homePageItem()->trigger(); },
         WebQueries::productPage(base, WebQueries::kCorviskProduct)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.opener.urls.clear();
        c.act();
        EXPECT_EQ(fakes.opener.urls, QList<QUrl>{c.opened});
    }

    // The .aks type is registered at once; the first show opens the install
    // notice and shows the maker's advertisement page over the picture.
    window->registerShell(shell());
    QFile aks(dir.file("data/mime/packages/aks-lyrics.xml"));
    ASSERT_TRUE(aks.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(aks.readAll()).contains(LangMainExtDescription));
    fakes.opener.urls.clear();
    window->show();
    ASSERT_TRUE(runUntil([&] { return window->adBrowser()->isVisible(); }));
    EXPECT_FALSE(window->adPicture()->isVisible());
    EXPECT_TRUE(window->adBrowser()->toPlainText().contains("Karaoke!"));
    EXPECT_EQ(fakes.opener.urls, QList<QUrl>{WebQueries::corviskInstallNotice(base, window->web().machine())});

    // The next start is no first run; a page of someone else keeps the picture.
    server.answer("/myad/rxeditorad.html", {200, "<html><head><title>Proxy error</title></head></html>", false, {}});
    fakes.opener.urls.clear();
    make();
    window->registerShell(shell());
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->web().advertisementRunning());
    ASSERT_TRUE(runUntil([&] { return !window->web().advertisementRunning(); }));
    EXPECT_TRUE(window->adPicture()->isVisible());
    EXPECT_FALSE(window->adBrowser()->isVisible());
    EXPECT_TRUE(fakes.opener.urls.isEmpty());

    // The picture and the text beside it open their product pages.
    click(window->adPicture());
    click(window->adLabel());
    EXPECT_EQ(fakes.opener.urls, (QList<QUrl>{WebQueries::corviskAdvertisementTarget(base, 0),
                                              WebQueries::corviskAdvertisementTarget(base, 1)}));
}

// With no web browser to start, each page the user asks for (the help button,
// the home page, the advertisement's picture, text and links, the page of a
// newer version found by a check the user started) is told with its address.
TEST_F(CorviskWindow, PagesAskedForWithoutABrowserAreToldWithTheirAddress) {
    server.answer("/update/newver.php", {200, "v=20131201&u=http://dl.test/new", false, {}});
    server.answer("/myad/rxeditorad.html", {200, "<html><head><title>Proxy error</title></head></html>", false, {}});
    struct LanguageBack {
        ~LanguageBack() { LyricsLanguage::resetToDefaults(); }
    } languageBack;
    LoadLanguage(QStringLiteral(ZR_SOURCE_DIR "/resources/languages/LRC_JPN.lang"));
    testing_support::NoWebBrowser none;
    DesktopUrlOpener desktop;
    struct WindowFirst {  // the window goes before the opener it was given
        std::unique_ptr<TfrmMain>& window;
        ~WindowFirst() { window.reset(); }
    } windowFirst{window};
    Services services = fakes.services();
    services.opener = &desktop;
    auto player = std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>());
    window = std::make_unique<TfrmMain>(services, LyricsSettings(), dir.file("Options.rxs"), std::move(player));
    window->web().TimerUpdate.stop();
    window->show();
    ASSERT_TRUE(runUntil([&] { return !window->web().advertisementRunning(); }));
    const QUrl base = server.base();

    const struct Case {
        const char* name;
        std::function<void()> act;
        QUrl page;
        QStringList before;  // what the command says first
    } cases[] = {
        {"help button", [&] { window->helpButton()->click(); },
         QUrl(QStringLiteral("http://") + WebQueries::corviskHelpAddress(base)), {}},
        {"home page item", [&] { window->homePageItem()->trigger(); },
         WebQueries::productPage(base, WebQueries::kCorviskProduct), {}},
        {"advertisement picture", [&] { click(window->adPicture()); }, WebQueries::corviskAdvertisementTarget(base, 0),
         {}},
        {"advertisement text", [&] { click(window->adLabel()); }, WebQueries::corviskAdvertisementTarget(base, 1), {}},
        {"link in the advertisement page",
         [&] { emit window->adBrowser()->anchorClicked(QUrl(QStringLiteral("https://Shop.Test/Tools"))); },
         QUrl(QStringLiteral("https://shop.test/tools")), {}},
        {"update check from the menu",
         [&] {
             window->updateItem()->trigger();
             ASSERT_TRUE(runUntil([&] { return !window->web().checkRunning(); }));
         },
         WebQueries::productPage(base, WebQueries::kCorviskProduct), {LangDialogFindNewVer}},
    };
    EXPECT_NE(LangDialogNoBrowser.indexOf(QStringLiteral("ブラウザー")), -1) << "in the window's language";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.prompts.shown.clear();
        c.act();
        const QString expected = DelphiFormat::format(LangDialogNoBrowser, {QLatin1Char('\n') + c.page.toDisplayString()});
        EXPECT_EQ(fakes.prompts.texts(), c.before + QStringList{expected});
        ASSERT_FALSE(fakes.prompts.shown.empty());
        EXPECT_EQ(fakes.prompts.shown.back().icon, Prompts::Icon::Error);
        EXPECT_TRUE(expected.endsWith(QLatin1Char('\n') + c.page.toDisplayString())) << qPrintable(expected);
    }
}

// The first start's install notice and the page of an automatic check are the
// program's own doing: when they cannot be shown, nothing is said.
TEST_F(CorviskWindow, PagesTheProgramOpensByItselfStaySilentWithoutABrowser) {
    server.answer("/update/newver.php", {200, "v=20131201&u=http://dl.test/new", false, {}});
    fakes.opener.result = false;
    make();
    window->web().TimerUpdate.stop();
    window->registerShell(shell());
    window->show();
    ASSERT_TRUE(runUntil([&] { return !fakes.opener.urls.isEmpty(); }));
    EXPECT_EQ(fakes.opener.urls, QList<QUrl>{WebQueries::corviskInstallNotice(server.base(), window->web().machine())});
    window->web().TimerUpdateTimer();
    ASSERT_TRUE(runUntil([&] { return !window->web().checkRunning(); }));
    EXPECT_EQ(fakes.opener.urls.value(1), WebQueries::productPage(server.base(), WebQueries::kCorviskProduct));
    EXPECT_EQ(fakes.prompts.texts(), QStringList{LangDialogFindNewVer});
}

TEST_F(CorviskWindow, StartedByZandrelChecksNothingAndOpensNothing) {
    LyricsSettings s;
    s.StartedByHost = true;
    make(s);
    window->registerShell(shell());
    window->show();
    QApplication::processEvents();
    EXPECT_FALSE(window->web().TimerUpdate.isActive());
    EXPECT_FALSE(window->web().advertisementRunning());
    EXPECT_TRUE(fakes.opener.urls.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("registry.ini"))) << "the first-run marker is left for a start of its own";
}

TEST_F(CorviskWindow, TimingPageShowsTheModesKeysTheMarkerAndTheChosenStyle) {
    for (std::uint8_t mode : {LineMode, KaraokeMode}) {
        SCOPED_TRACE(int(mode));
        LyricsSettings s;
        s.DefaultType1 = 2;
        make(s);
        window->show();
        toTimingPage(mode);
        EXPECT_EQ(window->keyPicture(mode)->isVisible(), true);
        EXPECT_EQ(window->keyPicture(mode == KaraokeMode ? LineMode : KaraokeMode)->isVisible(), false);
        EXPECT_TRUE(window->timingView()->marker()->isVisible());
        EXPECT_EQ(window->timingView()->style().fontStyle, 2) << "italic, as the settings say";

        // OK in the options dialog draws the view at once with the new style.
        auto options = window->makeOptionsDialog();
        options->styleList(1)->setCurrentIndex(3);
        options->applyAndClose();
        options.reset();
        EXPECT_EQ(window->timingView()->style().fontStyle, 3);
        window->backButton()->click();
        EXPECT_FALSE(window->keyPicture(mode)->isVisible());
        window.reset();
    }
}

// OK in the options dialog, opened from the menu, redraws the idle preview of
// the last page with the new size at once, not only once it plays.
TEST_F(CorviskWindow, OptionsOkRedrawsTheIdlePreview) {
    LyricsSettings s;
    s.TSize2 = 24;
    make(s);
    window->show();
    toSavePage();
    const double before = window->preview().geometry().trackA.height();
    const QImage shown = window->preview().image();
    ASSERT_GT(before, 0.0);
    QTimer::singleShot(0, [] {
        auto* options = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget());
        ASSERT_NE(options, nullptr);
        options->sizeField(2)->setValue(48);
        options->applyAndClose();
    });
    window->optionsItem()->trigger();
    EXPECT_EQ(window->settings().TSize2, 48);
    EXPECT_GT(window->preview().geometry().trackA.height(), before * 1.5);
    EXPECT_NE(window->preview().image(), shown);
    EXPECT_NE(window->player().state(), AudioPlayer::State::Play) << "redrawn without playing";
}

// The end of the line-mode timing shows "( End )" with nothing sung over it.
TEST_F(CorviskWindow, LineModeEndShowsNoMarkerTextOverTheEnd) {
    make();
    fakes.prompts.defaultAnswer = Prompts::Answer::No;  // stay on the timing page
    toTimingPage(LineMode);
    key(Qt::Key_Space);
    for (int i = 0; i < 3; ++i) key(Qt::Key_Right);
    EXPECT_EQ(window->timingEditor().view.Cur, LangMainEnd);
    EXPECT_TRUE(window->timingEditor().view.Sung.isEmpty());
}

TEST_F(CorviskWindow, PreviewControlsResetWhenThePlayerClosesAndLineModeShowsItsExample) {
    make();
    toSavePage();
    // Line mode: the line-mode example stands in the middle of the box.
    EXPECT_FALSE(window->preview().CanModified);
    EXPECT_NEAR(window->preview().geometry().trackA.center().x(), KaraokePreview::Width / 2.0, 1.0);

    window->previewButton()->click();
    ASSERT_EQ(window->player().state(), AudioPlayer::State::Play);
    EXPECT_EQ(window->previewButton()->text(), LangMainPause);
    EXPECT_TRUE(window->stopButton()->isEnabled());
    window->previewSlider()->setValue(500);
    window->previewTimeLabel()->setText("00:01 / 00:02");

    window->player().close();
    EXPECT_EQ(window->previewButton()->text(), LangMainPlay);
    EXPECT_FALSE(window->stopButton()->isEnabled());
    EXPECT_FALSE(window->modifyButton()->isEnabled());
    EXPECT_EQ(window->previewSlider()->value(), 0);
    EXPECT_EQ(window->previewTimeLabel()->text(), QStringLiteral("00:00 / 00:00"));
}

// The song's slider on the song page and on the preview page: while the song
// plays, a drag moves the song there and the time follows; once it stops, the
// thumb stays at 0 beside the time 00:00, however it is dragged.
TEST_F(CorviskWindow, SlidersThumbAgreesWithTheTimeBesideIt) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<QPushButton*()> play, stop;
        std::function<QSlider*()> slider;
        std::function<QLabel*()> time;
    };
    const Case cases[] = {
        {"song page",
         [&] {
             window->chooseMode(LineMode);
             fakes.fileDialogs.openFileResults.push_back(dir.write("song.wav", wav(44100 * 4)));
             for (QPushButton* b : window->findChildren<QPushButton*>())
                 if (b->text() == LangMainImportMusic) b->click();
         },
         [&] { return window->trialButton(); }, [&] { return window->trialButton(); },
         [&] { return window->trialSlider(); }, [&] { return window->trialTimeLabel(); }},
        {"preview page", [&] { toSavePage(); }, [&] { return window->previewButton(); },
         [&] { return window->stopButton(); }, [&] { return window->previewSlider(); },
         [&] { return window->previewTimeLabel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        window->resize(900, 620);
        window->show();
        c.arrange();
        QApplication::processEvents();
        QSlider* slider = c.slider();
        ASSERT_TRUE(slider->isVisible());

        c.play()->click();
        ASSERT_TRUE(window->player().isPlaying());
        dragThumbToTheMiddle(slider);
        EXPECT_GT(slider->value(), 0);
        EXPECT_EQ(window->player().positionUs() / 1000, slider->value());
        EXPECT_EQ(c.time()->text(), FormatClock(window->player().positionUs()) + QStringLiteral(" / ") +
                                        FormatClock(window->player().durationUs()));

        c.stop()->click();
        EXPECT_EQ(slider->value(), 0);
        EXPECT_TRUE(c.time()->text().startsWith(QStringLiteral("00:00 / "))) << c.time()->text().toStdString();
        dragThumbToTheMiddle(slider);
        EXPECT_EQ(slider->value(), 0) << "the thumb left the time shown";
        EXPECT_TRUE(c.time()->text().startsWith(QStringLiteral("00:00 / "))) << c.time()->text().toStdString();
    }
}

// The last step's banner is a whole sentence: it is elided to the room
// beside More and Help (full text in the tooltip) instead of widening the
// window, and shown whole again once the window is wide enough.
TEST_F(CorviskWindow, LongStepBannerIsElidedInsteadOfWideningTheWindow) {
    make();
    // The window goes wider than the 800 px test screen here; the program,
    // which keeps its windows on the screen, would hold it at the screen's width.
    delete qApp->findChild<QObject*>(QStringLiteral("WindowPlacement"), Qt::FindDirectChildrenOnly);
    window->show();
    window->resize(900, 620);
    toSavePage();
    QApplication::processEvents();
    EXPECT_EQ(window->width(), 900);
    // As narrow as the window goes: the banner takes what the rest leaves.
    const int narrowest = window->minimumSizeHint().width();
    window->resize(narrowest, 620);
    QApplication::processEvents();
    auto* banner = window->findChild<QLabel*>(QStringLiteral("banner"));
    ASSERT_NE(banner, nullptr);
    const QString full = QStringLiteral("4 / 4   ") + LangMainStep4_Hint1.trimmed();
    EXPECT_EQ(window->width(), narrowest);
    EXPECT_TRUE(banner->text().endsWith(QChar(0x2026))) << banner->text().toStdString();
    EXPECT_LE(banner->fontMetrics().horizontalAdvance(banner->text()), banner->contentsRect().width());
    EXPECT_EQ(banner->toolTip(), full);

    window->resize(2400, 620);
    QApplication::processEvents();
    EXPECT_EQ(banner->text(), full);
    EXPECT_TRUE(banner->toolTip().isEmpty());
}

// Play turns into Pause while the preview plays: the buttons beside it stay
// where they were, so a click aimed at Stop still lands on Stop.
TEST_F(CorviskWindow, PreviewButtonsKeepTheirPlaceWhilePlaying) {
    // A language whose Pause is much longer than its Play.
    struct Keep {
        QString pause = LangMainPause;
        ~Keep() { LangMainPause = pause; }
    } keep;
    LangMainPause = QStringLiteral("Pause the preview for now");
    make();
    window->resize(900, 620);
    window->show();
    toSavePage();
    QApplication::processEvents();
    const int stopAt = window->stopButton()->x();
    const int modifyAt = window->modifyButton()->x();
    window->previewButton()->click();
    ASSERT_EQ(window->player().state(), AudioPlayer::State::Play);
    ASSERT_EQ(window->previewButton()->text(), LangMainPause);
    QApplication::processEvents();
    EXPECT_EQ(window->stopButton()->x(), stopAt);
    EXPECT_EQ(window->modifyButton()->x(), modifyAt);
    EXPECT_GE(window->previewButton()->width(),
              window->previewButton()->fontMetrics().horizontalAdvance(LangMainPause));
}

// A preview font that is not installed: the message, then the options
// dialog; its OK makes the chosen first font the fallback.
TEST_F(CorviskWindow, MissingPreviewFontOpensTheOptionsOnce) {
    fakes.fonts.installed = {QStringLiteral("Alpha Sans"), QStringLiteral("Beta Serif")};
    LyricsSettings s;
    s.DefaultFont = QStringLiteral("Alpha Sans");
    s.DefaultFont1 = QStringLiteral("Beta Serif");
    s.DefaultFont2 = QStringLiteral("Gone Mincho");
    make(s);
    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->applyAndClose();
        }
    });
    answer.start(5);
    toSavePage();
    EXPECT_EQ(fakes.prompts.texts().count(LangDialogNoFont), 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(window->missingFontTag);
    EXPECT_EQ(window->settings().DefaultFont, QStringLiteral("Beta Serif"));
    // Now drawn with an installed font: no second message.
    window->previewButton()->click();
    window->player().pump();
    EXPECT_EQ(fakes.prompts.texts().count(LangDialogNoFont), 1);
}

// The song and lyrics dialogs open on the filter chosen last time, and the
// filter chosen now is remembered in memory and in the settings file.
TEST_F(CorviskWindow, ImportDialogsKeepTheChosenFilter) {
    struct Case {
        const char* name;
        QString button;
        QString filter;
        int LyricsSettings::*index;
        const char* key;
        QString file;
    };
    const Case cases[] = {
        {"song", LangMainImportMusic, LyricsWizard::songFilter(), &LyricsSettings::SongsDirFIndex, "SongsDirFIndex",
         "song.wav"},
        {"lyrics", LangMainImportLyrics, LyricsWizard::lyricsFilter(), &LyricsSettings::LyricsDirFIndex,
         "LyricsDirFIndex", "words.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LyricsSettings s;
        s.*c.index = 3;
        make(s);
        window->chooseMode(LineMode);
        if (c.button == LangMainImportLyrics) {
            window->wizard().AudioFilename = dir.write("song.wav", wav(4410));
            ASSERT_TRUE(window->wizard().next());
        }
        const QStringList entries = c.filter.split(";;");
        fakes.fileDialogs.calls.clear();
        const QByteArray bytes = c.file.endsWith(".wav") ? wav(4410) : QByteArray("one\r\ntwo\r\n");
        fakes.fileDialogs.openFileResults.push_back(dir.write(c.file, bytes));
        fakes.fileDialogs.selectedFilterResults.push_back(entries[1]);
        QPushButton* button = nullptr;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == c.button) button = b;
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_EQ(fakes.fileDialogs.calls.size(), 1u);
        EXPECT_EQ(fakes.fileDialogs.calls[0].selectedFilter, entries[2]) << "the third entry, as remembered";
        EXPECT_EQ(window->settings().*c.index, 2);
        EXPECT_EQ(IniFile(dir.file("Options.rxs")).readString("Dir", c.key), QStringLiteral("2"));
        window.reset();
    }
}


// On a full disk the options file (options OK, a song's folder remembered)
// and the .aks type registration keep what they had, and the user hears which
// file failed and why, in their language.
TEST_F(CorviskWindow, FullDiskWritesAreToldWithTheFileAndTheReason) {
    IniFile(dir.file("Options.rxs"), IniFile::Encoding::Utf16Le).writeInteger("Optionns", "TSize1", 30);
    const QByteArray oldOptions = dir.read("Options.rxs");
    ASSERT_FALSE(oldOptions.isEmpty());
    make();
    window->show();
    window->chooseMode(LineMode);
    fakes.fileDialogs.openFileResults.push_back(dir.write("song.wav", wav(4410)));
    QPushButton* songButton = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == LangMainImportMusic) songButton = b;
    ASSERT_NE(songButton, nullptr);
    const QString aks = dir.file("data/mime/packages/aks-lyrics.xml");
    const SafeWrite::Texts texts = LyricsLanguage::writeFailureTexts();
    {
        testing_support::FileSizeLimit full(16);
        QTimer::singleShot(0, [] {
            auto* options = qobject_cast<TfrmOptions*>(QApplication::activeModalWidget());
            ASSERT_NE(options, nullptr);
            options->sizeField(1)->setValue(40);
            options->applyAndClose();
        });
        window->optionsItem()->trigger();
        songButton->click();
        window->registerShell(shell());
    }
    const QString options = SafeWrite::userMessage(texts, dir.file("Options.rxs"), SafeWrite::Failure::TooLarge);
    const QStringList expected{options, options, SafeWrite::userMessage(texts, aks, SafeWrite::Failure::TooLarge)};
    EXPECT_EQ(fakes.prompts.texts(), expected);
    for (const QString& text : fakes.prompts.texts()) EXPECT_TRUE(text.contains(texts.tooLarge)) << text.toStdString();
    EXPECT_EQ(dir.read("Options.rxs"), oldOptions);
    EXPECT_FALSE(QFile::exists(aks));
    EXPECT_EQ(window->settings().TextSize, 40) << "the choice holds for this run";
    EXPECT_EQ(window->wizard().AudioFilename, dir.file("song.wav")) << "the song is taken all the same";
}

}  // namespace

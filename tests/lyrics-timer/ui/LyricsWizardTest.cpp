/*
 * Drives LyricsWizard directly, without a window, through its pages from start to song, lyrics,
 * timing and save. The fixture injects fake prompts and file dialogs, the settings, an ini path
 * and a duration probe that always reports 183000000. It counts the stopSong and openSongForTiming
 * signals. Answers for prompts and paths for file dialogs are queued before the call that uses
 * them, since each prompt and dialog takes the next queued value. The tests cover button states,
 * the lyrics checks, how song and lyrics files are imported, the folders that are remembered,
 * information tags, and the questions asked before work would be lost.
 */
#include "lyrics-timer/ui/LyricsWizard.h"

#include <gtest/gtest.h>

#include <QFile>

#include "common/MyloadFile.h"
#include "lyrics-timer/ui/LyricsLanguage.h"
#include "platform/base/BoxText.h"
#include "platform/base/IniFile.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

using testing_support::FakeServiceSet;
using Answer = Prompts::Answer;

namespace {

// FF FE mark followed by the raw two-byte code units; the lyrics files below are written in this
// form.
QByteArray utf16(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

struct WizardFixture : ::testing::Test {
    testing_support::TempDir dir;
    FakeServiceSet fakes;
    LyricsSettings settings;
    std::unique_ptr<LyricsWizard> wizard;
    // Counters raised by the stopSong and openSongForTiming connections and by the duration stub.
    int stops = 0;
    int timingOpens = 0;
    int probes = 0;

    void SetUp() override {
        // Both folders start as "/start/", so the first dialog's folder shows whether the settings
        // were changed.
        settings.SongsDir = settings.LyricsDir = QStringLiteral("/start/");
        LyricsWizard::Deps deps;
        deps.prompts = &fakes.prompts;
        deps.dialogs = &fakes.fileDialogs;
        deps.settings = &settings;
        deps.iniPath = dir.file("Options.rxs");
        // Returns 183000000 for any path without reading the file, so the songs need not hold real
        // audio.
        deps.probeDurationUs = [this](const QString&) -> std::optional<int64_t> {
            ++probes;
            return 183000000;
        };
        wizard = std::make_unique<LyricsWizard>(deps);
        QObject::connect(wizard.get(), &LyricsWizard::stopSong, [this] { ++stops; });
        QObject::connect(wizard.get(), &LyricsWizard::openSongForTiming, [this] { ++timingOpens; });
    }

    // Writes a small non-audio file under music/; its length comes only from the stubbed probe.
    QString song() { return dir.write("music/song.mp3", "not really"); }

    // Start page to the lyrics page with a song.
    void toLyricsPage(std::uint8_t mode = 0) {
        // The dialog result has to be queued before importSong, because importSong takes its path
        // from the next queued result.
        wizard->chooseMode(mode);
        fakes.fileDialogs.openFileResults.push_back(song());
        ASSERT_TRUE(wizard->importSong());
        ASSERT_TRUE(wizard->next());
        ASSERT_EQ(wizard->page(), LyricsWizard::LyricsPage);
    }
};

}  // namespace

TEST_F(WizardFixture, ModeButtonsSetColourCaptionAndOpenTheSongPage) {
    struct Case {
        std::uint8_t mode;
        QColor colour;
        QString production;
    };
    // Mode 0 gives RGB 255,255,0 with the first production name; mode 1 gives 128,255,0 with the
    // second.
    const Case cases[] = {{0, QColor(255, 255, 0), LangMainProduction1}, {1, QColor(128, 255, 0), LangMainProduction2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // back() returns from the song page left by the previous case, so each case starts on the
        // start page with the bare caption.
        wizard->back();
        ASSERT_EQ(wizard->page(), LyricsWizard::StartPage);
        EXPECT_EQ(wizard->caption(), QStringLiteral("TavorinBrenlo"));
        // A filled cell shows that chooseMode clears the LyricsStr grid.
        wizard->Grids.LyricsStr.setSize(3, 3);
        wizard->Grids.LyricsStr.setCell(1, 1, QStringLiteral("x"));
        wizard->chooseMode(c.mode);
        EXPECT_EQ(wizard->page(), LyricsWizard::SongPage);
        EXPECT_EQ(wizard->TextColor, c.colour);
        EXPECT_EQ(wizard->caption(), QStringLiteral("TavorinBrenlo - [ ") + c.production + QStringLiteral(" ]"));
        EXPECT_TRUE(wizard->Grids.LyricsStr.cell(1, 1).isEmpty());
        EXPECT_FALSE(wizard->startPanelVisible());
        EXPECT_EQ(wizard->banner(), 1);
    }
}

TEST_F(WizardFixture, ButtonsFollowThePage) {
    wizard->chooseMode(0);
    // page 1 without a song: Next shown but off, Back hidden, home on
    EXPECT_TRUE(wizard->nextVisible());
    EXPECT_FALSE(wizard->nextEnabled());
    EXPECT_FALSE(wizard->backVisible());
    EXPECT_TRUE(wizard->homeEnabled());
    fakes.fileDialogs.openFileResults.push_back(song());
    ASSERT_TRUE(wizard->importSong());
    EXPECT_TRUE(wizard->nextEnabled());
    ASSERT_TRUE(wizard->next());
    // page 2: Back shown, Next only with text
    EXPECT_TRUE(wizard->backVisible());
    EXPECT_FALSE(wizard->nextEnabled());
    // Text made only of blanks and line breaks still leaves Next off.
    wizard->setLyricText(QStringLiteral("  \n "));
    EXPECT_FALSE(wizard->nextEnabled());
    wizard->setLyricText(QStringLiteral("a\nb"));
    EXPECT_TRUE(wizard->nextEnabled());
    ASSERT_TRUE(wizard->next());
    EXPECT_EQ(wizard->page(), LyricsWizard::TimingPage);
    // Entering the timing page sets BeginProcess and emits openSongForTiming exactly once.
    EXPECT_TRUE(wizard->BeginProcess);
    EXPECT_EQ(timingOpens, 1);
    EXPECT_TRUE(wizard->nextEnabled());
    ASSERT_TRUE(wizard->next());
    // page 4: no Back, no Next, the home button finishes
    EXPECT_EQ(wizard->page(), LyricsWizard::SavePage);
    // Reaching the save page sets NoSave, and the home button becomes the finish button.
    EXPECT_TRUE(wizard->NoSave);
    EXPECT_FALSE(wizard->nextVisible());
    EXPECT_FALSE(wizard->backVisible());
    EXPECT_TRUE(wizard->homeIsFinished());
    EXPECT_EQ(wizard->banner(), 4);
}

TEST_F(WizardFixture, LyricsPageRefusesBlankAndOneLineTexts) {
    toLyricsPage();
    struct Case {
        const char* text;
        bool passes;
        QString message;
        Prompts::Icon icon;
    };
    // Blank text gives the Information prompt; one line, with or without a trailing break, gives
    // the Error prompt; "one line\n\n" passes as two lines, one of them blank; CRLF counts as a
    // break.
    const Case cases[] = {
        {"", false, LangDialogInputLyrics, Prompts::Icon::Information},
        {" \t\n  ", false, LangDialogInputLyrics, Prompts::Icon::Information},
        {"only one line", false, LangDialogInputLyrics1, Prompts::Icon::Error},
        {"only one line\n", false, LangDialogInputLyrics1, Prompts::Icon::Error},
        {"one line\n\n", true, {}, {}},  // two memo lines, one blank
        {"a\r\nb", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fakes.prompts.shown.clear();
        wizard->setLyricText(QString::fromUtf8(c.text));
        EXPECT_EQ(wizard->next(), c.passes);
        if (c.passes) {
            EXPECT_EQ(wizard->page(), LyricsWizard::TimingPage);
            EXPECT_TRUE(fakes.prompts.shown.empty());
            // Returns to the lyrics page so the next case starts from there.
            wizard->back();
        } else {
            EXPECT_EQ(wizard->page(), LyricsWizard::LyricsPage);
            ASSERT_EQ(fakes.prompts.shown.size(), 1u);
            EXPECT_EQ(fakes.prompts.shown[0].text, c.message);
            EXPECT_EQ(fakes.prompts.shown[0].icon, c.icon);
        }
    }
}

TEST_F(WizardFixture, SongImportRemembersTheFolderAndReadsTheLength) {
    wizard->chooseMode(1);
    // An empty path stands for a cancelled dialog: importSong returns false and sets no filename.
    fakes.fileDialogs.openFileResults.push_back(QString());  // cancelled
    EXPECT_FALSE(wizard->importSong());
    EXPECT_TRUE(wizard->AudioFilename.isEmpty());

    const QString path = song();
    fakes.fileDialogs.openFileResults.push_back(path);
    ASSERT_TRUE(wizard->importSong());
    ASSERT_EQ(fakes.fileDialogs.calls.size(), 2u);
    // The second call still opens in "/start/", because the cancelled import did not change
    // SongsDir.
    EXPECT_EQ(fakes.fileDialogs.calls[1].folder, QStringLiteral("/start/"));
    EXPECT_EQ(fakes.fileDialogs.calls[1].title, LangMainImportMusic);
    EXPECT_TRUE(fakes.fileDialogs.calls[1].filter.contains(QStringLiteral("*.mp3 *.aac *.wav")));
    EXPECT_EQ(wizard->AudioFilename, path);
    EXPECT_EQ(wizard->AudioFileDuration, 183000000);
    EXPECT_EQ(wizard->songLabel(), LangMainMusicFile + QStringLiteral("song.mp3"));
    // SongsDir becomes the chosen song's folder with a trailing '/', and it is written to the ini
    // file along with SongsDirFIndex "1".
    EXPECT_EQ(settings.SongsDir, dir.file("music") + QLatin1Char('/'));
    const IniFile ini(dir.file("Options.rxs"));
    EXPECT_EQ(ini.readString("Dir", "SongsDir"), settings.SongsDir);
    EXPECT_EQ(ini.readString("Dir", "SongsDirFIndex"), QStringLiteral("1"));

    // The play commands refuse a song that has gone, by name.
    EXPECT_TRUE(wizard->checkSongExists());
    QFile::remove(path);
    EXPECT_FALSE(wizard->checkSongExists());
    // The message is the not-exists text, a line break, then the path passed through
    // BreakableForBox.
    EXPECT_EQ(fakes.prompts.texts().last(), LangDialogSongsNotExists + QLatin1Char('\n') + BreakableForBox(path));
}

TEST_F(WizardFixture, LyricsImportGoesByTheLowerCasedExtension) {
    toLyricsPage();
    // Lines are ordered by time, and a line with two stamps appears at each: 1 s B, 5 s A, 9 s B
    // gives "B\nA\nB".
    const QString lrc = dir.write("a.lrc", utf16(QStringLiteral("[00:05.00]A\r\n[00:01.00][00:09.00]B\r\n")));
    // An upper-case extension is still taken; the brackets in '[ab]c' are dropped, giving "abc",
    // and the non-script line is ignored.
    const QString ksc = dir.write("B.KSC", utf16(QStringLiteral(
        "karaoke.add('00:01.000', '00:02.000', '[ab]c', '500,500');\r\nother line\r\n")));
    const QString txt = dir.write("c.txt", utf16(QStringLiteral("one\r\ntwo\r\n")));
    const QString bak = dir.write("d.lrc.bak", utf16(QStringLiteral("[00:01.00]X\r\n")));
    struct Case {
        QString file;
        bool imported;
        QString text;
    };
    // ".bak" is not an extension the import takes, and a missing file is refused; each returns
    // false and leaves the text from the case before.
    const Case cases[] = {
        {lrc, true, QStringLiteral("B\nA\nB")},
        {bak, false, QStringLiteral("B\nA\nB")},
        {ksc, true, QStringLiteral("abc")},
        {txt, true, QStringLiteral("one\ntwo")},
        {dir.file("missing.lrc"), false, QStringLiteral("one\ntwo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(wizard->importLyricsFile(c.file), c.imported);
        EXPECT_EQ(wizard->lyricText(), c.text);
    }
    fakes.fileDialogs.openFileResults.push_back(lrc);
    wizard->setLyricText(QString());
    ASSERT_TRUE(wizard->importLyrics());
    // LyricsDir becomes the lyrics file's folder with '/' and is stored under [Dir].
    EXPECT_EQ(settings.LyricsDir, dir.path() + QLatin1Char('/'));
    EXPECT_EQ(IniFile(dir.file("Options.rxs")).readString("Dir", "LyricsDir"), settings.LyricsDir);
}

TEST_F(WizardFixture, LyricsInformationRoundTrip) {
    // Fields are title, artist, album and author; " Song " is trimmed, and the empty album
    // produces no tag.
    LyricsWizard::InfoValues v{QStringLiteral(" Song "), QStringLiteral("Singer"), QString(), QStringLiteral("me")};
    wizard->setInfoValues(v);
    EXPECT_EQ(wizard->LyricsInfoTags, (QStringList{"[ti:Song]", "[ar:Singer]", "[by:me]"}));
    const auto back = LyricsWizard::infoValues(wizard->LyricsInfoTags);
    EXPECT_EQ(back.title, QStringLiteral("Song"));
    EXPECT_EQ(back.artist, QStringLiteral("Singer"));
    EXPECT_TRUE(back.album.isEmpty());
    EXPECT_EQ(back.author, QStringLiteral("me"));
    // Clearing an edit removes that tag.
    wizard->setInfoValues({QStringLiteral("Song"), QString(), QString(), QStringLiteral("me")});
    EXPECT_EQ(wizard->LyricsInfoTags, (QStringList{"[ti:Song]", "[by:me]"}));
}

TEST_F(WizardFixture, LeavingAndClosingAskFirstWhereWorkWouldBeLost) {
    toLyricsPage();
    wizard->setLyricText(QStringLiteral("a\nb"));
    ASSERT_TRUE(wizard->next());  // timing
    // Closing during timing asks; No keeps the window.
    fakes.prompts.queue(Answer::No);
    EXPECT_FALSE(wizard->closeQuery());
    EXPECT_EQ(fakes.prompts.texts().last(), LangDialogLyricsNotFinished);
    // Home during timing asks too.
    fakes.prompts.queue(Answer::No);
    EXPECT_FALSE(wizard->goHome());
    EXPECT_EQ(wizard->page(), LyricsWizard::TimingPage);
    EXPECT_EQ(fakes.prompts.texts().last(), LangDialogReturnHome);

    ASSERT_TRUE(wizard->next());  // save page, unsaved
    int saves = 0;
    wizard->saveCommand = [&] { ++saves; };
    // Yes to the give-up-save question runs saveCommand once and still refuses the close; No lets
    // the window close.
    fakes.prompts.queue(Answer::Yes);
    EXPECT_FALSE(wizard->closeQuery());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(fakes.prompts.texts().last(), LangDialogGiveUpSave);
    fakes.prompts.queue(Answer::No);
    EXPECT_TRUE(wizard->closeQuery());

    // Finishing without saving clears the song, the text and the tags.
    wizard->LyricsInfoTags = {QStringLiteral("[ti:x]")};
    // Answering No to going home from the unsaved save page finishes without saving.
    fakes.prompts.queue(Answer::No);
    EXPECT_TRUE(wizard->goHome());
    EXPECT_EQ(wizard->page(), LyricsWizard::StartPage);
    EXPECT_TRUE(wizard->AudioFilename.isEmpty());
    EXPECT_TRUE(wizard->lyricText().isEmpty());
    EXPECT_TRUE(wizard->LyricsInfoTags.isEmpty());
    EXPECT_FALSE(wizard->NoSave);
    // Finishing emitted stopSong at least once.
    EXPECT_GT(stops, 0);
}

TEST_F(WizardFixture, AFailedTimingFinishStaysOnTheTimingPage) {
    toLyricsPage(1);
    wizard->setLyricText(QStringLiteral("a\nb"));
    bool finishes = false;
    // checkFinished decides whether next() may leave the timing page; while it returns false the
    // wizard stays there and NoSave is unchanged.
    wizard->checkFinished = [&] { return finishes; };
    ASSERT_TRUE(wizard->next());
    EXPECT_FALSE(wizard->next());
    EXPECT_EQ(wizard->page(), LyricsWizard::TimingPage);
    EXPECT_FALSE(wizard->NoSave);
    finishes = true;
    EXPECT_TRUE(wizard->next());
    EXPECT_TRUE(wizard->NoSave);
    // Back from the timing page clears the grids.
    wizard->back();
    wizard->Grids.LyricsTimeStr.setSize(2, 2);
    wizard->Grids.LyricsTimeStr.setCell(1, 0, QStringLiteral("100"));
    wizard->back();
    EXPECT_EQ(wizard->page(), LyricsWizard::LyricsPage);
    EXPECT_TRUE(wizard->Grids.LyricsTimeStr.cell(1, 0).isEmpty());
}

// Limits are said out loud: a file without sound is no song, and a lyrics file
// above the size limit is named with the limit instead of being ignored.
TEST_F(WizardFixture, SongWithoutAudioAndOversizedLyricsAreRefusedWithAMessage) {
    // Its own Deps add songFault, which reports NoStream for ".jpg" paths and no fault for any
    // other path.
    LyricsWizard::Deps deps;
    deps.prompts = &fakes.prompts;
    deps.dialogs = &fakes.fileDialogs;
    deps.settings = &settings;
    deps.iniPath = dir.file("Options.rxs");
    deps.probeDurationUs = [](const QString&) -> std::optional<int64_t> { return 183000000; };
    deps.songFault = [](const QString& path) {
        return path.endsWith(QLatin1String(".jpg")) ? MediaFault::NoStream : MediaFault::None;
    };
    wizard = std::make_unique<LyricsWizard>(deps);
    wizard->chooseMode(0);

    const QString cover = dir.write("music/cover.jpg", "picture");
    fakes.fileDialogs.openFileResults.push_back(cover);
    // The picture is refused with a single message from songNotPlayableText, and no filename is
    // kept.
    EXPECT_FALSE(wizard->importSong());
    EXPECT_TRUE(wizard->AudioFilename.isEmpty());
    EXPECT_EQ(fakes.prompts.texts(), QStringList{LyricsLanguage::songNotPlayableText(cover, MediaFault::NoStream)});

    fakes.fileDialogs.openFileResults.push_back(song());
    ASSERT_TRUE(wizard->importSong());
    ASSERT_TRUE(wizard->next());

    const QString big = dir.write("big.lrc", "[00:01.00]x\n");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(MaxTextFileSize + 1));  // sparse: costs no disk
    }
    fakes.prompts.shown.clear();
    // Refused before its content is read: a single message naming the path and holding the figure
    // 64 from the limit text.
    EXPECT_FALSE(wizard->importLyricsFile(big));
    ASSERT_EQ(fakes.prompts.texts().size(), 1);
    EXPECT_TRUE(fakes.prompts.texts()[0].contains(big)) << fakes.prompts.texts()[0].toStdString();
    EXPECT_TRUE(fakes.prompts.texts()[0].contains(QStringLiteral("64"))) << fakes.prompts.texts()[0].toStdString();
}

// Importing lyrics through the window's import button over lyrics the user
// already has in the editor: a file that cannot be read or holds no lyrics
// replaces nothing and says so, and karaoke lines the import cannot take are
// named before the others replace the editor's text. A song that cannot be
// read is named when it is chosen and keeps the song chosen before.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "lyrics-timer/ui/LyricsLanguage.h"
#include "lyrics-timer/ui/MainWindow.h"
#include "platform/base/DelphiFormat.h"
#include "tests/lyrics-timer/ui/UnreadableFiles.h"
#include "tests/support/FakeServices.h"
#include "tests/support/SilentAudioOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

namespace {

using Answer = Prompts::Answer;
using Icon = Prompts::Icon;

QByteArray utf16(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

struct LyricsImport : ::testing::Test {
    testing_support::TempDir dir;
    testing_support::FakeServiceSet fakes;
    TfrmMain window{fakes.services(), LyricsSettings(), dir.file("Options.rxs"),
                    std::make_unique<AudioPlayer>(std::make_unique<testing_support::SilentAudioOutput>())};
    const QString typed = QStringLiteral("typed one\ntyped two");

    QPushButton* button(const QString& text) {
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // The lyrics page, reached with a song, and its import button.
    QPushButton* toLyricsPage() {
        window.chooseMode(LineMode);
        window.wizard().AudioFilename = dir.write("song.wav", testing_support::silentWav(4410));
        if (!window.wizard().next() || window.wizard().page() != LyricsWizard::LyricsPage) return nullptr;
        return button(LangMainImportLyrics);
    }
};

TEST_F(LyricsImport, FilesWithoutLyricsKeepTheEditorAndLeftOutKaraokeLinesAreNamed) {
    QPushButton* importButton = toLyricsPage();
    ASSERT_NE(importButton, nullptr);

    const auto none = [](const QString& file) { return DelphiFormat::format(LangDialogImportNoLyrics, {file}); };
    // The file and how many, then each line with its reason.
    const auto leftOut = [](const QString& file, const std::vector<std::pair<int, QString>>& lines) {
        QString text = DelphiFormat::format(LangDialogImportSkipped, {file, int(lines.size())});
        for (const auto& [line, why] : lines) text += "\n" + DelphiFormat::format(LangDialogImportSkippedLine, {line, why});
        return text;
    };
    const QString backwardsWhy = LangDialogImportEndBeforeStart;
    const QString empty = dir.write("empty.txt", "");
    const QString markOnly = dir.write("mark.txt", "\xFF\xFE");
    const QString blanks = dir.write("blanks.txt", "\r\n   \r\n\t\r\n");
    const QString endMarks = dir.write("marks.lrc", "[ti:Song]\r\n[00:01.00]\r\n[00:02.00]  \r\n");
    const QString noCall = dir.write("nocall.ksc", "karaoke.TimeOffset := 0;\r\n");
    // Both lines end before they start (the times of a script written in the hour form by hand).
    const QString backwards = dir.write("backwards.ksc", utf16(QStringLiteral(
        "karaoke.add('10:01.000', '00:03.000', 'あいう', '1000');\r\n"
        "karaoke.add('10:05.000', '00:04.000', 'えお', '1000');\r\n")));
    const QString oneBackwards = dir.write("one.ksc", utf16(QStringLiteral(
        "karaoke.TimeOffset := 0;\r\n"
        "karaoke.add('00:01.000', '00:02.000', '[Hello ][world]', '500,500');\r\n"
        "karaoke.add('00:05.000', '00:03.000', 'Lost', '1000');\r\n"
        "karaoke.add('00:06.000', '00:07.000', 'さくら', '1000');\r\n")));
    const QString words = dir.write("words.txt", "first\r\nsecond\r\n");

    struct Case {
        const char* name;
        QString file;
        std::optional<Answer> answer;
        QStringList messages;
        Icon icon;  // of the one box shown
        QString text;  // in the editor afterwards
    };
    const Case cases[] = {
        {"empty TXT", empty, std::nullopt, {none(empty)}, Icon::Warning, typed},
        {"TXT with only a byte-order mark", markOnly, std::nullopt, {none(markOnly)}, Icon::Warning, typed},
        {"TXT of blank lines", blanks, std::nullopt, {none(blanks)}, Icon::Warning, typed},
        {"LRC of end marks", endMarks, std::nullopt, {none(endMarks)}, Icon::Warning, typed},
        {"KSC without a script line", noCall, std::nullopt, {none(noCall)}, Icon::Warning, typed},
        {"KSC whose every line runs backwards", backwards, std::nullopt,
         {none(backwards) + "\n" + leftOut(backwards, {{1, backwardsWhy}, {2, backwardsWhy}})}, Icon::Warning, typed},
        {"KSC with a line left out, No", oneBackwards, Answer::No,
         {leftOut(oneBackwards, {{3, backwardsWhy}}) + "\n" + LangDialogImportSkippedGoOn}, Icon::Confirmation, typed},
        {"KSC with a line left out, Yes", oneBackwards, Answer::Yes,
         {leftOut(oneBackwards, {{3, backwardsWhy}}) + "\n" + LangDialogImportSkippedGoOn}, Icon::Confirmation,
         QStringLiteral("Hello world\nさくら")},
        {"TXT with lyrics", words, std::nullopt, {}, Icon::Warning, "first\nsecond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.lyricMemo()->setPlainText(typed);
        fakes.prompts.shown.clear();
        fakes.fileDialogs.openFileResults = {c.file};
        if (c.answer) fakes.prompts.queue(*c.answer);
        importButton->click();
        EXPECT_EQ(fakes.prompts.texts(), c.messages);
        if (!fakes.prompts.shown.empty()) {
            EXPECT_EQ(fakes.prompts.shown.front().icon, c.icon);
        }
        EXPECT_EQ(window.lyricMemo()->toPlainText(), c.text);
        EXPECT_EQ(window.wizard().lyricText(), c.text);
        EXPECT_TRUE(window.nextButton()->isEnabled());
    }
}

// Lyrics files that cannot be read, of each kind the import takes: the box
// names the file and why, and the editor keeps what the user typed.
TEST_F(LyricsImport, UnreadableLyricsFilesAreNamedAndKeepTheEditor) {
    QPushButton* importButton = toLyricsPage();
    ASSERT_NE(importButton, nullptr);
    for (const char* ext : {".txt", ".lrc", ".ksc"}) {
        for (const unreadable_files::Case& c : unreadable_files::cases(dir, ext)) {
            SCOPED_TRACE(std::string(c.name) + ext);
            window.lyricMemo()->setPlainText(typed);
            fakes.prompts.shown.clear();
            fakes.fileDialogs.openFileResults = {c.path};
            importButton->click();
            EXPECT_EQ(fakes.prompts.texts(), QStringList{c.message});
            if (!fakes.prompts.shown.empty()) {
                EXPECT_EQ(fakes.prompts.shown.front().icon, Icon::Warning);
            }
            EXPECT_EQ(window.lyricMemo()->toPlainText(), typed);
            EXPECT_EQ(window.wizard().lyricText(), typed);
        }
    }
}

// A song that cannot be read is named when it is chosen, not first when it is
// played, and the song chosen before stays, on the page and for the timing.
TEST_F(LyricsImport, UnreadableSongsAreNamedAndKeepTheSongChosenBefore) {
    window.chooseMode(LineMode);
    QPushButton* songButton = button(LangMainImportMusic);
    ASSERT_NE(songButton, nullptr);
    const QString song = dir.write("song.wav", testing_support::silentWav(44100));
    fakes.fileDialogs.openFileResults = {song};
    songButton->click();
    ASSERT_EQ(window.wizard().AudioFilename, song);
    const int64_t length = window.wizard().AudioFileDuration;
    EXPECT_GT(length, 0);
    for (const unreadable_files::Case& c : unreadable_files::cases(dir, ".wav")) {
        SCOPED_TRACE(c.name);
        fakes.prompts.shown.clear();
        fakes.fileDialogs.openFileResults = {c.path};
        songButton->click();
        EXPECT_EQ(fakes.prompts.texts(), QStringList{c.message});
        if (!fakes.prompts.shown.empty()) {
            EXPECT_EQ(fakes.prompts.shown.front().icon, Icon::Warning);
        }
        EXPECT_EQ(window.wizard().AudioFilename, song);
        EXPECT_EQ(window.wizard().AudioFileDuration, length);
        EXPECT_EQ(window.songEdit()->text(), song);
        EXPECT_EQ(window.songLabel()->text(), LangMainMusicFile + "song.wav");
        EXPECT_TRUE(window.nextButton()->isEnabled());
    }
}

}  // namespace

/*
 * Checks that lyric files load to the text and times the program shows. Each shared encoding case
 * is read as LRC, as two karaoke script forms and as plain text, under each system code page. LRC
 * time tags are compared with expected times and, where a case says so, with FFmpeg's reading of
 * the same file. All files go into one temporary directory under fixed names, so each case
 * overwrites the files of the one before.
 */
#include <gtest/gtest.h>

#include "platform/base/LegacyCodePage.h"
#include "slideshow/lyrics/KaraokeScripts.h"
#include "slideshow/lyrics/LrcLyrics.h"
#include "tests/common/SharedLyricsCases.h"
#include "tests/support/FfmpegLrcTimes.h"
#include "tests/support/TempDir.h"

namespace {

// The karaoke lines in script order, as the video shows them.
QStringList karaokeLines(const KaraokeTables& tables) {
    QStringList out;
    // Interleaves the two lists by index, upper before lower, and skips empty entries and indexes
    // past the shorter list: upper {"A", "", "C"} and lower {"B"} give A, B, C.
    for (qsizetype k = 0; k < std::max(tables.UpperLineList.size(), tables.LowerLineList.size()); ++k)
        for (const QStringList* list : {&tables.UpperLineList, &tables.LowerLineList})
            if (k < list->size() && !list->at(k).isEmpty()) out << list->at(k);
    return out;
}

TEST(ZandrelLyricsReading, TheVideoShowsTheTextOfEveryEncoding) {
    // The system code page is global state, so it is saved here and put back after the loop for
    // the tests that follow.
    const int saved = LegacyCodePage::system();
    testing_support::TempDir dir;
    for (const shared_lyrics::FileCase& c : shared_lyrics::fileCases()) {
        const QString lrc = dir.write(QStringLiteral("song.lrc"), c.lrc);
        const QString ksc = dir.write(QStringLiteral("song.ksc"), c.ksc);
        const QString aks = dir.write(QStringLiteral("song.aks"), c.aks);
        const QString txt = dir.write(QStringLiteral("song.txt"), c.txt);
        for (size_t s = 0; s < shared_lyrics::Systems.size(); ++s) {
            SCOPED_TRACE(c.name + " on code page " + std::to_string(shared_lyrics::Systems[s]));
            LegacyCodePage::setSystem(shared_lyrics::Systems[s]);
            QStringList lines = LoadLrcTable({lrc, 0, 60'000'000}).LrcTexts;
            // removeAll drops every empty string, so an empty lyric line would vanish along with
            // the closing entry.
            lines.removeAll(QString());  // the closing entry
            EXPECT_EQ(lines, c.expected[s]);
            EXPECT_EQ(karaokeLines(LoadKaraokeTables({ksc, 0, 60'000'000})), c.expected[s]);
            EXPECT_EQ(karaokeLines(LoadKaraokeTables({aks, 0, 60'000'000})), c.expected[s]);
            EXPECT_EQ(ReadLyricsFileLines(txt, true), c.expected[s]);
        }
    }
    LegacyCodePage::setSystem(saved);
}

TEST(ZandrelLyricsReading, TimeTagsGiveTheTimesBothProgramsGive) {
    testing_support::TempDir dir;
    for (const shared_lyrics::TimeTagCase& c : shared_lyrics::timeTagCases()) {
        SCOPED_TRACE(c.name);
        const LrcLineTable table = LoadLrcTable({dir.write(QStringLiteral("song.lrc"), c.lrc), 0, 36'000'000'000});
        std::vector<std::pair<int64_t, QString>> lines;
        // Every line but the closing entry after the last.
        for (int i = 0; i + 1 < table.LrcCount; ++i) lines.emplace_back(table.LrcTimes[size_t(i)], table.LrcTexts[i]);
        EXPECT_EQ(lines, c.lines);
        if (c.ffmpegTimesAlike) {
            std::vector<int64_t> times;
            for (const auto& l : c.lines) times.push_back(l.first);
            std::vector<int64_t> theirs = testing_support::ffmpegLrcTimes(dir.file(QStringLiteral("song.lrc")));
            // Rounds to the nearest thousand of the unit: 12'499 gives 12'000 and 12'500 gives
            // 13'000. The expected times must therefore be whole thousands.
            for (int64_t& t : theirs) t = (t + 500) / 1000 * 1000;  // it reads seconds as a double
            EXPECT_EQ(theirs, times) << "as FFmpeg reads the file";
        }
    }
}

TEST(ZandrelLyricsReading, KaraokeLinesAreTheOnesBothProgramsTake) {
    testing_support::TempDir dir;
    for (const shared_lyrics::KaraokeLineCase& c : shared_lyrics::karaokeLineCases()) {
        SCOPED_TRACE(c.name);
        const QString ksc = dir.write(QStringLiteral("song.ksc"), shared_lyrics::karaokeScriptFile(c.lines));
        // The expected list puts "Anchor" ahead of the case's texts, so the script built from
        // c.lines must yield that line first.
        EXPECT_EQ(karaokeLines(LoadKaraokeTables({ksc, 0, 60'000'000})), QStringList{"Anchor"} + c.texts);
    }
}

}  // namespace

/*
 * Checks the lyrics importers and converters against shared cases that also describe another
 * program's results. Each case's files are written into one temporary folder and read under every
 * system code page in shared_lyrics::Systems. The results are compared with the lines expected for
 * that code page. Time-tag cases compare the (time, text) pairs from ReadLrcEntries, and karaoke
 * cases compare the kept texts and the reported left-out lines with their reasons.
 */
#include <gtest/gtest.h>

#include "lyrics-timer/core/LyricsFiles.h"
#include "platform/base/LegacyCodePage.h"
#include "tests/common/SharedLyricsCases.h"
#include "tests/support/TempDir.h"

namespace {

TEST(CorviskLyricsReading, ImportsAndConversionsGetTheTextOfEveryEncoding) {
    // The system code page is process-wide state that the loop changes, so it is saved here and
    // set back after all cases.
    const int saved = LegacyCodePage::system();
    testing_support::TempDir dir;
    for (const shared_lyrics::FileCase& c : shared_lyrics::fileCases()) {
        const QString lrc = dir.write(QStringLiteral("song.lrc"), c.lrc);
        const QString ksc = dir.write(QStringLiteral("song.ksc"), c.ksc);
        const QString aks = dir.write(QStringLiteral("song.aks"), c.aks);
        const QString txt = dir.write(QStringLiteral("song.txt"), c.txt);
        const QString out = dir.file(QStringLiteral("out.txt"));
        // c.expected is indexed by the same position s as Systems, so each case must list its
        // expected lines in the order and number of Systems.
        for (size_t s = 0; s < shared_lyrics::Systems.size(); ++s) {
            SCOPED_TRACE(c.name + " on code page " + std::to_string(shared_lyrics::Systems[s]));
            LegacyCodePage::setSystem(shared_lyrics::Systems[s]);
            EXPECT_EQ(ImportLrcLyrics(lrc), c.expected[s]);
            EXPECT_EQ(ImportKscLyrics(ksc), c.expected[s]);
            EXPECT_EQ(ImportTxtLyrics(txt), c.expected[s]);
            // Both conversions write the same out file, and each result is read back with the text
            // importer, so a conversion passes only when its text file imports as the same lines.
            for (const auto& [kind, input] : {std::pair{ConversionKind::LrcToTxt, lrc}, {ConversionKind::AksToTxt, aks}}) {
                ASSERT_TRUE(ConvertLyricsFile(kind, input, out).ok());
                EXPECT_EQ(ImportTxtLyrics(out), c.expected[s]);
            }
        }
    }
    LegacyCodePage::setSystem(saved);
}

TEST(CorviskLyricsReading, TimeTagsGiveTheTimesBothProgramsGive) {
    testing_support::TempDir dir;
    for (const shared_lyrics::TimeTagCase& c : shared_lyrics::timeTagCases()) {
        SCOPED_TRACE(c.name);
        const std::optional<QStringList> source = LoadLyricsSourceLines(dir.write(QStringLiteral("song.lrc"), c.lrc));
        ASSERT_TRUE(source);
        std::vector<std::pair<std::int64_t, QString>> lines;
        for (const LrcEntry& e : ReadLrcEntries(*source)) lines.emplace_back(e.time, e.text);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(CorviskLyricsReading, KaraokeLinesAreTheOnesBothProgramsTake) {
    testing_support::TempDir dir;
    for (const shared_lyrics::KaraokeLineCase& c : shared_lyrics::karaokeLineCases()) {
        SCOPED_TRACE(c.name);
        const QString ksc = dir.write(QStringLiteral("song.ksc"), shared_lyrics::karaokeScriptFile(c.lines));
        std::vector<KscLeftOut> leftOut;
        // The expected list starts with "Anchor", a line the imported script yields ahead of the
        // case's own lines.
        EXPECT_EQ(ImportKscLyrics(ksc, &leftOut), QStringList{"Anchor"} + c.texts);
        std::vector<std::pair<int, KaraokeLineFault>> told;
        // Only the line number and the reason of each left-out entry are compared.
        for (const KscLeftOut& l : leftOut) told.emplace_back(l.line, l.why);
        EXPECT_EQ(told, c.leftOut);
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "lyrics-timer/core/AksFile.h"
#include "platform/base/LegacyCodePage.h"
#include "tests/lyrics-timer/core/LyricsFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::hexBytes;

const QStringList Script = {
    "karaoke.add('00:01.200', '00:03.950', '[Hello ][world]', '1250,1500');",
    QStringLiteral("karaoke.add('01:00:00.000', '01:00:00.500', 'あい', '200,300');"),
};

TEST(AksFile, HeaderSeedsAndFirstScrambledBytes)
{
    const QByteArray file = BuildAksFile(Script);
    // FF FE ' \0 scrambled with n = 1..4: -0x3B, +0x5C, -0x36, +0x63.
    EXPECT_EQ(file.left(11), hexBytes("41 4B 53 31 30 3C 59 C4 5A F1 63"));
    EXPECT_EQ(DescrambleAksBody(file.mid(7)),
              lyrics_fixtures::utf16Lines({"'00:01.200', '00:03.950', '[Hello ][world]', '1250,1500'",
                                           QStringLiteral("'01:00:00.000', '01:00:00.500', 'あい', '200,300'")}));
}

TEST(AksFile, CounterRestartsEveryTenThousandBytesWhileTheAccumulatorsRunOn)
{
    const QByteArray stored = ScrambleAksBody(QByteArray(20001, '\0'));
    // After n = 1..10000 both accumulators moved by 50005000 mod 256 = 8.
    EXPECT_EQ(std::uint8_t(stored[9999]), 0x59 + 8);        // n = 10000: +B
    EXPECT_EQ(std::uint8_t(stored[10000]), 0x100 - (0x3C - 8 - 1));  // n = 1 again: -A
    EXPECT_EQ(std::uint8_t(stored[20000]), 0x100 - (0x3C - 16 - 1));
    EXPECT_EQ(std::uint8_t(stored[0]), 0x100 - (0x3C - 1));

    QByteArray plain(25000, '\0');
    for (auto& b : plain)
        b = char(QRandomGenerator::global()->bounded(256));
    EXPECT_EQ(DescrambleAksBody(ScrambleAksBody(plain)), plain);
}

TEST(AksFile, ReadsOurFormWhateverTheVersionDigitsButOnlyWithOurSeeds)
{
    const QByteArray file = BuildAksFile(Script);
    EXPECT_EQ(ParseAksBytes(file), Script);
    QByteArray otherVersion = file;
    otherVersion[3] = '9';
    otherVersion[4] = '7';
    EXPECT_EQ(ParseAksBytes(otherVersion), Script);
    QByteArray otherSeed = file;
    otherSeed[6] = 0x58;
    EXPECT_FALSE(ParseAksBytes(otherSeed));
    EXPECT_FALSE(ParseAksBytes("AKS10\x3C"));
    EXPECT_EQ(ParseAksBytes(ScrambleAksFile(QByteArray("\xFF\xFE", 2))), QStringList());
}

// A whole body holds lines that each end with CR LF: a file cut anywhere gives
// the lines that lie whole before the cut, and says that it ends early.
TEST(AksFile, AFileCutShortGivesItsWholeLinesAndSaysItEndsEarly)
{
    const QByteArray file = BuildAksFile(Script);
    // Where each line's text and its CR have been read, in file bytes.
    std::vector<qsizetype> lineDone;
    qsizetype at = 7 + 2;
    for (const QString& line : Script) {
        at += (line.size() - 14 + 1) * 2;
        lineDone.push_back(at);
        at += 2;
    }
    ASSERT_EQ(at, file.size());
    for (qsizetype n = 0; n <= file.size(); ++n) {
        SCOPED_TRACE(n);
        bool endsEarly = false;
        const auto lines = ParseAksBytes(file.left(n), &endsEarly);
        if (n < 7) {
            EXPECT_FALSE(lines);  // no seeds to check
            continue;
        }
        ASSERT_TRUE(lines);
        // A cut just after a line's CR LF leaves a whole file of fewer lines.
        const bool atLineEnd = std::count(lineDone.begin(), lineDone.end(), n - 2) > 0;
        EXPECT_EQ(endsEarly, n < file.size() && !atLineEnd);
        const qsizetype whole = std::count_if(lineDone.begin(), lineDone.end(), [&](qsizetype d) { return d <= n; });
        EXPECT_EQ(*lines, Script.mid(0, whole));
    }
}

TEST(AksFile, ReadsTheOlderForm)
{
    LegacyCodePage::setSystem(LegacyCodePage::Japanese);
    const QString text = QStringLiteral("'00:01.000', '00:02.000', 'あい', '500,500'\r\n'00:03.000', '00:04.000', '[abc]', '1000'");
    const QByteArray file = lyrics_fixtures::legacyAksFile(LegacyCodePage::encode(text, LegacyCodePage::Japanese));
    EXPECT_EQ(ParseAksBytes(file),
              QStringList({QStringLiteral("karaoke.add('00:01.000', '00:02.000', 'あい', '500,500');"),
                           "karaoke.add('00:03.000', '00:04.000', '[abc]', '1000');"}));

    QByteArray broken = file;
    broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x55);
    EXPECT_FALSE(ParseAksBytes(broken));
    EXPECT_FALSE(ParseAksBytes(hexBytes("FF FF FF 7F 78 9C")));  // a length far too large
    EXPECT_FALSE(ParseAksBytes("no"));
    EXPECT_FALSE(DecodeLegacyAksText("41ZZ"));
}

TEST(AksFile, LoadsFromDisk)
{
    testing_support::TempDir dir;
    EXPECT_EQ(LoadAksFile(dir.write("song.aks", BuildAksFile(Script))), Script);
    EXPECT_FALSE(LoadAksFile(dir.file("missing.aks")));
    EXPECT_FALSE(LoadAksFile(dir.path()));
}

}  // namespace

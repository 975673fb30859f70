/*
 * Checks the LegacyCodePage helpers against fixed cases. It covers which code page a locale tag
 * selects, round trips of known byte sequences through decode and encode for code pages 932, 936
 * and 950, and how truncated, unmapped and unrepresentable input is handled. Byte sequences are
 * written as spaced hex, and hexBytes turns them into a QByteArray before comparing.
 */
#include <gtest/gtest.h>

#include "platform/base/LegacyCodePage.h"
#include "tests/support/TempDir.h"

using testing_support::hexBytes;

TEST(LegacyCodePage, LocaleChoosesCodePage) {
    struct Case {
        const char* locale;
        int codePage;
    };
    // Only the Chinese tags move away from 932: mainland and Singapore pick 936, Taiwan and Hong
    // Kong pick 950, and every other tag listed here gets 932.
    const Case cases[] = {
        {"ja_JP", 932}, {"en_US", 932}, {"C", 932},    {"", 932},      {"zh_CN", 936},
        {"zh_SG", 936}, {"zh_TW", 950}, {"zh_HK", 950}, {"de_DE", 932},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(LegacyCodePage::codePageForLocale(QString::fromLatin1(c.locale)), c.codePage);
    }
}

TEST(LegacyCodePage, DecodesAndEncodesEachCodePage) {
    struct Case {
        int codePage;
        const char* hex;
        const char16_t* text;
    };
    const Case cases[] = {
        {932, "82 A0 82 A2 8A BF 8E 9A", u"あい漢字"},
        {932, "83 5E 83 43 83 80", u"タイム"},
        {936, "D6 D0 CE C4", u"中文"},
        {936, "B9 FA BC D2", u"国家"},
        {950, "A4 A4 A4 E5", u"中文"},
        {950, "B0 EA AE 61", u"國家"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        const QString expected = QString::fromUtf16(c.text);
        EXPECT_EQ(LegacyCodePage::decode(hexBytes(c.hex), c.codePage), expected);
        // Each case is checked in both directions, so these characters must map to exactly these
        // bytes and back.
        EXPECT_EQ(LegacyCodePage::encode(expected, c.codePage), hexBytes(c.hex));
    }
}

TEST(LegacyCodePage, BadBytesAreSubstitutedNotFatal) {
    // A lone lead byte at the end and bytes that map to nothing.
    const QString text = LegacyCodePage::decode(hexBytes("41 82"), 932);
    // A truncated trailing lead byte still yields output with the leading 'A' intact. The test
    // does not fix what replaces the bad byte.
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(text.at(0), QLatin1Char('A'));
    EXPECT_FALSE(LegacyCodePage::decode(hexBytes("FF FE FD 80 81"), 950).isEmpty());
    EXPECT_TRUE(LegacyCodePage::decode(QByteArray(), 936).isEmpty());
}

TEST(LegacyCodePage, CharactersTheCodePageLacksBecomeOneQuestionMark) {
    // Hangul is in none of the three code pages' common repertoire here.
    EXPECT_EQ(LegacyCodePage::encode(QString::fromUtf16(u"a\uD55Cb"), 932), QByteArray("a?b"));
    EXPECT_EQ(LegacyCodePage::encode(QString::fromUtf16(u"\u0E01"), 950), QByteArray("?"));
}

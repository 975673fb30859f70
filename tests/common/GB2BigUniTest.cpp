#include <gtest/gtest.h>

#include "common/GB2BigUni.h"
#include "platform/base/LegacyCodePage.h"

namespace {

QString u(const char16_t* text) { return QString::fromUtf16(text); }
QByteArray gb(const char16_t* text) { return LegacyCodePage::encode(u(text), LegacyCodePage::SimplifiedChinese); }
QByteArray big5(const char16_t* text) { return LegacyCodePage::encode(u(text), LegacyCodePage::TraditionalChinese); }

// Each case runs on OpenCC and on the ICU fallback.
class ScriptMapping : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { GB2BigUniTesting::forceIcuFallback(GetParam()); }
    void TearDown() override { GB2BigUniTesting::forceIcuFallback(false); }
};

TEST_P(ScriptMapping, ConvertsBytesBetweenScripts) {
    struct Case {
        const char* name;
        const char16_t* simplified;
        const char16_t* traditional;
    };
    // 丢 and 发 have no Big5 code of their own: they must be mapped to 丟 and 發
    // before encoding, not turned into "?".
    const Case cases[] = {
        {"common words", u"汉字简体", u"漢字簡體"},
        {"characters Big5 lacks in simplified form", u"丢后发", u"丟後發"},
        {"mixed with ASCII and line ends", u"[00:01.00]国语歌词\r\n", u"[00:01.00]國語歌詞\r\n"},
        {"empty", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GbToBig5(gb(c.simplified)), big5(c.traditional));
        EXPECT_EQ(Big5ToGb(big5(c.traditional)), gb(c.simplified));
        EXPECT_FALSE(GbToBig5(gb(c.simplified)).contains('?'));
    }
}

TEST_P(ScriptMapping, OnlyWhatBig5CannotHoldIsSubstituted) {
    // Hiragana has no code in Big5; the characters around it still convert.
    EXPECT_EQ(GbToBig5(gb(u"汉の字")), big5(u"漢") + "?" + big5(u"字"));
    // GB18030 holds everything, so nothing is lost the other way.
    EXPECT_EQ(CodePageToWide(Big5ToGb(big5(u"國…語")), LegacyCodePage::SimplifiedChinese), u(u"国…语"));
}

TEST_P(ScriptMapping, ZeroCharactersDoNotCutTheText) {
    const QString simplified = QString::fromUtf16(u"汉\0字后", 4);
    const QString traditional = QString::fromUtf16(u"漢\0字後", 4);
    EXPECT_EQ(SimplifiedToTraditional(simplified), traditional);
    EXPECT_EQ(TraditionalToSimplified(traditional), simplified);
}

INSTANTIATE_TEST_SUITE_P(Backends, ScriptMapping, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("IcuFallback") : std::string("OpenCC");
                         });

}  // namespace

/*
 * Checks the table of translatable texts and how LoadLanguage fills the global Lang* strings from
 * a UTF-16LE language file. The table is checked for its size, for section/key pairs that never
 * repeat, and for its five section names. The shipped Japanese file is checked for its mark and
 * for a value under every key. Missing files and missing keys are shown to leave the English
 * default. LoadLanguage changes process-wide strings, so each test depends on the fixture putting
 * them back.
 */
#include "lyrics-timer/ui/LyricsLanguage.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "tests/support/TempDir.h"

namespace {

struct LanguageFixture : ::testing::Test {
    // LoadLanguage overwrites globals such as LangMainPlay, so without this reset a test run after
    // the Japanese one would compare against Japanese texts.
    void TearDown() override { LyricsLanguage::resetToDefaults(); }
};

// Builds file bytes with the FF FE mark followed by the string's two-byte code units as stored in
// memory.
QByteArray utf16File(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

}  // namespace

TEST_F(LanguageFixture, EveryKeyDistinctInFiveSections) {
    // The 84 texts of the shipped language file and those added since.
    constexpr int kTexts = 84 + 38;
    QSet<QString> names;
    QSet<QString> sections;
    for (const auto& t : LyricsLanguage::fileTexts()) {
        // Section and key are joined as "section/key", so one key name used in two sections counts
        // twice, not as a duplicate.
        names.insert(QLatin1String(t.section) + QLatin1Char('/') + QLatin1String(t.key));
        sections.insert(QLatin1String(t.section));
    }
    EXPECT_EQ(LyricsLanguage::fileTexts().size(), size_t(kTexts));
    EXPECT_EQ(names.size(), kTexts);
    EXPECT_EQ(sections, (QSet<QString>{"Main", "Dialog", "LyricsInfo", "Options", "Convert"}));
    // Trailing blanks of the defaults are part of the texts.
    EXPECT_EQ(LangMainMusicFile, QStringLiteral("Current song : "));
    EXPECT_TRUE(LangDialogReturnHome.endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(LangMainStep4_Hint1.endsWith(QLatin1Char(' ')));
}

// The shipped Japanese file translates every text and is UTF-16LE with a mark.
TEST_F(LanguageFixture, ShippedJapaneseFileHasEveryKey) {
    const QString path = QStringLiteral(ZR_SOURCE_DIR "/resources/languages/LRC_JPN.lang");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first two bytes must be the FF FE mark, checked before IniFile reports its detected
    // encoding.
    EXPECT_TRUE(f.read(2) == QByteArray("\xFF\xFE", 2));
    const IniFile ini(path);
    EXPECT_EQ(ini.encoding(), IniFile::Encoding::Utf16Le);
    for (const auto& t : LyricsLanguage::fileTexts()) {
        SCOPED_TRACE(std::string(t.section) + "/" + t.key);
        // An empty read means the key is absent or blank; either fails for that entry, which the
        // trace names.
        EXPECT_FALSE(ini.readString(QLatin1String(t.section), QLatin1String(t.key)).isEmpty());
    }
    LoadLanguage(path);
    EXPECT_EQ(LangMainPlay, QStringLiteral("再生"));
    EXPECT_EQ(LangDialogNoFont.left(4), QStringLiteral("エラー："));
}

TEST_F(LanguageFixture, MissingFileOrKeysKeepTheEnglishDefaults) {
    testing_support::TempDir dir;
    // Setting a stale value first shows that a missing file restores the English default, not that
    // it leaves the old text in place.
    LangMainPlay = QStringLiteral("stale");
    LoadLanguage(dir.file("none.lang"));
    EXPECT_EQ(LangMainPlay, QStringLiteral("Play"));

    // A file without [Dialog] NoFont: the others are read, that one is English.
    const QString path = dir.write("part.lang", utf16File(QStringLiteral(
                                                    "[Dialog]\r\nTimeError=時間\r\n[Main]\r\nPlay=再生\r\n")));
    LoadLanguage(path);
    EXPECT_EQ(LangDialogTimeError, QStringLiteral("時間"));
    EXPECT_EQ(LangMainPlay, QStringLiteral("再生"));
    // NoFont is absent from part.lang, so it alone keeps its English default while the two keys
    // present are read.
    EXPECT_EQ(LangDialogNoFont,
              QStringLiteral("Error: The system font missing ! You need to select a font in the settings ."));
}

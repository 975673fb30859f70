/*
 * Checks the language table: every file text has a section, key and English default, and every
 * fixed text has its own value, all held in global `Lang…` variables. Tests load a language file
 * and compare those variables. Files can be UTF-16 with BOM or legacy CP932, may be missing or
 * partial, and keys match regardless of case. The fixture sets the Japanese legacy code page
 * before each test. It reloads the empty path afterwards, because the variables are process-wide
 * and would otherwise carry one test's texts into the next.
 */
#include <gtest/gtest.h>

#include "platform/base/IniFile.h"
#include "platform/base/LegacyCodePage.h"
#include "slideshow/project/Language.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The build copies resources/ beside the test executables.
QString shippedLanguageFile() {
    // Resolves the running executable through the Linux `/proc/self/exe` link, so the path does
    // not depend on the working directory.
    const QString exeDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return exeDir + QStringLiteral("/Languages/Sorvel_JPN.lang");
}

// Reads every variable in table order, file texts first and then fixed texts, so two snapshots
// compare equal only if every text matches position by position.
QStringList snapshot() {
    QStringList texts;
    for (const auto& t : Language::fileTexts()) texts << *t.variable;
    for (const auto& t : Language::fixedTexts()) texts << *t.variable;
    return texts;
}

// Prefixes the FF FE byte-order mark and appends the string's UTF-16 code units two bytes each; a
// 3-character string gives 2 + 6 = 8 bytes.
QByteArray utf16WithBom(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override { LegacyCodePage::setSystem(LegacyCodePage::Japanese); }
    void TearDown() override { LoadLanguage(QString()); }
    testing_support::TempDir dir;
};

}  // namespace

// Expects 291 + 75 = 366 file texts and 94 fixed ones, no case-insensitive duplicate
// `section/key`, and the 14 sections in first-appearance order.
TEST_F(LanguageTest, ListHasEveryFileTextIn14SectionsAnd94FixedTexts) {
    // 291 texts of the shipped language file and those added since.
    constexpr size_t kFileTexts = 291 + 75;
    EXPECT_EQ(Language::fileTexts().size(), kFileTexts);
    EXPECT_EQ(Language::fixedTexts().size(), 94u);

    QStringList sections;
    QSet<QString> keys;
    QSet<const QString*> variables;
    for (const auto& t : Language::fileTexts()) {
        const QString section = QLatin1String(t.section);
        if (!sections.contains(section)) sections << section;
        // Lower-casing makes "Menu"/"HELP" and "menu/help" the same key, so keys that differ only
        // in case count as duplicates.
        const QString key = section.toLower() + QLatin1Char('/') + QString::fromLatin1(t.key).toLower();
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
        variables.insert(t.variable);
    }
    for (const auto& t : Language::fixedTexts()) variables.insert(t.variable);
    // The set holds 366 + 94 = 460 pointers only if no two entries write the same variable.
    EXPECT_EQ(variables.size(), kFileTexts + 94);
    EXPECT_EQ(sections, QStringList({"Menu", "Share", "ToolBar", "List", "Status", "Main", "Dialog", "Editfrm",
                                     "Optionsfrm", "Previewfrm", "Selectfrm", "Settingsfrm", "Progress", "LRC"}));
}

// The temp-dir path holds no file, which the test expects to behave like having no language file.
TEST_F(LanguageTest, WithoutLanguageFileTextsAreEnglishAndFixedTextsJapanese) {
    // Load the Japanese file first so that stale texts would show.
    LoadLanguage(shippedLanguageFile());
    // Without this guard, a failed Japanese load would let the English checks below pass
    // trivially.
    ASSERT_NE(LangMenuFile, QStringLiteral("&File"));

    LoadLanguage(dir.file(QStringLiteral("Languages/Sorvel_JPN.lang")));
    for (const auto& t : Language::fileTexts()) {
        SCOPED_TRACE(std::string(t.section) + "/" + t.key);
        EXPECT_EQ(*t.variable, QString::fromUtf16(t.englishDefault));
    }
    for (const auto& t : Language::fixedTexts()) {
        SCOPED_TRACE(t.role);
        EXPECT_EQ(*t.variable, QString::fromUtf16(t.text));
    }
    EXPECT_EQ(LangMenuFile, QStringLiteral("&File"));
    EXPECT_EQ(LangStatusConverting,
              QStringLiteral("Progress: %.2f%% , Duration: %s , Time Elapsed / Remaining: %s , Size: %.2f MB"));
    EXPECT_EQ(LangDialogChangeTemplate,
              QStringLiteral("Are you sure to use the setting of the template of \" %s \" to all image ?"));
    EXPECT_EQ(LangEditfrm180, QStringLiteral("Turn 180°"));
    EXPECT_EQ(LangOpenDocument, QStringLiteral("ドキュメントを開く(&O)..."));
    EXPECT_EQ(LangTemplate13, QStringLiteral("ランダム表示(動的)"));
    EXPECT_EQ(LangShareDontShowAgain, QStringLiteral("今後このダイアログを表示しない"));
}

TEST_F(LanguageTest, ShippedFileIsUtf16WithCrLfAndHoldsEveryKey) {
    QFile file(shippedLanguageFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << shippedLanguageFile().toStdString();
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    ASSERT_EQ(bytes.size() % 2, 0);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                            (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // Equal counts mean every LF has a CR before it, so the file has no bare line feeds.
    EXPECT_EQ(text.count(QLatin1Char('\n')), text.count(QStringLiteral("\r\n")));

    const IniFile ini(shippedLanguageFile());
    for (const auto& t : Language::fileTexts()) {
        SCOPED_TRACE(std::string(t.section) + "/" + t.key);
        EXPECT_TRUE(ini.hasKey(QLatin1String(t.section), QLatin1String(t.key)));
        EXPECT_FALSE(ini.readString(QLatin1String(t.section), QLatin1String(t.key)).trimmed().isEmpty());
    }

    LoadLanguage(shippedLanguageFile());
    EXPECT_EQ(LangMenuFile, QStringLiteral("ファイル(&F)"));
    EXPECT_EQ(LangMainOutput, QStringLiteral("出力"));
    EXPECT_EQ(LangEditfrm180, QStringLiteral("180°回転"));
    // Placeholders survive the translation in their order.
    EXPECT_EQ(LangStatusConverting.count(QStringLiteral("%.2f")), 2);
    EXPECT_EQ(LangStatusConverting.count(QStringLiteral("%s")), 2);
    EXPECT_TRUE(LangSelectfrmImageTotal.contains(QStringLiteral("%s")));
    EXPECT_EQ(LangSelectfrmImageTotal.count(QStringLiteral("%d")), 2);
}

TEST_F(LanguageTest, Cp932CopyOfShippedFileGivesTheSameTexts) {
    LoadLanguage(shippedLanguageFile());
    const QStringList fromUtf16 = snapshot();

    QFile file(shippedLanguageFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // `mid(2)` drops the two BOM bytes before the rest is decoded as UTF-16.
    const QByteArray bytes = file.readAll().mid(2);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    const QByteArray cp932 = LegacyCodePage::encode(text, LegacyCodePage::Japanese);
    // The assertion treats any `?` in the encoded bytes as a text with no CP932 form.
    ASSERT_FALSE(cp932.contains('?')) << "a text has no CP932 form";
    const QString copy = dir.write(QStringLiteral("Sorvel_JPN.lang"), cp932);

    // Resetting first means a failed load of the copy cannot pass by leaving the UTF-16 texts in
    // place.
    LoadLanguage(QString());
    LoadLanguage(copy);
    EXPECT_EQ(snapshot(), fromUtf16);
}

// The lower-case `[menu]` header still fills the Menu section, and the unknown LRC key is ignored.
// Keys absent from the file keep their English defaults, while fixed texts such as
// `LangTemplateMenu` stay Japanese.
TEST_F(LanguageTest, PartialFileKeepsDefaultsForMissingKeys) {
    const QString path = dir.write(
        QStringLiteral("partial.lang"),
        utf16WithBom(QStringLiteral("[menu]\r\nHELP=ヘルプ\r\n[Dialog]\r\nError=エラー\r\n[LRC]\r\nUnknownKey=x\r\n")));
    LoadLanguage(path);
    EXPECT_EQ(LangMenuHelp, QStringLiteral("ヘルプ"));
    EXPECT_EQ(LangDialogError, QStringLiteral("エラー"));
    EXPECT_EQ(LangMenuFile, QStringLiteral("&File"));
    EXPECT_EQ(LangLRCKaraoke, QStringLiteral("Karaoke Lyrics Example"));
    EXPECT_EQ(LangTemplateMenu, QStringLiteral("テンプレート(&T)"));
}

/*
 * Checks that ToolkitTranslation::load finds the toolkit's Japanese catalogue and fills a
 * QTranslator from it, and that it reports failure when only folders without the file are
 * searched.
 */
#include <gtest/gtest.h>

#include <QTranslator>

#include "platform/base/ToolkitTranslation.h"
#include "tests/support/TempDir.h"

namespace {

TEST(ToolkitTranslation, GivesTheToolkitsOwnTextsInJapanese) {
    QTranslator translator;
    ASSERT_TRUE(ToolkitTranslation::load(translator)) << "qtbase_ja.qm missing: scripts/install-deps installs it";
    struct Case {
        const char* context;
        const char* source;
        const char16_t* japanese;
    };
    // Message-box buttons, the file dialog and an edit field's context menu.
    const Case cases[] = {
        {"QPlatformTheme", "Cancel", u"キャンセル"},
        {"QPlatformTheme", "&Yes", u"はい(&Y)"},
        {"QFileDialog", "File &name:", u"ファイル名(&N):"},
        {"QLineEdit", "&Copy", u"コピー(&C)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // QTranslator looks a text up by context and source together, so both must match the
        // toolkit's exactly, mnemonic ampersands included.
        EXPECT_EQ(translator.translate(c.context, c.source), QString::fromUtf16(c.japanese));
    }
}

TEST(ToolkitTranslation, NothingLoadsFromFoldersWithoutIt) {
    testing_support::TempDir dir;
    QTranslator translator;
    // With only an empty folder to search, load returns false and the translator stays empty.
    EXPECT_FALSE(ToolkitTranslation::load(translator, {dir.path()}));
    EXPECT_TRUE(translator.isEmpty());
}

}  // namespace

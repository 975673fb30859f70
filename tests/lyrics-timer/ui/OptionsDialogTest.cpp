/*
 * Tests the font choice helper and the options dialog. The dialog opens on a LyricsSettings, a
 * font list, the options file path and a pointer to a missing-font flag. Field changes only update
 * the samples: applyAndClose copies the fields into the settings and writes the file, while reject
 * leaves both as they were. A set flag makes the next OK store list 1's font as DefaultFont and
 * then clears it.
 */
#include "lyrics-timer/ui/OptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/base/IniFile.h"
#include "tests/support/TempDir.h"

namespace {

// The cases' indexes and list positions refer to this order: 0, 1, 2.
const QStringList kFonts = {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP"),
                            QStringLiteral("Noto Serif CJK JP")};

// Every font, style and size gets a distinct value, so each field can be told from the others.
struct OptionsFixture : ::testing::Test {
    testing_support::TempDir dir;
    LyricsSettings settings;
    bool missingFont = false;

    void SetUp() override {
        settings.DefaultFont = QStringLiteral("Noto Serif CJK JP");
        settings.DefaultFont1 = QStringLiteral("Noto Sans CJK JP");
        settings.DefaultFont2 = QStringLiteral("DejaVu Sans");
        settings.DefaultType1 = 3;
        settings.DefaultType2 = 0;
        settings.TextSize = 25;
        settings.TSize2 = 50;
    }
    QString ini() const { return dir.file("Options.rxs"); }
};

}  // namespace

TEST(OptionsFonts, ChoiceOfTheListItem) {
    struct Case {
        const char* stored;
        const char* fallback;
        int index;
    };
    // An exact match of the stored name wins, then the fallback's index, then 0. For example,
    // "Missing Font" with fallback "Noto Serif CJK JP" gives 2.
    const Case cases[] = {
        {"Noto Sans CJK JP", "DejaVu Sans", 1},
        {"Missing Font", "Noto Serif CJK JP", 2},
        {"", "DejaVu Sans", 0},
        {"Noto Sans", "Noto Serif CJK JP", 2},  // part of a name: no item equals it, the fallback's
        {"Noto Sans", "Also Missing", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(chooseFontIndex(kFonts, QString::fromUtf8(c.stored), QString::fromUtf8(c.fallback)), c.index);
    }
    // With no fonts at all the result is -1, not 0.
    EXPECT_EQ(chooseFontIndex({}, QStringLiteral("x"), QStringLiteral("y")), -1);
}

TEST_F(OptionsFixture, OpensWithTheSettingsAndSamplesFollowTheFields) {
    TfrmOptions dialog(settings, kFonts, ini(), &missingFont);
    EXPECT_EQ(dialog.fontList(1)->currentText(), QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(dialog.fontList(2)->currentText(), QStringLiteral("DejaVu Sans"));
    // Style 3 makes the sample bold and italic; after the change, style 2 keeps italic without
    // bold.
    EXPECT_EQ(dialog.styleList(1)->currentIndex(), 3);
    EXPECT_EQ(dialog.sizeField(1)->value(), 25);
    EXPECT_EQ(dialog.sizeField(2)->value(), 50);
    EXPECT_EQ(dialog.sizeField(1)->maximum(), 40);
    EXPECT_EQ(dialog.sizeField(2)->maximum(), 60);
    EXPECT_TRUE(dialog.sample(1)->font().bold());
    EXPECT_TRUE(dialog.sample(1)->font().italic());
    dialog.styleList(1)->setCurrentIndex(2);
    dialog.sizeField(1)->setValue(12);
    EXPECT_FALSE(dialog.sample(1)->font().bold());
    EXPECT_TRUE(dialog.sample(1)->font().italic());
    EXPECT_EQ(dialog.sample(1)->font().pointSize(), 12);
    EXPECT_EQ(settings.TextSize, 25);  // nothing stored by the changes
}

TEST_F(OptionsFixture, CancelChangesNothingAndOkWritesWithoutTheFallbackFont) {
    {
        TfrmOptions dialog(settings, kFonts, ini(), &missingFont);
        dialog.fontList(1)->setCurrentIndex(0);
        dialog.sizeField(2)->setValue(11);
        // The same changes are made again before OK below, so reject against OK is the only
        // difference between the two dialogs.
        dialog.splitBox()->setChecked(true);
        dialog.reject();
    }
    EXPECT_EQ(settings.DefaultFont1, QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(settings.TSize2, 50);
    EXPECT_FALSE(QFile::exists(ini()));

    TfrmOptions dialog(settings, kFonts, ini(), &missingFont);
    dialog.fontList(1)->setCurrentIndex(0);
    dialog.styleList(2)->setCurrentIndex(1);
    dialog.sizeField(2)->setValue(11);
    dialog.splitBox()->setChecked(true);
    ASSERT_TRUE(dialog.applyAndClose());
    EXPECT_EQ(settings.DefaultFont1, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(settings.DefaultType2, 1);
    EXPECT_EQ(settings.TSize2, 11);
    EXPECT_TRUE(settings.SplitWithSpace);
    // With the flag unset, DefaultFont keeps its value and its key is never written.
    EXPECT_EQ(settings.DefaultFont, QStringLiteral("Noto Serif CJK JP"));
    // Reads the written file back; TextSize, untouched in the dialog, reads back as 25.
    const LyricsSettings back = LyricsSettingsFile::Init(ini(), "/p", kFonts, 61, {"corvisk"});
    EXPECT_EQ(back.DefaultFont1, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(back.DefaultType2, 1);
    EXPECT_EQ(back.TSize2, 11);
    EXPECT_EQ(back.TextSize, 25);
    EXPECT_TRUE(back.SplitWithSpace);
    EXPECT_FALSE(IniFile(ini()).hasKey("Main", "DefaultFont"));
}

TEST_F(OptionsFixture, AfterAMissingFontOkMakesTheFirstFontTheFallbackOnce) {
    missingFont = true;
    {
        TfrmOptions dialog(settings, kFonts, ini(), &missingFont);
        dialog.reject();  // Cancel keeps the request for the next OK
    }
    EXPECT_TRUE(missingFont);
    TfrmOptions dialog(settings, kFonts, ini(), &missingFont);
    // OK with the flag set stores list 1's choice, "Noto Sans CJK JP", as DefaultFont, writes it
    // to Main and clears the flag.
    ASSERT_TRUE(dialog.applyAndClose());
    EXPECT_FALSE(missingFont);
    EXPECT_EQ(settings.DefaultFont, QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(IniFile(ini()).readString("Main", "DefaultFont"), QStringLiteral("Noto Sans CJK JP"));
}

TEST_F(OptionsFixture, TypedSizesOutsideTheRangeAreClampedIntoIt) {
    struct Case {
        const char* locale;
        int group;  // 1: the lyrics list, 2: the preview
        const char* typed;
        int expected;
    };
    const Case cases[] = {
        {"C", 1, "5", LyricsSettingsFile::MinTextSize},   // below: the minimum, not the old 25
        {"C", 1, "100", LyricsSettingsFile::MaxTextSize}, // above: the maximum, not "10"
        {"C", 2, "100", LyricsSettingsFile::MaxPreviewSize},
        {"C", 2, "-3", LyricsSettingsFile::MinPreviewSize},
        {"C", 1, "33", 33},
        {"de_DE", 1, "35,6", 36},
        {"de_DE", 2, "99,5", LyricsSettingsFile::MaxPreviewSize},
    };
    // Kept so the default locale can be restored for later tests.
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.group) + " " + c.typed);
        // The locale is set before the dialog exists, so the box reads the decimal comma; "35,6"
        // under de_DE is expected as 36.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        TfrmOptions dialog(settings, kFonts, ini(), &missingFont);
        QSpinBox* box = dialog.sizeField(c.group);
        // Selecting all makes the typed text replace the value, and Return commits it.
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->value(), c.expected);
        // The sample shows the clamped size.
        EXPECT_EQ(dialog.sample(c.group)->font().pointSize(), c.expected);
    }
    QLocale::setDefault(before);
}

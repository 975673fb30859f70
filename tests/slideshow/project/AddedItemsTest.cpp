#include <gtest/gtest.h>

#include "slideshow/project/AddedItems.h"

using namespace AddedItems;

TEST(AddedItems, ExampleStringsParseToFieldsAndRebuildUnchanged) {
    const QString hello = QStringLiteral("|%|1&Hello|&|120&80&Tahoma&40&3&16777215&12810270&1&0&100");
    const QList<AddedText> texts = drawingTexts(hello);
    ASSERT_EQ(texts.size(), 1);
    const AddedText& t = texts[0];
    EXPECT_EQ(t.text, QStringLiteral("Hello"));
    EXPECT_EQ(t.left, 120);
    EXPECT_EQ(t.top, 80);
    EXPECT_EQ(t.font, QStringLiteral("Tahoma"));
    EXPECT_EQ(t.size, 40);
    EXPECT_EQ(t.stroke, 3);
    EXPECT_EQ(t.startColour, 16777215);
    EXPECT_EQ(t.endColour, 12810270);
    EXPECT_EQ(t.style, 1);
    EXPECT_EQ(t.direction, 0);
    EXPECT_EQ(t.alpha, 100);
    EXPECT_TRUE(hasEnabled(hello));

    const QString noAlpha = QStringLiteral("|%|1&A|&|0&0&Arial&30&2&255&255&0&1");
    ASSERT_EQ(drawingTexts(noAlpha).size(), 1);
    EXPECT_EQ(drawingTexts(noAlpha)[0].alpha, 100);
    EXPECT_EQ(drawingTexts(noAlpha)[0].direction, 1);

    const QString image = QStringLiteral("|%|1&C:\\x.png|&|10&10&50&200&80");
    const QString imageNoAlpha = QStringLiteral("|%|1&C:\\x.png|&|10&10&50&200");
    ASSERT_EQ(drawingImages(image).size(), 1);
    EXPECT_EQ(drawingImages(image)[0], (AddedImage{true, QStringLiteral("C:\\x.png"), 10, 10, 50, 200, 80, true}));
    ASSERT_EQ(drawingImages(imageNoAlpha).size(), 1);
    EXPECT_EQ(drawingImages(imageNoAlpha)[0].heightPercent, 200);
    EXPECT_EQ(drawingImages(imageNoAlpha)[0].alpha, 100);

    for (const QString& s : {hello, noAlpha, QStringLiteral("|%|0&Off|&|1&2&Arial&5&0&0&0&3&3&0") + hello}) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_EQ(composeTexts(dialogTexts(s)), s);
    }
    for (const QString& s : {image, imageNoAlpha}) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_EQ(composeImages(dialogImages(s)), s);
    }
}

TEST(AddedItems, DisabledEntriesAreListedButNotDrawn) {
    const QString off = QStringLiteral("|%|0&Hello|&|120&80&Tahoma&40&3&16777215&12810270&1&0&100");
    EXPECT_FALSE(hasEnabled(off));
    EXPECT_TRUE(drawingTexts(off).isEmpty());
    ASSERT_EQ(dialogTexts(off).size(), 1);
    EXPECT_FALSE(dialogTexts(off)[0].enabled);

    EXPECT_FALSE(hasEnabled(QString()));
    EXPECT_TRUE(drawingTexts(QString()).isEmpty());
    EXPECT_TRUE(dialogImages(QString()).isEmpty());
}

TEST(AddedItems, EntriesKeepDrawingOrder) {
    const QString two = QStringLiteral("|%|1&First|&|1&1&Arial&10&0&0&0&0&0&100|%|1&Second|&|2&2&Arial&10&0&0&0&0&0&50");
    const QList<AddedText> texts = drawingTexts(two);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].text, QStringLiteral("First"));
    EXPECT_EQ(texts[1].text, QStringLiteral("Second"));
    EXPECT_EQ(texts[1].alpha, 50);
}

TEST(AddedItems, CorruptEntryIsSkippedWithoutLosingOthers) {
    const QString good1 = QStringLiteral("|%|1&One|&|1&1&Arial&10&0&0&0&0&0&100");
    const QString bad = QStringLiteral("|%|1&Bad|&|x&1&Arial&ten&0&0&0&0&0&100");
    const QString good2 = QStringLiteral("|%|1&Two|&|2&2&Arial&10&0&0&0&0&0&100");
    const QList<AddedText> drawn = drawingTexts(good1 + bad + good2);
    ASSERT_EQ(drawn.size(), 2);
    EXPECT_EQ(drawn[0].text, QStringLiteral("One"));
    EXPECT_EQ(drawn[1].text, QStringLiteral("Two"));

    // The dialog keeps the entry and puts defaults where fields are not numbers.
    const QList<AddedText> listed = dialogTexts(bad);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].left, 10);
    EXPECT_EQ(listed[0].top, 1);
    EXPECT_EQ(listed[0].size, 40);

    EXPECT_TRUE(drawingImages(QStringLiteral("|%|1&a.png|&|1&2&x&4")).isEmpty());
}

TEST(AddedItems, EnteredValuesCannotBreakTheSeparators) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", "plain"},     {"a|&|b", "ab"},      {"a|%|b", "ab"},
        {"||%|%|x", "x"},       {"line\nbreak", "line break"}, {"a|b&c", "a|b&c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const QString cleaned = cleanText(QString::fromUtf8(c.in));
        EXPECT_EQ(cleaned, QString::fromUtf8(c.out));
        AddedText t;
        t.text = cleaned;
        const QList<AddedText> back = drawingTexts(composeTexts({t}));
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0], t);
    }
    EXPECT_TRUE(cleanPath(QStringLiteral("/tmp/a|b.png")).isEmpty());
    EXPECT_EQ(cleanPath(QStringLiteral("/tmp/a b.png")), QStringLiteral("/tmp/a b.png"));

    // A font name with a placeholder-like text survives the writer.
    AddedText odd;
    odd.font = QStringLiteral("Font %1");
    odd.text = QStringLiteral("100%2");
    EXPECT_EQ(drawingTexts(composeTexts({odd}))[0], odd);
}

/*
 * Checks the list strings that hold added texts and pictures. Each entry begins with a |%| mark,
 * an enabled flag and the text or path, then |&| and &-separated numbers, in the field order the
 * assertions below show. drawingTexts and drawingImages return only enabled, well-formed entries
 * for rendering. dialogTexts and dialogImages keep every entry, filling defaults where needed, so
 * composeTexts and composeImages can rebuild the string unchanged. EntryRows holds a list as
 * dialog rows, showing the last entry first, and writes it back with compose.
 */
#include <gtest/gtest.h>

#include "slideshow/project/AddedItems.h"

using namespace AddedItems;

TEST(AddedItems, ExampleStringsParseToFieldsAndRebuildUnchanged) {
    // The numbers after |&| map in order to left, top, font, size, stroke, start colour, end
    // colour, style, direction and alpha, as the checks below confirm.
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

    // This entry has only nine fields after |&|: alpha is absent and reads as 100, while
    // direction, the ninth field, is 1.
    const QString noAlpha = QStringLiteral("|%|1&A|&|0&0&Arial&30&2&255&255&0&1");
    ASSERT_EQ(drawingTexts(noAlpha).size(), 1);
    EXPECT_EQ(drawingTexts(noAlpha)[0].alpha, 100);
    EXPECT_EQ(drawingTexts(noAlpha)[0].direction, 1);

    // Picture fields after |&| are left, top, two percentages and alpha; the second string stops
    // after the height percentage.
    const QString image = QStringLiteral("|%|1&C:\\x.png|&|10&10&50&200&80");
    const QString imageNoAlpha = QStringLiteral("|%|1&C:\\x.png|&|10&10&50&200");
    ASSERT_EQ(drawingImages(image).size(), 1);
    // Every AddedImage member is compared here, including the trailing flag set for a well-formed
    // entry.
    EXPECT_EQ(drawingImages(image)[0], (AddedImage{true, QStringLiteral("C:\\x.png"), 10, 10, 50, 200, 80, true}));
    ASSERT_EQ(drawingImages(imageNoAlpha).size(), 1);
    EXPECT_EQ(drawingImages(imageNoAlpha)[0].heightPercent, 200);
    // A missing picture alpha reads as 100, just as for texts.
    EXPECT_EQ(drawingImages(imageNoAlpha)[0].alpha, 100);

    // The third string puts a disabled entry with alpha 0 ahead of hello, so the round trip must
    // also keep entries that are not drawn.
    for (const QString& s : {hello, noAlpha, QStringLiteral("|%|0&Off|&|1&2&Arial&5&0&0&0&3&3&0") + hello}) {
        SCOPED_TRACE(s.toStdString());
        // The round trip goes through the dialog lists rather than the drawing lists, because only
        // the dialog lists keep disabled entries and remember which trailing fields were absent.
        EXPECT_EQ(composeTexts(dialogTexts(s)), s);
    }
    for (const QString& s : {image, imageNoAlpha}) {
        SCOPED_TRACE(s.toStdString());
        // imageNoAlpha must come back without an alpha field, so a parsed picture has to record
        // that its alpha was never written.
        EXPECT_EQ(composeImages(dialogImages(s)), s);
    }
}

TEST(AddedItems, DisabledEntriesAreListedButNotDrawn) {
    const QString off = QStringLiteral("|%|0&Hello|&|120&80&Tahoma&40&3&16777215&12810270&1&0&100");
    EXPECT_FALSE(hasEnabled(off));
    EXPECT_TRUE(drawingTexts(off).isEmpty());
    ASSERT_EQ(dialogTexts(off).size(), 1);
    EXPECT_FALSE(dialogTexts(off)[0].enabled);

    // A null string has no entries, so nothing is enabled and every list comes back empty.
    EXPECT_FALSE(hasEnabled(QString()));
    EXPECT_TRUE(drawingTexts(QString()).isEmpty());
    EXPECT_TRUE(dialogImages(QString()).isEmpty());
}

TEST(AddedItems, EntriesKeepDrawingOrder) {
    // The second entry has alpha 50 so the test can tell the two apart by field as well as by
    // text.
    const QString two = QStringLiteral("|%|1&First|&|1&1&Arial&10&0&0&0&0&0&100|%|1&Second|&|2&2&Arial&10&0&0&0&0&0&50");
    const QList<AddedText> texts = drawingTexts(two);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].text, QStringLiteral("First"));
    EXPECT_EQ(texts[1].text, QStringLiteral("Second"));
    EXPECT_EQ(texts[1].alpha, 50);
}

TEST(AddedItems, CorruptEntryIsSkippedWithoutLosingOthers) {
    const QString good1 = QStringLiteral("|%|1&One|&|1&1&Arial&10&0&0&0&0&0&100");
    // This entry has non-numeric left ("x") and size ("ten"); drawing drops it while its
    // neighbours survive.
    const QString bad = QStringLiteral("|%|1&Bad|&|x&1&Arial&ten&0&0&0&0&0&100");
    const QString good2 = QStringLiteral("|%|1&Two|&|2&2&Arial&10&0&0&0&0&0&100");
    const QList<AddedText> drawn = drawingTexts(good1 + bad + good2);
    ASSERT_EQ(drawn.size(), 2);
    EXPECT_EQ(drawn[0].text, QStringLiteral("One"));
    EXPECT_EQ(drawn[1].text, QStringLiteral("Two"));

    // The dialog keeps the entry and puts defaults where fields are not numbers.
    const QList<AddedText> listed = dialogTexts(bad);
    ASSERT_EQ(listed.size(), 1);
    // Left falls back to 10 and size to 40 because they are not numbers, while top keeps its
    // parsed value of 1.
    EXPECT_EQ(listed[0].left, 10);
    EXPECT_EQ(listed[0].top, 1);
    EXPECT_EQ(listed[0].size, 40);

    // The third picture field is "x", so this entry is dropped from drawing too.
    EXPECT_TRUE(drawingImages(QStringLiteral("|%|1&a.png|&|1&2&x&4")).isEmpty());
}

// Texts and file names that formed or completed a mark used to lose the entry or split it.
const char* const kMarkLikeTexts[] = {
    "plain", "a|&", "x|%", "a|&|b", "a|%|b", "||%|%|x", "&", "%", "|", "a|", "|a", "&|%", "100%|&|%",
    "line\nbreak\r\nend", "誕生日おめでとう", "Ünïcödé ✓", "\xee\x80\x80|&\xee\x80\x80", "",
};

TEST(AddedItems, EveryTypedTextRoundTripsThroughTheListString) {
    for (const char* text : kMarkLikeTexts) {
        SCOPED_TRACE(text);
        AddedText t;
        t.text = QString::fromUtf8(text);
        AddedText second;
        second.text = QStringLiteral("after");
        second.left = 7;
        const QString list = composeTexts({t, second});
        // splitEntries seeing exactly two entries shows that no mark-like text split the first
        // entry or merged it into the second.
        EXPECT_EQ(splitEntries(list).size(), 2);
        const QList<AddedText> drawn = drawingTexts(list);
        ASSERT_EQ(drawn.size(), 2);
        EXPECT_EQ(drawn[0], t);
        EXPECT_EQ(drawn[1], second);
        EntryRows rows;
        rows.readTexts(list);
        // Rows list the last entry first, so row 1 is t and row 0 is second.
        ASSERT_EQ(rows.count(), 2);
        EXPECT_EQ(rows.at(1).caption, t.text) << "the dialog's row shows the text as typed";
        EXPECT_EQ(rows.compose(), list);
    }
    // Older lists without such pairs are written as before, byte for byte.
    AddedText old;
    old.text = QStringLiteral("a|b&c%d");
    // A text whose | & % characters do not form a mark is written as typed, with no escaping.
    EXPECT_TRUE(composeTexts({old}).startsWith(QStringLiteral("|%|1&a|b&c%d|&|")));
}

TEST(AddedItems, EveryImagePathRoundTripsThroughTheListString) {
    for (const char* text : kMarkLikeTexts) {
        SCOPED_TRACE(text);
        AddedImage image;
        // The mark-like text sits in the middle of the path, so a stray mark would cut the path as
        // well as the entry.
        image.path = QStringLiteral("/pictures/") + QString::fromUtf8(text) + QStringLiteral(".png");
        image.left = 3;
        AddedImage second;
        second.path = QStringLiteral("/pictures/after.png");
        second.top = 7;
        const QString list = composeImages({image, second});
        EXPECT_EQ(splitEntries(list).size(), 2) << list.toStdString();
        EXPECT_EQ(drawingImages(list), (QList<AddedImage>{image, second}));
        EXPECT_EQ(dialogImages(list), (QList<AddedImage>{image, second}));
        EntryRows rows;
        rows.readImages(list);
        ASSERT_EQ(rows.count(), 2);
        // A picture row's caption is imageCaption of the path rather than the full path.
        EXPECT_EQ(rows.at(1).caption, imageCaption(image.path));
        EXPECT_EQ(rows.compose(), list);
    }
    // Older lists without such pairs are written as before, byte for byte.
    AddedImage old;
    old.path = QStringLiteral("/a|b&c%d.png");
    EXPECT_TRUE(composeImages({old}).startsWith(QStringLiteral("|%|1&/a|b&c%d.png|&|")));
}

TEST(AddedItems, TheTextEditRemovesLineBreaksWithoutJoiningWords) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"Happy\r\nBirthday", "Happy Birthday"},
        {"one \ntwo", "one two"},
        {"誕生日\r\nおめでとう", "誕生日おめでとう"},
        {"end\n", "end"},
        {"a|&|b", "a|&|b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(cleanText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }

    // A font name with a placeholder-like text survives the writer.
    AddedText odd;
    odd.font = QStringLiteral("Font %1");
    odd.text = QStringLiteral("100%2");
    // The font and text must come back unchanged; neither "%1" nor "%2" may be replaced by another
    // field's value.
    EXPECT_EQ(drawingTexts(composeTexts({odd}))[0], odd);
}

TEST(AddedItems, RowsShowTheLastEntryFirstAndCountEnabledEntries) {
    // A (enabled), B (disabled), C (enabled) in string order.
    const QString list = QStringLiteral("|%|1&A|&|1&1&F&9&1&1&1&1&0|%|0&B|&|1&1&F&9&1&1&1&1&0|%|1&C|&|1&1&F&9&1&1&1&1&0");
    EntryRows rows;
    rows.readTexts(list);
    ASSERT_EQ(rows.count(), 3);
    EXPECT_EQ(rows.at(0).caption, QStringLiteral("C"));
    EXPECT_EQ(rows.at(1).caption, QStringLiteral("B"));
    EXPECT_FALSE(rows.at(1).checked);
    EXPECT_EQ(rows.firstChecked(), 0);
    // enabledIndex gives a row's position among the enabled entries in drawing order: C comes
    // after A, so it is 1; disabled B is -1; A is 0.
    EXPECT_EQ(rows.enabledIndex(0), 1) << "C is the second enabled entry drawn";
    EXPECT_EQ(rows.enabledIndex(1), -1);
    EXPECT_EQ(rows.enabledIndex(2), 0);
    EXPECT_EQ(rows.compose(), list);

    // After the swap the string order is A, C, B, so B is now the last entry and the top row.
    ASSERT_TRUE(rows.swap(0, 1));  // C moves back behind B
    EXPECT_TRUE(rows.compose().endsWith(QStringLiteral("|%|0&B|&|1&1&F&9&1&1&1&1&0")));
    rows.setChecked(0, false);
    rows.setChecked(1, false);
    rows.setChecked(2, false);
    // Unchecking every row clears each flag but removes nothing, as the entry count of 3 shows.
    EXPECT_FALSE(hasEnabled(rows.compose())) << "unchecked entries stay, with flag 0";
    EXPECT_EQ(splitEntries(rows.compose()).size(), 3);

    EntryRows images;
    images.readImages(QStringLiteral("|%|1&/photos/sub/sticker.png|&|1&2&100&100"));
    EXPECT_EQ(images.at(0).caption, QStringLiteral("sticker.png")) << "the file name, not the path";
    // insertTop takes a caption and the entry body after the flag; the new entry is enabled and
    // written last, because the top row is the last entry.
    images.insertTop(QStringLiteral("b.png"), QStringLiteral("/b.png|&|0&0&50&50&100"));
    EXPECT_TRUE(images.compose().endsWith(QStringLiteral("|%|1&/b.png|&|0&0&50&50&100")));
    // Removing row 0 takes out the entry just inserted and leaves the sticker.
    images.remove(0);
    EXPECT_EQ(images.count(), 1);
}

/*
 * Checks that the clamping spin boxes take the nearest end of their range when typed text falls
 * outside it, rather than refusing the text or keeping the old value. The checks cover the C and
 * German locales, whole numbers with a suffix, and text that is not a number. Each case builds a
 * fresh box and sets its range, decimals and step. It then types the text and presses Enter
 * through typeInto.
 */
#include "platform/ui/ClampingSpinBox.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Types text into the box as a user does: select all, type, press Enter.
template <class Box>
void typeInto(Box& box, const QString& text) {
    // Selecting first makes the typed text replace the shown value instead of being added to it.
    box.selectAll();
    QTest::keyClicks(&box, text);
    QTest::keyClick(&box, Qt::Key_Return);
}

}  // namespace

TEST(ClampingSpinBox, TypedValuesOutsideTheRangeAreClampedNotRefused) {
    struct Case {
        const char* locale;
        const char* typed;
        double expected;
    };
    const Case cases[] = {
        {"C", "0.1", 0.2},      // below the minimum: the minimum, not the old value
        {"C", "1500", 1000.0},  // above: the maximum, not the first three digits
        {"C", "2.4", 2.4},
        {"C", "-5", 0.2},
        {"de_DE", "0,1", 0.2},
        {"de_DE", "2,6", 2.6},
        {"de_DE", "1500", 1000.0},
        {"de_DE", "1500,5", 1000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        ClampingDoubleSpinBox box;
        box.setLocale(QLocale(QString::fromLatin1(c.locale)));
        box.setRange(0.2, 1000.0);
        box.setDecimals(1);
        box.setSingleStep(0.2);
        // With keyboard tracking off the value is committed only on Enter, so "1500" is judged
        // whole and not cut to "150" as it is typed.
        box.setKeyboardTracking(false);
        // None of the cases expects 3.0, so any refused entry that kept the old value would fail
        // visibly.
        box.setValue(3.0);
        box.show();
        typeInto(box, QString::fromLatin1(c.typed));
        EXPECT_DOUBLE_EQ(box.value(), c.expected);
    }
}

TEST(ClampingSpinBox, WholeNumbersWithASuffixAndTextThatIsNoNumber) {
    ClampingSpinBox box;
    box.setRange(0, 100);
    box.setSuffix(QStringLiteral(" %"));
    box.setValue(40);
    box.show();
    typeInto(box, QStringLiteral("150"));
    EXPECT_EQ(box.value(), 100);
    typeInto(box, QStringLiteral("-3"));
    EXPECT_EQ(box.value(), 0);
    typeInto(box, QStringLiteral("abc"));
    EXPECT_EQ(box.value(), 0) << "letters are refused as they are typed";
    // The box still shows the last committed value with its suffix, so the letters left no trace
    // in the edit.
    EXPECT_EQ(box.findChild<QLineEdit*>()->text(), QStringLiteral("0 %"));
}

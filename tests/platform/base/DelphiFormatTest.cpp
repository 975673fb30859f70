/*
 * Checks DelphiFormat::format and DelphiFormat::floatToStr against tables of format strings,
 * arguments and expected texts. Each row runs under SCOPED_TRACE with its format or expected text,
 * so a failing row names itself. The format rows cover conversions, argument indexes, rounding,
 * width and precision, the programs' own message texts, and malformed specifiers that must come
 * back unchanged. A separate test checks that huge widths and precisions are clamped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/base/DelphiFormat.h"

namespace {
// Turns a UTF-16 literal into a QString, so the tables can hold Japanese text as char16_t strings
// and one pointer serves as both trace label and format.
QString s(const char16_t* text) { return QString::fromUtf16(text); }
}  // namespace

TEST(DelphiFormat, FormatsEveryFormTheProgramsUse) {
    struct Case {
        const char16_t* fmt;
        QVariantList args;
        const char16_t* expected;
    };
    // Rows are independent and each is formatted from scratch. Per the index rows, an explicit
    // index such as %1: moves the argument position and the next plain specifier takes the
    // following argument. So %1:.2d:%d with {9, 3, 4} gives 03, then 4. Per the float rows, -0.001
    // at two decimals loses its sign and 99.999 carries into 100.00. A specifier whose argument is
    // missing or of the wrong type is copied as written, and the format goes on with the next
    // argument.
    const Case cases[] = {
        // texts and integers
        {u"%s", {QStringLiteral("abc")}, u"abc"},
        {u"[%s]", {QString()}, u"[]"},
        {u"%d", {42}, u"42"},
        {u"%d", {-7}, u"-7"},
        {u"%d", {qint64(5000000000)}, u"5000000000"},
        {u"%d", {std::numeric_limits<qint64>::min()}, u"-9223372036854775808"},
        {u"%.2d", {5}, u"05"},
        {u"%.3d", {7}, u"007"},
        {u"%.3d", {-5}, u"-005"},
        {u"%.2d", {123}, u"123"},
        {u"%.2d:%.2d:%.2d", {1, 2, 30}, u"01:02:30"},
        {u"%u", {-1}, u"4294967295"},
        {u"%x", {255}, u"FF"},
        {u"%x", {-1}, u"FFFFFFFF"},
        {u"%.4x", {255}, u"00FF"},
        // argument indexes: an index sets the position, plain ones continue from it
        {u"%1:s %0:s", {QStringLiteral("a"), QStringLiteral("b")}, u"b a"},
        {u"%1:.2d:%d", {9, 3, 4}, u"03:4"},
        {u"%0:s-%s-%s", {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, u"x-y-z"},
        {u"%1:s%0:s%s", {QStringLiteral("a"), QStringLiteral("b")}, u"bab"},
        // floating point: 2 decimals by default, half away from zero
        {u"%f", {1.5}, u"1.50"},
        {u"%.2f", {3.14159}, u"3.14"},
        {u"%.2f", {0.125}, u"0.13"},
        {u"%.2f", {-0.125}, u"-0.13"},
        {u"%.0f", {2.5}, u"3"},
        {u"%.2f", {99.999}, u"100.00"},
        {u"%.2f", {-0.001}, u"0.00"},
        {u"%.2f", {0.0}, u"0.00"},
        {u"%.2f", {3}, u"3.00"},
        {u"%f", {1234567.891}, u"1234567.89"},
        {u"%n", {1234567.891}, u"1,234,567.89"},
        {u"%.0n", {999.5}, u"1,000"},
        {u"%e", {1234.5}, u"1.23450000000000E+003"},
        {u"%.3e", {-0.00012345}, u"-1.23E-004"},
        {u"%g", {0.5}, u"0.5"},
        {u"%g", {1e20}, u"1E20"},
        {u"%f", {std::nan("")}, u"NAN"},
        {u"%.2f", {-std::numeric_limits<double>::infinity()}, u"-INF"},
        // width, alignment, precision of texts, '*', '%%', upper-case letters
        {u"%5d", {42}, u"   42"},
        {u"%-5d|", {42}, u"42   |"},
        {u"%5s", {QStringLiteral("ab")}, u"   ab"},
        {u"%-5s|", {QStringLiteral("ab")}, u"ab   |"},
        {u"%2s", {QStringLiteral("abcd")}, u"abcd"},
        {u"%.2s", {QStringLiteral("abcdef")}, u"ab"},
        {u"%*d", {4, 7}, u"   7"},
        {u"%-*s|", {3, QStringLiteral("a")}, u"a  |"},
        {u"%.*f", {1, 2.25}, u"2.3"},
        {u"%%", {}, u"%"},
        {u"%.2f%%", {12.5}, u"12.50%"},
        {u"%S=%D", {QStringLiteral("a"), 1}, u"a=1"},
        {u"%s", {7}, u"7"},
        {u"%s", {2.5}, u"2.5"},
        {u"%s", {QChar(u'字')}, u"字"},
        // texts of the programs
        {u"Progress: %.2f%% , Duration: %s , Time Elapsed / Remaining: %s , Size: %.2f MB",
         {12.5, QStringLiteral("00:03:20"), QStringLiteral("00:00:25 / 00:02:55"), 1.0 / 3.0},
         u"Progress: 12.50% , Duration: 00:03:20 , Time Elapsed / Remaining: 00:00:25 / 00:02:55 , Size: 0.33 MB"},
        {u"The display time of all files : %s ( %d images ,%d videos)", {QStringLiteral("00:01:30"), 12, 3},
         u"The display time of all files : 00:01:30 ( 12 images ,3 videos)"},
        {u"ファイルを読み込んでいます(全部 %d 個)...", {25}, u"ファイルを読み込んでいます(全部 25 個)..."},
        {u"%s ドライブにディスクの空き容量が足りません", {QStringLiteral("C:")}, u"C: ドライブにディスクの空き容量が足りません"},
        // what an edited language file may hold: the specifier stays as written
        {u"%s and %s", {QStringLiteral("one")}, u"one and %s"},
        {u"%d", {QStringLiteral("text")}, u"%d"},
        {u"%d", {1.5}, u"%d"},
        {u"%d %s", {QStringLiteral("x"), QStringLiteral("y")}, u"%d y"},
        {u"%q %d", {1}, u"%q 1"},
        {u"%s", {true}, u"%s"},
        {u"%s", {QVariant()}, u"%s"},
        {u"%f", {QStringLiteral("1.5")}, u"%f"},
        {u"50%", {}, u"50%"},
        {u"100% sure", {}, u"100% sure"},
        {u"%5", {1}, u"%5"},
        {u"%1:", {1}, u"%1:"},
        {u"%9:s", {QStringLiteral("a")}, u"%9:s"},
        {u"%99999999999999:s", {QStringLiteral("a")}, u"%99999999999999:s"},
        {u"%*d %d", {QStringLiteral("x"), 5}, u"%*d 5"},
        {u"%d", {}, u"%d"},
        {u"", {1}, u""},
    };
    for (const Case& c : cases) {
        // The format text is the trace label, since expected texts repeat across rows.
        SCOPED_TRACE(s(c.fmt).toStdString());
        EXPECT_EQ(DelphiFormat::format(s(c.fmt), c.args), s(c.expected));
    }
}

// The first width does not fit in 32 bits, and the float precision is far beyond what a double
// carries. Per the expected sizes, widths are held to 1024 characters and decimals to 18.
TEST(DelphiFormat, HugeWidthsAreBounded) {
    const QString text = DelphiFormat::format(QStringLiteral("%999999999999d|%-999999999s|%.99999f"),
                                              {1, QStringLiteral("a"), 1.0});
    const QStringList parts = text.split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 3);
    // The 1024 characters end in the digit, so right alignment and padding survive the clamp.
    EXPECT_EQ(parts[0].size(), 1024);
    EXPECT_TRUE(parts[0].endsWith(QLatin1Char('1')));
    EXPECT_EQ(parts[1].size(), 1024);
    EXPECT_EQ(parts[2], QStringLiteral("1.000000000000000000"));  // 18 decimals at most
}

TEST(DelphiFormat, FloatToStrWritesFifteenSignificantDigits) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {3.0, "3"},
        {16.0 / 9.0, "1.77777777777778"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {-2.5, "-2.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {1000000.0, "1000000"},
        {1000000.5, "1000000.5"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {1e-300, "1E-300"},
        {1.0000000000000002, "1"},
        {0.999999999999999999, "1"},
        {2147483647.0, "2147483647"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {std::nan(""), "NAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(DelphiFormat::floatToStr(c.value), QLatin1String(c.expected));
    }
}

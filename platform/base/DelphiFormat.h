#pragma once
#include <QString>
#include <QVariantList>

// The formatting of the texts that the programs show and write, with the rules
// of the language they were first written in:
//
//   "%" [index ":"] ["-"] [width] ["." precision] type
//
// - d  decimal integer; precision = least number of digits (zero-filled)
// - u  unsigned decimal; x  upper-case hexadecimal (32-bit values as 32 bits)
// - f  fixed point, precision default 2; n  the same with ',' between thousands
// - e  scientific "d.dddE+ddd", precision = significant digits, default 15
// - g  shortest of fixed and scientific, precision default 15
// - s  text; precision = most characters taken; numbers are written as text
// - %% a percent sign
// width pads with blanks on the left ("-": on the right). "*" in place of a
// number takes it from the arguments. An index sets the argument position and
// the specifiers without index continue from there. Decimal point is '.'.
// Letters may be upper or lower case. Rounding is half away from zero.
//
// Texts come from language files that users edit: a specifier that cannot be
// filled (no argument left, an argument of the wrong kind, an unknown letter, a
// lone '%') stays in the result as written. Nothing throws.
//
// Arguments: integers (int, qint64, uint...), floating point (double, float)
// and texts (QString, const char*, QChar). Booleans fit no specifier.
namespace DelphiFormat {

QString format(const QString& fmt, const QVariantList& args);

// A number as the programs store it in their files: 15 significant digits,
// fixed point unless the number is very large or small ("1E20", "1E-5"),
// no trailing zeros ("3", "1.77777777777778").
QString floatToStr(double value);

}  // namespace DelphiFormat

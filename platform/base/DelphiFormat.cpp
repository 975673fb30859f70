/*
 * Turns a format text and a list of QVariant arguments into a string, and doubles into text with
 * at most 18 significant digits. format first classifies each argument as integer, float, text or
 * none. It then scans the text, copying literal runs and serving each specifier of the form
 * %[index:][-][width][.precision]type, where type is one of D, U, X, E, F, G, N or S in either
 * case. Floats go through toDecimal into a digit string, are rounded by roundTo, and are laid out
 * by scientific, fixed or general. A specifier that cannot be served is copied unchanged.
 */
#include "platform/base/DelphiFormat.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace DelphiFormat {
namespace {

// Widths and precisions come from editable texts: bounded so that "%999999999s"
// cannot ask for a gigabyte of blanks.
constexpr int kMaxWidth = 1024;
// The conversion works on 18 significant digits, as the original one did.
constexpr int kMaxDigits = 18;

// value = 0.d1d2d3... * 10^exponent; digits without trailing zeros, empty for 0.
struct Decimal {
    bool negative = false;
    int exponent = 0;
    std::string digits;
};

void stripTrailingZeros(std::string& digits) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

Decimal toDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    // Zero keeps only its sign (signbit, so -0.0 counts as negative) and has no digits.
    if (value == 0.0) return d;
    // glibc prints the exact binary value correctly rounded to 18 digits.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    d.digits.push_back(buf[0]);
    const char* p = buf + 2;
    while (*p >= '0' && *p <= '9') d.digits.push_back(*p++);
    if (*p == 'e') d.exponent = std::atoi(p + 1) + 1;
    stripTrailingZeros(d.digits);
    return d;
}

// Keeps `count` significant digits, rounding half away from zero.
void roundTo(Decimal& d, int count) {
    if (int(d.digits.size()) <= count) return;
    if (count < 0) {
        d.digits.clear();
        return;
    }
    // Only the first dropped digit decides. Digits 12345 kept to 4 give 1235. Digits 999 kept to 2
    // round up, every 9 is removed, and the result is 1 with the exponent one higher.
    const bool up = d.digits[size_t(count)] >= '5';
    d.digits.resize(size_t(count));
    if (up) {
        while (!d.digits.empty() && d.digits.back() == '9') d.digits.pop_back();
        // This branch is also reached with count 0: 0.6 (digits 599..., exponent 0) rounded to 0
        // decimals becomes digits 1 with exponent 1, which fixed prints as 1.
        if (d.digits.empty()) {
            d.digits.push_back('1');
            d.exponent += 1;
        } else {
            d.digits.back() = char(d.digits.back() + 1);
        }
    }
    stripTrailingZeros(d.digits);
}

QChar digitAt(const Decimal& d, int index) {
    // Positions outside the digits read as zero, which supplies the leading zeros of small values
    // and the trailing zeros of padding.
    if (index < 0 || index >= int(d.digits.size())) return QLatin1Char('0');
    return QLatin1Char(d.digits[size_t(index)]);
}

QString exponentText(int exponent, int minDigits, bool plusSign) {
    QString text = QString::number(std::abs(exponent));
    if (text.size() < minDigits) text.prepend(QString(minDigits - text.size(), QLatin1Char('0')));
    if (exponent < 0)
        text.prepend(QLatin1Char('-'));
    else if (plusSign)
        text.prepend(QLatin1Char('+'));
    return QLatin1Char('E') + text;
}

QString scientific(Decimal d, int precision) {
    // The digit count is clamped to 1..18, and the exponent is printed with at least three digits
    // and a sign. 1234.5 with precision 3 rounds to 123 and prints 1.23E+003; zero prints its
    // zeros followed by E+000.
    precision = std::clamp(precision, 1, kMaxDigits);
    roundTo(d, precision);
    QString out;
    if (d.negative && !d.digits.empty()) out += QLatin1Char('-');
    out += digitAt(d, 0);
    if (precision > 1) {
        out += QLatin1Char('.');
        for (int i = 1; i < precision; ++i) out += digitAt(d, i);
    }
    out += exponentText(d.digits.empty() ? 0 : d.exponent - 1, 3, true);
    return out;
}

QString fixed(Decimal d, int decimals, bool thousands) {
    decimals = std::clamp(decimals, 0, kMaxDigits);
    // Values of 10^18 or more fall back to scientific form with 15 digits.
    if (!d.digits.empty() && d.exponent > kMaxDigits) return scientific(d, 15);
    // Rounding keeps the integer digits plus the requested decimals, so the cut lies at the last
    // printed decimal.
    if (!d.digits.empty()) roundTo(d, d.exponent + decimals);
    QString out;
    if (d.negative && !d.digits.empty()) out += QLatin1Char('-');
    if (d.digits.empty() || d.exponent <= 0) {
        out += QLatin1Char('0');
    } else {
        for (int i = 0; i < d.exponent; ++i) {
            // A comma goes before each group of three integer digits counted from the right, so
            // 1234.5 with two decimals prints 1,234.50.
            if (thousands && i > 0 && (d.exponent - i) % 3 == 0) out += QLatin1Char(',');
            out += digitAt(d, i);
        }
    }
    if (decimals > 0) {
        out += QLatin1Char('.');
        // Decimal i sits at digit exponent+i. For values below one that index is negative and
        // reads as zero, so 0.05 (digits 5, exponent -1) prints 0.05.
        for (int i = 0; i < decimals; ++i) out += digitAt(d, d.digits.empty() ? -1 : d.exponent + i);
    }
    return out;
}

QString general(Decimal d, int precision) {
    precision = std::clamp(precision, 1, kMaxDigits);
    roundTo(d, precision);
    if (d.digits.empty()) return QStringLiteral("0");
    QString out;
    if (d.negative) out += QLatin1Char('-');
    const int count = int(d.digits.size());
    // Scientific form is chosen when the integer part needs more digits than the precision or the
    // value is below 0.0001, and its exponent has no padding or plus sign. So 1e20 prints 1E20 and
    // 0.00001 prints 1E-5, while 0.0001 stays 0.0001.
    if (d.exponent > precision || d.exponent < -3) {
        out += digitAt(d, 0);
        if (count > 1) {
            out += QLatin1Char('.');
            for (int i = 1; i < count; ++i) out += digitAt(d, i);
        }
        out += exponentText(d.exponent - 1, 0, false);
    } else if (d.exponent <= 0) {
        out += QLatin1String("0.");
        for (int i = d.exponent; i < count; ++i) out += digitAt(d, i);
    } else {
        for (int i = 0; i < d.exponent; ++i) out += digitAt(d, i);
        if (count > d.exponent) {
            out += QLatin1Char('.');
            for (int i = d.exponent; i < count; ++i) out += digitAt(d, i);
        }
    }
    return out;
}

QString specialFloat(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

enum class Kind { None, Integer, Float, Text };

struct Arg {
    Kind kind = Kind::None;
    qint64 i = 0;
    double f = 0.0;
    QString s;
};

// Types not listed become Kind::None, which every conversion rejects, so their specifier is copied
// unchanged.
Arg classify(const QVariant& v) {
    Arg a;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
        a.kind = Kind::Integer;
        a.i = v.toLongLong();
        break;
    case QMetaType::ULongLong:
        a.kind = Kind::Integer;
        a.i = qint64(v.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        a.kind = Kind::Float;
        a.f = v.toDouble();
        break;
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QByteArray:
        a.kind = Kind::Text;
        a.s = v.toString();
        break;
    default:
        break;
    }
    return a;
}

// Negative 32-bit values are shown as their 32-bit pattern, as the original's
// integer arguments were 32 bits wide.
quint64 unsignedPattern(qint64 v) {
    // -1 becomes 4294967295, which X shows as FFFFFFFF; values below the 32-bit range keep their
    // 64-bit pattern.
    if (v < 0 && v >= INT32_MIN) return quint64(quint32(qint32(v)));
    return quint64(v);
}

QString zeroPadded(QString digits, int precision, bool negative) {
    // Precision is a minimum digit count, and the sign goes before the zeros: 42 with precision 5,
    // negative, gives -00042. Precision -1 adds nothing.
    if (precision > digits.size()) digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
    if (negative) digits.prepend(QLatin1Char('-'));
    return digits;
}

}  // namespace

QString floatToStr(double value) {
    if (!std::isfinite(value)) return specialFloat(value);
    return general(toDecimal(value), 15);
}

QString format(const QString& fmt, const QVariantList& args) {
    std::vector<Arg> values;
    values.reserve(size_t(args.size()));
    for (const QVariant& v : args) values.push_back(classify(v));
    const int argCount = int(values.size());

    QString out;
    out.reserve(fmt.size() + 16);
    const int n = int(fmt.size());
    int argPos = 0;
    int i = 0;
    while (i < n) {
        if (fmt[i] != QLatin1Char('%')) {
            const int next = fmt.indexOf(QLatin1Char('%'), i);
            const int end = next < 0 ? n : next;
            out += QStringView(fmt).mid(i, end - i);
            i = end;
            continue;
        }
        const int start = i++;
        if (i < n && fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        bool bad = false;
        // A number, or '*' for the next argument (an integer).
        auto number = [&](int& value) -> bool {
            // A '*' always uses up an argument, even one that is not an integer. The width or
            // precision it gives is clamped to plus or minus 1024.
            if (i < n && fmt[i] == QLatin1Char('*')) {
                ++i;
                if (argPos < argCount && values[size_t(argPos)].kind == Kind::Integer)
                    value = int(std::clamp<qint64>(values[size_t(argPos)].i, -kMaxWidth, kMaxWidth));
                else
                    bad = true;
                ++argPos;
                return true;
            }
            if (i >= n || fmt[i].unicode() < '0' || fmt[i].unicode() > '9') return false;
            qint64 v = 0;
            while (i < n && fmt[i].unicode() >= '0' && fmt[i].unicode() <= '9') {
                // Written digits are capped at a billion so the accumulation cannot overflow; the
                // later clamps bring the value into range.
                v = std::min<qint64>(v * 10 + (fmt[i].unicode() - '0'), 1'000'000'000);
                ++i;
            }
            value = int(v);
            return true;
        };

        int first = 0;
        bool hasFirst = number(first);
        // A number followed by ':' selects the argument index instead of a width, and later
        // specifiers continue after it. With arguments a, b and c, the text %1:s %s gives b c.
        if (hasFirst && i < n && fmt[i] == QLatin1Char(':')) {
            ++i;
            argPos = first;
            hasFirst = false;
        }
        bool leftAlign = false;
        if (i < n && fmt[i] == QLatin1Char('-')) {
            leftAlign = true;
            ++i;
        }
        int width = 0;
        if (hasFirst)
            width = first;
        else
            number(width);
        int precision = -1;
        if (i < n && fmt[i] == QLatin1Char('.')) {
            ++i;
            int p = -1;
            if (number(p) && p >= 0) precision = p;
        }
        if (i >= n) {  // the text ends inside the specifier
            // A specifier cut off by the end of the text is copied as written.
            out += QStringView(fmt).mid(start);
            break;
        }
        const char16_t type = QChar::toUpper(fmt[i].unicode());
        ++i;
        auto leaveAsIs = [&] { out += QStringView(fmt).mid(start, i - start); };

        // An unknown type is copied as written and takes no argument.
        if (QStringLiteral("DUXEFGNS").indexOf(QChar(type)) < 0) {
            leaveAsIs();
            continue;
        }
        // An index past the last argument, or a '*' without an integer, leaves the specifier as
        // written.
        if (bad || argPos < 0 || argPos >= argCount) {
            leaveAsIs();
            continue;
        }
        const Arg& arg = values[size_t(argPos++)];
        width = std::clamp(width, 0, kMaxWidth);
        precision = std::min(precision, kMaxWidth);

        QString text;
        bool ok = true;
        switch (type) {
        case u'D':
        case u'U':
        case u'X': {
            if (arg.kind != Kind::Integer) {
                ok = false;
                break;
            }
            if (type == u'D') {
                const bool negative = arg.i < 0;
                // The magnitude is taken in unsigned arithmetic, so the smallest qint64 is negated
                // without overflow.
                const quint64 magnitude = negative ? quint64(0) - quint64(arg.i) : quint64(arg.i);
                text = zeroPadded(QString::number(magnitude), precision, negative);
            } else if (type == u'U') {
                text = zeroPadded(QString::number(unsignedPattern(arg.i)), precision, false);
            } else {
                text = zeroPadded(QString::number(unsignedPattern(arg.i), 16).toUpper(), precision, false);
            }
            break;
        }
        case u'E':
        case u'F':
        case u'G':
        case u'N': {
            if (arg.kind != Kind::Integer && arg.kind != Kind::Float) {
                ok = false;
                break;
            }
            const double value = arg.kind == Kind::Float ? arg.f : double(arg.i);
            if (!std::isfinite(value)) {
                text = specialFloat(value);
                break;
            }
            const Decimal d = toDecimal(value);
            // F and N default to two decimals, and E and G default to 15 significant digits;
            // integer arguments reach these types converted to double.
            if (type == u'F')
                text = fixed(d, precision < 0 ? 2 : precision, false);
            else if (type == u'N')
                text = fixed(d, precision < 0 ? 2 : precision, true);
            else if (type == u'E')
                text = scientific(d, precision < 0 ? 15 : precision);
            else
                text = general(d, precision < 0 ? 15 : precision);
            break;
        }
        default: {  // 'S'
            if (arg.kind == Kind::Text)
                text = arg.s;
            else if (arg.kind == Kind::Integer)
                text = QString::number(arg.i);
            else if (arg.kind == Kind::Float)
                text = floatToStr(arg.f);
            else
                ok = false;
            // For S, the precision is the largest number of characters kept.
            if (ok && precision >= 0 && precision < text.size()) text.truncate(precision);
            break;
        }
        }
        // A type that does not match its argument, such as %d with text, is copied as written, and
        // that argument is still used up.
        if (!ok) {
            leaveAsIs();
            continue;
        }
        // Padding is spaces up to the width, placed after the text when '-' was given and before
        // it otherwise.
        if (text.size() < width) {
            const QString pad(width - text.size(), QLatin1Char(' '));
            if (leftAlign)
                text += pad;
            else
                text.prepend(pad);
        }
        out += text;
    }
    return out;
}

}  // namespace DelphiFormat

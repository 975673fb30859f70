/*
 * Helpers behind the header's Clamping template: both strip the prefix, suffix and surrounding
 * spaces first, then isSign checks for a lone sign and parse reads the rest in the locale,
 * retrying once with group separators removed.
 */
#include "platform/ui/ClampingSpinBox.h"

#include <cmath>

namespace ClampingInput {

namespace {
QString stripped(const QString& text, const QString& prefix, const QString& suffix) {
    QString t = text;
    if (!prefix.isEmpty() && t.startsWith(prefix)) t.remove(0, prefix.size());
    if (!suffix.isEmpty() && t.endsWith(suffix)) t.chop(suffix.size());
    return t.trimmed();
}
}  // namespace

bool isSign(const QString& text, const QString& prefix, const QString& suffix, const QLocale& locale) {
    const QString t = stripped(text, prefix, suffix);
    return t == locale.negativeSign() || t == locale.positiveSign() || t == QLatin1String("-") ||
           t == QLatin1String("+");
}

std::optional<double> parse(const QString& text, const QString& prefix, const QString& suffix, const QLocale& locale) {
    const QString t = stripped(text, prefix, suffix);
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    double v = locale.toDouble(t, &ok);
    if (!ok) {
        // Some locales refuse a group separator in the wrong place ("1.5000").
        QString plain = t;
        plain.remove(locale.groupSeparator());
        v = locale.toDouble(plain, &ok);
    }
    // A non-finite result counts as no number, so fixup never gets infinity or NaN to clamp.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace ClampingInput

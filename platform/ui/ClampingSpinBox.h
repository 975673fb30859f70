#pragma once
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <optional>

namespace ClampingInput {
// The number a spin box's text holds in locale (prefix and suffix removed,
// group separators allowed); nullopt when it holds none.
std::optional<double> parse(const QString& text, const QString& prefix, const QString& suffix, const QLocale& locale);
// Whether the text holds only a plus or minus sign, the start of a number.
bool isSign(const QString& text, const QString& prefix, const QString& suffix, const QLocale& locale);
}  // namespace ClampingInput

// A spin box that takes a typed number outside its range and clamps it into
// the range when the edit is finished (Enter, focus leaving), instead of
// refusing the keystroke or keeping the old value. Every dialog uses it for
// its typed values.
template <class Base>
class Clamping : public Base {
public:
    using Base::Base;

    QValidator::State validate(QString& text, int& pos) const override {
        const QValidator::State state = Base::validate(text, pos);
        if (state != QValidator::Invalid) return state;
        // Out of range but a number (or the sign it starts with): let it stand
        // until fixup clamps it.
        if (number(text)) return QValidator::Intermediate;
        return ClampingInput::isSign(text, this->prefix(), this->suffix(), this->locale()) ? QValidator::Intermediate
                                                                                            : QValidator::Invalid;
    }

    void fixup(QString& text) const override {
        const std::optional<double> v = number(text);
        if (!v) {
            Base::fixup(text);
            return;
        }
        const double lo = double(this->minimum()), hi = double(this->maximum());
        const double clamped = *v < lo ? lo : (*v > hi ? hi : *v);
        using Value = decltype(this->value());
        text = this->textFromValue(std::is_integral_v<Value> ? Value(qRound64(clamped)) : Value(clamped));
        text = this->prefix() + text + this->suffix();
    }

private:
    std::optional<double> number(const QString& text) const {
        return ClampingInput::parse(text, this->prefix(), this->suffix(), this->locale());
    }
};

using ClampingSpinBox = Clamping<QSpinBox>;
using ClampingDoubleSpinBox = Clamping<QDoubleSpinBox>;

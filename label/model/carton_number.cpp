#include "carton_number.h"

#include "untrusted_text.h"

#include <QList>

#include <algorithm>
#include <cstdlib>

QString cartonNumberText(const CartonNumberFormat& format, int number, int lastNumber) {
    const int digits = std::clamp(format.minDigits, 1, kMinDigitsMax);
    // Zero-padding goes between a minus sign and the digits; the lists never
    // give a negative number, but a sign must not end up inside the zeros.
    QString text = QString::number(std::abs(static_cast<long long>(number))).rightJustified(digits, QLatin1Char('0'));
    if (number < 0) text.prepend(QLatin1Char('-'));
    if (format.withTotal)
        text += QLatin1Char('/') + QString::number(format.total != 0 ? format.total : lastNumber);
    return format.prefix + text + format.suffix;
}

bool isPrintableNumberAffix(const QString& text) { return !lk::firstUnprintable(text, false).has_value(); }

bool isAcceptableFaceName(const QString& text) {
    return !text.isEmpty() && text.size() <= kFaceNameMaxLength && isPrintableNumberAffix(text);
}

bool isAcceptableNumberAffix(const QString& text) {
    // Printable text has no lone surrogate: every pair is one character.
    return isPrintableNumberAffix(text) && text.toUcs4().size() <= kNumberAffixMaxLength;
}

std::optional<QString> totalBelowLastMessage(const CartonNumberFormat& format, int lastNumber) {
    if (!format.withTotal || format.total == 0 || format.total >= lastNumber) return std::nullopt;
    return QStringLiteral("总箱数 %1 小于结束箱号 %2，请改正总箱数").arg(format.total).arg(lastNumber);
}

bool isValidNumberFormat(const CartonNumberFormat& format) {
    return isAcceptableNumberAffix(format.prefix) && isAcceptableNumberAffix(format.suffix) && format.minDigits >= 1 &&
           format.minDigits <= kMinDigitsMax && format.total >= 0 && format.total <= kNumberTotalMax;
}

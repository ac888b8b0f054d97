#include "carton_number.h"

#include <algorithm>
#include <cstdlib>

QString cartonNumberText(const CartonNumberFormat& format, int number, int lastNumber) {
    const int digits = std::clamp(format.minDigits, 1, 6);
    // Zero-padding goes between a minus sign and the digits; the lists never
    // give a negative number, but a sign must not end up inside the zeros.
    QString text = QString::number(std::abs(static_cast<long long>(number))).rightJustified(digits, QLatin1Char('0'));
    if (number < 0) text.prepend(QLatin1Char('-'));
    if (format.withTotal)
        text += QLatin1Char('/') + QString::number(format.total != 0 ? format.total : lastNumber);
    return format.prefix + text + format.suffix;
}

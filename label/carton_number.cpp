#include "carton_number.h"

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

bool isPrintableNumberAffix(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c))
            return false;  // half of a pair is no character
        switch (QChar::category(c)) {
        case QChar::Other_Control:        // C0, DEL, C1 (NEL among them)
        case QChar::Separator_Line:       // U+2028
        case QChar::Separator_Paragraph:  // U+2029
            return false;
        default:
            break;
        }
    }
    return true;
}

bool isAcceptableNumberAffix(const QString& text) {
    return text.size() <= kNumberAffixMaxLength && isPrintableNumberAffix(text);
}

bool isValidNumberFormat(const CartonNumberFormat& format) {
    return isAcceptableNumberAffix(format.prefix) && isAcceptableNumberAffix(format.suffix) && format.minDigits >= 1 &&
           format.minDigits <= kMinDigitsMax && format.total >= 0 && format.total <= kNumberTotalMax;
}

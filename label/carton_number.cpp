#include "carton_number.h"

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
        case QChar::Other_Format:         // U+200B-U+200F, U+202A-U+202E, U+2060-U+2064, U+2066-U+2069, U+FEFF...
            return false;
        default:
            break;
        }
    }
    return true;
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

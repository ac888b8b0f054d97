/*
 * Builds and checks 18-digit SSCCs. checkSsccDefinition validates the extension and prefix.
 * ssccOfSerial joins the extension, the prefix, the zero-padded serial and the check digit from
 * gs1CheckDigit. cartonSscc picks between a code made from the carton number and one the run was
 * given. givenSsccProblem tests an outside code against a definition, and ssccErrorText turns each
 * error into the user's message.
 */
#include "sscc.h"

#include "carton_ssccs.h"

namespace lk {

namespace {

// Prefix and serial together fill 16 digits; the extension digit in front and the check digit
// behind make the 18.
constexpr int kPrefixAndNumberDigits = 16;

bool allDigits(QStringView text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace

SsccError checkSsccDefinition(const SsccDefinition& definition) {
    if (definition.extension < 0 || definition.extension > 9) return SsccError::ExtensionOutOfRange;
    const qsizetype length = definition.prefix.size();
    if (length < 7 || length > 10 || !allDigits(definition.prefix)) return SsccError::BadPrefix;
    return SsccError::None;
}

qint64 ssccLargestCarton(const SsccDefinition& definition) {
    if (checkSsccDefinition(definition) != SsccError::None) return -1;
    qint64 limit = 1;
    // The serial gets whatever digits the prefix leaves: a 7-digit prefix leaves 9, so the limit
    // is 10^9 and the largest carton 999999999; a 10-digit prefix leaves 6, so 999999.
    for (qsizetype i = definition.prefix.size(); i < kPrefixAndNumberDigits; ++i) limit *= 10;
    return limit - 1;
}

SsccResult makeSscc(const SsccDefinition& definition, int number) { return ssccOfSerial(definition, number); }

SsccResult ssccOfSerial(const SsccDefinition& definition, qint64 number) {
    SsccResult r;
    r.error = checkSsccDefinition(definition);
    if (r.error != SsccError::None) return r;
    if (number < 0 || number > ssccLargestCarton(definition)) {
        r.error = SsccError::CartonDoesNotFit;
        return r;
    }
    const int numberDigits = int(kPrefixAndNumberDigits - definition.prefix.size());
    QString data;
    data.reserve(18);
    data += QChar(u'0' + definition.extension);
    data += definition.prefix;
    // Zero-padded to the digits left, so with a 7-digit prefix carton 42 becomes "000000042".
    data += QStringLiteral("%1").arg(number, numberDigits, 10, QChar(u'0'));
    // The check digit is taken over the 17 digits built so far.
    data += QChar(u'0' + gs1CheckDigit(data));
    r.code = std::move(data);
    return r;
}

QString givenSsccProblem(const QString& code, const SsccDefinition& definition) {
    if (code.size() != 18 || !allDigits(code)) return QStringLiteral("SSCC 应为 18 位数字");
    // Length and digits are already checked, so the first 17 are digits and the computed check
    // digit is never -1 here.
    if (gs1CheckDigit(QStringView(code).left(17)) != code[17].unicode() - u'0') return QStringLiteral("SSCC 的校验位不对");
    // The prefix is compared right after the extension digit, over exactly the definition's prefix
    // length.
    if (QStringView(code).mid(1, definition.prefix.size()) != definition.prefix)
        return QStringLiteral("SSCC 不是厂商识别代码 %1 的").arg(definition.prefix);
    return {};
}

int gs1CheckDigit(QStringView digits) {
    if (digits.isEmpty() || !allDigits(digits)) return -1;
    int sum = 0;
    int weight = 3;
    // Weights alternate 3, 1 from the right through 4 - weight. For "12": 2×3 + 1×1 = 7, giving
    // (10 − 7) % 10 = 3; the outer % 10 turns a sum already a multiple of ten into 0, not 10.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += weight * (digits[i].unicode() - u'0');
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

QString ssccErrorText(SsccError error, const SsccDefinition& definition) {
    switch (error) {
        case SsccError::None: return {};
        case SsccError::ExtensionOutOfRange: return QStringLiteral("SSCC 的扩展位必须是 0 到 9 之间的一位数字");
        case SsccError::BadPrefix: return QStringLiteral("SSCC 的厂商识别代码必须是 7 到 10 位数字");
        case SsccError::CartonDoesNotFit:
            return QStringLiteral("箱号超出 SSCC 的容量（厂商识别代码为 %1 位时，箱号最大为 %2）")
                .arg(definition.prefix.size())
                .arg(ssccLargestCarton(definition));
        case SsccError::NotAssigned: return QStringLiteral("这个箱号没有分配到 SSCC");
    }
    return {};
}

SsccResult cartonSscc(const SsccDefinition& definition, int number, const CartonSsccs* given) {
    // Otherwise the definition is still checked, and an empty code from the given set means the
    // carton was not assigned one.
    if (definition.serial == SsccSerial::Carton || !given) return makeSscc(definition, number);
    SsccResult r;
    r.error = checkSsccDefinition(definition);
    if (r.error != SsccError::None) return r;
    r.code = given->code(definition, number);
    if (r.code.isEmpty()) r.error = SsccError::NotAssigned;
    return r;
}

}  // namespace lk

// SSCC codes of cartons and the GS1 check digit.

#include "sscc.h"

#include <gtest/gtest.h>

namespace {

using lk::SsccDefinition;
using lk::SsccError;

// Digits are weighted 3, 1, 3, … from the right, and the check digit is (10 − sum mod 10) mod 10.
// For 400638133393 the weighted sum is 89, so the check digit is 1. Empty input, a letter or a
// full-width digit gives −1.
TEST(Sscc, CheckDigit) {
    struct Case { const char* digits; int check; };
    const Case cases[] = {
        {"06901234000000007", 8},
        {"12345678901234567", 5},
        {"00000000000001234", 8},
        {"00000000000000000", 0},
        // A known GTIN-13: the same weighting from the right.
        {"400638133393", 1},
        {"", -1},
        {"1234a", -1},
        {"１２３", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(lk::gs1CheckDigit(QString::fromUtf8(c.digits)), c.check) << c.digits;
}

// A code is the extension digit, then the prefix, then the carton number zero-padded to fill 16 −
// prefix length digits, then the check digit. For example, 0 + 6901234 + 000000007 gives 17
// digits, check 8, so 069012340000000078.
TEST(Sscc, CodesAndRefusals) {
    struct Case { int extension; const char* prefix; int carton; const char* code; SsccError error; };
    const Case cases[] = {
        {0, "6901234", 7, "069012340000000078", SsccError::None},
        {3, "6901234", 0, "369012340000000000", SsccError::None},
        {9, "6901234", 123456789, "969012341234567897", SsccError::None},
        // A 10-digit prefix leaves six digits: every carton number fits.
        {1, "6901234567", 999999, "169012345679999996", SsccError::None},
        {1, "6901234567", 42, "169012345670000424", SsccError::None},
        {0, "690123456", 9999999, "069012345699999993", SsccError::None},
        {0, "690123456", 10000000, "", SsccError::CartonDoesNotFit},
        {0, "6901234", -1, "", SsccError::CartonDoesNotFit},
        {-1, "6901234", 7, "", SsccError::ExtensionOutOfRange},
        {10, "6901234", 7, "", SsccError::ExtensionOutOfRange},
        {0, "690123", 7, "", SsccError::BadPrefix},
        {0, "69012345678", 7, "", SsccError::BadPrefix},
        {0, "690 1234", 7, "", SsccError::BadPrefix},
        {0, "６９０１２３４", 7, "", SsccError::BadPrefix},
        {0, "", 7, "", SsccError::BadPrefix},
    };
    for (const Case& c : cases) {
        const SsccDefinition d{c.extension, QString::fromUtf8(c.prefix)};
        const lk::SsccResult r = lk::makeSscc(d, c.carton);
        EXPECT_EQ(r.error, c.error) << c.prefix << " " << c.carton;
        EXPECT_EQ(r.code, QString::fromUtf8(c.code)) << c.prefix << " " << c.carton;
        // Every code made is 18 digits and ends in the check digit of its first 17. Every refusal
        // has a message.
        if (r.ok()) {
            EXPECT_EQ(r.code.size(), 18);
            EXPECT_EQ(lk::gs1CheckDigit(QStringView(r.code).left(17)), r.code.back().digitValue());
        } else {
            EXPECT_FALSE(lk::ssccErrorText(r.error, d).isEmpty());
        }
    }
}

// The largest carton is 10^(16 − prefix length) − 1; for example, 7 digits leave 9, so 999999999.
// A prefix that is too short gives −1.
TEST(Sscc, TellsTheLargestCartonThePrefixLeavesRoomFor) {
    EXPECT_EQ(lk::ssccLargestCarton({0, QStringLiteral("6901234")}), 999999999);
    EXPECT_EQ(lk::ssccLargestCarton({0, QStringLiteral("6901234567")}), 999999);
    EXPECT_EQ(lk::ssccLargestCarton({0, QStringLiteral("69")}), -1);
    EXPECT_EQ(lk::ssccErrorText(SsccError::CartonDoesNotFit, {0, QStringLiteral("690123456")}),
              QStringLiteral("箱号超出 SSCC 的容量（厂商识别代码为 9 位时，箱号最大为 9999999）"));
}

// An empty string means the code is accepted. The extension digit is never compared; the prefix
// after it must be the definition's.
TEST(Sscc, ACodeGivenFromOutsideIsCheckedAgainstTheDefinition) {
    const SsccDefinition acme{0, QStringLiteral("6901234")};
    struct Case { const char* code; const char* problem; };
    const Case cases[] = {
        {"069012340000000078", ""},
        // Another extension digit is the buyer's choice.
        {"369012340000005012", ""},
        {"06901234000000007", "SSCC 应为 18 位数字"},
        {"0690123400000000780", "SSCC 应为 18 位数字"},
        {"06901234000000007X", "SSCC 应为 18 位数字"},
        {"069012340000000079", "SSCC 的校验位不对"},
        {"069099990000000074", "SSCC 不是厂商识别代码 6901234 的"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lk::givenSsccProblem(QString::fromLatin1(c.code), acme), QString::fromUtf8(c.problem)) << c.code;
}

}  // namespace


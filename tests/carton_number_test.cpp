// The carton number's text: prefix, zero-padded number, total, suffix.

#include "carton_number.h"

#include <gtest/gtest.h>

namespace {

TEST(CartonNumberText, BuildsPrefixPaddedNumberTotalAndSuffix) {
    struct Case {
        CartonNumberFormat format;
        int number, last;
        const char* text;
    };
    const Case cases[] = {
        // The default is the plain decimal number.
        {{}, 1, 10, "1"},
        {{}, 1000, 1000, "1000"},
        {{}, 0, 10, "0"},
        {{"C/NO. ", 3, "", false, 0}, 7, 10, "C/NO. 007"},
        {{"C/NO. ", 3, "", false, 0}, 1000, 1000, "C/NO. 1000"},
        {{"", 1, "", true, 0}, 12, 250, "12/250"},
        {{"", 3, "", true, 1200}, 5, 10, "005/1200"},
        {{"No.", 1, " 箱", true, 0}, 3, 3, "No.3/3 箱"},
        {{"", 6, "", false, 0}, 42, 42, "000042"},
        // Out-of-range digit counts are held to 1 to 6.
        {{"", 0, "", false, 0}, 5, 5, "5"},
        {{"", 9, "", false, 0}, 5, 5, "000005"},
        // A sign stays in front of the zeros.
        {{"", 3, "", false, 0}, -4, 5, "-004"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cartonNumberText(c.format, c.number, c.last), QString::fromUtf8(c.text)) << c.text;
}

}  // namespace

namespace {

TEST(CartonNumberText, PrefixAndSuffixAreOneLineOfVisibleText) {
    struct Case { QString text; bool printable; };
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral("C/NO. "), true},
        {QStringLiteral("箱号：第"), true},
        {QStringLiteral("#1 (A)"), true},
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("a\rb"), false},
        {QString(QChar(0x1b)) + QStringLiteral("[1m"), false},
        {QString(QChar(0x7f)), false},
        {QString(QChar(0x85)), false},    // next line
        {QString(QChar(0x2028)), false},  // line separator
        {QString(QChar(0x2029)), false},  // paragraph separator
        {QString(QChar(0xd800)), false},  // half of a pair
    };
    for (const Case& c : cases) EXPECT_EQ(isPrintableNumberAffix(c.text), c.printable) << c.text.toStdString();

    EXPECT_TRUE(isValidNumberFormat({}));
    EXPECT_TRUE(isValidNumberFormat({QString(16, u'x'), 6, QString(16, u'y'), true, 99999}));
    EXPECT_FALSE(isValidNumberFormat({QString(17, u'x'), 1, QString(), false, 0}));
    EXPECT_FALSE(isValidNumberFormat({QString(), 1, QStringLiteral("\n"), false, 0}));
    EXPECT_FALSE(isValidNumberFormat({QString(), 0, QString(), false, 0}));
    EXPECT_FALSE(isValidNumberFormat({QString(), 7, QString(), false, 0}));
    EXPECT_FALSE(isValidNumberFormat({QString(), 1, QString(), true, 100000}));
    EXPECT_FALSE(isValidNumberFormat({QString(), 1, QString(), true, -1}));
}

}  // namespace

// The carton number's text: prefix, zero-padded number, total, suffix.

#include "carton_number.h"

#include <QList>

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

// Invisible format characters (category Cf) would reorder or hide parts of
// the number; the 16-character limit counts characters, not UTF-16 units.
TEST(CartonNumberText, FormatCharactersAreRefusedAndLengthsCountCharacters) {
    auto of = [](std::u32string text) { return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())); };
    struct Case { QString text; bool acceptable; };
    const Case cases[] = {
        {of(U"C/NO.\u202e"), false},  // right-to-left override
        {of(U"\u202aA"), false},      // left-to-right embedding
        {of(U"\u200b"), false},       // zero width space
        {of(U"\u200d"), false},       // zero width joiner
        {of(U"\u200e"), false},       // left-to-right mark
        {of(U"\u200f"), false},       // right-to-left mark
        {of(U"\u2060"), false},       // word joiner
        {of(U"\u2064"), false},       // invisible plus
        {of(U"\u2066A\u2069"), false},  // isolates
        {of(U"A\ufeff"), false},      // zero width no-break space (not first: a first one is taken as a byte-order mark)
        {of(U"\u00ad"), false},       // soft hyphen
        {of(U"A\U000E0001"), false},  // language tag, outside the Basic Multilingual Plane
        {of(U"\u202f\u00a0"), true},  // narrow and plain no-break spaces are visible spacing
        {of(std::u32string(16, U'\U00020000')), true},
        {of(std::u32string(17, U'\U00020000')), false},
        {of(std::u32string(15, U'\U00020000')) + QStringLiteral("x"), true},
        {QString(16, QChar(0x7bb1)), true},
        {QString(17, QChar(0x7bb1)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(isAcceptableNumberAffix(c.text), c.acceptable);
        EXPECT_EQ(isValidNumberFormat({c.text, 1, QString(), false, 0}), c.acceptable);
        EXPECT_EQ(isValidNumberFormat({QString(), 1, c.text, false, 0}), c.acceptable);
    }
}

TEST(CartonNumberText, ATotalBelowTheLastNumberIsRefused) {
    struct Case { CartonNumberFormat format; int last; const char* message; };
    const Case cases[] = {
        {{"", 1, "", true, 250}, 300, "总箱数 250 小于结束箱号 300，请改正总箱数"},
        {{"", 1, "", true, 250}, 251, "总箱数 250 小于结束箱号 251，请改正总箱数"},
        {{"", 1, "", true, 250}, 250, nullptr},
        {{"", 1, "", true, 0}, 300, nullptr},     // the total is the last number
        {{"", 1, "", false, 250}, 300, nullptr},  // no total printed
    };
    for (const Case& c : cases) {
        const std::optional<QString> m = totalBelowLastMessage(c.format, c.last);
        if (c.message) EXPECT_EQ(m, QString::fromUtf8(c.message)) << c.last;
        else EXPECT_EQ(m, std::nullopt) << c.last;
    }
}

}  // namespace

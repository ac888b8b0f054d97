// Text from strangers as messages quote it and as labels take it.

#include "untrusted_text.h"

#include <gtest/gtest.h>

namespace {

TEST(UntrustedText, MessagesQuoteItShortAndHarmless) {
    const struct {
        QString text;
        int max;
        QString shown;
    } cases[] = {
        {QStringLiteral("PO 订单-二"), 80, QStringLiteral("PO 订单-二")},
        {QStringLiteral("\x1b[31mred"), 80, QStringLiteral("\\x1b[31mred")},
        {QStringLiteral("a\tb\nc\x7f"), 80, QStringLiteral("a\\x09b\\x0ac\\x7f")},
        {QStringLiteral("PO: \u202E12345"), 80, QStringLiteral("PO: \\u202e12345")},
        {QString(100, QLatin1Char('k')), 80, QString(80, QLatin1Char('k')) + QChar(0x2026)},
        // A character beyond the first plane counts once and is never cut in two.
        {QStringLiteral("ab\U0001F600cd"), 3, QStringLiteral("ab\U0001F600…")},
        {QString(QChar(0xD800)) + QStringLiteral("x"), 80, QStringLiteral("\\ud800x")},
    };
    for (const auto& c : cases) EXPECT_EQ(lk::shownText(c.text, c.max), c.shown) << c.text.toStdString();
}

TEST(UntrustedText, LabelsTakeOnlyTextThatReadsAsStored) {
    const struct {
        QString text;
        bool lineBreaks;
        std::optional<qsizetype> first;
    } cases[] = {
        {QStringLiteral("C/NO. {n}/{N}"), false, std::nullopt},
        {QStringLiteral("MADE IN CHINA\n箱号 {箱号}"), true, std::nullopt},
        {QStringLiteral("MADE IN CHINA\n箱号"), false, 13},
        {QStringLiteral("PO: \u202E12345"), true, 4},
        {QStringLiteral("a\u200Bb"), true, 1},
        {QStringLiteral("x\ry"), true, 1},
        {QStringLiteral("\U0001F4E6 ok"), false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lk::firstUnprintable(c.text, c.lineBreaks), c.first) << c.text.toStdString();
}

}  // namespace

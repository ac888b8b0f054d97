// The list of cartons to print again, as a clerk types it.

#include "carton_list.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CartonList, ReadsEntriesInTheOrderTyped) {
    struct Case { const char* text; std::vector<int> cartons; };
    const Case cases[] = {
        {"", {}},
        {" ,， 、 ", {}},
        {"17", {17}},
        {"17, 45, 102-105", {17, 45, 102, 103, 104, 105}},
        {"5，3、1 2", {5, 3, 1, 2}},
        {"8~10 1－2", {8, 9, 10, 1, 2}},
        {"102 - 104,7", {102, 103, 104, 7}},
        {"１７，４５", {17, 45}},
        {"7-7", {7}},
        {"007", {7}},
        // Twice typed, twice printed.
        {"17, 17", {17, 17}},
        {"1-3, 2", {1, 2, 3, 2}},
        {"1\n2\t3", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        const lk::CartonListResult r = lk::readCartonList(QString::fromUtf8(c.text), 1, 2000);
        EXPECT_EQ(r.error, QString()) << c.text;
        EXPECT_EQ(r.cartons, c.cartons) << c.text;
    }
}

TEST(CartonList, RefusalsNameTheEntry) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {"17, 10a", "补打箱号中的“10a”不是箱号"},
        {"-5", "补打箱号中的“-5”不是箱号"},
        {"1-", "补打箱号中的“1-”不是箱号"},
        {"1-2-3", "补打箱号中的“1-2-3”不是箱号"},
        // Spaces around a mark join its numbers into one entry.
        {"102 -104 ~ 7", "补打箱号中的“102-104~7”不是箱号"},
        {"1.5", "补打箱号中的“1.5”不是箱号"},
        {"30-20", "补打箱号中的“30-20”起始箱号大于结束箱号"},
        {"2000, 2001", "补打箱号 2001 不在打印范围内"},
        {"0", "补打箱号 0 不在打印范围内"},
        {"1990-2010", "补打箱号 1990-2010 中的 2001 不在打印范围内"},
        {"1000000", "补打箱号 1000000 超过 999999"},
        {"5-00001000000", "补打箱号 1000000 超过 999999"},
        {"99999999999999999999", "补打箱号 99999999999999999999 超过 999999"},
    };
    for (const Case& c : cases) {
        const lk::CartonListResult r = lk::readCartonList(QString::fromUtf8(c.text), 1, 2000);
        EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.text;
        EXPECT_TRUE(r.cartons.empty()) << c.text;
    }
}

TEST(CartonList, TakesThePackingListsCartonsAsTheAllowedSet) {
    const std::set<int> listed = {1, 2, 3, 10, 11};
    const auto allowed = [&](int n) { return listed.count(n) > 0; };
    EXPECT_EQ(lk::readCartonList(QStringLiteral("11, 1-3"), allowed).cartons, (std::vector<int>{11, 1, 2, 3}));
    EXPECT_EQ(lk::readCartonList(QStringLiteral("2-10"), allowed).error,
              QStringLiteral("补打箱号 2-10 中的 4 不在打印范围内"));
}

TEST(CartonList, RefusesMoreLabelsThanARunHolds) {
    EXPECT_EQ(lk::readCartonList(QStringLiteral("1-999999"), 1, 999999).cartons.size(), 999999u);
    EXPECT_EQ(lk::readCartonList(QStringLiteral("1-999999, 1"), 1, 999999).error,
              QStringLiteral("补打箱号超过 999999 个"));
}

// A reprint list comes from a mark file, the command line or a paste: a
// message quotes its entry as every message quotes a stranger's text (short,
// control characters visible), and a list longer than any clerk types is
// refused before it is read.
TEST(CartonList, QuotesEntriesShortAndBoundsTheListBeforeReadingIt) {
    const QString cap = QString::number(lk::kMaxCartonListChars);
    const QString tooLong = QStringLiteral("补打箱号过长：最多 %1 个字符（不算逗号和空格）").arg(cap);
    QString atCap, overCap;
    for (qsizetype i = 0; i < lk::kMaxCartonListChars; ++i) atCap += i % 2 ? QStringLiteral(" 3") : QStringLiteral(" 1");
    overCap = atCap + QStringLiteral(" 1");
    struct Case {
        const char* what;
        QString text;
        QString error;  // empty: read
    };
    const Case cases[] = {
        {"terminal escapes", QStringLiteral("17, \x1b]0;owned\x07"),
         QStringLiteral("补打箱号中的“\\x1b]0;owned\\x07”不是箱号")},
        {"a long entry", QStringLiteral("1, ") + QString(200, QLatin1Char('a')),
         QStringLiteral("补打箱号中的“") + QString(80, QLatin1Char('a')) + QStringLiteral("…”不是箱号")},
        {"a long number", QString(200, QLatin1Char('9')),
         QStringLiteral("补打箱号 ") + QString(80, QLatin1Char('9')) + QStringLiteral("… 超过 999999")},
        {"a five-megabyte entry", QString(5 << 20, QLatin1Char('x')), tooLong},
        {"at the bound, spaces aside", atCap, QString()},
        {"one past the bound", overCap, tooLong},
        {"spaces far past the bound", QStringLiteral("7") + QString(9 * lk::kMaxCartonListChars, QLatin1Char(' ')), tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const lk::CartonListResult r = lk::readCartonList(c.text, 1, 2000);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.cartons.empty(), !c.error.isEmpty());
        if (!r.ok()) continue;
        // What the program writes of the list reads back.
        const lk::CartonListResult again = lk::readCartonList(lk::cartonListText(r.cartons), 1, 2000);
        EXPECT_EQ(again.error, QString());
        EXPECT_EQ(again.cartons, r.cartons);
    }
}

}  // namespace

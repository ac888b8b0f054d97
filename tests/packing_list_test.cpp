// Packing lists: finding the header, reading the carton cells, skipping
// subtotals and totals, refusing what cannot be printed.

#include "csv_table.h"
#include "packing_list.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using lk::PackingList;
using lk::PackingListResult;

PackingListResult fromCsv(const char* text) { return PackingList::fromTable(lk::readCsvText(QString::fromUtf8(text)).table); }

// The shape of an export office's list: title rows, a blank row, the header,
// ranges, a subtotal and a total.
const char* const kOfficeList =
    "浙江嘉禾服饰有限公司,,,\n"
    "装箱单 PACKING LIST,,,\n"
    "发票号 INVOICE NO.: JH2026-0412,,,日期: 2026-11-28\n"
    ",,,\n"
    "箱号, PO ,毛重(KG),\n"
    "1-3,PO-1,10.8,\n"
    "4,PO-2,8.3\n"
    ",,小计,\n"
    "10~11,PO-3,,x\n"
    "合计,,30.2,\n";

TEST(PackingList, ReadsAnExportOfficesList) {
    const PackingListResult r = fromCsv(kOfficeList);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const PackingList& list = r.list;
    EXPECT_EQ(list.headerRow(), 5);
    EXPECT_EQ(list.fields(), (QStringList{QStringLiteral("PO"), QStringLiteral("毛重(KG)")}));
    EXPECT_EQ(list.cartons(), (std::vector<int>{1, 2, 3, 4, 10, 11}));
    EXPECT_EQ(list.cartonCount(), 6);
    EXPECT_EQ(list.smallestCarton(), 1);
    EXPECT_EQ(list.largestCarton(), 11);
    EXPECT_EQ(list.summary(), QStringLiteral("装箱单：3 行，共 6 箱（1–11）"));

    struct Lookup { int carton; int sheetRow; const char* po; const char* weight; };
    const Lookup lookups[] = {{1, 6, "PO-1", "10.8"}, {3, 6, "PO-1", "10.8"}, {4, 7, "PO-2", "8.3"},
                              {10, 9, "PO-3", ""},    {11, 9, "PO-3", ""},    {0, 0, "", ""},
                              {5, 0, "", ""},         {9, 0, "", ""},         {12, 0, "", ""}};
    for (const Lookup& l : lookups) {
        const lk::PackingListRow* row = list.rowOf(l.carton);
        if (l.sheetRow == 0) {
            EXPECT_EQ(row, nullptr) << l.carton;
            continue;
        }
        ASSERT_NE(row, nullptr) << l.carton;
        EXPECT_EQ(row->sheetRow, l.sheetRow) << l.carton;
        EXPECT_EQ(row->values, (QStringList{QString::fromUtf8(l.po), QString::fromUtf8(l.weight)})) << l.carton;
    }
}

TEST(PackingList, FindsTheCartonColumnByItsUsualNames) {
    struct Case { const char* cell; bool carton; };
    const Case cases[] = {
        {"箱号", true},        {" 箱 号 ", true},  {"件号", true},      {"箱次", true},
        {"C NO.", true},       {"C/NO.", true},    {"C/NOS.", true},    {"c/no", true},
        {"CTN NO.", true},     {"ctn.no", true},   {"CTNS NO.", true},  {"CTN#", true},
        {"Carton No.", true},  {"CARTON NOS.", true}, {"CARTON NO(S).", true}, {"Carton #", true},
        {"Case No", true},     {"CASE NO.", true}, {"ＣＴＮ　ＮＯ．", true}, {"CTN №", true},
        // A carton count is no carton number.
        {"箱", false},         {"NO.", false},     {"CTN", false},      {"CTNS", false},
        {"箱号范围", false},   {"#", false},       {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(lk::isCartonColumnName(QString::fromUtf8(c.cell)), c.carton) << c.cell;

    // The carton column need not be the first.
    const PackingListResult r = fromCsv("PO,Ctn No.,Color\nA,1-2,red\n");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.list.fields(), (QStringList{QStringLiteral("PO"), QStringLiteral("Color")}));
    EXPECT_EQ(r.list.rowOf(2)->values, (QStringList{QStringLiteral("A"), QStringLiteral("red")}));
}

TEST(PackingList, ACartonColumnOfAnUnknownNameIsReadByTheNameChosen) {
    // "唛号" is no name the program knows: the list is refused, and the cells
    // of its header are offered to choose from (short, printable, each once,
    // none a template could not name).
    const QByteArray csv = "公司,,,\n"
                           "唛号,STYLE NO,颜色,{x},颜色, 重量 \n"
                           "1-2,ST-1,红,a,,1\n"
                           "唛号,,,,,\n"  // a second header line
                           "3,ST-2,蓝,b,,2\n";
    const lk::TextTable table = lk::readCsvText(QString::fromUtf8(csv)).table;
    const PackingListResult unknown = PackingList::fromTable(table);
    ASSERT_FALSE(unknown.ok());
    EXPECT_TRUE(unknown.error.startsWith(QStringLiteral("装箱单中没有箱号列。读到的表头：唛号, STYLE NO"))) << unknown.error.toStdString();
    EXPECT_EQ(unknown.headerCells, (QStringList{QStringLiteral("唛号"), QStringLiteral("STYLE NO"), QStringLiteral("颜色"),
                                                QStringLiteral("重量")}));

    const PackingListResult chosen = PackingList::fromTable(table, QStringLiteral(" 唛号 "));
    ASSERT_TRUE(chosen.ok()) << chosen.error.toStdString();
    EXPECT_EQ(chosen.list.headerRow(), 2);
    EXPECT_EQ(chosen.list.namedCartonColumn(), QStringLiteral("唛号"));
    EXPECT_EQ(chosen.list.cartons(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(chosen.list.rowOf(3)->values.at(0), QStringLiteral("ST-2"));
    EXPECT_TRUE(chosen.headerCells.isEmpty());

    // A name the header lacks is refused naming it; with fallBack the list
    // is read as without a name (its own carton column, if it has one).
    const lk::TextTable usual = lk::readCsvText(QStringLiteral("C/NO.,PO\n1-4,A\n")).table;
    const PackingListResult strict = PackingList::fromTable(usual, QStringLiteral("唛号"));
    ASSERT_FALSE(strict.ok());
    EXPECT_TRUE(strict.error.startsWith(QStringLiteral("装箱单中没有唛头指定的箱号列“唛号”。读到的表头：C/NO., PO")))
        << strict.error.toStdString();
    const PackingListResult fallen = PackingList::fromTable(usual, QStringLiteral("唛号"), true);
    ASSERT_TRUE(fallen.ok()) << fallen.error.toStdString();
    EXPECT_EQ(fallen.list.namedCartonColumn(), QString());
    EXPECT_EQ(fallen.list.cartonCount(), 4);
    EXPECT_FALSE(PackingList::fromTable(table, QStringLiteral("PKG"), true).ok());
}

TEST(PackingList, ReadsEverySpellingOfARange) {
    struct Case { const char* cell; int first, last; };
    const Case cases[] = {
        {"17", 17, 17},       {"0017", 17, 17},     {"1-120", 1, 120},   {"1~120", 1, 120},
        {"1－120", 1, 120},   {"1 - 120", 1, 120},  {"1至120", 1, 120},  {"1到120", 1, 120},
        {"1～120", 1, 120},   {"１-１２０", 1, 120}, {"1–120", 1, 120},  {"5-5", 5, 5},
        {"999999", 999999, 999999},
    };
    for (const Case& c : cases) {
        const QString csv = QStringLiteral("箱号,PO\n\"%1\",A\n").arg(QString::fromUtf8(c.cell));
        const PackingListResult r = PackingList::fromTable(lk::readCsvText(csv).table);
        ASSERT_TRUE(r.ok()) << c.cell << ": " << r.error.toStdString();
        ASSERT_EQ(r.list.rows().size(), 1u) << c.cell;
        EXPECT_EQ(r.list.rows()[0].first, c.first) << c.cell;
        EXPECT_EQ(r.list.rows()[0].last, c.last) << c.cell;
    }
}

TEST(PackingList, SkipsBlankSubtotalTotalAndSecondHeaderRows) {
    const PackingListResult r = fromCsv(
        "品名,箱号,毛重\n"
        "Description,CTN NO.,G.W.\n"  // the English line of a bilingual header
        "夹克,1-2,10\n"
        "\n"
        ",,20\n"                       // subtotal: no carton cell
        "小计,,20\n"
        "风衣,3,5\n"
        "合计,3,25\n"                  // a total row may repeat the count
        "总计：,3,25\n"
        ",Total,25\n"
        "TOTAL:,3,25\n");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.list.cartons(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(r.list.summary(), QStringLiteral("装箱单：2 行，共 3 箱（1–3）"));
}

TEST(PackingList, WordsBelowTheLastCartonEndTheList) {
    // An export list's footer under its cartons: the amount in words, a
    // total, signatures and notes, in the carton column or beside it.
    const char* const footer =
        "C/NO.,STYLE,QTY\n"
        "1-2,A,24\n"
        "3,B,12\n"
        "TOTAL: 3 CTNS,,36\n"
        "SAY TOTAL THREE (3) CARTONS ONLY,,\n"
        ",,\n"
        "Signature: ________,,\n"
        "备注：请核对,,\n"
        "TOTAL CARTONS:,3,\n";
    const PackingListResult r = fromCsv(footer);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.list.cartons(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(r.list.rows().back().sheetRow, 3);

    // Words between carton rows, or a carton mistyped below the last one, are refused naming the row.
    struct Case { const char* csv; const char* error; };
    const Case cases[] = {
        {"C/NO.,STYLE\n1,A\nSee note 1,\n2,B\n", "装箱单第 3 行：箱号“See note 1”不是箱号或箱号范围"},
        {"C/NO.,STYLE\n1,A\n备注,\n2,B\nSignature,\n", "装箱单第 3 行：箱号“备注”不是箱号或箱号范围"},
        {"C/NO.,STYLE\n1,A\n2b,B\nSignature,\n", "装箱单第 3 行：箱号“2b”不是箱号或箱号范围"},
        {"C/NO.,STYLE\n1,A\nx,B\n", "装箱单第 3 行：箱号“x”不是箱号或箱号范围"},
        {"C/NO.,STYLE\n1,A\n5-2,B\nSignature,\n", "装箱单第 3 行：箱号范围 5-2 的起始箱号大于结束箱号"},
        {"C/NO.,STYLE\nSignature,\n", "装箱单第 1 行的表头下面没有箱号"},
    };
    for (const Case& c : cases) EXPECT_EQ(fromCsv(c.csv).error, QString::fromUtf8(c.error)) << c.csv;
}

TEST(PackingList, AMergedHeaderCellNamesItsFirstColumn) {
    // As the spreadsheet is written out: "重量(KG)" spans two columns, whose
    // second cell is empty; a repeated name names its first column.
    const PackingListResult r = fromCsv(
        "箱号,重量(KG),,颜色,颜色\n"
        ",净重,毛重,,\n"
        "1-2,9.6,10.8,藏青,黑\n");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.list.fields(), (QStringList{QStringLiteral("重量(KG)"), QStringLiteral("颜色")}));
    EXPECT_EQ(r.list.rowOf(1)->values, (QStringList{QStringLiteral("9.6"), QStringLiteral("藏青")}));
}

TEST(PackingList, RefusesWholeNamingTheRowAndCell) {
    struct Case { const char* csv; const char* error; };
    const Case cases[] = {
        {"title\n箱号,PO\n1-5,A\n12a,B\n", "装箱单第 4 行：箱号“12a”不是箱号或箱号范围"},
        {"箱号\n1-\n", "装箱单第 2 行：箱号“1-”不是箱号或箱号范围"},
        {"箱号\n-3\n", "装箱单第 2 行：箱号“-3”不是箱号或箱号范围"},
        {"箱号\n1,5\n2.5\n", "装箱单第 3 行：箱号“2.5”不是箱号或箱号范围"},
        {"箱号\n1-2-3\n", "装箱单第 2 行：箱号“1-2-3”不是箱号或箱号范围"},
        {"箱号\n30-20\n", "装箱单第 2 行：箱号范围 30-20 的起始箱号大于结束箱号"},
        {"箱号\n1000000\n", "装箱单第 2 行：箱号 1000000 超过 999999"},
        {"箱号\n999990-1000001\n", "装箱单第 2 行：箱号 1000001 超过 999999"},
        {"箱号\n12345678901234567890\n", "装箱单第 2 行：箱号 12345678901234567890 超过 999999"},
        // Twice: a single number, an overlapping range before and after, a range holding another.
        {"a\nb\n箱号\n1-117\n120\n,\n118-125\n", "装箱单第 7 行：箱号 118-125 与第 5 行重复"},
        {"箱号\n10-20\n5-10\n", "装箱单第 3 行：箱号 5-10 与第 2 行重复"},
        {"箱号\n10-20\n20-30\n", "装箱单第 3 行：箱号 20-30 与第 2 行重复"},
        {"箱号\n1-5\n30-40\n6-100\n", "装箱单第 4 行：箱号 6-100 与第 3 行重复"},
        {"箱号\n7\n7\n", "装箱单第 3 行：箱号 7 与第 2 行重复"},
        {"箱号\n0\n", "装箱单第 2 行：箱号 0 不是有效箱号（应为 1 到 999999）"},
        {"箱号\n000-5\n", "装箱单第 2 行：箱号 0 不是有效箱号（应为 1 到 999999）"},
        // A cell is quoted short, with what it holds escaped, and a "%1" in it stays as it is.
        {"箱号\n%1-%2\n", "装箱单第 2 行：箱号“%1-%2”不是箱号或箱号范围"},
        {"箱号\n\"12\x1b[31m\"\n", "装箱单第 2 行：箱号“12\\x1b[31m”不是箱号或箱号范围"},
        // A label would print the override: "PO: 54321" for "PO: 12345".
        {"箱号,PO\n1,\"\u202e12345\"\n", "装箱单第 2 行：“PO”一栏有标签不能印的字符 \\u202e（控制字符或格式字符）"},
        {"箱号,PO\n1,A\u200bB\n", "装箱单第 2 行：“PO”一栏有标签不能印的字符 \\u200b（控制字符或格式字符）"},
        {"箱号,PO\n1,\"A\tB\"\n", "装箱单第 2 行：“PO”一栏有标签不能印的字符 \\x09（控制字符或格式字符）"},
        {"装箱单\nSTYLE,COLOR,QTY\nA,B,C\n",
         "装箱单中没有箱号列。读到的表头：STYLE, COLOR, QTY；箱号列应名为 箱号、C/NO.、CTN NO. 等"},
        {"", "装箱单中没有箱号列。读到的表头：（空）；箱号列应名为 箱号、C/NO.、CTN NO. 等"},
        {"title\n箱号,PO\n,\n合计,3\n", "装箱单第 2 行的表头下面没有箱号"},
    };
    for (const Case& c : cases) {
        const PackingListResult r = fromCsv(c.csv);
        EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.csv;
        EXPECT_TRUE(r.list.rows().empty()) << c.csv;
    }
}

TEST(PackingList, TheMessagesQuoteAHugeHeaderOrCellShort) {
    // The header row read is shown, each cell and the row cut short.
    lk::TextTable wide;
    wide.rows.push_back({});
    for (int c = 0; c < 200000; ++c) wide.rows[0].append(QStringLiteral("COLUMN-%1").arg(c));
    const QString error = PackingList::fromTable(wide).error;
    EXPECT_TRUE(error.startsWith(QStringLiteral("装箱单中没有箱号列。读到的表头：COLUMN-0, COLUMN-1,"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("COLUMN-9, …；"))) << error.toStdString();
    EXPECT_LT(error.size(), 300);

    lk::TextTable longCell;
    longCell.rows = {{QStringLiteral("箱号")}, {QString(10000, QLatin1Char('7')) + QStringLiteral("x")}};
    const QString cell = PackingList::fromTable(longCell).error;
    EXPECT_TRUE(cell.startsWith(QStringLiteral("装箱单第 2 行：箱号“77777"))) << cell.toStdString();
    EXPECT_LT(cell.size(), 120);
}

TEST(PackingList, TwoHundredThousandFieldsAreNamedOnceEach) {
    // The field names are compared by hashing, not pairwise: a header this
    // wide is read at once (bench/list_bench prints the time).
    lk::TextTable table;
    table.rows = {{QStringLiteral("CTN NO.")}, {QStringLiteral("1")}};
    for (int c = 0; c < 200000; ++c) {
        table.rows[0].append(QStringLiteral("F%1").arg(c % 150000));
        table.rows[1].append(QString::number(c));
    }
    const PackingListResult r = PackingList::fromTable(table);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.list.fields().size(), 150000);
    // A name used twice names its first column.
    EXPECT_EQ(r.list.rowOf(1)->values.at(149999), QStringLiteral("149999"));
}

TEST(PackingList, LooksUpTenThousandCartonsInAThousandRowsQuickly) {
    // Rows of ten cartons each, listed from the last to the first.
    lk::TextTable table;
    table.rows.push_back({QStringLiteral("CTN NO."), QStringLiteral("PO")});
    for (int row = 999; row >= 0; --row)
        table.rows.push_back({QStringLiteral("%1-%2").arg(row * 10 + 1).arg(row * 10 + 10), QString::number(row)});
    QElapsedTimer timer;
    timer.start();
    const PackingListResult r = PackingList::fromTable(table);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    for (int n = 1; n <= 10000; ++n) {
        const lk::PackingListRow* row = r.list.rowOf(n);
        ASSERT_NE(row, nullptr) << n;
        ASSERT_EQ(row->values[0], QString::number((n - 1) / 10)) << n;
    }
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(r.list.cartons().front(), 9991);
    EXPECT_EQ(r.list.summary(), QStringLiteral("装箱单：1000 行，共 10000 箱（1–10000）"));
}

TEST(PackingList, ReadsTheGb18030SampleAsExcelWritesIt) {
    QFile f(QStringLiteral(SAMPLES_DIR "/packing-list-gb18030.csv"));
    if (!f.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no sample packing list";
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(lk::detectCsvEncoding(bytes), lk::CsvEncoding::Gb18030);
    const PackingListResult r = PackingList::fromTable(lk::readCsvTable(bytes).table);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.list.headerRow(), 5);
    EXPECT_EQ(r.list.summary(), QStringLiteral("装箱单：4 行，共 46 箱（1–46）"));
    EXPECT_TRUE(r.list.fields().contains(QStringLiteral("毛重(KG)")));
    std::vector<int> all(46);
    for (int i = 0; i < 46; ++i) all[size_t(i)] = i + 1;
    EXPECT_EQ(r.list.cartons(), all);
}

}  // namespace

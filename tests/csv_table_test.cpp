// CSV files as Excel and LibreOffice write them: the encodings, the
// separators, the line ends and the quoting; and what is refused rather
// than read in part.

#include "csv_table.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<QStringList>;

QStringList cells(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out.append(QString::fromUtf8(t));
    return out;
}

QByteArray gb18030(const QString& text) {
    QStringEncoder toGb("GB18030");
    EXPECT_TRUE(toGb.isValid());
    return toGb.encode(text);
}

QByteArray utf16(const QString& text, bool littleEndian, bool bom) {
    QStringEncoder to(littleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
    const QByteArray mark = littleEndian ? QByteArrayLiteral("\xFF\xFE") : QByteArrayLiteral("\xFE\xFF");
    return (bom ? mark : QByteArray()) + QByteArray(to.encode(text));
}

TEST(CsvTable, SplitsCellsAndRowsAsRfc4180) {
    struct Case { const char* text; Rows rows; };
    const Case cases[] = {
        {"", {}},
        {"a,b\r\nc,d\r\n", {cells({"a", "b"}), cells({"c", "d"})}},
        {"a,b\nc,d", {cells({"a", "b"}), cells({"c", "d"})}},
        {"a\rb\r", {cells({"a"}), cells({"b"})}},
        // Empty cells and rows keep their places: row numbers stay those of the sheet.
        {",,\n\nx\n", {cells({"", "", ""}), cells({""}), cells({"x"})}},
        {"\"1,5\",\"say \"\"hi\"\"\"\n", {cells({"1,5", "say \"hi\""})}},
        {"\"two\r\nlines\",b\r\nc\r\n", {cells({"two\r\nlines", "b"}), cells({"c"})}},
        {"\"\",x", {cells({"", "x"})}},
        // Lenient: a quote inside an unquoted cell, and text after a closing quote.
        {"5\" pipe,b", {cells({"5\" pipe", "b"})}},
        {"\"a\"b,c", {cells({"ab", "c"})}},
        // A cell's own lines, even with commas and numbers, are no rows of cartons.
        {"箱号,\"毛重\n(KG)\",地址\n1,10.8,\"Rm 5, Bldg 2\nNo. 17, Road 3\"\n",
         {cells({"箱号", "毛重\n(KG)", "地址"}), cells({"1", "10.8", "Rm 5, Bldg 2\nNo. 17, Road 3"})}},
    };
    for (const Case& c : cases) {
        const lk::CsvReadResult r = lk::readCsvText(QString::fromUtf8(c.text));
        EXPECT_EQ(r.error, QString()) << c.text;
        EXPECT_EQ(r.table.rows, c.rows) << c.text;
    }
}

TEST(CsvTable, ReadsEveryEncodingExcelWrites) {
    const QString text = QStringLiteral("箱号,品名\r\n1-20,男士夹克\r\n");
    const Rows rows = {cells({"箱号", "品名"}), cells({"1-20", "男士夹克"})};
    const QByteArray utf8 = text.toUtf8();
    const QByteArray gb = gb18030(text);
    ASSERT_NE(gb, utf8);

    struct Case { const char* name; QByteArray bytes; lk::CsvEncoding encoding; };
    const Case cases[] = {
        {"UTF-8", utf8, lk::CsvEncoding::Utf8},
        {"UTF-8 with BOM", QByteArrayLiteral("\xEF\xBB\xBF") + utf8, lk::CsvEncoding::Utf8},
        {"GB18030", gb, lk::CsvEncoding::Gb18030},
        {"UTF-16LE with BOM", utf16(text, true, true), lk::CsvEncoding::Utf16LE},
        {"UTF-16BE with BOM", utf16(text, false, true), lk::CsvEncoding::Utf16BE},
        {"UTF-16LE without BOM", utf16(text, true, false), lk::CsvEncoding::Utf16LE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lk::detectCsvEncoding(c.bytes), c.encoding) << c.name;
        const lk::CsvReadResult r = lk::readCsvTable(c.bytes);
        EXPECT_EQ(r.error, QString()) << c.name;
        EXPECT_EQ(r.table.rows, rows) << c.name;
    }
    // A file cut in the middle of a UTF-8 character is no longer UTF-8.
    EXPECT_EQ(lk::detectCsvEncoding(utf8.left(utf8.indexOf(',') + 2)), lk::CsvEncoding::Gb18030);
    // Plain ASCII is both; it reads the same either way.
    EXPECT_EQ(lk::readCsvTable("CTN NO.,PO\n1,A").table.rows, (Rows{cells({"CTN NO.", "PO"}), cells({"1", "A"})}));
}

TEST(CsvTable, AGb18030RowThatIsAlsoValidUtf8IsNoRowOfAnotherEncoding) {
    // "梅" and "路" in GB18030 are the bytes of "÷" and "·" in UTF-8.
    const QString text = QStringLiteral("箱号,地址\r\n1,梅\r\n2,路\r\n");
    const lk::CsvReadResult r = lk::readCsvTable(gb18030(text));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.table.rows, lk::readCsvText(text).table.rows);
}

TEST(CsvTable, FindsTheSeparatorFromTheFirstRows) {
    struct Case { const char* name; QByteArray bytes; char separator; Rows rows; };
    const Case cases[] = {
        // Excel's "Unicode 文本": UTF-16 and tabs; a number keeps its comma.
        {"Unicode text", utf16(QStringLiteral("箱号\t毛重\t数量\r\n1-2\t10,8\t1,200\r\n"), true, true), '\t',
         {cells({"箱号", "毛重", "数量"}), cells({"1-2", "10,8", "1,200"})}},
        // Where the decimal mark is a comma, Excel parts cells by semicolons.
        {"semicolons", gb18030(QStringLiteral("箱号;毛重;颜色\r\n1;9,6;红\r\n2;10,8;蓝\r\n")), ';',
         {cells({"箱号", "毛重", "颜色"}), cells({"1", "9,6", "红"}), cells({"2", "10,8", "蓝"})}},
        // Commas part the rows; a semicolon in a cell does not.
        {"commas", "CTN NO.,SIZE,PO\n1,S;M,A\n2,L,B\n", ',',
         {cells({"CTN NO.", "SIZE", "PO"}), cells({"1", "S;M", "A"}), cells({"2", "L", "B"})}},
        {"quoted tabs", "\"a\tb\",c\n\"d\te\",f\n", ',', {cells({"a\tb", "c"}), cells({"d\te", "f"})}},
    };
    for (const Case& c : cases) {
        const lk::CsvReadResult r = lk::readCsvTable(c.bytes);
        EXPECT_EQ(r.error, QString()) << c.name;
        EXPECT_EQ(r.separator, QLatin1Char(c.separator)) << c.name;
        EXPECT_EQ(r.table.rows, c.rows) << c.name;
    }
}

// Bytes that would lose rows or print garbage if read: each is refused
// whole, naming the row, and nothing of the table is kept.
TEST(CsvTable, RefusesWhatWouldBeReadWrongNamingTheRow) {
    const QString header = QStringLiteral("箱号,品名,颜色\r\n");
    const QString rowsUtf8 = QStringLiteral("1,男士夹克,藏青\r\n2,女士风衣,米色\r\n");
    QByteArray rows20 = "CTN NO.,PO\n1,\"open quote\n";
    for (int n = 2; n <= 20; ++n) rows20 += QByteArray::number(n) + ",PO-" + QByteArray::number(n) + "\n";
    QByteArray closedLate = "CTN NO.,PO,STYLE\n1,\"PO-1,ST-1\n2,PO-2,ST-2\n3,PO-3,ST-3\"\n4,PO-4,ST-4\n";

    struct Case { const char* name; QByteArray bytes; QString error; };
    const Case cases[] = {
        {"a quote never closed", rows20, QStringLiteral("装箱单第 2 行：引号没有结束")},
        {"a quote closed rows further down", closedLate,
         QStringLiteral("装箱单第 2 行：引号到后面几行才结束，中间有像箱号行的内容（可能少了一个引号）")},
        {"GB18030 header, UTF-8 rows", gb18030(header) + rowsUtf8.toUtf8(),
         QStringLiteral("装箱单第 2 行：编码是 UTF-8，与第 1 行（GB18030）不同：请把整个文件另存为同一种编码")},
        {"UTF-8 header, GB18030 rows", header.toUtf8() + gb18030(rowsUtf8),
         QStringLiteral("装箱单第 2 行：编码是 GB18030，与第 1 行（UTF-8）不同：请把整个文件另存为同一种编码")},
        {"a workbook under a .csv name", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) + "xl/workbook.xml",
         QStringLiteral("装箱单文件不是文本（CSV）文件：可能是改了扩展名的电子表格")},
        {"UTF-16 cut off", QByteArray("\xFF\xFE\x31\x00\x2C", 5), QStringLiteral("装箱单文件不是有效的 UTF-16 文字")},
        {"bytes that are no GB18030", gb18030(QStringLiteral("箱号\n")) + QByteArray("1,\x81\x20\n"),
         QStringLiteral("装箱单第 2 行：文字不是有效的 GB18030 编码")},
    };
    for (const Case& c : cases) {
        const lk::CsvReadResult r = lk::readCsvTable(c.bytes);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_TRUE(r.table.rows.empty()) << c.name;
    }
}

TEST(CsvTable, RefusesWhatPassesItsLimitsAndSaysWhichLimit) {
    QByteArray manyRows;
    for (int i = 0; i < 100001; ++i) manyRows += "1\n";
    QByteArray wide = "箱号" + QByteArray(1000, ',') + "x\n";
    // Empty cells past the last column a list may have are of no account.
    QByteArray padded = "箱号,PO" + QByteArray(5000, ',') + "\n1,A\n";
    const QByteArray longCell = "箱号,PO\n1,\"" + QByteArray(10001, 'x') + "\"\n";
    const QByteArray longQuote = "箱号,PO\n1,\"A\n" + QByteArray(50000, 'x') + "\n1,B\n";
    lk::TableLimits fewCells;
    fewCells.cells = 5;

    struct Case { const char* name; QByteArray bytes; lk::TableLimits limits; QString error; };
    const Case cases[] = {
        {"rows", manyRows, {}, QStringLiteral("装箱单过大：超过 100000 行")},
        {"columns", wide, {}, QStringLiteral("装箱单过大：第 1 行超过 1000 列")},
        {"columns that are all empty", padded, {}, QString()},
        {"a cell", longCell, {}, QStringLiteral("装箱单过大：第 2 行有一格超过 10000 个字符")},
        {"a quote whose text runs on", longQuote, {}, QStringLiteral("装箱单第 2 行：引号没有结束")},
        {"cells", "a,b,c\nd,e,f\n", fewCells, QStringLiteral("装箱单过大：超过 5 个单元格")},
        {"the file", QByteArray(65 * 1024 * 1024, 'x'), {}, QStringLiteral("装箱单过大：文件超过 64 MB")},
    };
    for (const Case& c : cases) {
        const lk::CsvReadResult r = lk::readCsvTable(c.bytes, c.limits);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(r.table.rows.empty(), !c.error.isEmpty()) << c.name;
    }
    const lk::CsvReadResult r = lk::readCsvTable(padded);
    ASSERT_EQ(r.table.rows.size(), 2u);
    EXPECT_EQ(r.table.rows[0].size(), 1000);
    EXPECT_EQ(r.table.cell(2, 1), QStringLiteral("A"));
}

}  // namespace

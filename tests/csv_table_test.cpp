// CSV files as Excel and LibreOffice write them: the encodings, the line
// ends and the quoting.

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
        // Lenient: a quote inside an unquoted cell, text after a closing
        // quote, and a quote never closed.
        {"5\" pipe,b", {cells({"5\" pipe", "b"})}},
        {"\"a\"b,c", {cells({"ab", "c"})}},
        {"\"open,\nend", {cells({"open,\nend"})}},
    };
    for (const Case& c : cases) EXPECT_EQ(lk::parseCsvText(QString::fromUtf8(c.text)).rows, c.rows) << c.text;
}

TEST(CsvTable, ReadsUtf8WithOrWithoutBomAndOtherwiseGb18030) {
    const QString text = QStringLiteral("箱号,品名\r\n1-20,男士夹克\r\n");
    const Rows rows = {cells({"箱号", "品名"}), cells({"1-20", "男士夹克"})};
    const QByteArray utf8 = text.toUtf8();
    QStringEncoder toGb("GB18030");
    ASSERT_TRUE(toGb.isValid());
    const QByteArray gb = toGb.encode(text);
    ASSERT_NE(gb, utf8);

    struct Case { const char* name; QByteArray bytes; lk::CsvEncoding encoding; };
    const Case cases[] = {
        {"UTF-8", utf8, lk::CsvEncoding::Utf8},
        {"UTF-8 with BOM", QByteArrayLiteral("\xEF\xBB\xBF") + utf8, lk::CsvEncoding::Utf8},
        {"GB18030", gb, lk::CsvEncoding::Gb18030},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lk::detectCsvEncoding(c.bytes), c.encoding) << c.name;
        EXPECT_EQ(lk::readCsvTable(c.bytes).rows, rows) << c.name;
    }
    // A file cut in the middle of a UTF-8 character is no longer UTF-8.
    EXPECT_EQ(lk::detectCsvEncoding(utf8.left(utf8.indexOf(',') + 2)), lk::CsvEncoding::Gb18030);
    // Plain ASCII is both; it reads the same either way.
    EXPECT_EQ(lk::readCsvTable("CTN NO.,PO\n1,A").rows, (Rows{cells({"CTN NO.", "PO"}), cells({"1", "A"})}));
}

}  // namespace

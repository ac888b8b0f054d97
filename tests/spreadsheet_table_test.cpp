// Packing lists from spreadsheet files: the first visible sheet through
// LibreOffice, and the refusals when it cannot be read.

#include "child_process.h"
#include "document_fixtures.h"
#include "packing_list.h"
#include "spreadsheet_table.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using lk::PackingList;
using lk::PackingListResult;
using lk::TableFileResult;

// The ASSERTs here only return from this helper, so the calling test keeps running after a failed
// write. The executable flag adds the owner-execute bit, which the fake soffice scripts need in
// order to be run.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// Counts folders in the system temp directory that match the reader's conversion-folder pattern.
// Tests expect zero, which holds only if every read, whether it succeeds, fails or times out,
// removes the folder it made.
int leftoverConversionFolders() {
    return int(QDir(QDir::tempPath()).entryList({QStringLiteral("larkspan-sheet-*")}, QDir::Dirs).size());
}

// Each test gets its own fresh temporary directory, removed with the fixture. SetUp fails the test
// at once if that directory cannot be made.
class SpreadsheetTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // Converts a UTF-8 CSV file into `format` (xlsx, ods, xls) with
    // LibreOffice, the carton column read as text as a clerk types it.
    QString convertCsv(const QString& csv, const QString& format) {
        // LibreOffice gets a private profile, and HOME points at the test directory, so a
        // conversion neither reads nor writes the user's own profile.
        const QString profile = dir_.filePath(QStringLiteral("profile"));
        lk::ChildProcessOptions o;
        o.program = QStringLiteral("soffice");
        // UserInstallation takes a URL rather than a path, hence QUrl::fromLocalFile.
        o.arguments = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--norestore"),
                       QStringLiteral("--infilter=CSV:44,34,76,1,1/2"), QStringLiteral("--convert-to"), format,
                       QStringLiteral("--outdir"), dir_.path(), csv};
        // Only HOME and PATH are passed on. PATH is kept so that soffice can still be found.
        o.environment = {QStringLiteral("HOME=") + dir_.path(), QStringLiteral("PATH=") + qEnvironmentVariable("PATH")};
        o.timeoutMs = 120000;
        // EXPECT rather than ASSERT because this helper returns a value. A failed conversion shows
        // up later, when reading the returned path fails.
        EXPECT_TRUE(lk::runChildProcess(o).ok()) << format.toStdString();
        // LibreOffice names its output after the input's complete base name, in the output folder.
        // For example, list.csv converted to "xlsx" becomes <dir>/list.xlsx.
        return dir_.filePath(QFileInfo(csv).completeBaseName() + QLatin1Char('.') + format);
    }

    QTemporaryDir dir_;
};

// Cells as an .xlsx sheet's rows hold them.
QByteArray textCell(const char* ref, const char* text) {
    // The text goes into the XML unescaped, so callers pass only text without XML special
    // characters.
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
QByteArray numberCell(const char* ref, const char* value) {
    // With no t attribute, the cell is read as a number.
    return QByteArray("<c r=\"") + ref + "\"><v>" + value + "</v></c>";
}
// A formula with the result the file keeps for it; an error value is kept
// as Excel keeps it (t="e"), with or without its formula.
QByteArray formulaCell(const char* ref, const char* formula, const char* saved, bool error = false) {
    // Only the formula is escaped; for example, "a"+1 is written as &quot;a&quot;+1 inside <f>. An
    // empty formula leaves out <f>, which gives a bare saved value such as a lone #REF!.
    return QByteArray("<c r=\"") + ref + "\"" + (error ? " t=\"e\"" : "") + ">" +
           (*formula ? QByteArray("<f>") + QString::fromUtf8(formula).toHtmlEscaped().toUtf8() + "</f>" : QByteArray()) + "<v>" +
           saved + "</v></c>";
}
QByteArray sheetRow(int r, const QByteArray& cells) {
    return "<row r=\"" + QByteArray::number(r) + "\">" + cells + "</row>";
}

TEST_F(SpreadsheetTable, ReadsTheFirstSheetOfEverySpreadsheetKind) {
    // Every check below goes through LibreOffice, so without Calc the test is skipped rather than
    // failed.
    if (!lk::hasSpreadsheetConverter(QString())) GTEST_SKIP() << "LibreOffice Calc is not installed";
    const QString csv = path("list.csv");
    // The header sits on row 3, below a title row and a blank row. Its weight heading is quoted
    // across a line break, one article name holds a quoted comma, and the carton ranges are
    // spelled "-", "~" and "至". The total row adds no cartons: 20 + 20 + 5 + 1 = 46.
    writeFile(csv,
              "浙江嘉禾服饰有限公司,,\n"
              ",,\n"
              "CTN NO.,品名,\"毛重\n(KG)\"\n"
              "1-20,\"夹克, 男\",10.8\n"
              "21~40,风衣,8.3\n"
              "41至45,风衣,8.3\n"
              "46,风衣,5.4\n"
              "合计,,\n");
    const QStringList formats = {QStringLiteral("xlsx"), QStringLiteral("ods"), QStringLiteral("xls")};
    for (const QString& format : formats) {
        // The same CSV is converted to each format, so all three must give the same table.
        QString file = convertCsv(csv, format);
        const TableFileResult t = lk::readTableFile(file);
        ASSERT_TRUE(t.ok()) << format.toStdString() << ": " << t.error.toStdString();
        // Table rows count from 1 and columns from 0, so (1, 0) is A1, the title.
        EXPECT_EQ(t.table.cell(1, 0), QStringLiteral("浙江嘉禾服饰有限公司")) << format.toStdString();
        const PackingListResult r = PackingList::fromTable(t.table);
        ASSERT_TRUE(r.ok()) << format.toStdString() << ": " << r.error.toStdString();
        EXPECT_EQ(r.list.headerRow(), 3) << format.toStdString();
        EXPECT_EQ(r.list.summary(), QStringLiteral("装箱单：4 行，共 46 箱（1–46）")) << format.toStdString();
        // The carton column is not among the fields, and a heading keeps its line break.
        EXPECT_EQ(r.list.fields(), (QStringList{QStringLiteral("品名"), QStringLiteral("毛重\n(KG)")}));
        // Carton 7 falls in the range 1-20, and values.at(0) is that row's first field, 品名.
        EXPECT_EQ(r.list.rowOf(7)->values.at(0), QStringLiteral("夹克, 男")) << format.toStdString();
    }
    // A WPS spreadsheet (.et) is read by its content.
    const QString et = path("list.et");
    // list.xls is the one the loop above produced, so this copy depends on the loop running first.
    ASSERT_TRUE(QFile::copy(path("list.xls"), et));
    const TableFileResult t = lk::readTableFile(et);
    ASSERT_TRUE(t.ok()) << t.error.toStdString();
    EXPECT_TRUE(PackingList::fromTable(t.table).ok());
}

// What the clerk sees in the workbook is what prints, whatever it was saved
// as: the first sheet shown (a hidden one before it is passed over, and the
// one read is named), every row of a merged range with its value, a formula
// with its result now rather than the one saved, and no error value.
TEST_F(SpreadsheetTable, ReadsWhatTheClerkSees) {
    if (!lk::hasSpreadsheetConverter(QString())) GTEST_SKIP() << "LibreOffice Calc is not installed";
    // An order whose PO is merged over its three rows; carton 5 holds two
    // articles, its number merged over both rows; carton 4 is a formula
    // saved with a stale result (7); the total row's error prints nowhere.
    const XlsxSheet old{QStringLiteral("旧单"), true,
                        sheetRow(1, textCell("A1", "箱号") + textCell("B1", "PO")) +
                            sheetRow(2, numberCell("A2", "1") + textCell("B2", "OLD")),
                        {}};
    // The hidden sheet comes first and the visible order sheet second, so the reader must pass
    // over sheet one. The notes sheet after it must not be read.
    const XlsxSheet order{
        QStringLiteral("装箱单"), false,
        sheetRow(1, textCell("A1", "箱号") + textCell("B1", "PO") + textCell("C1", "品名")) +
            sheetRow(2, textCell("A2", "1-2") + textCell("B2", "PO-778") + textCell("C2", "夹克")) +
            sheetRow(3, numberCell("A3", "3") + textCell("C3", "风衣")) +
            sheetRow(4, formulaCell("A4", "3+1", "7") + textCell("C4", "风衣")) +
            sheetRow(5, numberCell("A5", "5") + textCell("B5", "PO-779") + textCell("C5", "衬衫")) +
            sheetRow(6, textCell("B6", "PO-779") + textCell("C6", "裤子")) +
            sheetRow(7, textCell("A7", "合计") + formulaCell("C7", "1/0", "#DIV/0!", true)),
        "<mergeCells count=\"2\"><mergeCell ref=\"B2:B4\"/><mergeCell ref=\"A5:A6\"/></mergeCells>"};
    const XlsxSheet notes{QStringLiteral("备注"), false, sheetRow(1, textCell("A1", "x")), {}};
    // Error values as Excel and LibreOffice show them, one carton's in the
    // carton column.
    const XlsxSheet errors{
        QStringLiteral("Sheet1"), false,
        sheetRow(1, textCell("A1", "箱号") + textCell("B1", "PO") + textCell("C1", "毛重")) +
            sheetRow(2, numberCell("A2", "1") + textCell("B2", "PO-1") + formulaCell("C2", "1/0", "#DIV/0!", true)) +
            sheetRow(3, numberCell("A3", "2") + formulaCell("B3", "", "#REF!", true) + numberCell("C3", "1")) +
            sheetRow(4, numberCell("A4", "3") + formulaCell("B4", "NOSUCH()", "0") + formulaCell("C4", "NA()", "0")) +
            sheetRow(5, formulaCell("A5", "", "#N/A", true) + textCell("B5", "x") +
                            formulaCell("C5", "\"a\"+1", "0")),
        {}};
    writeFile(path("order.xlsx"), workbookXlsx({old, order, notes}));
    writeFile(path("errors.xlsx"), workbookXlsx({errors}));
    // One profile folder is shared by both LibreOffice runs.
    const QString profile = path("profile");
    ASSERT_TRUE(QDir().mkpath(profile));
    const QStringList sources = {path("order.xlsx"), path("errors.xlsx")};
    // Converting both sources into dir_ yields order.ods/.xls and errors.ods/.xls beside the .xlsx
    // files, which the loop below opens.
    ASSERT_TRUE(convertWithLibreOffice(QStringLiteral("ods"), sources, dir_.path(), profile));
    ASSERT_TRUE(convertWithLibreOffice(QStringLiteral("xls"), sources, dir_.path(), profile));

    struct ErrorCell { int row; int column; const char* text; };
    // Positions are row from 1 and column from 0; for example, {2, 2} is C2 and {5, 0} is A5.
    const ErrorCell errorCells[] = {{2, 2, "#DIV/0!"}, {3, 1, "#REF!"}, {4, 1, "#NAME?"},
                                    {4, 2, "#N/A"},    {5, 0, "#N/A"},  {5, 2, "#VALUE!"}};
    for (const char* format : {"xlsx", "ods", "xls"}) {
        SCOPED_TRACE(format);
        const TableFileResult t = lk::readTableFile(path("order.") + QString::fromUtf8(format));
        ASSERT_TRUE(t.ok()) << t.error.toStdString();
        EXPECT_EQ(t.table.sheet, QStringLiteral("装箱单"));
        const PackingListResult r = PackingList::fromTable(t.table);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        // Carton 4 is A4's recalculated 3+1, not the saved 7, so the range ends at 5. r.ok() also
        // shows that C7's #DIV/0! in the total row is not reported.
        EXPECT_EQ(r.list.summary(), QStringLiteral("装箱单：4 行，共 5 箱（1–5），读取工作表“装箱单”"));
        // B3 and B4 are empty in the XML; they get PO-778 only through the merge B2:B4.
        for (int carton : {1, 2, 3, 4}) EXPECT_EQ(r.list.rowOf(carton)->values.at(0), QStringLiteral("PO-778")) << carton;
        EXPECT_FALSE(r.list.contains(7));
        // Carton 5 resolves to sheet row 5. Row 6 gets the same carton number only through the
        // merge A5:A6.
        EXPECT_EQ(r.list.rowOf(5)->values, (QStringList{QStringLiteral("PO-779"), QStringLiteral("衬衫")}));

        const TableFileResult e = lk::readTableFile(path("errors.") + QString::fromUtf8(format));
        ASSERT_TRUE(e.ok()) << e.error.toStdString();
        // This workbook has a single sheet and the sheet name stays empty, while the three-sheet
        // order workbook above reports it.
        EXPECT_TRUE(e.table.sheet.isEmpty());
        for (const ErrorCell& c : errorCells) {
            EXPECT_TRUE(e.table.isError(c.row, c.column)) << c.row << "," << c.column;
            // LibreOffice saves a lone #REF! and an unknown function in .xls as #N/A.
            if (QByteArray(format) != "xls" || (c.row != 3 && c.row != 4)) {
                EXPECT_EQ(e.table.cell(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;
            }
        }
        // C3 holds a plain number among the error cells and must not count as an error.
        EXPECT_FALSE(e.table.isError(3, 2));
        // Several cells hold errors, but only C2's is reported: it is the topmost. The message
        // names the row, the column letter and that column's heading.
        EXPECT_EQ(PackingList::fromTable(e.table).error,
                  QStringLiteral("装箱单第 2 行：C 列“毛重”是错误值 #DIV/0!，请先在电子表格中改正公式"));
    }
    // A list saved as CSV holds the error's text.
    writeFile(path("errors.csv"), "CTN NO.,PO\n1,PO-1\n2,#N/A\n3,Err:508\n");
    const TableFileResult csv = lk::readTableFile(path("errors.csv"));
    // Row 3 is the file's third line, since the header is row 1. Only this first error is named.
    EXPECT_EQ(PackingList::fromTable(csv.table).error,
              QStringLiteral("装箱单第 3 行：B 列“PO”是错误值 #N/A，请先在电子表格中改正公式"));
    // Err:508, the form LibreOffice shows, is also recognised as an error.
    EXPECT_TRUE(csv.table.isError(4, 1));
    // Checked after every conversion in this test, the successful ones included.
    EXPECT_EQ(leftoverConversionFolders(), 0);
}

TEST_F(SpreadsheetTable, ReadsTheSampleWorkbook) {
    if (!lk::hasSpreadsheetConverter(QString())) GTEST_SKIP() << "LibreOffice Calc is not installed";
    // SAMPLES_DIR is supplied by the build; the test is skipped when no sample is found there.
    const QString sample = QStringLiteral(SAMPLES_DIR "/packing-list.xlsx");
    if (!QFile::exists(sample)) GTEST_SKIP() << "no sample packing list";
    const TableFileResult t = lk::readTableFile(sample);
    ASSERT_TRUE(t.ok()) << t.error.toStdString();
    const PackingListResult r = PackingList::fromTable(t.table);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.list.headerRow(), 5);
    EXPECT_EQ(r.list.summary(), QStringLiteral("装箱单：4 行，共 46 箱（1–46）"));
    EXPECT_EQ(r.list.fields(),
              (QStringList{QStringLiteral("合同号"), QStringLiteral("品名"), QStringLiteral("颜色"),
                           QStringLiteral("每箱件数"), QStringLiteral("净重(KG)"), QStringLiteral("毛重(KG)"),
                           QStringLiteral("尺寸(CM)")}));
    // rowOf finds the row whose range holds carton 46; sheetRow is that row's number in the
    // workbook.
    EXPECT_EQ(r.list.rowOf(46)->sheetRow, 10);
    EXPECT_EQ(leftoverConversionFolders(), 0);
}

TEST_F(SpreadsheetTable, ReadsCsvFilesWithoutLibreOffice) {
    // The file has a UTF-8 byte order mark, CRLF line ends and an upper-case extension. The header
    // must still be matched as 箱号, and "1-3" gives 3 cartons.
    writeFile(path("list.CSV"), "\xEF\xBB\xBF箱号,PO\r\n1-3,A\r\n");
    lk::SpreadsheetReadOptions noOffice;
    // soffice points at a path that does not exist, so passing proves CSV is parsed without
    // LibreOffice.
    noOffice.soffice = path("missing/soffice");
    const TableFileResult t = lk::readTableFile(path("list.CSV"), noOffice);
    ASSERT_TRUE(t.ok()) << t.error.toStdString();
    EXPECT_EQ(PackingList::fromTable(t.table).list.cartonCount(), 3);
}

TEST_F(SpreadsheetTable, RefusesWhatItCannotRead) {
    // LibreOffice without its spreadsheet part, and one that never finishes.
    QDir().mkpath(path("writer-only"));
    // writer-only has no libsclo.so beside it and is treated as LibreOffice without Calc. stuck
    // has an empty one and is treated as having Calc, so its 60-second sleep is cut off by the 300
    // ms timeout.
    writeFile(path("writer-only/soffice"), "#!/bin/sh\nexit 0\n", true);
    QDir().mkpath(path("stuck"));
    writeFile(path("stuck/soffice"), "#!/bin/sh\nexec sleep 60\n", true);
    writeFile(path("stuck/libsclo.so"), "");
    // compound is a fixed eight-byte signature plus 512 zero bytes, with no workbook inside.
    const QByteArray compound = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(512, '\0');
    QByteArray encrypted = compound;
    // Appends each of the 16 characters followed by a zero byte. This name alone is what sets the
    // locked file's message apart from the damaged one.
    for (char c : QByteArrayLiteral("EncryptedPackage")) encrypted.append(c).append('\0');

    // list.xlsx holds a few bytes and no workbook. With the fake programs it is never parsed, and
    // with the real LibreOffice it is reported damaged.
    writeFile(path("list.xlsx"), "PK\x03\x04 not really a workbook");
    // CSV text under an .xlsx name is read as a workbook, not as CSV, and is refused as damaged.
    writeFile(path("garbage.xlsx"), "箱号,PO\n1,A\n");
    writeFile(path("garbage.xls"), compound);
    writeFile(path("locked.xlsx"), encrypted);
    writeFile(path("empty.csv"), "");
    writeFile(path("list.txt"), "箱号\n1\n");

    struct Case { const char* file; QString soffice; int timeoutMs; const char* error; };
    const Case cases[] = {
        {"list.xlsx", path("writer-only/soffice"), 60000, "无法读取电子表格：请安装 libreoffice-calc-nogui"},
        {"list.xlsx", path("missing/soffice"), 60000, "无法读取电子表格：请安装 libreoffice-calc-nogui"},
        {"list.xlsx", path("stuck/soffice"), 300, "读取电子表格超时"},
        {"garbage.xlsx", {}, 60000, "电子表格已损坏或受密码保护，无法读取"},
        {"garbage.xls", {}, 60000, "电子表格已损坏或受密码保护，无法读取"},
        {"locked.xlsx", {}, 60000, "电子表格受密码保护，无法读取"},
        {"list.xlsx", {}, 60000, "电子表格已损坏或受密码保护，无法读取"},
        {"nothing.xlsx", {}, 60000, "找不到装箱单文件"},
        {"empty.csv", {}, 60000, "装箱单文件是空文件"},
        {"list.txt", {}, 60000, "装箱单必须是 CSV、Excel（.xlsx、.xls）、ODS 或 WPS 表格（.et）文件"},
    };
    const bool haveCalc = lk::hasSpreadsheetConverter(QString());
    for (const Case& c : cases) {
        // The cases that run the real LibreOffice need its spreadsheet part.
        if (c.soffice.isEmpty() && !haveCalc && QString::fromUtf8(c.file).contains(QStringLiteral(".xls"))) continue;
        lk::SpreadsheetReadOptions options;
        options.soffice = c.soffice;
        options.timeoutMs = c.timeoutMs;
        EXPECT_EQ(lk::readTableFile(path(c.file), options).error, QString::fromUtf8(c.error)) << c.file;
    }
    // The stuck script's process group must be gone once its timeout is reported.
    EXPECT_EQ(lk::runningChildGroups(), 0);
    EXPECT_EQ(leftoverConversionFolders(), 0);
}

}  // namespace

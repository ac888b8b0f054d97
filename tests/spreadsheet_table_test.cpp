// Packing lists from spreadsheet files: the first sheet through LibreOffice,
// and the refusals when it cannot be read.

#include "child_process.h"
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

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

int leftoverConversionFolders() {
    return int(QDir(QDir::tempPath()).entryList({QStringLiteral("larkspan-sheet-*")}, QDir::Dirs).size());
}

class SpreadsheetTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // Converts a UTF-8 CSV file into `format` (xlsx, ods, xls) with
    // LibreOffice, the carton column read as text as a clerk types it.
    QString convertCsv(const QString& csv, const QString& format) {
        const QString profile = dir_.filePath(QStringLiteral("profile"));
        lk::ChildProcessOptions o;
        o.program = QStringLiteral("soffice");
        o.arguments = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--norestore"),
                       QStringLiteral("--infilter=CSV:44,34,76,1,1/2"), QStringLiteral("--convert-to"), format,
                       QStringLiteral("--outdir"), dir_.path(), csv};
        o.environment = {QStringLiteral("HOME=") + dir_.path(), QStringLiteral("PATH=") + qEnvironmentVariable("PATH")};
        o.timeoutMs = 120000;
        EXPECT_TRUE(lk::runChildProcess(o).ok()) << format.toStdString();
        return dir_.filePath(QFileInfo(csv).completeBaseName() + QLatin1Char('.') + format);
    }

    QTemporaryDir dir_;
};

TEST_F(SpreadsheetTable, ReadsTheFirstSheetOfEverySpreadsheetKind) {
    if (!lk::hasSpreadsheetConverter(QString())) GTEST_SKIP() << "LibreOffice Calc is not installed";
    const QString csv = path("list.csv");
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
        QString file = convertCsv(csv, format);
        const TableFileResult t = lk::readTableFile(file);
        ASSERT_TRUE(t.ok()) << format.toStdString() << ": " << t.error.toStdString();
        EXPECT_EQ(t.table.cell(1, 0), QStringLiteral("浙江嘉禾服饰有限公司")) << format.toStdString();
        const PackingListResult r = PackingList::fromTable(t.table);
        ASSERT_TRUE(r.ok()) << format.toStdString() << ": " << r.error.toStdString();
        EXPECT_EQ(r.list.headerRow(), 3) << format.toStdString();
        EXPECT_EQ(r.list.summary(), QStringLiteral("装箱单：4 行，共 46 箱（1–46）")) << format.toStdString();
        EXPECT_EQ(r.list.fields(), (QStringList{QStringLiteral("品名"), QStringLiteral("毛重\n(KG)")}));
        EXPECT_EQ(r.list.rowOf(7)->values.at(0), QStringLiteral("夹克, 男")) << format.toStdString();
    }
    // A WPS spreadsheet (.et) is read by its content.
    const QString et = path("list.et");
    ASSERT_TRUE(QFile::copy(path("list.xls"), et));
    const TableFileResult t = lk::readTableFile(et);
    ASSERT_TRUE(t.ok()) << t.error.toStdString();
    EXPECT_TRUE(PackingList::fromTable(t.table).ok());
}

TEST_F(SpreadsheetTable, ReadsTheSampleWorkbook) {
    if (!lk::hasSpreadsheetConverter(QString())) GTEST_SKIP() << "LibreOffice Calc is not installed";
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
    EXPECT_EQ(r.list.rowOf(46)->sheetRow, 10);
    EXPECT_EQ(leftoverConversionFolders(), 0);
}

TEST_F(SpreadsheetTable, ReadsCsvFilesWithoutLibreOffice) {
    writeFile(path("list.CSV"), "\xEF\xBB\xBF箱号,PO\r\n1-3,A\r\n");
    lk::SpreadsheetReadOptions noOffice;
    noOffice.soffice = path("missing/soffice");
    const TableFileResult t = lk::readTableFile(path("list.CSV"), noOffice);
    ASSERT_TRUE(t.ok()) << t.error.toStdString();
    EXPECT_EQ(PackingList::fromTable(t.table).list.cartonCount(), 3);
}

TEST_F(SpreadsheetTable, RefusesWhatItCannotRead) {
    // LibreOffice without its spreadsheet part, and one that never finishes.
    QDir().mkpath(path("writer-only"));
    writeFile(path("writer-only/soffice"), "#!/bin/sh\nexit 0\n", true);
    QDir().mkpath(path("stuck"));
    writeFile(path("stuck/soffice"), "#!/bin/sh\nexec sleep 60\n", true);
    writeFile(path("stuck/libsclo.so"), "");
    const QByteArray compound = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(512, '\0');
    QByteArray encrypted = compound;
    for (char c : QByteArrayLiteral("EncryptedPackage")) encrypted.append(c).append('\0');

    writeFile(path("list.xlsx"), "PK\x03\x04 not really a workbook");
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
    EXPECT_EQ(lk::runningChildGroups(), 0);
    EXPECT_EQ(leftoverConversionFolders(), 0);
}

}  // namespace

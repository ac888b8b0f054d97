// larkspan-print in TSPL: written to a .tspl file, read back by the tests'
// TSPL reader (every label's barcodes are its carton's), with the gap and
// without the printer's file memory; sent to a raw queue of a private
// scheduler, which passes it on byte for byte; refused before anything is
// written where a TSPL printer cannot print the mark.

#include "print_command_runner.h"
#include "print_command_support.h"
#include "private_cups.h"
#include "raw_printer.h"
#include "tspl_reader.h"
#include "zpl_render_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The program inherits CUPS_SERVER, which points at the private scheduler.
const bool g_cupsPrepared = (PrivateCups::prepare(), true);

const char kList[] = "箱号,PO,款号\r\n1,4500012345,ST-2024-A\r\n2,4500012345,ST-2024-A\r\n3,4500012346,ST-2024-B\r\n";

// A 100 × 150 mm blank label of three cartons: a frame, a text of the
// packing list, the number, an SSCC and a QR code.
QByteArray mark(const QByteArray& printer) {
    QByteArray m = R"({
  "larkspan": 2, "paper": "100x150mm", PRINTER
  "data": {"file": "list.csv"},
  "format": {"prefix": "C/NO. ", "digits": 1, "suffix": "", "total": true},
  "elements": [
    {"type": "box", "x": 0.03, "y": 0.02, "width": 0.94, "height": 0.96, "line": 0.8},
    {"type": "text", "text": "PO: {PO}", "x": 0.06, "y": 0.05, "size": 30, "face": "DejaVu Sans"},
    {"type": "number", "x": 0.06, "y": 0.15, "size": 40, "face": "DejaVu Sans"},
    {"type": "barcode", "symbology": "gs1-128", "data": "(00){SSCC}", "sscc": {"extension": 0, "prefix": "6901234"},
     "x": 0.06, "y": 0.3, "width": 0.88, "height": 0.2, "text": true},
    {"type": "barcode", "symbology": "qr", "data": "{款号} C/NO. {n}", "x": 0.06, "y": 0.6, "width": 0.28, "height": 0.28}
  ]
})";
    m.replace("PRINTER", printer);
    return m;
}
const char* const kSscc[] = {"00069012340000000016", "00069012340000000023", "00069012340000000030"};
const char* const kStyle[] = {"ST-2024-A", "ST-2024-A", "ST-2024-B"};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TsplPrintTest : public OnPrivateCups<::testing::Test>, protected PrintCommandWork {
protected:
    void SetUp() override {
        makeWork();
        writeFile(QStringLiteral("list.csv"), kList);
    }
    void TearDown() override { EXPECT_EQ(runner->leftInTempFolder(), QStringList()); }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(runner->workFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray tsplOf(const QStringList& options) {
        const PrintCommandResult r = runner->run(QStringList{QStringLiteral("m.larkspan")} + options +
                                                 QStringList{QStringLiteral("--output"), QStringLiteral("run.tspl")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("已打印 3 张，3 个标签，已保存为TSPL文件：") + runner->workFile(QStringLiteral("run.tspl")) + '\n');
        return readAll(runner->workFile(QStringLiteral("run.tspl")));
    }
    void expectEveryCartonsBarcodes(const QByteArray& tspl, int dotsPerMm) {
        const TsplReading read = readTspl(tspl, dotsPerMm);
        ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
        ASSERT_EQ(read.labels.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            QStringList expected{QString::fromLatin1(kSscc[k]),
                                 QStringLiteral("%1 C/NO. %2").arg(QLatin1String(kStyle[k])).arg(k + 1)};
            expected.sort();
            EXPECT_EQ(decoded(read.labels[k], runner->work()), expected) << "label " << k + 1;
        }
    }
};

TEST_F(TsplPrintTest, AFileWithTheGapAndWithoutTheFileMemory) {
    writeFile(QStringLiteral("m.larkspan"), mark(R"("printer": {"language": "tspl", "dpi": 203},)"));
    const QByteArray stored = tsplOf({});
    EXPECT_TRUE(stored.startsWith("SIZE 100 mm,150 mm\r\nGAP 3 mm,0 mm\r\n"));
    EXPECT_EQ(stored.count("DOWNLOAD \"LKDESIGN.BMP\""), 1);
    expectEveryCartonsBarcodes(stored, 8);

    const QByteArray unstored = tsplOf({QStringLiteral("--language"), QStringLiteral("tspl"), QStringLiteral("--dpi"),
                                        QStringLiteral("300"), QStringLiteral("--gap"), QStringLiteral("0"),
                                        QStringLiteral("--tspl-no-store")});
    EXPECT_TRUE(unstored.startsWith("SIZE 100 mm,150 mm\r\nGAP 0 mm,0 mm\r\n"));
    EXPECT_FALSE(unstored.contains("DOWNLOAD"));
    EXPECT_FALSE(unstored.contains("PUTBMP"));
    expectEveryCartonsBarcodes(unstored, 12);
}

// A raw queue on the private scheduler, printing to a listener on this machine.
TEST_F(TsplPrintTest, ARawQueueReceivesTheJobByteForByte) {
    if (const std::string why = queueUnavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(queueStarted());
    RawPrinter printer;
    ASSERT_TRUE(printer.listening());
    ASSERT_EQ(printer.addQueue(QStringLiteral("LarkspanTsc")), QString());
    writeFile(QStringLiteral("m.larkspan"), mark(R"("printer": {"language": "tspl", "dpi": 203},)"));
    const QStringList options{QStringLiteral("--copies"), QStringLiteral("2")};
    const QByteArray file = tsplOf(options);
    const PrintCommandResult r = runner->run(QStringList{QStringLiteral("m.larkspan")} + options +
                                             QStringList{QStringLiteral("--printer"), QStringLiteral("LarkspanTsc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("已打印 3 张，3 个标签，已发送至打印机：LarkspanTsc"))) << r.out.toStdString();
    EXPECT_EQ(printer.nextJob(), file);
    EXPECT_EQ(file.count("PRINT 1,2\r\n"), 3);
}

// Refused before anything is written: a resolution TSPL's printers are not
// sold in, a colour, a file named for another language.
TEST_F(TsplPrintTest, WhatATsplPrinterCannotPrintIsRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* what;
        QByteArray printer;
        QStringList options;
        QString message;
    } cases[] = {
        {"600 dpi", R"("printer": {"language": "tspl", "dpi": 600},)", {}, QStringLiteral("203 或 300 dpi")},
        {"no resolution", "", {QStringLiteral("--language"), QStringLiteral("tspl")}, QStringLiteral("--dpi")},
        {"a .zpl file", R"("printer": {"language": "tspl", "dpi": 203},)", {}, QStringLiteral(".tspl")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(QStringLiteral("m.larkspan"), mark(c.printer));
        const QString name = QString::fromLatin1(c.what) == QLatin1String("a .zpl file") ? QStringLiteral("run.zpl")
                                                                                           : QStringLiteral("run.tspl");
        const PrintCommandResult r = runner->run(QStringList{QStringLiteral("m.larkspan")} + c.options +
                                                 QStringList{QStringLiteral("--output"), name});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(runner->workFile(name)));
    }
}

}  // namespace

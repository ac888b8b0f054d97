// The window's print for a thermal label printer: ZPL chosen in "更多设置",
// then 打印 to a file the print dialog names or to a raw queue of a private
// CUPS scheduler. The window's ZPL is larkspan-print's for the same mark,
// byte for byte; its labels, printed by someone else's renderer, carry each
// carton's barcodes; what ZPL cannot print is refused before anything is
// written; 取消 leaves no file.

#include "busy_notice.h"
#include "job_output.h"
#include "label_paper.h"
#include "mark_file.h"
#include "more_settings_dlg.h"
#include "print_command_support.h"
#include "print_support.h"
#include "print_worker.h"
#include "private_cups.h"
#include "raw_printer.h"
#include "test_support.h"
#include "worker_thread.h"
#include "zpl_render_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// libcups reads CUPS_SERVER once, at its first call.
const bool g_cupsPrepared = (PrivateCups::prepare(), true);

// Three cartons of two orders.
const char kList[] = "箱号,PO\r\n1,4500012345\r\n2,4500012345\r\n3,4500012346\r\n";
// Each carton's SSCC (extension 0, company prefix 6901234), as a reader gives it.
const char* const kSscc[] = {"00069012340000000016", "00069012340000000023", "00069012340000000030"};
const char* const kPo[] = {"4500012345", "4500012345", "4500012346"};

// A 100 × 150 mm label on the work folder's design: the number, a text of
// the packing list, an SSCC and a QR code; `extra` adds elements (JSON).
QByteArray markOn(const QByteArray& extra = {}) {
    QByteArray mark = R"({
  "larkspan": 2, "paper": "100x150mm", "design": {"file": "design.png"},
  "data": {"file": "list.csv"},
  "format": {"prefix": "C/NO. ", "digits": 1, "suffix": "", "total": true},
  "elements": [
    {"type": "number", "x": 0.3, "y": 0.05, "size": 40, "face": "DejaVu Sans"},
    {"type": "text", "text": "PO: {PO}", "x": 0.3, "y": 0.14, "size": 30, "face": "DejaVu Sans"},
    {"type": "barcode", "symbology": "gs1-128", "data": "(00){SSCC}", "sscc": {"extension": 0, "prefix": "6901234"},
     "x": 0.06, "y": 0.3, "width": 0.88, "height": 0.22, "text": true},
    {"type": "barcode", "symbology": "qr", "data": "PO {PO} C/NO. {n}/{N}", "x": 0.06, "y": 0.6, "width": 0.3, "height": 0.2}EXTRA
  ]
})";
    mark.replace("EXTRA", extra.isEmpty() ? QByteArray() : ",\n    " + extra);
    return mark;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool cancelShown(const CLarkspanDlg& d) { return d.control(ctl::kCancelPrint)->isVisibleTo(&d); }

// The files the window's queue jobs are written into before the hand-over.
QStringList spoolFiles() {
    return QDir::temp().entryList({QStringLiteral("larkspan-job-*")}, QDir::Files | QDir::Hidden);
}

class WindowZplTest : public OnPrivateCups<MainWindowInFolderTest>, protected PrintCommandWork {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeWork());
        MainWindowInFolderTest::SetUp();
        ASSERT_TRUE(out.isValid());
        writeTestFile(runner->workFile(QStringLiteral("list.csv")), kList);
    }
    void TearDown() override {
        MainWindowInFolderTest::TearDown();
        EXPECT_EQ(runner->leftInTempFolder(), QStringList());
    }

    // Opens the mark in the window and waits for its design.
    void open(const QByteArray& mark) {
        const QString path = runner->workFile(QStringLiteral("m.larkspan"));
        writeTestFile(path, mark);
        ASSERT_TRUE(dlg->OpenMarkFile(path));
        ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0 && !dlg->m_image.isNull(); }, 60000));
        dialogs.messages.clear();
    }

    // Chooses the language and resolution entries and confirms.
    void choosePrinter(int languageEntry, int dpiEntry) {
        inMoreSettings([&](CMoreSettingsDlg& d) {
            d.setListSelection(more::kPrinterLanguage, languageEntry);
            d.setListSelection(more::kPrinterDpi, dpiEntry);
            d.button(lk::kIdOk)->click();
        });
    }

    // 打印, the print dialog answered by `choose`; waits for the window's
    // last word and returns what it said.
    QString print(const std::function<void(QPrinter&)>& choose) {
        dialogs.messages.clear();
        dialogs.printer = [choose](QPrinter& p) {
            choose(p);
            return true;
        };
        dlg->sendCommand(ctl::kPrint);
        EXPECT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }, 120000));
        settle(20);
        return dialogs.messages.empty() ? QString() : dialogs.messages.back().text;
    }

    // What larkspan-print writes for the mark with the same printer.
    QByteArray commandLineZpl(int dpi, int copies) {
        const PrintCommandResult r = runner->run(
            {QStringLiteral("m.larkspan"), QStringLiteral("--language"), QStringLiteral("zpl"), QStringLiteral("--dpi"),
             QString::number(dpi), QStringLiteral("--copies"), QString::number(copies), QStringLiteral("--output"),
             QStringLiteral("run.zpl")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return readAll(runner->workFile(QStringLiteral("run.zpl")));
    }

    QStringList outFiles() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir out;  // where the print dialog's files go
};

// "打印机语言" and "打印机分辨率" in "更多设置": what reaches the job, what
// the dialog shows again, what the saved mark keeps, and that confirming the
// dialog moves nothing on the label; ZPL without a resolution keeps the
// dialog open.
TEST_F(WindowZplTest, ThePrinterChosenInMoreSettingsReachesTheJobAndTheSavedMark) {
    ASSERT_NO_FATAL_FAILURE(open(markOn()));
    const PrintJobRecord opened = dlg->LabelJob();
    EXPECT_EQ(opened.printer, LabelPrinter{});

    struct Case {
        const char* name;
        int language, dpiEntry;
        LabelPrinter printer;
    };
    const Case cases[] = {
        {"ZPL at 203 dpi", 1, 1, {PrinterLanguage::Zpl, 203}},
        {"ZPL at 600 dpi", 1, 3, {PrinterLanguage::Zpl, 600}},
        {"the driver, its PDF's barcodes on 300 dpi", 0, 2, {PrinterLanguage::Pdf, 300}},
        {"the driver", 0, 0, {PrinterLanguage::Pdf, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choosePrinter(c.language, c.dpiEntry);
        EXPECT_EQ(dlg->LabelJob().printer, c.printer);
        // Nothing else of the label moves, the number included (its place in
        // the mark lies between two of the preview's pixels).
        EXPECT_EQ(dlg->LabelJob().elements, opened.elements);
        inMoreSettings([&](CMoreSettingsDlg& d) {
            EXPECT_EQ(d.listSelection(more::kPrinterLanguage), c.language);
            EXPECT_EQ(d.listSelection(more::kPrinterDpi), c.dpiEntry);
            d.endDialog(lk::kIdCancel);
        });
        // Kept in the mark, as the label stock is, and read back from it.
        const QString saved = out.filePath(QStringLiteral("saved.larkspan"));
        ASSERT_TRUE(dlg->SaveMarkFile(saved));
        const MarkReadResult read = readMarkFile(saved);
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.mark.printer, c.printer);
    }

    // ZPL without a resolution: the dialog says why and stays open; Cancel
    // leaves the printer as it was.
    choosePrinter(1, 2);
    dialogs.messages.clear();
    inMoreSettings([&](CMoreSettingsDlg& d) {
        d.setListSelection(more::kPrinterDpi, 0);
        d.button(lk::kIdOk)->click();
        EXPECT_FALSE(d.ended());
        d.endDialog(lk::kIdCancel);
    });
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("用 ZPL 打印需要打印机的分辨率，请选择 203、300 或 600 dpi。"));
    EXPECT_EQ(dlg->LabelJob().printer, (LabelPrinter{PrinterLanguage::Zpl, 300}));
}

// 打印 with "打印到文件": the name the print dialog proposes and the one it
// is given end in .zpl; the file is larkspan-print's ZPL of the mark, the
// design stored once and recalled on every label, each label's copies in
// its commands, and each carton's barcodes read back from the renderer's
// labels.
TEST_F(WindowZplTest, APrintToAFileWritesTheZplOfEveryCartonUnderAZplName) {
    if (const QString why = zplRendererUnavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    struct Case {
        const char* name;
        int dpiEntry, dpi, dotsPerMm;
        int copies;
        QString chosen, written;
    };
    const Case cases[] = {
        {"203 dpi, a .pdf name", 1, 203, 8, 1, QStringLiteral("labels.pdf"), QStringLiteral("labels.zpl")},
        {"300 dpi, two copies, a name with no ending", 2, 300, 12, 2, QStringLiteral("labels"),
         QStringLiteral("labels.zpl")},
        {"203 dpi, a .ZPL name", 1, 203, 8, 1, QStringLiteral("箱唛.ZPL"), QStringLiteral("箱唛.ZPL")},
    };
    ASSERT_NO_FATAL_FAILURE(open(markOn()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choosePrinter(1, c.dpiEntry);
        const QString chosen = out.filePath(c.chosen);
        const QString written = out.filePath(c.written);
        const QString said = print([&](QPrinter& p) {
            p.setOutputFileName(chosen);
            p.setCopyCount(c.copies);
        });
        ASSERT_TRUE(dialogs.proposedPdfFiles.back().endsWith(QStringLiteral(".zpl")))
            << dialogs.proposedPdfFiles.back().toStdString();
        EXPECT_EQ(said, QStringLiteral("已保存为ZPL文件：") + written);
        EXPECT_EQ(outFiles(), QStringList{c.written});

        const QByteArray zpl = readAll(written);
        const int w = 100 * c.dotsPerMm, h = 150 * c.dotsPerMm;
        EXPECT_EQ(zpl.count(QStringLiteral("^XA^PW%1^LL%2").arg(w).arg(h).toLatin1()), 3);
        EXPECT_EQ(zpl.count("~DGR:LKDESIGN.GRF"), 1);
        EXPECT_EQ(zpl.count("^XGR:LKDESIGN.GRF"), 3);
        EXPECT_EQ(zpl.count("^PQ"), c.copies > 1 ? 3 : 0);
        if (c.copies > 1) {
            EXPECT_EQ(zpl.count(QStringLiteral("^PQ%1^XZ").arg(c.copies).toLatin1()), 3);
        }
        // The window and larkspan-print share one writer.
        EXPECT_EQ(zpl, commandLineZpl(c.dpi, c.copies));

        const ZplRendering labels = renderZpl(zpl, QSize(w, h), c.dotsPerMm);
        ASSERT_TRUE(labels.error.isEmpty()) << labels.error.toStdString();
        ASSERT_EQ(labels.labels.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            QStringList expected{QString::fromLatin1(kSscc[k]),
                                 QStringLiteral("PO %1 C/NO. %2/3").arg(QLatin1String(kPo[k])).arg(k + 1)};
            expected.sort();
            EXPECT_EQ(decoded(labels.labels[k], out.path()), expected) << "label " << k + 1;
        }
        QFile::remove(written);
    }
}

// 打印 to a queue: the job reaches a raw queue's printer byte for byte as the
// file of the same print, and no spool file is left behind.
TEST_F(WindowZplTest, APrintToARawQueueSendsTheZplByteForByte) {
    if (const std::string why = queueUnavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(queueStarted());
    RawPrinter printer;
    ASSERT_TRUE(printer.listening());
    ASSERT_EQ(printer.addQueue(QStringLiteral("LarkspanZebra")), QString());

    ASSERT_NO_FATAL_FAILURE(open(markOn()));
    choosePrinter(1, 1);
    const QStringList spoolBefore = spoolFiles();
    const QString said = print([](QPrinter& p) {
        p.setPrinterName(QStringLiteral("LarkspanZebra"));
        p.setCopyCount(2);
    });
    EXPECT_EQ(said, QStringLiteral("完成文件传输至打印机"));
    const std::optional<QByteArray> job = printer.nextJob();
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(*job, commandLineZpl(203, 2));
    EXPECT_EQ(job->count("^XA^PW800^LL1200"), 3);
    EXPECT_EQ(job->count("^PQ2^XZ"), 3);
    EXPECT_EQ(spoolFiles(), spoolBefore);
}

// 打印's SSCCs come from the ledger: the first print of the order's cartons
// gives them their serials, printing them again gives the same codes, and
// the journal lists every label of both prints with its code and file.
TEST_F(WindowZplTest, TheWindowsPrintsTakeTheirSsccsFromTheLedgerAndJournalThem) {
    ASSERT_NO_FATAL_FAILURE(open(markOn()));
    choosePrinter(1, 1);
    const QString first = out.filePath(QStringLiteral("first.zpl"));
    const QString again = out.filePath(QStringLiteral("again.zpl"));
    for (const QString& file : {first, again})
        EXPECT_EQ(print([&](QPrinter& p) { p.setOutputFileName(file); }), QStringLiteral("已保存为ZPL文件：") + file);
    EXPECT_EQ(readAll(again), readAll(first));

    const QString ledger = QString::fromLocal8Bit(qgetenv("LARKSPAN_LEDGER"));
    const PrintCommandResult journal = runner->run({QStringLiteral("--journal"), QStringLiteral("--ledger"), ledger});
    ASSERT_EQ(journal.exitCode, 0) << journal.err.toStdString();
    // CSV rows end in CR LF.
    const QStringList rows = journal.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 7) << journal.out.toStdString();
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(rows[k + 1].toStdString());
        const QStringList cells = rows[k + 1].split(QLatin1Char(','));
        ASSERT_EQ(cells.size(), 9);
        EXPECT_EQ(cells[4], QString::number(k % 3 + 1));                 // carton
        EXPECT_EQ(cells[5], QString::fromLatin1(kSscc[k % 3]).mid(2));   // its SSCC, each print alike
        EXPECT_EQ(cells[6], k < 3 ? first : again);                        // target
        EXPECT_EQ(cells[8], QStringLiteral("written"));
    }
}

// A queue holds the mark's paper in whole points, and a print dialog may
// offer its locale's paper: the label is the mark's paper to the dot,
// whatever the page; without one, the page.
TEST(ZplLabelSize, TheLabelIsTheMarksPaperWhateverThePage) {
    struct Case {
        const char* name;
        QString markPaper;  // empty: none
        QSize pagePoints;
        QPageLayout::Orientation orientation;
        QSizeF labelMm;
    };
    const Case cases[] = {
        {"100 x 150 mm held as 283 x 425 pt", QStringLiteral("100x150mm"), {283, 425}, QPageLayout::Portrait, {100, 150}},
        {"150 x 100 mm held turned", QStringLiteral("150x100mm"), {283, 425}, QPageLayout::Landscape, {150, 100}},
        {"4 x 6 in page for a 100 x 150 mm mark", QStringLiteral("100x150mm"), {288, 432}, QPageLayout::Portrait,
         {100, 150}},
        {"US Letter page for a 100 x 150 mm mark", QStringLiteral("100x150mm"), {612, 792}, QPageLayout::Portrait,
         {100, 150}},
        {"no paper in the mark", QString(), {283, 425}, QPageLayout::Portrait, {99.84, 149.93}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintJobRecord job;
        if (!c.markPaper.isEmpty()) job.paper = paperFromText(c.markPaper);
        const SheetPaper paper{QPageLayout(QPageSize(c.pagePoints, QPageSize::Point), c.orientation, QMarginsF()), 203};
        const QSizeF label = zplLabelMm(paper, job);
        EXPECT_NEAR(label.width(), c.labelMm.width(), 0.01);
        EXPECT_NEAR(label.height(), c.labelMm.height(), 0.01);
    }
}

// What a label printer cannot print is refused when 打印 is clicked, naming
// the element: no print dialog, no file, no job.
TEST_F(WindowZplTest, WhatZplCannotPrintIsRefusedBeforeTheDialog) {
    struct Case {
        const char* name;
        QByteArray extra;
        bool twoPerSheet;
        QString message;
    };
    const Case cases[] = {
        {"a red text",
         R"({"type": "text", "text": "MADE IN CHINA", "x": 0.5, "y": 0.85, "size": 30, "color": "#c80000"})", false,
         QStringLiteral("第 2 个文字（“MADE IN CHINA”）的颜色 #C80000 无法用 ZPL 打印：标签打印机只印黑色，请改为黑色（或白色）")},
        {"a grey fill",
         R"({"type": "box", "x": 0.5, "y": 0.85, "width": 0.3, "height": 0.1, "fill": "#808080"})", false,
         QStringLiteral("第 1 个方框的填充颜色 #808080 无法用 ZPL 打印：标签打印机只印黑色，请改为黑色（或白色）")},
        {"two labels a sheet", {}, true,
         QStringLiteral("标签打印机每张只印一个标签，每版标签数为 2 时无法用 ZPL 打印：请把打印机语言改为系统驱动，或每版标签数改为 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(open(markOn(c.extra)));
        choosePrinter(1, 1);
        if (c.twoPerSheet) dlg->button(ctl::kTwoPerSheet)->click();
        const int dialogsBefore = dialogs.printDialogs;
        dialogs.printer = [&](QPrinter& p) {
            p.setOutputFileName(out.filePath(QStringLiteral("labels.zpl")));
            return true;
        };
        dialogs.messages.clear();
        dlg->sendCommand(ctl::kPrint);
        settle(50);
        ASSERT_TRUE(waitFor([] { return lk::runningWorkers() == 0; }));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.printDialogs, dialogsBefore);
        EXPECT_EQ(outFiles(), QStringList{});
        EXPECT_TRUE(dlg->isControlEnabled(ctl::kPrint));
    }
}

// 取消 between two labels of a print to a ZPL file: nothing is left in the
// folder, neither the file nor its hidden one, and the next print is whole.
TEST_F(WindowZplTest, ACancelledPrintToAZplFileLeavesNoFile) {
    ASSERT_NO_FATAL_FAILURE(open(markOn()));
    choosePrinter(1, 1);
    const QString zplFile = out.filePath(QStringLiteral("labels.zpl"));
    dialogs.messages.clear();
    dialogs.printer = [&](QPrinter& p) {
        p.setOutputFileName(out.filePath(QStringLiteral("labels.pdf")));
        return true;
    };
    {
        HeldPrint held(PrintHoldPoint::BetweenSheets, 2);
        dlg->sendCommand(ctl::kPrint);
        ASSERT_TRUE(held.reached());
        ASSERT_TRUE(waitFor([&] { return cancelShown(*dlg); }, 5000)) << "取消 did not show";
        EXPECT_EQ(dlg->m_printNotice.text, QStringLiteral("正在打印：第 2/3 张"));
        dlg->sendCommand(ctl::kCancelPrint);
        held.release();
        ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }, 60000));
        settle(50);
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("已取消打印，没有发送任何内容"));
    EXPECT_EQ(outFiles(), QStringList{});
    EXPECT_FALSE(cancelShown(*dlg));
    EXPECT_FALSE(dlg->timerRunning(kBusyTimerId));

    EXPECT_EQ(print([&](QPrinter& p) { p.setOutputFileName(zplFile); }), QStringLiteral("已保存为ZPL文件：") + zplFile);
    EXPECT_EQ(readAll(zplFile).count("^XA^PW800^LL1200"), 3);
}

}  // namespace

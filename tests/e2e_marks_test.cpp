// A clerk's shipping mark in the real program under Xvfb: a mark file with
// two text elements and a packing list is opened with Ctrl+O, one text is
// dragged, preview mode is stepped to the first carton of the list's second
// row, and the run is printed through the print dialog's PDF file entry.
// Every page carries its own carton number and its row's fields. A mark
// with an SSCC label shows its GS1-128 symbol in the preview, read back for
// the carton shown and the one preview mode steps to. A clerk's day with a
// 120-carton list: the list prints whole without touching the range (120
// pages on the cups-pdf queue), preview mode jumps to carton 81, and a
// reprint of 17 and 45 goes into the PDF file named after them.

#include "larkspan_dlg.h"
#include "mark_file.h"
#include "mark_fixtures.h"
#include "print_command_support.h"
#include "print_support.h"
#include "private_cups.h"
#include "sscc.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// libcups in the program reads CUPS_SERVER from the environment it inherits;
// the tests that print to a file name a print system that does not exist.
const bool g_cupsPrepared = [] {
    PrivateCups::prepare();
    return true;
}();

TEST(MarkEndToEnd, OpenDragStepAndPrintACartonsOwnFields) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    // The design embedded in the mark, and a packing list of two rows.
    const QString jpeg = run.filePath(QStringLiteral("design.jpg"));
    ASSERT_TRUE(markedPicture(1241, 1754).save(jpeg));
    QFile design(jpeg);
    ASSERT_TRUE(design.open(QIODevice::ReadOnly));
    writeTestFile(run.filePath(QStringLiteral("list.csv")), "箱号,PO,款号\n1-3,PO-A,ST-1\n4-6,PO-B,ST-2\n");
    Mark mark;
    mark.designJpeg = design.readAll();
    mark.from = 1;
    mark.to = 6;
    mark.dataFile = run.filePath(QStringLiteral("list.csv"));
    mark.elements.emplace_back(markNumber(0.1, 0.1, 40, QStringLiteral("DejaVu Sans")));
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    mark.elements.emplace_back(markText(QStringLiteral("PO: {PO}"), 0.1, 0.6, 30, QStringLiteral("DejaVu Sans")));
    mark.elements.emplace_back(markText(QStringLiteral("STYLE {款号}"), 0.1, 0.8, 30, QStringLiteral("DejaVu Sans")));
    const QString markFile = run.filePath(QStringLiteral("ACME.larkspan"));
    ASSERT_EQ(writeMarkFile(markFile, mark), QString());

    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("CUPS_SERVER"), run.filePath(QStringLiteral("no-print-system.sock")));
    const QString id = startAndOpenMark(x, run, markFile, env);
    ASSERT_FALSE(id.isEmpty());

    // The first text (at 0.1, 0.6 of the preview) dragged right and up.
    const QPoint from(47 + 5, 399 + 8);
    const QPoint to(47 + 155, 399 - 92);
    x.drag(id, from, to);
    QThread::msleep(500);
    const QImage dragged = x.screenshot(id);
    EXPECT_FALSE(inkBounds(dragged, QRect(195, 300, 120, 30), isDark).isEmpty()) << "the text did not move";
    EXPECT_TRUE(inkBounds(dragged, QRect(47, 399, 100, 25), isDark).isEmpty()) << "the text stayed";

    // Preview mode, three steps on: carton 4, the first of the second row.
    const QPoint preview = XvfbSession::controlCentre(ctl::kPreview);
    const QPoint next = XvfbSession::controlCentre(ctl::kNextPage);
    x.click(id, preview.x(), preview.y());
    QThread::msleep(300);
    for (int i = 0; i < 3; ++i) {
        x.click(id, next.x(), next.y());
        QThread::msleep(250);
    }
    QThread::msleep(300);
    x.screenshot(id).save(QStringLiteral(SCREENSHOT_DIR "/mark-preview-carton-4.png"));
    x.click(id, preview.x(), preview.y());
    QThread::msleep(300);

    // Print: with no print system, the dialog's PDF file entry, proposed
    // beside the mark; the drag changed the mark since it was opened, so the
    // proposal does not carry the mark's name until it is saved again.
    ASSERT_TRUE(x.printWithDialogAsProposed(id));

    const QString pdf = run.filePath(QStringLiteral("唛头_1-6.pdf"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(pdf); }, 20000)) << QDir(run.path()).entryList().join(u' ').toStdString();
    const QStringList pages = pdfTexts(pdf);
    ASSERT_EQ(pages.size(), 6);
    for (int n = 1; n <= 6; ++n) {
        const QString& page = pages[n - 1];
        SCOPED_TRACE(page.toStdString());
        EXPECT_TRUE(page.contains(QStringLiteral("C/NO. %1/6").arg(n)));
        EXPECT_TRUE(page.contains(n <= 3 ? QStringLiteral("PO: PO-A") : QStringLiteral("PO: PO-B")));
        EXPECT_TRUE(page.contains(n <= 3 ? QStringLiteral("STYLE ST-1") : QStringLiteral("STYLE ST-2")));
    }
    // The dragged text printed where it was dropped, relative to the label:
    // the saved mark is not changed by the drag.
    const MarkReadResult reread = readMarkFile(markFile);
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(elementsOf<TextElement>(reread.mark.elements)[0]->xRatio, 0.1);
}

TEST(MarkEndToEnd, AnSsccLabelShowsTheShownCartonsSymbolInThePreview) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    // A logistic label's design: a frame and three sections.
    QImage picture = markedPicture(1241, 1754);
    {
        QPainter p(&picture);
        p.setPen(QPen(Qt::black, 8));
        p.drawRect(QRect(20, 20, 1201, 1714));
        p.drawLine(20, 560, 1221, 560);
        p.drawLine(20, 1160, 1221, 1160);
    }
    const QString jpeg = run.filePath(QStringLiteral("design.jpg"));
    ASSERT_TRUE(picture.save(jpeg));
    QFile design(jpeg);
    ASSERT_TRUE(design.open(QIODevice::ReadOnly));
    writeTestFile(run.filePath(QStringLiteral("list.csv")), "箱号,PO,款号\n1-3,PO-A,ST-1\n4-6,PO-B,ST-2\n");
    const QString face = QStringLiteral("DejaVu Sans");
    Mark mark;
    mark.designJpeg = design.readAll();
    mark.from = 1;
    mark.to = 6;
    mark.dataFile = run.filePath(QStringLiteral("list.csv"));
    mark.elements.emplace_back(markNumber(0.55, 0.4, 40, face));
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    mark.elements.emplace_back(markText(QStringLiteral("FROM: VELMORA TRADING, NINGBO"), 0.17, 0.05, 22, face));
    mark.elements.emplace_back(markText(QStringLiteral("TO: ACME RETAIL, ROTTERDAM"), 0.17, 0.11, 22, face));
    mark.elements.emplace_back(markText(QStringLiteral("PO: {PO}"), 0.06, 0.4, 30, face));
    mark.elements.emplace_back(markText(QStringLiteral("STYLE {款号}"), 0.06, 0.5, 30, face));
    mark.elements.emplace_back(markText(QStringLiteral("SSCC"), 0.06, 0.685, 22, face));
    const lk::SsccDefinition acme{0, QStringLiteral("6901234")};
    BarcodeElement sscc;
    sscc.symbology = BarcodeSymbology::Gs1_128;
    sscc.data = QStringLiteral("(00){SSCC}");
    sscc.sscc = acme;
    sscc.xRatio = 0.06;
    sscc.yRatio = 0.73;
    sscc.widthRatio = 0.88;
    sscc.heightRatio = 0.22;
    sscc.humanReadable = true;
    mark.elements.emplace_back(sscc);
    const QString markFile = run.filePath(QStringLiteral("SSCC.larkspan"));
    ASSERT_EQ(writeMarkFile(markFile, mark), QString());

    const QString id = startAndOpenMark(x, run, markFile, x.environment());
    ASSERT_FALSE(id.isEmpty());

    // The symbol's box in the preview, as the mark places it.
    const QRect box(qRound(0.06 * 470) - 4, qRound(0.73 * 665) - 4, qRound(0.88 * 470) + 8, qRound(0.22 * 665) + 8);
    const QImage shown = x.screenshot(id);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(shown.save(QStringLiteral(SCREENSHOT_DIR "/mark-sscc-label.png")));
    EXPECT_EQ(decodedSymbols(shown.copy(box)), QStringList{QStringLiteral("00") + lk::makeSscc(acme, 1).code});

    // Preview mode, one step on: carton 2's SSCC.
    const QPoint preview = XvfbSession::controlCentre(ctl::kPreview);
    const QPoint next = XvfbSession::controlCentre(ctl::kNextPage);
    x.click(id, preview.x(), preview.y());
    QThread::msleep(300);
    x.click(id, next.x(), next.y());
    QThread::msleep(500);
    EXPECT_EQ(decodedSymbols(x.screenshot(id).copy(box)), QStringList{QStringLiteral("00") + lk::makeSscc(acme, 2).code});
}

// The mark of a PO with 120 cartons: its design, the number, the PO from the
// list and a Code 128 of the carton number (read back from the preview); the
// range is the start range, so the list prints whole. A reprint list, when
// given, is kept in the mark.
QString writeHamburgMark(const QTemporaryDir& run, const std::vector<int>& reprint = {}) {
    const QString jpeg = run.filePath(QStringLiteral("design.jpg"));
    if (!QFile::exists(jpeg)) {
        EXPECT_TRUE(markedPicture(1241, 1754).save(jpeg));
    }
    QFile design(jpeg);
    EXPECT_TRUE(design.open(QIODevice::ReadOnly));
    writeTestFile(run.filePath(QStringLiteral("list.csv")), "箱号,PO\n1-60,4500098765\n61-120,4500098766\n");
    const QString face = QStringLiteral("DejaVu Sans");
    Mark mark;
    mark.designJpeg = design.readAll();
    mark.dataFile = run.filePath(QStringLiteral("list.csv"));
    mark.elements.emplace_back(markNumber(0.1, 0.1, 40, face));
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    mark.elements.emplace_back(markText(QStringLiteral("PO: {PO}"), 0.1, 0.4, 30, face));
    BarcodeElement carton;
    carton.data = QStringLiteral("{n}");
    carton.xRatio = 0.1;
    carton.yRatio = 0.7;
    carton.widthRatio = 0.5;
    carton.heightRatio = 0.15;
    mark.elements.emplace_back(carton);
    mark.reprint = reprint;
    const QString file = run.filePath(QStringLiteral("HAMBURG_PO4500098765.larkspan"));
    EXPECT_EQ(writeMarkFile(file, mark), QString());
    return file;
}

// The barcode's box in the preview, with a margin.
QRect cartonSymbolBox() { return QRect(qRound(0.1 * 470) - 4, qRound(0.7 * 665) - 4, qRound(0.5 * 470) + 8, qRound(0.15 * 665) + 8); }

TEST(MarkEndToEnd, A120CartonListPrintsWholeAndPreviewJumpsToCarton81) {
    const QString reason = PrivateCups::unavailableReason();
    if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
    ASSERT_TRUE(PrivateCups::start()) << PrivateCups::error().toStdString();
    struct StopCups {
        ~StopCups() { PrivateCups::stop(); }
    } stopCups;

    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    const QString id = startAndOpenMark(x, run, writeHamburgMark(run), x.environment());
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(decodedSymbols(x.screenshot(id).copy(cartonSymbolBox())), QStringList{QStringLiteral("1")});

    // Preview mode: 81 typed into the carton field and Return.
    const QPoint preview = XvfbSession::controlCentre(ctl::kPreview);
    x.click(id, preview.x(), preview.y());
    QThread::msleep(300);
    const QPoint field = XvfbSession::controlCentre(ctl::kJumpToCarton);
    x.click(id, field.x(), field.y());
    QThread::msleep(200);
    x.type(id, QStringLiteral("81"));
    x.key(id, QStringLiteral("Return"));
    QThread::msleep(500);
    EXPECT_TRUE(x.findShownWindow(QStringLiteral("larkspan"), 1000).isEmpty()) << "a message or question appeared";
    const QImage jumped = x.screenshot(id);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    jumped.save(QStringLiteral(SCREENSHOT_DIR "/preview-carton-81.png"));
    EXPECT_EQ(decodedSymbols(jumped.copy(cartonSymbolBox())), QStringList{QStringLiteral("81")});
    // 下一页 goes on from there.
    const QPoint next = XvfbSession::controlCentre(ctl::kNextPage);
    x.click(id, next.x(), next.y());
    QThread::msleep(500);
    EXPECT_EQ(decodedSymbols(x.screenshot(id).copy(cartonSymbolBox())), QStringList{QStringLiteral("82")});
    x.click(id, preview.x(), preview.y());
    QThread::msleep(300);
    x.screenshot(id).save(QStringLiteral(SCREENSHOT_DIR "/print-status-120.png"));

    // 打印 with the range untouched: Return prints on the queue, 120 pages.
    const QDateTime since = QDateTime::currentDateTime().addMSecs(-1000);
    ASSERT_TRUE(x.printWithDialogAsProposed(id, 120000));
    ASSERT_TRUE(PrivateCups::waitUntilIdle(300000));
    const QStringList files = PrivateCups::outputFiles(since);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(pdfPages(files[0], 6).size(), 120u);
    QFile::remove(files[0]);
}

// A reprint of 17 and 45 kept in the mark: the print dialog's PDF file entry
// proposes "HAMBURG_PO4500098765_补打_17_45.pdf" beside the mark, and the
// file holds those two cartons.
TEST(MarkEndToEnd, AReprintOf17And45IsProposedUnderTheirNumbersAndPrintsTwoPages) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("CUPS_SERVER"), run.filePath(QStringLiteral("no-print-system.sock")));
    const QString id = startAndOpenMark(x, run, writeHamburgMark(run, {17, 45}), env);
    ASSERT_FALSE(id.isEmpty());

    ASSERT_TRUE(x.printWithDialogAsProposed(id));

    const QString pdf = run.filePath(QStringLiteral("HAMBURG_PO4500098765_补打_17_45.pdf"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(pdf); }, 20000)) << QDir(run.path()).entryList().join(u' ').toStdString();
    const QStringList pages = pdfTexts(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("C/NO. 17/120"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("C/NO. 45/120"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("PO: 4500098765"))) << pages[1].toStdString();
}

}  // namespace

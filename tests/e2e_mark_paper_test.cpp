// A roll label of 100 x 150 mm in the real program under Xvfb, printed
// through Qt's real print dialog accepted as it opens: into the dialog's PDF
// file, to a cups-pdf queue and, in ZPL, to a label printer's raw queue.
// What comes out is on the mark's paper every time (the dialog's locale
// would offer US Letter or A4), 整页预览 opens on a mark with every kind of
// element and each barcode's text without ending the program, and the
// printer a mark was printed on is proposed again from its file. A program
// that dies of a fault at any point, quitting included, fails the test (the
// session checks).

#include "larkspan_dlg.h"
#include "mark_file.h"
#include "mark_fixtures.h"
#include "print_support.h"
#include "private_cups.h"
#include "raw_printer.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// libcups in the program reads CUPS_SERVER from the environment it inherits.
const bool g_cupsPrepared = [] {
    PrivateCups::prepare();
    return true;
}();

// 100 x 150 mm at 72 points an inch, as a PDF page's size rounds.
const QSize kRollPoints(283, 425);

// The roll mark with its design embedded beside the test.
Mark rollMark(const QTemporaryDir& run) {
    const QString jpeg = run.filePath(QStringLiteral("design.jpg"));
    markedPicture(827, 1240).save(jpeg);
    QFile design(jpeg);
    design.open(QIODevice::ReadOnly);
    return everyKindRollMark(design.readAll());
}

// The size of each page of a PDF file in points.
std::vector<QSize> pageSizes(const QString& pdf) {
    std::vector<QSize> sizes;
    for (const QImage& page : pdfPages(pdf, 72)) sizes.push_back(page.size());
    return sizes;
}

// Every page within a point of the size.
::testing::AssertionResult allPagesAre(const std::vector<QSize>& pages, QSize points) {
    if (pages.empty()) return ::testing::AssertionFailure() << "no page";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (std::abs(pages[i].width() - points.width()) > 1 || std::abs(pages[i].height() - points.height()) > 1)
            return ::testing::AssertionFailure() << "page " << i + 1 << " is " << pages[i].width() << " x "
                                                 << pages[i].height() << " pt";
    }
    return ::testing::AssertionSuccess();
}

// Clicks 打印, accepts the real print dialog as it opens, and returns the
// text of the message that ends the print (closed with Return).
QString printAsProposed(const XvfbSession& x, const QString& id) {
    if (!x.printWithDialogAsProposed(id)) return QStringLiteral("(no print dialog or no end message)");
    return QStringLiteral("done");
}

// Quits the program through its window: the mark changed by the print (it
// keeps its printer) is saved into its own file, then the program ends.
void quitSavingTheMark(XvfbSession& x, QProcess& program, const QString& id) {
    x.key(id, QStringLiteral("Escape"));
    const QString question = x.findShownWindow(QStringLiteral("larkspan"));
    ASSERT_FALSE(question.isEmpty()) << "no question on quitting";
    QThread::msleep(300);
    x.key(question, QStringLiteral("Return"));  // 保存, the default
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// Opens 整页预览, keeps a screenshot of it, and closes it: the program
// still runs.
void openAndCloseSheetPreview(XvfbSession& x, const QString& id, const QString& screenshot) {
    const QPoint sheets = XvfbSession::controlCentre(ctl::kSheetPreview);
    x.click(id, sheets.x(), sheets.y());
    const QString preview = x.findWindow(QStringLiteral("整页预览"), 20000);
    ASSERT_FALSE(preview.isEmpty()) << "整页预览 did not open";
    QThread::msleep(1500);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    x.screenshot(preview).save(QStringLiteral(SCREENSHOT_DIR "/") + screenshot);
    x.key(preview, QStringLiteral("Escape"));
    QThread::msleep(500);
    ASSERT_EQ(x.lastStarted()->state(), QProcess::Running) << "the program ended in 整页预览";
}

// Starts the program in a desktop whose language's paper is US Letter and
// opens the mark; the main window, else empty.
QString openInALetterLocale(XvfbSession& x, const QTemporaryDir& run, const QString& markFile,
                            QProcessEnvironment env) {
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    return startAndOpenMark(x, run, markFile, env);
}

QJsonObject markPrinter(const QString& markFile) {
    QFile f(markFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("printer")).toObject();
}

TEST(MarkPaperEndToEnd, ARollMarkPrintsOnItsPaperIntoThePdfFileAndTheSheetPreviewOpens) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    const QString markFile = run.filePath(QStringLiteral("ROLL.larkspan"));
    ASSERT_EQ(writeMarkFile(markFile, rollMark(run)), QString());

    // No print system: the dialog offers its PDF file entry.
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("CUPS_SERVER"), run.filePath(QStringLiteral("no-print-system.sock")));
    const QString id = openInALetterLocale(x, run, markFile, env);
    ASSERT_FALSE(id.isEmpty());
    QProcess* program = x.lastStarted();

    // 整页预览 draws every element, each barcode's text too, and closes; in
    // preview mode too, on the sheet of the carton shown.
    ASSERT_NO_FATAL_FAILURE(openAndCloseSheetPreview(x, id, QStringLiteral("sheet-preview-every-element.png")));
    const QPoint previewMode = XvfbSession::controlCentre(ctl::kPreview);
    const QPoint next = XvfbSession::controlCentre(ctl::kNextPage);
    x.click(id, previewMode.x(), previewMode.y());
    QThread::msleep(300);
    x.click(id, next.x(), next.y());
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(openAndCloseSheetPreview(x, id, QStringLiteral("sheet-preview-in-preview-mode.png")));
    x.click(id, previewMode.x(), previewMode.y());
    QThread::msleep(300);

    EXPECT_EQ(printAsProposed(x, id), QStringLiteral("done"));
    const QString pdf = run.filePath(QStringLiteral("ROLL_1-3.pdf"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(pdf); }, 20000)) << QDir(run.path()).entryList().join(u' ').toStdString();
    const std::vector<QSize> pages = pageSizes(pdf);
    EXPECT_EQ(pages.size(), 3u);
    EXPECT_TRUE(allPagesAre(pages, kRollPoints));

    quitSavingTheMark(x, *program, id);
    // The mark keeps that it went to a file.
    EXPECT_EQ(markPrinter(markFile).value(QStringLiteral("file")).toBool(), true);
}

using MarkPaperOnQueues = OnPrivateCups<::testing::Test>;

TEST_F(MarkPaperOnQueues, ARollMarkPrintsOnItsPaperOnACupsPdfQueueAndInZplOnARawQueue) {
    if (const std::string why = queueUnavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(queueStarted());
    RawPrinter zebra;
    ASSERT_TRUE(zebra.listening());
    ASSERT_EQ(zebra.addQueue(QStringLiteral("LarkspanZebra")), QString());

    QTemporaryDir run;
    // Through the driver, to the default queue (cups-pdf).
    const QString driverMark = run.filePath(QStringLiteral("DRIVER.larkspan"));
    ASSERT_EQ(writeMarkFile(driverMark, rollMark(run)), QString());
    // In ZPL at 203 dpi, to the label printer the mark was printed on last.
    Mark zpl = rollMark(run);
    zpl.elements.resize(3);  // the number, a text and the SSCC: black, as a label printer prints
    zpl.printer.language = PrinterLanguage::Zpl;
    zpl.printer.dpi = 203;
    zpl.lastPrinter.queue = QStringLiteral("LarkspanZebra");
    const QString zplMark = run.filePath(QStringLiteral("ZEBRA.larkspan"));
    ASSERT_EQ(writeMarkFile(zplMark, zpl), QString());

    {
        XvfbSession x;
        ASSERT_TRUE(x.ok());
        const QString id = openInALetterLocale(x, run, driverMark, x.environment());
        ASSERT_FALSE(id.isEmpty());
        // With a print system, 整页预览 pages on the default queue's paper.
        ASSERT_NO_FATAL_FAILURE(openAndCloseSheetPreview(x, id, QStringLiteral("sheet-preview-on-a-queue.png")));
        const QDateTime since = QDateTime::currentDateTime().addSecs(-1);
        EXPECT_EQ(printAsProposed(x, id), QStringLiteral("done"));
        ASSERT_TRUE(PrivateCups::waitUntilIdle());
        QStringList files;
        ASSERT_TRUE(waitFor([&] { return !(files = PrivateCups::outputFiles(since)).isEmpty(); }, 30000));
        const std::vector<QSize> pages = pageSizes(files.last());
        EXPECT_EQ(pages.size(), 3u);
        EXPECT_TRUE(allPagesAre(pages, kRollPoints));
        quitSavingTheMark(x, *x.lastStarted(), id);
        EXPECT_EQ(markPrinter(driverMark).value(QStringLiteral("queue")).toString(), PrivateCups::pdfPrinter());
    }
    {
        XvfbSession x;
        ASSERT_TRUE(x.ok());
        const QString id = openInALetterLocale(x, run, zplMark, x.environment());
        ASSERT_FALSE(id.isEmpty());
        // The dialog proposes the label printer, not the default queue.
        EXPECT_EQ(printAsProposed(x, id), QStringLiteral("done"));
        const std::optional<QByteArray> job = zebra.nextJob();
        ASSERT_TRUE(job.has_value()) << "nothing reached the label printer";
        EXPECT_EQ(job->count("^XA^PW800^LL1200"), 3) << job->left(200).toStdString();
        // The program ends without a question: the mark is as it was saved.
        x.key(id, QStringLiteral("Escape"));
        const QString question = x.findShownWindow(QStringLiteral("larkspan"));
        ASSERT_FALSE(question.isEmpty());
        QThread::msleep(300);
        x.key(question, QStringLiteral("y"));
        ASSERT_TRUE(x.lastStarted()->waitForFinished(30000));
        EXPECT_EQ(x.lastStarted()->exitStatus(), QProcess::NormalExit);
    }
}

}  // namespace

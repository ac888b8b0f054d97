// Printing through a real CUPS queue: a private scheduler with a cups-pdf
// printer as the default, the print dialog answered through the dialog
// layer, and the PDF that cups-pdf writes read back with poppler.

#include "import_request.h"
#include "print_job.h"
#include "print_support.h"
#include "print_worker.h"
#include "private_cups.h"
#include "settings.h"
#include "test_support.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

// libcups reads CUPS_SERVER once per thread, at its first call.
const bool g_cupsPrepared = [] {
    PrivateCups::prepare();
    return true;
}();

constexpr double kDpi = 100;

bool cancelShown(const CLarkspanDlg& d) { return d.control(ctl::kCancelPrint)->isVisibleTo(&d); }

// The files the window's printer jobs are drawn into before the hand-over.
QStringList spoolFiles() {
    return QDir::temp().entryList({QStringLiteral("larkspan-job-*.pdf")}, QDir::Files | QDir::Hidden);
}

class CupsPrintTest : public OnPrivateCups<MainWindowTest> {
protected:
    void SetUp() override {
        if (const std::string reason = queueUnavailable(); !reason.empty()) GTEST_SKIP() << reason;
        ASSERT_TRUE(queueStarted());
        MainWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("temp.jpg"));
        ASSERT_TRUE(markedPicture(1241, 1754).save(path, "PNG"));
        ImportRequest.pagePicturePath = path;
        ASSERT_TRUE(dlg->m_image.load(path));
        select(1004, QStringLiteral("DejaVu Sans"));
        dlg->Number()->fontColor = lk::rgbRef(230, 0, 0);
    }
    void TearDown() override {
        waitFor([] { return lk::runningWorkers() == 0; });
        MainWindowTest::TearDown();
    }

    void select(int id, const QString& text) {
        for (int i = 0; i < dlg->listCount(id); ++i)
            if (dlg->listEntry(id, i) == text) return dlg->setListSelection(id, i);
        FAIL() << "no entry " << text.toStdString();
    }

    // Prints from the button with the dialog answered by `choose`; returns
    // the job's settings and the messages the user saw.
    PrintJobRecord print(int first, int last, int per, int direction, const std::function<void(QPrinter&)>& choose,
                         std::vector<QString>* shown) {
        select(1006, QString::number(first));
        select(1014, QString::number(last));
        select(1020, direction == 1 ? QStringLiteral("文字横排") : QStringLiteral("文字竖排"));
        dlg->button(per == 2 ? 1017 : 1016)->click();
        dialogs.messages.clear();
        dialogs.printer = [choose](QPrinter& p) {
            choose(p);
            return true;
        };
        dlg->sendCommand(1018);
        const PrintJobRecord job = PrintJob;
        EXPECT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }, 60000));
        settle(20);
        for (const auto& m : dialogs.messages) shown->push_back(m.text);
        return job;
    }

    // Prints first to last, one label a sheet, with the dialog answered by
    // `choose`, held at the pass of `at`; clicks 取消 once it shows, after
    // `beforeCancel`, and returns the messages the user saw.
    std::vector<QString> printAndCancel(int last, PrintHoldPoint at, int pass, const std::function<void(QPrinter&)>& choose,
                                        const std::function<void()>& beforeCancel) {
        select(1006, QStringLiteral("1"));
        select(1014, QString::number(last));
        dlg->button(1016)->click();
        dialogs.messages.clear();
        dialogs.printer = [choose](QPrinter& p) {
            EXPECT_EQ(p.printerName(), PrivateCups::pdfPrinter());
            choose(p);
            return true;
        };
        HeldPrint held(at, pass);
        dlg->sendCommand(1018);
        EXPECT_TRUE(held.reached());
        EXPECT_TRUE(waitFor([&] { return cancelShown(*dlg); }, 5000)) << "取消 did not show";
        beforeCancel();
        dlg->sendCommand(ctl::kCancelPrint);
        held.release();
        EXPECT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }, 60000));
        settle(20);
        std::vector<QString> shown;
        for (const auto& m : dialogs.messages) shown.push_back(m.text);
        // The window is given back as after any print.
        for (int id : {1000, 1001, 1002, 1018, 1004, 1005, 1006, 1014, 1020, 1027, 1028})
            EXPECT_TRUE(dlg->isControlEnabled(id)) << id;
        EXPECT_FALSE(cancelShown(*dlg));
        EXPECT_FALSE(dlg->timerRunning(1));
        return shown;
    }

    QTemporaryDir dir;
};

struct PrintRun {
    int first, last, per, direction;
    int sheets;
};

// Each sheet's numbers lie in their cells, scaled and turned onto the page.
void expectNumbersInPlace(const std::vector<QImage>& pages, const PrintJobRecord& job, const char* what) {
    SCOPED_TRACE(what);
    expectNumbersInCells(pages, job, QSize(1241, 1754), isRed);
}

TEST_F(CupsPrintTest, LabelsReachTheCupsPdfPrinterAndMatchQtsPdfOutput) {
    std::vector<PrintRun> runs;
    for (int per : {1, 2})
        for (int direction : {0, 1}) {
            runs.push_back({1, 3, per, direction, per == 1 ? 3 : 2});
            runs.push_back({1, 5, per, direction, per == 1 ? 5 : 3});
            runs.push_back({7, 7, per, direction, 1});
            runs.push_back({12, 10, per, direction, 0});
        }
    const QDateTime since = QDateTime::currentDateTime().addMSecs(-1000);
    std::vector<PrintJobRecord> jobs;
    for (const PrintRun& r : runs) {
        std::vector<QString> shown;
        jobs.push_back(print(r.first, r.last, r.per, r.direction,
                             [](QPrinter& p) { EXPECT_EQ(p.printerName(), PrivateCups::pdfPrinter()); }, &shown));
        // A reversed range is refused before the print dialog.
        const QString expected = r.sheets > 0 ? QStringLiteral("完成文件传输至打印机")
                                              : QStringLiteral("打印范围无效：起始箱号大于结束箱号");
        EXPECT_EQ(shown, std::vector<QString>{expected}) << r.first << "-" << r.last;
    }
    ASSERT_TRUE(PrivateCups::waitUntilIdle());
    const QStringList files = PrivateCups::outputFiles(since);
    int printed = 0;
    for (const PrintRun& r : runs) printed += r.sheets > 0;
    ASSERT_EQ(files.size(), printed) << PrivateCups::outputFolder().toStdString();

    int file = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const PrintRun& r = runs[i];
        SCOPED_TRACE(testing::Message() << r.first << "-" << r.last << ", " << r.per << " per sheet, direction "
                                        << r.direction);
        if (r.sheets == 0) continue;
        const std::vector<QImage> cups = pdfPages(files[file++], kDpi);
        ASSERT_EQ(static_cast<int>(cups.size()), r.sheets);
        expectNumbersInPlace(cups, jobs[i], "cups-pdf");

        // The same job through Qt's PDF output gives the same pages.
        std::vector<QString> shown;
        const QString pdf = dir.filePath(QStringLiteral("qt-%1.pdf").arg(i));
        print(r.first, r.last, r.per, r.direction, [&](QPrinter& p) { p.setOutputFileName(pdf); }, &shown);
        const std::vector<QImage> qt = pdfPages(pdf, kDpi);
        ASSERT_EQ(qt.size(), cups.size());
        expectNumbersInPlace(qt, jobs[i], "Qt PDF");
        for (std::size_t k = 0; k < qt.size(); ++k) {
            const HalfInk a = redInkByHalf(cups[k]), b = redInkByHalf(qt[k]);
            for (auto [x, y] : {std::pair{a.upper, b.upper}, std::pair{a.lower, b.lower}}) {
                EXPECT_EQ(x.isEmpty(), y.isEmpty()) << k;
                if (x.isEmpty() || y.isEmpty()) continue;
                EXPECT_NEAR(x.left(), y.left(), 3) << k;
                EXPECT_NEAR(x.top(), y.top(), 3) << k;
                EXPECT_NEAR(x.right(), y.right(), 3) << k;
                EXPECT_NEAR(x.bottom(), y.bottom(), 3) << k;
            }
            const QRect blueA = inkBounds(cups[k], cups[k].rect(), isBlue);
            const QRect blueB = inkBounds(qt[k], qt[k].rect(), isBlue);
            EXPECT_NEAR(blueA.left(), blueB.left(), 3) << k;
            EXPECT_NEAR(blueA.top(), blueB.top(), 3) << k;
        }
    }
    for (const QString& f : files) QFile::remove(f);
}

TEST_F(CupsPrintTest, AJobThePrinterRefusesIsReportedAsAFailure) {
    std::vector<QString> shown;
    print(1, 2, 1, 0, [](QPrinter& p) { p.setPrinterName(PrivateCups::rejectingPrinter()); }, &shown);
    // The message says why, in the print system's own words, on a second line.
    ASSERT_EQ(shown.size(), 1u);
    const QStringList lines = shown[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << shown[0].toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("打印失败，文件未能传输至打印机"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("原因："))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("not accepting jobs"))) << lines[1].toStdString();
    for (int id : {1000, 1001, 1002, 1018, 1004, 1005, 1006, 1014, 1020}) EXPECT_TRUE(dlg->isControlEnabled(id)) << id;
    EXPECT_FALSE(dlg->isControlEnabled(1003));
    EXPECT_FALSE(dlg->timerRunning(1));
}

TEST_F(CupsPrintTest, FormattedNumbersAndTheCalibrationReachTheCupsPdfPrinter) {
    // Ghostscript keeps the glyphs but not their text: the sheets are read by ink.
    dlg->m_mark.numberFormat = {QStringLiteral("C/NO. "), 3, QString(), true, 0};
    dlg->PlaceNumber(20, dlg->NumberRect().top);  // the whole text lies on the label
    const QDateTime since = QDateTime::currentDateTime().addMSecs(-1000);
    const auto toCups = [](QPrinter& p) { EXPECT_EQ(p.printerName(), PrivateCups::pdfPrinter()); };
    std::vector<QString> shown;
    const PrintJobRecord plain = print(1, 3, 1, 0, toCups, &shown);
    dlg->m_mark.offsetXmm = 5;
    dlg->m_mark.offsetYmm = 3;
    const PrintJobRecord moved = print(1, 3, 1, 0, toCups, &shown);
    EXPECT_EQ(moved.offsetXmm, 5);
    EXPECT_EQ(shown, std::vector<QString>(2, QStringLiteral("完成文件传输至打印机")));
    ASSERT_TRUE(PrivateCups::waitUntilIdle());
    const QStringList files = PrivateCups::outputFiles(since);
    ASSERT_EQ(files.size(), 2);
    const std::vector<QImage> a = pdfPages(files[0], kDpi), b = pdfPages(files[1], kDpi);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    const LabelNumberStyle style = labelNumberStyle(plain, 1241, 1754);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // The whole formatted text is inked, in its cell: far wider than the bare number's.
        const QRect ink = inkBounds(a[k], a[k].rect(), isRed);
        const QRectF cell = numberCellOnSheet(plain, QSize(1241, 1754), a[k].size(), 0, labelNumberText(style, k + 1));
        const QRectF bare = numberCellOnSheet(plain, QSize(1241, 1754), a[k].size(), 0, QString::number(k + 1));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(cell.adjusted(-3, -3, 3, 3).contains(QRectF(ink)));
        EXPECT_GT(ink.width(), 0.8 * cell.width());
        EXPECT_GT(ink.width(), 4 * bare.width());
        // Calibrated, picture and number are 5 mm further right and 3 mm lower.
        const QRect shifted = inkBounds(b[k], b[k].rect(), isRed);
        const QRect blueA = inkBounds(a[k], a[k].rect(), isBlue), blueB = inkBounds(b[k], b[k].rect(), isBlue);
        for (auto [from, to] : {std::pair{ink, shifted}, std::pair{blueA, blueB}}) {
            EXPECT_NEAR(to.left() - from.left(), 5 * kDpi / 25.4, 2);
            EXPECT_NEAR(to.top() - from.top(), 3 * kDpi / 25.4, 2);
            EXPECT_NEAR(to.width(), from.width(), 2);
        }
    }
    for (const QString& f : files) QFile::remove(f);
}

// --- 取消 ----------------------------------------------------------------------

// 取消 while the sheets are drawn: the job never reaches the print system
// (no job, no output), and the file it was being drawn into is gone.
TEST_F(CupsPrintTest, ACancelBeforeTheHandOverSendsNothing) {
    const QStringList jobsBefore = PrivateCups::jobs();
    const QStringList spoolBefore = spoolFiles();
    const QDateTime since = QDateTime::currentDateTime().addMSecs(-1000);
    const std::vector<QString> shown = printAndCancel(10, PrintHoldPoint::BetweenSheets, 4, [](QPrinter&) {}, [&] {
        EXPECT_EQ(dlg->m_printNotice.text, QStringLiteral("正在打印：第 4/10 张"));
    });
    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("已取消打印，没有发送任何内容")});
    EXPECT_EQ(PrivateCups::jobs(), jobsBefore);
    ASSERT_TRUE(PrivateCups::waitUntilIdle());
    EXPECT_EQ(PrivateCups::outputFiles(since), QStringList{});
    EXPECT_EQ(spoolFiles(), spoolBefore);
}

// 取消 once the job is in the print system's hands: a job the print
// dialog's options hold back is cancelled before the printer sees it; a job
// printed already cannot be, and the user is told so, not that nothing went.
TEST_F(CupsPrintTest, ACancelAfterTheHandOverCancelsTheJobOrSaysItIsTooLate) {
    struct Case {
        const char* name;
        bool heldByTheDialog;  // 打印 dialog's job options: hold until released
        QString message;
        int outputs;
    };
    const Case cases[] = {
        {"held by the dialog's job options", true, QStringLiteral("已取消打印，没有发送任何内容"), 0},
        {"printed before 取消", false, QStringLiteral("打印任务已全部发送到打印机，无法取消"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList jobsBefore = PrivateCups::jobs();
        const QDateTime since = QDateTime::currentDateTime().addMSecs(-1000);
        const auto choose = [&](QPrinter& p) {
            // As the dialog's "hold indefinitely" sets it, for Qt's CUPS engine.
            if (c.heldByTheDialog)
                p.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                             QStringList{QStringLiteral("job-hold-until"), QStringLiteral("indefinite")});
        };
        const std::vector<QString> shown = printAndCancel(3, PrintHoldPoint::AfterHandOver, 1, choose, [&] {
            EXPECT_EQ(PrivateCups::jobs().size(), jobsBefore.size() + 1) << "the job was not handed over";
            if (c.heldByTheDialog) EXPECT_EQ(PrivateCups::unfinishedJobs().size(), 1);
            else EXPECT_TRUE(PrivateCups::waitUntilIdle());
        });
        EXPECT_EQ(shown, std::vector<QString>{c.message});
        EXPECT_EQ(PrivateCups::unfinishedJobs(), QStringList{});
        ASSERT_TRUE(PrivateCups::waitUntilIdle());
        const QStringList files = PrivateCups::outputFiles(since);
        EXPECT_EQ(files.size(), c.outputs);
        for (const QString& f : files) QFile::remove(f);
    }
}

}  // namespace

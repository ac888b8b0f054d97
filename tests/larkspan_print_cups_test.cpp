// larkspan-print sending its job to a real CUPS queue: the cups-pdf printer
// of a private scheduler, found by name and as the default, and queues that
// refuse the job or do not exist.

#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_support.h"
#include "print_worker.h"
#include "private_cups.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The program inherits CUPS_SERVER, which points at the private scheduler.
const bool g_cupsPrepared = [] {
    PrivateCups::prepare();
    return true;
}();

class PrintCommandCupsTest : public OnPrivateCups<::testing::Test>, protected PrintCommandWork {
protected:
    void SetUp() override {
        if (const std::string reason = queueUnavailable(); !reason.empty()) GTEST_SKIP() << reason;
        ASSERT_TRUE(queueStarted());
        makeWork();
    }
    void TearDown() override {
        if (runner) {
            EXPECT_EQ(runner->leftInTempFolder(), QStringList());
        }
    }

    QStringList job(int first, int last, const QStringList& extra) const {
        return QStringList{QStringLiteral("design.png"), QStringLiteral("--from"), QString::number(first),
                           QStringLiteral("--to"), QString::number(last), QStringLiteral("--face"),
                           QStringLiteral("DejaVu Sans"), QStringLiteral("--color"), QStringLiteral("E60000"),
                           QStringLiteral("--x"), QStringLiteral("0.2")} +
               extra;
    }
};

TEST_F(PrintCommandCupsTest, EachRunIsOneJobNamedPrintWindowOnTheChosenQueue) {
    const QDateTime since = QDateTime::currentDateTime().addMSecs(-1000);
    const QString queue = PrivateCups::pdfPrinter();
    PrintCommandResult r = runner->run(job(1, 3, {QStringLiteral("--per-sheet"), QStringLiteral("2"),
                                                  QStringLiteral("--printer"), queue}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("已打印 2 张，3 个标签，已发送至打印机：") + queue + QLatin1Char('\n'));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    // "default" is the scheduler's default queue, the cups-pdf printer here.
    r = runner->run(job(4, 5, {QStringLiteral("--turned"), QStringLiteral("--copies"), QStringLiteral("2"),
                               QStringLiteral("--printer"), QStringLiteral("default")}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("已打印 2 张，2 个标签，已发送至打印机：") + queue + QStringLiteral("，2 份\n"));

    ASSERT_TRUE(PrivateCups::waitUntilIdle());
    const QStringList files = PrivateCups::outputFiles(since);
    ASSERT_EQ(files.size(), 2) << PrivateCups::outputFolder().toStdString();
    // cups-pdf names its files after the job.
    for (const QString& f : files) EXPECT_TRUE(QFileInfo(f).fileName().startsWith(QStringLiteral("Print_Window"))) << f.toStdString();

    const PrintJobRecord expected[] = {expectedJob(1, 3, 2, 0, {}, 0.2, 332.0 / 665, 50),
                                       expectedJob(4, 5, 1, 1, {}, 0.2, 332.0 / 665, 50)};
    const int copies[] = {1, 2};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::vector<QImage> pages = pdfPages(files[i], 60);
        ASSERT_EQ(static_cast<long long>(pages.size()), sheetCount(expected[i]) * copies[i]);
        // The first sheet leads in every order of the copies.
        if (copies[i] > 1) pages.resize(1);
        expectNumbersInPlace(pages, expected[i]);
    }
    for (const QString& f : files) QFile::remove(f);
}

TEST_F(PrintCommandCupsTest, AQueueThatRefusesOrDoesNotExistFailsWithStatusFour) {
    struct Case {
        QString queue, says;
    };
    const Case cases[] = {
        {PrivateCups::rejectingPrinter(),
         QStringLiteral("打印失败，文件未能传输至打印机：") + PrivateCups::rejectingPrinter() +
             QStringLiteral("；原因：Destination \"") + PrivateCups::rejectingPrinter() +
             QStringLiteral("\" is not accepting jobs.")},
        {QStringLiteral("NoSuchQueue"), QStringLiteral("打印机“NoSuchQueue”不存在（lpstat -p 可列出打印机）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        const PrintCommandResult r = runner->run(job(1, 2, {QStringLiteral("--printer"), c.queue}));
        EXPECT_EQ(r.exitCode, 4);
        EXPECT_EQ(r.err, QStringLiteral("larkspan-print: ") + c.says + QLatin1Char('\n')) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(PrintCommandCupsTest, PaperAskedForIsTheMediaOfTheJob) {
    // The queue prints on A4 by default; --paper asks it for that media,
    // and the pages come out at that size, the label unscaled on them.
    struct Case {
        const char* paper;
        QSizeF points;
    };
    const Case cases[] = {{"A6", {297.6, 419.5}}, {"100x150mm", {283.5, 425.2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        const QDateTime since = QDateTime::currentDateTime().addMSecs(-1000);
        const PrintCommandResult r =
            runner->run(job(1, 2, {QStringLiteral("--paper"), QString::fromLatin1(c.paper), QStringLiteral("--keep-proportions"),
                                   QStringLiteral("--printer"), PrivateCups::pdfPrinter()}));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        ASSERT_TRUE(PrivateCups::waitUntilIdle());
        const QStringList files = PrivateCups::outputFiles(since);
        ASSERT_EQ(files.size(), 1) << PrivateCups::outputFolder().toStdString();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                               QStringLiteral("2"), files[0]});
        ASSERT_TRUE(info.waitForFinished(30000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"));
        int pages = 0;
        for (auto m = size.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch page = m.next();
            EXPECT_NEAR(page.captured(1).toDouble(), c.points.width(), 2) << text.toStdString();
            EXPECT_NEAR(page.captured(2).toDouble(), c.points.height(), 2) << text.toStdString();
            ++pages;
        }
        EXPECT_EQ(pages, 2) << text.toStdString();
        QFile::remove(files[0]);
    }
}

}  // namespace

// larkspan-print on label stock: four and eight labels a sheet in reading
// order, cutting lines, a part-used first sheet, reprint lists and paper
// sizes, read back from the PDF files it writes.

#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_support.h"
#include "sheet_layout.h"
#include "test_support.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class StockPrintTest : public ::testing::Test, protected PrintCommandWork {
protected:
    void SetUp() override { makeWork(); }
    void TearDown() override { EXPECT_EQ(runner->leftInTempFolder(), QStringList()); }

    QString pdf() const { return runner->workFile(QStringLiteral("run.pdf")); }
    PrintCommandResult print(const QStringList& extra) {
        return runner->run(QStringList{QStringLiteral("design.png"), QStringLiteral("--color"), QStringLiteral("E60000"),
                                       QStringLiteral("--x"), QStringLiteral("0.2"), QStringLiteral("--output"),
                                       QStringLiteral("run.pdf")} +
                           extra);
    }
};

bool red(QRgb c) { return qRed(c) > 150 && qGreen(c) < qRed(c) * 0.45 && qBlue(c) < qRed(c) * 0.45; }
bool grey(QRgb c) { return qAbs(qRed(c) - qGreen(c)) < 12 && qAbs(qGreen(c) - qBlue(c)) < 12 && qRed(c) < 220 && qRed(c) > 60; }

TEST_F(StockPrintTest, FourAndEightLabelsFillTheirCellsInReadingOrder) {
    struct Case {
        int per;
        int startAt;
        int last;
    };
    const Case cases[] = {{4, 1, 4}, {8, 1, 8}, {8, 3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.per << " a sheet from cell " << c.startAt);
        const PrintCommandResult r =
            print({QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"), QString::number(c.last),
                   QStringLiteral("--per-sheet"), QString::number(c.per), QStringLiteral("--start-at"),
                   QString::number(c.startAt), QStringLiteral("--cut-lines")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const std::vector<QImage> pages = pdfPages(pdf(), 40);
        ASSERT_EQ(pages.size(), 1u);
        const QImage& page = pages[0];
        for (int slot = 0; slot < c.per; ++slot) {
            SCOPED_TRACE(slot);
            const QRect cell = labelCell(page.size(), c.per, slot).toAlignedRect().adjusted(2, 2, -2, -2);
            const bool used = slot >= c.startAt - 1;
            EXPECT_EQ(!inkBounds(page, cell, red).isEmpty(), used);
        }
        // The cutting lines run between the cells: grey on the border of the first cell.
        const QRectF first = labelCell(page.size(), c.per, 0);
        EXPECT_FALSE(inkBounds(page, QRect(int(first.right()) - 1, 4, 3, int(first.height()) - 8), grey).isEmpty());
        // Reading order: left to right, then top to bottom.
        const QStringList texts = pdfTexts(pdf());
        ASSERT_EQ(texts.size(), 1);
        QStringList numbers = texts[0].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QStringList wanted;
        for (int n = 1; n <= c.last; ++n) wanted << QString::number(n);
        EXPECT_EQ(numbers, wanted);
    }
}

TEST_F(StockPrintTest, ReprintListsAndTheirRefusals) {
    PrintCommandResult r = print({QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
                                  QStringLiteral("200"), QStringLiteral("--numbers"), QStringLiteral("17, 45，102~104、9"),
                                  QStringLiteral("--per-sheet"), QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("已打印 3 张，6 个标签"))) << r.out.toStdString();
    QStringList all;
    for (const QString& t : pdfTexts(pdf())) all += t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    EXPECT_EQ(all, (QStringList{"17", "45", "102", "103", "104", "9"}));

    struct Refused {
        QStringList extra;
        QString says;
    };
    const Refused refused[] = {
        {{"--numbers", "17, 10a"}, QStringLiteral("补打箱号中的“10a”不是箱号")},
        {{"--numbers", "2000"}, QStringLiteral("补打箱号 2000 不在打印范围内")},
        {{"--per-sheet", "4", "--start-at", "5"}, QStringLiteral("--start-at 的值“5”无效")},
        {{"--per-sheet", "3"}, QStringLiteral("--per-sheet 的值“3”无效")},
        {{"--paper", "A3"}, QStringLiteral("--paper 的值“A3”无效")},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.extra.join(u' ').toStdString());
        r = print(QStringList{QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("20")} +
                  c.extra);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.firstErrorLine().contains(c.says)) << r.err.toStdString();
    }
}

TEST_F(StockPrintTest, PdfPagesTakeThePaperAskedFor) {
    struct Case {
        const char* paper;
        const char* size;  // as pdfinfo gives it, in points
    };
    const Case cases[] = {{nullptr, "595 x 842"}, {"A6", "297 x 420"}, {"100x150mm", "283 x 425"}, {"4x6in", "288 x 432"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper ? c.paper : "default");
        QStringList extra{QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("1")};
        if (c.paper) extra << QStringLiteral("--paper") << QString::fromLatin1(c.paper);
        const PrintCommandResult r = print(extra + QStringList{QStringLiteral("--keep-proportions")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf()});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QString::fromLatin1(c.size)));
    }
}

}  // namespace

// larkspan-print on label stock: four and eight labels a sheet in reading
// order, cutting lines, a part-used first sheet, reprint lists and paper
// sizes, read back from the PDF files it writes.

#include "mark_file.h"
#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_support.h"
#include "sheet_layout.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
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

// A shipping mark as a clerk's design has it: a frame, a diamond with the
// buyer's initials, the port and the country of origin, in black on white.
QImage shippingMark(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = size.width() / 100.0;
    p.setPen(QPen(Qt::black, 1.2 * u));
    p.drawRect(QRectF(3 * u, 3 * u, size.width() - 6 * u, size.height() - 6 * u));
    const QPointF c(size.width() / 2.0, size.height() * 0.3);
    p.drawPolygon(QPolygonF{c + QPointF(0, -14 * u), c + QPointF(30 * u, 0), c + QPointF(0, 14 * u), c + QPointF(-30 * u, 0)});
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(static_cast<int>(9 * u));
    p.setFont(f);
    p.drawText(QRectF(0, c.y() - 7 * u, size.width(), 14 * u), Qt::AlignCenter, QStringLiteral("ACME"));
    f.setPixelSize(static_cast<int>(6 * u));
    p.setFont(f);
    p.drawText(QRectF(0, size.height() * 0.72, size.width(), 8 * u), Qt::AlignCenter, QStringLiteral("NEW YORK"));
    p.drawText(QRectF(0, size.height() * 0.82, size.width(), 8 * u), Qt::AlignCenter, QStringLiteral("MADE IN CHINA"));
    return img;
}

QImage solidPicture(QSize size, QColor color) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

bool blue(QRgb c) { return qBlue(c) > 150 && qRed(c) < 90 && qGreen(c) < 120; }

// Saves a rasterised sheet as a screenshot for the README.
void saveScreenshot(const QImage& page, const char* name) {
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(page.save(QStringLiteral(SCREENSHOT_DIR "/") + QLatin1String(name)));
}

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

TEST_F(StockPrintTest, NumbersSitInTheirPlaceInEveryCellOfFourAndEight) {
    ASSERT_TRUE(shippingMark(kDesignSize).save(runner->workFile(QStringLiteral("mark.png"))));
    const CartonNumberFormat format{QStringLiteral("C/NO. "), 3, QString(), true, 0};
    for (int per : {4, 8}) {
        SCOPED_TRACE(per);
        const PrintCommandResult r = runner->run(
            {QStringLiteral("mark.png"), QStringLiteral("--face"), QStringLiteral("DejaVu Sans"), QStringLiteral("--color"),
             QStringLiteral("E60000"), QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
             QString::number(per), QStringLiteral("--prefix"), QStringLiteral("C/NO. "), QStringLiteral("--digits"),
             QStringLiteral("3"), QStringLiteral("--total"), QStringLiteral("--x"), QStringLiteral("0.25"),
             QStringLiteral("--y"), QStringLiteral("0.5"), QStringLiteral("--per-sheet"), QString::number(per),
             QStringLiteral("--cut-lines"), QStringLiteral("--output"), QStringLiteral("run.pdf")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const std::vector<QImage> pages = pdfPages(pdf(), 100);
        ASSERT_EQ(pages.size(), 1u);
        const QImage& page = pages[0];
        const PrintJobRecord job = expectedJob(1, per, per, 0, format, 0.25, 0.5, 50);
        for (int slot = 0; slot < per; ++slot) {
            SCOPED_TRACE(slot);
            const QRect cell = labelCell(page.size(), per, slot).toAlignedRect().adjusted(2, 2, -2, -2);
            const QRect ink = inkBounds(page, cell, red);
            const QRectF number =
                numberCellOnSheet(job, kDesignSize, page.size(), slot, cartonNumberText(format, slot + 1, per));
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_TRUE(number.adjusted(-3, -3, 3, 3).contains(QRectF(ink)))
                << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        }
        saveScreenshot(page, per == 4 ? "sheet-4-per-sheet.png" : "sheet-8-per-sheet.png");
    }
}

TEST_F(StockPrintTest, PaperSizesKeepOrStretchTheDesign) {
    // A design that is ink to its edges, so the ink's box is the label's.
    ASSERT_TRUE(solidPicture(kDesignSize, QColor(20, 60, 220)).save(runner->workFile(QStringLiteral("full.png"))));
    struct Case {
        const char* paper;
        bool keep;
        const char* points;  // the page as pdfinfo gives it
        double ratio;        // the label's width by its height on the page
    };
    const Case cases[] = {
        {"A5", false, "420 x 595", 148.0 / 210}, {"A6", true, "297 x 420", 210.0 / 297},
        {"100x150mm", false, "283 x 425", 100.0 / 150}, {"100x150mm", true, "283 x 425", 210.0 / 297},
        {"4x6in", true, "288 x 432", 210.0 / 297},
    };
    constexpr double kDpi = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.paper << (c.keep ? " kept" : " stretched"));
        QStringList args{QStringLiteral("full.png"), QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
                         QStringLiteral("1"), QStringLiteral("--paper"), QString::fromLatin1(c.paper),
                         QStringLiteral("--output"), QStringLiteral("run.pdf")};
        if (c.keep) args << QStringLiteral("--keep-proportions");
        const PrintCommandResult r = runner->run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf()});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QString::fromLatin1(c.points)));
        const std::vector<QImage> pages = pdfPages(pdf(), kDpi);
        ASSERT_EQ(pages.size(), 1u);
        const QRect ink = inkBounds(pages[0], pages[0].rect(), blue);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR(static_cast<double>(ink.width()) / ink.height(), c.ratio, 0.012);
        // Kept: as large as the page allows, centred; stretched: the whole page.
        EXPECT_TRUE(ink.width() >= pages[0].width() - 2 || ink.height() >= pages[0].height() - 2);
        EXPECT_NEAR(ink.left(), pages[0].width() - 1 - ink.right(), 2);
        EXPECT_NEAR(ink.top(), pages[0].height() - 1 - ink.bottom(), 2);
    }

    // A roll label: a shipping mark on 100 x 150 mm, proportions kept.
    ASSERT_TRUE(shippingMark(kDesignSize).save(runner->workFile(QStringLiteral("mark.png"))));
    const PrintCommandResult r = runner->run(
        {QStringLiteral("mark.png"), QStringLiteral("--color"), QStringLiteral("E60000"), QStringLiteral("--from"),
         QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("1"), QStringLiteral("--prefix"),
         QStringLiteral("C/NO. "), QStringLiteral("--x"), QStringLiteral("0.3"), QStringLiteral("--paper"),
         QStringLiteral("100x150mm"), QStringLiteral("--keep-proportions"), QStringLiteral("--output"),
         QStringLiteral("run.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<QImage> pages = pdfPages(pdf(), 150);
    ASSERT_EQ(pages.size(), 1u);
    // The design's frame (its outer edge 2.4 % of the width in from every
    // side) keeps its shape: white bands only above and below it.
    const QRect frame = inkBounds(pages[0], pages[0].rect(), [](QRgb c) { return qGray(c) < 100; });
    const double inset = 0.048 * kDesignSize.width();
    EXPECT_NEAR(static_cast<double>(frame.width()) / frame.height(),
                (kDesignSize.width() - inset) / (kDesignSize.height() - inset), 0.015);
    EXPECT_NEAR(frame.top(), pages[0].height() - 1 - frame.bottom(), 3);
    saveScreenshot(pages[0], "label-100x150mm-kept.png");
}

// Eight a sheet cuts A4 into landscape cells of 105 x 74 mm. Stretched, a
// portrait design is squashed upright into them; with its proportions kept,
// it is turned a quarter turn and fills each cell as an A7 label.
TEST_F(StockPrintTest, EightASheetWithProportionsKeptTurnsEachLabelToFillItsCell) {
    // Blue to its edges, with a red band along its top edge: where the band
    // lands shows which way the label lies.
    QImage design = solidPicture(kDesignSize, QColor(20, 60, 220));
    QPainter(&design).fillRect(QRect(0, 0, kDesignSize.width(), kDesignSize.height() / 10), QColor(230, 0, 0));
    ASSERT_TRUE(design.save(runner->workFile(QStringLiteral("band.png"))));
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "stretched");
        QStringList args{QStringLiteral("band.png"), QStringLiteral("--from"), QStringLiteral("1"),
                         QStringLiteral("--to"), QStringLiteral("8"), QStringLiteral("--per-sheet"),
                         QStringLiteral("8"), QStringLiteral("--output"), QStringLiteral("run.pdf")};
        if (keep) args << QStringLiteral("--keep-proportions");
        const PrintCommandResult r = runner->run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const std::vector<QImage> pages = pdfPages(pdf(), 100);
        ASSERT_EQ(pages.size(), 1u);
        const QImage& page = pages[0];
        const QRect area = inkBounds(page, page.rect(), [](QRgb c) { return qGray(c) < 200; });
        for (int cell = 0; cell < 8; ++cell) {
            SCOPED_TRACE(cell);
            const QRect box(area.left() + (cell % 2) * area.width() / 2, area.top() + (cell / 2) * area.height() / 4,
                            area.width() / 2, area.height() / 4);
            const QRect label = inkBounds(page, box, [](QRgb c) { return qGray(c) < 200; });
            const QRect band = inkBounds(page, box, red);
            ASSERT_FALSE(label.isEmpty() || band.isEmpty());
            // The label fills its cell either way.
            EXPECT_GE(label.width(), box.width() - 3);
            EXPECT_GE(label.height(), box.height() - 3);
            if (keep) {
                // Turned clockwise: the design's top runs down the cell's right edge.
                EXPECT_NEAR(band.right(), label.right(), 2);
                EXPECT_NEAR(band.height(), label.height(), 3);
                EXPECT_NEAR(band.width(), label.width() / 10.0, 3);
            } else {
                EXPECT_NEAR(band.top(), label.top(), 2);
                EXPECT_NEAR(band.width(), label.width(), 3);
            }
        }
    }
}

TEST_F(StockPrintTest, TheDesignAloneKeepsItsOwnShape) {
    // A landscape design, as a clerk's picture of 2100 by 1485 pixels: the
    // import centres it on a portrait page with white bands.
    ASSERT_TRUE(solidPicture(QSize(2100, 1485), QColor(20, 60, 220)).save(runner->workFile(QStringLiteral("wide.png"))));
    struct Case {
        int per;
        const char* paper;  // nullptr: A4
        bool designOnly;
        double ratio;  // the design's ink, width by height
    };
    const Case cases[] = {
        {2, nullptr, false, 1485.0 / 2100},  // as before: turned into the half, with white on either side
        {2, nullptr, true, 2100.0 / 1485},   // upright and filling the half
        {8, nullptr, true, 2100.0 / 1485},   // upright in the 2 by 4 cells
        {1, "100x150mm", true, 1485.0 / 2100},  // turned to fill a roll label
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.per << (c.paper ? c.paper : " A4") << (c.designOnly ? " design only" : ""));
        QStringList args{QStringLiteral("wide.png"), QStringLiteral("--color"), QStringLiteral("E60000"),
                         QStringLiteral("--x"), QStringLiteral("0.2"), QStringLiteral("--from"), QStringLiteral("1"),
                         QStringLiteral("--to"), QString::number(c.per), QStringLiteral("--per-sheet"),
                         QString::number(c.per), QStringLiteral("--output"), QStringLiteral("run.pdf")};
        if (c.paper) args << QStringLiteral("--paper") << QString::fromLatin1(c.paper);
        if (c.designOnly) args << QStringLiteral("--design-only");
        const PrintCommandResult r = runner->run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const std::vector<QImage> pages = pdfPages(pdf(), 60);
        ASSERT_EQ(pages.size(), 1u);
        const QImage& page = pages[0];
        const QRect cell = labelCell(page.size(), c.per, 0).toAlignedRect();
        const QRect design = inkBounds(page, cell, blue);
        ASSERT_FALSE(design.isEmpty());
        EXPECT_NEAR(static_cast<double>(design.width()) / design.height(), c.ratio, 0.03);
        if (!c.designOnly) {
            // Today's label: the design a band half the half's width.
            EXPECT_NEAR(design.width(), cell.width() / 2.0, 3);
            continue;
        }
        // As large as the cell allows, and the number where it was put on the
        // design: a fifth of the way across it (upright) or down it (turned).
        EXPECT_TRUE(design.width() >= cell.width() - 3 || design.height() >= cell.height() - 3);
        const QRect number = inkBounds(page, cell, red);
        ASSERT_FALSE(number.isEmpty());
        EXPECT_TRUE(design.adjusted(-1, -1, 1, 1).contains(number));
        if (c.ratio > 1) EXPECT_NEAR(number.left(), design.left() + 0.2 * design.width(), 3);
        else EXPECT_NEAR(number.top(), design.top() + 0.2 * design.height(), 3);
    }

    // A number off the design would be cut: refused, naming the limit.
    const PrintCommandResult r = runner->run({QStringLiteral("wide.png"), QStringLiteral("--from"), QStringLiteral("1"),
                                              QStringLiteral("--to"), QStringLiteral("5"), QStringLiteral("--y"),
                                              QStringLiteral("0.1"), QStringLiteral("--design-only"),
                                              QStringLiteral("--output"), QStringLiteral("run.pdf")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.firstErrorLine().contains(QStringLiteral("箱号“5”会超出标签边缘：--y 应不小于 0.25")))
        << r.err.toStdString();
    // Without it the same place prints as before.
    EXPECT_EQ(runner->run({QStringLiteral("wide.png"), QStringLiteral("--from"), QStringLiteral("1"),
                           QStringLiteral("--to"), QStringLiteral("5"), QStringLiteral("--y"), QStringLiteral("0.1"),
                           QStringLiteral("--output"), QStringLiteral("run.pdf")})
                  .exitCode,
              0);
}

TEST_F(StockPrintTest, AMarksLabelStockIsPrintedAndTheCommandLineGoesOverIt) {
    Mark mark;
    {
        QBuffer jpeg(&mark.designJpeg);
        jpeg.open(QIODevice::WriteOnly);
        ASSERT_TRUE(shippingMark(kDesignSize).save(&jpeg, "JPEG"));
    }
    mark.from = 1;
    mark.to = 20;
    NumberElement number;
    number.xRatio = 0.2;
    mark.elements.emplace_back(number);
    mark.perSheet = 4;
    mark.startAt = 2;
    mark.reprint = {7, 3, 4, 5};
    mark.cutLines = true;
    ASSERT_EQ(writeMarkFile(runner->workFile(QStringLiteral("acme.larkspan")), mark), QString());

    struct Case {
        QStringList extra;
        QStringList printed;  // each sheet's numbers, in reading order
        QString refused;      // the first line of the refusal, when refused
    };
    const Case cases[] = {
        {{}, {"7 3 4", "5"}, {}},
        {{"--numbers", "12-13"}, {"12 13"}, {}},
        {{"--start-at", "3"}, {"7 3", "4 5"}, {}},
        {{"--per-sheet", "1"}, {}, QStringLiteral("唛头文件的“startAt”2 大于每版标签数 1")},
        {{"--to", "6"}, {}, QStringLiteral("补打箱号 7 不在打印范围内")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.join(u' ').toStdString());
        const PrintCommandResult r =
            runner->run(QStringList{QStringLiteral("acme.larkspan"), QStringLiteral("--output"), QStringLiteral("run.pdf")} +
                        c.extra);
        if (!c.refused.isEmpty()) {
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_TRUE(r.firstErrorLine().contains(c.refused)) << r.err.toStdString();
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList sheets;
        for (const QString& t : pdfTexts(pdf()))
            sheets << t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(u' ');
        EXPECT_EQ(sheets, c.printed);
    }
    // The mark's cutting lines are drawn.
    ASSERT_EQ(runner->run({QStringLiteral("acme.larkspan"), QStringLiteral("--output"), QStringLiteral("run.pdf")}).exitCode, 0);
    const std::vector<QImage> pages = pdfPages(pdf(), 40);
    ASSERT_FALSE(pages.empty());
    const QRectF first = labelCell(pages[0].size(), 4, 0);
    EXPECT_FALSE(inkBounds(pages[0], QRect(int(first.right()) - 1, 4, 3, int(first.height()) - 8), grey).isEmpty());
}

}  // namespace

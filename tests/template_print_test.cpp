// The marks shipped to start from (share/larkspan/templates), printed by
// path with larkspan-print over a small packing list whose columns are
// headed in other spellings than the templates name them. Each prints its
// cartons on its own paper; the GS1 logistic labels' SSCCs are read back
// by zbarimg and their symbols measured on the page: the X dimension, the
// bars' height and the quiet zones GS1 asks of a logistic label.

#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_support.h"
#include "test_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kTemplates = QStringLiteral(LARKSPAN_TEMPLATES_DIR);

// Three cartons in two rows, headed as an export office heads them, with
// the total in words under them.
const char* const kList =
    "CTN NO.,P/O NO.,STYLE NO.,COLOUR,QTY(PCS),G.W.(KGS),N.W.(KGS),MEAS.(CM),SSCC,CONSIGNEE,BATCH/LOT\r\n"
    "1-2,4500123,J-88,NAVY,24,10.5,9.8,60X40X30,069012340000000016,NEW YORK,L2612\r\n"
    "3,4500124,J-89,GREY MELANGE,12,6.2,5.6,60X40X20,069012340000000023,NEW YORK,L2613\r\n"
    "SAY TOTAL THREE (3) CARTONS ONLY,,,,,,,,,,\r\n";

constexpr double kDpi = 300;
double mm(double pixels) { return pixels / kDpi * 25.4; }

// The linear symbol on a page: the tallest run of rows that each cross many
// bars (a line of text is far shorter).
struct Bars {
    int top = -1, bottom = -1;  // the rows of the bars
    int left = -1, right = -1;  // the first and last dark column in the middle row
};
Bars findBars(const QImage& page) {
    Bars b;
    int start = -1;
    for (int y = 0; y <= page.height(); ++y) {
        int edges = 0;
        for (int x = 1; y < page.height() && x < page.width(); ++x)
            edges += isDark(page.pixel(x, y)) != isDark(page.pixel(x - 1, y));
        if (edges >= 60) {
            if (start < 0) start = y;
            continue;
        }
        if (start >= 0 && y - start > b.bottom - b.top + 1) {
            b.top = start;
            b.bottom = y - 1;
        }
        start = -1;
    }
    if (b.top < 0) return b;
    const int middle = (b.top + b.bottom) / 2;
    for (int x = 0; x < page.width(); ++x) {
        if (!isDark(page.pixel(x, middle))) continue;
        if (b.left < 0) b.left = x;
        b.right = x;
    }
    return b;
}

class TemplatePrintTest : public ::testing::Test, protected PrintCommandWork {
protected:
    void SetUp() override {
        makeWork();
        QFile list(runner->workFile(QStringLiteral("list.csv")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(kList);
    }
    void TearDown() override { EXPECT_EQ(runner->leftInTempFolder(), QStringList()); }
};

TEST_F(TemplatePrintTest, EachTemplatePrintsTheListOnItsPaper) {
    struct Case {
        const char* file;
        QSizeF paperMm;
        QStringList third;  // texts on carton 3's label
        bool sscc;
    };
    const Case cases[] = {
        {"shipping-mark-main.larkspan", {100, 150},
         {QStringLiteral("NEW YORK"), QStringLiteral("PO NO.: 4500124"), QStringLiteral("C/NO.: 3/3"),
          QStringLiteral("MADE IN CHINA")},
         false},
        {"shipping-mark-side.larkspan", {100, 150},
         {QStringLiteral("STYLE NO.: J-89"), QStringLiteral("COLOR: GREY MELANGE"), QStringLiteral("QTY: 12 PCS"),
          QStringLiteral("G.W.: 6.2 KGS"), QStringLiteral("N.W.: 5.6 KGS"), QStringLiteral("MEAS.: 60X40X20 CM")},
         false},
        {"gs1-logistic-100x150.larkspan", {100, 150},
         {QStringLiteral("SSCC: 069012340000000023"), QStringLiteral("CONTENT: J-89 GREY MELANGE"),
          QStringLiteral("COUNT: 12"), QStringLiteral("BATCH/LOT: L2613"), QStringLiteral("GROSS WEIGHT (kg): 6.2"),
          QStringLiteral("(00)069012340000000023")},
         true},
        {"gs1-logistic-a6.larkspan", {105, 148},
         {QStringLiteral("SSCC: 069012340000000023"), QStringLiteral("(00)069012340000000023")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString mark = kTemplates + QLatin1Char('/') + QString::fromLatin1(c.file);
        ASSERT_TRUE(QFile::exists(mark));
        const PrintCommandResult r = runner->run({mark, "--data", "list.csv", "--output", "run.pdf"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString pdf = runner->workFile(QStringLiteral("run.pdf"));
        const QStringList texts = pdfTexts(pdf);
        ASSERT_EQ(texts.size(), 3);
        for (const QString& t : c.third) EXPECT_TRUE(texts[2].contains(t)) << t.toStdString() << "\n" << texts[2].toStdString();

        const std::vector<QImage> pages = pdfPages(pdf, kDpi);
        ASSERT_EQ(pages.size(), 3u);
        EXPECT_NEAR(mm(pages[0].width()), c.paperMm.width(), 0.5);
        EXPECT_NEAR(mm(pages[0].height()), c.paperMm.height(), 0.5);
        if (!c.sscc) continue;
        const char* const ssccs[] = {"069012340000000016", "069012340000000016", "069012340000000023"};
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(decodedSymbols(pages[size_t(n)], 1), QStringList{QStringLiteral("00") + QString::fromLatin1(ssccs[n])});

        // GS1-128 of an SSCC: 156 modules from the first bar to the last.
        const QImage& page = pages[2];
        const Bars bars = findBars(page);
        ASSERT_GE(bars.top, 0);
        const double x = mm(bars.right - bars.left + 1) / 156;
        EXPECT_GE(x, 0.495);
        EXPECT_GE(mm(bars.bottom - bars.top + 1), 31.75);
        // The quiet zones, ten modules each side, hold no ink over the bars' height.
        const int quiet = int(std::ceil(10 * x / 25.4 * kDpi));
        ASSERT_GE(bars.left - quiet, 0);
        ASSERT_LT(bars.right + quiet, page.width());
        EXPECT_TRUE(inkBounds(page, QRect(bars.left - quiet, bars.top, quiet, bars.bottom - bars.top + 1), isDark).isEmpty());
        EXPECT_TRUE(inkBounds(page, QRect(bars.right + 1, bars.top, quiet, bars.bottom - bars.top + 1), isDark).isEmpty());
        // Lowest on the label: below the bars only their text.
        const QRect under = inkBounds(page, QRect(0, bars.bottom + 1, page.width(), page.height() - bars.bottom - 1), isDark);
        EXPECT_TRUE(under.isEmpty() || (under.left() >= bars.left - quiet && under.right() <= bars.right + quiet));
        EXPECT_LT(mm(under.bottom() - bars.bottom), 12);
    }
}

}  // namespace

// larkspan-print with barcode elements: the printed symbols are read back,
// not just looked at. Each page of the PDF is rasterised at 300 dpi by
// pdftoppm and every symbol decoded by zbarimg; each carton's label must
// carry its own data, upright and turned two to a sheet. What cannot be
// encoded is refused before anything is written.

#include "mark_file.h"
#include "mark_fixtures.h"
#include "print_command_runner.h"
#include "print_command_support.h"
#include "sheet_layout.h"
#include "sscc.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class BarcodePrintTest : public ::testing::Test, protected PrintCommandWork {
protected:
    void SetUp() override {
        makeWork();
        // The PO column holds Chinese for carton 2: the QR code carries it as UTF-8.
        writeFile(QStringLiteral("list.csv"), "箱号,PO\r\n1,4500012345\r\n2,订单-二\r\n3,PO-333\r\n");
    }
    void TearDown() override { EXPECT_EQ(runner->leftInTempFolder(), QStringList()); }

    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(runner->workFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The three cartons of the list with a Code 128 of {n}, an SSCC in
    // GS1-128 with its text, and a QR code of the order.
    void writeMark(const QString& name, int perSheet, std::vector<BarcodeElement> extra = {}) {
        Mark m;
        m.designFile = design;
        m.perSheet = perSheet;
        m.from = 1;
        m.to = 3;
        m.dataFile = runner->workFile(QStringLiteral("list.csv"));
        m.elements.emplace_back(markNumber(0.05, 0.02, 40, QStringLiteral("DejaVu Sans")));
        m.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
        for (const BarcodeElement& e : {
                 BarcodeElement{BarcodeSymbology::Code128, QStringLiteral("{n}"), std::nullopt, 0.05, 0.1, 0.5, 0.12, true},
                 BarcodeElement{BarcodeSymbology::Gs1_128, QStringLiteral("(00){SSCC}"), kAcme, 0.05, 0.28, 0.9, 0.18, true},
                 BarcodeElement{BarcodeSymbology::Qr, QStringLiteral("PO {PO} C/NO. {n}/{N}"), std::nullopt, 0.05, 0.55,
                                0.4, 0.4, false}})
            m.elements.emplace_back(e);
        for (BarcodeElement& e : extra) m.elements.emplace_back(std::move(e));
        ASSERT_EQ(writeMarkFile(runner->workFile(name), m), QString());
    }

    // What zbarimg reads on the picture at `path`, sorted.
    static QStringList decoded(const QString& path) {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
        EXPECT_TRUE(zbar.waitForFinished(60000));
        QStringList symbols = QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        symbols.sort();
        return symbols;
    }

    // The PDF's pages at 300 dpi, as pdftoppm makes them.
    QStringList rasterPages(const QString& pdf) {
        const QString prefix = runner->workFile(QStringLiteral("page"));
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                                   pdf, prefix});
        EXPECT_TRUE(pdftoppm.waitForFinished(120000));
        QStringList pages;
        for (const QString& f : QDir(runner->work()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name))
            pages << runner->workFile(f);
        return pages;
    }

    // What carton n's label must carry.
    static QStringList expected(int n) {
        const char* po[] = {"4500012345", "订单-二", "PO-333"};
        QStringList want{QString::number(n), QStringLiteral("00") + lk::makeSscc(kAcme, n).code,
                         QStringLiteral("PO %1 C/NO. %2/3").arg(QString::fromUtf8(po[n - 1])).arg(n)};
        want.sort();
        return want;
    }

    inline static const lk::SsccDefinition kAcme{0, QStringLiteral("6901234")};
};

TEST_F(BarcodePrintTest, EachCartonsSymbolsDecodeToItsOwnData) {
    writeMark(QStringLiteral("one.larkspan"), 1);
    const PrintCommandResult r = runner->run({"one.larkspan", "--output", "run.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList pages = rasterPages(runner->workFile(QStringLiteral("run.pdf")));
    ASSERT_EQ(pages.size(), 3);
    // The SSCC of carton 7's worked example, as the scanner reads it.
    EXPECT_EQ(QStringLiteral("00") + lk::makeSscc(kAcme, 7).code, QStringLiteral("00069012340000000078"));
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(decoded(pages[n - 1]), expected(n)) << "carton " << n;
    // The GS1-128's text under its bars, with the AI in brackets.
    const QStringList texts = pdfTexts(runner->workFile(QStringLiteral("run.pdf")));
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("(00)069012340000000023"))) << texts[1].toStdString();
}

TEST_F(BarcodePrintTest, TwoTurnedLabelsASheetEachDecodeToTheirCarton) {
    writeMark(QStringLiteral("two.larkspan"), 2);
    const PrintCommandResult r = runner->run({"two.larkspan", "--output", "run.pdf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList pages = rasterPages(runner->workFile(QStringLiteral("run.pdf")));
    ASSERT_EQ(pages.size(), 2);
    // Each half of a sheet is one label: cut apart, each must read as its carton.
    int carton = 1;
    for (const QString& page : pages) {
        const QImage sheet(page);
        ASSERT_FALSE(sheet.isNull());
        const int upper = upperHalf(sheet.height());
        const QRect halves[] = {QRect(0, 0, sheet.width(), upper),
                                QRect(0, upper, sheet.width(), sheet.height() - upper)};
        for (const QRect& half : halves) {
            const QString part = runner->workFile(QStringLiteral("half-%1.png").arg(carton));
            ASSERT_TRUE(sheet.copy(half).save(part));
            EXPECT_EQ(decoded(part), carton <= 3 ? expected(carton) : QStringList()) << "carton " << carton;
            ++carton;
        }
    }
}

TEST_F(BarcodePrintTest, WhatCannotBeEncodedIsRefusedAndNothingIsWritten) {
    writeMark(QStringLiteral("po128.larkspan"), 1,
              {{BarcodeSymbology::Code128, QStringLiteral("{PO}"), std::nullopt, 0.5, 0.55, 0.45, 0.1, false}});
    writeMark(QStringLiteral("prefix.larkspan"), 1,
              {{BarcodeSymbology::Gs1_128, QStringLiteral("(00){SSCC}"), lk::SsccDefinition{0, QStringLiteral("690123")},
                0.5, 0.55, 0.45, 0.1, false}});
    writeMark(QStringLiteral("edge.larkspan"), 1,
              {{BarcodeSymbology::DataMatrix, QStringLiteral("{n}"), std::nullopt, 0.7, 0.8, 0.35, 0.1, false}});
    // A date that turns bad at carton 32 of a long run: each carton's
    // symbols are checked beside the drawing, which the refusal ends.
    Mark date;
    date.designFile = design;
    date.from = 10;
    date.to = 5000;
    date.elements = {NumberElement{}, BarcodeElement{BarcodeSymbology::Gs1_128, QStringLiteral("(15)2401{n}"),
                                                     std::nullopt, 0.1, 0.55, 0.8, 0.1, false}};
    ASSERT_EQ(writeMarkFile(runner->workFile(QStringLiteral("date.larkspan")), date), QString());
    struct Case {
        const char* mark;
        QString says;
    };
    const Case cases[] = {
        {"po128.larkspan", QStringLiteral("第 4 个条码（Code 128）在箱号 2：数据中有 Code 128 无法编码的字符")},
        {"prefix.larkspan", QStringLiteral("第 4 个条码（GS1-128）：SSCC 的厂商识别代码必须是 7 到 10 位数字")},
        {"edge.larkspan", QStringLiteral("第 4 个条码（Data Matrix）会超出标签边缘")},
        {"date.larkspan", QStringLiteral("第 1 个条码（GS1-128）在箱号 32：GS1 数据不符合 GS1 标准")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        const PrintCommandResult r = runner->run({QString::fromUtf8(c.mark), "--output", "run.pdf"});
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(runner->workFile(QStringLiteral("run.pdf"))));
        // Not even the hidden file the sheets were being drawn into.
        EXPECT_EQ(QDir(runner->workFile(QString())).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

}  // namespace

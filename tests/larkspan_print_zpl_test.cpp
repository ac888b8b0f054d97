// larkspan-print for thermal label printers. The ZPL it writes is printed by
// someone else's renderer (zpl-renderer-js) and read back: every label's
// barcodes decode (zbarimg) to that carton's data, and its texts and shapes
// lie where the PDF of the same mark, rasterised at the printer's
// resolution, has them. A raw queue receives the job byte for byte. With a
// resolution, the PDF's linear barcodes lie on the printer's dots.

#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_support.h"
#include "private_cups.h"
#include "raw_printer.h"
#include "zpl_render_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The program inherits CUPS_SERVER, which points at the private scheduler.
const bool g_cupsPrepared = (PrivateCups::prepare(), true);

// Three cartons of two orders.
const char kList[] = "箱号,PO,款号,收货人\r\n1,4500012345,ST-2024-A,上海某某公司\r\n2,4500012345,ST-2024-A,上海某某公司\r\n"
                     "3,4500012346,ST-2024-B,广州某某公司\r\n";
// Each carton's SSCC (extension 0, company prefix 6901234), as a reader gives it.
const char* const kSscc[] = {"00069012340000000016", "00069012340000000023", "00069012340000000030"};

// A 100 × 150 mm label with every kind of element: a frame, a rule, a filled
// ellipse, a logo, a fixed text, three texts of the packing list, the number,
// an SSCC with its text, a QR code, a Data Matrix and a Code 128 with its text.
// The barcodes' boxes, as fractions of the label, are kBarcodeBoxes.
QByteArray everyKindMark(const QString& printer) {
    QImage logo(48, 48, QImage::Format_RGB32);
    logo.fill(Qt::white);
    {
        QPainter p(&logo);
        p.fillRect(0, 0, 24, 24, Qt::black);
        p.fillRect(24, 24, 24, 24, Qt::black);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    QByteArray mark = R"({
  "larkspan": 2, "paper": "100x150mm", PRINTER
  "data": {"file": "list.csv"},
  "format": {"prefix": "C/NO. ", "digits": 1, "suffix": "", "total": true},
  "elements": [
    {"type": "box", "x": 0.03, "y": 0.02, "width": 0.94, "height": 0.96, "line": 0.8},
    {"type": "line", "x1": 0.03, "y1": 0.3, "x2": 0.97, "y2": 0.3, "line": 0.5},
    {"type": "ellipse", "x": 0.7, "y": 0.05, "width": 0.2, "height": 0.08, "line": 0.5, "fill": "#000000"},
    {"type": "picture", "x": 0.75, "y": 0.16, "width": 0.15, "height": 0.1, "png": "LOGO"},
    {"type": "text", "text": "MADE IN CHINA 中国制造", "x": 0.06, "y": 0.05, "size": 30, "face": "DejaVu Sans"},
    {"type": "text", "text": "PO: {PO}", "x": 0.06, "y": 0.12, "size": 30, "face": "DejaVu Sans"},
    {"type": "text", "text": "款号 {款号}", "x": 0.06, "y": 0.18, "size": 30},
    {"type": "text", "text": "收货人：{收货人}", "x": 0.06, "y": 0.24, "size": 30},
    {"type": "number", "x": 0.06, "y": 0.33, "size": 40, "face": "DejaVu Sans"},
    {"type": "barcode", "symbology": "gs1-128", "data": "(00){SSCC}", "sscc": {"extension": 0, "prefix": "6901234"},
     "x": 0.06, "y": 0.42, "width": 0.88, "height": 0.2, "text": true},
    {"type": "barcode", "symbology": "qr", "data": "PO {PO} C/NO. {n}/{N}", "x": 0.06, "y": 0.66, "width": 0.28, "height": 0.28},
    {"type": "barcode", "symbology": "datamatrix", "data": "{PO}-{n}", "x": 0.4, "y": 0.66, "width": 0.2, "height": 0.2},
    {"type": "barcode", "symbology": "code128", "data": "{款号}{n}", "x": 0.62, "y": 0.7, "width": 0.33, "height": 0.1, "text": true}
  ]
})";
    mark.replace("PRINTER", printer.toUtf8());
    mark.replace("LOGO", png.toBase64());
    return mark;
}
const QRectF kBarcodeBoxes[] = {{0.06, 0.42, 0.88, 0.2}, {0.06, 0.66, 0.28, 0.28}, {0.4, 0.66, 0.2, 0.2},
                                {0.62, 0.7, 0.33, 0.1}};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ink of the picture, black on white, one bit a pixel, inside `size`.
QImage inkOf(const QImage& picture, QSize size) {
    QImage ink(size, QImage::Format_Grayscale8);
    ink.fill(255);
    for (int y = 0; y < std::min(size.height(), picture.height()); ++y)
        for (int x = 0; x < std::min(size.width(), picture.width()); ++x)
            if (qGray(picture.pixel(x, y)) < 128) ink.setPixel(x, y, 0);
    return ink;
}

// The share of `a`'s ink, outside the rectangles left out, that has ink of
// `b` within one dot.
double inkNear(const QImage& a, const QImage& b, const std::vector<QRect>& leftOut) {
    long long ink = 0, near = 0;
    for (int y = 1; y + 1 < a.height(); ++y)
        for (int x = 1; x + 1 < a.width(); ++x) {
            if (qGray(a.pixel(x, y)) != 0) continue;
            if (std::any_of(leftOut.begin(), leftOut.end(), [&](const QRect& r) { return r.contains(x, y); })) continue;
            ++ink;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) found = qGray(b.pixel(x + dx, y + dy)) == 0;
            near += found;
        }
    return ink == 0 ? 0 : static_cast<double>(near) / ink;
}

class ZplPrintTest : public OnPrivateCups<::testing::Test>, protected PrintCommandWork {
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
    static void skipWithoutRenderer() {
        if (const QString why = zplRendererUnavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    }

    // Writes the job into `name` and returns the file's bytes.
    QByteArray zplOf(const QString& mark, const QStringList& options, const QString& name = QStringLiteral("run.zpl")) {
        const PrintCommandResult r = runner->run(QStringList{mark} + options + QStringList{QStringLiteral("--output"), name});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("已打印 3 张，3 个标签，已保存为ZPL文件：") + runner->workFile(name) + '\n');
        return readAll(runner->workFile(name));
    }

    // Each label's barcodes are its carton's, read by zbarimg from the
    // renderer's picture.
    void expectEveryCartonsBarcodes(const std::vector<QImage>& labels) {
        ASSERT_EQ(labels.size(), 3u);
        const char* const po[] = {"4500012345", "4500012345", "4500012346"};
        const char* const style[] = {"ST-2024-A", "ST-2024-A", "ST-2024-B"};
        for (int k = 0; k < 3; ++k) {
            QStringList expected{QString::fromLatin1(kSscc[k]),
                                 QStringLiteral("PO %1 C/NO. %2/3").arg(QLatin1String(po[k])).arg(k + 1),
                                 QLatin1String(style[k]) + QString::number(k + 1)};
            expected.sort();
            EXPECT_EQ(decoded(labels[k], runner->work()), expected) << "label " << k + 1;
        }
    }
};

TEST_F(ZplPrintTest, EveryKindOfElementPrintsWhereThePdfHasItWithItsCartonsBarcodes) {
    skipWithoutRenderer();
    writeFile(QStringLiteral("zpl.larkspan"), everyKindMark(QStringLiteral(R"("printer": {"language": "zpl", "dpi": 203},)")));
    const QByteArray zpl = zplOf(QStringLiteral("zpl.larkspan"), {});

    // What every label shares is stored once and recalled on each label;
    // the texts of an order's rows are stored while the order lasts.
    EXPECT_EQ(zpl.count("~DGR:LKDESIGN.GRF"), 1);
    EXPECT_EQ(zpl.count("^XGR:LKDESIGN.GRF"), 3);
    EXPECT_EQ(zpl.count("^IDR:LKDESIGN.GRF"), 1);
    EXPECT_TRUE(zpl.endsWith("^IDR:LKDESIGN.GRF^FS^XZ\n"));
    EXPECT_EQ(zpl.count("^XA^PW800^LL1200^LH0,0^CI28"), 3);
    EXPECT_EQ(zpl.count("^PQ"), 0);
    // A stored text is removed once no later label needs it.
    auto stored = QRegularExpression(QStringLiteral("~DG(R:LKF\\w+\\.GRF)")).globalMatch(QString::fromLatin1(zpl));
    int texts = 0;
    while (stored.hasNext()) {
        const QByteArray name = stored.next().captured(1).toLatin1();
        EXPECT_EQ(zpl.count("^ID" + name), 1) << name.constData();
        ++texts;
    }
    EXPECT_GT(texts, 0);

    const ZplRendering zplLabels = renderZpl(zpl, QSize(800, 1200), 8);
    ASSERT_TRUE(zplLabels.error.isEmpty()) << zplLabels.error.toStdString();
    expectEveryCartonsBarcodes(zplLabels.labels);

    // The same mark as a PDF for the same printer, at its 8 dots a millimetre.
    writeFile(QStringLiteral("pdf.larkspan"), everyKindMark(QStringLiteral(R"("printer": {"dpi": 203},)")));
    const PrintCommandResult pdf =
        runner->run({QStringLiteral("pdf.larkspan"), QStringLiteral("--output"), QStringLiteral("run.pdf")});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    const std::vector<QImage> pages = pdfPages(runner->workFile(QStringLiteral("run.pdf")), 8 * 25.4);
    ASSERT_EQ(pages.size(), 3u);
    std::vector<QRect> barcodes;
    for (const QRectF& b : kBarcodeBoxes)
        barcodes.push_back(QRect(qRound(b.x() * 800), qRound(b.y() * 1200), qRound(b.width() * 800),
                                 qRound(b.height() * 1200)));
    for (int k = 0; k < 3; ++k) {
        const QImage fromZpl = inkOf(zplLabels.labels[k], QSize(800, 1200));
        const QImage fromPdf = inkOf(pages[k], QSize(800, 1200));
        // The texts and shapes: each one's ink within a dot of the other's
        // (the barcodes' modules are the printer's own, read above).
        EXPECT_GT(inkNear(fromZpl, fromPdf, barcodes), 0.97) << "label " << k + 1;
        EXPECT_GT(inkNear(fromPdf, fromZpl, barcodes), 0.97) << "label " << k + 1;
    }
}

// At 300 dpi (12 dots a millimetre), with copies of each label and the
// calibration: ^LH takes what moves right or down, the fields what moves up.
TEST_F(ZplPrintTest, At300DpiCopiesAndOffsetsGoIntoTheCommands) {
    skipWithoutRenderer();
    writeFile(QStringLiteral("zpl.larkspan"), everyKindMark(QStringLiteral(R"("printer": {"language": "zpl", "dpi": 300},)")));
    const QByteArray plain = zplOf(QStringLiteral("zpl.larkspan"), {});
    const QByteArray moved = zplOf(QStringLiteral("zpl.larkspan"),
                                   {QStringLiteral("--copies"), QStringLiteral("2"), QStringLiteral("--offset-x"),
                                    QStringLiteral("2"), QStringLiteral("--offset-y"), QStringLiteral("-1")},
                                   QStringLiteral("moved.zpl"));
    EXPECT_EQ(moved.count("^XA^PW1200^LL1800^LH24,0^CI28"), 3);
    EXPECT_EQ(moved.count("^PQ2^XZ"), 3);
    EXPECT_EQ(moved.count("~DGR:LKDESIGN.GRF"), 1);

    const ZplRendering a = renderZpl(plain, QSize(1200, 1800), 12);
    const ZplRendering b = renderZpl(moved, QSize(1200, 1800), 12);
    ASSERT_TRUE(a.error.isEmpty() && b.error.isEmpty()) << a.error.toStdString() << b.error.toStdString();
    expectEveryCartonsBarcodes(b.labels);
    // Moved 2 mm right and 1 mm up: 24 and 12 dots, every dot of the label.
    ASSERT_EQ(a.labels.size(), 3u);
    const QImage before = inkOf(a.labels[0], QSize(1200, 1800));
    const QImage after = inkOf(b.labels[0], QSize(1200, 1800));
    long long ink = 0, same = 0;
    for (int y = 12; y < 1800; ++y)
        for (int x = 0; x + 24 < 1200; ++x) {
            if (qGray(before.pixel(x, y)) != 0) continue;
            ++ink;
            same += qGray(after.pixel(x + 24, y - 12)) == 0;
        }
    EXPECT_GT(ink, 10000);
    EXPECT_GT(static_cast<double>(same) / ink, 0.99);
}

// A text that changes on every label goes as pieces: what it shares with the
// label before (stored once) and the rest. Each label of a run crossing 9 to
// 10 and 99 to 100 prints dot for dot as that carton's label printed alone.
TEST_F(ZplPrintTest, TextsThatChangeOnEveryLabelPrintAsEachLabelAlone) {
    skipWithoutRenderer();
    writeFile(QStringLiteral("m.larkspan"), R"({
  "larkspan": 2, "paper": "100x50mm", "printer": {"language": "zpl", "dpi": 203},
  "cartons": {"from": 1, "to": 120},
  "format": {"prefix": "C/NO. ", "digits": 1, "suffix": " 箱", "total": false},
  "elements": [
    {"type": "number", "x": 0.05, "y": 0.05, "size": 60},
    {"type": "text", "text": "SSCC {SSCC} / {n}", "x": 0.05, "y": 0.3, "size": 30},
    {"type": "barcode", "symbology": "gs1-128", "data": "(00){SSCC}", "sscc": {"extension": 0, "prefix": "6901234"},
     "x": 0.05, "y": 0.5, "width": 0.9, "height": 0.45, "text": true}
  ]
})");
    const QList<int> cartons{8, 9, 10, 11, 98, 99, 100, 101};
    QByteArray run;
    QByteArray alone;
    for (int i = 0; i < cartons.size(); ++i) {
        const bool start = i == 0 || cartons[i] != cartons[i - 1] + 1;
        if (start) {
            int to = cartons[i];
            while (cartons.contains(to + 1)) ++to;
            const PrintCommandResult r = runner->run({QStringLiteral("m.larkspan"), QStringLiteral("--from"),
                                                      QString::number(cartons[i]), QStringLiteral("--to"),
                                                      QString::number(to), QStringLiteral("--output"),
                                                      QStringLiteral("run.zpl")});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            run += readAll(runner->workFile(QStringLiteral("run.zpl")));
        }
        const PrintCommandResult r = runner->run({QStringLiteral("m.larkspan"), QStringLiteral("--from"),
                                                  QString::number(cartons[i]), QStringLiteral("--to"),
                                                  QString::number(cartons[i]), QStringLiteral("--output"),
                                                  QStringLiteral("one.zpl")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        alone += readAll(runner->workFile(QStringLiteral("one.zpl")));
    }
    // The run recalls pieces it stored; a label alone has none.
    EXPECT_GT(run.count("^XGR:LKF"), 0);
    const ZplRendering fromRun = renderZpl(run, QSize(800, 400), 8);
    const ZplRendering fromAlone = renderZpl(alone, QSize(800, 400), 8);
    ASSERT_TRUE(fromRun.error.isEmpty() && fromAlone.error.isEmpty());
    ASSERT_EQ(fromRun.labels.size(), static_cast<std::size_t>(cartons.size()));
    ASSERT_EQ(fromAlone.labels.size(), static_cast<std::size_t>(cartons.size()));
    for (int i = 0; i < cartons.size(); ++i)
        EXPECT_EQ(inkOf(fromRun.labels[i], QSize(800, 400)), inkOf(fromAlone.labels[i], QSize(800, 400)))
            << "carton " << cartons[i];
}

// What a label printer cannot print is refused before anything is written,
// with a message that names it.
TEST_F(ZplPrintTest, WhatAThermalPrinterCannotPrintIsRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* what;
        QByteArray mark;
        QStringList options;
        QString message;  // a part of the message
    } cases[] = {
        {"a coloured text",
         R"({"larkspan": 2, "paper": "100x150mm", "elements": [{"type": "text", "text": "{n}", "x": 0.1, "y": 0.1, "color": "#c80000"}]})",
         {QStringLiteral("--dpi"), QStringLiteral("203")},
         QStringLiteral("第 1 个文字")},
        {"a grey fill",
         R"({"larkspan": 2, "paper": "100x150mm", "elements": [{"type": "number", "x": 0.1, "y": 0.5},
             {"type": "box", "x": 0.1, "y": 0.1, "width": 0.5, "height": 0.2, "fill": "#808080"}]})",
         {QStringLiteral("--dpi"), QStringLiteral("300")},
         QStringLiteral("第 1 个方框的填充颜色 #808080")},
        {"two labels a sheet",
         R"({"larkspan": 2, "paper": "100x150mm", "perSheet": 2, "elements": [{"type": "number", "x": 0.1, "y": 0.5}]})",
         {QStringLiteral("--dpi"), QStringLiteral("203")},
         QStringLiteral("每版标签数为 2 时无法用 ZPL 打印：请用 --language pdf，或 --per-sheet 1")},
        {"no resolution",
         R"({"larkspan": 2, "paper": "100x150mm", "elements": [{"type": "number", "x": 0.1, "y": 0.5}]})",
         {},
         QStringLiteral("--dpi")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(QStringLiteral("m.larkspan"), c.mark);
        const PrintCommandResult r =
            runner->run(QStringList{QStringLiteral("m.larkspan"), QStringLiteral("--language"), QStringLiteral("zpl")} +
                        c.options + QStringList{QStringLiteral("--output"), QStringLiteral("run.zpl")});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(runner->workFile(QStringLiteral("run.zpl"))));
        EXPECT_EQ(QDir(runner->work()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("design.png"), QStringLiteral("list.csv"), QStringLiteral("m.larkspan")}));
    }
    // A ZPL job is not written under a PDF's name, nor a PDF under a ZPL's.
    writeFile(QStringLiteral("m.larkspan"), everyKindMark(QString()));
    PrintCommandResult r = runner->run({QStringLiteral("m.larkspan"), QStringLiteral("--language"), QStringLiteral("zpl"),
                                        QStringLiteral("--dpi"), QStringLiteral("203"), QStringLiteral("--output"),
                                        QStringLiteral("run.pdf")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral(".zpl"))) << r.err.toStdString();
    r = runner->run({QStringLiteral("m.larkspan"), QStringLiteral("--output"), QStringLiteral("run.zpl")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral(".pdf"))) << r.err.toStdString();
    // A mark saved for a label printer, asked for a PDF: one line naming the
    // option that makes one, and it does.
    writeFile(QStringLiteral("m.larkspan"),
              R"({"larkspan": 2, "paper": "100x150mm", "printer": {"language": "zpl", "dpi": 203},
                  "elements": [{"type": "number", "x": 0.1, "y": 0.5}]})");
    r = runner->run({QStringLiteral("m.larkspan"), QStringLiteral("--to"), QStringLiteral("2"), QStringLiteral("--output"),
                     QStringLiteral("run.pdf")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("larkspan-print: 唛头文件指定用 ZPL 打印（热敏标签打印机）；要写成 PDF 文件，请加上 --language pdf"));
    r = runner->run({QStringLiteral("m.larkspan"), QStringLiteral("--to"), QStringLiteral("2"), QStringLiteral("--language"),
                     QStringLiteral("pdf"), QStringLiteral("--output"), QStringLiteral("run.pdf")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(runner->workFile(QStringLiteral("run.pdf"))));
}

// A raw queue on the private scheduler, printing to a listener on this machine.
TEST_F(ZplPrintTest, ARawQueueReceivesTheJobByteForByte) {
    if (const std::string why = queueUnavailable(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(queueStarted());
    RawPrinter printer;
    ASSERT_TRUE(printer.listening());
    ASSERT_EQ(printer.addQueue(QStringLiteral("LarkspanZebra")), QString());

    writeFile(QStringLiteral("zpl.larkspan"), everyKindMark(QStringLiteral(R"("printer": {"language": "zpl", "dpi": 203},)")));
    const QStringList options{QStringLiteral("--copies"), QStringLiteral("3")};
    const QByteArray file = zplOf(QStringLiteral("zpl.larkspan"), options);
    const PrintCommandResult r = runner->run(QStringList{QStringLiteral("zpl.larkspan")} + options +
                                             QStringList{QStringLiteral("--printer"), QStringLiteral("LarkspanZebra")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("已打印 3 张，3 个标签，已发送至打印机：LarkspanZebra"))) << r.out.toStdString();
    EXPECT_EQ(printer.nextJob(), file);
    EXPECT_EQ(file.count("^PQ3^XZ"), 3);
}

// With a resolution, a PDF's linear barcodes lie on the printer's dots:
// rasterised there, each bar and space is a whole number of modules of
// whole dots, with no grey edge.
TEST_F(ZplPrintTest, APdfForAPrintersResolutionHasItsBarsOnWholeDots) {
    writeFile(QStringLiteral("m.larkspan"), everyKindMark(QString()));
    for (const int dpi : {203, 300}) {
        SCOPED_TRACE(dpi);
        const PrintCommandResult r = runner->run({QStringLiteral("m.larkspan"), QStringLiteral("--dpi"),
                                                  QString::number(dpi), QStringLiteral("--output"),
                                                  QStringLiteral("run.pdf")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
                        QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-gray"), QStringLiteral("-png"),
                        runner->workFile(QStringLiteral("run.pdf")), runner->workFile(QStringLiteral("page"))});
        ASSERT_TRUE(pdftoppm.waitForFinished(60000));
        QDir work(runner->work());
        const QStringList made = work.entryList({QStringLiteral("page*.png")}, QDir::Files);
        ASSERT_EQ(made.size(), 1);
        const QImage page(runner->workFile(made.front()));
        work.remove(made.front());
        ASSERT_FALSE(page.isNull());
        // A line across the SSCC's bars, the middle of its box's upper half.
        const int y = qRound((0.42 + 0.05) * page.height());
        std::vector<int> runs;
        int grey = 0;
        int length = 0;
        bool dark = false;
        for (int x = qRound(0.06 * page.width()); x < qRound(0.94 * page.width()); ++x) {
            const int g = qGray(page.pixel(x, y));
            grey += g > 0 && g < 255;
            if (length > 0 && (g < 128) != dark) {
                if (!runs.empty() || dark) runs.push_back(length);
                length = 0;
            }
            dark = g < 128;
            ++length;
        }
        if (dark) runs.push_back(length);
        EXPECT_EQ(grey, 0);
        ASSERT_GT(runs.size(), 60u);
        const int module = *std::min_element(runs.begin(), runs.end());
        EXPECT_GE(module, dpi == 203 ? 4 : 6);  // the smallest module of an SSCC
        for (int run : runs) EXPECT_EQ(run % module, 0) << run << " dots, module " << module;
    }
}

}  // namespace

// A ZPL run's label texts drawn ahead on threads of their own: the labels
// come to the writer in order, whatever thread drew them and however far
// ahead, and the job written is the same byte for byte as the one whose
// writer drew every text itself. A text's columns, which the writer compares
// from label to label, are its dots turned column by column.

#include "barcode_cache.h"
#include "barcode_check.h"
#include "csv_table.h"
#include "job_assembly.h"
#include "label_paper.h"
#include "label_render.h"
#include "packing_list.h"
#include "zpl_ink.h"
#include "zpl_ink_ahead.h"
#include "zpl_output.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

// A bitmap of `width` by `height` dots with the dots listed set.
lk::ZplBitmap bitmapWith(int width, int height, std::initializer_list<QPoint> dots) {
    lk::ZplBitmap b;
    b.width = width;
    b.height = height;
    b.rowBytes = (width + 7) / 8;
    b.bits = QByteArray(b.bytes(), '\0');
    for (const QPoint& d : dots) b.bits[d.y() * b.rowBytes + d.x() / 8] |= static_cast<char>(0x80 >> (d.x() % 8));
    return b;
}

TEST(ZplInk, ColumnsAreTheDotsTurnedWithBlankColumnsAndTheInksEnd) {
    // Dots at the corners of whole bytes and bands, in bitmaps whose sides
    // are not whole bytes.
    struct Case {
        int width, height;
        std::initializer_list<QPoint> dots;
        int inkEnd;
    };
    const Case cases[] = {
        {1, 1, {{0, 0}}, 1},
        {11, 9, {{0, 0}, {7, 7}, {8, 8}, {10, 3}}, 11},
        {20, 17, {{9, 16}, {15, 8}, {0, 15}}, 16},
        {13, 3, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        const lk::ZplBitmap b = bitmapWith(c.width, c.height, c.dots);
        const ZplColumns columns = zplColumnsOf(b);
        ASSERT_EQ(columns.stride, (c.height + 7) / 8);
        ASSERT_EQ(columns.dots.size(), qsizetype(c.width) * columns.stride);
        EXPECT_EQ(columns.inkEnd, c.inkEnd);
        for (int x = 0; x < c.width; ++x) {
            bool any = false;
            for (int y = 0; y < c.height; ++y) {
                const bool dot = (static_cast<uchar>(columns.column(x)[y / 8]) >> (7 - y % 8)) & 1;
                EXPECT_EQ(dot, b.dot(x, y)) << x << "," << y;
                any = any || dot;
            }
            EXPECT_EQ(columns.blank[x] != 0, !any) << x;
        }
    }
}

// Label k's texts as a drawer makes them: one text for each of k % 3 + 1
// elements, placed at (k, element).
ZplDrawnLabel labelFor(long long k) {
    ZplDrawnLabel label;
    label.texts.resize(static_cast<std::size_t>(k % 3 + 1));
    for (std::size_t i = 0; i < label.texts.size(); ++i) label.texts[i] = ZplDrawnText{{{}, QPoint(int(k), int(i))}, {}};
    return label;
}

TEST(ZplInkAhead, LabelsComeInOrderEachFromItsDrawerOrEmptyWhenItFailed) {
    constexpr long long kLabels = 500;
    std::atomic<int> drawers = 0;
    ZplInkAhead ahead(
        kLabels, 3,
        [&drawers]() -> ZplInkAhead::Drawer {
            // The first thread's drawer cannot be made: its labels come empty.
            if (drawers++ == 0) throw std::runtime_error("no drawer");
            return [](long long k) {
                if (k == 77) throw std::bad_alloc();
                return labelFor(k);
            };
        },
        4);
    int drawn = 0;
    for (long long k = 0; k < kLabels; ++k) {
        const ZplDrawnLabel label = ahead.take(k);
        if (k == 77) {
            EXPECT_TRUE(label.texts.empty());
        }
        if (label.texts.empty()) continue;
        ++drawn;
        const ZplDrawnLabel want = labelFor(k);
        ASSERT_EQ(label.texts.size(), want.texts.size()) << k;
        for (std::size_t i = 0; i < want.texts.size(); ++i) EXPECT_EQ(label.texts[i]->ink.at, want.texts[i]->ink.at);
    }
    EXPECT_EQ(drawers.load(), 3);
    EXPECT_GT(drawn, kLabels / 10);
}

TEST(ZplInkAhead, WithoutThreadsNothingIsDrawnAndAnEndedRunStopsItsThreads) {
    ZplInkAhead none(10, 0, [] { return ZplInkAhead::Drawer([](long long k) { return labelFor(k); }); });
    EXPECT_TRUE(none.take(0).texts.empty());
    // A run refused at its third label: the threads drawing ahead end with it.
    ZplInkAhead ahead(1000000, 2, [] { return ZplInkAhead::Drawer([](long long k) { return labelFor(k); }); }, 8);
    for (long long k = 0; k < 3; ++k) EXPECT_EQ(ahead.take(k).texts.size(), labelFor(k).texts.size());
}

// A blank 100 × 150 mm label of cartons 1 to 40 from a packing list: texts
// that change with the order (stored once, recalled), the number and an
// SSCC's text that change on every label, a fixed text, and a Code 128 text
// of the order and the carton.
PrintJobRecord listJob(int dpi) {
    QString csv = QStringLiteral("箱号,PO,收货人\n");
    for (int n = 1; n <= 40; ++n)
        csv += QStringLiteral("%1,45000%2,上海某某公司 %3 号仓\n").arg(n).arg(10000 + (n - 1) / 6).arg((n - 1) / 6 % 4);
    auto list = std::make_shared<const lk::PackingList>(lk::PackingList::fromTable(lk::readCsvText(csv).table).list);
    Mark mark;
    mark.paper = paperFromText(QStringLiteral("100x150mm"));
    mark.printer = LabelPrinter{PrinterLanguage::Zpl, dpi};
    mark.from = 1;
    mark.to = 40;
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    const auto text = [](const char* t, double y, int turned = 0) {
        return TextElement{QString::fromUtf8(t), 0.06, y, 30.0 / 665, QStringLiteral("DejaVu Sans"), 0, turned};
    };
    mark.elements = {
        text("MADE IN CHINA", 0.04),
        text("PO: {PO}", 0.1),
        text("收货人：{收货人}", 0.16),
        text("{PO}", 0.3, 1),
        NumberElement{0.06, 0.22, 40, QStringLiteral("DejaVu Sans"), 0, 0},
        BarcodeElement{BarcodeSymbology::Gs1_128, QStringLiteral("(00){SSCC}"),
                       lk::SsccDefinition{0, QStringLiteral("6901234")}, 0.06, 0.5, 0.88, 0.2, true},
        BarcodeElement{BarcodeSymbology::Code128, QStringLiteral("{PO}-{n}"), std::nullopt, 0.3, 0.75, 0.6, 0.12,
                       true},
    };
    JobChoices choices;
    choices.packingList = list;
    return assembleJob(mark, choices);
}

TEST(ZplOutput, TextsDrawnAheadMakeTheSameJobAsTheWriterAloneAtBothResolutions) {
    QTemporaryDir dir;
    for (const int dpi : {203, 300}) {
        SCOPED_TRACE(dpi);
        const PrintJobRecord job = listJob(dpi);
        const LabelCanvas canvas = labelCanvas(QImage(), job);
        QByteArray written[2];
        for (const int threads : {0, 3}) {
            const QString path = dir.filePath(QStringLiteral("job%1.zpl").arg(threads));
            QString refusal;
            ASSERT_EQ(writeZplJob(path, QSizeF(100, 150), 1, canvas, job, {}, {}, {}, &refusal, threads),
                      SheetsWritten::Complete)
                << refusal.toStdString();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            written[threads ? 1 : 0] = f.readAll();
        }
        EXPECT_EQ(written[0].count("^XA^PW"), 40);
        EXPECT_TRUE(written[0] == written[1]) << written[0].size() << " bytes alone, " << written[1].size() << " ahead";
    }
}

// A QR code too near the label's top for the printer's own command goes as a
// picture of libzint's modules, even after the check before printing has
// encoded the run's symbols for their size alone.
TEST(ZplOutput, AQrCodeGoingAsAPictureHasLibzintsModulesAfterTheCheck) {
    Mark mark;
    mark.paper = paperFromText(QStringLiteral("100x150mm"));
    mark.printer = LabelPrinter{PrinterLanguage::Zpl, 203};
    mark.from = 1;
    mark.to = 12;
    // 60 dots square at the top: 2-dot modules, the symbol 8 dots down.
    mark.elements = {BarcodeElement{BarcodeSymbology::Qr, QStringLiteral("CTN {n}"), std::nullopt, 0.1, 0, 0.075, 0.05,
                                    false}};
    const PrintJobRecord checked = assembleJob(mark, {});
    const PrintJobRecord drawn = assembleJob(mark, {});
    ASSERT_FALSE(barcodeRefusal(checked).has_value());
    // The other job's cache holds the symbols as libzint draws them.
    const LabelStyle style = labelStyle(drawn, 1, 1, StyleUse::Fields);
    const auto& barcode = std::get<BarcodeElementStyle>(style.elements[0]);
    bool masksDiffer = false;
    for (int n = 1; n <= 12; ++n) {
        const QString data = barcodeElementData(barcode, cartonContext(style, n));
        const BarcodeEncoding e = drawn.barcodeCache->encoding(BarcodeSymbology::Qr, data, BarcodeNeed::Modules);
        ASSERT_TRUE(e.ok());
        const BarcodeEncoding sized = encodeBarcode(BarcodeSymbology::Qr, data, BarcodeNeed::Size);
        masksDiffer = masksDiffer || sized.symbol->bits != e.symbol->bits;
    }
    ASSERT_TRUE(masksDiffer) << "no carton shows whether the picture takes the drawn modules";
    QTemporaryDir dir;
    QByteArray written[2];
    for (int i = 0; i < 2; ++i) {
        const PrintJobRecord& job = i ? drawn : checked;
        const QString path = dir.filePath(QStringLiteral("job%1.zpl").arg(i));
        QString refusal;
        ASSERT_EQ(writeZplJob(path, QSizeF(100, 150), 1, labelCanvas(QImage(), job), job, {}, {}, {}, &refusal, 0),
                  SheetsWritten::Complete)
            << refusal.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        written[i] = f.readAll();
    }
    EXPECT_EQ(written[0].count("^GFA"), 12);
    EXPECT_EQ(written[0].count("^BQ"), 0);
    EXPECT_TRUE(written[0] == written[1]);
}

}  // namespace

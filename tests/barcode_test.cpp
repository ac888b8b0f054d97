// Barcode symbols from libzint, and the refusals before a job with barcode
// elements prints: each names the element and, where it depends on one, the
// carton.

#include "barcode_cache.h"
#include "barcode_check.h"
#include "barcode_dots.h"
#include "barcode_symbol.h"
#include "csv_table.h"
#include "job_refusal.h"
#include "label_render.h"
#include "packing_list.h"

#include <zint.h>

#include <QGuiApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

// libzint's own raster of the data at one pixel a module: what the symbol's
// grid, read from the vector output, must show.
std::vector<std::vector<bool>> zintRaster(BarcodeSymbology symbology, const QString& data) {
    zint_symbol* s = ZBarcode_Create();
    const bool linear = symbology == BarcodeSymbology::Code128 || symbology == BarcodeSymbology::Gs1_128;
    s->symbology = symbology == BarcodeSymbology::Code128   ? BARCODE_CODE128
                   : symbology == BarcodeSymbology::Gs1_128 ? BARCODE_GS1_128
                   : symbology == BarcodeSymbology::Qr      ? BARCODE_QRCODE
                                                            : BARCODE_DATAMATRIX;
    s->input_mode = symbology == BarcodeSymbology::Gs1_128 ? GS1_MODE | GS1PARENS_MODE : UNICODE_MODE;
    if (!linear && data.toUtf8().size() != data.size()) s->eci = 26;
    if (symbology == BarcodeSymbology::DataMatrix) s->option_3 = DM_SQUARE;
    s->scale = 0.5f;
    s->show_hrt = 0;
    s->output_options = BARCODE_QUIET_ZONES;
    const QByteArray bytes = data.toUtf8();
    std::vector<std::vector<bool>> rows;
    if (ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   static_cast<int>(bytes.size()), 0) == 0) {
        for (int y = 0; y < (linear ? 1 : s->bitmap_height); ++y) {
            std::vector<bool> row;
            for (int x = 0; x < s->bitmap_width; ++x) row.push_back(s->bitmap[3 * (y * s->bitmap_width + x)] < 128);
            rows.push_back(row);
        }
    }
    ZBarcode_Delete(s);
    return rows;
}

TEST(BarcodeSymbol, GridAndMergedRectanglesShowLibzintsModules) {
    struct Case {
        BarcodeSymbology symbology;
        const char* data;
        const char* text;
    };
    const Case cases[] = {
        {BarcodeSymbology::Code128, "12345", "12345"},
        {BarcodeSymbology::Gs1_128, "(00)069012340000000078", "(00)069012340000000078"},
        {BarcodeSymbology::Gs1_128, "(02)06901234000016(37)12", "(02)06901234000016(37)12"},
        {BarcodeSymbology::Qr, "PO 4500012345 C/NO. 7/250", ""},
        {BarcodeSymbology::Qr, "PO 订单-二 C/NO. 2/3", ""},
        {BarcodeSymbology::DataMatrix, "PO 4500012345 C/NO. 7/250", ""},
        {BarcodeSymbology::DataMatrix, "订单", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const BarcodeEncoding e = encodeBarcode(c.symbology, QString::fromUtf8(c.data));
        ASSERT_TRUE(e.ok()) << e.error.toStdString();
        const BarcodeSymbol& s = *e.symbol;
        const auto raster = zintRaster(c.symbology, QString::fromUtf8(c.data));
        ASSERT_EQ(static_cast<int>(raster.size()), s.rows);
        ASSERT_EQ(static_cast<int>(raster[0].size()), s.columns);
        if (!s.linear) {
            EXPECT_EQ(s.rows, s.columns);  // square, quiet zones included
        }
        // Every module as libzint rasters it; the quiet zones stay light.
        int darkModules = 0;
        for (int y = 0; y < s.rows; ++y)
            for (int x = 0; x < s.columns; ++x) {
                ASSERT_EQ(s.dark(x, y), raster[y][x]) << x << "," << y;
                darkModules += s.dark(x, y);
            }
        EXPECT_FALSE(s.dark(0, 0));
        EXPECT_FALSE(s.dark(s.columns - 1, s.rows - 1));
        // The rectangles cover exactly the dark modules, each once; each row
        // of a rectangle is a whole bar (light on either side).
        const std::vector<QRect> rects = s.rectangles();
        QSet<int> covered;
        for (const QRect& r : rects)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                EXPECT_TRUE(r.left() == 0 || !s.dark(r.left() - 1, y));
                EXPECT_TRUE(r.right() == s.columns - 1 || !s.dark(r.right() + 1, y));
                for (int x = r.left(); x <= r.right(); ++x) {
                    EXPECT_TRUE(s.dark(x, y)) << x << "," << y;
                    EXPECT_FALSE(covered.contains(y * s.columns + x)) << x << "," << y;
                    covered.insert(y * s.columns + x);
                }
            }
        EXPECT_EQ(covered.size(), darkModules);
        // Bars of equal place in following rows are one rectangle (the finder patterns' sides).
        if (!s.linear) {
            EXPECT_LT(rects.size() * 2, static_cast<std::size_t>(darkModules));
        }
        EXPECT_EQ(s.text, QString::fromUtf8(c.text));
    }
}

TEST(BarcodeSymbol, WhatTheSymbologyCannotTakeIsRefusedWithAWarningCountedAsRefusal) {
    struct Case {
        BarcodeSymbology symbology;
        QString data;
        const char* says;
    };
    const Case cases[] = {
        {BarcodeSymbology::Code128, QStringLiteral("订单 7"), "数据中有 Code 128 无法编码的字符"},
        {BarcodeSymbology::Code128, QString(), "条码数据为空"},
        // libzint only warns about a wrong check digit: refused all the same.
        {BarcodeSymbology::Gs1_128, QStringLiteral("(00)069012340000000079"), "GS1 数据不符合 GS1 标准"},
        {BarcodeSymbology::Gs1_128, QStringLiteral("(00)06901234000000007"), "GS1 数据无效"},
        {BarcodeSymbology::Gs1_128, QStringLiteral("069012340000000078"), "GS1 数据无效"},
        {BarcodeSymbology::Gs1_128, QStringLiteral("(00)06901234000000007８"), "GS1 数据无效"},
        {BarcodeSymbology::Qr, QString(8000, QLatin1Char('A')), "数据太长，QR 码容纳不下"},
        {BarcodeSymbology::DataMatrix, QString(4000, QLatin1Char('A')), "数据太长，Data Matrix 容纳不下"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.left(30).toStdString());
        const BarcodeEncoding e = encodeBarcode(c.symbology, c.data);
        EXPECT_FALSE(e.ok());
        EXPECT_TRUE(e.error.startsWith(QString::fromUtf8(c.says))) << e.error.toStdString();
    }
}

// A symbol a label printer draws itself is encoded for its size alone: it is
// refused for the same reasons, and has the drawn symbol's size, quiet zones
// and ink. Only a QR code's modules may differ (its mask is not chosen).
TEST(BarcodeSymbol, ASymbolForItsSizeIsRefusedAndSizedAsTheDrawnOne) {
    struct Case {
        BarcodeSymbology symbology;
        QString data;
    };
    const Case cases[] = {
        {BarcodeSymbology::Qr, QStringLiteral("PO 4500012345 C/NO. 7/250")},
        {BarcodeSymbology::Qr, QStringLiteral("PO 订单-二 C/NO. 2/3")},
        {BarcodeSymbology::Qr, QString(600, QLatin1Char('7')) + QStringLiteral("收货人 ABC")},
        {BarcodeSymbology::Qr, QString(8000, QLatin1Char('A'))},
        {BarcodeSymbology::Qr, QString()},
        {BarcodeSymbology::DataMatrix, QStringLiteral("CTN0000123PO4500012345")},
        {BarcodeSymbology::Gs1_128, QStringLiteral("(00)069012340000000078")},
        {BarcodeSymbology::Gs1_128, QStringLiteral("(00)069012340000000079")},
        {BarcodeSymbology::Code128, QStringLiteral("订单 7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.left(30).toStdString());
        const BarcodeEncoding drawn = encodeBarcode(c.symbology, c.data);
        const BarcodeEncoding sized = encodeBarcode(c.symbology, c.data, BarcodeNeed::Size);
        ASSERT_EQ(sized.ok(), drawn.ok());
        EXPECT_EQ(sized.error, drawn.error);
        if (!drawn.ok()) continue;
        const BarcodeSymbol& d = *drawn.symbol;
        const BarcodeSymbol& s = *sized.symbol;
        EXPECT_TRUE(d.drawable);
        EXPECT_EQ(s.linear, d.linear);
        EXPECT_EQ(s.columns, d.columns);
        EXPECT_EQ(s.rows, d.rows);
        EXPECT_EQ(s.text, d.text);
        EXPECT_EQ(lk::symbolInkModules(s), lk::symbolInkModules(d));
        if (c.symbology == BarcodeSymbology::Qr) {
            EXPECT_FALSE(s.drawable);
        } else {
            EXPECT_TRUE(s.drawable);
            EXPECT_EQ(s.bits, d.bits);
        }
    }
}

// A run's cache hands a symbol made for its size only to those who need no
// more; the modules, once asked for, serve everyone. Threads asking for the
// same symbols at once get one encoding of each.
TEST(BarcodeCache, ModulesAreEncodedWhenOnlyTheSizeWasAndEachSymbolOnce) {
    BarcodeCache cache;
    const QString data = QStringLiteral("PO 4500012345 C/NO. 7/250");
    const BarcodeEncoding sized = cache.encoding(BarcodeSymbology::Qr, data, BarcodeNeed::Size);
    ASSERT_TRUE(sized.ok());
    EXPECT_EQ(cache.encoding(BarcodeSymbology::Qr, data, BarcodeNeed::Size).symbol, sized.symbol);
    const BarcodeEncoding drawn = cache.encoding(BarcodeSymbology::Qr, data, BarcodeNeed::Modules);
    ASSERT_TRUE(drawn.ok());
    EXPECT_TRUE(drawn.symbol->drawable);
    EXPECT_EQ(drawn.symbol->bits, encodeBarcode(BarcodeSymbology::Qr, data).symbol->bits);
    EXPECT_EQ(cache.encoding(BarcodeSymbology::Qr, data, BarcodeNeed::Size).symbol, drawn.symbol);
    // A refusal is a refusal whatever the need.
    const QString tooLong(8000, QLatin1Char('A'));
    EXPECT_FALSE(cache.encoding(BarcodeSymbology::Qr, tooLong, BarcodeNeed::Size).ok());
    EXPECT_FALSE(cache.encoding(BarcodeSymbology::Qr, tooLong, BarcodeNeed::Modules).ok());

    constexpr int kThreads = 6;
    constexpr int kSymbols = 40;
    std::vector<std::vector<std::shared_ptr<const BarcodeSymbol>>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&cache, &got, t] {
            for (int n = 0; n < kSymbols; ++n)
                got[t].push_back(
                    cache.encoding(BarcodeSymbology::Qr, QStringLiteral("C/NO. %1").arg(n), BarcodeNeed::Size).symbol);
        });
    for (std::thread& t : threads) t.join();
    for (int t = 1; t < kThreads; ++t)
        for (int n = 0; n < kSymbols; ++n) EXPECT_EQ(got[t][n], got[0][n]) << "thread " << t << ", symbol " << n;
}

// Beside the drawing, the check hands each symbol forward through its lane's
// window: the drawing, in two lanes as a long PDF job is drawn, gets the
// very symbol the check encoded (the drawing ahead of it: the check takes
// the drawing's), asked again it is the same, and what the cache holds
// stays within its windows however long the run.
TEST(BarcodeCache, BesideTheDrawingEachSymbolIsEncodedOnceAndTheMemoryStaysBounded) {
    constexpr int kLanes = 2;
    constexpr int kEach = 5000;
    BarcodeCache cache;
    cache.handOver(kLanes);
    const auto data = [](int lane, int n) { return QStringLiteral("CTN %1").arg(lane * kEach + n); };
    std::vector<std::vector<std::shared_ptr<const BarcodeSymbol>>> checked(kLanes), drawn(kLanes);
    std::vector<std::size_t> mostHeld(kLanes, 0);
    std::vector<int> askedAgainDiffers(kLanes, 0);
    std::vector<std::thread> threads;
    for (int lane = 0; lane < kLanes; ++lane) {
        threads.emplace_back([&, lane] {
            for (int n = 0; n < kEach; ++n)
                checked[lane].push_back(
                    cache.checked(BarcodeSymbology::Code128, data(lane, n), BarcodeNeed::Modules, lane).symbol);
        });
        threads.emplace_back([&, lane] {
            for (int n = 0; n < kEach; ++n) {
                drawn[lane].push_back(cache.encoding(BarcodeSymbology::Code128, data(lane, n)).symbol);
                if (cache.encoding(BarcodeSymbology::Code128, data(lane, n)).symbol != drawn[lane].back())
                    ++askedAgainDiffers[lane];
                mostHeld[lane] = std::max(mostHeld[lane], cache.bytesHeld());
            }
        });
    }
    // The check's threads end once the drawing has taken all it handed forward.
    for (std::size_t t = 1; t < threads.size(); t += 2) threads[t].join();
    cache.drawingEnded();
    for (std::size_t t = 0; t < threads.size(); t += 2) threads[t].join();
    for (int lane = 0; lane < kLanes; ++lane) {
        EXPECT_EQ(askedAgainDiffers[lane], 0);
        int differ = 0;
        for (int n = 0; n < kEach; ++n) differ += checked[lane][n] != drawn[lane][n];
        EXPECT_EQ(differ, 0) << "lane " << lane << ": symbols encoded twice";
        // Each lane's window, what the drawing keeps, and an entry past either.
        EXPECT_LE(mostHeld[lane], kLanes * kBarcodeLaneBudget + kBarcodeKeptBudget + 4096);
    }
    EXPECT_LE(cache.bytesHeld(), kBarcodeKeptBudget + 4096);
}

// A job of cartons `from` to `to` with one barcode element.
PrintJobRecord barcodeJob(int from, int to, BarcodeElement barcode) {
    PrintJobRecord job;
    job.firstNumber = from;
    job.lastNumber = to;
    job.labelsPerSheet = 1;
    job.defaultFace = QStringLiteral("DejaVu Sans");
    job.elements.emplace_back(std::move(barcode));
    return job;
}

BarcodeElement element(BarcodeSymbology symbology, const char* data, std::optional<lk::SsccDefinition> sscc = {}) {
    BarcodeElement b;
    b.symbology = symbology;
    b.data = QString::fromUtf8(data);
    b.sscc = std::move(sscc);
    b.xRatio = 0.1;
    b.yRatio = 0.5;
    b.widthRatio = 0.8;
    b.heightRatio = 0.2;
    return b;
}

TEST(BarcodeJob, RefusalsNameTheElementAndTheCarton) {
    // The refusal measures a text element's box: that takes the font database.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "barcode_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
    const lk::SsccDefinition acme{0, QStringLiteral("6901234")};
    auto list = std::make_shared<lk::PackingList>(
        lk::PackingList::fromTable(lk::readCsvText(QStringLiteral("箱号,PO\n1,4500012345\n2,订单-二\n3,PO-333\n")).table).list);
    // A GTIN whose check digit is right for one carton only.
    const int goodCarton = lk::gs1CheckDigit(QStringLiteral("0690123400001"));
    struct Case {
        PrintJobRecord job;
        QString says;
    };
    std::vector<Case> cases = {
        {barcodeJob(1, 3, element(BarcodeSymbology::Gs1_128, "(00){SSCC}", acme)), QString()},
        {barcodeJob(1, 3, element(BarcodeSymbology::Gs1_128, "(00){SSCC}", lk::SsccDefinition{0, "690123"})),
         QStringLiteral("第 1 个条码（GS1-128）：SSCC 的厂商识别代码必须是 7 到 10 位数字")},
        {barcodeJob(1, 3, element(BarcodeSymbology::Gs1_128, "(00){SSCC}", lk::SsccDefinition{0, "69012345678"})),
         QStringLiteral("第 1 个条码（GS1-128）：SSCC 的厂商识别代码必须是 7 到 10 位数字")},
        // A ten-digit prefix leaves six digits for the carton.
        {barcodeJob(999998, 1000001, element(BarcodeSymbology::Gs1_128, "(00){SSCC}", lk::SsccDefinition{0, "6901234567"})),
         QStringLiteral("第 1 个条码（GS1-128）在箱号 1000000：箱号超出 SSCC 的容量（厂商识别代码为 10 位时，箱号最大为 999999）")},
        // A long run is checked on several threads: still the run's first refused carton.
        {barcodeJob(990001, 1009000, element(BarcodeSymbology::Gs1_128, "(00){SSCC}", lk::SsccDefinition{0, "6901234567"})),
         QStringLiteral("第 1 个条码（GS1-128）在箱号 1000000：")},
        {barcodeJob(1, 3, element(BarcodeSymbology::Gs1_128, "(00){n}")),
         QStringLiteral("第 1 个条码（GS1-128）在箱号 1：GS1 数据无效")},
        {barcodeJob(goodCarton, goodCarton + 1, element(BarcodeSymbology::Gs1_128, "(01)0690123400001{n}")),
         QStringLiteral("第 1 个条码（GS1-128）在箱号 %1：GS1 数据不符合 GS1 标准").arg(goodCarton + 1)},
        {barcodeJob(1, 3, element(BarcodeSymbology::Qr, "PO {PO}")),
         QStringLiteral("第 1 个条码（QR 码）：字段 {PO} 需要装箱单，请先载入装箱单")},
        {barcodeJob(1, 3, element(BarcodeSymbology::Code128, "{SSCC}")),
         QStringLiteral("第 1 个条码（Code 128）：字段 {SSCC} 需要先在条码中设置 SSCC")},
        {barcodeJob(1, 3, element(BarcodeSymbology::DataMatrix, "{n")),
         QStringLiteral("第 1 个条码（Data Matrix）：模板中的“{”没有对应的“}”")},
    };
    // Chinese in a PO column: QR takes it, Code 128 refuses its carton.
    Case qr{barcodeJob(1, 3, element(BarcodeSymbology::Qr, "PO {PO} C/NO. {n}/{N}")), QString()};
    qr.job.packingList = list;
    cases.push_back(qr);
    Case code128{barcodeJob(1, 3, element(BarcodeSymbology::Code128, "{PO}")),
                 QStringLiteral("第 1 个条码（Code 128）在箱号 2：数据中有 Code 128 无法编码的字符")};
    code128.job.packingList = list;
    cases.push_back(code128);
    // The second element is named as the second.
    Case second{barcodeJob(1, 3, element(BarcodeSymbology::Code128, "{n}")),
                QStringLiteral("第 2 个条码（QR 码）在箱号 1：条码数据为空")};
    second.job.elements.emplace_back(element(BarcodeSymbology::Qr, "{PO}"));
    second.job.packingList = std::make_shared<lk::PackingList>(
        lk::PackingList::fromTable(lk::readCsvText(QStringLiteral("箱号,PO\n1-3,\n")).table).list);
    cases.push_back(second);
    // A text's {SSCC} is the first barcode's.
    Case text{barcodeJob(1, 3, element(BarcodeSymbology::Gs1_128, "(00){SSCC}", acme)), QString()};
    text.job.elements.emplace_back(TextElement{QStringLiteral("SSCC {SSCC}"), 0.1, 0.1, 0.05, QString(), 0, 0});
    cases.push_back(text);

    for (const Case& c : cases) {
        const std::optional<JobRefusal> refused = jobRefusal(c.job);
        const QString error = refused ? refused->message : QString();
        if (c.says.isEmpty()) EXPECT_EQ(error, QString()) << std::get<BarcodeElement>(c.job.elements[0]).data.toStdString();
        else EXPECT_TRUE(error.startsWith(c.says)) << error.toStdString() << "\nwanted " << c.says.toStdString();
    }
}

// The check beside the drawing (larkspan-print's) answers as the check
// before printing does, on one lane or several: the first element refused,
// at the first carton of the run it refuses, whichever carton another
// element refuses first. It stops the drawing once it has found one; with
// no drawing to take its symbols it still goes through the whole run.
TEST(BarcodeJob, TheCheckBesideTheDrawingAnswersAsTheCheckBefore) {
    const lk::SsccDefinition tenDigits{0, QStringLiteral("6901234567")};
    std::vector<PrintJobRecord> jobs = {
        barcodeJob(1, 3000, element(BarcodeSymbology::Code128, "{n}")),
        barcodeJob(990001, 1009000, element(BarcodeSymbology::Gs1_128, "(00){SSCC}", tenDigits)),
        barcodeJob(1, 3, element(BarcodeSymbology::Gs1_128, "(00){n}")),
    };
    // The second element refuses every carton, the first only from 1000000 on.
    PrintJobRecord both = barcodeJob(999001, 1001000, element(BarcodeSymbology::Gs1_128, "(00){SSCC}", tenDigits));
    both.elements.emplace_back(element(BarcodeSymbology::Gs1_128, "(00){n}"));
    jobs.push_back(both);
    // A shared code beside a carton's own.
    PrintJobRecord shared = barcodeJob(1, 2500, element(BarcodeSymbology::Qr, "ACME PO 4500012345"));
    shared.elements.emplace_back(element(BarcodeSymbology::Code128, "C{n}"));
    jobs.push_back(shared);
    for (PrintJobRecord& job : jobs) {
        job.barcodeCache = std::make_shared<BarcodeCache>();
        const std::optional<BarcodeRefusal> before = barcodeRefusal(job);
        for (const int lanes : {1, 2, 3}) {
            PrintJobRecord beside = job;
            beside.barcodeCache = std::make_shared<BarcodeCache>();
            BarcodeCheckBeside check(beside, lanes);
            const std::optional<BarcodeRefusal> after = check.result();
            const QString wanted = before ? barcodeRefusalMessage(job, *before) : QString();
            EXPECT_EQ(after ? barcodeRefusalMessage(beside, *after) : QString(), wanted) << lanes << " lanes";
            EXPECT_EQ(check.stopsDrawing(), before.has_value());
        }
    }
    EXPECT_TRUE(barcodeRefusalMessage(both, *barcodeRefusal(both))
                    .startsWith(QStringLiteral("第 1 个条码（GS1-128）在箱号 1000000：")));
}

TEST(BarcodeJob, TheEdgeCheckCoversTheBox) {
    struct Case {
        double x, y, width, height;
        bool fits;
    };
    const Case cases[] = {
        {0, 0, 1, 1, true},
        {0.5, 0.75, 0.5, 0.25, true},
        {0.5, 0.5, 0.51, 0.2, false},
        {0.1, 0.85, 0.5, 0.2, false},
    };
    for (const Case& c : cases) {
        PrintJobRecord job = barcodeJob(1, 3, element(BarcodeSymbology::Code128, "{n}"));
        job.elements.insert(job.elements.begin(), element(BarcodeSymbology::Qr, "{n}"));
        BarcodeElement& b = std::get<BarcodeElement>(job.elements[1]);
        b.xRatio = c.x;
        b.yRatio = c.y;
        b.widthRatio = c.width;
        b.heightRatio = c.height;
        const std::optional<JobRefusal> past = jobRefusal(job);
        EXPECT_EQ(!past.has_value(), c.fits) << c.x << " " << c.y;
        if (past) {
            EXPECT_EQ(past->kind, JobRefusal::Kind::ElementPastEdge);
            EXPECT_EQ(past->element, 1);
            EXPECT_EQ(past->message, QStringLiteral("第 2 个条码（Code 128）会超出标签边缘"));
        }
    }
}

}  // namespace

// TSPL for label printers. The job is read back by a TSPL reader of the
// tests' own (tspl_reader.h), which draws each label as a printer would:
// every label's barcodes decode (zbarimg) to that carton's data, and its
// texts, shapes and bars lie within a dot of where the PDF of the same job,
// rasterised at the printer's resolution, has them.

#include "csv_table.h"
#include "job_assembly.h"
#include "label_paper.h"
#include "label_render.h"
#include "packing_list.h"
#include "print_support.h"
#include "sheet_output.h"
#include "tspl_output.h"
#include "tspl_reader.h"
#include "tspl_refusal.h"
#include "zpl_render_support.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each carton's SSCC (extension 0, company prefix 6901234), as a reader gives it.
const char* const kSscc[] = {"00069012340000000016", "00069012340000000023", "00069012340000000030"};
const char* const kPo[] = {"4500012345", "4500012345", "4500012346"};
const char* const kStyle[] = {"ST-2024-A", "ST-2024-A", "ST-2024-B"};

// The QR code's and the Data Matrix's boxes, as fractions of the label: the
// printer's symbol there is its own (its version and mask), read by zbarimg.
const QRectF kTwoDBoxes[] = {{0.06, 0.66, 0.28, 0.28}, {0.4, 0.66, 0.2, 0.2}};
// The linear codes' boxes. A PDF for 300 dpi lays its bars on a grid of
// 1/300 inch, a head of 12 dots a millimetre prints them on 1/304.8 inch:
// there the bars are compared by what they read (as ZPL's are).
const QRectF kLinearBoxes[] = {{0.06, 0.42, 0.88, 0.2}, {0.62, 0.7, 0.33, 0.1}};

// A 100 × 150 mm label of three cartons of two orders, on a design picture,
// with every kind of element: a frame, a rule, a filled ellipse, a fixed
// text, three texts of the packing list, the number, an SSCC with its text,
// a QR code, a Data Matrix and a Code 128 with its text.
Mark everyKindMark(int dpi) {
    Mark mark;
    mark.paper = paperFromText(QStringLiteral("100x150mm"));
    mark.printer = LabelPrinter{PrinterLanguage::Zpl, dpi};
    mark.from = 1;
    mark.to = 3;
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    const auto text = [](const char* t, double y, const char* face = "DejaVu Sans") {
        return TextElement{QString::fromUtf8(t), 0.06, y, 30.0 / 665, QString::fromUtf8(face), 0, 0};
    };
    FramedShape frame{0.03, 0.02, 0.94, 0.96, 0.8, 0, std::nullopt};
    FramedShape ellipse{0.7, 0.05, 0.2, 0.08, 0.5, 0, lk::ColorRef(0)};
    mark.elements = {
        BoxElement{frame, false},
        LineElement{0.03, 0.3, 0.97, 0.3, 0.5, 0},
        EllipseElement{ellipse},
        text("MADE IN CHINA 中国制造", 0.05),
        text("PO: {PO}", 0.12),
        text("款号 {款号}", 0.18, ""),
        text("收货人：{收货人}", 0.24, ""),
        NumberElement{0.06, 0.33, 40, QStringLiteral("DejaVu Sans"), 0, 0},
        BarcodeElement{BarcodeSymbology::Gs1_128, QStringLiteral("(00){SSCC}"),
                       lk::SsccDefinition{0, QStringLiteral("6901234")}, 0.06, 0.42, 0.88, 0.2, true},
        BarcodeElement{BarcodeSymbology::Qr, QStringLiteral("PO {PO} C/NO. {n}/{N}"), std::nullopt, 0.06, 0.66, 0.28,
                       0.28, false},
        BarcodeElement{BarcodeSymbology::DataMatrix, QStringLiteral("{PO}-{n}"), std::nullopt, 0.4, 0.66, 0.2, 0.2,
                       false},
        BarcodeElement{BarcodeSymbology::Code128, QStringLiteral("{款号}{n}"), std::nullopt, 0.62, 0.7, 0.33, 0.1, true},
    };
    return mark;
}

PrintJobRecord jobOf(const Mark& mark) {
    const QString csv = QStringLiteral("箱号,PO,款号,收货人\n1,4500012345,ST-2024-A,上海某某公司\n"
                                       "2,4500012345,ST-2024-A,上海某某公司\n3,4500012346,ST-2024-B,广州某某公司\n");
    JobChoices choices;
    choices.packingList =
        std::make_shared<const lk::PackingList>(lk::PackingList::fromTable(lk::readCsvText(csv).table).list);
    return assembleJob(mark, choices);
}

// The design picture: the label's shape, a dark block in a corner and a grey
// one (darker than mid-grey: it prints) by it, on white.
QImage designPicture() {
    QImage picture(400, 600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.fillRect(300, 470, 60, 60, Qt::black);
    p.fillRect(300, 540, 60, 30, QColor(90, 90, 90));
    return picture;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the job in TSPL into `path` and returns the file's bytes.
QByteArray tsplOf(const PrintJobRecord& job, const LabelCanvas& canvas, const QString& path,
                  const TsplSettings& settings = {}, int copies = 1, int threads = 0) {
    QString refusal;
    const SheetsWritten w = writeTsplJob(path, QSizeF(100, 150), copies, canvas, job, settings, {}, {}, {}, &refusal, threads);
    EXPECT_EQ(w, SheetsWritten::Complete) << refusal.toStdString();
    return readAll(path);
}

// The ink of the picture, black on white.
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

class TsplOutputTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }
};

// Each label: its carton's barcodes, and its ink within a dot of the PDF's,
// the bars included, at both resolutions, with the design stored once or
// sent on every label.
TEST_F(TsplOutputTest, EveryKindOfElementPrintsWhereThePdfHasItWithItsCartonsBarcodes) {
    const struct {
        int dpi;
        bool store;
    } cases[] = {{203, true}, {300, true}, {203, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + (c.store ? " stored" : " not stored"));
        const int dotsPerMm = c.dpi == 300 ? 12 : 8;
        const QSize labelDots(100 * dotsPerMm, 150 * dotsPerMm);
        const PrintJobRecord job = jobOf(everyKindMark(c.dpi));
        const LabelCanvas canvas = labelCanvas(designPicture(), job);
        TsplSettings settings;
        settings.storeDesign = c.store;
        const QByteArray tspl = tsplOf(job, canvas, file(QStringLiteral("run.tspl")), settings);
        const TsplReading read = readTspl(tspl, dotsPerMm);
        ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
        ASSERT_EQ(read.labels.size(), 3u);
        // What every label shares is stored once and drawn on each label;
        // the order's texts are stored while the order lasts.
        EXPECT_EQ(read.commands.value("PUTBMP") >= 3, c.store);
        EXPECT_EQ(tspl.count("DOWNLOAD \"LKDESIGN.BMP\""), c.store ? 1 : 0);
        EXPECT_EQ(read.downloads > 1, c.store);
        EXPECT_EQ(read.commands.value("BARCODE"), 6);  // the SSCC and the Code 128 on each label
        // At 300 dpi the QR code's module, 11 dots, is wider than QRCODE
        // takes: it goes as a picture of libzint's modules.
        EXPECT_EQ(read.commands.value("QRCODE"), c.dpi == 203 ? 3 : 0);
        EXPECT_EQ(read.commands.value("DMATRIX"), 3);

        ASSERT_TRUE(writeSheetsPdf(file(QStringLiteral("run.pdf")), sheetPaper(QSizeF(100, 150)), canvas, job) ==
                    SheetsWritten::Complete);
        const std::vector<QImage> pages = pdfPages(file(QStringLiteral("run.pdf")), dotsPerMm * 25.4);
        ASSERT_EQ(pages.size(), 3u);
        std::vector<QRect> leftOut;
        std::vector<QRectF> boxes(std::begin(kTwoDBoxes), std::end(kTwoDBoxes));
        if (c.dpi == 300) boxes.insert(boxes.end(), std::begin(kLinearBoxes), std::end(kLinearBoxes));
        for (const QRectF& b : boxes)
            leftOut.push_back(QRect(qRound(b.x() * labelDots.width()), qRound(b.y() * labelDots.height()),
                                    qRound(b.width() * labelDots.width()), qRound(b.height() * labelDots.height())));
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k + 1);
            QStringList expected{QString::fromLatin1(kSscc[k]),
                                 QStringLiteral("PO %1 C/NO. %2/3").arg(QLatin1String(kPo[k])).arg(k + 1),
                                 QLatin1String(kStyle[k]) + QString::number(k + 1)};
            expected.sort();
            // zbarimg reads no Data Matrix: it is checked in the table below.
            EXPECT_EQ(decoded(read.labels[k], dir.path()), expected);
            const QImage fromTspl = inkOf(read.labels[k], labelDots);
            const QImage fromPdf = inkOf(pages[k], labelDots);
            EXPECT_GT(inkNear(fromTspl, fromPdf, leftOut), 0.97);
            EXPECT_GT(inkNear(fromPdf, fromTspl, leftOut), 0.97);
        }
    }
}

// The job's frame: the label's size, the gap (3 mm, or none for continuous
// paper), the direction, the calibration as the origin (what moves right
// or down) and in the dots (what moves up), the copies of each label, CR
// LF after every command, every stored file removed by the end, and the
// same job whichever thread drew its texts.
TEST_F(TsplOutputTest, TheJobsSettingsCalibrationCopiesAndFiles) {
    Mark mark = everyKindMark(300);
    const PrintJobRecord plainJob = jobOf(mark);
    mark.offsetXmm = 2;
    mark.offsetYmm = -1;
    const PrintJobRecord movedJob = jobOf(mark);
    const LabelCanvas canvas = labelCanvas(designPicture(), plainJob);
    const QByteArray plain = tsplOf(plainJob, canvas, file(QStringLiteral("plain.tspl")));
    TsplSettings continuous;
    continuous.gapMm = 0;
    const QByteArray moved = tsplOf(movedJob, canvas, file(QStringLiteral("moved.tspl")), continuous, 2);
    const QByteArray ahead = tsplOf(movedJob, canvas, file(QStringLiteral("ahead.tspl")), continuous, 2, 3);
    EXPECT_TRUE(ahead == moved);

    EXPECT_TRUE(plain.startsWith("SIZE 100 mm,150 mm\r\nGAP 3 mm,0 mm\r\nDIRECTION 1,0\r\nREFERENCE 0,0\r\n"));
    EXPECT_TRUE(moved.startsWith("SIZE 100 mm,150 mm\r\nGAP 0 mm,0 mm\r\nDIRECTION 1,0\r\nREFERENCE 24,0\r\n"));
    EXPECT_EQ(plain.count("PRINT 1,1\r\n"), 3);
    EXPECT_EQ(moved.count("PRINT 1,2\r\n"), 3);
    EXPECT_TRUE(moved.endsWith("KILL \"LKDESIGN.BMP\"\r\n"));
    // Every file stored is removed once, after the last label that draws it.
    auto stored = QRegularExpression(QStringLiteral("DOWNLOAD (\"\\w+\\.BMP\")")).globalMatch(QString::fromLatin1(plain));
    int files = 0;
    while (stored.hasNext()) {
        const QByteArray name = stored.next().captured(1).toLatin1();
        EXPECT_EQ(plain.count("KILL " + name), 1) << name.constData();
        EXPECT_EQ(plain.lastIndexOf(name), plain.lastIndexOf("KILL " + name) + 5) << name.constData();
        ++files;
    }
    EXPECT_GE(files, 3);  // the design, an order's texts

    const TsplReading a = readTspl(plain, 12);
    const TsplReading b = readTspl(moved, 12);
    ASSERT_TRUE(a.error.isEmpty() && b.error.isEmpty()) << a.error.toStdString() << b.error.toStdString();
    EXPECT_EQ(b.reference, QPoint(24, 0));
    EXPECT_EQ(b.copies, (std::vector<int>{2, 2, 2}));
    // Moved 2 mm right and 1 mm up: 24 and 12 dots, every dot of the label.
    ASSERT_EQ(a.labels.size(), 3u);
    ASSERT_EQ(b.labels.size(), 3u);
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

// Each kind of barcode goes as the printer's own command, or as a picture
// of libzint's modules where a command cannot carry it as the PDF has it;
// either way it reads back as its data (zbarimg reads no Data Matrix), and
// but for a QR code (whose version and mask are the printer's) its modules
// lie within a dot of the PDF's.
TEST_F(TsplOutputTest, BarcodesGoAsThePrintersCommandsOrAsPicturesAndReadBack) {
    const struct {
        BarcodeSymbology symbology;
        const char* data;
        const char* command;  // what the job carries for it
        const char* read;     // what zbarimg reads; null: nothing it reads
    } cases[] = {
        {BarcodeSymbology::Code128, "ST-2024-A/17", "\"128M\"", "ST-2024-A/17"},
        {BarcodeSymbology::Code128, "AB12345678", "\"128M\"", "AB12345678"},
        {BarcodeSymbology::Code128, "HELLO!", "BITMAP", "HELLO!"},
        {BarcodeSymbology::Gs1_128, "(01)09501101530003(17)260101", "\"EAN128\"", "010950110153000317260101"},
        {BarcodeSymbology::Gs1_128, "(10)LOT7A", "\"128M\"", "10LOT7A"},
        {BarcodeSymbology::Gs1_128, "(10)12345678(17)260101", "BITMAP", "101234567817260101"},
        {BarcodeSymbology::Qr, "中文 QR \"quoted\"", "QRCODE", "中文 QR \"quoted\""},
        {BarcodeSymbology::DataMatrix, "PO-4500012345", "DMATRIX", nullptr},
        {BarcodeSymbology::DataMatrix, "A~B", "BITMAP", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        Mark mark;
        mark.paper = paperFromText(QStringLiteral("100x150mm"));
        mark.printer = LabelPrinter{PrinterLanguage::Zpl, 203};
        mark.to = 1;
        mark.elements = {BarcodeElement{c.symbology, QString::fromUtf8(c.data), std::nullopt, 0.06, 0.133, 0.88, 0.15,
                                        false}};
        const PrintJobRecord job = assembleJob(mark, {});
        const QByteArray tspl = tsplOf(job, labelCanvas(QImage(), job), file(QStringLiteral("b.tspl")));
        EXPECT_TRUE(tspl.contains(c.command)) << tspl.left(400).toStdString();
        const TsplReading read = readTspl(tspl, 8);
        ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
        ASSERT_EQ(read.labels.size(), 1u);
        QStringList symbols = decoded(read.labels[0], dir.path());
        for (QString& s : symbols) s.remove(QChar(0x1D));
        EXPECT_EQ(symbols, c.read ? QStringList{QString::fromUtf8(c.read)} : QStringList());
        if (c.symbology == BarcodeSymbology::Qr) continue;
        ASSERT_TRUE(writeSheetsPdf(file(QStringLiteral("b.pdf")), sheetPaper(QSizeF(100, 150)), labelCanvas(QImage(), job),
                                   job) == SheetsWritten::Complete);
        const std::vector<QImage> pages = pdfPages(file(QStringLiteral("b.pdf")), 8 * 25.4);
        ASSERT_EQ(pages.size(), 1u);
        const QImage fromTspl = inkOf(read.labels[0], QSize(800, 1200));
        const QImage fromPdf = inkOf(pages[0], QSize(800, 1200));
        EXPECT_GT(inkNear(fromTspl, fromPdf, {}), 0.99);
        EXPECT_GT(inkNear(fromPdf, fromTspl, {}), 0.99);
    }
}

// What a label printer in TSPL cannot print is refused, with a message that
// names it, and a label larger than such a printer takes before the file
// is made.
TEST_F(TsplOutputTest, WhatATsplPrinterCannotPrintIsRefused) {
    const auto markWith = [](int dpi, int perSheet, std::vector<LabelElement> elements) {
        Mark mark;
        mark.paper = paperFromText(QStringLiteral("100x150mm"));
        mark.printer = LabelPrinter{PrinterLanguage::Zpl, dpi};
        mark.perSheet = perSheet;
        mark.elements = std::move(elements);
        return mark;
    };
    const NumberElement number{0.1, 0.5, 50, QString(), 0, 0};
    FramedShape grey{0.1, 0.1, 0.5, 0.2, 0.5, 0, lk::ColorRef(0x808080)};
    const struct {
        const char* what;
        Mark mark;
        QString message;
    } cases[] = {
        {"a coloured text", markWith(203, 1, {TextElement{QStringLiteral("{n}"), 0.1, 0.1, 0.05, QString(), 0x0000C8, 0}}),
         QStringLiteral("的颜色 #C80000 无法用 TSPL 打印：标签打印机只印黑色，请改为黑色")},
        {"a grey fill", markWith(300, 1, {number, BoxElement{grey, false}}),
         QStringLiteral("第 1 个方框的填充颜色 #808080 无法用 TSPL 打印")},
        {"two labels a sheet", markWith(203, 2, {number}),
         QStringLiteral("每版标签数为 2 时无法用 TSPL 打印")},
        {"600 dpi", markWith(600, 1, {number}), QStringLiteral("用 TSPL 打印需要打印机的分辨率：203 或 300 dpi")},
        {"no resolution", markWith(0, 1, {number}), QStringLiteral("用 TSPL 打印需要打印机的分辨率：203 或 300 dpi")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<JobRefusal> refusal = tsplRefusal(jobOf(c.mark));
        ASSERT_TRUE(refusal.has_value());
        EXPECT_TRUE(refusal->message.contains(c.message)) << refusal->message.toStdString();
    }
    EXPECT_FALSE(tsplRefusal(jobOf(markWith(300, 1, {number}))).has_value());

    const PrintJobRecord job = jobOf(markWith(203, 1, {number}));
    QString refusal;
    EXPECT_EQ(writeTsplJob(file(QStringLiteral("big.tspl")), QSizeF(320, 150), 1, labelCanvas(QImage(), job), job, {},
                           {}, {}, {}, &refusal),
              SheetsWritten::Refused);
    EXPECT_EQ(refusal, QStringLiteral("标签 320 × 150 mm 过大，无法用 TSPL 打印：标签打印机的标签最宽 300 mm、最长 1000 mm"));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("big.tspl"))));
}

}  // namespace

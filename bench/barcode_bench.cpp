// larkspan-print with barcodes as a whole process: 100,000 labels of a 2100
// by 2970 JPEG design, each with its carton number, a Code 128 of the number
// and a QR code of the order and the carton, printed to a PDF file, one and
// two per sheet; beside the same run without the barcodes. Prints the wall
// time from start to exit, the peak resident memory and the PDF's bytes per
// label beyond the run without barcodes. A 1,000-label run shows the same
// per label with fewer cartons, and a run whose QR codes all carry the same
// data shows the cost of encoding apart from drawing.
//
// Then the run's length: 1,000, 100,000 and 300,000 labels with a carton's
// own barcodes, to a PDF file (the design, the number, a Code 128 and a QR
// code) and in ZPL for a 203 dpi label printer (100 × 150 mm: the design, a
// frame, the number, an SSCC from a ledger of the benchmark's own, with its
// text, and a QR code), each run once:
// wall and CPU time, peak resident memory and what each label adds to it.
// The memory of a run must not grow with its length.
//   barcode_bench           both tables
//   barcode_bench length    the run's length alone

#include "bench_design.h"
#include "mark_file.h"
#include "process_figures.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

QString writeMark(const QTemporaryDir& dir, const QString& design, const QString& name, int per, int to,
                  const std::vector<BarcodeElement>& barcodes) {
    Mark mark;
    mark.designFile = design;
    mark.perSheet = per;
    mark.from = 1;
    mark.to = to;
    mark.elements.emplace_back(NumberElement{0.05, 0.05, 40, QString(), 0, 0});
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    for (const BarcodeElement& b : barcodes) mark.elements.emplace_back(b);
    const QString path = dir.filePath(name);
    return writeMarkFile(path, mark).isEmpty() ? path : QString();
}

// 1,000, 100,000 and 300,000 labels of a carton's own barcodes, PDF and ZPL.
int runLength(const QTemporaryDir& dir, const QString& design, const BarcodeElement& code128, const BarcodeElement& qr) {
    // The ZPL runs keep their design's dots in a cache folder of their own,
    // and take their SSCCs from a ledger of their own, never the user's.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    qputenv("LARKSPAN_LEDGER", QFile::encodeName(dir.filePath(QStringLiteral("ledger.sqlite3"))));
    Mark zpl;
    zpl.paper = paperFromText(QStringLiteral("100x150mm"));
    zpl.printer = LabelPrinter{PrinterLanguage::Zpl, 203};
    zpl.designFile = design;
    zpl.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    zpl.elements = {
        BoxElement{{0.03, 0.02, 0.94, 0.96, 0.8, 0, std::nullopt}, false},
        NumberElement{0.06, 0.05, 30, QString(), 0, 0},
        BarcodeElement{BarcodeSymbology::Gs1_128, QStringLiteral("(00){SSCC}"),
                       lk::SsccDefinition{0, QStringLiteral("6901234")}, 0.06, 0.34, 0.88, 0.22, true},
        BarcodeElement{BarcodeSymbology::Qr, QStringLiteral("PO 4500012345 C/NO. {n}/{N}"), std::nullopt, 0.06, 0.6,
                       0.3, 0.3, false},
    };
    std::printf("\nthe run's length: each run once; PDF: the design, the number, a Code 128 and a QR code; ZPL at 203 "
                "dpi: the design, a frame, the number, an SSCC with its text and a QR code\n");
    std::printf("%-6s %-8s %9s %9s %10s %14s %15s %7s\n", "format", "labels", "seconds", "CPU s", "peak MiB",
                "output bytes", "KiB/label more", "status");
    for (const bool toZpl : {false, true}) {
        const QString out = dir.filePath(toZpl ? QStringLiteral("length.zpl") : QStringLiteral("length.pdf"));
        Figures first;
        for (const int labels : {1000, 100000, 300000}) {
            QString markFile;
            if (toZpl) {
                zpl.to = labels;
                markFile = dir.filePath(QStringLiteral("length.larkspan"));
                if (!writeMarkFile(markFile, zpl).isEmpty()) return 1;
            } else {
                markFile = writeMark(dir, design, QStringLiteral("length.larkspan"), 1, labels, {code128, qr});
                if (markFile.isEmpty()) return 1;
            }
            if (labels == 1000) run({markFile, QStringLiteral("--output"), out}, out);  // warm-up, and the dots kept
            const Figures f = run({markFile, QStringLiteral("--output"), out}, out);
            if (labels == 1000) first = f;
            // What the peak grew by for each label beyond the first run's.
            const double more = labels == 1000 ? 0.0
                                               : static_cast<double>(f.peakKiB - first.peakKiB) / (labels - 1000);
            std::printf("%-6s %-8d %9.3f %9.3f %10.1f %14lld %15.3f %7d\n", toZpl ? "ZPL" : "PDF", labels, f.seconds,
                        f.cpuSeconds, f.peakKiB / 1024.0, static_cast<long long>(f.bytes), more, f.status);
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString design = dir.filePath(QStringLiteral("design.jpg"));
    writeDetailedDesign(design);
    const QString out = dir.filePath(QStringLiteral("run.pdf"));
    const BarcodeElement code128{BarcodeSymbology::Code128, QStringLiteral("{n}"), std::nullopt, 0.05, 0.2, 0.6, 0.15,
                                 true};
    const BarcodeElement qr{BarcodeSymbology::Qr, QStringLiteral("ACME PO 4500012345 C/NO. {n}/{N}"), std::nullopt,
                            0.05, 0.5, 0.4, 0.4, false};
    const BarcodeElement sameQr{BarcodeSymbology::Qr, QStringLiteral("ACME PO 4500012345"), std::nullopt, 0.05, 0.5,
                                0.4, 0.4, false};
    if (argc > 1 && std::strcmp(argv[1], "length") == 0) return runLength(dir, design, code128, qr);
    std::printf("larkspan-print with barcodes, the whole process: a 2100x2970 JPEG design to a PDF file\n");
    std::printf("%-8s %-10s %-28s %9s %10s %13s %16s %7s\n", "labels", "per sheet", "elements", "seconds", "peak MiB",
                "output bytes", "bytes/label more", "status");
    for (int labels : {1000, 100000}) {
        for (int per : {1, 2}) {
            const QString plain = writeMark(dir, design, QStringLiteral("plain.larkspan"), per, labels, {});
            const QString both = writeMark(dir, design, QStringLiteral("both.larkspan"), per, labels, {code128, qr});
            const QString same = writeMark(dir, design, QStringLiteral("same.larkspan"), per, labels, {code128, sameQr});
            if (plain.isEmpty() || both.isEmpty() || same.isEmpty()) return 1;
            run({plain, QStringLiteral("--output"), out}, out);  // warm-up
            const int runs = labels > 10000 ? 1 : 3;
            const Figures base = repeat(runs, {plain, QStringLiteral("--output"), out}, out);
            const auto line = [&](const char* what, const Figures& f) {
                std::printf("%-8d %-10d %-28s %9.3f %10.1f %13lld %16.0f %7d\n", labels, per, what, f.seconds,
                            f.peakKiB / 1024.0, static_cast<long long>(f.bytes),
                            static_cast<double>(f.bytes - base.bytes) / labels, f.status);
            };
            line("number only", base);
            line("Code 128 + QR", repeat(runs, {both, QStringLiteral("--output"), out}, out));
            line("Code 128 + one QR for all", repeat(runs, {same, QStringLiteral("--output"), out}, out));
        }
    }
    return runLength(dir, design, code128, qr);
}

// larkspan-print with barcodes as a whole process: 100,000 labels of a 2100
// by 2970 JPEG design, each with its carton number, a Code 128 of the number
// and a QR code of the order and the carton, printed to a PDF file, one and
// two per sheet; beside the same run without the barcodes. Prints the wall
// time from start to exit, the peak resident memory and the PDF's bytes per
// label beyond the run without barcodes. A 1,000-label run shows the same
// per label with fewer cartons, and a run whose QR codes all carry the same
// data shows the cost of encoding apart from drawing.

#include "bench_design.h"
#include "mark_file.h"
#include "process_figures.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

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
    return 0;
}

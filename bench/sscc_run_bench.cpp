// larkspan-print with ledger SSCCs beside the same run with a plain Code 128
// of the carton number, side by side in one run of this program: 10,000
// blank 100 x 150 mm labels to a PDF file, each with its number and one
// barcode. The SSCC run on a new SQLite ledger (every carton's serial handed
// out and journalled) and again on the same ledger (every code found, a
// reprint's work). A blank label draws little, so the ledger's share of the
// time is at its largest here. Prints the median wall time of each and its
// ratio to the Code 128 run; not a test.

#include "mark_file.h"
#include "process_figures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString writeMark(const QTemporaryDir& dir, const QString& name, int to, const BarcodeElement& barcode) {
    Mark mark;
    mark.paper = paperFromText(QStringLiteral("100x150mm"));
    mark.from = 1;
    mark.to = to;
    mark.elements.emplace_back(NumberElement{0.05, 0.05, 40, QString(), 0, 0});
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    mark.elements.emplace_back(barcode);
    if (barcode.sscc) mark.order = QStringLiteral("4500012345");
    const QString path = dir.filePath(name);
    return writeMarkFile(path, mark).isEmpty() ? path : QString();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int kCartons = 10000;
    constexpr int kRounds = 5;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("run.pdf"));
    const BarcodeElement code128{BarcodeSymbology::Code128, QStringLiteral("{n}"), std::nullopt, 0.05, 0.3, 0.9, 0.2,
                                 true};
    BarcodeElement sscc{BarcodeSymbology::Gs1_128, QStringLiteral("(00){SSCC}"), lk::SsccDefinition{0, QStringLiteral("6901234")},
                        0.05, 0.3, 0.9, 0.2, true};
    const QString plain = writeMark(dir, QStringLiteral("code128.larkspan"), kCartons, code128);
    const QString ledgered = writeMark(dir, QStringLiteral("sscc.larkspan"), kCartons, sscc);
    if (plain.isEmpty() || ledgered.isEmpty()) return 1;
    const QString ledger = dir.filePath(QStringLiteral("ledger.sqlite3"));
    const QStringList plainArgs{plain, QStringLiteral("--output"), out};
    const QStringList ssccArgs{ledgered, QStringLiteral("--ledger"), ledger, QStringLiteral("--output"), out};
    run(plainArgs, out);  // warm-up: the program and its libraries in the page cache

    // Round by round, so that whatever else the machine does falls on all three alike.
    std::vector<double> plainSeconds, newSeconds, againSeconds;
    int status = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Figures p = run(plainArgs, out);
        QFile::remove(ledger);
        const Figures n = run(ssccArgs, out);
        const Figures a = run(ssccArgs, out);
        status |= p.status | n.status | a.status;
        plainSeconds.push_back(p.seconds);
        newSeconds.push_back(n.seconds);
        againSeconds.push_back(a.seconds);
    }
    const double base = median(plainSeconds);
    std::printf("larkspan-print, %d blank 100x150mm labels to a PDF file, median of %d rounds\n", kCartons, kRounds);
    std::printf("%-40s %9s %7s\n", "barcode", "seconds", "ratio");
    std::printf("%-40s %9.3f %7.2f\n", "Code 128 of the carton number", base, 1.0);
    std::printf("%-40s %9.3f %7.2f\n", "SSCC, new ledger (serials handed out)", median(newSeconds),
                median(newSeconds) / base);
    std::printf("%-40s %9.3f %7.2f\n", "SSCC, same ledger (codes found)", median(againSeconds),
                median(againSeconds) / base);
    if (status != 0) std::printf("a run ended with a status other than 0\n");
    return status == 0 ? 0 : 1;
}

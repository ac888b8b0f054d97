// TSPL against ZPL for a thermal label printer, side by side: the ZPL
// benchmark's mark (zpl_bench.cpp: 100 × 150 mm labels of a detailed
// design with a frame and a rule, four field texts, three from a packing
// list of 50 orders of 20 cartons and one with the carton's number, an SSCC
// with its text and a QR code), 1,000 labels written by each writer in
// turn, at 203 and 300 dpi. Prints each writer's wall and CPU time (the
// median of five runs, the two taken alternately), the ratio, the job's
// bytes, the stored design's, and what a label adds beyond it; for TSPL
// also the job that sends the design on every label (no file memory).
//   tspl_bench [labels]   the runs' labels (default 1000)

#include "bench_design.h"
#include "csv_table.h"
#include "job_assembly.h"
#include "label_render.h"
#include "packing_list.h"
#include "sheet_output.h"
#include "tspl_output.h"
#include "zpl_output.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QByteArray packingList(int cartons) {
    QByteArray csv = "箱号,PO,款号,收货人\r\n";
    for (int n = 1; n <= cartons; ++n) {
        const int order = (n - 1) / 20;
        csv += QByteArray::number(n) + ",45000" + QByteArray::number(10000 + order) + ",ST-2024-" +
               QByteArray::number(order % 7) + ",上海某某服饰有限公司 " + QByteArray::number(order % 13) + "号仓\r\n";
    }
    return csv;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
    double seconds = 0;
    double cpu = 0;
    qint64 bytes = 0;
    qint64 stored = 0;  // the stored design's command
    bool ok = false;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The length of the command that stores the design, from `start` to the end
// of its data: ZPL's ~DG line, TSPL's DOWNLOAD with its data and CR LF.
qint64 storedDesignBytes(const QByteArray& job, bool tspl) {
    if (!tspl) {
        const qsizetype start = job.indexOf("~DGR:LKDESIGN.GRF");
        if (start < 0) return 0;
        const qsizetype end = job.indexOf('\n', start);
        return (end < 0 ? job.size() : end + 1) - start;
    }
    const qsizetype start = job.indexOf("DOWNLOAD \"LKDESIGN.BMP\",");
    if (start < 0) return 0;
    const qsizetype sizeAt = start + qsizetype(qstrlen("DOWNLOAD \"LKDESIGN.BMP\","));
    const qsizetype comma = job.indexOf(',', sizeAt);
    return comma + 1 + job.mid(sizeAt, comma - sizeAt).toLongLong() + 2 - start;
}

Run timed(const std::function<SheetsWritten()>& write, const QString& path, bool tspl) {
    Run r;
    const double cpu = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    r.ok = write() == SheetsWritten::Complete;
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.cpu = cpuSeconds() - cpu;
    const QByteArray job = readAll(path);
    r.bytes = job.size();
    r.stored = storedDesignBytes(job, tspl);
    return r;
}

Run median(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run m = runs[runs.size() / 2];
    for (const Run& r : runs) m.ok = m.ok && r.ok;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const int labels = argc > 1 ? std::max(20, QByteArray(argv[1]).toInt()) : 1000;
    const QString design = dir.filePath(QStringLiteral("design.jpg"));
    writeDetailedDesign(design);
    const QImage picture(design);
    if (picture.isNull()) return 1;

    const auto text = [](const char* t, double x, double y, int size) {
        return TextElement{QString::fromUtf8(t), x, y, static_cast<double>(size) / 665, QString(), 0, 0};
    };
    Mark mark;
    mark.paper = paperFromText(QStringLiteral("100x150mm"));
    mark.from = 1;
    mark.to = labels;
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    mark.elements = {
        BoxElement{{0.03, 0.02, 0.94, 0.96, 0.8, 0, std::nullopt}, false},
        LineElement{0.03, 0.3, 0.97, 0.3, 0.5, 0},
        text("PO: {PO}", 0.06, 0.05, 30),
        text("款号 {款号}", 0.06, 0.11, 30),
        text("收货人：{收货人}", 0.06, 0.17, 26),
        text("C/NO. {n}/{N}", 0.06, 0.23, 30),
        BarcodeElement{BarcodeSymbology::Gs1_128, QStringLiteral("(00){SSCC}"),
                       lk::SsccDefinition{0, QStringLiteral("6901234")}, 0.06, 0.34, 0.88, 0.22, true},
        BarcodeElement{BarcodeSymbology::Qr, QStringLiteral("PO {PO} C/NO. {n}/{N}"), std::nullopt, 0.06, 0.6, 0.3, 0.3,
                       false},
    };
    JobChoices choices;
    choices.packingList = std::make_shared<const lk::PackingList>(
        lk::PackingList::fromTable(lk::readCsvText(QString::fromUtf8(packingList(labels))).table).list);

    std::printf("ZPL and TSPL written side by side: %d labels of 100x150 mm, a detailed design, a frame, a rule, "
                "4 field texts, an SSCC and a QR code (median of 5 runs each)\n",
                labels);
    std::printf("%-5s %-14s %9s %9s %9s %13s %13s %16s\n", "dpi", "language", "seconds", "CPU s", "ratio",
                "output bytes", "stored bytes", "bytes a label");
    const QString zplFile = dir.filePath(QStringLiteral("run.zpl"));
    const QString tsplFile = dir.filePath(QStringLiteral("run.tspl"));
    bool allOk = true;
    for (const int dpi : {203, 300}) {
        mark.printer = LabelPrinter{PrinterLanguage::Zpl, dpi};
        const PrintJobRecord job = assembleJob(mark, choices);
        const LabelCanvas canvas = labelCanvas(picture, job);
        const QSizeF labelMm(100, 150);
        const auto zpl = [&] { return writeZplJob(zplFile, labelMm, 1, canvas, job); };
        const auto tspl = [&] { return writeTsplJob(tsplFile, labelMm, 1, canvas, job, TsplSettings{}); };
        TsplSettings unstored;
        unstored.storeDesign = false;
        const auto tsplUnstored = [&] { return writeTsplJob(tsplFile, labelMm, 1, canvas, job, unstored); };
        timed(zpl, zplFile, false);  // warm-up: fonts and the design decoded once
        timed(tspl, tsplFile, true);
        std::vector<Run> zplRuns, tsplRuns;
        for (int i = 0; i < 5; ++i) {
            zplRuns.push_back(timed(zpl, zplFile, false));
            tsplRuns.push_back(timed(tspl, tsplFile, true));
        }
        const Run z = median(zplRuns);
        const Run t = median(tsplRuns);
        const Run u = timed(tsplUnstored, tsplFile, true);
        allOk = allOk && z.ok && t.ok && u.ok;
        const auto line = [&](const char* language, const Run& r, double ratio) {
            std::printf("%-5d %-14s %9.3f %9.3f %8.2fx %13lld %13lld %16.0f%s\n", dpi, language, r.seconds, r.cpu, ratio,
                        static_cast<long long>(r.bytes), static_cast<long long>(r.stored),
                        static_cast<double>(r.bytes - r.stored) / labels, r.ok ? "" : "  (failed)");
        };
        line("ZPL", z, 1);
        line("TSPL", t, t.seconds / std::max(z.seconds, 1e-9));
        line("TSPL no store", u, u.seconds / std::max(z.seconds, 1e-9));
    }
    return allOk ? 0 : 1;
}

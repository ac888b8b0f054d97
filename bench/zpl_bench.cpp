// larkspan-print to a thermal label printer in ZPL, as a whole process:
// 100 × 150 mm labels of a detailed design with a frame and a rule, four
// field texts (three from a packing list of 50 orders of 20 cartons, one with
// the carton's number), an SSCC with its text and a QR code. Prints the wall
// and CPU time from start to exit, the output's size, the stored graphic's,
// and what a label adds beyond it, for 1,000 labels at 203 and 300 dpi.
// Each twice: cold, every run with an empty cache folder (the design decoded
// and its dots kept), and warm, the design's dots read from the cache folder
// the run before filled. The runs have a cache folder of their own
// (XDG_CACHE_HOME), never the user's.
//
// The 20-label runs also print the same mark as the window saves it, its
// page picture (the design placed on its page, as the import writes it) in
// the mark file: a run of it decodes that picture alone.
//
// Then, in the same run, the print system's own route for the first 20
// labels: the PDF larkspan-print writes for the same mark, turned into ZPL
// by cupsfilter with CUPS's Zebra driver (zebra.ppd, built from CUPS's
// sample.drv by ppdc), as a queue with that driver would. Its CPU time
// counts the filters it runs and waits for. Prints both routes' CPU time and
// bytes a label, and the ratios, warm and cold.
//   zpl_bench [labels]   the ZPL run's labels (default 1000)

#include "bench_design.h"
#include "image_import_worker.h"
#include "mark_file.h"
#include "process_figures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// The packing list: 50 orders of 20 cartons, each order its own PO, style
// and consignee.
QByteArray packingList(int cartons) {
    QByteArray csv = "箱号,PO,款号,收货人\r\n";
    for (int n = 1; n <= cartons; ++n) {
        const int order = (n - 1) / 20;
        csv += QByteArray::number(n) + ",45000" + QByteArray::number(10000 + order) + ",ST-2024-" +
               QByteArray::number(order % 7) + ",上海某某服饰有限公司 " + QByteArray::number(order % 13) + "号仓\r\n";
    }
    return csv;
}

// The cache folder the runs use, and what is in it.
struct CacheFolder {
    QString path;
    void empty() const {
        QDir(path).removeRecursively();
        QDir().mkpath(path);
    }
    // The size of the design's dots kept (the one entry of an emptied folder).
    qint64 keptBytes() const {
        QDirIterator it(path, {QStringLiteral("*.dots")}, QDir::Files, QDirIterator::Subdirectories);
        qint64 bytes = 0;
        while (it.hasNext()) bytes += QFileInfo(it.next()).size();
        return bytes;
    }
};

// The size of the stored graphic of what every label shares.
qsizetype storedDesignBytes(const QString& zplFile) {
    QFile f(zplFile);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray zpl = f.readAll();
    const qsizetype start = zpl.indexOf("~DGR:LKDESIGN.GRF");
    if (start < 0) return 0;
    const qsizetype end = zpl.indexOf('\n', start);
    return (end < 0 ? zpl.size() : end + 1) - start;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // zpl_bench --page-picture DESIGN OUT: the page picture of DESIGN as the
    // import writes it, and the design's place on it.
    if (argc == 4 && QByteArray(argv[1]) == "--page-picture") {
        QRectF rect;
        if (!SavePagePicture(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), &rect)) return 1;
        std::printf("%.17g %.17g %.17g %.17g\n", rect.x(), rect.y(), rect.width(), rect.height());
        return 0;
    }
    QTemporaryDir dir;
    // LARKSPAN_BENCH_KEEP: leave the mark, the packing list and the outputs, to run them again by hand.
    if (!qEnvironmentVariableIsEmpty("LARKSPAN_BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    const int labels = argc > 1 ? std::max(20, QByteArray(argv[1]).toInt()) : 1000;
    const CacheFolder cache{dir.filePath(QStringLiteral("cache"))};
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path));

    const QString design = dir.filePath(QStringLiteral("design.jpg"));
    writeDetailedDesign(design);
    const QString list = dir.filePath(QStringLiteral("list.csv"));
    {
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly) || f.write(packingList(labels)) < 0) return 1;
    }
    const auto text = [](const char* t, double x, double y, int size) {
        return TextElement{QString::fromUtf8(t), x, y, static_cast<double>(size) / 665, QString(), 0, 0};
    };
    Mark mark;
    mark.paper = paperFromText(QStringLiteral("100x150mm"));
    mark.designFile = design;
    mark.dataFile = list;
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
    const QString markFile = dir.filePath(QStringLiteral("zpl.larkspan"));
    const QString zpl = dir.filePath(QStringLiteral("run.zpl"));

    std::printf("larkspan-print to ZPL, the whole process: %d labels of 100x150 mm, a detailed design, a frame, a rule, "
                "4 field texts, an SSCC and a QR code\n",
                labels);
    std::printf("%-6s %-5s %6s %9s %9s %10s %13s %13s %16s %12s %7s\n", "dpi", "cache", "runs", "seconds", "CPU s",
                "peak MiB", "output bytes", "stored bytes", "bytes a label", "kept bytes", "status");
    std::map<int, Figures> ours20, cold20, savedOurs20, savedCold20;
    // The page picture the window keeps in the marks it saves, made by a
    // process of its own: the decoded design would stay in this one's memory
    // and count in the peak of every run it starts.
    const QString pagePicture = dir.filePath(QStringLiteral("page.jpg"));
    QRectF pageRect;
    {
        QProcess maker;
        maker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--page-picture"), design, pagePicture});
        maker.waitForFinished(120000);
        const QList<QByteArray> rect = maker.readAllStandardOutput().trimmed().split(' ');
        if (maker.exitCode() != 0 || rect.size() != 4) return 1;
        pageRect = QRectF(rect[0].toDouble(), rect[1].toDouble(), rect[2].toDouble(), rect[3].toDouble());
    }
    const QString savedFile = dir.filePath(QStringLiteral("saved.larkspan"));
    const auto writeSaved = [&](const Mark& from) {
        Mark saved = from;
        QFile page(pagePicture);
        if (!page.open(QIODevice::ReadOnly)) return false;
        saved.designJpeg = page.readAll();
        saved.designFile.clear();
        saved.designRect = pageRect;
        return writeMarkFile(savedFile, saved).isEmpty();
    };
    const QStringList savedArgs{savedFile, QStringLiteral("--output"), zpl};
    std::map<int, qsizetype> stored20;
    const QStringList args{markFile, QStringLiteral("--output"), zpl};
    const auto line = [&](int dpi, const char* kind, const Figures& f, int count) {
        const qsizetype stored = storedDesignBytes(zpl);
        std::printf("%-6d %-5s %6d %9.3f %9.3f %10.1f %13lld %13lld %16.0f %12lld %7d\n", dpi, kind, 5, f.seconds,
                    f.cpuSeconds, f.peakKiB / 1024.0, static_cast<long long>(f.bytes), static_cast<long long>(stored),
                    static_cast<double>(f.bytes - stored) / count, static_cast<long long>(cache.keptBytes()), f.status);
    };
    for (const int dpi : {203, 300}) {
        mark.printer = LabelPrinter{PrinterLanguage::Zpl, dpi};
        mark.to = labels;
        if (!writeMarkFile(markFile, mark).isEmpty()) return 1;
        run(args, zpl);  // warm-up: the program in the page cache
        line(dpi, "cold", repeat(5, args, zpl, [&cache] { cache.empty(); }), labels);
        line(dpi, "warm", repeat(5, args, zpl), labels);
        // The same 20 labels as the print system's route, for the comparison.
        mark.to = 20;
        if (!writeMarkFile(markFile, mark).isEmpty()) return 1;
        cold20[dpi] = repeat(5, args, zpl, [&cache] { cache.empty(); });
        ours20[dpi] = repeat(5, args, zpl);
        stored20[dpi] = storedDesignBytes(zpl);
        if (!writeSaved(mark)) return 1;
        savedCold20[dpi] = repeat(5, savedArgs, zpl, [&cache] { cache.empty(); });
        savedOurs20[dpi] = repeat(5, savedArgs, zpl);
    }
    std::printf("20 labels:\n");
    for (const int dpi : {203, 300}) {
        std::printf("%-6d %-5s %6d %9.3f %9.3f\n", dpi, "cold", 5, cold20[dpi].seconds, cold20[dpi].cpuSeconds);
        std::printf("%-6d %-5s %6d %9.3f %9.3f\n", dpi, "warm", 5, ours20[dpi].seconds, ours20[dpi].cpuSeconds);
        std::printf("%-6d %-5s %6d %9.3f %9.3f   (the mark as the window saves it)\n", dpi, "cold", 5,
                    savedCold20[dpi].seconds, savedCold20[dpi].cpuSeconds);
        std::printf("%-6d %-5s %6d %9.3f %9.3f   (the mark as the window saves it)\n", dpi, "warm", 5,
                    savedOurs20[dpi].seconds, savedOurs20[dpi].cpuSeconds);
    }

    // The print system's route: the PDF of the same 20 labels, then
    // cupsfilter with the Zebra driver at the printer's resolution.
    const QString ppdc = QStandardPaths::findExecutable(QStringLiteral("ppdc"));
    const QString cupsfilter =
        QStandardPaths::findExecutable(QStringLiteral("cupsfilter"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    const QString drv = QStringLiteral("/usr/share/cups/drv/sample.drv");
    if (ppdc.isEmpty() || cupsfilter.isEmpty() || !QFile::exists(drv)) {
        std::printf("the print system's route: ppdc, cupsfilter or %s missing; not compared\n", qPrintable(drv));
        return 0;
    }
    QProcess make;
    make.start(ppdc, {QStringLiteral("-d"), dir.path(), drv});
    make.waitForFinished(60000);
    const QString ppd = dir.filePath(QStringLiteral("zebra.ppd"));
    if (!QFile::exists(ppd)) {
        std::printf("the print system's route: ppdc made no zebra.ppd; not compared\n");
        return 0;
    }
    const QString pdf = dir.filePath(QStringLiteral("run.pdf"));
    const QString zebra = dir.filePath(QStringLiteral("run.zebra"));
    std::printf("\n20 labels, the print system's route (PDF, then cupsfilter with zebra.ppd) against ZPL:\n");
    std::printf("%-6s %14s %14s %14s %14s %10s %14s %14s %10s %14s %14s\n", "dpi", "PDF CPU s", "filter CPU s",
                "filter bytes", "ZPL CPU s", "CPU ratio", "filter B/label", "ZPL B/label", "B ratio", "cold ZPL CPU s",
                "cold ratio");
    std::printf("(ZPL CPU s and CPU ratio: warm, the design's dots read from the cache; cold: with an empty cache)\n");
    for (const int dpi : {203, 300}) {
        mark.printer = LabelPrinter{PrinterLanguage::Pdf, dpi};
        mark.to = 20;
        if (!writeMarkFile(markFile, mark).isEmpty()) return 1;
        const Figures toPdf = repeat(3, {markFile, QStringLiteral("--output"), pdf}, pdf);
        const QStringList filterArgs{QStringLiteral("-p"), ppd, QStringLiteral("-m"), QStringLiteral("printer/foo"),
                                     QStringLiteral("-e"), QStringLiteral("-o"), QStringLiteral("PageSize=Custom.100x150mm"),
                                     QStringLiteral("-o"), QStringLiteral("Resolution=%1dpi").arg(dpi), pdf};
        runProgram(cupsfilter, filterArgs, zebra, zebra);  // warm-up
        std::vector<Figures> filtered;
        for (int i = 0; i < 3; ++i) filtered.push_back(runProgram(cupsfilter, filterArgs, zebra, zebra));
        std::sort(filtered.begin(), filtered.end(),
                  [](const Figures& a, const Figures& b) { return a.cpuSeconds < b.cpuSeconds; });
        const Figures filter = filtered[1];
        const Figures& ours = ours20[dpi];
        // Our route's CPU: the whole process for the 20 labels; its bytes a
        // label: the job's bytes over its labels, the stored graphic with them.
        const double filterPerLabel = static_cast<double>(filter.bytes) / 20;
        const double zplPerLabel = static_cast<double>(ours.bytes) / 20;
        const Figures& cold = cold20[dpi];
        std::printf("%-6d %14.3f %14.3f %14lld %14.3f %9.0fx %14.0f %14.0f %9.1fx %14.3f %13.0fx%s\n", dpi,
                    toPdf.cpuSeconds, filter.cpuSeconds, static_cast<long long>(filter.bytes), ours.cpuSeconds,
                    (toPdf.cpuSeconds + filter.cpuSeconds) / std::max(ours.cpuSeconds, 1e-6), filterPerLabel,
                    zplPerLabel, filterPerLabel / std::max(zplPerLabel, 1.0), cold.cpuSeconds,
                    (toPdf.cpuSeconds + filter.cpuSeconds) / std::max(cold.cpuSeconds, 1e-6),
                    filter.status != 0 ? "  (cupsfilter failed)" : "");
        std::printf("%-6s %14s %14s %14s %14s %9.0fx %14s %14.0f %9.1fx %14s %13.0fx   (filter alone; ZPL beyond "
                    "its stored graphic of %lld bytes)\n",
                    "", "", "", "", "", filter.cpuSeconds / std::max(ours.cpuSeconds, 1e-6), "",
                    static_cast<double>(ours.bytes - stored20[dpi]) / 20,
                    filterPerLabel / std::max(static_cast<double>(ours.bytes - stored20[dpi]) / 20, 1.0), "",
                    filter.cpuSeconds / std::max(cold.cpuSeconds, 1e-6), static_cast<long long>(stored20[dpi]));
        // The mark as the window saves it: its PDF, then the same filter.
        if (!writeSaved(mark)) return 1;
        const Figures savedPdf = repeat(3, {savedFile, QStringLiteral("--output"), pdf}, pdf);
        const double savedRoute = savedPdf.cpuSeconds + filter.cpuSeconds;
        std::printf("%-6s %14.3f %14s %14s %14.3f %9.0fx %14s %14s %10s %14.3f %13.0fx   (the mark as the window "
                    "saves it)\n",
                    "", savedPdf.cpuSeconds, "", "", savedOurs20[dpi].cpuSeconds,
                    savedRoute / std::max(savedOurs20[dpi].cpuSeconds, 1e-6), "", "", "", savedCold20[dpi].cpuSeconds,
                    savedRoute / std::max(savedCold20[dpi].cpuSeconds, 1e-6));
    }
    return 0;
}

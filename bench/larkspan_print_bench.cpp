// larkspan-print as a whole process: 1,000 and 100,000 labels of a 2100 by
// 2970 JPEG design printed to a PDF file, one and two per sheet; 10,000
// labels four and eight per sheet with cutting lines, and eight per sheet of
// a landscape design alone (--design-only); and a mark
// file with a number and three text elements over a 1,000-row packing list
// of 10,000 cartons, from CSV and from .xlsx (beside LibreOffice's own
// conversion of the same file). Prints the wall time from start to exit,
// the process's peak resident memory (the child's maximum resident set
// size, from wait4) and the output's size.

#include "bench_design.h"
#include "mark_file.h"
#include "process_figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString design = dir.filePath(QStringLiteral("design.jpg"));
    writeDetailedDesign(design);
    const QString out = dir.filePath(QStringLiteral("run.pdf"));
    std::printf("larkspan-print, the whole process: a 2100x2970 JPEG design (%lld bytes) to a PDF file\n",
                static_cast<long long>(QFileInfo(design).size()));
    run({design, QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("1"),
         QStringLiteral("--output"), out},
        out);  // warm-up: the program and its libraries in the page cache

    std::printf("%-8s %-10s %7s %6s %9s %10s %13s %7s\n", "labels", "per sheet", "sheets", "runs", "seconds",
                "peak MiB", "output bytes", "status");
    for (int labels : {1000, 100000}) {
        for (int per : {1, 2}) {
            const int runs = labels > 10000 ? 2 : 5;
            const Figures f = repeat(runs,
                                     {design, QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
                                      QString::number(labels), QStringLiteral("--per-sheet"), QString::number(per),
                                      QStringLiteral("--output"), out},
                                     out);
            std::printf("%-8d %-10d %7d %6d %9.3f %10.1f %13lld %7d\n", labels, per, (labels + per - 1) / per, runs,
                        f.seconds, f.peakKiB / 1024.0, static_cast<long long>(f.bytes), f.status);
        }
    }

    // Label stock: 10,000 labels on A4 sheets of four and eight, with cutting
    // lines; and a landscape design (2100 by 1485) alone, eight a sheet.
    const QString wide = dir.filePath(QStringLiteral("wide.jpg"));
    {
        QImage landscape(2100, 1485, QImage::Format_RGB32);
        landscape.fill(QColor(30, 90, 200));
        if (!landscape.save(wide, "JPEG", 90)) return 1;
    }
    for (const auto& [per, designOnly] : {std::pair{4, false}, std::pair{8, false}, std::pair{8, true}}) {
        QStringList args{designOnly ? wide : design, QStringLiteral("--from"), QStringLiteral("1"),
                         QStringLiteral("--to"), QStringLiteral("10000"), QStringLiteral("--per-sheet"),
                         QString::number(per), QStringLiteral("--cut-lines"), QStringLiteral("--output"), out};
        if (designOnly) args << QStringLiteral("--design-only");
        const Figures f = repeat(5, args, out);
        std::printf("10,000 labels, %d per sheet%s: %.3f s, peak %.1f MiB, %lld bytes, status %d\n", per,
                    designOnly ? ", landscape design alone" : ", cutting lines", f.seconds, f.peakKiB / 1024.0,
                    static_cast<long long>(f.bytes), f.status);
    }

    // C/NO. 001 to C/NO. 1000, two per sheet: as written (refused, status 2,
    // when "C/NO. 1000" in the default face at 0.5 would reach past the
    // label's edge), and with the number placed where it fits.
    const QStringList run1000 = {design, QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
                                 QStringLiteral("1000"), QStringLiteral("--per-sheet"), QStringLiteral("2"),
                                 QStringLiteral("--prefix"), QStringLiteral("C/NO. "), QStringLiteral("--digits"),
                                 QStringLiteral("3"), QStringLiteral("--output"), out};
    for (const QStringList& extra : {QStringList(), QStringList{QStringLiteral("--x"), QStringLiteral("0.25")}}) {
        const Figures f = repeat(5, run1000 + extra, out);
        std::printf("C/NO. 001 to C/NO. 1000, two per sheet%s: %.3f s, peak %.1f MiB, %lld bytes, status %d\n",
                    extra.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + extra.join(u' ') + QLatin1Char(')')),
                    f.seconds, f.peakKiB / 1024.0, static_cast<long long>(f.bytes), f.status);
    }

    // A packing list of 1,000 rows, ten cartons each, and a mark with a
    // number and three text elements that take their fields from it.
    const QString list = dir.filePath(QStringLiteral("list.csv"));
    {
        QFile csv(list);
        if (!csv.open(QIODevice::WriteOnly)) return 1;
        csv.write("箱号,PO,款号,毛重\r\n");
        for (int row = 0; row < 1000; ++row)
            csv.write(QStringLiteral("%1-%2,PO-%3,ST-%4,%5\r\n")
                          .arg(row * 10 + 1)
                          .arg(row * 10 + 10)
                          .arg(4500 + row)
                          .arg(row % 37)
                          .arg(10 + row % 9)
                          .toUtf8());
    }
    Mark mark;
    mark.designFile = design;
    mark.from = 1;
    mark.to = 10000;
    mark.elements.emplace_back(NumberElement{0.1, 0.1, 40, QString(), 0, 0});
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    double y = 0.6;
    for (const char* t : {"PO: {PO}", "STYLE {款号}", "G.W. {毛重} KG"}) {
        mark.elements.emplace_back(TextElement{QString::fromUtf8(t), 0.1, y, 30.0 / 665, QString(), 0, 0});
        y += 0.1;
    }
    const QString markFile = dir.filePath(QStringLiteral("mark.larkspan"));
    if (!writeMarkFile(markFile, mark).isEmpty()) return 1;
    const Figures one = repeat(3, {design, QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
                                   QStringLiteral("1"), QStringLiteral("--output"), out}, out);
    const Figures marks = repeat(5, {markFile, QStringLiteral("--data"), list, QStringLiteral("--output"), out}, out);
    std::printf("mark file, number and three texts, 1,000-row CSV list, 10,000 cartons: %.3f s, peak %.1f MiB, "
                "%lld bytes (%.0f bytes a label beyond the design), status %d\n",
                marks.seconds, marks.peakKiB / 1024.0, static_cast<long long>(marks.bytes),
                static_cast<double>(marks.bytes - one.bytes) / 9999, marks.status);

    // The same list as .xlsx: LibreOffice's conversion alone, then the run.
    // The CSV is UTF-8 (76), comma-separated (44), quoted with " (34).
    QStringList convert = {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://") + dir.path() +
                                                             QStringLiteral("/profile"),
                           QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"), dir.path(), list};
    if (QProcess::execute(QStringLiteral("soffice"), convert) != 0) {
        std::printf("no LibreOffice Calc: the .xlsx figures are left out\n");
        return 0;
    }
    const QString xlsx = dir.filePath(QStringLiteral("list.xlsx"));
    const QString back = dir.filePath(QStringLiteral("back"));
    QElapsedTimer t;
    std::vector<double> alone;
    for (int i = 0; i < 3; ++i) {
        t.start();
        QProcess::execute(QStringLiteral("soffice"),
                          {QStringLiteral("--headless"),
                           QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                           QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"), back, xlsx});
        alone.push_back(t.nsecsElapsed() / 1e9);
    }
    std::sort(alone.begin(), alone.end());
    const Figures fromXlsx = repeat(3, {markFile, QStringLiteral("--data"), xlsx, QStringLiteral("--output"), out}, out);
    std::printf("the same from .xlsx: %.3f s (LibreOffice's conversion alone: %.3f s; the CSV run: %.3f s), "
                "peak %.1f MiB, status %d\n",
                fromXlsx.seconds, alone[alone.size() / 2], marks.seconds, fromXlsx.peakKiB / 1024.0, fromXlsx.status);
    return 0;
}

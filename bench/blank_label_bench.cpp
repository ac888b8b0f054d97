// larkspan-print as a whole process on a mark designed from nothing: blank
// 100 x 150 mm labels, each with two boxes, three lines, a logo, four texts
// and a Code 128, to a PDF file. Prints the wall time from start to exit,
// the process's peak resident memory (from wait4), the output's size and
// what each label adds to it beyond the first (the logo is in the file
// once, with the first label). Runs of 1, 1,000 and 100,000 labels; the
// mark file is written with a logo of 400 by 200 pixels.
//   blank_label_bench [labels]   only that run, besides the one of one label

#include "mark_file.h"
#include "process_figures.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QProcess>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    // LARKSPAN_BENCH_KEEP: a folder to leave the mark file in, to run it again by hand.
    if (!qEnvironmentVariableIsEmpty("LARKSPAN_BENCH_KEEP")) dir.setAutoRemove(false);

    // A two-colour logo with lettering, as a buyer sends one.
    QImage logo(400, 200, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0, 70, 160));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(10, 10, 180, 180));
        p.setPen(QColor(200, 30, 30));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 60, QFont::Bold));
        p.drawText(QRect(200, 0, 200, 200), Qt::AlignCenter, QStringLiteral("AC"));
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
    }
    QString why;
    const std::optional<LabelPicture> picture = LabelPicture::decode(png, &why);
    if (!picture) {
        std::fprintf(stderr, "logo: %s\n", qPrintable(why));
        return 1;
    }

    const auto text = [](const char* t, double x, double y, int size) {
        return TextElement{QString::fromUtf8(t), x, y, static_cast<double>(size) / 665, QStringLiteral("DejaVu Sans"),
                           0, 0};
    };
    Mark mark;
    mark.paper = paperFromText(QStringLiteral("100x150mm"));
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    mark.elements = {
        BoxElement{{0.03, 0.03, 0.94, 0.94, 0.8, 0, std::nullopt}, false},
        BoxElement{{0.06, 0.06, 0.88, 0.3, 0.5, 0, std::nullopt}, false},
        LineElement{0.03, 0.4, 0.97, 0.4, 0.5, 0},
        LineElement{0.03, 0.62, 0.97, 0.62, 0.5, 0},
        LineElement{0.5, 0.4, 0.5, 0.62, 0.5, 0},
        PictureElement{0.6, 0.08, 0.3, 0.12, *picture, QString()},
        text("ACME RETAIL B.V.", 0.08, 0.08, 30),
        text("ROTTERDAM", 0.08, 0.16, 26),
        text("C/NO. {n}/{N}", 0.08, 0.45, 26),
        text("PO 4500012345\nSTYLE 88-120", 0.53, 0.43, 20),
        BarcodeElement{BarcodeSymbology::Code128, QStringLiteral("ACME{n}"), std::nullopt, 0.1, 0.68, 0.8, 0.2, true},
    };
    const QString markFile = dir.filePath(QStringLiteral("blank.larkspan"));
    const QString out = dir.filePath(QStringLiteral("run.pdf"));
    std::printf("larkspan-print, the whole process: blank 100x150 mm labels, 2 boxes, 3 lines, a %lld-byte PNG "
                "logo, 4 texts and a Code 128 each, to a PDF file\n",
                static_cast<long long>(png.size()));
    std::printf("%-8s %6s %9s %10s %13s %16s %7s\n", "labels", "runs", "seconds", "peak MiB", "output bytes",
                "bytes a label", "status");
    const auto figures = [&](int labels, int runs) {
        mark.from = 1;
        mark.to = labels;
        if (!writeMarkFile(markFile, mark).isEmpty()) return Figures{};
        const Figures f = repeat(runs, {markFile, QStringLiteral("--output"), out}, out);
        if (f.status != 0) {
            // What the program said, once more, for the reader of the figures.
            QProcess p;
            p.start(QStringLiteral(LARKSPAN_PRINT_BINARY), {markFile, QStringLiteral("--output"), out});
            p.waitForFinished(-1);
            std::fprintf(stderr, "%s", p.readAllStandardError().constData());
        }
        return f;
    };
    run({markFile, QStringLiteral("--output"), out}, out);  // warm-up: the program in the page cache
    const Figures one = figures(1, 3);
    std::printf("%-8d %6d %9.3f %10.1f %13lld %16s %7d\n", 1, 3, one.seconds, one.peakKiB / 1024.0,
                static_cast<long long>(one.bytes), "-", one.status);
    if (!dir.autoRemove()) std::printf("mark file: %s\n", qPrintable(markFile));
    std::vector<int> runs{1000, 100000};
    if (argc > 1) runs = {QByteArray(argv[1]).toInt()};
    for (int labels : runs) {
        if (labels < 2) continue;
        const int times = labels > 10000 ? 3 : 5;
        const Figures f = figures(labels, times);
        std::printf("%-8d %6d %9.3f %10.1f %13lld %16.0f %7d\n", labels, times, f.seconds, f.peakKiB / 1024.0,
                    static_cast<long long>(f.bytes), static_cast<double>(f.bytes - one.bytes) / (labels - 1), f.status);
    }
    return 0;
}

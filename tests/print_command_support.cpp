#include "print_command_support.h"

#include "number_font.h"
#include "print_support.h"

#include <QProcess>

#include <gtest/gtest.h>

void PrintCommandWork::makeWork() {
    ASSERT_TRUE(base.isValid());
    runner = std::make_unique<PrintCommandRunner>(base.path());
    design = runner->workFile(QStringLiteral("design.png"));
    ASSERT_TRUE(markedPicture(kDesignSize.width(), kDesignSize.height()).save(design));
}

PrintJobRecord expectedJob(int first, int last, int per, int direction, const CartonNumberFormat& format, double x,
                           double y, int size) {
    PrintJobRecord job = testJob(first, last, per, direction);
    job.numberFormat = format;
    NumberElement& number = jobNumber(job);
    number.xRatio = x;
    number.yRatio = y;
    number.size = size;
    return job;
}

QStringList pdfTexts(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!p.waitForFinished(120000)) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

namespace {

// The numbers' red, also where it is blended with a coloured design, and
// never the edges of black on yellow (which keep green at 4/5 of red).
bool isNumberRed(QRgb c) {
    return qRed(c) > 150 && qGreen(c) < qRed(c) * 0.45 && qBlue(c) < qRed(c) * 0.45;
}

}  // namespace

void expectNumbersInPlace(const std::vector<QImage>& pages, const PrintJobRecord& job, QPointF shift, QSize picture) {
    expectNumbersInCells(pages, job, picture, isNumberRed, shift);
}

#include "print_command_support.h"

#include "number_font.h"
#include "print_support.h"
#include "print_worker.h"
#include "test_support.h"

#include <QProcess>
#include <QRect>
#include <QRectF>

PrintJobRecord expectedJob(int first, int last, int per, int direction, const CartonNumberFormat& format, double x,
                           double y, int size) {
    PrintJobRecord job = testJob(first, last, per, direction);
    job.numberFormat = format;
    job.xRatio = x;
    job.yRatio = y;
    job.heightRatio = numberTextExtent(job.fontFace, cartonNumberText(format, first, last), size).height() / 665.0;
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
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const QImage& page = pages[k];
        const SheetNumbers numbers = sheetNumbers(job, static_cast<long long>(k));
        std::vector<QRect> ink;
        if (job.labelsPerSheet == 1) {
            ink.push_back(inkBounds(page, page.rect(), isNumberRed));
        } else {
            const int half = page.height() / 2;
            ink.push_back(inkBounds(page, QRect(0, 0, page.width(), half), isNumberRed));
            ink.push_back(inkBounds(page, QRect(0, half, page.width(), page.height() - half), isNumberRed));
        }
        for (int slot = 0; slot < static_cast<int>(ink.size()); ++slot) {
            SCOPED_TRACE(testing::Message() << "sheet " << k << " label " << slot);
            if (slot >= numbers.count) {
                EXPECT_TRUE(ink[slot].isEmpty());
                continue;
            }
            const QString text = cartonNumberText(job.numberFormat, numbers.first + slot, job.lastNumber);
            const QRectF cell = numberCellOnSheet(job, picture, page.size(), slot, text).translated(shift);
            ASSERT_FALSE(ink[slot].isEmpty());
            EXPECT_TRUE(cell.adjusted(-3, -3, 3, 3).contains(QRectF(ink[slot])))
                << "ink " << ink[slot].x() << "," << ink[slot].y() << " " << ink[slot].width() << "x"
                << ink[slot].height() << " cell " << cell.x() << "," << cell.y() << " " << cell.width() << "x"
                << cell.height();
            EXPECT_GT(ink[slot].width() * ink[slot].height(), 0.2 * cell.width() * cell.height());
        }
    }
}

#include "label_edge.h"

#include "carton_number.h"
#include "number_font.h"

QSize numberSizeOnLabel(const PrintJobRecord& job, int number, int fontSize) {
    const QSize extent =
        numberTextExtent(job.fontFace, cartonNumberText(job.numberFormat, number, job.lastNumber), fontSize);
    return job.textDirection == 1 ? extent.transposed() : extent;
}

std::optional<int> numberPastLabelEdge(const PrintJobRecord& job, double left, double top, int fontSize,
                                       QSize previewArea) {
    for (int number : {job.lastNumber, job.firstNumber}) {
        const QSize onLabel = numberSizeOnLabel(job, number, fontSize);
        const bool fits = left >= 0 && top >= 0 && left + onLabel.width() <= previewArea.width() &&
                          top + onLabel.height() <= previewArea.height();
        if (!fits) return number;
    }
    return std::nullopt;
}

QString numberPastLabelEdgeMessage(const PrintJobRecord& job, int number) {
    return QStringLiteral("箱号 ") + cartonNumberText(job.numberFormat, number, job.lastNumber) +
           QStringLiteral(" 会超出标签边缘，请把箱号移向标签内侧后再打印");
}

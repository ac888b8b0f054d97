#include "label_render.h"

#include "number_font.h"
#include "sheet_layout.h"

#include <QPainter>

#include <algorithm>

LabelNumberStyle labelNumberStyle(const PrintJobRecord& job, int w, int h) {
    LabelNumberStyle s;
    s.font = numberFont(job.fontFace, static_cast<int>(h * job.heightRatio), job.textDirection);
    // The reference point in full precision first, then one truncation per
    // coordinate: the turned text's x is trunc(w*xRatio + h*heightRatio),
    // not the sum of two truncated terms.
    const QPointF exact = numberReference(job.textDirection, w * job.xRatio, h * job.yRatio, h * job.heightRatio);
    s.reference = QPointF(static_cast<int>(exact.x()), static_cast<int>(exact.y()));
    s.color = job.fontColor;
    s.format = job.numberFormat;
    s.lastNumber = job.lastNumber;
    return s;
}

QString labelNumberText(const LabelNumberStyle& style, int number) {
    return cartonNumberText(style.format, number, style.lastNumber);
}

void drawLabel(QPainter& p, const QImage& picture, const QTransform& toSheet, const LabelNumberStyle& style,
               const QString& number) {
    if (picture.isNull()) return;
    p.save();
    p.setTransform(toSheet, true);
    const QRect area = picture.rect();
    p.setClipRect(area, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.drawImage(QRectF(area), picture);
    drawNumber(p, style.font, style.reference, number, style.color);
    p.restore();
}

void drawSheet(QPainter& p, const QImage& picture, QSize sheet, int labelsPerSheet, const LabelNumberStyle& style,
               SheetNumbers numbers) {
    if (labelsPerSheet != 1 && labelsPerSheet != 2) return;
    const int labels = std::min(numbers.count, labelsPerSheet);
    for (int slot = 0; slot < labels; ++slot)
        drawLabel(p, picture, labelTransform(picture.size(), sheet, labelsPerSheet, slot), style,
                  labelNumberText(style, numbers.first + slot));
}

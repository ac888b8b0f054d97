/*
 * Maps a label's page picture onto a sheet and converts the calibration shift into device pixels.
 * Only the two-label layout is turned; any other count stretches the picture over the whole sheet.
 */
#include "sheet_layout.h"

#include <QPointF>

QPoint sheetOffset(const PrintJobRecord& job, int dpi) {
    return QPoint(static_cast<int>(job.offsetXmm * dpi / 25.4), static_cast<int>(job.offsetYmm * dpi / 25.4));
}

QTransform labelTransform(QSize picture, QSize sheet, int labelsPerSheet, int slot) {
    const double w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0) return QTransform();
    const double pw = sheet.width(), ph = sheet.height();
    if (labelsPerSheet != 2) return QTransform::fromScale(pw / w, ph / h);
    // The points the picture's top-left, top-right and bottom-left corners
    // land on; the bottom-right follows.
    const double half = upperHalf(sheet.height());
    // The picture's top-left corner lands on the sheet's right edge at the top of its half, which
    // turns it a quarter turn clockwise.
    const QPointF topLeft = slot == 0 ? QPointF(pw, 0) : QPointF(pw, half);
    const QPointF topRight = slot == 0 ? QPointF(pw, half) : QPointF(pw, ph);
    const QPointF bottomLeft = slot == 0 ? QPointF(0, 0) : QPointF(0, half);
    const QPointF alongX = (topRight - topLeft) / w;
    const QPointF alongY = (bottomLeft - topLeft) / h;
    return QTransform(alongX.x(), alongX.y(), alongY.x(), alongY.y(), topLeft.x(), topLeft.y());
}

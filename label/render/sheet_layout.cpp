/*
 * Computes where labels sit on a sheet in device pixels. labelCell and cuttingLines both handle
 * two a sheet apart, splitting at upperHalf so that an odd height gives the extra row to the lower
 * half, and otherwise divide the sheet evenly by sheetGrid's columns and rows. labelTransform
 * starts from a slot's cell, may turn the label and fit it with its proportions, and builds the
 * affine map from picture pixels into that cell.
 */
#include "sheet_layout.h"

#include <QLineF>
#include <QPointF>

#include <algorithm>

QPoint sheetOffset(const PrintJobRecord& job, int dpi) {
    // 25.4 millimetres to the inch: 10 mm at 300 dpi is 118.1, truncated to 118.
    return QPoint(static_cast<int>(job.offsetXmm * dpi / 25.4), static_cast<int>(job.offsetYmm * dpi / 25.4));
}

bool knownLabelsPerSheet(int labelsPerSheet) {
    return labelsPerSheet == 1 || labelsPerSheet == 2 || labelsPerSheet == 4 || labelsPerSheet == 8;
}

QSize sheetGrid(int labelsPerSheet) {
    switch (labelsPerSheet) {
        case 2: return QSize(1, 2);
        case 4: return QSize(2, 2);
        case 8: return QSize(2, 4);
        default: return QSize(1, 1);
    }
}

QRectF labelCell(QSize sheet, int labelsPerSheet, int slot) {
    if (labelsPerSheet == 2) {
        const double half = upperHalf(sheet.height());
        return slot == 0 ? QRectF(0, 0, sheet.width(), half) : QRectF(0, half, sheet.width(), sheet.height() - half);
    }
    const QSize grid = sheetGrid(labelsPerSheet);
    const double w = static_cast<double>(sheet.width()) / grid.width();
    const double h = static_cast<double>(sheet.height()) / grid.height();
    // Slots run in reading order: with 2 columns, slot 5 is column 1 of row 2.
    return QRectF((slot % grid.width()) * w, (slot / grid.width()) * h, w, h);
}

std::vector<QLineF> cuttingLines(QSize sheet, int labelsPerSheet) {
    std::vector<QLineF> lines;
    if (labelsPerSheet == 2) {
        const double half = upperHalf(sheet.height());
        lines.emplace_back(0, half, sheet.width(), half);
        return lines;
    }
    const QSize grid = sheetGrid(labelsPerSheet);
    for (int c = 1; c < grid.width(); ++c) {
        const double x = static_cast<double>(sheet.width()) * c / grid.width();
        lines.emplace_back(x, 0, x, sheet.height());
    }
    for (int r = 1; r < grid.height(); ++r) {
        const double y = static_cast<double>(sheet.height()) * r / grid.height();
        lines.emplace_back(0, y, sheet.width(), y);
    }
    return lines;
}

QRectF labelArea(QSize picture, const QRectF& designRect, bool designOnly) {
    const QRectF whole(QPointF(0, 0), QSizeF(picture));
    if (!designOnly || designRect.isEmpty()) return whole;
    const QRectF area(designRect.x() * picture.width(), designRect.y() * picture.height(),
                      designRect.width() * picture.width(), designRect.height() * picture.height());
    return area.intersected(whole);
}

QTransform labelTransform(QSize picture, QSize sheet, int labelsPerSheet, int slot, bool keepProportions,
                          const QRectF& label, bool largestTurn) {
    const QRectF source = label.isEmpty() ? QRectF(QPointF(0, 0), QSizeF(picture)) : label;
    const double w = source.width(), h = source.height();
    if (w <= 0 || h <= 0) return QTransform();
    QRectF cell = labelCell(sheet, labelsPerSheet, slot);
    bool turned = labelsPerSheet == 2;
    if (largestTurn) {
        const double upright = std::min(cell.width() / w, cell.height() / h);
        const double across = std::min(cell.width() / h, cell.height() / w);
        // Each scale is the largest that fits the label in the cell that way. A turned layout
        // stays turned unless upright is strictly larger, and an upright one turns only when
        // across is strictly larger, so a tie keeps the layout's orientation.
        turned = turned ? !(upright > across) : across > upright;
    }
    if (keepProportions) {
        // The label's own proportions in the cell, turned or upright.
        const QSizeF onSheet = turned ? QSizeF(h, w) : QSizeF(w, h);
        // The smaller ratio fits both sides: a 100 by 50 label in a 300 by 300 cell scales by 3 to
        // 300 by 150, centred 75 from the cell's top.
        const double scale = std::min(cell.width() / onSheet.width(), cell.height() / onSheet.height());
        const QSizeF fitted = onSheet * scale;
        cell = QRectF(cell.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    if (!turned) {
        const double sx = cell.width() / w, sy = cell.height() / h;
        return QTransform(sx, 0, 0, sy, cell.left() - source.left() * sx, cell.top() - source.top() * sy);
    }
    // The points the label's top-left, top-right and bottom-left corners
    // land on; the bottom-right follows.
    const QPointF topLeft = cell.topRight();
    const QPointF topRight = cell.bottomRight();
    const QPointF bottomLeft = cell.topLeft();
    // Each vector is the sheet distance per label pixel along that label axis: the label's x runs
    // down the cell's right edge, its y leftward along the cell's top.
    const QPointF alongX = (topRight - topLeft) / w;
    const QPointF alongY = (bottomLeft - topLeft) / h;
    // The picture's origin lies before the label's corner by the label's offset.
    const QPointF origin = topLeft - alongX * source.left() - alongY * source.top();
    return QTransform(alongX.x(), alongX.y(), alongY.x(), alongY.y(), origin.x(), origin.y());
}

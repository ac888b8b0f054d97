#pragma once
// Where labels lie on a sheet: the cells of a sheet's printable area, the
// transform that maps a label's page picture onto its cell, and the
// calibration shift of a whole sheet.
//
// One label per sheet fills the whole area; two share it turned a quarter
// turn into its upper and lower halves; four and eight cut it into 2 by 2
// and 2 by 4 upright cells, filled in reading order (left to right, then top
// to bottom). Each label is stretched to its cell, or with proportions kept,
// fitted and centred in it. The label is the whole page picture, or only the
// design's own rectangle on it (always fitted with its own proportions, and
// turned whichever way makes it largest).

#include "print_job_record.h"

#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <vector>

// The calibration shift of a whole sheet, in device pixels of a printer of
// `dpi` dots per inch: millimetres x dpi / 25.4, truncated toward zero.
QPoint sheetOffset(const PrintJobRecord& job, int dpi);

// The upper half's height when two labels share a sheet; the lower half
// takes the rest.
constexpr int upperHalf(int sheetHeight) { return sheetHeight / 2; }

// Whether a sheet can hold that many labels: 1, 2, 4 or 8.
bool knownLabelsPerSheet(int labelsPerSheet);

// Columns and rows of the cells.
QSize sheetGrid(int labelsPerSheet);

// The cell of slot `slot` (reading order) on a sheet of `sheet` device pixels.
QRectF labelCell(QSize sheet, int labelsPerSheet, int slot);

// The lines between the cells, for cutting: none for one label a sheet.
std::vector<QLineF> cuttingLines(QSize sheet, int labelsPerSheet);

// The part of a page picture of `picture` pixels that is the label, in its
// pixels: the design's rectangle (fractions of the page) when designOnly is
// set and the rectangle is not empty, else the whole picture.
QRectF labelArea(QSize picture, const QRectF& designRect, bool designOnly);

// Maps page picture pixels onto the sheet so that the label (`label`, in
// picture pixels; empty: the whole picture) fills its cell. One label per
// sheet: the whole printable area. Two: slot 0 the upper half, slot 1 the
// lower half, the label turned a quarter turn clockwise (its top edge down
// the sheet's right edge, its left edge along the top of its half). Four and
// eight: the slot's cell, upright. With keepProportions the label keeps its
// own proportions, as large as the cell allows and centred in it. With
// largestTurn (a label that keeps its proportions) the label is turned the
// other way than the layout's when that makes it strictly larger: a
// landscape design upright in a half sheet, turned in an upright cell, a
// portrait page turned in the landscape cells of eight a sheet.
QTransform labelTransform(QSize picture, QSize sheet, int labelsPerSheet, int slot, bool keepProportions = false,
                          const QRectF& label = QRectF(), bool largestTurn = false);

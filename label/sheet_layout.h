#pragma once
// Where labels lie on a sheet: the transform that maps a label's page
// picture onto its cell, and the calibration shift of a whole sheet.

#include "print_job_record.h"

#include <QPoint>
#include <QSize>
#include <QTransform>

// The calibration shift of a whole sheet, in device pixels of a printer of
// `dpi` dots per inch: millimetres x dpi / 25.4, truncated toward zero.
QPoint sheetOffset(const PrintJobRecord& job, int dpi);

// The upper half's height when two labels share a sheet; the lower half
// takes the rest.
constexpr int upperHalf(int sheetHeight) { return sheetHeight / 2; }

// Maps page picture pixels onto the sheet. One label per sheet: the whole
// printable area. Two: slot 0 the upper half, slot 1 the lower half, the
// picture turned a quarter turn clockwise (its top edge down the sheet's
// right edge, its left edge along the top of its half).
QTransform labelTransform(QSize picture, QSize sheet, int labelsPerSheet, int slot);

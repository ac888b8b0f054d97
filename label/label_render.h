#pragma once
// The one label renderer: every front end (the preview's print, the window's
// print, larkspan-print, the benchmarks) draws labels and sheets here.
//
// Each label is drawn straight onto the sheet: one transform maps page
// picture pixels onto the sheet (sheet_layout.h), and the picture and the
// number both go through it. Drawing the same picture object on every sheet
// lets PDF output embed it once per job instead of once per sheet.

#include "font_description.h"
#include "label_run.h"
#include "print_job_record.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QTransform>

class QPainter;

// The number as it is drawn on the page picture, in picture pixels: the font
// (cell height h x heightRatio, truncated) and the top-left corner of its
// cell (each coordinate computed in full and truncated once).
struct LabelNumberStyle {
    lk::FontDescription font;
    QPointF reference;
    lk::ColorRef color = 0;
    CartonNumberFormat format;  // how each number is written
    int lastNumber = 0;         // the range's last number, for a total taken from the range
};
LabelNumberStyle labelNumberStyle(const PrintJobRecord& job, int w, int h);

// The text printed for carton `number` of the job.
QString labelNumberText(const LabelNumberStyle& style, int number);

// Draws one label through toSheet: the picture with smooth scaling, clipped
// to its own rectangle, and the number over it. An empty picture draws
// nothing.
void drawLabel(QPainter& p, const QImage& picture, const QTransform& toSheet, const LabelNumberStyle& style,
               const QString& number);

// Draws the labels of one sheet whose printable area is `sheet` device pixels.
void drawSheet(QPainter& p, const QImage& picture, QSize sheet, int labelsPerSheet, const LabelNumberStyle& style,
               SheetNumbers numbers);

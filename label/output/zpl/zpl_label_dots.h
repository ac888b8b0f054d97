#pragma once
// A job's label in a thermal printer's dots, whatever the printer's
// language: where the canvas lies on the label, and what every label shares
// (the design and the elements that never change) drawn once as one-bit ink.
// ZPL and TSPL both build their labels from these, so that the two print the
// same dots.

#include "barcode_symbol.h"
#include "label_render.h"
#include "print_job_record.h"
#include "zpl_design_dots.h"
#include "zpl_ink.h"

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>

// Where a canvas of `canvas` pixels lies on a label of `labelMm`: the
// label on the paper as a sheet of one label lays it, the calibration in
// whole dots. The printer's origin takes what moves right and down
// (`home`); what moves up or left, which no origin can take, moves the
// dots themselves (it is in `toDots`).
struct ZplLabelDots {
    QSize labelDots;
    QTransform toDots;  // canvas pixels to the label's dots
    QRectF labelArea;   // the label in canvas pixels (empty: the whole canvas)
    QPoint home;        // the printer's origin, in dots

    ZplPlace place() const { return ZplPlace{labelDots, toDots, labelArea}; }
    // Whether the label is laid across the paper: its picture turned a
    // quarter turn clockwise.
    bool turned() const { return toDots.m11() == 0 && toDots.m12() > 0; }
};
ZplLabelDots zplLabelDots(const PrintJobRecord& job, QSize canvas, QSizeF labelMm);

// The design's rows are drawn in strips of this many, so that a large label
// at 600 dpi needs no picture of its whole size.
constexpr int kZplDesignStripRows = 512;

// What every label shares, drawn in the label's dots and cut to its ink.
struct ZplDesignInk {
    ZplInk ink;
    // The kept dots the design was drawn from (ZplDesignReuse::drawn, when
    // they fit the label); null when it was drawn from the picture.
    const ZplDesignDots* drawnFrom = nullptr;
    // Whether the picture's dots were left in ZplDesignReuse::keep.
    bool recorded = false;
};
// The picture and the elements that never change, barcodes aside (a printer
// draws those from its own commands), for `anyCarton` (they are alike on
// every label), drawn by the label renderer as drawLabel draws them over the
// picture: from kept dots, or from the picture while keeping its dots when
// asked (zpl_design_dots.h).
ZplDesignInk zplDesignInk(const LabelCanvas& canvas, const LabelStyle& style, const ZplLabelDots& dots, int anyCarton,
                          ZplDesignReuse reuse);

// A barcode's box and module on the label's dots: the box of its symbol
// (`symbol`, in canvas pixels, from barcodeLayout) on whole dots, and the
// module in whole dots for that box (barcode_dots.h), as the printer lays
// the symbol out.
struct ZplBarcodeDots {
    QRect box;
    int moduleDots = 1;
};
ZplBarcodeDots zplBarcodeDots(const ZplLabelDots& dots, BarcodeSymbology symbology, const BarcodeSymbol& encoded,
                              const QRectF& symbol, int dpi);

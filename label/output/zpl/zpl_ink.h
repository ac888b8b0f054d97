#pragma once
// The one-bit ink of a label's parts on a ZPL label: an element's text drawn
// alone by the label renderer in the label's dots, cut to its ink, and its
// columns packed for comparing one label's picture with the next.

#include "label_render.h"
#include "zpl_graphic.h"

#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <cstddef>
#include <vector>

// One-bit ink placed on the label.
struct ZplInk {
    lk::ZplBitmap bitmap;
    QPoint at;
    bool isEmpty() const { return bitmap.isEmpty(); }
};

// A bitmap's columns, each its dots from top to bottom packed into
// `stride` bytes, to compare columns whole; which have no ink; and one past
// the last with ink.
struct ZplColumns {
    int stride = 0;
    QByteArray dots;
    std::vector<char> blank;
    int inkEnd = 0;
    const char* column(int x) const { return dots.constData() + static_cast<qsizetype>(x) * stride; }
};
ZplColumns zplColumnsOf(const lk::ZplBitmap& b);

// The bitmap cut to its ink, whole bytes across (so that its rows are
// copied, not shifted); `offset` gets the place of the cut's top-left dot.
lk::ZplBitmap zplCutToInk(const lk::ZplBitmap& b, QPoint* offset);

// Where a job's labels lie in the label's dots.
struct ZplPlace {
    QSize labelDots;
    QTransform toDots;  // canvas pixels to the label's dots
    QRectF labelArea;   // the label in canvas pixels (empty: the whole canvas)
};

// The ink of element `index` alone for a carton (of a barcode its text
// line alone), drawn by the renderer in the label's dots with `style`.
ZplInk zplFieldInk(const LabelCanvas& canvas, const ZplPlace& place, const LabelStyle& style, std::size_t index,
                   int carton, const lk::CartonContext& context, bool barcodeText);

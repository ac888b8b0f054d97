#pragma once
// Barcodes on a printer's dot grid. A thermal head prints a dot or nothing,
// so a module that is not a whole number of dots gains or loses a dot at one
// of its edges. Output for a known resolution (ZPL for a label printer, and
// the PDF drawn for that resolution) gives every module the same whole number
// of dots and starts the symbol on a dot; both ask here, so they agree.

#include "barcode_element.h"
#include "barcode_symbol.h"

#include <QRect>

namespace lk {

// The smallest module GS1 allows for an SSCC on a logistic label, 0.495 mm,
// in whole dots at `dpi`: 4 at 203 dpi, 6 at 300, 12 at 600.
int gs1MinimumModuleDots(int dpi);

// The module width in whole dots for a symbol `modules` wide (quiet zones
// included) in a box `boxDots` wide: the widest with which the symbol still
// fits the box, at least one dot, and for GS1-128 at least the GS1 minimum
// (the symbol is then wider than its box).
int wholeDotModule(BarcodeSymbology symbology, int modules, int boxDots, int dpi);

// The module width in whole dots for the symbol in a frame of `frameDots`
// (its box as the symbol reads, left to right): a linear code's by the
// frame's width, a 2-D code's by whichever side leaves the smaller square.
int symbolModuleDots(BarcodeSymbology symbology, const BarcodeSymbol& symbol, QSize frameDots, int dpi);

// The frame of a symbol in its box: its own rectangle, reading left to
// right from (0, 0), as long as the box is in the reading direction. Turned
// a quarter turn clockwise (a label laid across the paper), the symbol
// reads down the box with its top at the box's right.
QRect symbolFrame(const QRect& box, bool turned);
// A rectangle of the symbol's frame where it lies in the box.
QRect frameInBox(const QRect& inFrame, const QRect& box, bool turned);

// Where the symbol's modules (quiet zones included) lie in its box, in dots,
// with modules of `moduleDots` dots: a linear code is centred across the
// box and takes the box's height; a 2-D code is a square at the box's
// top-left corner.
QRect wholeDotSymbolRect(const BarcodeSymbol& symbol, const QRect& box, int moduleDots);

// The modules that hold the symbol itself, the quiet zones left out, as a
// rectangle of the symbol's module grid (a linear code's one row).
QRect symbolInkModules(const BarcodeSymbol& symbol);

// The side in modules (quiet zones left out) of the QR code a label printer
// makes of `bytes` bytes in byte mode with error correction M: the smallest
// version that holds them. 0 when none does.
int printerQrModules(qsizetype bytes);

}  // namespace lk

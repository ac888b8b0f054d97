#pragma once
// A barcode's symbol, encoded by libzint: the dark modules on a grid of
// modules whose edges hold the quiet zones, and a linear code's
// human-readable text. A symbol is small (one bit a module) so that a run's
// symbols can be kept between the check before printing and the print.

#include "barcode_element.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct BarcodeSymbol {
    bool linear = true;  // a linear code has one row: its bars take the box's height
    int columns = 0;     // modules across, quiet zones included
    int rows = 0;        // modules down, quiet zones included; 1 for a linear code
    std::vector<std::uint8_t> bits;  // row by row, eight modules a byte, the first in the high bit
    QString text;        // a linear code's human-readable text (GS1-128 with its AIs in brackets)
    // False for a symbol encoded for its size alone (BarcodeNeed::Size): its
    // size, quiet zones and finder patterns are libzint's, but its modules
    // may be laid out otherwise than libzint would draw them.
    bool drawable = true;

    bool dark(int column, int row) const;
    // The dark modules as rectangles in module units: neighbouring modules
    // of a row merged into one bar, and bars of equal place and width in
    // consecutive rows merged into one rectangle.
    std::vector<QRect> rectangles() const;
    // The modules as a one-bit picture, a pixel a module, dark modules black.
    QImage image() const;
    // What the symbol holds in memory, roughly.
    std::size_t bytes() const;
};

struct BarcodeEncoding {
    std::shared_ptr<const BarcodeSymbol> symbol;  // null when refused
    QString error;                                // why it was refused, in Chinese
    bool ok() const { return symbol != nullptr; }
};

// What an encoding is for. A symbol a printer draws from its own command (a
// label printer's QR code) need only be known to encode and how large it is;
// that takes libzint a tenth of the time for a QR code, which then does not
// try its eight masks, none of which changes the symbol's size. Data
// Matrix and the linear codes have no such choice: their symbols are the
// same either way.
enum class BarcodeNeed {
    Modules,  // every module, as drawn on a page or in a picture
    Size,     // whether it encodes, and the symbol's size in modules
};

// Encodes `data` through libzint's vector output. Every warning is a
// refusal: a scanner at the customer's dock must never see a symbol that
// libzint only accepted with a warning. GS1-128 data is in bracket form,
// "(00)069012340000000078". QR and Data Matrix carry text beyond ASCII as
// UTF-8, marked as such (ECI 26).
// With BarcodeNeed::Size the refusals are the same, and so is the size.
BarcodeEncoding encodeBarcode(BarcodeSymbology symbology, const QString& data,
                              BarcodeNeed need = BarcodeNeed::Modules);

// The symbology's name as the window and the messages show it.
QString barcodeSymbologyName(BarcodeSymbology symbology);

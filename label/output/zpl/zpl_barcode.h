#pragma once
// Barcodes in ZPL: the printer draws each symbol itself, on its own dots,
// from the same encoding libzint made for the PDF.
//
// Code 128 and GS1-128 go as ^BC in its mode without automatic packing, with
// libzint's code sets, shifts and FNC1s written out as ZPL's invocation
// codes, so that the printer's bars are libzint's bars module for module and
// the symbol has the width the PDF has. (The printer's automatic mode would
// choose its own code sets: a symbol of another width, and one that differs
// between printer models.) QR codes go as ^BQ with error correction M in
// byte mode, whose version the printer chooses but which is known here, so
// that its symbol is kept in its box; Data Matrix as ^BX with quality 200 at
// libzint's size.
//
// What a printer's own command cannot draw as the PDF has it goes as a
// picture of libzint's modules at the same whole-dot module: a module wider
// than ^BY or ^BQ allow, control characters, a shift between code sets, Data
// Matrix text beyond ASCII (marked as UTF-8 in libzint's symbol), a QR code
// too near the label's top edge for ZPL's offset or too large in byte mode
// for its box.

#include "barcode_element.h"
#include "barcode_symbol.h"

#include <QByteArray>
#include <QRect>
#include <QString>

namespace lk {

// How a field lies on the printer's paper: as designed, or turned a quarter
// turn clockwise (a label laid across the roll). ZPL's N and R.
enum class ZplTurn { None, Quarter };

struct ZplBarcodeField {
    QByteArray commands;  // "^FO…^FS"; empty when the symbol would start off the label
    QRect symbolDots;     // the dots the symbol covers, quiet zones left out
    bool asPicture = false;  // drawn here as a graphic field
};

// The field that prints `symbol`, libzint's encoding of `data`, with modules
// of `moduleDots` dots (barcode_dots.h), in the element's box `box` given in
// the label's dots as the printer lays them (already turned for a turned
// label). With a quarter turn the symbol reads from the top of the box down.
ZplBarcodeField zplBarcodeField(BarcodeSymbology symbology, const QString& data, const BarcodeSymbol& symbol,
                                const QRect& box, int moduleDots, ZplTurn turn = ZplTurn::None);

// libzint's Code 128 symbol as ZPL field data for ^BC without automatic
// packing: its start character, code set changes, FNC1s and FNC4s as
// invocation codes (">;", ">6", ">8", …) and its characters as ZPL writes
// them in each code set. Empty when the symbol holds a shift, which ZPL
// cannot write, or is not a Code 128 symbol.
QByteArray zplCode128Data(const BarcodeSymbol& symbol);

}  // namespace lk

#pragma once
// Barcodes in TSPL: the printer draws each symbol itself, on its own dots,
// where the ZPL job and the PDF have it (zpl_barcode.h lays it out).
//
// Code 128, and GS1-128 with letters in it, go as BARCODE "128M", the code
// sets written out as libzint chose them (the printer's "128" would choose
// its own, and the symbol's width with them); a GS1-128 of digits alone
// (an SSCC) as "EAN128", whose one encoding is libzint's; QR codes as
// QRCODE with error correction M in byte mode (the version then known
// here, so that the symbol is kept in its box); Data Matrix as DMATRIX at
// libzint's size.
//
// What a command cannot carry as the PDF has it goes as a picture of
// libzint's modules at the same whole-dot module: a GS1-128 with an AI of
// variable length before another (TSPL gives no way to end it safely), text
// a command would misread ("!", quotes, control characters, Data Matrix's
// "~"), a module wider than a command takes, a QR code too large in byte
// mode for its box, and a linear code on a label laid across the paper.

#include "barcode_element.h"
#include "barcode_symbol.h"

#include <QByteArray>
#include <QRect>
#include <QString>

namespace lk {

struct TsplBarcodeField {
    QByteArray commands;     // empty when the symbol would start off the label
    QRect symbolDots;        // the dots the symbol covers, quiet zones left out
    bool asPicture = false;  // drawn here as a BITMAP
};

// The command that prints `symbol`, libzint's encoding of `data`, with
// modules of `moduleDots` dots in the element's box `box`, in the label's
// dots as the printer lays them (turned: the label lies across the paper).
TsplBarcodeField tsplBarcodeField(BarcodeSymbology symbology, const QString& data, const BarcodeSymbol& symbol,
                                  const QRect& box, int moduleDots, bool turned);

// Whether GS1 data in bracket form ("(00)…(10)…") has an AI of variable
// length followed by another, which would need a separator.
bool gs1HasVariableAiBeforeAnother(const QString& data);

}  // namespace lk

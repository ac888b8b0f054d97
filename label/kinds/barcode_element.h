#pragma once
// A barcode element of a label: a symbology, a data template with the
// fields of the text elements ({n}, {N}, {箱号}, {SSCC}, packing-list
// columns) and the symbol's box, as fractions of the label so that it prints
// at any size.

#include "sscc.h"

#include <QString>

#include <optional>

enum class BarcodeSymbology {
    Code128,     // "code128"
    Gs1_128,     // "gs1-128": the data in GS1 bracket form, "(00){SSCC}"
    Qr,          // "qr"
    DataMatrix,  // "datamatrix"
};

struct BarcodeElement {
    BarcodeSymbology symbology = BarcodeSymbology::Code128;
    QString data;                            // the template
    std::optional<lk::SsccDefinition> sscc;  // defines the field {SSCC}
    double xRatio = 0;                       // the box's top-left corner / label width
    double yRatio = 0;                       // the box's top-left corner / label height
    double widthRatio = 0;                   // the box's width / label width
    double heightRatio = 0;                  // the box's height / label height
    bool humanReadable = false;              // a linear code's text under its bars

    bool operator==(const BarcodeElement&) const = default;
};

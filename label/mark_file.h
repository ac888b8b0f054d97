#pragma once
// Mark files (唛头文件, ending ".larkspan"): a whole shipping mark in one
// UTF-8 JSON file that can be mailed to a colleague: the design's page
// picture (embedded as a JPEG, or the path of a design file), the labels per
// sheet, the calibration, the range of cartons, the packing list's path and
// every element. Versioned: a file of a newer version is refused, never
// misread. Read strictly: a value that is missing, of the wrong kind or out
// of range is refused with a message that names its key. Written to a hidden
// file beside the target and renamed into place.
//
//   {
//     "larkspan": 1,
//     "design": {"jpeg": "<base64>"}            or {"file": "design.docx"}
//     "perSheet": 1,                             1, 2, 4 or 8
//     "offset": {"x": 0.0, "y": 0.0},           millimetres
//     "cartons": {"from": 1, "to": 10},
//     "data": {"file": "packing.xlsx"},         optional
//     "elements": [
//       {"type": "number", "x": 0.5, "y": 0.49925, "size": 50, "face": "…", "color": "#000000",
//        "turned": false, "prefix": "", "digits": 1, "suffix": "", "total": false},
//       {"type": "text", "text": "PO: {PO}", "x": 0.1, "y": 0.8, "size": 30, "face": "…",
//        "color": "#000000", "turned": false},
//       {"type": "barcode", "symbology": "gs1-128", "data": "(00){SSCC}",
//        "sscc": {"extension": 0, "prefix": "6901234"}, "x": 0.1, "y": 0.6,
//        "width": 0.8, "height": 0.2, "text": true}
//     ]
//   }
// x and y are the element's top-left corner as fractions of the label's
// width and height; size is the cell height in preview pixels (the label is
// 665 of them high); total is false, true (the last number) or a number.
// A barcode's symbology is "code128", "gs1-128", "qr" or "datamatrix"; its
// data is a template like a text's; sscc (optional) defines its {SSCC};
// width and height are its box as fractions of the label's; text asks for a
// linear code's human-readable text.
// Paths are relative to the mark file.
//
// Label stock, each key written only when it differs from its default (so a
// mark of the defaults reads as above) and read when present:
//     "cutLines": true, "keepProportions": true, "designOnly": true,   default false
//     "designRect": {"x": 0, "y": 0.25, "width": 1, "height": 0.5},    fractions of the page;
//                                                                      default: the whole page
//     "numbers": "17, 45, 102-105",   the cartons to reprint, in order, as a clerk types them
//     "startAt": 3                    the first sheet's first label, 1 to perSheet; default 1

#include "barcode_element.h"
#include "carton_number.h"
#include "color_ref.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <vector>

constexpr int kMarkFileVersion = 1;

struct MarkElementLook {
    double x = 0;
    double y = 0;
    int size = 50;     // cell height in preview pixels, an even number from 10 to 300
    QString face;      // empty: the default face
    lk::ColorRef color = 0;
    bool turned = false;
    bool operator==(const MarkElementLook&) const = default;
};

struct MarkNumberElement {
    MarkElementLook look{0.5, 332.0 / 665.0, 50, QString(), 0, false};
    CartonNumberFormat format;
    bool operator==(const MarkNumberElement&) const = default;
};

struct MarkTextElement {
    QString text;  // the template
    MarkElementLook look;
    bool operator==(const MarkTextElement&) const = default;
};

// A barcode element: its place and box are in the BarcodeElement itself.
struct MarkBarcodeElement {
    BarcodeElement barcode;
    bool operator==(const MarkBarcodeElement&) const = default;
};

struct Mark {
    QByteArray designJpeg;  // the page picture, embedded
    QString designFile;     // or a design file, as an absolute path
    int perSheet = 1;
    double offsetXmm = 0;
    double offsetYmm = 0;
    int from = 1;
    int to = 10;
    QString dataFile;       // the packing list, as an absolute path; empty: none
    MarkNumberElement number;
    std::vector<MarkTextElement> texts;
    std::vector<MarkBarcodeElement> barcodes;

    // Label stock beyond perSheet.
    bool cutLines = false;
    bool keepProportions = false;
    bool designOnly = false;
    QRectF designRect;          // the design on the page, fractions of the page; empty: the whole page
    std::vector<int> reprint;   // stored only when the user asks for it
    int startAt = 1;            // stored only when the user asks for it
    bool operator==(const Mark&) const = default;
};

struct MarkReadResult {
    Mark mark;
    QString error;  // why the file was refused; empty when it was read
    bool ok() const { return error.isEmpty(); }
};

// Reads the mark file at `path`.
MarkReadResult readMarkFile(const QString& path);

// Writes the mark to `path`: the empty string when it was written, else why
// not. Paths are written relative to the file's folder.
QString writeMarkFile(const QString& path, const Mark& mark);

// Whether a file name is a mark file's, by its ending in any letter case.
bool isMarkFileName(const QString& path);

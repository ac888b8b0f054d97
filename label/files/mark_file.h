#pragma once
// Mark files (唛头文件, ending ".larkspan"): a whole shipping mark (mark.h)
// in one UTF-8 JSON file that can be mailed to a colleague. Versioned: a
// file of a newer version is refused, never misread. Read strictly, since
// marks come from strangers: a value that is missing (where it has no
// default), of the wrong kind or out of range, a key this version does not
// know, and a key given twice in one object are refused with a message
// that names the key ("elements[3].x"); every problem of the file is said
// in that one message (the first ten, and how many more). Keys and texts
// are quoted short and harmless (lk::shownText). Written to a hidden file
// beside the target and renamed into place.
//
// Version 1:
//   {
//     "larkspan": 1,
//     "design": {"jpeg": "<base64>"}            or {"file": "design.docx"}
//     "perSheet": 1,                             1, 2, 4 or 8
//     "offset": {"x": 0.0, "y": 0.0},           millimetres, -20 to 20
//     "cartons": {"from": 1, "to": 10},         1 to 999999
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
// Every key above is required, but "data" and "sscc"; exactly one number
// element. x and y are the element's top-left corner as fractions of the
// label's width and height; size is the cell height in units of a label 665
// high, an even number from 10 to 300; face is a face name (empty: the
// default face); total is false, true (the last number) or a number up to
// 99999; prefix and suffix take up to 16 characters. A barcode's symbology
// is "code128", "gs1-128", "qr" or "datamatrix"; its data is a template
// like a text's; sscc defines its {SSCC} (extension 0 to 9, prefix the GS1
// company prefix); width and height are its box as fractions of the
// label's; text asks for a linear code's human-readable text.
//
// Label stock, in both versions each key written only when it differs from
// its default (so a mark of the defaults reads as above) and read when
// present:
//     "cutLines": true, "keepProportions": true, "designOnly": true,   default false
//     "designRect": {"x": 0, "y": 0.25, "width": 1, "height": 0.5},    fractions of the page;
//                                                                      default: the whole page
//     "numbers": "17, 45, 102-105",   the cartons to reprint, in order, as a clerk types them
//     "startAt": 3                    the first sheet's first label, 1 to perSheet; default 1
//
// Version 2 adds the paper, marks without a design, any number of number
// elements (none too: a text's {n}, {N} or {箱号} numbers the cartons), the
// carton number's format for the whole mark, and lines, boxes, ellipses and
// pictures. Every key but "larkspan", an element's "type" and its place
// has a default:
//   {
//     "larkspan": 2,
//     "paper": "100x150mm",            A4, A5, A6, WxHmm or WxHin; default: none (A4 for a PDF file,
//                                      the printer's own paper)
//     "printer": {"language": "zpl", "dpi": 203},
//                                      the printer the labels are for: "pdf" (default: a PDF for the
//                                      print system's driver) or "zpl" (a thermal label printer's own
//                                      commands), and its resolution, 203, 300 or 600 dots per inch
//                                      (default none; ZPL needs one). With a resolution the barcodes
//                                      lie on the printer's dots (label_printer.h)
//     "design": {...},                 as in version 1; default: none, a blank white label of the paper
//     "perSheet": 1, "offset": {...}, and the label stock as in version 1
//     "data": {"file": "packing.xlsx", "cartonColumn": "唛号"},
//                                      the packing list as in version 1, and its carton column when
//                                      the clerk chose it (default: found by its name); a list
//                                      whose header lacks that column is refused naming it
//     "cartons": {"from": 1, "to": 10},   default: the packing list's cartons (1 to 1 without one)
//     "format": {"prefix": "", "digits": 1, "suffix": "", "total": false},
//                                      how every number element and {箱号} write a carton
//     "elements": [                    drawn in this order, the last on top; default none; at most 1000
//       {"type": "number", "x": 0.5, "y": 0.5, "size": 50, "face": "", "color": "#000000", "turned": false},
//       {"type": "text", "text": "C/NO. {n}/{N}", "x": 0.1, "y": 0.1, "size": 50, ...},
//       {"type": "barcode", "x": 0.1, "y": 0.6, "width": 0.8, "height": 0.2, "symbology": "code128",
//        "data": "{n}", "text": false},
//       {"type": "line", "x1": 0.05, "y1": 0.5, "x2": 0.95, "y2": 0.5, "line": 0.5, "color": "#000000"},
//       {"type": "box", "x": 0.05, "y": 0.05, "width": 0.9, "height": 0.4, "line": 0.5,
//        "color": "#000000", "fill": null, "diamond": false},
//       {"type": "ellipse", "x": 0.6, "y": 0.6, "width": 0.3, "height": 0.2, "line": 0.5,
//        "color": "#000000", "fill": "#FFFFFF"},
//       {"type": "picture", "x": 0.05, "y": 0.8, "width": 0.2, "height": 0.1, "png": "<base64>"}
//     ]
//   }
// Version 2 also takes the order the cartons belong to, a template like a
// text's filled from each carton's row ("order": "{PO}"; default: the
// packing list's stand-in), and on an SSCC "serial": "carton" for the
// carton number as the serial reference (default "ledger": the shipment
// ledger gives each carton of an order its own serial, ledger/ledger.h).
// The place of a number or a text is x and y; of a line its two ends; of a
// barcode, a box, an ellipse or a picture its box. Defaults: size 50, face
// the default face, color black, turned false; a barcode code128 of "{n}"
// without text; line (the width of a line or an outline, in millimetres of
// the label at its paper's size, 0.1 to 5) 0.5; fill none (null); diamond
// false (true: the diamond whose corners lie on the box's side middles).
// A number element may still carry the format's keys as in version 1; they
// must then agree with "format". A picture is "png" or "jpeg" (base64) or
// "file" (PNG, JPEG or BMP; a BMP is kept as PNG), its proportions kept in
// its box; each at most 16 MB, and a mark's pictures together at most 100
// million pixels. A text or a barcode's data holds at most 10,000 characters and
// no control characters (line breaks aside) or invisible format characters.
//
// A mark is written as version 1 whenever it uses nothing of version 2 (no
// paper, the default printer, a design, exactly one number element, only numbers, texts and
// barcodes, in the order number, texts, barcodes, and its cartons), so that
// older programs keep reading what they can; otherwise as version 2 (a
// chosen carton column is version 2's too).
// Paths are relative to the mark file.

#include "mark.h"

#include <QString>

constexpr int kMarkFileVersion = 2;

struct MarkReadResult {
    Mark mark;
    QString error;  // why the file was refused; empty when it was read
    bool ok() const { return error.isEmpty(); }
};

// Reads the mark file at `path`.
MarkReadResult readMarkFile(const QString& path);

// The version a mark is written as: 1 when it uses nothing of version 2.
int markFileVersion(const Mark& mark);

// Writes the mark to `path`: the empty string when it was written, else why
// not. Paths are written relative to the file's folder.
QString writeMarkFile(const QString& path, const Mark& mark);

// Whether a file name is a mark file's, by its ending in any letter case.
bool isMarkFileName(const QString& path);

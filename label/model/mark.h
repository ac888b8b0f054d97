#pragma once
// The mark (唛头) as one document: the paper and label stock it prints on,
// its design (or none: a blank label), its elements in drawing order, the
// carton number's format, the run of cartons, its packing list and the
// cartons to print again. The window edits one, larkspan-print reads one,
// and mark files (mark_file.h) keep one; the print job is assembled from
// it (job_assembly.h).

#include "carton_number.h"
#include "label_element.h"
#include "label_paper.h"
#include "label_printer.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// What a mark may hold: marks come from strangers, and the work a mark can
// cause is bounded.
constexpr int kMaxMarkElements = 1000;
constexpr int kMaxTemplateLength = 10000;  // characters of a text's or a barcode's template

struct Mark {
    // The paper; none: A4 for a PDF file, the printer's own paper on a printer.
    std::optional<LabelPaper> paper;
    // The label stock: labels per sheet (1, 2, 4 or 8), cutting lines, the
    // label's proportions kept in its cell, the design's own rectangle only,
    // the calibration of every sheet in millimetres.
    int perSheet = 1;
    bool cutLines = false;
    bool keepProportions = false;
    bool designOnly = false;
    double offsetXmm = 0;
    double offsetYmm = 0;
    // The printer the labels are made for: the language of its jobs and its
    // resolution (label_printer.h).
    LabelPrinter printer;
    LastPrinter lastPrinter;

    // The design: its page picture embedded as a JPEG, or a design file (an
    // absolute path) to import; neither: a blank white label of the paper's
    // shape. designRect is the design on its page, fractions of the page
    // (empty: the whole page).
    QByteArray designJpeg;
    QString designFile;
    QRectF designRect;

    // The elements, the first drawn first.
    std::vector<LabelElement> elements;
    // How carton numbers are written: every number element and {箱号}.
    CartonNumberFormat numberFormat;

    // The run: cartons from..to; without cartonsGiven, the packing list's
    // cartons (1 to 1 without a list). The packing list's file (absolute;
    // empty: none). The cartons to print again, in order (empty: the whole
    // run), and the first sheet's first label (1 to perSheet).
    int from = 1;
    int to = 10;
    bool cartonsGiven = true;
    QString dataFile;
    // The packing list's carton column when the clerk chose it (a name the
    // program does not know, "唛号"); empty: found by its name (packing_list.h).
    QString cartonColumn;
    std::vector<int> reprint;
    int startAt = 1;
    // The order the cartons belong to, a template like a text's filled from
    // each carton's row ("{PO}", or a literal "4500098765"); empty: the
    // stand-in of the packing list (ledger/order_keys.h). A ledger SSCC
    // belongs to one carton of one order.
    QString order;

    bool hasDesign() const { return !designJpeg.isEmpty() || !designFile.isEmpty(); }
    bool operator==(const Mark&) const = default;
};

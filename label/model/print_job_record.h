#pragma once
// A print job: a snapshot of everything a run prints, assembled from a mark
// and the run's choices (job_assembly.h) and handed to the label core by
// every front end. Places and sizes are fractions of the label, so that they
// apply to a label of any size.

#include "carton_number.h"
#include "label_element.h"
#include "label_paper.h"
#include "label_printer.h"
#include "packing_list.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// How far the calibration may move a sheet, either way, in millimetres.
constexpr double kOffsetLimitMm = 20.0;

class BarcodeCache;
namespace lk {
class CartonSsccs;
}

struct PrintJobRecord {
    // The elements, the first drawn first, and how carton numbers are
    // written (every number element and {箱号}).
    std::vector<LabelElement> elements;
    CartonNumberFormat numberFormat;

    int firstNumber = 0;         // first carton number
    int lastNumber = 0;          // last carton number, inclusive
    int labelsPerSheet = 0;      // 1, 2, 4 or 8
    double offsetXmm = 0;        // calibration: the whole sheet moves right by this many millimetres
    double offsetYmm = 0;        // calibration: the whole sheet moves down by this many millimetres
    // The printer: the language the job goes in, and with a resolution its
    // barcodes on the printer's dots (label_printer.h).
    LabelPrinter printer;
    // Where the mark was printed last (the window's print dialog proposes it).
    LastPrinter lastPrinter;

    // The packing list whose rows fill the templates' fields. With a packing
    // list the run is its cartons from firstNumber to lastNumber, in the
    // list's order, and the total ({N}, and the number's total taken from
    // the run) is the list's largest carton.
    std::shared_ptr<const lk::PackingList> packingList;
    // The encodings of the barcodes' symbols, shared by the job's copies: the
    // check before printing fills it and the print draws from it. Null:
    // each symbol is encoded where it is needed.
    std::shared_ptr<BarcodeCache> barcodeCache;
    // The order the cartons belong to: a template filled from each
    // carton's row (empty: the stand-in, ledger/order_keys.h). Which
    // carton of which order a ledger SSCC is for.
    QString order;
    // The SSCCs the run was given before its first label (from the ledger
    // or the list); null: none, each code by its carton number.
    std::shared_ptr<const lk::CartonSsccs> ssccs;

    // Label stock and the run's order. With 4 or 8 labels per sheet the
    // printable area is cut into 2 by 2 or 2 by 4 upright cells.
    std::vector<int> reprint;     // when not empty, only these cartons, in this order
    // The reprint list as the user gave it ("17, 45, 102-105"); empty: as
    // `reprint` says. The assembly reads it over the run into `reprint`, and
    // the refusal names the entry it refuses.
    QString reprintText;
    int startAt = 1;              // the first sheet's first cell to use (1 to labelsPerSheet)
    bool cutLines = false;        // thin cutting lines between the cells
    bool keepProportions = false; // the label keeps its proportions, centred in its cell

    // The design's own rectangle on the page picture, as fractions of the
    // page (an empty rectangle: the whole page). With designOnly the label is
    // that rectangle alone, with its own proportions, fitted into the cell.
    QRectF designRect;
    bool designOnly = false;

    // The mark's paper (none: A4 for a PDF file, the printer's own paper),
    // and whether the label has no design: then it is a white label of the
    // paper's shape (A4 without a paper) with the elements alone on it.
    std::optional<LabelPaper> paper;
    bool blankLabel = false;

    // The face of a text the mark gives none: a barcode's human-readable
    // text when the label has no number element (else the number's face).
    QString defaultFace;

    // The window's preview only: a text's field the job cannot fill is drawn
    // as its name in braces ("{STYLE NO}") instead of the text being left
    // out. The refusal refuses such a job before anything prints.
    bool unfilledFieldsNamed = false;
};

// The total the job's texts and number write: the list's largest carton, or
// the range's last number.
int jobTotal(const PrintJobRecord& job);

// The paper the label is nominally: the job's paper, else A4. Line widths
// in millimetres are widths on it.
QSizeF nominalLabelMm(const PrintJobRecord& job);

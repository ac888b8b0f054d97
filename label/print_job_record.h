#pragma once
// A print job: a snapshot of the print settings that every front end hands
// to the label core, with the number's place and height as fractions of the preview
// area so that they apply to a page picture of any size.

#include "carton_number.h"
#include "color_ref.h"
#include "barcode_element.h"
#include "packing_list.h"
#include "text_element.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

// How far the calibration may move a sheet, either way, in millimetres.
constexpr double kOffsetLimitMm = 20.0;

class BarcodeCache;

struct PrintJobRecord {
    lk::ColorRef fontColor = 0;  // colour of the printed number
    QString fontFace;            // face of the printed number
    int firstNumber = 0;         // first carton number
    int lastNumber = 0;          // last carton number, inclusive
    int labelsPerSheet = 0;      // 1 or 2
    double xRatio = 0;           // number rectangle's left edge / preview width
    double yRatio = 0;           // number rectangle's top edge / preview height
    double heightRatio = 0;      // number text's height / preview height
    int textDirection = 0;       // 0: upright; 1: turned to read from top to bottom
    CartonNumberFormat numberFormat;  // how each carton number is written
    double offsetXmm = 0;        // calibration: the whole sheet moves right by this many millimetres
    double offsetYmm = 0;        // calibration: the whole sheet moves down by this many millimetres

    // Beyond the carton number: the label's text elements, and the packing
    // list whose rows fill their fields. With a packing list the run is its
    // cartons from firstNumber to lastNumber, in the list's order, and the
    // total ({N}, and the number's total taken from the run) is the list's
    // largest carton.
    std::vector<TextElement> texts;
    std::vector<BarcodeElement> barcodes;
    // The encodings of the barcodes' symbols, shared by the job's copies: the
    // check before printing fills it and the print draws from it. Null:
    // each symbol is encoded where it is needed.
    std::shared_ptr<BarcodeCache> barcodeCache;
    std::shared_ptr<const lk::PackingList> packingList;

    // Label stock and the run's order. With 4 or 8 labels per sheet the
    // printable area is cut into 2 by 2 or 2 by 4 upright cells.
    std::vector<int> reprint;     // when not empty, only these cartons, in this order
    int startAt = 1;              // the first sheet's first cell to use (1 to labelsPerSheet)
    bool cutLines = false;        // thin cutting lines between the cells
    bool keepProportions = false; // the label keeps the page picture's proportions, centred in its cell

    // The design's own rectangle on the page picture, as fractions of the
    // page (an empty rectangle: the whole page). With designOnly the label is
    // that rectangle alone, with its own proportions, fitted into the cell.
    QRectF designRect;
    bool designOnly = false;
};

// The total the job's texts and number write: the list's largest carton, or
// the range's last number.
int jobTotal(const PrintJobRecord& job);

#pragma once
// A job in TSPL, the language of TSC's label printers and of most desktop
// label printers sold in China: one label a page, each drawn by the label
// renderer on the printer's dots, as the ZPL job draws it (zpl_label_dots.h).
//
// The job starts with the label's size (SIZE), the gap between labels (GAP;
// 0 for continuous paper), the direction the labels come out in
// (DIRECTION) and the calibration (REFERENCE: the origin takes what moves
// right and down; what moves up or left moves the dots themselves).
//
// What is the same on every label (the design, boxes, lines, ellipses,
// pictures, texts without carton fields) is drawn once into a one-bit BMP
// file, stored in the printer's memory before the first label (DOWNLOAD),
// drawn on every label (PUTBMP) and removed after the last (KILL). A
// printer without file memory gets it as a BITMAP on every label instead.
// A label then carries only what changes:
//   - its number and field texts, drawn by the renderer in the mark's faces
//     into small BITMAPs, so that Chinese and any face print as the PDF has
//     them (no font of the printer's is used);
//   - its barcodes as the printer's own commands, on whole dots
//     (tspl_barcode.h), with a linear code's text drawn as a field text.
// A text that recurs over the run (a packing list's order, on every carton
// of the order) is stored as a file too, before the first label that
// needs it, and removed after the last. Each label ends with PRINT 1,copies.

#include "label_render.h"
#include "print_job_record.h"
#include "sheet_output.h"
#include "zpl_design_dots.h"

#include <QSizeF>
#include <QString>

#include <functional>

// How a job goes to the printer beyond its labels.
struct TsplSettings {
    double gapMm = 3;          // the gap between labels; 0: continuous paper
    bool storeDesign = true;   // false: for a printer without file memory
};

// The gap a roll of labels has unless told otherwise.
constexpr double kTsplDefaultGapMm = 3;
// The largest gap taken (a label printer's sensor finds none wider).
constexpr double kTsplMaxGapMm = 50;

// A label larger than a label printer takes is refused with this message
// (empty: it fits), as for ZPL.
QString tsplLabelSizeRefusal(QSizeF labelMm);

// Writes the job's labels into the file at `path` (made or replaced) in
// TSPL, on labels of `labelMm` at the job's resolution, each label `copies`
// times. As writeZplJob (zpl_output.h): a label larger than a label printer
// takes, or a barcode that cannot be placed on the printer's dots, ends the
// writing with Refused and the reason in `*refusal`; the texts are drawn
// ahead on `drawingThreads` threads; `design` gives or keeps the design's
// dots. The output is the same whatever the threads and the design's dots.
SheetsWritten writeTsplJob(const QString& path, QSizeF labelMm, int copies, const LabelCanvas& canvas,
                           const PrintJobRecord& job, const TsplSettings& settings,
                           const SheetProgress& labelDone = {}, const SheetStop& stop = {},
                           const std::function<void()>& begun = {}, QString* refusal = nullptr,
                           int drawingThreads = -1, ZplDesignReuse design = {});

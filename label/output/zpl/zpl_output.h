#pragma once
// A job in ZPL II, the language of thermal label printers: one label a
// page, each drawn by the label renderer on the printer's dots.
//
// What is the same on every label (the design, boxes, lines, ellipses,
// pictures, texts without carton fields) is drawn once into a one-bit
// graphic, stored in the printer's memory at the start of the job (~DG) and
// recalled on every label (^XG). A label then carries only what changes:
//   - its number and field texts, drawn by the renderer in the mark's faces
//     into small graphics, so that Chinese and any face print as the PDF
//     has them;
//   - its barcodes as the printer's own commands, on whole dots
//     (zpl_barcode.h), with a linear code's text drawn as a field text.
// A text that recurs over the run (a packing list's order, on every carton
// of the order; a barcode's fixed text) is stored once, before the first
// label that needs it, recalled on each, and removed from the printer's
// memory after the last; one that is new on every label (a carton number)
// goes with its label. Every stored graphic is removed by the end of the
// job, so that a long run never fills the printer's memory and nothing is
// left in it for the next job.
//
// The label is `^PW` by `^LL` dots of the paper; the calibration moves it by
// `^LH` (its parts below zero, which `^LH` cannot take, move the fields
// instead); copies of a label are printed together (`^PQ`).

#include "label_render.h"
#include "print_job_record.h"
#include "sheet_output.h"
#include "zpl_design_dots.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

// A thermal printer's dots a millimetre: 8, 12 and 24 for those sold as
// 203, 300 and 600 dpi (their heads are laid out in millimetres).
int zplDotsPerMm(int dpi);

// Where the design picture of a canvas of `canvas` pixels lies on the
// job's labels of `labelMm`, as the stored graphic draws it: the label's
// dots, and in `bytes` everything that places the picture's dots (the
// canvas, the transform to the label's dots, the clip, the strips). Two jobs
// of the same picture and the same bytes draw the same design dots.
struct ZplDesignPlacement {
    QSize labelDots;
    QByteArray bytes;
};
ZplDesignPlacement zplDesignPlacement(const PrintJobRecord& job, QSize canvas, QSizeF labelMm);

// Writes the job's labels into the file at `path` (made or replaced) in
// The largest label a label printer takes: its head's width across, and a
// length no such printer feeds as one label. A job of a larger label is
// refused with the message zplLabelSizeRefusal gives (empty: it fits).
constexpr double kZplMaxLabelWidthMm = 300;
constexpr double kZplMaxLabelLengthMm = 1000;
QString zplLabelSizeRefusal(QSizeF labelMm);

// ZPL, on labels of `labelMm` at the job's resolution, each label `copies`
// times. A label larger than a label printer takes is Refused first. `labelDone` runs after each label with the labels written and the
// run's count, `stop` is asked after each label but the last. A barcode
// that cannot be placed on the printer's dots (past the label's edge) ends
// the writing with Refused and the reason in `*refusal`, before the job is
// handed anywhere. Otherwise as writeSheetsPdf (sheet_output.h).
// The labels' texts are drawn ahead of the writing on `drawingThreads`
// threads (-1: as many as the run is worth, one a core at most; 0: none,
// the writer draws them), which changes nothing in the output. `design`
// gives the design's dots of an earlier run in place of the canvas's
// picture, or asks for the dots this run draws (zpl_design_dots.h); the
// output is the same either way.
SheetsWritten writeZplJob(const QString& path, QSizeF labelMm, int copies, const LabelCanvas& canvas,
                          const PrintJobRecord& job, const SheetProgress& labelDone = {}, const SheetStop& stop = {},
                          const std::function<void()>& begun = {}, QString* refusal = nullptr,
                          int drawingThreads = -1, ZplDesignReuse design = {});

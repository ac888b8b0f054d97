#pragma once
// The print job of a mark: the one assembly every front end uses (the
// window's 打印 and 整页预览, larkspan-print). A front end gathers its input
// into a mark (the window from what it shows, the command line from a mark
// file or a design with its options over it), reads the packing list the
// mark names, and asks for the job here; jobRefusal() (job_refusal.h) then
// decides whether it prints.

#include "mark.h"
#include "print_job_record.h"

#include <QString>

#include <functional>
#include <memory>

struct JobChoices {
    // The mark's packing list, read (or the one given for this run instead).
    std::shared_ptr<const lk::PackingList> packingList;
    // A reprint list as typed for this run ("17, 45, 102-105"); empty: the
    // mark's own.
    QString reprintText;
    // The face to draw with for a face a mark names (the empty name: the
    // default face); null: every face as named.
    std::function<QString(const QString&)> face;
};

// The job: the mark's elements (each face as `face` gives it), format,
// stock, paper and calibration; its range, or without one the packing
// list's cartons (1 to 1 without a list); its reprint list read over the
// run (a list that cannot be read is left for the refusal to name); a
// barcode cache of its own when it has barcodes. A mark without a design is
// a blank label.
PrintJobRecord assembleJob(const Mark& mark, const JobChoices& choices);

#pragma once
// The one way a job is printed, which the window's print worker and
// larkspan-print both follow: the output opened, the sheets written (each
// carton's barcodes encoded beside them when asked), and the complete
// document handed on: a file put in place under its name, or a queue's spool
// file handed to the print system whole, as one job. Whatever does not end
// handed on is discarded: no half-written file is left looking like a
// result, and nothing reaches the printer.
//
// What differs between the front ends comes in as steps: how progress is
// shown, what cancels, what an interruption or the program's end must not
// cut in half. Where the output goes (the file or the queue, its format, its
// threads and design dots) is the JobOutput the caller made; the caller may
// open it earlier (open() is done once), to find a target that cannot be
// written before anything else is read.

#include "job_output.h"
#include "label_render.h"
#include "print_job_record.h"
#include "sheet_output.h"

#include <QString>

#include <functional>

struct PrintSteps {
    SheetProgress sheetDrawn;
    // Asked after each sheet but the last: true ends the drawing there.
    SheetStop stop;
    // Runs once the document has started, before the first sheet.
    std::function<void()> begun;
    // Runs once the sheets are written, however the writing ended.
    std::function<void()> written;
    // Asked once the sheets are written, before anything is handed on:
    // true ends the job there, as Stopped.
    std::function<bool()> cancelled;
    // Runs the hand-over it is given (the file put in place, or the job to
    // the queue) and says whether it succeeded; by default it simply runs.
    // A front end puts around it what must not cut it in half.
    std::function<bool(const std::function<bool()>& handOver)> handOver;
    // Every carton's barcodes are encoded on this many threads beside the
    // drawing, which a refusal stops; 0: not checked here (the caller has).
    int barcodeThreads = 0;
};

enum class PrintEnd {
    NotOpened,     // the file could not be made beside its target (or the target is refused)
    NotStarted,    // the document could not start
    Refused,       // a barcode or the output cannot carry the job: nothing kept or handed on
    Stopped,       // stopped or cancelled before anything was handed on
    NotWritten,    // a page, the document's end or a write failed
    NotDelivered,  // complete, but could not be put in place or handed to the queue
    Delivered,     // in place under its name, or handed to the queue (a job with no sheet: nothing to hand)
};

struct PrintEnding {
    PrintEnd end = PrintEnd::NotStarted;
    // The check's refusal, or the output's own words (a file system's, the
    // print system's); may be empty.
    QString reason;
    // A job went to the print queue (its id in the output's queueJobId()).
    bool handedOver = false;
};

PrintEnding printJob(JobOutput& output, const SheetPaper& paper, const LabelCanvas& canvas, const PrintJobRecord& job,
                     const PrintSteps& steps = {});

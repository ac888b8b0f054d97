#pragma once
// Where a job's sheets go: the one seam between the renderer and an output,
// which the window's print worker and larkspan-print both go through.
//
// An output is a format (PDF, the format every print system takes; or ZPL,
// a thermal label printer's own commands, which a queue passes to the
// printer as they are) and a target: a file the user named, or a print
// queue. The steps are the same
// for every output, and each front end puts its own work between them (a
// busy notice, a cancel, an interruption that must not cut a step in half):
//   open()     the file's hidden file beside it (or the device itself), or
//              the spool file for a queue;
//   write()    the sheets, drawn by the label renderer, in the format;
//   deliver()  the complete file takes its name, or the spool file is handed
//              to the queue whole, as one job;
//   discard()  whatever was made for a job that does not deliver.
// A new format is one more row of the table of formats (output_format.h).

#include "cups_queue.h"
#include "output_format.h"
#include "pdf_output_file.h"
#include "sheet_output.h"
#include "zpl_design_dots.h"

#include <QString>

#include <functional>
#include <vector>

// A ZPL job's label, in millimetres: the mark's paper, exactly, whatever
// page the print dialog or the queue holds (a print system keeps page sizes
// in whole points, and a dialog may offer its locale's default); without a
// paper, the page's whole size.
QSizeF zplLabelMm(const SheetPaper& paper, const PrintJobRecord& job);

// The print system's options that ask a queue for the paper itself, its
// pages as they are: a label printer's label is the whole page.
std::vector<lk::PrintJobOption> paperOptions(const LabelPaper& paper);

// A file of that name: written under a hidden name beside it and renamed
// into place once complete (a device or a pipe is written directly).
struct FileTarget {
    QString path;
    int copies = 1;  // ZPL: the copies of each label the file asks the printer for
};
// A print queue: the document is written to `spoolFile` (which the caller
// makes and removes) and handed over whole as one job of that title, with
// the copies (0: as the options say) and options. A format submitted raw
// (ZPL) goes as it is, the copies in its commands and the options left
// out: the printer takes the job as it is.
struct QueueTarget {
    QString queue;
    QString spoolFile;
    QString title;
    int copies = 0;
    std::vector<lk::PrintJobOption> options;
};

class JobOutput {
public:
    explicit JobOutput(FileTarget target, const OutputFormat& format = outputFormats().front());
    explicit JobOutput(QueueTarget target, const OutputFormat& format = outputFormats().front());
    JobOutput(const JobOutput&) = delete;
    JobOutput& operator=(const JobOutput&) = delete;

    // False, with the reason in error(), when the file cannot be made beside
    // its target, or the target is refused (targetRefused()).
    bool open();
    bool targetRefused() const { return file_.targetRefused(); }
    // Whether the target is a device or a pipe, written to directly.
    bool isDirect() const { return file_.isDirect(); }
    // Whether the document goes to a print queue rather than a file.
    bool toQueue() const { return !queue_.queue.isEmpty(); }
    // Where the document is written.
    QString path() const { return queue_.queue.isEmpty() ? file_.path() : queue_.spoolFile; }

    // Draws the sheets into the document; `begun` runs once the document
    // has started. ZPL: one label a page of `paper`'s whole size, at the
    // job's resolution; Refused, with the reason in error(), when a barcode
    // cannot be placed on the printer's dots. PDF on several threads: Failed,
    // with the reason in error(), when their documents cannot be joined.
    SheetsWritten write(const SheetPaper& paper, const LabelCanvas& canvas, const PrintJobRecord& job,
                        const SheetProgress& sheetDrawn = {}, const SheetStop& stop = {},
                        const std::function<void()>& begun = {});

    // PDF: a long job drawn on several threads (sheet_output.h); by default
    // on the calling thread alone.
    void setPdfThreads(PdfThreads threads) { threads_ = std::move(threads); }
    // ZPL: the design's dots of an earlier run to draw from, or where to
    // leave those drawn (zpl_design_dots.h); both outlive write().
    void setZplDesign(ZplDesignReuse design) { zplDesign_ = design; }

    // Puts the complete document in place, or hands it to the queue (a job
    // with no sheet hands nothing over). False with the reason in error().
    bool deliver(const PrintJobRecord& job);
    // The queue's job, once delivered to a queue.
    int queueJobId() const { return jobId_; }
    void discard() { file_.discard(); }
    QString error() const { return error_.isEmpty() ? file_.error() : error_; }

private:
    const OutputFormat* format_;
    PdfOutputFile file_;
    QString target_;
    QueueTarget queue_;
    int jobId_ = 0;
    int fileCopies_ = 1;
    PdfThreads threads_;
    ZplDesignReuse zplDesign_;
    QString error_;
};

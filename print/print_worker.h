#pragma once
// The window's print worker: the print dialog, the sheets drawn by the label
// core on the chosen printer, and the outcome handed back to the window in
// its done message.

#include "label_render.h"
#include "label_run.h"
#include "print_job.h"
#include "print_ledger.h"
#include "sheet_layout.h"
#include "sheet_output.h"
#include "window_handle.h"

#include "busy_notice.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

class QPrinter;

// wParam of WM_PRINT_DONE: whether the document reached the print system.
constexpr std::uintptr_t kPrintDelivered = 0;
constexpr std::uintptr_t kPrintFailed = 1;

enum class PrintResult {
    NotStarted,     // the document could not start: nothing was printed
    Delivered,      // the document reached the print system (or the PDF file is complete)
    Failed,         // the document started but did not reach the print system
    FileNotWritten, // the PDF file could not be created: no job started
    // Ended by 取消:
    Cancelled,       // before anything reached the printer; no PDF file is left
    CancelledLate,   // the job was cancelled, but the printer had begun on it
    NotCancelled,    // the job had gone to the printer whole: it could not be stopped
};

// What a print job's worker hands to the window with WM_PRINT_DONE.
struct PrintOutcome {
    bool started = false;  // false: the dialog was cancelled or nothing could start; nothing to say
    PrintResult result = PrintResult::NotStarted;
    QString pdfFile;       // the file the labels were saved to (PDF, or ZPL); empty when they went to a printer
    QString reason;        // Failed, FileNotWritten: the print system's or the file system's own words
    QString queue;         // the print queue they went to; empty when they went to a file
};

// Prints the job's sheets on a printer the user has chosen: margins at the
// printer's minimum, so the painter's area is the printable area; the first
// sheet implicit, later ones on new pages. `started` runs once the document
// has started, before the first sheet; a job with no sheet starts no
// document (so nothing comes out of the printer) but still runs `started`.
// `sheetDrawn` runs after each sheet with the sheets drawn so far and the
// job's sheet count. PDF output is written to a hidden file beside the chosen
// one and takes its name only once it is complete; a folder that cannot take
// the file gives FileNotWritten before anything starts.
// A job that fails gives the reason in `failureReason` when one is asked for:
// the print system's status text, or what kept the PDF file from being written.
// `started` may return the flag that cancels the job: it is read after each
// sheet, once the document is complete, and once the job has been handed to
// the print system. A job on a printer is drawn into a PDF file of its own
// and handed over whole once complete, so that a cancel before then sends
// nothing; one after it cancels the job in the print system.
PrintResult printSheets(QPrinter& printer, const QImage& picture, const PrintJobRecord& job,
                        const std::function<PrintCancelFlag()>& started = {},
                        const std::function<void(long long drawn, long long sheets)>& sheetDrawn = {},
                        QString* failureReason = nullptr);

// The worker thread's job: loads its own copy of the page picture, asks for
// a printer on the window's thread, disables the window's controls and
// starts the busy notice once the document has started, posts
// WM_PRINT_PROGRESS after each sheet, prints and posts WM_PRINT_DONE with
// kPrintDelivered or kPrintFailed and the PrintOutcome.
// A cancelled dialog or a document that cannot start posts an outcome that
// was not started. A page picture that cannot be read ends it before the
// dialog, with the message below owned by the window.
// The print dialog's "print to file" entry proposes pdfFile.
// A mark with ledger SSCCs takes them once the dialog has chosen where the
// labels go (print_ledger.h); a ledger that cannot give them is said and
// nothing prints.
void PrintWorker(lk::WindowRef window, PrintJobRecord job, QString picturePath, QString pdfFile = QString(),
                 PrintSource source = PrintSource());

// Puts the mark's paper on a printer before its dialog opens, so that the
// dialog opens on it (a paper wider than tall as a turned page); without a
// paper, the printer keeps its own. Another paper chosen in the dialog is
// the one this print uses.
void useLabelPaper(QPrinter& printer, const std::optional<LabelPaper>& paper);

// Proposes where the mark was printed last in the print dialog: its queue
// (while it still exists), or the dialog's file entry with pdfFile.
void useLastDestination(QPrinter& printer, const LastPrinter& last, const QString& pdfFile);

// The print queue a printer stands for: its name without an instance.
QString printerQueue(const QPrinter& printer);

// Where a job on the printer goes: the file it is written to (absolute),
// else the queue.
QString printTarget(const QPrinter& printer, const PrintJobRecord& job);

// The file a job is written to for the name chosen in the print dialog: the
// name itself; for a label printer's own language, the name ending as its
// files do, ".zpl" (its ".pdf" replaced).
QString jobFileName(const QString& chosen, const PrintJobRecord& job);
QString pagePictureUnreadableMessage();

// The message for a PDF file that cannot be created.
QString pdfFileNotWritableMessage(const QString& path);
// The message for a job that did not reach the printer (or the PDF file),
// with the reason on a line of its own when there is one.
QString printFailedMessage(const QString& reason);
// What the user hears of a cancelled job (Cancelled, CancelledLate, NotCancelled).
QString printCancelledMessage(PrintResult result);
// What a PDF file that failed gives as its reason: a full or read-only disk,
// or a file not written completely.
QString pdfFailureReason(const QString& pdfFile);

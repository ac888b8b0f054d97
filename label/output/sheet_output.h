#pragma once
// A whole job on paper: every sheet drawn by the label renderer onto a paged
// device (a printer, a PDF file), one page per sheet, and the page picture
// as the sheets show it. Outputs reach these through job_output.h.

#include "label_render.h"
#include "label_run.h"
#include "print_job_record.h"

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSize>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPainter;

// The name of every print document, and the title of every PDF file.
inline const QString kPrintDocumentName = QStringLiteral("Print Window");

// Called after each sheet with the sheets drawn so far and the job's count.
using SheetProgress = std::function<void(long long drawn, long long sheets)>;
// Asked after each sheet but the last: true ends the drawing there.
using SheetStop = std::function<bool()>;

// Draws the job's sheets with a painter that is active on `device`, whose
// printable area is `sheet` device pixels at `dpi` dots per inch: the first
// sheet on the current page, later ones on new pages. False when a new page
// could not be started, or when `stop` ended the drawing.
bool drawSheets(QPainter& p, QPagedPaintDevice& device, QSize sheet, int dpi, const LabelCanvas& canvas,
                const PrintJobRecord& job, const SheetProgress& sheetDrawn = {}, const SheetStop& stop = {});

// The paper the sheets are drawn on: its size and orientation, the margins
// the sheets stay out of (the printable area is what is left), and the
// resolution of the device pixels.
struct SheetPaper {
    QPageLayout layout{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter};
    int dpi = 1200;
};
// A paper of `mm` without margins.
SheetPaper sheetPaper(QSizeF mm);

enum class SheetsWritten {
    NotStarted,  // the document could not start: nothing was drawn
    Complete,    // every sheet drawn and every byte written
    Failed,      // a page, the document's end or a write failed
    Stopped,     // `stop` ended the drawing after a sheet
    Refused,     // the output cannot carry the job as it is: nothing of it is to be handed on
};

// A long job drawn on several threads at once: each thread draws a run of
// the sheets, in order, into a PDF document of its own in `folder`, and the
// documents are then joined into the one file (pdf_join.h), the pages in
// the job's order. A job of fewer than `sheetsEach` sheets for each thread,
// a job without a folder, and a file that is a device or a pipe are drawn
// on the calling thread alone, as one document.
struct PdfThreads {
    int threads = 1;
    long long sheetsEach = 250;
    QString folder;
};

// Writes the job's sheets into the PDF file at `path` (made or replaced).
// `begun` runs once the document has started, before the first sheet. A job
// with no sheet writes nothing, runs `begun` and is complete. Ended by
// `stop`, the file is left incomplete. The file is opened here, so that a
// device written to directly (which cannot be read back) is judged by its
// writes alone; a regular file must also end complete. On several threads
// (`threads`), `sheetDrawn` and `stop` are still called on the calling
// thread, a few times a second, and every document of a thread is removed
// before this returns; a failure to join them is Failed, with the reason in
// `error`.
SheetsWritten writeSheetsPdf(const QString& path, const SheetPaper& paper, const LabelCanvas& canvas,
                             const PrintJobRecord& job, const SheetProgress& sheetDrawn = {},
                             const SheetStop& stop = {}, const std::function<void()>& begun = {},
                             const PdfThreads& threads = {}, QString* error = nullptr);

// The threads writeSheetsPdf() draws the job's `sheets` on: 1 for a short
// job, and for a file that is not a regular file (a device, a pipe).
int pdfDrawingThreads(bool regularFile, long long sheets, const PdfThreads& threads);

// Whether the file is a complete PDF file: it ends with its end-of-file
// marker, which a file cut short (a full disk) lacks.
bool completePdfFile(const QString& path);

// The page picture as the sheets show it: the file loaded by its content,
// colour values only (any alpha ignored). Null when it cannot be read.
QImage loadSheetPicture(const QString& path);

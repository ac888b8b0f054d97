#pragma once
// A whole job on paper: every sheet drawn by the label renderer onto a paged
// device (a printer, a PDF file), one page per sheet, and the page picture
// as the sheets show it.

#include "label_run.h"
#include "print_job_record.h"

#include <QImage>
#include <QMarginsF>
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
bool drawSheets(QPainter& p, QPagedPaintDevice& device, QSize sheet, int dpi, const QImage& picture,
                const PrintJobRecord& job, const SheetProgress& sheetDrawn = {}, const SheetStop& stop = {});

// The paper of a PDF file: its size and the margins the sheets stay out of.
struct PdfPaper {
    QPageSize size{QPageSize::A4};
    QMarginsF marginsMm;
};

// Writes the job's sheets into the PDF file at `path` (made or replaced), at
// 1200 dots per inch. False when the file could not be written completely.
// A job with no sheet writes nothing and is true. Ended by `stop`, the file
// is left incomplete and the answer is false.
bool writeSheetsPdf(const QString& path, const PdfPaper& paper, const QImage& picture, const PrintJobRecord& job,
                    const SheetProgress& sheetDrawn = {}, const SheetStop& stop = {});

// Whether the file is a complete PDF file: it ends with its end-of-file
// marker, which a file cut short (a full disk) lacks.
bool completePdfFile(const QString& path);

// The page picture as the sheets show it: the file loaded by its content,
// colour values only (any alpha ignored). Null when it cannot be read.
QImage loadSheetPicture(const QString& path);

/*
 * Draws a job's label sheets onto a paged device and writes them as a PDF file. drawSheets walks
 * the run sheet by sheet, starting a new page before every sheet after the first, shifting each
 * sheet by the calibration offset and reporting progress. writeSheetsPdf opens the file itself,
 * drives drawSheets through a QPdfWriter, then judges the outcome by the drawing, the file's
 * writes and the PDF end marker. loadSheetPicture loads the label picture with any alpha dropped.
 */
#include "sheet_output.h"

#include "fast_deflate.h"
#include "label_render.h"
#include "picture.h"
#include "sheet_layout.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

bool drawSheets(QPainter& p, QPagedPaintDevice& device, QSize sheet, int dpi, const LabelCanvas& canvas,
                const PrintJobRecord& job, const SheetProgress& sheetDrawn, const SheetStop& stop) {
    const LabelRun run(job);
    const long long sheets = run.sheets();
    const LabelStyle style = labelStyle(job, canvas.size.width(), canvas.size.height());
    // Calibration moves everything on the sheet, picture and elements alike.
    const QPoint offset = sheetOffset(job, dpi);
    bool pagesOk = true;
    for (long long k = 0; k < sheets; ++k) {
        // A failed new page is remembered and drawing goes on, so the remaining sheets are still
        // drawn and the result reports the failure.
        if (k > 0 && !device.newPage()) pagesOk = false;
        p.save();
        p.translate(offset);  // no move at all without calibration
        drawSheet(p, canvas, sheet, job.labelsPerSheet, style, run.sheet(k), sheetLook(job));
        p.restore();
        if (sheetDrawn) sheetDrawn(k + 1, sheets);
        // Stop is asked only between sheets, never after the last, so a finished run is never
        // reported as stopped.
        if (k + 1 < sheets && stop && stop()) return false;
    }
    return pagesOk;
}

SheetPaper sheetPaper(QSizeF mm) {
    SheetPaper paper;
    paper.layout = QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                               QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    return paper;
}

SheetsWritten writeSheetsPdf(const QString& path, const SheetPaper& paper, const LabelCanvas& canvas,
                             const PrintJobRecord& job, const SheetProgress& sheetDrawn, const SheetStop& stop,
                             const std::function<void()>& begun) {
    // An empty run writes no file, yet still signals begun and counts as complete.
    if (sheetCount(job) == 0) {
        if (begun) begun();
        return SheetsWritten::Complete;
    }
    bool drawn = false;
    bool stopped = false;
    // The file is opened here, so that every write's outcome is known: a
    // device written to directly (which cannot be read back) fails or not
    // by its writes alone.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return SheetsWritten::NotStarted;
    {
        // Every page's stream is packed at zlib's fastest level.
        lk::FastDeflate fastStreams;
        QPdfWriter writer(&out);
        writer.setTitle(kPrintDocumentName);
        writer.setResolution(paper.dpi);
        writer.setPageLayout(paper.layout);
        QPainter p;
        if (!p.begin(&writer)) return SheetsWritten::NotStarted;
        if (begun) begun();
        const QSize sheet(writer.width(), writer.height());
        drawn = drawSheets(p, writer, sheet, writer.resolution(), canvas, job, sheetDrawn, [&] {
            // The wrapper records that a stop was asked for, and that outranks any failure below.
            return stopped = stop && stop();
        });
        // Leaving this block ends the writer and the fast-deflate setting before the file is
        // flushed and checked.
        drawn = p.end() && drawn;
    }
    const bool written = out.flush() && out.error() == QFileDevice::NoError;
    out.close();
    if (stopped) return SheetsWritten::Stopped;
    if (!drawn || !written) return SheetsWritten::Failed;
    return !QFileInfo(path).isFile() || completePdfFile(path) ? SheetsWritten::Complete : SheetsWritten::Failed;
}

bool completePdfFile(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly) || f.size() < 16) return false;
    // Only the last 64 bytes are read, and the PDF end marker %%EOF must appear in them; a file
    // under 16 bytes fails.
    f.seek(f.size() - std::min<qint64>(f.size(), 64));
    return f.readAll().contains("%%EOF");
}

namespace {

// The picture as the sheets show it: colour values only, any alpha ignored.
QImage opaque(const QImage& img) {
    if (img.isNull() || !img.hasAlphaChannel()) return img;
    // Converting to ARGB32 and then reinterpreting it as RGB32 keeps the colour bytes and ignores
    // the alpha byte without blending.
    QImage copy = img.convertToFormat(QImage::Format_ARGB32);
    copy.reinterpretAsFormat(QImage::Format_RGB32);
    return copy;
}

}  // namespace

QImage loadSheetPicture(const QString& path) {
    lk::Picture picture;
    if (!picture.load(path)) return QImage();
    return opaque(picture.detach());
}

#pragma once
// Helpers shared by the printing tests: a page picture with a marked corner,
// print jobs, ink searches and PDF pages read back with poppler.

#include "print_hold.h"
#include "print_job.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <vector>

class QProcessEnvironment;
class QTemporaryDir;
class XvfbSession;

// A white page picture with a blue square in its top-left corner, so that a
// sheet shows which way the label was turned.
QImage markedPicture(int w, int h);

// A job with the number rectangle at its start place (235, 332) and a text
// of size 50 in a 470 by 665 preview, in red DejaVu Sans.
PrintJobRecord testJob(int first, int last, int labelsPerSheet, int direction);

// The job's number element (its first).
NumberElement& jobNumber(PrintJobRecord& job);
const NumberElement& jobNumber(const PrintJobRecord& job);

bool isRed(QRgb c);
bool isBlue(QRgb c);

// The pages of a PDF file rendered at the resolution (empty when the file
// cannot be read), and the number of its pages.
std::vector<QImage> pdfPages(const QString& path, double dpi);

// The text of each page of a PDF file as pdftotext reads it, trimmed (empty
// when the file cannot be read).
std::vector<QString> pdfPageTexts(const QString& path);

// Part of a PDF page rendered at the resolution: the rectangle in pixels of
// that resolution (a null image when the page cannot be read).
QImage pdfPagePart(const QString& path, int page, double dpi, const QRect& part);

// The rectangle of the sheet that the number's character cell covers on
// label `slot`: the cell in picture pixels (upright: the advance wide and the
// cell height tall from the reference point; turned: the cell height wide to
// the left of it and the advance tall), mapped onto the sheet.
QRectF numberCellOnSheet(const PrintJobRecord& job, QSize picture, QSize sheet, int slot, const QString& number);

// The ink of each label of each sheet (the pixels isInk picks) lies in the
// number's cell where the window puts it (moved by `shift`, in the pages'
// pixels) and fills a fair part of it; a label slot without a number has no
// ink. `picture` is the page picture's size.
void expectNumbersInCells(const std::vector<QImage>& pages, const PrintJobRecord& job, QSize picture,
                          bool (*isInk)(QRgb), QPointF shift = QPointF());

// Bounding boxes of red ink in each half of a sheet image (upper, lower).
struct HalfInk {
    QRect upper, lower;
};
HalfInk redInkByHalf(const QImage& sheet);

// Whether the design's blue corner (markedPicture) shows in the preview of
// the window `id` of a program under Xvfb within twenty seconds.
bool designShown(const XvfbSession& x, const QString& id);

// Starts the program in `run` with its own home and settings, and opens the
// mark with Ctrl+O, the file typed into the dialog: the main window once the
// mark's design is in the preview, else empty (the failure said).
QString startAndOpenMark(XvfbSession& x, const QTemporaryDir& run, const QString& markFile, QProcessEnvironment env);

// Keeps the window's print worker waiting at the n-th pass of one hold point
// until release(); the point's other passes go straight on.
class HeldPrint {
public:
    explicit HeldPrint(PrintHoldPoint at, int pass = 1);
    ~HeldPrint();
    HeldPrint(const HeldPrint&) = delete;
    HeldPrint& operator=(const HeldPrint&) = delete;
    // Whether the worker has reached the point; the window's thread keeps
    // running meanwhile (the worker may need it to get there).
    bool reached();
    void release();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int passes_ = 0;
    bool held_ = false, released_ = false;
};

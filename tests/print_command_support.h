#pragma once
// What the tests of larkspan-print check its sheets against: the job the
// window would print for the same settings, the number's ink on each label,
// and the text of each page of a PDF file.

#include "carton_number.h"
#include "print_command_runner.h"
#include "print_job.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// The design the tests print: a page of exactly 210:297 with a blue corner
// (markedPicture), so that the page picture keeps its size.
inline const QSize kDesignSize(840, 1188);

// A folder of the test's own for larkspan-print (base), its runner, and the
// marked design of kDesignSize in the work folder as design.png.
class PrintCommandWork {
protected:
    // Fails the test fatally when the folder or the design cannot be made.
    void makeWork();
    QTemporaryDir base;
    std::unique_ptr<PrintCommandRunner> runner;
    QString design;
};

// The job the window would print for these settings, in red DejaVu Sans: the
// number's height is the measured cell of the formatted first number at the
// size, over the preview's height.
PrintJobRecord expectedJob(int first, int last, int per, int direction, const CartonNumberFormat& format, double x,
                           double y, int size);

// The red ink of each label of each sheet lies in the number's cell where
// the window puts it (moved by `shift`, in the pages' pixels) and fills a
// fair part of it; a label slot without a number has no ink.
// `picture` is the page picture's size.
void expectNumbersInPlace(const std::vector<QImage>& pages, const PrintJobRecord& job, QPointF shift = QPointF(),
                          QSize picture = kDesignSize);

// Each page's text, as pdftotext reads it.
QStringList pdfTexts(const QString& path);

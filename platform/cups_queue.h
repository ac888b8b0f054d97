#pragma once
// The print system (CUPS) without Qt's print support: finding a queue,
// asking it for its paper, and handing it a finished PDF file as one job.
// A job is handed over whole or not at all: the file is complete before the
// print system sees it.

#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <utility>
#include <vector>

namespace lk {

struct PrintQueueLookup {
    enum class Status { Found, NoPrinters, NoDefault, NotFound };
    Status status = Status::NotFound;
    QString name;  // the queue's name, when found
};

// The queue of that name, or the default queue for "default".
PrintQueueLookup findPrintQueue(const QString& name);

// The paper a queue prints on by default and the margins it cannot print
// in, in millimetres. A4 with no margins when the queue does not say.
struct PrintQueueMedia {
    QSizeF sizeMm{210, 297};
    QMarginsF marginsMm;
};
PrintQueueMedia printQueueMedia(const QString& queue);

struct PrintSubmission {
    bool ok = false;
    int jobId = 0;
    QString reason;  // the print system's own words when it refused the job
};

// Job options beyond the copies, by their IPP names ("media",
// "print-scaling").
using PrintOptions = std::vector<std::pair<QString, QString>>;

// Hands the PDF file to the queue as one job with that title, number of
// copies and options.
PrintSubmission submitPdfFile(const QString& queue, const QString& pdfPath, const QString& title, int copies,
                              const PrintOptions& options = {});

}  // namespace lk

#pragma once
// The print system (CUPS) without Qt's print support: finding a queue,
// asking it for its paper, and handing it a finished PDF file, or a
// printer's own language as raw data, as one job. libcups is loaded on the
// first of these calls (cups_library.h); when it cannot be, the call fails
// with the reason in the user's words.
// A job is handed over whole or not at all: the file is complete before the
// print system sees it.

#include <QByteArray>
#include <QByteArrayView>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <vector>

namespace lk {

struct PrintQueueLookup {
    enum class Status { Found, NoPrinters, NoDefault, NotFound, NoLibrary, NoResponse };
    Status status = Status::NotFound;
    QString name;    // the queue's name, when found
    QString reason;  // why the print system could not be asked (NoLibrary), in the user's words
};

// How long a lookup waits for the print system: a server that takes the
// connection and never answers would keep it waiting for minutes (libcups
// waits on every read), and then the lookup is NoResponse.
inline constexpr std::chrono::seconds kPrintSystemPatience{20};

// The queue of that name, or the default queue for "default".
PrintQueueLookup findPrintQueue(const QString& name, std::chrono::milliseconds patience = kPrintSystemPatience);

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

// A job option by the print system's names ("media", "sides", "copies",
// "print-scaling").
struct PrintJobOption {
    QByteArray name, value;
};

// Hands the PDF file to the queue as one job with that title, number of
// copies (sent collated) and further options.
PrintSubmission submitPdfFile(const QString& queue, const QString& pdfPath, const QString& title, int copies,
                              const std::vector<PrintJobOption>& extra = {});
// Hands the PDF file to the queue as one job with that title and those options.
PrintSubmission submitPdfFile(const QString& queue, const QString& pdfPath, const QString& title,
                              const std::vector<PrintJobOption>& options);

// Hands the bytes to the queue as one job of raw data
// (application/vnd.cups-raw) with that title: the print system passes them to
// the printer unchanged, as a label printer's own language needs, whatever
// driver the queue has. A job that cannot be handed over whole is cancelled.
PrintSubmission submitRawData(const QString& queue, QByteArrayView data, const QString& title);
// The same with the bytes of a file.
PrintSubmission submitRawFile(const QString& queue, const QString& path, const QString& title);

// What cancelling a job handed over earlier achieved.
enum class JobCancellation {
    NothingPrinted,  // cancelled before the printer began on it
    PartlyPrinted,   // cancelled, but the printer had begun on it
    NotCancelled,    // the job was over already (or the print system refused): it printed whole
};
// Cancels the queue's job of that id.
JobCancellation cancelPrintJob(const QString& queue, int jobId);

}  // namespace lk

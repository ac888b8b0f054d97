#include "job_output.h"

#include "label_run.h"

#include <cmath>

std::vector<lk::PrintJobOption> paperOptions(const LabelPaper& paper) {
    return {{"media", paper.media.toUtf8()}, {"print-scaling", "none"}};
}

JobOutput::JobOutput(FileTarget target, const OutputFormat& format)
    : format_(&format), target_(std::move(target.path)), fileCopies_(target.copies) {}

JobOutput::JobOutput(QueueTarget target, const OutputFormat& format) : format_(&format), queue_(std::move(target)) {}

bool JobOutput::open() {
    error_.clear();
    if (!queue_.queue.isEmpty()) return true;  // the caller made the spool file
    // Once made, the hidden file stays the one the caller may have registered.
    if (!file_.path().isEmpty()) return true;
    return file_.create(target_);
}

QSizeF zplLabelMm(const SheetPaper& paper, const PrintJobRecord& job) {
    // A label printer's label is the mark's, whatever page a print dialog
    // or a queue's default offers.
    if (job.paper) return job.paper->mm;
    return paper.layout.fullRect(QPageLayout::Millimeter).size();
}

SheetsWritten JobOutput::write(const SheetPaper& paper, const LabelCanvas& canvas, const PrintJobRecord& job,
                               const SheetProgress& sheetDrawn, const SheetStop& stop,
                               const std::function<void()>& begun) {
    error_.clear();
    const int copies = queue_.queue.isEmpty() ? fileCopies_ : queue_.copies;
    return format_->write({path(), paper, canvas, job, copies, sheetDrawn, stop, begun, threads_, zplDesign_, &error_});
}

bool JobOutput::deliver(const PrintJobRecord& job) {
    error_.clear();
    if (queue_.queue.isEmpty()) {
        // A job with no sheet made no file.
        if (sheetCount(job) == 0) {
            file_.discard();
            return true;
        }
        return file_.commit();
    }
    if (sheetCount(job) == 0) return true;  // nothing comes out of the printer
    lk::PrintSubmission submission;
    switch (format_->submission) {
        case OutputFormat::Submission::Driver:
            submission = queue_.copies > 0
                             ? lk::submitPdfFile(queue_.queue, queue_.spoolFile, queue_.title, queue_.copies, queue_.options)
                             : lk::submitPdfFile(queue_.queue, queue_.spoolFile, queue_.title, queue_.options);
            break;
        case OutputFormat::Submission::Raw:
            submission = lk::submitRawFile(queue_.queue, queue_.spoolFile, queue_.title);
            break;
    }
    jobId_ = submission.jobId;
    if (!submission.ok) error_ = submission.reason.trimmed();
    return submission.ok;
}

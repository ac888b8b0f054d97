#include "print_procedure.h"

#include "barcode_check.h"
#include "label_run.h"

#include <atomic>
#include <future>
#include <optional>

PrintEnding printJob(JobOutput& output, const SheetPaper& paper, const LabelCanvas& canvas, const PrintJobRecord& job,
                     const PrintSteps& steps) {
    if (!output.open()) return {PrintEnd::NotOpened, output.error(), false};
    // Encoding every carton's barcodes is most of a long run's check: it
    // runs beside the drawing, which it stops at the first refusal. Nothing
    // is kept or handed on before it has passed.
    std::atomic<bool> refused = false;
    std::future<std::optional<BarcodeRefusal>> check;
    if (steps.barcodeThreads > 0 && countOf(job.elements, ElementKind::Barcode) > 0)
        check = std::async(std::launch::async, [&job, &refused, threads = steps.barcodeThreads] {
            std::optional<BarcodeRefusal> r = barcodeRefusal(job, true, threads);
            refused = r.has_value();
            return r;
        });
    const SheetStop stop = [&] { return refused.load() || (steps.stop && steps.stop()); };
    const SheetsWritten written = output.write(paper, canvas, job, steps.sheetDrawn, stop, steps.begun);
    if (steps.written) steps.written();
    if (check.valid()) {
        if (const std::optional<BarcodeRefusal> r = check.get()) {
            output.discard();
            return {PrintEnd::Refused, barcodeRefusalMessage(job, *r), false};
        }
    }
    const auto drop = [&output](PrintEnd end) {
        PrintEnding ending{end, output.error(), false};
        output.discard();
        return ending;
    };
    if (written == SheetsWritten::NotStarted) return drop(PrintEnd::NotStarted);
    if (written == SheetsWritten::Stopped || (steps.cancelled && steps.cancelled())) return drop(PrintEnd::Stopped);
    if (written == SheetsWritten::Refused) return drop(PrintEnd::Refused);
    if (written == SheetsWritten::Failed) return drop(PrintEnd::NotWritten);

    // A job with no sheet puts nothing out of the printer.
    const bool toQueue = output.toQueue();
    if (toQueue && sheetCount(job) == 0) return {PrintEnd::Delivered, QString(), false};
    const std::function<bool()> deliver = [&] { return output.deliver(job); };
    if (!(steps.handOver ? steps.handOver(deliver) : deliver())) return {PrintEnd::NotDelivered, output.error(), false};
    return {PrintEnd::Delivered, QString(), toQueue};
}

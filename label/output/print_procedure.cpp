#include "print_procedure.h"

#include "barcode_check.h"
#include "label_run.h"

#include <optional>

PrintEnding printJob(JobOutput& output, const SheetPaper& paper, const LabelCanvas& canvas, const PrintJobRecord& job,
                     const PrintSteps& steps) {
    if (!output.open()) return {PrintEnd::NotOpened, output.error(), false};
    // Encoding every carton's barcodes is most of a long run's check: it
    // runs beside the drawing, hands it each symbol, and stops it at the
    // first refusal. Nothing is kept or handed on before it has passed.
    std::optional<BarcodeCheckBeside> check;
    if (steps.checkBarcodes) check.emplace(job, output.drawingThreads(job));
    const SheetStop stop = [&] { return (check && check->stopsDrawing()) || (steps.stop && steps.stop()); };
    const SheetsWritten written = output.write(paper, canvas, job, steps.sheetDrawn, stop, steps.begun);
    if (steps.written) steps.written();
    if (check) {
        if (const std::optional<BarcodeRefusal> r = check->result()) {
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

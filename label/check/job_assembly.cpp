/*
 * Builds the print job from a mark and a front end's choices. It copies the elements, passing each
 * font face through choices.face, takes the format and the sheet settings, fixes the carton range,
 * and adds a barcode cache when there are barcodes. Last, it reads the reprint list.
 */
#include "job_assembly.h"

#include "barcode_cache.h"
#include "carton_list.h"
#include "label_run.h"

PrintJobRecord assembleJob(const Mark& mark, const JobChoices& choices) {
    PrintJobRecord job;
    // Without a mapping every face stays as named; the empty name at 189 asks for the default
    // face.
    const auto face = [&choices](const QString& named) { return choices.face ? choices.face(named) : named; };
    job.elements = mark.elements;
    for (LabelElement& e : job.elements) {
        if (NumberElement* n = std::get_if<NumberElement>(&e)) n->fontFace = face(n->fontFace);
        else if (TextElement* t = std::get_if<TextElement>(&e)) t->fontFace = face(t->fontFace);
    }
    job.defaultFace = face(QString());
    job.numberFormat = mark.numberFormat;

    job.packingList = choices.packingList;
    job.order = mark.order;
    // A range given by the mark wins; otherwise a list holding cartons 3 to 40 gives the range 3
    // to 40.
    if (mark.cartonsGiven) {
        job.firstNumber = mark.from;
        job.lastNumber = mark.to;
    } else if (job.packingList) {
        job.firstNumber = job.packingList->smallestCarton();
        job.lastNumber = job.packingList->largestCarton();
    } else {
        job.firstNumber = job.lastNumber = 1;
    }

    job.labelsPerSheet = mark.perSheet;
    job.cutLines = mark.cutLines;
    job.keepProportions = mark.keepProportions;
    job.designOnly = mark.designOnly;
    job.designRect = mark.designRect;
    job.offsetXmm = mark.offsetXmm;
    job.offsetYmm = mark.offsetYmm;
    job.printer = mark.printer;
    job.lastPrinter = mark.lastPrinter;
    job.startAt = mark.startAt;
    job.paper = mark.paper;
    job.blankLabel = !mark.hasDesign();

    // Each job its own encodings: the check before printing and the print
    // share them.
    if (countOf(job.elements, ElementKind::Barcode) > 0) job.barcodeCache = std::make_shared<BarcodeCache>();

    // Text typed for this run wins over the mark's own list.
    job.reprintText = !choices.reprintText.isEmpty() ? choices.reprintText : lk::cartonListText(mark.reprint);
    if (!job.reprintText.isEmpty()) {
        const lk::CartonListResult read = readReprintList(job.reprintText, job);
        // A list that cannot be read leaves job.reprint empty but keeps reprintText, so the
        // refusal check reads that text again and reports its error.
        if (read.ok()) job.reprint = read.cartons;
    }
    return job;
}

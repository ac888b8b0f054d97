/*
 * Asks the shared label-printer check for TSPL at 203 or 300 dpi.
 */
#include "tspl_refusal.h"

#include "label_printer_refusal.h"

std::optional<JobRefusal> tsplRefusal(const PrintJobRecord& job) {
    return labelPrinterRefusal(job, QStringLiteral("TSPL"), {203, 300});
}

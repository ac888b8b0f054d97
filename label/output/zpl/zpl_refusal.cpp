/*
 * Asks the shared label-printer refusal, with the ZPL output format, about any job.
 */
#include "zpl_refusal.h"

#include "output_format.h"

std::optional<JobRefusal> zplRefusal(const PrintJobRecord& job) {
    return labelPrinterRefusal(outputFormat(PrinterLanguage::Zpl), job);
}

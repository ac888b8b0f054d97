#include "tspl_refusal.h"

#include "output_format.h"

std::optional<JobRefusal> tsplRefusal(const PrintJobRecord& job) {
    // The sheet first, as for every label printer; then the resolution,
    // which for TSPL leaves out 600 dpi.
    if (job.labelsPerSheet == 1 && job.printer.dpi != 203 && job.printer.dpi != 300)
        return JobRefusal{JobRefusal::Kind::Printer, -1, 0,
                          QStringLiteral("用 TSPL 打印需要打印机的分辨率：203 或 300 dpi")};
    return labelPrinterRefusal(outputFormat(PrinterLanguage::Tspl), job);
}

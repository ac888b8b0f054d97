#pragma once
// What a label printer in TSPL cannot print, asked by the one refusal
// (job_refusal.h) before anything prints.

#include "job_refusal_value.h"
#include "print_job_record.h"

#include <optional>

// Why the job cannot go to a label printer in TSPL, whatever the label's
// size; nothing when it can: what no label printer prints
// (labelPrinterRefusal, output_format.h), at 203 or 300 dpi, the
// resolutions TSPL's printers are sold in.
std::optional<JobRefusal> tsplRefusal(const PrintJobRecord& job);

#pragma once
// What a label printer in ZPL cannot print, asked by the one refusal
// (job_refusal.h) before anything prints.

#include "job_refusal_value.h"
#include "print_job_record.h"

#include <optional>

// Why the job cannot go to a label printer in ZPL, whatever the label's
// size; nothing when it can: what no label printer prints
// (labelPrinterRefusal, output_format.h).
std::optional<JobRefusal> zplRefusal(const PrintJobRecord& job);

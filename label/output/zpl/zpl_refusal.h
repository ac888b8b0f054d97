#pragma once
// What a label printer in ZPL cannot print, asked by the one refusal
// (job_refusal.h) before anything prints.

#include "job_refusal_value.h"
#include "print_job_record.h"

#include <optional>

// Why the job cannot go to a label printer in ZPL, whatever the label's
// size; nothing when it can. A label printer prints one label a page, and
// only black: an element in another colour is refused (white is paper, and
// the number and the texts that change from label to label must be black to
// print at all). Pictures and the design print their dark half, as any
// one-bit printer prints a picture.
std::optional<JobRefusal> zplRefusal(const PrintJobRecord& job);

#pragma once
// What a thermal label printer cannot print, whatever its language: the
// refusals of ZPL and TSPL (zpl_refusal.h, tspl_refusal.h) ask here.

#include "job_refusal_value.h"
#include "print_job_record.h"

#include <QString>

#include <initializer_list>
#include <optional>

// Why the job cannot go to a label printer in `language` ("ZPL", "TSPL"),
// whatever the label's size; nothing when it can. A label printer prints
// one label a page, at one of `dpis`, and only black: an element in
// another colour is refused (white is paper, and the number and the texts
// that change from label to label must be black to print at all).
// Pictures and the design print their dark half, as any one-bit printer
// prints a picture.
std::optional<JobRefusal> labelPrinterRefusal(const PrintJobRecord& job, const QString& language,
                                              std::initializer_list<int> dpis);

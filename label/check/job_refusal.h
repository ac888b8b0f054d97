#pragma once
// The one decision whether a job prints: every front end (the window's 打印
// and 整页预览, larkspan-print) asks here before anything prints, so that
// they cannot disagree. A job is refused when it would print wrong labels,
// cut ones, or none it was asked for; or when it asks for more work than a
// mark may cause. The checks run in a fixed order and the first refusal is
// the answer:
//   a blank label with nothing on it;
//   the limits (elements, a template's length) and text that does not print
//   as it reads (a bidirectional override prints "12345" as "54321");
//   the range (backwards; a packing list with no carton in it), the first
//   label of the first sheet, the reprint list, a total below the last
//   number;
//   each number element's widest number past the label's edge;
//   each text's template (it parses, and the job can fill its fields);
//   each barcode (its template and SSCC, and with encodeEveryCarton every
//   carton's symbol);
//   every other element past the label's edge, for every carton of the run;
//   for a label printer in ZPL, what it cannot print (zpl_refusal.h).
// The result says what was refused, where and for which carton, with the
// message the window shows; a front end may word it its own way (the
// command line names its options) while the decision stays the same.

#include "job_refusal_value.h"
#include "print_job_record.h"

#include <QString>

#include <optional>

// The first refusal of the job; nothing when it prints as asked. Without
// encodeEveryCarton a barcode is checked as far as its template and SSCC
// definition go, and barcodeRefusal() (barcode_check.h) checks each
// carton's symbols later, beside the drawing of a long run.
std::optional<JobRefusal> jobRefusal(const PrintJobRecord& job, bool encodeEveryCarton = true);

// The first element (a number's place aside) past the label's edge in its
// measuring area (measuringArea) for some carton of the run, measured as the
// renderer measures it (elementBox): its index and the carton (0 when the
// element is the same for every carton) and the text filled in for that
// carton (a text's; empty for any other element).
struct ElementPastEdge {
    int element = 0;
    int carton = 0;
    QString text;
    bool operator==(const ElementPastEdge&) const = default;
};
std::optional<ElementPastEdge> elementPastLabelEdge(const PrintJobRecord& job);
// The same for one element (a number's place aside): what the window shows
// while the element is edited, measured as the print will be.
std::optional<ElementPastEdge> elementPastLabelEdge(const PrintJobRecord& job, std::size_t element);

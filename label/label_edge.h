#pragma once
// Whether the carton numbers of a job stay on the label. The number
// rectangle is placed and held inside the preview area with the sample
// number; a wider number of the range (10, 100, 1000 after 1) may reach past
// the area's edge, and the print would cut it at the picture's edge.

#include "print_job_record.h"

#include <QSize>
#include <QString>

#include <optional>

// The room carton `number` of the job takes on the label, in preview pixels
// at the cell height fontSize: its text, written as the print writes it and
// measured as the preview measures its number; a turned number's advance
// runs downwards.
QSize numberSizeOnLabel(const PrintJobRecord& job, int number, int fontSize);

// The first carton number of the job whose text, written as the print
// writes it and measured in the number font at the preview's cell height
// fontSize, would reach past the preview area when it starts at the number
// rectangle's top-left corner (left, top), in the job's direction: the range's
// last number, then its first (the widest texts). Nothing when both fit.
// The corner may lie between preview pixels (the command line places the
// number by fractions of the label).
std::optional<int> numberPastLabelEdge(const PrintJobRecord& job, double left, double top, int fontSize,
                                       QSize previewArea);

// The message that names carton `number` of the job by its text as the
// print writes it ("箱号 C/NO. 500/500 会超出标签边缘…").
QString numberPastLabelEdgeMessage(const PrintJobRecord& job, int number);

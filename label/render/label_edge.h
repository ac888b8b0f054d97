#pragma once
// Whether the carton numbers of a job stay on the label. The number
// rectangle is placed and held inside the preview area with the sample
// number; another number of the range may be wider (10 after 1, and with
// kerning "100" is wider than "111"), and the print would cut it at the
// picture's edge. Every carton of the run is covered, measured in the number
// font the renderer draws with, kerning included.

#include "number_element.h"
#include "print_job_record.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The widest carton number of the job on the label, in preview pixels at the
// cell height fontSize: its advance in whole pixels, as the preview measures
// the number rectangle it holds inside the preview area (kerning included),
// and its cell height across.
struct WidestNumber {
    int number = 0;
    double along = 0;  // the advance
    int across = 0;    // the cell height
    // The room it takes on the label: a turned number's advance runs downwards.
    QSizeF onLabel(int direction) const { return direction == 1 ? QSizeF(across, along) : QSizeF(along, across); }
};

// The label's edge in the preview area's pixels: the whole area, or with
// designOnly the design's own rectangle on it (an element outside the
// design would be cut off the printed label).
QRectF labelEdge(const PrintJobRecord& job, QSize previewArea);

// The carton of the run (first to last number, as the job writes each) whose
// text reaches furthest in the number element's face at its size; among
// equally wide texts, the highest number.
WidestNumber widestNumber(const PrintJobRecord& job, const NumberElement& number);

// The carton number of the job whose text would reach past the label's edge
// (labelEdge) in the number element, at its place and in its direction: the
// widest one of the run (widestNumber). Nothing when every number fits.
std::optional<int> numberPastLabelEdge(const PrintJobRecord& job, const NumberElement& number, QSize previewArea);

// The message that names carton `number` of the job by its text as the
// print writes it ("箱号 C/NO. 500/500 会超出标签边缘…").
QString numberPastLabelEdgeMessage(const PrintJobRecord& job, int number);

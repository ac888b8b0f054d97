#pragma once
// Whether the text elements of a job stay on the label for every carton of
// the run: each element's box is measured with its text for each carton, as
// the print writes it, in the preview's pixels (the label is 470 by 665
// there), and must lie inside the label (the design's own rectangle when
// the job prints the design only). A barcode element's box, which holds its
// symbol, quiet zones and text whatever the carton, must lie inside it too.

#include "print_job_record.h"

#include <QSize>
#include <QString>

#include <optional>

struct ElementPastEdge {
    int element = 0;  // the text element, counting from 0
    int carton = 0;   // the first carton whose text reaches past the edge
    bool barcode = false;  // element counts the barcode elements instead
};

// The first text element and carton that reach past the label's edge, then
// the first barcode element whose box does; nothing when every one fits.
std::optional<ElementPastEdge> textElementPastLabelEdge(const PrintJobRecord& job, QSize labelArea);

// "第 2 个文字（PO: {PO}）在箱号 121 会超出标签边缘", "第 1 个条码（QR 码）会超出标签边缘".
QString textElementPastEdgeMessage(const PrintJobRecord& job, const ElementPastEdge& past);

// A text element's box in preview pixels for its lines (the template filled
// in for one carton), at its top-left corner: the widest line by the lines'
// cells, turned on its side for a turned text.
QSizeF textElementSize(const TextElement& text, const QStringList& lines, QSize labelArea);

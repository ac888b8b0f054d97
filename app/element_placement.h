#pragma once
// Where a new element of the label goes: where it covers no other one, so
// that it shows at once and can be grabbed. The label is scanned on a grid
// of twentieths of its sides, rows from the top and places from the left,
// starting a tenth in from its top-left corner (a new element's place of
// old); the margin is taken last. Where every place of the grid covers
// something, the element goes a visible step below and right of the last
// element, held inside the label.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// The top-left corner for a box of `size` on a label of `label` (the same
// units), clear of every rectangle of `taken`; `last`: the top-left corner
// of the element added last, if any.
QPoint freePlace(const std::vector<QRect>& taken, QSize size, QSize label, std::optional<QPoint> last = std::nullopt);

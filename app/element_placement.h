#pragma once
// Where a new element of the label goes: where it covers no other one, so
// that it shows at once and can be grabbed. The label is scanned on a grid
// of twentieths of its sides, rows from the top and places from the left,
// starting a tenth in from its top-left corner (a new element's place of
// old); the margin is taken last. Where every place of the grid covers
// something, the element goes a visible step below and right of the last
// element, held inside the label, or where it covers no barcode when that
// step would: an element over bars makes them unreadable. An unfilled frame
// around the whole label takes only its outline, so that
// a mark in a frame still has room inside it (enclosesLabel, frameSides).

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// The top-left corner for a box of `size` on a label of `label` (the same
// units), clear of every rectangle of `taken`; `last`: the top-left corner
// of the element added last, if any.
// `barcodes`: the barcodes' boxes among them, which even the last resort keeps clear of.
QPoint freePlace(const std::vector<QRect>& taken, QSize size, QSize label, std::optional<QPoint> last = std::nullopt,
                 const std::vector<QRect>& barcodes = {});

// Whether `frame`, an unfilled box or ellipse, encloses the whole label:
// nine tenths of its width and height or more.
bool enclosesLabel(const QRect& frame, QSize label);
// What such a frame takes: its four sides, `line` units thick.
std::vector<QRect> frameSides(const QRect& frame, int line);

#pragma once
// What boxes and ellipses share: their box as fractions of the label, the
// outline's width in millimetres (see line_element.h) and colour, and an
// optional fill. The outline is drawn inside the box, so that the box is
// all the shape covers: a frame around the whole label prints whole.

#include "color_ref.h"
#include "line_element.h"

#include <optional>

struct FramedShape {
    double xRatio = 0;       // the box's top-left corner / label width
    double yRatio = 0;       // the box's top-left corner / label height
    double widthRatio = 0;   // the box's width / label width
    double heightRatio = 0;  // the box's height / label height
    double lineMm = kStrokeDefaultMm;
    lk::ColorRef color = 0;
    std::optional<lk::ColorRef> fill;  // none: the inside shows what lies under it

    bool operator==(const FramedShape&) const = default;
};

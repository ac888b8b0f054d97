#pragma once
// An ellipse (椭圆) of a label, filling its box.

#include "framed_shape.h"

struct EllipseElement : FramedShape {
    bool operator==(const EllipseElement&) const = default;
};

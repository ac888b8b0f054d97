#pragma once
// A box (方框) of a label: a rectangle, or with `diamond` the diamond whose
// corners lie on the middles of the box's sides (the mark's diamond, a box
// turned a quarter of a right angle and fitted into its box). One element,
// moved, resized and filled as a box is.

#include "framed_shape.h"

struct BoxElement : FramedShape {
    bool diamond = false;

    bool operator==(const BoxElement&) const = default;
};

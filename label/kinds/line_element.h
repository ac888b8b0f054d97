#pragma once
// A straight line of a label, from one point to another as fractions of the
// label, with its width in millimetres and its colour. Its ends are square
// and lie on its points.
//
// Widths in millimetres are those of the label at its nominal size (its
// paper, one label a sheet): a label that shares its sheet with others is
// smaller, and its lines with it.

#include "color_ref.h"

// What a line or a frame's outline may be, in millimetres.
constexpr double kStrokeMinMm = 0.1;
constexpr double kStrokeMaxMm = 5.0;
constexpr double kStrokeDefaultMm = 0.5;

struct LineElement {
    double x1 = 0, y1 = 0;  // one end / label width, label height
    double x2 = 0, y2 = 0;  // the other end
    double widthMm = kStrokeDefaultMm;
    lk::ColorRef color = 0;

    bool operator==(const LineElement&) const = default;
};

#pragma once
// The carton number element: each carton's number, written in the mark's
// number format, placed, sized, coloured and turned. Its place is the
// top-left corner of its box as fractions of the label. Its size is the
// cell height in units of a label 665 high (kPreviewHeight); the printed
// cell is measured from the face at that size, as the window measures the
// number it shows, so that a label prints the number where the window put it.

#include "color_ref.h"

#include <QString>

struct NumberElement {
    double xRatio = 0.5;            // the box's top-left corner / label width
    double yRatio = 332.0 / 665.0;  // the box's top-left corner / label height
    int size = 50;                  // cell height on a label 665 high: 10 to 300
    QString fontFace;               // empty in a mark: the default face
    lk::ColorRef fontColor = 0;
    int textDirection = 0;          // 0: upright; 1: turned to read from top to bottom

    bool operator==(const NumberElement&) const = default;
};

#pragma once
// A text element of a label: a template with fields ({n}, {N}, {箱号},
// packing-list columns), placed, sized, coloured and turned like the carton
// number, as fractions of the label so that it prints at any size.

#include "color_ref.h"

#include <QString>

struct TextElement {
    QString text;              // the template; it may hold line breaks
    double xRatio = 0;         // the text's top-left corner / label width
    double yRatio = 0;         // the text's top-left corner / label height
    double heightRatio = 0;    // one line's cell height / label height
    QString fontFace;          // face; empty in a mark: the default face
    lk::ColorRef fontColor = 0;
    int textDirection = 0;     // 0: upright; 1: turned to read from top to bottom

    bool operator==(const TextElement&) const = default;
};

/*
 * Converts between a mark file's text element and the label's TextElement: the place is copied as
 * fractions, the size is scaled between cell height in preview pixels and heightRatio, and turned
 * maps to textDirection 1.
 */
#include "mark_text_element.h"

#include "preview_area.h"

#include <algorithm>
#include <cmath>

TextElement textElementFromMark(const MarkTextElement& mark) {
    TextElement e;
    e.text = mark.text;
    e.xRatio = mark.look.x;
    e.yRatio = mark.look.y;
    e.heightRatio = static_cast<double>(mark.look.size) / kPreviewHeight;
    e.fontFace = mark.look.face;
    e.fontColor = mark.look.color;
    e.textDirection = mark.look.turned ? 1 : 0;
    return e;
}

MarkTextElement markTextFromElement(const TextElement& text) {
    MarkTextElement m;
    m.text = text.text;
    m.look.x = text.xRatio;
    m.look.y = text.yRatio;
    // Halving before rounding, then doubling, keeps the size even: 33.25 half-cells rounds to 33
    // and gives 66. The clamp keeps it within the file's 10 to 300.
    const int size = static_cast<int>(std::lround(text.heightRatio * kPreviewHeight / 2)) * 2;
    m.look.size = std::clamp(size, 10, 300);
    m.look.face = text.fontFace;
    m.look.color = text.fontColor;
    m.look.turned = text.textDirection == 1;
    return m;
}

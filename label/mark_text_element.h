#pragma once
// A mark file's text element and the label's text element, one from the
// other: the place as fractions of the label, the size as the cell height in
// preview pixels (the label is 665 of them high) against heightRatio.

#include "mark_file.h"
#include "text_element.h"

// The label's text element of a mark file's, its face as the file names it
// (the caller puts an installed face in its place).
TextElement textElementFromMark(const MarkTextElement& mark);

// The mark file's text element of a label's: the size rounded to the even
// cell height a mark file holds.
MarkTextElement markTextFromElement(const TextElement& text);

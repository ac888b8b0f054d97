#pragma once
// The elements of a label: one list of kinds, in drawing order (the first is
// drawn first, the last on top). The mark document, the print job and the
// renderer hold the same values. Adding a kind means its struct (a header of
// its own), a drawing and a measuring case in label_render.cpp and its keys
// in mark_file.cpp: the places that tell the kinds apart do so through
// visitKinds (element_visit.h), and do not compile until the new kind has
// its case in each.

#include "barcode_element.h"
#include "box_element.h"
#include "ellipse_element.h"
#include "line_element.h"
#include "number_element.h"
#include "picture_element.h"
#include "text_element.h"

#include <QString>

#include <variant>
#include <vector>

using LabelElement = std::variant<NumberElement, TextElement, BarcodeElement, LineElement, BoxElement, EllipseElement,
                                  PictureElement>;

// The kinds, in the variant's order.
enum class ElementKind { Number, Text, Barcode, Line, Box, Ellipse, Picture };

inline ElementKind elementKind(const LabelElement& e) { return static_cast<ElementKind>(e.index()); }

// "箱号", "文字", "条码", "直线", "方框", "椭圆", "图片".
QString elementKindName(ElementKind kind);

// The element as messages name it, counting the elements of its kind from
// 1: "第 2 个文字（“PO: {PO}”）", "第 1 个条码（QR 码）", "第 1 个方框". A text
// is quoted short and harmless (lk::shownText), its line breaks as spaces.
QString elementName(const std::vector<LabelElement>& elements, std::size_t index);

// How many elements of the kind the list holds.
int countOf(const std::vector<LabelElement>& elements, ElementKind kind);

// The elements of one kind, in order, for reading.
template <typename T>
std::vector<const T*> elementsOf(const std::vector<LabelElement>& elements) {
    std::vector<const T*> out;
    for (const LabelElement& e : elements)
        if (const T* t = std::get_if<T>(&e)) out.push_back(t);
    return out;
}

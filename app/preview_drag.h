#pragma once
// A drag in the preview: an element moved by the mouse, or resized by one of
// its corner handles. While it lasts, what lies under the element and what
// lies over it are kept as pictures of the preview, so that each move draws
// the one element between them instead of the whole label.

#include "label_element.h"
#include "geometry.h"
#include "label_render.h"

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <optional>

struct PreviewDrag {
    enum class Mode { Move, Resize };
    Mode mode = Mode::Move;
    // The element grabbed, and its value when it was grabbed.
    int element = -1;
    std::optional<LabelElement> start;
    // Resize: the corner grabbed (0 top-left, 1 top-right, 2 bottom-right,
    // 3 bottom-left; a line's ends are 0 and 2) and the box when grabbed, in
    // label units.
    int corner = 0;
    QRectF startBox;
    // The preview under the element and over it (with transparency), at the
    // client image's resolution; null: the whole preview is drawn at each move.
    QImage below;
    QImage above;
    // The label drawn at the grab, for the moving element: its style, where
    // its box stood then and where it stands now (label units).
    std::optional<LabelStyle> style;
    lk::Rect grabbed;
    lk::Rect box;
    bool moved = false;

    void reset() { *this = PreviewDrag(); }
};

#pragma once
// A drag in the preview: an element moved by the mouse, or resized by one of
// its corner handles. While it lasts, what lies under the element and what
// lies over it are kept as pictures of the preview, so that each move draws
// the one element between them instead of the whole label.
//
// A number or a text resized by a corner changes its font's size at nearly
// every move, and a font at a new size costs a font look-up and new glyphs,
// more than a move may take. While the mouse moves, the element is drawn
// from its picture at the size it had when the gesture began (or last
// rested), stretched over the box its new size gives; once the mouse rests
// (kResizePauseMs), the preview is repainted, or the button is released, it
// is drawn and placed exactly at its size. Only the drawing is stretched:
// the element's size is the exact one from the first move.

#include "label_element.h"
#include "geometry.h"
#include "label_render.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>

// The timer that tells a resize the mouse has rested (timer 1 is the busy
// notice's), and how long it waits.
constexpr unsigned kResizePauseTimerId = 2;
constexpr int kResizePauseMs = 150;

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
    // Resizing a number or a text with layers: the element alone as drawn
    // exactly (transparent around it, at the client image's resolution), the
    // size it was drawn at and its box then (label units). `stretched`: the
    // box of the element's present size while the picture stands in for it;
    // none while the element is drawn exactly.
    QImage picture;
    int pictureSize = 0;
    QRectF pictureBox;
    std::optional<lk::Rect> stretched;
    // Where the last move drew the stretched picture and the selection over
    // the layers (preview pixels); null: the next move draws the whole area.
    QRect drawn;

    void reset() { *this = PreviewDrag(); }
};

#pragma once
// The parts the preview area is drawn from, for the whole preview
// (preview_paint.cpp) and for the layers of a drag (element_drag.cpp): the
// label's ground, its elements in their order, and the selection's frame
// with its corner handles. Painters are in preview pixels.

#include "label_render.h"

#include <QPainter>
#include <QPointF>
#include <QRect>

#include <optional>

class CLarkspanDlg;

// The ground: the design's page picture stretched over the preview area;
// or a blank label's white shape on the grey of what lies outside it; or,
// before either, the white area.
void paintLabelGround(QPainter& p, CLarkspanDlg& window);

// The style the preview draws the label's elements in, in label units: null
// when every element is a number, which the preview draws itself.
std::optional<LabelStyle> previewStyle(const CLarkspanDlg& window, const PrintJobRecord& job);

// Elements first to last (inclusive) of the mark, in order, for the carton
// shown; element `shifted` drawn `shift` (label units) away from where
// `style` has it.
void paintLabelElements(QPainter& p, const CLarkspanDlg& window, const std::optional<LabelStyle>& style, int first,
                        int last, int shifted = -1, QPointF shift = QPointF());

// The selected element's dotted frame and its corner handles (a line's
// handles on its ends), on screen only, while there is more on the label
// than the number alone.
void paintSelection(QPainter& p, const CLarkspanDlg& window);

// The selection's handles in preview pixels, for grabbing: corners 0 top
// left, 1 top right, 2 bottom right, 3 bottom left (a line's ends: 0 and 2).
// None while no frame is shown.
std::vector<std::pair<int, QRect>> selectionHandles(const CLarkspanDlg& window, int reach);

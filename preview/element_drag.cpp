// Editing the label's elements in the preview: a click selects the topmost
// element under it, a drag moves it (held inside the label), a drag of one
// of the selected element's corner handles resizes it, the arrow keys move
// it and Delete deletes it.

#include "element_visit.h"
#include "label_content_dlg.h"
#include "larkspan_dlg.h"
#include "preview_painting.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {

// How far from a handle's middle a press still grabs it, in preview pixels.
constexpr int kHandleReach = 9;
// The smallest box a resize leaves, in label units.
constexpr int kMinSide = 4;
// The sizes a number or a text takes, as the size list offers them.
constexpr int kMinSize = 10;
constexpr int kMaxSize = 300;
// The most pixels a resized text's picture is stretched smoothly over at a
// move (a smoothed pixel costs several times a copied one).
constexpr double kSmoothStretchPixels = 40000;

// A size from a cell height: even, within the size list.
int listedSize(double cell) {
    const int even = 2 * static_cast<int>(std::lround(cell / 2));
    return std::clamp(even, kMinSize, kMaxSize);
}

bool leftCorner(int corner) { return corner == 0 || corner == 3; }
bool topCorner(int corner) { return corner == 0 || corner == 1; }

// The corner of `box` across from corner `corner`: the one a resize keeps.
QPointF fixedCorner(const QRectF& box, int corner) {
    return {leftCorner(corner) ? box.right() : box.left(), topCorner(corner) ? box.bottom() : box.top()};
}

// A number's or a text's size (label units), 0 for any other element.
int textSize(const LabelElement& element, double labelHeight) {
    if (const NumberElement* n = std::get_if<NumberElement>(&element)) return n->size;
    if (const TextElement* t = std::get_if<TextElement>(&element))
        return static_cast<int>(std::lround(t->heightRatio * labelHeight));
    return 0;
}

}  // namespace

void CLarkspanDlg::OnLButtonDown(unsigned, QPoint point) {
    // A click in the preview gives it the keys: the arrows and Delete.
    if (QRect(0, 0, m_previewWidth, m_previewHeight).contains(point)) setFocus();
    m_drag.reset();
    for (const auto& [corner, square] : selectionHandles(*this, kHandleReach)) {
        if (!square.contains(point)) continue;
        m_drag.mode = PreviewDrag::Mode::Resize;
        m_drag.corner = corner;
        m_drag.element = m_selectedElement;
        m_drag.start = Element(m_selectedElement);
        m_drag.startBox = QRectF(ElementRect(m_selectedElement).toQRect());
        m_dragging = true;
        captureMouse();
        BeginDragLayers();
        return;
    }
    const int hit = ElementAt(point);
    if (hit < 0) return;
    if (hit != m_selectedElement) SelectElement(hit);
    const lk::Rect r = ElementRect(hit);
    const QPoint at = PreviewToLabel(point);
    m_dragOffsetX = at.x() - r.left;
    m_dragOffsetY = at.y() - r.top;
    m_drag.element = hit;
    m_drag.start = Element(hit);
    m_drag.grabbed = r;
    m_drag.box = r;
    m_dragging = true;
    captureMouse();
    BeginDragLayers();
}

lk::Rect CLarkspanDlg::ClampedToPreview(int left, int top, int w, int h) const {
    const QSize label = LabelArea();
    lk::Rect r{left, top, left + w, top + h};
    if (left <= 0) {
        r.left = 0;
        r.right = w;
    } else if (left >= label.width() - w) {
        r.left = label.width() - w;
        r.right = label.width();
    }
    if (top <= 0) {
        r.top = 0;
        r.bottom = h;
    } else if (top >= label.height() - h) {
        r.top = label.height() - h;
        r.bottom = label.height();
    }
    return r;
}

void CLarkspanDlg::OnMouseMove(unsigned, QPoint point) {
    if (!m_dragging || !IsElement(m_drag.element)) return;
    const QPoint at = PreviewToLabel(point);
    if (m_drag.mode == PreviewDrag::Mode::Resize) {
        if (!ResizeElementTo(at)) return;
    } else {
        m_drag.box = PlaceElementBox(m_drag.element, m_drag.box, at.x() - m_dragOffsetX, at.y() - m_dragOffsetY);
    }
    m_drag.moved = true;
    DrawDraggedPreview();
}

void CLarkspanDlg::OnLButtonUp(unsigned, QPoint) {
    if (!m_dragging) return;
    // A resized text ends exactly at its size, wherever its picture stood.
    SettleResize();
    killTimer(kResizePauseTimerId);
    m_dragging = false;
    releaseMouseCapture();
    const bool moved = m_drag.moved;
    const bool layered = !m_drag.below.isNull();
    m_drag.reset();
    // The label is drawn whole again where the drag drew it in layers.
    if (moved && layered) invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    if (moved && m_contentDlg) m_contentDlg->ShowSelection();
}

void CLarkspanDlg::RestartDrag() {
    if (!m_dragging || !IsElement(m_drag.element)) return;
    if (m_drag.mode == PreviewDrag::Mode::Resize) {
        // A resized text with a new face or direction: placed by its new
        // box, and its picture taken again in its new look.
        if (m_drag.picture.isNull()) return;
        m_drag.stretched.reset();
        PlaceResizedText();
        TakeResizePicture(previewStyle(*this, PreviewJob()));
        return;
    }
    m_drag.grabbed = ElementRect(m_drag.element);
    m_drag.box = m_drag.grabbed;
    m_drag.below = QImage();
    m_drag.above = QImage();
    m_drag.style.reset();
    BeginDragLayers();
}

lk::Rect CLarkspanDlg::NumberRectInPreview(int left, int top) const {
    const lk::Rect sized = NumberRectAt(left, top);
    return ClampedToPreview(left, top, sized.width(), sized.height());
}

bool CLarkspanDlg::ResizeElementTo(QPoint at) {
    const QSize label = LabelArea();
    const int index = m_drag.element;
    const QRectF start = m_drag.startBox;
    const int corner = m_drag.corner;
    at = QPoint(std::clamp(at.x(), 0, label.width()), std::clamp(at.y(), 0, label.height()));
    // The corner across from the one grabbed stays where it was.
    const QPointF fixed = fixedCorner(start, corner);
    const double w = label.width(), h = label.height();
    LabelElement& element = Element(index);
    if (LineElement* l = std::get_if<LineElement>(&element)) {
        (corner == 0 ? l->x1 : l->x2) = at.x() / w;
        (corner == 0 ? l->y1 : l->y2) = at.y() / h;
        return true;
    }
    if (std::holds_alternative<NumberElement>(element) || std::holds_alternative<TextElement>(element)) {
        // A text is as large as its size makes it: the size follows the
        // drag across its lines (along the cell's height), and the box is
        // put back against the fixed corner.
        int lines = 1;
        int direction = 0;
        if (const TextElement* t = std::get_if<TextElement>(&element)) {
            lines = std::max<int>(1, static_cast<int>(t->text.count(QLatin1Char('\n'))) + 1);
            direction = t->textDirection;
        } else {
            direction = std::get<NumberElement>(element).textDirection;
        }
        const double across = direction == 1 ? std::abs(at.x() - fixed.x()) : std::abs(at.y() - fixed.y());
        const int size = listedSize(across / lines);
        // Sizes go in steps: most moves leave the size, and so the box, as they are.
        if (size == textSize(element, h)) return false;
        if (NumberElement* n = std::get_if<NumberElement>(&element)) n->size = size;
        else std::get<TextElement>(element).heightRatio = static_cast<double>(size) / h;
        if (!m_drag.picture.isNull() && m_drag.pictureSize > 0) {
            // The picture stands in until the mouse rests: its box grows with
            // the size from the fixed corner, without measuring the text.
            const double scale = static_cast<double>(size) / m_drag.pictureSize;
            const int bw = static_cast<int>(std::lround(m_drag.pictureBox.width() * scale));
            const int bh = static_cast<int>(std::lround(m_drag.pictureBox.height() * scale));
            if (corner == 2) {
                const QPoint topLeft = m_drag.pictureBox.topLeft().toPoint();
                m_drag.stretched = lk::Rect{topLeft.x(), topLeft.y(), topLeft.x() + bw, topLeft.y() + bh};
            } else {
                const int left = static_cast<int>(leftCorner(corner) ? fixed.x() - bw : fixed.x());
                const int top = static_cast<int>(topCorner(corner) ? fixed.y() - bh : fixed.y());
                m_drag.stretched = PlaceElementBox(index, lk::Rect{left, top, left + bw, top + bh}, left, top);
            }
            setTimer(kResizePauseTimerId, kResizePauseMs);
        } else {
            PlaceResizedText();
        }
        if (index == m_selectedElement) ShowSelectedLook();
        return true;
    }
    double bw = std::max<double>(kMinSide, std::abs(at.x() - fixed.x()));
    double bh = std::max<double>(kMinSide, std::abs(at.y() - fixed.y()));
    if (std::holds_alternative<PictureElement>(element) && start.width() > 0 && start.height() > 0) {
        // A picture's box keeps its proportions: the larger of the two moves leads.
        const double scale = std::max(bw / start.width(), bh / start.height());
        bw = start.width() * scale;
        bh = start.height() * scale;
        const double room = std::min((leftCorner(corner) ? fixed.x() : w - fixed.x()) / bw,
                                     (topCorner(corner) ? fixed.y() : h - fixed.y()) / bh);
        if (room < 1) {
            bw *= room;
            bh *= room;
        }
    }
    const double left = leftCorner(corner) ? fixed.x() - bw : fixed.x();
    const double top = topCorner(corner) ? fixed.y() - bh : fixed.y();
    const auto resize = [&](auto& e) {
        e.xRatio = std::max(0.0, left) / w;
        e.yRatio = std::max(0.0, top) / h;
        e.widthRatio = bw / w;
        e.heightRatio = bh / h;
    };
    // Numbers and texts take their size from their font, lines from their
    // ends: a box's corner does not size them.
    visitKinds(
        element, [&](BarcodeElement& e) { resize(e); }, [&](BoxElement& e) { resize(e); },
        [&](EllipseElement& e) { resize(e); }, [&](PictureElement& e) { resize(e); }, [](NumberElement&) {},
        [](TextElement&) {}, [](LineElement&) {});
    return true;
}

void CLarkspanDlg::PlaceResizedText() {
    const int index = m_drag.element;
    // Grabbed by the bottom-right corner, the top-left one stays where it is.
    if (m_drag.corner == 2 || !IsElement(index)) return;
    const QPointF fixed = fixedCorner(m_drag.startBox, m_drag.corner);
    const lk::Rect box = ElementRect(index);
    const int left = static_cast<int>(leftCorner(m_drag.corner) ? fixed.x() - box.width() : fixed.x());
    const int top = static_cast<int>(topCorner(m_drag.corner) ? fixed.y() - box.height() : fixed.y());
    PlaceElementBox(index, box, left, top);
}

bool CLarkspanDlg::SettleResize() {
    if (!m_drag.stretched) return false;
    m_drag.stretched.reset();
    PlaceResizedText();
    if (IsElement(m_drag.element)) TakeResizePicture(previewStyle(*this, PreviewJob()));
    return true;
}

void CLarkspanDlg::TakeResizePicture(const std::optional<LabelStyle>& style) {
    const int index = m_drag.element;
    m_drag.picture = QImage(m_drag.above.size(), QImage::Format_ARGB32_Premultiplied);
    m_drag.picture.setDevicePixelRatio(m_drag.above.devicePixelRatio());
    m_drag.picture.fill(Qt::transparent);
    QPainter p(&m_drag.picture);
    paintLabelElements(p, *this, style, index, index);
    m_drag.pictureSize = textSize(Element(index), LabelArea().height());
    m_drag.pictureBox = QRectF(ElementRect(index).toQRect());
}

void CLarkspanDlg::OnResizePause() {
    killTimer(kResizePauseTimerId);
    if (m_dragging && SettleResize()) DrawDraggedPreview();
}

long CLarkspanDlg::OnKeyDown(const lk::WindowMessage& m) {
    // Only while the preview has the window's keys (no control of the
    // window holds them) and the label may be edited (not in preview mode,
    // nor while work runs).
    const QWidget* focus = focusWidget();
    if ((focus && focus != this) || !isControlEnabled(ctl::kLabelContent) || !IsElement(m_selectedElement)) return 0;
    const int key = static_cast<int>(m.wParam);
    const auto modifiers = Qt::KeyboardModifiers::fromInt(static_cast<int>(m.lParam));
    if (key == Qt::Key_Delete) {
        DeleteElement(m_selectedElement);
        return 1;
    }
    int dx = 0, dy = 0;
    switch (key) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        default: return 0;
    }
    // One preview pixel, or ten with Shift, in label units.
    const double perPixel = LabelArea().height() / LabelInPreview().height();
    const int step = std::max(1, static_cast<int>(std::lround((modifiers & Qt::ShiftModifier ? 10 : 1) * perPixel)));
    const lk::Rect r = ElementRect(m_selectedElement);
    MoveElementTo(m_selectedElement, r.left + dx * step, r.top + dy * step);
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    return 1;
}

void CLarkspanDlg::BeginDragLayers() {
    const int index = m_drag.element;
    // The number alone is drawn whole at each move, as it always was.
    if (ElementCount() < 2 || !IsElement(index)) return;
    const QImage& client = clientImage();
    const qreal ratio = client.devicePixelRatio();
    const QSize pixels(static_cast<int>(std::ceil(m_previewWidth * ratio)), static_cast<int>(std::ceil(m_previewHeight * ratio)));
    const PrintJobRecord job = PreviewJob();
    const std::optional<LabelStyle> style = previewStyle(*this, job);
    m_drag.below = QImage(pixels, client.format());
    m_drag.below.setDevicePixelRatio(ratio);
    m_drag.above = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_drag.above.setDevicePixelRatio(ratio);
    m_drag.above.fill(Qt::transparent);
    {
        QPainter p(&m_drag.below);
        paintLabelGround(p, *this);
        paintLabelElements(p, *this, style, 0, index - 1);
    }
    {
        QPainter p(&m_drag.above);
        paintLabelElements(p, *this, style, index + 1, ElementCount() - 1);
    }
    if (m_drag.mode == PreviewDrag::Mode::Move) m_drag.style = style;
    else if (textSize(Element(index), LabelArea().height()) > 0) TakeResizePicture(style);
}

void CLarkspanDlg::DrawDraggedPreview() {
    if (m_drag.below.isNull()) {
        DrawPreview();
        return;
    }
    const int index = m_drag.element;
    const QRect area(0, 0, m_previewWidth, m_previewHeight);
    const QTransform toPreview = LabelToPreview();
    const bool stretching = m_drag.mode == PreviewDrag::Mode::Resize && !m_drag.picture.isNull();
    // The resized text's picture over its box now: stretched from the box it
    // was drawn in, the fixed corner staying put; as it is once the box is
    // that box again. Glyphs may reach a little past their box, so a margin
    // around it goes along.
    QRectF source, target;
    bool smooth = false;
    QRect drawn;  // what this move draws over the layers (preview pixels)
    if (stretching) {
        const QRectF from = toPreview.mapRect(m_drag.pictureBox);
        const QRectF to = toPreview.mapRect(QRectF(ElementRect(index).toQRect()));
        if (!from.isEmpty() && !to.isEmpty()) {
            const double sx = to.width() / from.width(), sy = to.height() / from.height();
            const double margin = 2 + from.height() / 4;
            source = from.adjusted(-margin, -margin, margin, margin).intersected(QRectF(area));
            target = QRectF(to.left() + (source.left() - from.left()) * sx,
                            to.top() + (source.top() - from.top()) * sy, source.width() * sx, source.height() * sy);
            // Smoothed while that stays cheap; a larger text's picture is
            // stretched by whole pixels until the mouse rests.
            const QRectF shown = target.intersected(QRectF(area));
            const qreal ratio = m_drag.picture.devicePixelRatio();
            smooth = to.size() != from.size() && shown.width() * shown.height() * ratio * ratio <= kSmoothStretchPixels;
            drawn = target.toAlignedRect().adjusted(-1, -1, 1, 1);
        }
        // The selection's frame and its corner handles.
        drawn |= toPreview.mapRect(ElementRect(index).toQRect()).adjusted(-kHandleReach, -kHandleReach, kHandleReach,
                                                                           kHandleReach);
        drawn &= area;
    }
    // While the picture stands in, a move changes only where it and its frame
    // stand now and stood at the last move; anything else is drawn whole.
    const QRect dirty = stretching && !m_drag.drawn.isNull() ? (drawn | m_drag.drawn) & area : area;
    m_drag.drawn = drawn;
    lk::ClientSurface s(*this);
    QPainter& p = s.painter();
    const qreal ratio = m_drag.below.devicePixelRatio();
    const QRectF pixels(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio);
    if (dirty != area) p.setClipRect(dirty);
    p.drawImage(QPointF(dirty.topLeft()), m_drag.below, pixels);
    if (m_drag.mode == PreviewDrag::Mode::Move) {
        // The element as it was drawn at the grab, moved with the mouse.
        const QPointF shift(m_drag.box.left - m_drag.grabbed.left, m_drag.box.top - m_drag.grabbed.top);
        paintLabelElements(p, *this, m_drag.style, index, index, index, shift);
    } else if (stretching) {
        if (!target.isEmpty()) {
            const qreal scale = m_drag.picture.devicePixelRatio();
            p.save();
            p.setClipRect(toPreview.mapRect(QRectF(QPointF(0, 0), QSizeF(LabelArea()))), Qt::IntersectClip);
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            p.drawImage(target, m_drag.picture, QRectF(source.topLeft() * scale, source.size() * scale));
            p.restore();
        }
    } else {
        paintLabelElements(p, *this, previewStyle(*this, PreviewJob()), index, index);
    }
    p.drawImage(QPointF(dirty.topLeft()), m_drag.above, pixels);
    paintSelection(p, *this);
}

// Drawing the preview area: the label fitted into 470 by 665 pixels (a
// design's page picture over all of it), its borders, the colour swatch, the
// elements in their order and the selection.

#include "decimal_text.h"
#include "label_content_dlg.h"
#include "label_render.h"
#include "larkspan_dlg.h"
#include "number_font.h"
#include "preview_painting.h"
#include "settings.h"

#include <QComboBox>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// What lies outside a blank label in the preview area.
const QColor kOutsideLabel(176, 176, 176);
const QColor kFrameBlue(0x40, 0x80, 0xFF);
const QColor kPastEdgeRed(0xE0, 0, 0);
// The side of a corner handle, in preview pixels.
constexpr int kHandleSide = 5;

// A number element as the preview has always drawn it: its text from the
// top-left corner of its rectangle, cut at the rectangle and at the label's
// right and bottom edges (turned, a rectangle reaching past the right edge
// starts its text at that edge).
void drawNumberElement(QPainter& p, lk::Rect rect, const NumberElement& n, const QString& text, QSize label) {
    const int cy = numberTextExtent(n.fontFace, text, n.size).height();
    rect.right = std::min(rect.right, label.width());
    rect.bottom = std::min(rect.bottom, label.height());
    const lk::FontDescription font = numberFont(n.fontFace, n.size, n.textDirection);
    p.save();
    if (n.textDirection == 0) {
        p.setClipRect(QRect(rect.left, rect.top, rect.width(), rect.height()), Qt::IntersectClip);
        drawNumber(p, font, numberReference(0, rect.left, rect.top, cy), text, n.fontColor);
    } else if (n.textDirection == 1) {
        const int x0 = std::min(rect.left + cy, label.width());
        p.setClipRect(QRect(rect.left, rect.top, x0 - rect.left, rect.height()), Qt::IntersectClip);
        drawNumber(p, font, QPointF(x0, rect.top), text, n.fontColor);
    }
    p.restore();
}

// Whether the selection is framed: there is more than the number alone.
bool framed(const CLarkspanDlg& w) {
    if (!w.IsElement(w.m_selectedElement)) return false;
    return w.ElementCount() > 1 || !w.ElementAs<NumberElement>(w.m_selectedElement);
}

}  // namespace

void CLarkspanDlg::OnPaint() {
    // A repaint during a resize shows the resized text as it is, and the
    // next move draws the whole area over it.
    SettleResize();
    m_drag.drawn = QRect();
    if (isMinimized()) {
        lk::ClientSurface s(*this);
        const QRect c = clientRect();
        const int icon = 32;
        s->drawPixmap((c.width() - icon + 1) / 2, (c.height() - icon + 1) / 2, m_hIcon.pixmap(icon, icon));
    }
    {
        // Right and bottom borders, just outside the preview area: the lines
        // from (w, 0) to (w, h) and from (w, h) to (0, h), each leaving out its
        // end point. Filled as one-pixel-wide rectangles, they cover whole
        // pixels of the window at any device pixel ratio.
        lk::ClientSurface s(*this);
        s->fillRect(QRect(m_previewWidth, 0, 1, m_previewHeight), Qt::black);
        s->fillRect(QRect(1, m_previewHeight, m_previewWidth, 1), Qt::black);
    }
    DrawColorSwatch(SelectedColor());
    // The controls show the number unless a text element is selected.
    TakeNumberLook();
    if (const NumberElement* n = Number()) MeasureNumberText(n->fontFace, m_numberText, n->size);
    DrawPreview();
}

lk::Rect CLarkspanDlg::NumberBox(const NumberElement& n, std::optional<QPoint> at) const {
    const QSize label = LabelArea();
    const int left = at ? at->x() : static_cast<int>(std::lround(n.xRatio * label.width()));
    const int top = at ? at->y() : static_cast<int>(std::lround(n.yRatio * label.height()));
    const QSize extent = numberTextExtent(n.fontFace, m_numberText, n.size);
    const int w = n.textDirection == 1 ? extent.height() : extent.width();
    const int h = n.textDirection == 1 ? extent.width() : extent.height();
    return {left, top, left + w, top + h};
}

lk::Rect CLarkspanDlg::NumberRect() const {
    const NumberElement* n = Number();
    return n ? NumberBox(*n) : lk::Rect{};
}

lk::Rect CLarkspanDlg::NumberRectAt(int left, int top) const {
    const NumberElement* n = Number();
    return n ? NumberBox(*n, QPoint(left, top)) : lk::Rect{left, top, left, top};
}

void CLarkspanDlg::PlaceNumber(int left, int top) {
    NumberElement* n = Number();
    if (!n) return;
    const QSize label = LabelArea();
    n->xRatio = static_cast<double>(left) / label.width();
    n->yRatio = static_cast<double>(top) / label.height();
}

int CLarkspanDlg::MeasureNumberText(const QString& face, const QString& text, int size) {
    const QSize extent = numberTextExtent(face, text, size);
    m_numberExtent = {extent.width(), extent.height()};
    return m_numberExtent.cy;
}

QString CLarkspanDlg::NumberTextFor(int number) const {
    return cartonNumberText(m_mark.numberFormat, number, NumberTotal());
}

QString CLarkspanDlg::FirstNumberText() const { return NumberTextFor(decimalToInt(controlText(ctl::kRangeFrom))); }

void paintLabelGround(QPainter& p, CLarkspanDlg& w) {
    const QRect area(0, 0, w.m_previewWidth, w.m_previewHeight);
    if (!w.m_image.isNull()) {
        w.m_image.stretchTo(p, area);
    } else if (w.m_blankLabel) {
        p.fillRect(area, kOutsideLabel);
        p.fillRect(w.LabelInPreview(), Qt::white);
    } else {
        p.fillRect(area, Qt::white);
    }
}

std::optional<LabelStyle> previewStyle(const CLarkspanDlg& w, const PrintJobRecord& job) {
    if (countOf(job.elements, ElementKind::Number) == static_cast<int>(job.elements.size())) return std::nullopt;
    const QSize label = w.LabelArea();
    return labelStyle(job, label.width(), label.height());
}

void paintLabelElements(QPainter& p, const CLarkspanDlg& w, const std::optional<LabelStyle>& style, int first,
                        int last, int shifted, QPointF shift) {
    const QSize label = w.LabelArea();
    last = std::min(last, w.ElementCount() - 1);
    if (first > last) return;
    p.save();
    p.setTransform(w.LabelToPreview(), true);
    p.setClipRect(QRect(QPoint(0, 0), label), Qt::IntersectClip);
    std::optional<lk::CartonContext> carton;
    if (style) carton = cartonContext(*style, w.ShownCarton());
    int i = first;
    while (i <= last) {
        if (const NumberElement* n = w.ElementAs<NumberElement>(i)) {
            drawNumberElement(p, w.NumberBox(*n), *n, w.m_numberText, label);
            ++i;
            continue;
        }
        // A run of elements the label core draws, the shifted one alone.
        int end = i;
        if (i != shifted)
            while (end + 1 <= last && end + 1 != shifted && !w.ElementAs<NumberElement>(end + 1)) ++end;
        if (style) {
            if (i == shifted) p.translate(shift);
            LabelParts run;
            run.span = {static_cast<std::size_t>(i), static_cast<std::size_t>(end)};
            drawElements(p, *style, *carton, run);
            if (i == shifted) p.translate(-shift);
        }
        i = end + 1;
    }
    p.restore();
}

std::vector<std::pair<int, QRect>> selectionHandles(const CLarkspanDlg& w, int reach) {
    std::vector<std::pair<int, QRect>> out;
    if (!framed(w)) return out;
    const QTransform toPreview = w.LabelToPreview();
    // `at` in preview pixels.
    const auto handle = [&](int corner, QPointF at) {
        const QPoint c = at.toPoint();
        out.emplace_back(corner, QRect(c.x() - reach / 2, c.y() - reach / 2, reach, reach));
    };
    if (const LineElement* l = w.ElementAs<LineElement>(w.m_selectedElement)) {
        const QSize label = w.LabelArea();
        handle(0, toPreview.map(QPointF(l->x1 * label.width(), l->y1 * label.height())));
        handle(2, toPreview.map(QPointF(l->x2 * label.width(), l->y2 * label.height())));
        return out;
    }
    const QRect frame = toPreview.mapRect(w.ElementRect(w.m_selectedElement).toQRect()).adjusted(-1, -1, 0, 0);
    handle(0, frame.topLeft());
    handle(1, QPointF(frame.left() + frame.width(), frame.top()));
    handle(2, QPointF(frame.left() + frame.width(), frame.top() + frame.height()));
    handle(3, QPointF(frame.left(), frame.top() + frame.height()));
    return out;
}

void paintSelection(QPainter& p, const CLarkspanDlg& w) {
    if (!framed(w)) return;
    p.save();
    p.setClipRect(QRect(0, 0, w.m_previewWidth, w.m_previewHeight));
    // The selected element's thin dotted frame; red and whole for a text
    // that will pass the label's edge for some carton.
    const QRect r = w.LabelToPreview().mapRect(w.ElementRect(w.m_selectedElement).toQRect());
    if (w.SelectedTextPastEdge()) p.setPen(QPen(kPastEdgeRed, 1, Qt::SolidLine));
    else p.setPen(QPen(kFrameBlue, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawRect(r.adjusted(-1, -1, 0, 0));
    // Its corners, to resize it by.
    for (const auto& [corner, square] : selectionHandles(w, kHandleSide)) p.fillRect(square, kFrameBlue);
    p.restore();
}

void CLarkspanDlg::DrawPreview() {
    lk::ClientSurface s(*this);
    QPainter& p = s.painter();
    paintLabelGround(p, *this);
    if (!m_mark.elements.empty()) {
        const PrintJobRecord job = PreviewJob();
        paintLabelElements(p, *this, previewStyle(*this, job), 0, ElementCount() - 1);
    }
    paintSelection(p, *this);
    // 标签内容 says it in words, once it changes.
    if (m_contentDlg && SelectedTextPastEdge() != m_shownPastEdge) m_contentDlg->ShowFieldProblems();
}

void CLarkspanDlg::DrawColorSwatch(lk::ColorRef color) {
    const int right = clientRect().width();
    lk::ClientSurface s(*this);
    s->fillRect(QRect(right - 200, 110, 40, 25), lk::toQColor(color));
}

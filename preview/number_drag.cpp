// Dragging the label's elements (the number, a text, a barcode) with the left
// mouse button.

#include "larkspan_dlg.h"
#include "settings.h"

// Selects the element under the press and keeps the press's offset from that element's top-left
// corner, so later moves keep the same point of the element under the mouse.
void CLarkspanDlg::OnLButtonDown(unsigned, QPoint point) {
    const int hit = ElementAt(point);
    if (hit < 0) return;
    if (hit != m_selectedElement) SelectElement(hit);
    const lk::Rect r = ElementRect(hit);
    m_dragOffsetX = point.x() - r.left;
    m_dragOffsetY = point.y() - r.top;
    m_dragging = true;
    captureMouse();
}

// Slides a w×h box back inside the preview, keeping its size. For example, in a preview 200 wide,
// a box 50 wide at left 170 gets left 150 and right 200, and one at left −5 gets left 0 and right
// 50.
lk::Rect CLarkspanDlg::ClampedToPreview(int left, int top, int w, int h) const {
    lk::Rect r{left, top, left + w, top + h};
    if (left <= 0) {
        r.left = 0;
        r.right = w;
    } else if (left >= m_previewWidth - w) {
        r.left = m_previewWidth - w;
        r.right = m_previewWidth;
    }
    if (top <= 0) {
        r.top = 0;
        r.bottom = h;
    } else if (top >= m_previewHeight - h) {
        r.top = m_previewHeight - h;
        r.bottom = m_previewHeight;
    }
    return r;
}

void CLarkspanDlg::OnMouseMove(unsigned, QPoint point) {
    if (!m_dragging) return;
    const int newLeft = point.x() - m_dragOffsetX;
    const int newTop = point.y() - m_dragOffsetY;
    // Index 0 is the number and an index above 0 is the text at m_texts[index − 1], unless that
    // index is a barcode.
    if (IsBarcodeElement(m_selectedElement)) {
        // The barcode moves by its box, kept inside the preview.
        const lk::Rect box = BarcodeElementRect(m_selectedElement);
        const lk::Rect r = ClampedToPreview(newLeft, newTop, box.width(), box.height());
        BarcodeElement& b = BarcodeAt(m_selectedElement);
        // The position is stored as a fraction of the preview's size, not in pixels.
        b.xRatio = static_cast<double>(r.left) / m_previewWidth;
        b.yRatio = static_cast<double>(r.top) / m_previewHeight;
    } else if (m_selectedElement > 0) {
        // The text moves by its top-left corner, kept inside the preview.
        const lk::Rect box = TextElementRect(m_selectedElement);
        const lk::Rect r = ClampedToPreview(newLeft, newTop, box.width(), box.height());
        TextElement& t = m_texts[static_cast<std::size_t>(m_selectedElement - 1)];
        t.xRatio = static_cast<double>(r.left) / m_previewWidth;
        t.yRatio = static_cast<double>(r.top) / m_previewHeight;
    } else {
        m_numberRect = NumberRectInPreview(newLeft, newTop);
    }
    // The preview is redrawn with the number's rectangle whichever element moved.
    DrawNumberPreview(m_numberRect);
}

void CLarkspanDlg::OnLButtonUp(unsigned, QPoint) {
    if (!m_dragging) return;
    m_dragging = false;
    releaseMouseCapture();
}

lk::Rect CLarkspanDlg::NumberRectInPreview(int left, int top) const {
    // Only the width and height of the sized rectangle are used.
    const lk::Rect sized = NumberRectAt(left, top);
    return ClampedToPreview(left, top, sized.width(), sized.height());
}

// Dragging the number rectangle with the left mouse button.

#include "larkspan_dlg.h"
#include "settings.h"

void CLarkspanDlg::OnLButtonDown(unsigned, QPoint point) {
    if (!m_numberRect.contains(point.x(), point.y())) return;
    m_dragOffsetX = point.x() - m_numberRect.left;
    m_dragOffsetY = point.y() - m_numberRect.top;
    m_dragging = true;
    captureMouse();
}

void CLarkspanDlg::OnMouseMove(unsigned, QPoint point) {
    if (!m_dragging) return;
    const int newLeft = point.x() - m_dragOffsetX;
    const int newTop = point.y() - m_dragOffsetY;
    m_numberRect = NumberRectInPreview(newLeft, newTop);
    DrawNumberPreview(m_numberRect);
}

void CLarkspanDlg::OnLButtonUp(unsigned, QPoint) {
    if (!m_dragging) return;
    m_dragging = false;
    releaseMouseCapture();
}

lk::Rect CLarkspanDlg::NumberRectInPreview(int left, int top) const {
    lk::Rect r = NumberRectAt(left, top);
    const int w = r.width();
    const int h = r.height();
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

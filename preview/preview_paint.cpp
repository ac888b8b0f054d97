// Drawing the preview area: the page picture fitted to 470 by 665 pixels,
// its borders, the colour swatch and the carton number.

#include "decimal_text.h"
#include "label_render.h"
#include "larkspan_dlg.h"
#include "number_font.h"
#include "settings.h"

#include <QComboBox>
#include <QPainter>

#include <algorithm>

void CLarkspanDlg::OnPaint() {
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
    MeasureNumberText(g_fontFace, g_numberText, g_fontSize);
    m_numberRect = NumberRectAt(m_numberRect.left, m_numberRect.top);
    DrawNumberPreview(m_numberRect);
}

lk::Rect CLarkspanDlg::NumberRectAt(int left, int top) const {
    const int w = g_textDirection == 1 ? m_numberExtent.cy : m_numberExtent.cx;
    const int h = g_textDirection == 1 ? m_numberExtent.cx : m_numberExtent.cy;
    return {left, top, left + w, top + h};
}

int CLarkspanDlg::MeasureNumberText(const QString& face, const QString& text, int size) {
    const QSize extent = numberTextExtent(face, text, size);
    m_numberExtent = {extent.width(), extent.height()};
    return m_numberExtent.cy;
}

QString CLarkspanDlg::NumberTextFor(int number) const {
    return cartonNumberText(m_numberFormat, number, NumberTotal());
}

QString CLarkspanDlg::FirstNumberText() const { return NumberTextFor(decimalToInt(controlText(ctl::kRangeFrom))); }

void CLarkspanDlg::DrawNumberPreview(lk::Rect rect) {
    lk::ClientSurface s(*this);
    QPainter& p = s.painter();
    const QRect area(0, 0, m_previewWidth, m_previewHeight);
    if (!m_image.isNull()) m_image.stretchTo(p, area);
    else p.fillRect(area, Qt::white);

    rect.right = std::min(rect.right, m_previewWidth);
    rect.bottom = std::min(rect.bottom, m_previewHeight);
    const lk::FontDescription font = numberFont(g_fontFace, g_fontSize, g_textDirection);
    if (g_textDirection == 0) {
        p.setClipRect(QRect(rect.left, rect.top, rect.width(), rect.height()));
        drawNumber(p, font, numberReference(0, rect.left, rect.top, m_numberExtent.cy), g_numberText, g_fontColor);
    } else if (g_textDirection == 1) {
        const int x0 = std::min(rect.left + m_numberExtent.cy, m_previewWidth);
        p.setClipRect(QRect(rect.left, rect.top, x0 - rect.left, rect.height()));
        drawNumber(p, font, QPointF(x0, rect.top), g_numberText, g_fontColor);
    }
    if (!m_texts.empty() || !m_barcodes.empty()) DrawTextElements(p);
}

void CLarkspanDlg::DrawTextElements(QPainter& p) {
    const QRect area(0, 0, m_previewWidth, m_previewHeight);
    p.setClipRect(area);
    const PrintJobRecord job = LabelJob();
    const LabelStyle style = labelStyle(job, m_previewWidth, m_previewHeight);
    // Everything but the number, which is drawn above in its own rectangle.
    drawElements(p, style, cartonContext(style, ShownCarton()), false);
    // The selected element's thin dotted frame: on screen only, and only
    // while there is more than the number to choose from.
    const lk::Rect r = ElementRect(m_selectedElement);
    p.setPen(QPen(QColor(0x40, 0x80, 0xFF), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawRect(QRect(r.left, r.top, r.width(), r.height()).adjusted(-1, -1, 0, 0));
}

void CLarkspanDlg::DrawColorSwatch(lk::ColorRef color) {
    const int right = clientRect().width();
    lk::ClientSurface s(*this);
    s->fillRect(QRect(right - 200, 110, 40, 25), lk::toQColor(color));
}

/*
 * Builds the carton number's font description and measures or draws the number with it, so the
 * preview and the print use one font. Measuring goes through a TextRunCache when one is given, and
 * drawing uses its laid-out glyph runs when present.
 */
#include "number_font.h"

#include "text_runs.h"

#include <QPainter>

lk::FontDescription numberFont(const QString& face, int cellHeight, int direction) {
    lk::FontDescription d;
    d.cellHeight = cellHeight;
    d.weight = 700;
    // Escapement is in tenths of a degree: 2700 is the quarter turn used for direction 1.
    d.escapement = direction == 1 ? 2700 : 0;
    d.face = face;
    d.swiss = true;
    return d;
}

QSize numberTextExtent(const QString& face, const QString& text, int cellHeight) {
    return lk::textExtent(numberFont(face, cellHeight, 0), text);
}

QSize numberTextExtent(const QString& face, const QString& text, int cellHeight, TextRunCache* fonts) {
    if (!fonts) return numberTextExtent(face, text, cellHeight);
    return fonts->extent(numberFont(face, cellHeight, 0), text);
}

QPointF numberReference(int direction, double left, double top, double textHeight) {
    return direction == 1 ? QPointF(left + textHeight, top) : QPointF(left, top);
}

void drawNumber(QPainter& p, const lk::FontDescription& font, QPointF reference, const QString& text,
                lk::ColorRef color) {
    // The save and restore keep the pen and background mode set below from staying on the caller's
    // painter.
    p.save();
    drawNumberInPlace(p, lk::prepareFont(font), reference, text, color);
    p.restore();
}

void drawNumberInPlace(QPainter& p, const lk::PreparedFont& font, QPointF reference, const QString& text,
                       lk::ColorRef color, TextRunCache* runs) {
    p.setPen(lk::toQColor(color));
    p.setBackgroundMode(Qt::TransparentMode);
    if (runs) runs->draw(p, font, reference, text);
    else lk::drawTextInPlace(p, font, reference, text);
}

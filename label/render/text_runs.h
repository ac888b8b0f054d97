#pragma once
// The texts of a job's labels laid out once. Most texts of a run are the
// same on every label (a consignee, a port, an order); laying each out again
// (shaping it, finding its glyphs) on every label is a large part of drawing
// a long run into a PDF document. Kept here per font and text, they are
// drawn as the glyph runs they were laid out into, which are the glyphs and
// places the painter's own text drawing gives.
//
// A text is kept from the second time it is drawn on: one that changes with
// each carton is drawn as the painter draws it.
//
// A cache belongs to the thread that made it, as the fonts behind its glyph
// runs do: used on another thread it lays nothing out and draws as the
// painter does. Only PDF output draws from it; a raster keeps its own text
// drawing (lk::drawTextInPlace), which fills large glyphs in groups.

#include "font_description.h"

#include <QGlyphRun>
#include <QHash>
#include <QPointF>
#include <QSet>
#include <QString>

#include <thread>
#include <vector>

class QPainter;

class TextRunCache {
public:
    TextRunCache();
    TextRunCache(const TextRunCache&) = delete;
    TextRunCache& operator=(const TextRunCache&) = delete;

    // Draws the text as lk::drawTextInPlace does: the top-left corner of its
    // cell at the reference point, turned by the font's escapement, the
    // painter's font set to it and its transform as it was.
    void draw(QPainter& p, const lk::PreparedFont& font, QPointF reference, const QString& text);
    // The font of a description, made once on the thread that made the
    // cache (on another, made afresh).
    lk::PreparedFont font(const lk::FontDescription& d);
    // lk::textExtent, with the font made once on the thread that made the
    // cache (on another, made afresh).
    QSize extent(const lk::FontDescription& d, const QString& text);

private:
    struct Key {
        QString text;
        QString face;
        int cellHeight = 0;
        int weight = 0;
        int escapement = 0;
        bool swiss = true;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept {
        return qHashMulti(seed, key.text, key.face, key.cellHeight, key.weight, key.escapement, key.swiss);
    }
    struct Laid {
        std::vector<QGlyphRun> runs;
        QPointF origin;  // where the runs are drawn from, the cell's top-left corner at (0, 0)
    };
    const Laid* laidOut(const lk::PreparedFont& font, const QString& text);

    std::thread::id owner_;
    QHash<Key, Laid> texts_;
    // Texts drawn once so far, as the painter draws them: a text that
    // changes with each carton is never laid out twice, so laying it out
    // apart would only cost more.
    QSet<Key> once_;
    QHash<Key, lk::PreparedFont> fonts_;  // text empty
};

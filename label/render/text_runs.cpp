#include "text_runs.h"

#include <QPaintEngine>
#include <QPainter>

namespace {

// Texts kept at once, and texts remembered as drawn once: a run's fixed
// texts are a few, but texts that change with each carton would otherwise
// pile up. When full, each starts again.
constexpr qsizetype kTexts = 512;
constexpr qsizetype kFonts = 64;

}  // namespace

TextRunCache::TextRunCache() : owner_(std::this_thread::get_id()) {}

lk::PreparedFont TextRunCache::font(const lk::FontDescription& d) {
    // The fonts kept are the owner thread's alone.
    if (std::this_thread::get_id() != owner_) return lk::prepareFont(d);
    const Key key{QString(), d.face, d.cellHeight, d.weight, d.escapement, d.swiss};
    if (const auto it = fonts_.constFind(key); it != fonts_.constEnd()) return *it;
    if (fonts_.size() >= kFonts) fonts_.clear();
    return *fonts_.insert(key, lk::prepareFont(d));
}

QSize TextRunCache::extent(const lk::FontDescription& d, const QString& text) {
    if (std::this_thread::get_id() != owner_) return lk::textExtent(d, text);
    return lk::textExtent(font(d).font, text);
}

const TextRunCache::Laid* TextRunCache::laidOut(const lk::PreparedFont& font, const QString& text) {
    const lk::FontDescription& d = font.description;
    // The escapement turns the text; it lays it out no differently.
    const Key key{text, d.face, d.cellHeight, d.weight, 0, d.swiss};
    if (const auto it = texts_.constFind(key); it != texts_.constEnd()) return &*it;
    if (!once_.contains(key)) {
        if (once_.size() >= kTexts) once_.clear();
        once_.insert(key);
        return nullptr;
    }
    once_.remove(key);
    std::optional<lk::LaidLine> line = lk::layOutAsPainted(font, text);
    if (!line) return nullptr;
    Laid laid;
    laid.origin = line->origin;
    laid.runs.assign(line->runs.begin(), line->runs.end());
    if (texts_.size() >= kTexts) texts_.clear();
    return &*texts_.insert(key, std::move(laid));
}

void TextRunCache::draw(QPainter& p, const lk::PreparedFont& font, QPointF reference, const QString& text) {
    const QPaintEngine* engine = p.paintEngine();
    const Laid* laid = std::this_thread::get_id() == owner_ && engine && engine->type() == QPaintEngine::Pdf
                           ? laidOut(font, text)
                           : nullptr;
    if (!laid) {
        lk::drawTextInPlace(p, font, reference, text);
        return;
    }
    const QTransform before = p.transform();
    p.translate(reference);
    // y points down: 2700 turns clockwise.
    if (font.description.escapement != 0) p.rotate(-font.description.escapement / 10.0);
    p.setFont(font.font);
    for (const QGlyphRun& run : laid->runs) p.drawGlyphRun(laid->origin, run);
    p.setTransform(before);
}

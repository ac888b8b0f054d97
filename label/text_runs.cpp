#include "text_runs.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

namespace {

// Texts kept at once, and texts remembered as drawn once: a run's fixed
// texts are a few, but texts that change with each carton would otherwise
// pile up. When full, each starts again.
constexpr qsizetype kTexts = 512;
constexpr qsizetype kFonts = 64;

// Whether the text is laid out alike by a text layout and by the painter's
// own text drawing: printable characters, read from left to right only (a
// right-to-left run takes the painter's layout direction, a control
// character the painter's handling of it).
bool plainText(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0)) return false;
        switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
            case QChar::DirFSI:
            case QChar::DirAN:
            case QChar::DirLRE:
            case QChar::DirLRO:
            case QChar::DirLRI:
            case QChar::DirPDF:
            case QChar::DirPDI: return false;
            default: break;
        }
    }
    return true;
}

}  // namespace

TextRunCache::TextRunCache() : owner_(std::this_thread::get_id()) {}

lk::PreparedFont TextRunCache::font(const lk::FontDescription& d) {
    const Key key{QString(), d.face, d.cellHeight, d.weight, d.escapement, d.swiss};
    if (const auto it = fonts_.constFind(key); it != fonts_.constEnd()) return *it;
    if (fonts_.size() >= kFonts) fonts_.clear();
    return *fonts_.insert(key, lk::prepareFont(d));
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
    QTextLayout layout(text, font.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return nullptr;
    Laid laid;
    // The painter puts the baseline at the font's ascent; the layout at its line's.
    laid.origin = QPointF(0, font.ascent - line.ascent());
    const QList<QGlyphRun> runs = layout.glyphRuns();
    laid.runs.assign(runs.begin(), runs.end());
    if (texts_.size() >= kTexts) texts_.clear();
    return &*texts_.insert(key, std::move(laid));
}

void TextRunCache::draw(QPainter& p, const lk::PreparedFont& font, QPointF reference, const QString& text) {
    const QPaintEngine* engine = p.paintEngine();
    const Laid* laid = std::this_thread::get_id() == owner_ && engine && engine->type() == QPaintEngine::Pdf &&
                               plainText(text)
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

#include "font_description.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace lk {

namespace {

QString mapFaceNameUncached(const QString& face) {
    static const QStringList kForeign = {
        QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Shell Dlg 2"), QStringLiteral("微软雅黑"),
        QStringLiteral("Microsoft YaHei"), QStringLiteral("宋体"), QStringLiteral("SimSun"),
    };
    if (!kForeign.contains(face) || QFontDatabase::hasFamily(face)) return face;
    static const QStringList kChinese = {
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Droid Sans Fallback"),
    };
    for (const QString& f : kChinese)
        if (QFontDatabase::hasFamily(f)) return f;
    return face;
}

}  // namespace

// Each answer asks the font system to resolve a family or two, which costs
// more than the text it names; the process's font database does not change
// while it runs, so each face is resolved once.
QString mapFaceName(const QString& face) {
    static std::mutex mutex;
    static QHash<QString, QString> mapped;
    {
        std::lock_guard lock(mutex);
        const auto it = mapped.constFind(face);
        if (it != mapped.constEnd()) return *it;
    }
    QString answer = mapFaceNameUncached(face);
    std::lock_guard lock(mutex);
    mapped.insert(face, answer);
    return answer;
}

namespace {

QFont baseFont(const FontDescription& d, int pixelSize) {
    QFont f(mapFaceName(d.face));
    f.setStyleHint(d.swiss ? QFont::SansSerif : QFont::AnyStyle);
    f.setWeight(static_cast<QFont::Weight>(qBound(1, d.weight, 1000)));
    f.setPixelSize(std::max(1, pixelSize));
    return f;
}

int cellOf(const QFont& f) {
    const QFontMetrics fm(f);
    return fm.ascent() + fm.descent();
}

// Solving for the pixel size costs a few font look-ups; the answers are kept.
int pixelSizeFor(const FontDescription& d) {
    static std::mutex mutex;
    static QHash<QString, int> solved;
    const QString key = d.face + QLatin1Char('\x1f') + QString::number(d.weight) + QLatin1Char('/') +
                        QString::number(d.cellHeight) + (d.swiss ? QStringLiteral("s") : QString());
    {
        std::lock_guard lock(mutex);
        auto it = solved.constFind(key);
        if (it != solved.constEnd()) return *it;
    }
    const int want = std::max(1, d.cellHeight);
    // Fonts keep a near-constant cell-to-size ratio: start from it, then step.
    const int probe = cellOf(baseFont(d, want));
    int n = std::max(1, static_cast<int>(static_cast<long long>(want) * want / std::max(1, probe)));
    while (n > 1 && cellOf(baseFont(d, n)) > want) --n;
    while (cellOf(baseFont(d, n + 1)) <= want) ++n;
    std::lock_guard lock(mutex);
    solved.insert(key, n);
    return n;
}

}  // namespace

QFont makeFont(const FontDescription& d) { return baseFont(d, pixelSizeFor(d)); }

QSize textExtent(const FontDescription& d, const QString& text) { return textExtent(makeFont(d), text); }

QSize textExtent(const QFont& font, const QString& text) {
    const QFontMetrics fm(font);
    return QSize(fm.horizontalAdvance(text), fm.ascent() + fm.descent());
}

void drawText(QPainter& p, const FontDescription& d, QPointF reference, const QString& text) {
    p.save();
    drawTextInPlace(p, prepareFont(d), reference, text);
    p.restore();
}

PreparedFont prepareFont(const FontDescription& d) {
    PreparedFont f{d, makeFont(d), 0};
    f.ascent = QFontMetrics(f.font).ascent();
    return f;
}

namespace {

// Whether a text layout places the text's glyphs as the painter's own text
// drawing does: printable characters read from left to right only (a
// right-to-left run takes the painter's layout direction, a directional
// control or a control character the painter's handling of it).
bool laidOutAlike(const QString& text) {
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

std::optional<LaidLine> layOutAsPainted(const PreparedFont& f, const QString& text) {
    if (!laidOutAlike(text)) return std::nullopt;
    QTextLayout layout(text, f.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return std::nullopt;
    // The painter puts the baseline at the font's ascent; the layout at its line's.
    return LaidLine{layout.glyphRuns(), QPointF(0, f.ascent - line.ascent())};
}

namespace {

// Glyphs larger than this many pixels on a raster are drawn by Qt as their
// outlines, filled as one path; smaller ones come from its glyph cache.
constexpr double kLargestCachedGlyph = 64;

// The box of a glyph's outline's control points, kept: a label printer's
// run draws the same few glyphs on every label. A few faces at a few sizes
// are kept at once, the last used first.
QRectF glyphOutlineBox(const QRawFont& font, quint32 glyph) {
    constexpr std::size_t kFonts = 16;
    constexpr qsizetype kGlyphs = 4096;
    static std::mutex mutex;
    static std::vector<std::pair<QRawFont, QHash<quint32, QRectF>>> kept;
    {
        std::lock_guard lock(mutex);
        for (auto& [f, boxes] : kept)
            if (f == font)
                if (const auto it = boxes.constFind(glyph); it != boxes.constEnd()) return *it;
    }
    const QRectF box = font.pathForGlyph(glyph).controlPointRect();
    std::lock_guard lock(mutex);
    auto it = std::find_if(kept.begin(), kept.end(), [&font](const auto& k) { return k.first == font; });
    if (it == kept.end()) {
        if (kept.size() >= kFonts) kept.pop_back();
        kept.insert(kept.begin(), {font, {}});
        it = kept.begin();
    }
    if (it->second.size() >= kGlyphs) it->second.clear();
    it->second.insert(glyph, box);
    return box;
}

// Large text on a raster (a label printer's dots at 300 dpi and more): Qt
// fills the whole line's outline as one path, and its rasteriser, whose
// memory is a few kilobytes, cuts a long line into dozens of bands and walks
// the whole outline again for each. Here the line is laid out as the painter
// lays it, and its glyphs are filled in groups whose pixels lie apart (a
// glyph with every glyph whose box it touches): a pixel's coverage comes
// from the outlines over it alone, so each group leaves the same pixels as
// the whole line, in a fraction of the time. False, having drawn nothing,
// when the painter draws the text as it stands.
bool drawLargeTextInGroups(QPainter& p, const PreparedFont& f, const QString& text) {
    const QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || text.size() > 1000) return false;
    const QTransform t = p.combinedTransform();
    const double size = f.font.pixelSize();
    if (!t.isAffine() || size * size * std::abs(t.determinant()) < kLargestCachedGlyph * kLargestCachedGlyph)
        return false;
    const std::optional<LaidLine> laid = layOutAsPainted(f, text);
    if (!laid) return false;
    const QPointF origin = laid->origin;
    struct Group {
        QRect box;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::vector<std::pair<QRawFont, std::vector<Group>>> runs;
    for (const QGlyphRun& run : laid->runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        std::vector<Group> groups;
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF outline = glyphOutlineBox(font, glyphs[i]);
            if (outline.isEmpty()) continue;  // a space: nothing to fill
            // The outline's control points bound it; two pixels more on each
            // side keep every pixel it reaches, rounded either way, inside.
            Group g{t.mapRect(outline.translated(positions[i] + origin))
                        .toAlignedRect()
                        .adjusted(-2, -2, 2, 2),
                    {glyphs[i]},
                    {positions[i]}};
            for (auto it = groups.begin(); it != groups.end();) {
                if (!it->box.intersects(g.box)) {
                    ++it;
                    continue;
                }
                g.box |= it->box;
                g.glyphs += it->glyphs;
                g.positions += it->positions;
                it = groups.erase(it);
            }
            groups.push_back(std::move(g));
        }
        runs.emplace_back(font, std::move(groups));
    }
    // Runs of different fonts (a fallback face's Chinese) the painter fills
    // apart as well.
    for (const auto& [font, groups] : runs) {
        for (const Group& g : groups) {
            QGlyphRun part;
            part.setRawFont(font);
            part.setGlyphIndexes(g.glyphs);
            part.setPositions(g.positions);
            p.drawGlyphRun(origin, part);
        }
    }
    return true;
}

}  // namespace

void drawTextInPlace(QPainter& p, const PreparedFont& f, QPointF reference, const QString& text) {
    const QTransform before = p.transform();
    p.translate(reference);
    if (f.description.escapement != 0) p.rotate(-f.description.escapement / 10.0);  // y points down: 2700 turns clockwise
    p.setFont(f.font);
    if (!drawLargeTextInGroups(p, f, text)) p.drawText(QPointF(0, f.ascent), text);
    p.setTransform(before);
}

}  // namespace lk

#include "label_render.h"

#include "barcode_cache.h"
#include "barcode_dots.h"
#include "barcode_symbol.h"
#include "carton_ssccs.h"
#include "element_visit.h"
#include "number_font.h"
#include "preview_area.h"
#include "sheet_layout.h"
#include "text_runs.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A reference point computed in full precision, then truncated once per
// coordinate: the turned text's x is trunc(w*xRatio + h*heightRatio), not
// the sum of two truncated terms.
QPointF truncated(QPointF exact) { return QPointF(static_cast<int>(exact.x()), static_cast<int>(exact.y())); }

// The canvas through toSheet, clipped to the label (empty: the canvas's own
// rectangle): the picture, if any, then `over` in the canvas's pixels.
void drawCanvasThen(QPainter& p, const LabelCanvas& canvas, const QTransform& toSheet, const QRectF& label,
                    bool picture, const std::function<void()>& over) {
    if (canvas.isNull()) return;
    p.save();
    p.setTransform(toSheet, true);
    const QRect area(QPoint(0, 0), canvas.size);
    if (label.isEmpty()) p.setClipRect(area, Qt::IntersectClip);
    else p.setClipRect(label, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (picture && !canvas.picture.isNull()) p.drawImage(QRectF(area), canvas.picture);
    over();
    p.restore();
}

// A text's lines: at least one, for its box.
int lineCount(const QString& text) { return std::max<int>(1, static_cast<int>(lk::FieldTemplate::lines(text).size())); }

// The first number element's face: the face of a barcode's text.
QString numberFace(const PrintJobRecord& job) {
    for (const LabelElement& e : job.elements)
        if (const NumberElement* n = std::get_if<NumberElement>(&e)) return n->fontFace;
    return job.defaultFace;
}

}  // namespace

int jobTotal(const PrintJobRecord& job) {
    return job.packingList ? job.packingList->largestCarton() : job.lastNumber;
}

QSizeF nominalLabelMm(const PrintJobRecord& job) { return job.paper ? job.paper->mm : QSizeF(210, 297); }

LabelCanvas labelCanvas(const QImage& picture, const PrintJobRecord& job) {
    if (!picture.isNull() || !job.blankLabel) return LabelCanvas(picture);
    return LabelCanvas(QImage(), blankLabelCanvas(nominalLabelMm(job)));
}

double numberHeightRatio(const NumberElement& number) {
    return static_cast<double>(numberTextExtent(number.fontFace, QString(), number.size).height()) / kPreviewHeight;
}

lk::AvailableFields jobFields(const PrintJobRecord& job) {
    lk::AvailableFields fields;
    if (job.packingList) {
        fields.hasPackingList = true;
        fields.columns = job.packingList->fields();
    }
    for (const BarcodeElement* b : elementsOf<BarcodeElement>(job.elements)) fields.hasSscc = fields.hasSscc || b->sscc;
    return fields;
}

LabelStyle labelStyle(const PrintJobRecord& job, int w, int h, StyleUse use) {
    const bool measure = use == StyleUse::Measure;
    const bool fonts = use != StyleUse::Fields;
    LabelStyle s;
    s.format = job.numberFormat;
    s.packingList = job.packingList.get();
    s.ssccs = job.ssccs.get();
    s.total = jobTotal(job);
    s.barcodeCache = job.barcodeCache;
    // Measuring keeps its fonts there too: the checks measure every carton's texts.
    if (use != StyleUse::Fields) s.textRuns = std::make_shared<TextRunCache>();
    s.barcodeDpi = job.printer.dpi;
    const lk::AvailableFields fields = jobFields(job);
    // Millimetres on the label's paper, in label pixels.
    const double pixelsPerMm = h / nominalLabelMm(job).height();
    const QString barcodeFace = numberFace(job);
    s.elements.reserve(job.elements.size());
    // Every element gets its style, in the job's order: a kind without one
    // does not compile (element_visit.h).
    const auto shape = [&](const FramedShape& e, ShapeElementStyle::Form form) {
        ShapeElementStyle ss;
        ss.form = form;
        ss.box = QRectF(w * e.xRatio, h * e.yRatio, w * e.widthRatio, h * e.heightRatio);
        ss.width = e.lineMm * pixelsPerMm;
        ss.color = e.color;
        ss.fill = e.fill;
        s.elements.emplace_back(std::move(ss));
    };
    for (const LabelElement& element : job.elements) {
        visitKinds(
            element,
            [&](const NumberElement& e) {
                NumberElementStyle ns;
                ns.color = e.fontColor;
                ns.direction = e.textDirection;
                if (!fonts) {
                    // The number's text is in the carton's context.
                } else if (measure) {
                    ns.font = numberFont(e.fontFace, e.size, e.textDirection);
                    ns.topLeft = QPointF(w * e.xRatio, h * e.yRatio);
                    const int cell = numberTextExtent(e.fontFace, QString(), e.size).height();
                    ns.reference = numberReference(e.textDirection, ns.topLeft.x(), ns.topLeft.y(), cell);
                } else {
                    const double height = numberHeightRatio(e);
                    ns.font = numberFont(e.fontFace, static_cast<int>(h * height), e.textDirection);
                    ns.reference = truncated(numberReference(e.textDirection, w * e.xRatio, h * e.yRatio, h * height));
                    ns.topLeft = truncated(QPointF(w * e.xRatio, h * e.yRatio));
                    ns.prepared = lk::prepareFont(ns.font);
                }
                s.elements.emplace_back(std::move(ns));
            },
            [&](const TextElement& e) {
                TextElementStyle ts;
                ts.text = lk::FieldTemplate(e.text);
                if (ts.text.isValid())
                    ts.text.bind(fields, job.unfilledFieldsNamed ? lk::UnfilledFields::Named
                                                                 : lk::UnfilledFields::Refused);
                const double cell = measure ? static_cast<int>(h * e.heightRatio + 0.5) : h * e.heightRatio;
                ts.font = numberFont(e.fontFace, static_cast<int>(cell), e.textDirection);
                const int lines = lineCount(e.text);
                // A turned text's first line lies rightmost: the element's box is
                // `lines` cells wide, and each further line hangs one cell further left.
                const double firstLineLeft = w * e.xRatio + (e.textDirection == 1 ? (lines - 1) * cell : 0);
                const QPointF reference = numberReference(e.textDirection, firstLineLeft, h * e.yRatio, cell);
                ts.reference = measure ? reference : truncated(reference);
                ts.topLeft = QPointF(w * e.xRatio, h * e.yRatio);
                const double step = static_cast<int>(cell);
                ts.lineStep = e.textDirection == 1 ? QPointF(-step, 0) : QPointF(0, step);
                ts.color = e.fontColor;
                ts.direction = e.textDirection;
                if (fonts && !measure) ts.prepared = lk::prepareFont(ts.font);
                s.elements.emplace_back(std::move(ts));
            },
            [&](const BarcodeElement& e) {
                BarcodeElementStyle bs;
                bs.symbology = e.symbology;
                bs.data = lk::FieldTemplate(e.data);
                if (bs.data.isValid()) bs.data.bind(fields);
                bs.sscc = e.sscc;
                bs.ssccs = job.ssccs.get();
                bs.box = QRectF(w * e.xRatio, h * e.yRatio, w * e.widthRatio, h * e.heightRatio);
                bs.humanReadable = e.humanReadable;
                bs.textFace = barcodeFace;
                if (!s.sscc && e.sscc) s.sscc = e.sscc;
                s.elements.emplace_back(std::move(bs));
            },
            [&](const LineElement& e) {
                s.elements.emplace_back(LineElementStyle{QLineF(w * e.x1, h * e.y1, w * e.x2, h * e.y2),
                                                         e.widthMm * pixelsPerMm, e.color});
            },
            [&](const BoxElement& e) {
                shape(e, e.diamond ? ShapeElementStyle::Form::Diamond : ShapeElementStyle::Form::Box);
            },
            [&](const EllipseElement& e) { shape(e, ShapeElementStyle::Form::Ellipse); },
            [&](const PictureElement& e) {
                s.elements.emplace_back(PictureElementStyle{
                    QRectF(w * e.xRatio, h * e.yRatio, w * e.widthRatio, h * e.heightRatio), e.picture.image(),
                    !e.picture.isJpeg()});
            });
    }
    return s;
}

QSize measuringArea(const PrintJobRecord& job) {
    if (!job.blankLabel) return QSize(kPreviewWidth, kPreviewHeight);
    const QSizeF mm = nominalLabelMm(job);
    return QSize(static_cast<int>(std::lround(kPreviewHeight * mm.width() / mm.height())), kPreviewHeight);
}

LabelStyle measuringStyle(const PrintJobRecord& job) {
    const QSize area = measuringArea(job);
    return labelStyle(job, area.width(), area.height(), StyleUse::Measure);
}

lk::CartonContext cartonContext(const LabelStyle& style, int number) {
    lk::CartonContext c;
    c.number = number;
    c.total = style.total;
    c.numberText = cartonNumberText(style.format, number, style.total);
    if (style.packingList)
        if (const lk::PackingListRow* row = style.packingList->rowOf(number)) c.row = &row->values;
    if (style.sscc) c.sscc = lk::cartonSscc(*style.sscc, number, style.ssccs).code;
    return c;
}

QString barcodeElementData(const BarcodeElementStyle& barcode, const lk::CartonContext& carton) {
    if (!barcode.data.isValid()) return {};
    if (!barcode.sscc || !barcode.data.hasFields()) return barcode.data.expand(carton);
    lk::CartonContext own = carton;
    own.sscc = lk::cartonSscc(*barcode.sscc, carton.number, barcode.ssccs).code;
    return barcode.data.expand(own);
}

QStringList textElementLines(const TextElementStyle& text, const lk::CartonContext& carton) {
    if (!text.text.isValid()) return {};
    return lk::FieldTemplate::lines(text.text.expand(carton));
}

BarcodeLayout barcodeLayout(const BarcodeElementStyle& barcode, const BarcodeSymbol& symbol, TextRunCache* fonts) {
    BarcodeLayout out;
    out.symbol = barcode.box;
    if (!symbol.linear || !barcode.humanReadable || symbol.text.isEmpty()) return out;
    const QRectF& box = barcode.box;
    int cell = static_cast<int>(box.height() / 5);
    double width = cell > 0 ? numberTextExtent(barcode.textFace, symbol.text, cell, fonts).width() : 0;
    if (width > box.width()) {
        cell = static_cast<int>(cell * box.width() / width);
        width = cell > 0 ? numberTextExtent(barcode.textFace, symbol.text, cell, fonts).width() : 0;
    }
    if (cell <= 0) return out;
    out.text = symbol.text;
    out.textCell = cell;
    out.symbol.setHeight(box.height() - cell);
    out.textAt = QPointF(static_cast<int>(box.center().x() - width / 2), static_cast<int>(box.bottom() - cell));
    return out;
}

namespace {

// How a template's text changes over a run: with the carton for {n},
// {箱号} and {SSCC}, with the row for packing-list columns; {N} and
// literal text stay.
ElementChange templateChange(const lk::FieldTemplate& text) {
    using Kind = lk::FieldTemplate::Part::Kind;
    ElementChange change = ElementChange::Never;
    for (const lk::FieldTemplate::Part& part : text.parts()) {
        if (part.kind == Kind::Number || part.kind == Kind::NumberText || part.kind == Kind::Sscc)
            return ElementChange::WithCarton;
        if (part.kind == Kind::Column) change = ElementChange::WithRow;
    }
    return change;
}

}  // namespace

ElementChange elementChange(const LabelStyle& style, std::size_t index) {
    return visitKinds(
        style.elements[index], [](const NumberElementStyle&) { return ElementChange::WithCarton; },
        [](const TextElementStyle& e) { return templateChange(e.text); },
        [](const BarcodeElementStyle& e) { return templateChange(e.data); },
        [](const LineElementStyle&) { return ElementChange::Never; },
        [](const ShapeElementStyle&) { return ElementChange::Never; },
        [](const PictureElementStyle&) { return ElementChange::Never; });
}

namespace {

// Where the painter's pixels lie on the page: the device's resolution, and
// the page position of its pixel (0, 0) (a printer's or a PDF's printable
// area starts inside its margins).
struct DeviceGrid {
    double dpi = 0;
    QPointF origin;
};
DeviceGrid deviceGrid(const QPainter& p) {
    QPaintDevice* device = p.device();
    DeviceGrid grid{static_cast<double>(device->logicalDpiX()), QPointF()};
    if (const auto* paged = dynamic_cast<const QPagedPaintDevice*>(device)) {
        const QPageLayout layout = paged->pageLayout();
        if (layout.mode() == QPageLayout::StandardMode)
            grid.origin = layout.paintRectPixels(device->logicalDpiX()).topLeft();
    }
    return grid;
}

// How far inside its dots a bar's edge lies, in dots (see drawOnDots).
constexpr double kDotInset = 0.01;

// The symbol's modules on the page's grid of `dpi` dots an inch: the box
// taken to whole dots, each module a whole number of dots (barcode_dots.h),
// drawn in the device's pixels. A label upright or turned a quarter turn
// clockwise (two a sheet) is laid on the dots; false for any other turn,
// which the caller draws as it always does.
bool drawOnDots(QPainter& p, BarcodeSymbology symbology, const BarcodeSymbol& symbol, const QRectF& box, int dpi) {
    const QTransform t = p.combinedTransform();
    const bool upright = t.m12() == 0 && t.m21() == 0 && t.m11() > 0 && t.m22() > 0;
    const bool turned = t.m11() == 0 && t.m22() == 0 && t.m12() > 0 && t.m21() < 0;
    const DeviceGrid grid = deviceGrid(p);
    if ((!upright && !turned) || grid.dpi <= 0) return false;
    const double dotsPerPixel = dpi / grid.dpi;
    const QRectF onPage = t.mapRect(box).translated(grid.origin);
    const auto dot = [dotsPerPixel](double pixels) { return static_cast<int>(std::lround(pixels * dotsPerPixel)); };
    const QRect dots(QPoint(dot(onPage.left()), dot(onPage.top())),
                     QPoint(dot(onPage.right()) - 1, dot(onPage.bottom()) - 1));
    if (dots.isEmpty()) return false;
    const QRect frame = lk::symbolFrame(dots, turned);
    const int module = lk::symbolModuleDots(symbology, symbol, frame.size(), dpi);
    const QRect modules = lk::wholeDotSymbolRect(symbol, frame, module);
    std::vector<QRectF> rects;
    for (const QRect& r : symbol.rectangles()) {
        const QRect inFrame(modules.left() + r.left() * module,
                            symbol.linear ? modules.top() : modules.top() + r.top() * module, r.width() * module,
                            symbol.linear ? modules.height() : r.height() * module);
        const QRect onDots = lk::frameInBox(inFrame, dots, turned);
        // A bar's edges a hundredth of a dot inside its dots: at a
        // resolution that is not a whole part of the device's, an edge's
        // place is rounded in the document's numbers, and a rasteriser must
        // not see it reach into the next dot (a grey or a whole extra dot
        // there). A 2-D code's modules touch each other and stay exact.
        const double in = symbol.linear ? kDotInset : 0;
        const QRectF inset = QRectF(onDots).adjusted(in, in, -in, -in);
        rects.emplace_back(inset.left() / dotsPerPixel - grid.origin.x(), inset.top() / dotsPerPixel - grid.origin.y(),
                           inset.width() / dotsPerPixel, inset.height() / dotsPerPixel);
    }
    // Straight in the device's pixels.
    p.setWorldTransform(QTransform());
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRects(rects.data(), static_cast<int>(rects.size()));
    return true;
}

// The symbol in its box, scaled so that a module is one unit (which keeps a
// PDF's numbers short), without smoothing so that a raster device gets sharp
// edges: a linear code's bars as filled rectangles, a 2-D code as its
// one-bit picture. For a printer of known resolution the modules are laid
// on its dots instead. Then the human-readable text, if any.
void drawBarcode(QPainter& p, const BarcodeElementStyle& barcode, const BarcodeSymbol& symbol, int dpi,
                 const LabelParts& parts, TextRunCache* runs) {
    if (symbol.columns <= 0 || symbol.rows <= 0 || barcode.box.isEmpty()) return;
    const BarcodeLayout layout = barcodeLayout(barcode, symbol, runs);
    if (parts.barcodeSymbols) {
        const QRectF box = layout.symbol;
        const QTransform before = p.transform();
        const QPainter::RenderHints hints = p.renderHints();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (dpi <= 0 || !drawOnDots(p, barcode.symbology, symbol, box, dpi)) {
            QSizeF module;
            if (symbol.linear) {
                module = QSizeF(box.width() / symbol.columns, box.height());
            } else {
                const double side = std::min(box.width() / symbol.columns, box.height() / symbol.rows);
                module = QSizeF(side, side);
            }
            p.translate(box.topLeft());
            p.scale(module.width(), module.height());
            if (symbol.linear) {
                const std::vector<QRect> rects = symbol.rectangles();
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.drawRects(rects.data(), static_cast<int>(rects.size()));
            } else {
                // A 2-D code as a one-bit picture, a pixel a module, drawn without
                // smoothing: sharp at any resolution, and far fewer drawing
                // operations than its modules as rectangles.
                p.drawImage(QRectF(0, 0, symbol.columns, symbol.rows), symbol.image());
            }
        }
        p.setTransform(before);
        p.setRenderHints(hints);
    }
    if (parts.barcodeTexts && layout.textCell > 0) {
        const lk::FontDescription font = numberFont(barcode.textFace, layout.textCell, 0);
        drawNumberInPlace(p, runs ? runs->font(font) : lk::prepareFont(font), layout.textAt, layout.text, 0, runs);
    }
}

// A line with square ends on its points.
void drawLine(QPainter& p, const LineElementStyle& line) {
    if (line.width <= 0) return;
    p.setPen(QPen(lk::toQColor(line.color), line.width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawLine(line.line);
}

// The outline of a shape drawn inside its box, where the stroke's outer
// edge meets the box: the path its stroke's middle follows.
QPainterPath shapeOutline(const ShapeElementStyle& shape) {
    const double half = shape.width / 2;
    QPainterPath path;
    switch (shape.form) {
        case ShapeElementStyle::Form::Box:
            path.addRect(shape.box.adjusted(half, half, -half, -half));
            break;
        case ShapeElementStyle::Form::Ellipse:
            path.addEllipse(shape.box.adjusted(half, half, -half, -half));
            break;
        case ShapeElementStyle::Form::Diamond: {
            // Each side moved inwards by half the width: the diamond shrinks
            // about its centre by `half` times the length of (1/a, 1/b), a and
            // b its half diagonals. With mitred corners the stroke's outer
            // corners are the box's side middles again.
            const double a = shape.box.width() / 2, b = shape.box.height() / 2;
            const double shrink = 1 - half * std::hypot(1 / a, 1 / b);
            const QPointF c = shape.box.center();
            path.addPolygon(QPolygonF{QPointF(c.x(), c.y() - b * shrink), QPointF(c.x() + a * shrink, c.y()),
                                      QPointF(c.x(), c.y() + b * shrink), QPointF(c.x() - a * shrink, c.y())});
            path.closeSubpath();
            break;
        }
    }
    return path;
}

void drawShape(QPainter& p, const ShapeElementStyle& shape) {
    if (shape.box.isEmpty()) return;
    // An outline too wide for its box is the whole shape in its colour.
    const bool solid = shape.width * 2 >= std::min(shape.box.width(), shape.box.height());
    if (solid) {
        ShapeElementStyle whole = shape;
        whole.width = 0;
        p.setPen(Qt::NoPen);
        p.setBrush(lk::toQColor(shape.color));
        p.drawPath(shapeOutline(whole));
    } else {
        p.setPen(QPen(lk::toQColor(shape.color), shape.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(shape.fill ? QBrush(lk::toQColor(*shape.fill)) : QBrush(Qt::NoBrush));
        p.drawPath(shapeOutline(shape));
    }
}

// The picture's own proportions, as large as its box allows, centred in it.
QRectF fittedPicture(const PictureElementStyle& picture) {
    const QSizeF size = QSizeF(picture.image.size()).scaled(picture.box.size(), Qt::KeepAspectRatio);
    return QRectF(picture.box.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// The element's font as prepared for printing, or made now for a style
// that measures.
template <typename Style>
lk::PreparedFont preparedFont(const Style& style) {
    return style.prepared ? *style.prepared : lk::prepareFont(style.font);
}

// The box of a text of `lines` at its top-left corner: the widest line by
// the lines' cells, turned on its side for a turned text.
// A text's line is its cell high; a number's is its font's measured height,
// as the window measures the number it shows.
QRectF textBox(const lk::FontDescription& font, double lineHeight, QPointF topLeft, int direction,
               const QStringList& lines, TextRunCache* fonts) {
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, numberTextExtent(font.face, line, font.cellHeight, fonts).width());
    const QSizeF upright(widest, lineHeight * std::max<qsizetype>(1, lines.size()));
    return QRectF(topLeft, direction == 1 ? upright.transposed() : upright);
}

}  // namespace

QRectF elementBox(const LabelStyle& style, std::size_t index, const lk::CartonContext& carton) {
    TextRunCache* fonts = style.textRuns.get();
    return visitKinds(
        style.elements[index],
        [&](const NumberElementStyle& e) {
            const int height = numberTextExtent(e.font.face, QString(), e.font.cellHeight, fonts).height();
            return textBox(e.font, height, e.topLeft, e.direction, {carton.numberText}, fonts);
        },
        [&](const TextElementStyle& e) {
            return textBox(e.font, e.font.cellHeight, e.topLeft, e.direction, textElementLines(e, carton), fonts);
        },
        [](const LineElementStyle& e) {
            // The stroke's four corners: square ends on the points, half
            // the width on either side.
            const QLineF& l = e.line;
            const double length = l.length();
            const QPointF across = length > 0 ? QPointF(-l.dy(), l.dx()) * (e.width / 2 / length)
                                              : QPointF(e.width / 2, e.width / 2);
            const QPolygonF corners{l.p1() + across, l.p1() - across, l.p2() + across, l.p2() - across};
            return corners.boundingRect();
        },
        [](const BarcodeElementStyle& e) { return e.box; }, [](const ShapeElementStyle& e) { return e.box; },
        [](const PictureElementStyle& e) { return e.box; });
}

void drawElements(QPainter& p, const LabelStyle& style, const lk::CartonContext& carton, const LabelParts& parts) {
    // One save around all of them: each element sets what it draws with,
    // and a PDF page is not given its graphics state again for each.
    p.save();
    TextRunCache* runs = style.textRuns.get();
    const ElementSpan& span = parts.span;
    const std::size_t end =
        std::min(style.elements.size(), span.last == static_cast<std::size_t>(-1) ? span.last : span.last + 1);
    for (std::size_t index = span.first; index < end; ++index) {
        if (parts.element && !parts.element(index)) continue;
        visitKinds(
            style.elements[index],
            [&](const NumberElementStyle& e) {
                drawNumberInPlace(p, preparedFont(e), e.reference, carton.numberText, e.color, runs);
            },
            [&](const TextElementStyle& e) {
                QPointF at = e.reference;
                const lk::PreparedFont font = preparedFont(e);
                for (const QString& line : textElementLines(e, carton)) {
                    if (!line.isEmpty()) drawNumberInPlace(p, font, at, line, e.color, runs);
                    at += e.lineStep;
                }
            },
            [&](const BarcodeElementStyle& e) {
                const QString data = barcodeElementData(e, carton);
                if (data.isEmpty()) return;
                // Its text alone needs only the symbol's size.
                const BarcodeEncoding encoding =
                    cachedBarcode(style.barcodeCache, e.symbology, data,
                                  parts.barcodeSymbols ? BarcodeNeed::Modules : BarcodeNeed::Size);
                if (encoding.ok()) drawBarcode(p, e, *encoding.symbol, style.barcodeDpi, parts, runs);
            },
            [&](const LineElementStyle& e) { drawLine(p, e); }, [&](const ShapeElementStyle& e) { drawShape(p, e); },
            [&](const PictureElementStyle& e) {
                // The one decoded picture of the job: a PDF file holds it once.
                if (e.image.isNull() || e.box.isEmpty()) return;
                // A logo's sharp edges stay sharp: a PDF file re-encodes
                // pictures as JPEG unless asked not to.
                p.setRenderHint(QPainter::LosslessImageRendering, e.lossless);
                p.drawImage(fittedPicture(e), e.image);
                p.setRenderHint(QPainter::LosslessImageRendering, false);
            });
    }
    p.restore();
}

void drawElements(QPainter& p, const LabelStyle& style, const lk::CartonContext& carton, bool numbers) {
    LabelParts parts;
    if (!numbers)
        parts.element = [&style](std::size_t i) { return !std::holds_alternative<NumberElementStyle>(style.elements[i]); };
    drawElements(p, style, carton, parts);
}

void drawLabel(QPainter& p, const LabelCanvas& canvas, const QTransform& toSheet, const LabelStyle& style, int number,
               const QRectF& label, const LabelParts& parts) {
    drawCanvasThen(p, canvas, toSheet, label, parts.picture,
                   [&] { drawElements(p, style, cartonContext(style, number), parts); });
}

SheetLook sheetLook(const PrintJobRecord& job) {
    return {job.keepProportions, job.cutLines, job.designOnly, job.designRect};
}

void drawSheet(QPainter& p, const LabelCanvas& canvas, QSize sheet, int labelsPerSheet, const LabelStyle& style,
               const std::vector<int>& cartons, const SheetLook& look) {
    if (!knownLabelsPerSheet(labelsPerSheet)) return;
    const int labels = std::min(static_cast<int>(cartons.size()), labelsPerSheet);
    // The design alone keeps its own proportions; a label that keeps its
    // proportions, the design alone or the whole page, is turned whichever
    // way makes it largest (a portrait page turned into the landscape cells
    // of eight a sheet). The whole page is clipped to its own rectangle, as
    // always.
    const bool designOnly = look.designOnly && !look.designRect.isEmpty();
    const bool kept = look.keepProportions || designOnly;
    const QRectF label = designOnly ? labelArea(canvas.size, look.designRect, true) : QRectF();
    for (int slot = 0; slot < labels; ++slot) {
        const int carton = cartons[static_cast<std::size_t>(slot)];
        if (carton == LabelRun::kEmptyCell) continue;
        drawLabel(p, canvas, labelTransform(canvas.size, sheet, labelsPerSheet, slot, kept, label, kept), style, carton,
                  label);
    }
    if (look.cutLines && labelsPerSheet > 1) {
        // A hairline a quarter of a millimetre wide at 1200 dpi, light grey:
        // visible to the knife, not to the customer.
        p.save();
        p.setPen(QPen(QColor(160, 160, 160), std::max(1.0, sheet.width() / 840.0)));
        for (const QLineF& line : cuttingLines(sheet, labelsPerSheet)) p.drawLine(line);
        p.restore();
    }
}

LabelNumberStyle labelNumberStyle(const PrintJobRecord& job, int w, int h) {
    LabelNumberStyle out;
    out.format = job.numberFormat;
    out.lastNumber = jobTotal(job);
    const LabelStyle style = labelStyle(job, w, h);
    for (const ElementStyle& e : style.elements)
        if (const NumberElementStyle* n = std::get_if<NumberElementStyle>(&e)) {
            out.font = n->font;
            out.reference = n->reference;
            out.color = n->color;
            break;
        }
    return out;
}

QString labelNumberText(const LabelNumberStyle& style, int number) {
    return cartonNumberText(style.format, number, style.lastNumber);
}

void drawSheet(QPainter& p, const LabelCanvas& canvas, QSize sheet, const PrintJobRecord& job, SheetNumbers numbers) {
    PrintJobRecord numbersOnly = job;
    std::erase_if(numbersOnly.elements, [](const LabelElement& e) { return elementKind(e) != ElementKind::Number; });
    const LabelStyle style = labelStyle(numbersOnly, canvas.size.width(), canvas.size.height());
    std::vector<int> cartons;
    for (int i = 0; i < std::min(numbers.count, job.labelsPerSheet); ++i) cartons.push_back(numbers.first + i);
    drawSheet(p, canvas, sheet, job.labelsPerSheet, style, cartons);
}

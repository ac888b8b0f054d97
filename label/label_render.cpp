#include "label_render.h"

#include "barcode_cache.h"
#include "barcode_check.h"
#include "number_font.h"
#include "sheet_layout.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <functional>

namespace {

// A reference point computed in full precision, then truncated once per
// coordinate: the turned text's x is trunc(w*xRatio + h*heightRatio), not
// the sum of two truncated terms.
QPointF truncated(QPointF exact) { return QPointF(static_cast<int>(exact.x()), static_cast<int>(exact.y())); }

// The picture through toSheet, clipped to the label (empty: the picture's
// own rectangle), then `over` in the picture's pixels.
void drawPictureThen(QPainter& p, const QImage& picture, const QTransform& toSheet, const QRectF& label,
                     const std::function<void()>& over) {
    if (picture.isNull()) return;
    p.save();
    p.setTransform(toSheet, true);
    const QRect area = picture.rect();
    if (label.isEmpty()) p.setClipRect(area, Qt::IntersectClip);
    else p.setClipRect(label, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.drawImage(QRectF(area), picture);
    over();
    p.restore();
}

}  // namespace

int jobTotal(const PrintJobRecord& job) {
    return job.packingList ? job.packingList->largestCarton() : job.lastNumber;
}

LabelNumberStyle labelNumberStyle(const PrintJobRecord& job, int w, int h) {
    LabelNumberStyle s;
    s.font = numberFont(job.fontFace, static_cast<int>(h * job.heightRatio), job.textDirection);
    s.reference = truncated(numberReference(job.textDirection, w * job.xRatio, h * job.yRatio, h * job.heightRatio));
    s.color = job.fontColor;
    s.format = job.numberFormat;
    s.lastNumber = jobTotal(job);
    return s;
}

QString labelNumberText(const LabelNumberStyle& style, int number) {
    return cartonNumberText(style.format, number, style.lastNumber);
}

lk::AvailableFields jobFields(const PrintJobRecord& job) {
    lk::AvailableFields fields;
    if (job.packingList) {
        fields.hasPackingList = true;
        fields.columns = job.packingList->fields();
    }
    fields.hasSscc = std::any_of(job.barcodes.begin(), job.barcodes.end(),
                                 [](const BarcodeElement& b) { return b.sscc.has_value(); });
    return fields;
}

QString jobFieldError(const PrintJobRecord& job, bool encodeEveryCarton) {
    const lk::AvailableFields fields = jobFields(job);
    for (const TextElement& t : job.texts) {
        lk::FieldTemplate tmpl(t.text);
        const QString error = tmpl.isValid() ? tmpl.bind(fields) : tmpl.error();
        if (!error.isEmpty()) return error;
    }
    if (const std::optional<BarcodeRefusal> refused = barcodeRefusal(job, encodeEveryCarton))
        return barcodeRefusalMessage(job, *refused);
    return QString();
}

LabelStyle labelStyle(const PrintJobRecord& job, int w, int h) {
    LabelStyle s;
    s.number = labelNumberStyle(job, w, h);
    s.packingList = job.packingList.get();
    s.total = jobTotal(job);
    const lk::AvailableFields fields = jobFields(job);
    for (const TextElement& t : job.texts) {
        TextElementStyle ts;
        ts.text = lk::FieldTemplate(t.text);
        if (ts.text.isValid()) ts.text.bind(fields);
        const double cell = h * t.heightRatio;
        ts.font = numberFont(t.fontFace, static_cast<int>(cell), t.textDirection);
        const int lines = std::max<int>(1, static_cast<int>(lk::FieldTemplate::lines(t.text).size()));
        // A turned text's first line lies rightmost: the element's box is
        // `lines` cells wide, and each further line hangs one cell further left.
        const double firstLineLeft = w * t.xRatio + (t.textDirection == 1 ? (lines - 1) * cell : 0);
        ts.reference = truncated(numberReference(t.textDirection, firstLineLeft, h * t.yRatio, cell));
        const double step = static_cast<int>(cell);
        ts.lineStep = t.textDirection == 1 ? QPointF(-step, 0) : QPointF(0, step);
        ts.color = t.fontColor;
        s.texts.push_back(std::move(ts));
    }
    for (const BarcodeElement& b : job.barcodes) {
        BarcodeElementStyle bs;
        bs.symbology = b.symbology;
        bs.data = lk::FieldTemplate(b.data);
        if (bs.data.isValid()) bs.data.bind(fields);
        bs.sscc = b.sscc;
        bs.box = QRectF(w * b.xRatio, h * b.yRatio, w * b.widthRatio, h * b.heightRatio);
        bs.humanReadable = b.humanReadable;
        bs.textFace = job.fontFace;
        if (!s.sscc && b.sscc) s.sscc = b.sscc;
        s.barcodes.push_back(std::move(bs));
    }
    s.barcodeCache = job.barcodeCache;
    return s;
}

lk::CartonContext cartonContext(const LabelStyle& style, int number) {
    lk::CartonContext c;
    c.number = number;
    c.total = style.total;
    c.numberText = labelNumberText(style.number, number);
    if (style.packingList)
        if (const lk::PackingListRow* row = style.packingList->rowOf(number)) c.row = &row->values;
    if (style.sscc) c.sscc = lk::makeSscc(*style.sscc, number).code;
    return c;
}

QString barcodeElementData(const BarcodeElementStyle& barcode, const lk::CartonContext& carton) {
    if (!barcode.data.isValid()) return {};
    if (!barcode.sscc || !barcode.data.hasFields()) return barcode.data.expand(carton);
    lk::CartonContext own = carton;
    own.sscc = lk::makeSscc(*barcode.sscc, carton.number).code;
    return barcode.data.expand(own);
}

QStringList textElementLines(const TextElementStyle& text, const lk::CartonContext& carton) {
    if (!text.text.isValid()) return {};
    return lk::FieldTemplate::lines(text.text.expand(carton));
}

namespace {

// The symbol in its box, scaled so that a module is one unit (which keeps a
// PDF's numbers short), without smoothing so that a raster device gets sharp
// edges: a linear code's bars as filled rectangles, a 2-D code as its
// one-bit picture.
void drawBarcode(QPainter& p, const BarcodeElementStyle& barcode, const BarcodeSymbol& symbol) {
    if (symbol.columns <= 0 || symbol.rows <= 0 || barcode.box.isEmpty()) return;
    const QRectF box = barcode.box;
    QSizeF module;
    QString text;
    int textCell = 0;
    double textWidth = 0;
    if (symbol.linear) {
        module.setWidth(box.width() / symbol.columns);
        double bars = box.height();
        if (barcode.humanReadable && !symbol.text.isEmpty()) {
            text = symbol.text;
            // A line a fifth of the box high, smaller when the text would be
            // wider than the box.
            textCell = static_cast<int>(box.height() / 5);
            textWidth = textCell > 0 ? numberTextExtent(barcode.textFace, text, textCell).width() : 0;
            if (textWidth > box.width()) {
                textCell = static_cast<int>(textCell * box.width() / textWidth);
                textWidth = textCell > 0 ? numberTextExtent(barcode.textFace, text, textCell).width() : 0;
            }
            bars -= textCell;
        }
        module.setHeight(bars);
    } else {
        const double side = std::min(box.width() / symbol.columns, box.height() / symbol.rows);
        module = QSizeF(side, side);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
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
    p.restore();
    if (textCell > 0) {
        const QPointF at(static_cast<int>(box.center().x() - textWidth / 2), static_cast<int>(box.bottom() - textCell));
        drawNumber(p, numberFont(barcode.textFace, textCell, 0), at, text, 0);
    }
}

}  // namespace

void drawTextElements(QPainter& p, const LabelStyle& style, const lk::CartonContext& carton) {
    for (const TextElementStyle& t : style.texts) {
        const QStringList lines = textElementLines(t, carton);
        QPointF at = t.reference;
        for (const QString& line : lines) {
            if (!line.isEmpty()) drawNumber(p, t.font, at, line, t.color);
            at += t.lineStep;
        }
    }
    for (const BarcodeElementStyle& b : style.barcodes) {
        const QString data = barcodeElementData(b, carton);
        if (data.isEmpty()) continue;
        const BarcodeEncoding encoding = cachedBarcode(style.barcodeCache, b.symbology, data);
        if (encoding.ok()) drawBarcode(p, b, *encoding.symbol);
    }
}

void drawLabel(QPainter& p, const QImage& picture, const QTransform& toSheet, const LabelStyle& style, int number,
               const QRectF& label) {
    drawPictureThen(p, picture, toSheet, label, [&] {
        const lk::CartonContext carton = cartonContext(style, number);
        drawNumber(p, style.number.font, style.number.reference, carton.numberText, style.number.color);
        drawTextElements(p, style, carton);
    });
}

void drawLabel(QPainter& p, const QImage& picture, const QTransform& toSheet, const LabelNumberStyle& style,
               const QString& number, const QRectF& label) {
    drawPictureThen(p, picture, toSheet, label, [&] { drawNumber(p, style.font, style.reference, number, style.color); });
}

SheetLook sheetLook(const PrintJobRecord& job) {
    return {job.keepProportions, job.cutLines, job.designOnly, job.designRect};
}

void drawSheet(QPainter& p, const QImage& picture, QSize sheet, int labelsPerSheet, const LabelStyle& style,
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
    const QRectF label = designOnly ? labelArea(picture.size(), look.designRect, true) : QRectF();
    for (int slot = 0; slot < labels; ++slot) {
        const int carton = cartons[static_cast<std::size_t>(slot)];
        if (carton == LabelRun::kEmptyCell) continue;
        drawLabel(p, picture,
                  labelTransform(picture.size(), sheet, labelsPerSheet, slot, kept, label, kept),
                  style, carton, label);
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

void drawSheet(QPainter& p, const QImage& picture, QSize sheet, int labelsPerSheet, const LabelNumberStyle& style,
               SheetNumbers numbers) {
    LabelStyle numberOnly;
    numberOnly.number = style;
    numberOnly.total = style.lastNumber;
    std::vector<int> cartons;
    for (int i = 0; i < std::min(numbers.count, labelsPerSheet); ++i) cartons.push_back(numbers.first + i);
    drawSheet(p, picture, sheet, labelsPerSheet, numberOnly, cartons);
}

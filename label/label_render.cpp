#include "label_render.h"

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
    return fields;
}

QString jobFieldError(const PrintJobRecord& job) {
    const lk::AvailableFields fields = jobFields(job);
    for (const TextElement& t : job.texts) {
        lk::FieldTemplate tmpl(t.text);
        const QString error = tmpl.isValid() ? tmpl.bind(fields) : tmpl.error();
        if (!error.isEmpty()) return error;
    }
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
    return s;
}

lk::CartonContext cartonContext(const LabelStyle& style, int number) {
    lk::CartonContext c;
    c.number = number;
    c.total = style.total;
    c.numberText = labelNumberText(style.number, number);
    if (style.packingList)
        if (const lk::PackingListRow* row = style.packingList->rowOf(number)) c.row = &row->values;
    return c;
}

QStringList textElementLines(const TextElementStyle& text, const lk::CartonContext& carton) {
    if (!text.text.isValid()) return {};
    return lk::FieldTemplate::lines(text.text.expand(carton));
}

void drawTextElements(QPainter& p, const LabelStyle& style, const lk::CartonContext& carton) {
    for (const TextElementStyle& t : style.texts) {
        const QStringList lines = textElementLines(t, carton);
        QPointF at = t.reference;
        for (const QString& line : lines) {
            if (!line.isEmpty()) drawNumber(p, t.font, at, line, t.color);
            at += t.lineStep;
        }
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
    // The design alone keeps its own proportions, turned whichever way makes
    // it largest; the whole page is clipped to its own rectangle, as always.
    const bool designOnly = look.designOnly && !look.designRect.isEmpty();
    const QRectF label = designOnly ? labelArea(picture.size(), look.designRect, true) : QRectF();
    for (int slot = 0; slot < labels; ++slot) {
        const int carton = cartons[static_cast<std::size_t>(slot)];
        if (carton == LabelRun::kEmptyCell) continue;
        drawLabel(p, picture,
                  labelTransform(picture.size(), sheet, labelsPerSheet, slot, look.keepProportions || designOnly, label,
                                 designOnly),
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

#include "job_settings.h"

#include "barcode_cache.h"
#include "default_face.h"
#include "carton_list.h"
#include "element_edge.h"
#include "font_description.h"
#include "label_edge.h"
#include "label_render.h"
#include "mark_text_element.h"
#include "number_font.h"
#include "preview_area.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>
#include <set>

namespace {

// A fraction for a message, rounded down to three places (so that the value
// said still keeps the number on the label).
QString fractionDown(double v) {
    QString t = QString::number(std::floor(v * 1000) / 1000, 'f', 3);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}

// Why the widest carton number does not fit on the label, and which values
// of the command line would let every number fit.
// A fraction for a message, rounded up to three places (so that the value
// said still keeps the number on the label).
QString fractionUp(double v) {
    QString t = QString::number(std::ceil(v * 1000) / 1000, 'f', 3);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}

QString pastEdgeMessage(const PrintJobRecord& job, const WidestNumber& widest, int size) {
    const QString text = cartonNumberText(job.numberFormat, widest.number, job.lastNumber);
    const QSizeF onLabel = widest.onLabel(job.textDirection);
    const QString lead = QStringLiteral("箱号“%1”会超出标签边缘：").arg(text);
    // With --design-only the label's edge is the design's own rectangle.
    const QRectF edge = labelEdge(job, QSize(kPreviewWidth, kPreviewHeight));
    if (onLabel.width() > edge.width() || onLabel.height() > edge.height())
        return lead + QStringLiteral("在 --size %1 时比标签还大，请减小 --size 或缩短 --prefix、--suffix").arg(size);
    QStringList limits;
    const double minX = edge.left() / kPreviewWidth;
    const double minY = edge.top() / kPreviewHeight;
    const double maxX = (edge.right() - onLabel.width()) / kPreviewWidth;
    const double maxY = (edge.bottom() - onLabel.height()) / kPreviewHeight;
    if (job.xRatio < minX) limits << QStringLiteral("--x 应不小于 ") + fractionUp(minX);
    if (job.xRatio > maxX) limits << QStringLiteral("--x 应不大于 ") + fractionDown(maxX);
    if (job.yRatio < minY) limits << QStringLiteral("--y 应不小于 ") + fractionUp(minY);
    if (job.yRatio > maxY) limits << QStringLiteral("--y 应不大于 ") + fractionDown(maxY);
    return lead + limits.join(QStringLiteral("，")) + QStringLiteral("（或减小 --size）");
}

}  // namespace

QString installedFace(const QString& face) {
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families)
        if (f.compare(face, Qt::CaseInsensitive) == 0) return f;
    // Another name of an installed family (文泉驿微米黑 for WenQuanYi Micro Hei).
    if (QFontDatabase::hasFamily(face)) {
        const QString family = QFontInfo(QFont(face)).family();
        if (families.contains(family)) return family;
    }
    // The faces of the other desktop that the program draws with a face of this one.
    const QString mapped = lk::mapFaceName(face);
    if (mapped != face && families.contains(mapped)) return face;
    return QString();
}

JobStart markStart(const Mark& mark) {
    JobStart s;
    SavedSettings& v = s.values;
    v.format = mark.number.format;
    v.offsetXmm = mark.offsetXmm;
    v.offsetYmm = mark.offsetYmm;
    v.fontFace = mark.number.look.face;
    v.fontSize = mark.number.look.size;
    v.fontColor = mark.number.look.color;
    v.textDirection = mark.number.look.turned ? 1 : 0;
    v.firstNumber = mark.from;
    v.lastNumber = mark.to;
    v.labelsPerSheet = mark.perSheet;
    s.x = mark.number.look.x;
    s.y = mark.number.look.y;
    s.texts = mark.texts;
    for (const MarkBarcodeElement& b : mark.barcodes) s.barcodes.push_back(b.barcode);
    s.rangeGiven = true;
    s.cutLines = mark.cutLines;
    s.keepProportions = mark.keepProportions;
    s.designOnly = mark.designOnly;
    s.designRect = mark.designRect;
    s.reprint = mark.reprint;
    s.startAt = mark.startAt;
    return s;
}

namespace {

// A face as the start values name it: installed, or the default face.
QString startFace(const QString& face) {
    // A remembered face that is no longer installed gives way to the default.
    const QString installed = face.isEmpty() ? QString() : installedFace(face);
    return installed.isEmpty() ? lk::defaultNumberFace(lk::desktopGeneralFamily()) : installed;
}

}  // namespace

JobSettings resolveJob(const CommandLine& line, const JobStart& begin, std::shared_ptr<const lk::PackingList> list) {
    JobSettings out;
    PrintJobRecord& job = out.job;
    const SavedSettings& start = begin.values;
    const bool wholeList = list && !begin.rangeGiven;
    job.firstNumber = line.firstNumber.value_or(wholeList ? list->smallestCarton() : start.firstNumber);
    job.lastNumber = line.lastNumber.value_or(wholeList ? list->largestCarton() : start.lastNumber);
    if (job.firstNumber > job.lastNumber) {
        out.error = reversedRangeMessage(job.firstNumber, job.lastNumber);
        return out;
    }
    job.packingList = list;
    job.labelsPerSheet = line.labelsPerSheet.value_or(start.labelsPerSheet);
    // The design alone as the label moves the label's edge for the checks below.
    job.designOnly = line.designOnly || begin.designOnly;
    job.designRect = begin.designRect;
    if (list && LabelRun(job).labels() == 0) {
        out.error = QStringLiteral("装箱单中没有 %1 到 %2 之间的箱号").arg(job.firstNumber).arg(job.lastNumber);
        return out;
    }

    if (line.face) {
        job.fontFace = installedFace(*line.face);
        if (job.fontFace.isEmpty()) {
            out.error = invalidValueMessage(QStringLiteral("--face"), *line.face,
                                            QStringLiteral("已安装的字体名称（fc-list : family 可列出）"));
            return out;
        }
    } else {
        job.fontFace = startFace(start.fontFace);
    }
    job.fontColor = line.color.value_or(start.fontColor);
    job.textDirection = line.direction.value_or(start.textDirection);

    CartonNumberFormat& format = job.numberFormat;
    format = start.format;
    if (line.prefix) format.prefix = *line.prefix;
    if (line.digits) format.minDigits = *line.digits;
    if (line.suffix) format.suffix = *line.suffix;
    if (line.withTotal) {
        format.withTotal = *line.withTotal;
        format.total = line.total.value_or(0);
    }
    job.offsetXmm = line.offsetXmm.value_or(start.offsetXmm);
    job.offsetYmm = line.offsetYmm.value_or(start.offsetYmm);

    // The number rectangle's corner and the text's height as fractions of the
    // preview area, as the print command takes them from the window.
    job.xRatio = line.x ? *line.x : begin.x.value_or(static_cast<double>(start.numberLeft) / kPreviewWidth);
    job.yRatio = line.y ? *line.y : begin.y.value_or(static_cast<double>(start.numberTop) / kPreviewHeight);
    const int size = line.size.value_or(start.fontSize);
    const QString sample = cartonNumberText(format, job.firstNumber, jobTotal(job));
    job.heightRatio = static_cast<double>(numberTextExtent(job.fontFace, sample, size).height()) / kPreviewHeight;

    // A total below the last number would print "251/250".
    if (const std::optional<QString> total = totalBelowLastMessage(format, job.lastNumber)) {
        out.error = *total;
        return out;
    }
    // A number cut at the label's edge would print as a wrong carton number.
    if (numberPastLabelEdge(job, job.xRatio * kPreviewWidth, job.yRatio * kPreviewHeight, size,
                            QSize(kPreviewWidth, kPreviewHeight))) {
        out.error = pastEdgeMessage(job, widestNumber(job, size), size);
        return out;
    }

    // The text and barcode elements, as the mark placed them; a field the
    // packing list does not have, a barcode that cannot be encoded for a
    // carton, or an element past the label's edge, is refused.
    for (const MarkTextElement& t : begin.texts) {
        TextElement e = textElementFromMark(t);
        e.fontFace = startFace(t.look.face);
        job.texts.push_back(e);
    }
    job.barcodes = begin.barcodes;
    if (!job.barcodes.empty()) job.barcodeCache = std::make_shared<BarcodeCache>();
    // Each carton's symbols are encoded beside the drawing (print_run.cpp).
    if (const QString fields = jobFieldError(job, false); !fields.isEmpty()) {
        out.error = fields;
        return out;
    }
    if (const std::optional<ElementPastEdge> past =
            textElementPastLabelEdge(job, QSize(kPreviewWidth, kPreviewHeight))) {
        out.error = textElementPastEdgeMessage(job, *past);
        return out;
    }
    // Label stock and reprints: the command line's, or the mark file's.
    job.cutLines = line.cutLines || begin.cutLines;
    job.keepProportions = line.keepProportions || begin.keepProportions;
    if (line.startAt) {
        if (*line.startAt > job.labelsPerSheet) {
            out.error = invalidValueMessage(QStringLiteral("--start-at"), QString::number(*line.startAt),
                                            QStringLiteral("1 到每版标签数（%1）的整数").arg(job.labelsPerSheet));
            return out;
        }
        job.startAt = *line.startAt;
    } else if (begin.startAt > job.labelsPerSheet) {
        out.error = QStringLiteral("唛头文件的“startAt”%1 大于每版标签数 %2：请用 --start-at 指定")
                        .arg(begin.startAt)
                        .arg(job.labelsPerSheet);
        return out;
    } else {
        job.startAt = begin.startAt;
    }
    const QString numbers = !line.numbers.isEmpty() ? line.numbers : lk::cartonListText(begin.reprint);
    if (!numbers.isEmpty()) {
        // A reprint names cartons of the run: of the range, and of the packing list when there is one.
        const LabelRun run(job);
        const std::vector<int> cartons = run.cartons();
        const std::set<int> inRun(cartons.begin(), cartons.end());
        const lk::CartonListResult reprint =
            lk::readCartonList(numbers, [&inRun](int n) { return inRun.count(n) > 0; });
        if (!reprint.ok()) {
            out.error = reprint.error;
            return out;
        }
        job.reprint = reprint.cartons;
    }
    out.copies = line.copies.value_or(1);
    return out;
}

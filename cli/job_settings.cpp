#include "job_settings.h"

#include "default_face.h"
#include "font_description.h"
#include "job_assembly.h"
#include "label_edge.h"
#include "label_render.h"
#include "output_format.h"
#include "preview_area.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>

namespace {

// A fraction for a message, rounded down (or up) to three places, so that
// the value said still keeps the number on the label.
QString fraction(double v, bool up) {
    QString t = QString::number((up ? std::ceil(v * 1000) : std::floor(v * 1000)) / 1000, 'f', 3);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}

// Why the widest carton number does not fit on the label, and which values
// of the command line would let every number fit.
QString pastEdgeMessage(const PrintJobRecord& job, const NumberElement& number) {
    const WidestNumber widest = widestNumber(job, number);
    const QString text = cartonNumberText(job.numberFormat, widest.number, jobTotal(job));
    const QSizeF onLabel = widest.onLabel(number.textDirection);
    const QString lead = QStringLiteral("箱号“") + text + QStringLiteral("”会超出标签边缘：");
    // With --design-only the label's edge is the design's own rectangle.
    const QSize area = measuringArea(job);
    const QRectF edge = labelEdge(job, area);
    if (onLabel.width() > edge.width() || onLabel.height() > edge.height())
        return lead + QStringLiteral("在 --size %1 时比标签还大，请减小 --size 或缩短 --prefix、--suffix").arg(number.size);
    QStringList limits;
    const double minX = edge.left() / area.width();
    const double minY = edge.top() / area.height();
    const double maxX = (edge.right() - onLabel.width()) / area.width();
    const double maxY = (edge.bottom() - onLabel.height()) / area.height();
    if (number.xRatio < minX) limits << QStringLiteral("--x 应不小于 ") + fraction(minX, true);
    if (number.xRatio > maxX) limits << QStringLiteral("--x 应不大于 ") + fraction(maxX, false);
    if (number.yRatio < minY) limits << QStringLiteral("--y 应不小于 ") + fraction(minY, true);
    if (number.yRatio > maxY) limits << QStringLiteral("--y 应不大于 ") + fraction(maxY, false);
    return lead + limits.join(QStringLiteral("，")) + QStringLiteral("（或减小 --size）");
}

// A face as a mark or the start values name it: installed, or the default face.
QString startFace(const QString& face) {
    // A face that is not installed here gives way to the default.
    const QString installed = face.isEmpty() ? QString() : installedFace(face);
    return installed.isEmpty() ? lk::defaultNumberFace(lk::desktopGeneralFamily()) : installed;
}

// The first number option given, for the message when the mark has no number.
QString numberOption(const CommandLine& line) {
    if (line.x) return QStringLiteral("--x");
    if (line.y) return QStringLiteral("--y");
    if (line.size) return QStringLiteral("--size");
    if (line.face) return QStringLiteral("--face");
    if (line.color) return QStringLiteral("--color");
    if (line.direction) return *line.direction == 1 ? QStringLiteral("--turned") : QStringLiteral("--upright");
    return QString();
}

JobSettings commandLineError(QString message) {
    JobSettings out;
    out.error = std::move(message);
    out.commandLine = true;
    return out;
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

Mark startMark(const QString& design, const SavedSettings& v, bool rangeGiven) {
    Mark m;
    m.designFile = design;
    m.numberFormat = v.format;
    m.offsetXmm = v.offsetXmm;
    m.offsetYmm = v.offsetYmm;
    m.perSheet = v.labelsPerSheet;
    m.from = v.firstNumber;
    m.to = v.lastNumber;
    m.cartonsGiven = rangeGiven;
    // The number rectangle's corner as a fraction of the preview area, as
    // the window keeps it.
    m.elements.emplace_back(NumberElement{static_cast<double>(v.numberLeft) / kPreviewWidth,
                                          static_cast<double>(v.numberTop) / kPreviewHeight, v.fontSize, v.fontFace,
                                          v.fontColor, v.textDirection});
    return m;
}

JobSettings resolveJob(const CommandLine& line, Mark mark, std::shared_ptr<const lk::PackingList> list) {
    // The range: the command line's, else the mark's, else the packing list's.
    // A list named on the command line is another run than the one the mark
    // was saved with: without --from/--to it prints whole.
    const bool wholeList = list && (!mark.cartonsGiven || !line.dataFile.isEmpty());
    const int first = line.firstNumber.value_or(wholeList ? list->smallestCarton() : mark.from);
    const int last = line.lastNumber.value_or(wholeList ? list->largestCarton() : mark.to);
    if (first > last) return commandLineError(reversedRangeMessage(first, last));
    mark.from = first;
    mark.to = last;
    mark.cartonsGiven = true;

    // The number options act on the mark's number elements: the place on
    // its one number, the look on each.
    const int numbers = countOf(mark.elements, ElementKind::Number);
    const QString option = numberOption(line);
    if (!option.isEmpty() && numbers == 0)
        return commandLineError(option + QStringLiteral(" 用于箱号，但唛头中没有箱号元素（箱号由文字中的 {n}、{箱号} 写出）"));
    if ((line.x || line.y) && numbers > 1)
        return commandLineError((line.x ? QStringLiteral("--x") : QStringLiteral("--y")) + QStringLiteral(" 无法使用：唛头中有 ") +
                                QString::number(numbers) + QStringLiteral(" 个箱号，不知道移动哪一个"));
    QString face;
    if (line.face) {
        face = installedFace(*line.face);
        if (face.isEmpty())
            return commandLineError(invalidValueMessage(QStringLiteral("--face"), *line.face,
                                                        QStringLiteral("已安装的字体名称（fc-list : family 可列出）")));
    }
    for (LabelElement& e : mark.elements) {
        NumberElement* n = std::get_if<NumberElement>(&e);
        if (!n) continue;
        if (line.x) n->xRatio = *line.x;
        if (line.y) n->yRatio = *line.y;
        if (line.size) n->size = *line.size;
        if (line.face) n->fontFace = face;
        if (line.color) n->fontColor = *line.color;
        if (line.direction) n->textDirection = *line.direction;
    }

    CartonNumberFormat& format = mark.numberFormat;
    if (line.prefix) format.prefix = *line.prefix;
    if (line.digits) format.minDigits = *line.digits;
    if (line.suffix) format.suffix = *line.suffix;
    if (line.withTotal) {
        format.withTotal = *line.withTotal;
        format.total = line.total.value_or(0);
    }
    if (line.offsetXmm) mark.offsetXmm = *line.offsetXmm;
    if (line.offsetYmm) mark.offsetYmm = *line.offsetYmm;
    if (line.labelsPerSheet) mark.perSheet = *line.labelsPerSheet;
    mark.cutLines = mark.cutLines || line.cutLines;
    mark.keepProportions = mark.keepProportions || line.keepProportions;
    mark.designOnly = mark.designOnly || line.designOnly;
    if (line.startAt) mark.startAt = *line.startAt;
    if (line.paper) mark.paper = line.paper;

    // The printer: the command line's language and resolution over the mark's.
    if (line.language) mark.printer.language = *line.language;
    if (line.dpi) mark.printer.dpi = *line.dpi;
    if (line.gapMm) mark.printer.gapMm = *line.gapMm;
    if (line.tsplNoStore) mark.printer.storeDesign = false;
    const OutputFormat& output = outputFormat(mark.printer.language);
    const OutputFormat& pdf = outputFormats().front();
    const QString display = QString::fromUtf8(output.displayName);
    // A mark saved for a label printer, written to a PDF file: the one
    // option that does it, without the usage.
    if (output.needsDpi && !line.language && outputFormatOf(line.outputFile) == pdf.language) {
        JobSettings out;
        out.error = QStringLiteral("唛头文件指定用 %1 打印（热敏标签打印机）；要写成 PDF 文件，请加上 --language %2")
                        .arg(display, QLatin1String(pdf.name));
        return out;
    }
    if (output.needsDpi && mark.printer.dpi == 0)
        return commandLineError(QStringLiteral("用 %1 打印需要打印机的分辨率：请给出 --dpi 203、300 或 600").arg(display));
    if (!line.outputFile.isEmpty()) {
        if (const QString why = outputNameMismatch(line.outputFile, mark.printer.language); !why.isEmpty())
            return commandLineError(why);
    }
    if (line.copies && line.printer.isEmpty() && !output.copiesInDocument())
        return commandLineError(copiesToFileMessage());

    JobChoices choices;
    choices.packingList = std::move(list);
    choices.reprintText = line.numbers;
    choices.face = startFace;
    JobSettings out;
    out.job = assembleJob(mark, choices);
    out.copies = line.copies.value_or(1);
    // Each carton's symbols are encoded beside the drawing (print_run.cpp).
    out.refusal = jobRefusal(out.job, false);
    if (!out.refusal) return out;
    out.error = out.refusal->message;
    switch (out.refusal->kind) {
        case JobRefusal::Kind::StartAt:
            out.commandLine = true;
            if (line.startAt)
                out.error = invalidValueMessage(QStringLiteral("--start-at"), QString::number(*line.startAt),
                                                QStringLiteral("1 到每版标签数（%1）的整数").arg(out.job.labelsPerSheet));
            else
                out.error = QStringLiteral("唛头文件的“startAt”%1 大于每版标签数 %2：请用 --start-at 指定")
                                .arg(out.job.startAt)
                                .arg(out.job.labelsPerSheet);
            break;
        case JobRefusal::Kind::Printer:
            // The options that mend several labels a sheet on a label printer.
            if (out.job.labelsPerSheet != 1)
                out.error = QStringLiteral("标签打印机每张只印一个标签，每版标签数为 %1 时无法用 %2 打印：请用 --language %3，或 --per-sheet 1")
                                .arg(out.job.labelsPerSheet)
                                .arg(display, QLatin1String(pdf.name));
            break;
        case JobRefusal::Kind::NumberPastEdge:
            // The options that would mend it.
            out.commandLine = true;
            out.error = pastEdgeMessage(out.job, std::get<NumberElement>(out.job.elements[out.refusal->element]));
            break;
        default: break;
    }
    return out;
}

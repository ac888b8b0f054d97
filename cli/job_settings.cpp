#include "job_settings.h"

#include "default_face.h"
#include "font_description.h"
#include "label_edge.h"
#include "number_font.h"
#include "preview_area.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>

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
QString pastEdgeMessage(const PrintJobRecord& job, const WidestNumber& widest, int size) {
    const QString text = cartonNumberText(job.numberFormat, widest.number, job.lastNumber);
    const QSizeF onLabel = widest.onLabel(job.textDirection);
    const QString lead = QStringLiteral("箱号“%1”会超出标签边缘：").arg(text);
    if (onLabel.width() > kPreviewWidth || onLabel.height() > kPreviewHeight)
        return lead + QStringLiteral("在 --size %1 时比标签还大，请减小 --size 或缩短 --prefix、--suffix").arg(size);
    QStringList limits;
    const double maxX = (kPreviewWidth - onLabel.width()) / kPreviewWidth;
    const double maxY = (kPreviewHeight - onLabel.height()) / kPreviewHeight;
    if (job.xRatio > maxX) limits << QStringLiteral("--x 应不大于 ") + fractionDown(maxX);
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

JobSettings resolveJob(const CommandLine& line, const SavedSettings& start) {
    JobSettings out;
    PrintJobRecord& job = out.job;
    job.firstNumber = line.firstNumber.value_or(start.firstNumber);
    job.lastNumber = line.lastNumber.value_or(start.lastNumber);
    if (job.firstNumber > job.lastNumber) {
        out.error = reversedRangeMessage(job.firstNumber, job.lastNumber);
        return out;
    }
    job.labelsPerSheet = line.labelsPerSheet.value_or(start.labelsPerSheet);

    if (line.face) {
        job.fontFace = installedFace(*line.face);
        if (job.fontFace.isEmpty()) {
            out.error = invalidValueMessage(QStringLiteral("--face"), *line.face,
                                            QStringLiteral("已安装的字体名称（fc-list : family 可列出）"));
            return out;
        }
    } else {
        // A remembered face that is no longer installed gives way to the default.
        job.fontFace = start.fontFace.isEmpty() ? QString() : installedFace(start.fontFace);
        if (job.fontFace.isEmpty()) job.fontFace = lk::defaultNumberFace(lk::desktopGeneralFamily());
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
    job.xRatio = line.x ? *line.x : static_cast<double>(start.numberLeft) / kPreviewWidth;
    job.yRatio = line.y ? *line.y : static_cast<double>(start.numberTop) / kPreviewHeight;
    const int size = line.size.value_or(start.fontSize);
    const QString sample = cartonNumberText(format, job.firstNumber, job.lastNumber);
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
    out.copies = line.copies.value_or(1);
    return out;
}

#include "job_settings.h"

#include "font_description.h"
#include "number_font.h"
#include "preview_area.h"

#include <QFontDatabase>

QString installedFace(const QString& face) {
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families)
        if (f.compare(face, Qt::CaseInsensitive) == 0) return f;
    // The faces of the other desktop that the program draws with a face of this one.
    const QString mapped = lk::mapFaceName(face);
    if (mapped != face && families.contains(mapped)) return face;
    return QString();
}

JobSettings resolveJob(const CommandLine& line, const StartValues& start) {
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
        if (job.fontFace.isEmpty()) job.fontFace = lk::desktopFace();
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

    out.copies = line.copies.value_or(1);
    return out;
}

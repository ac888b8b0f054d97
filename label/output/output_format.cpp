#include "output_format.h"

#include "job_output.h"
#include "zpl_output.h"
#include "zpl_refusal.h"

#include <QFileInfo>
#include <QStringList>

#include <iterator>

namespace {

SheetsWritten writePdf(const FormatWrite& w) {
    return writeSheetsPdf(w.path, w.paper, w.canvas, w.job, w.sheetDrawn, w.stop, w.begun, w.threads, w.error);
}

SheetsWritten writeZpl(const FormatWrite& w) {
    return writeZplJob(w.path, zplLabelMm(w.paper, w.job), w.copies, w.canvas, w.job, w.sheetDrawn, w.stop, w.begun,
                       w.error, -1, w.design);
}

// Both in the order of PrinterLanguage.
const OutputFormat kFormats[] = {
    {PrinterLanguage::Pdf, "pdf", "pdf", "PDF", "系统驱动（默认）", false, OutputFormat::Submission::Driver,
     BarcodeNeed::Modules, writePdf, nullptr},
    {PrinterLanguage::Zpl, "zpl", "zpl", "ZPL", "ZPL", true, OutputFormat::Submission::Raw, BarcodeNeed::Size,
     writeZpl, zplRefusal},
};

}  // namespace

QString OutputFormat::documentName() const { return QString::fromUtf8(displayName) + QStringLiteral("文件"); }

std::span<const OutputFormat> outputFormats() { return kFormats; }

const OutputFormat& outputFormat(PrinterLanguage language) {
    for (const OutputFormat& f : kFormats)
        if (f.language == language) return f;
    return kFormats[0];
}

const OutputFormat& jobFormat(const PrintJobRecord& job) { return outputFormat(job.printer.language); }

const OutputFormat* outputFormatNamed(const QString& name) {
    for (const OutputFormat& f : kFormats)
        if (name == QLatin1String(f.name)) return &f;
    return nullptr;
}

const OutputFormat* outputFormatOfFile(const QString& path) {
    const QString ending = QFileInfo(path).suffix();
    for (const OutputFormat& f : kFormats)
        if (ending.compare(QLatin1String(f.suffix), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

QString outputFormatNames() {
    QStringList names;
    for (const OutputFormat& f : kFormats) names << QLatin1String(f.name);
    return names.join(QStringLiteral(" 或 "));
}

std::optional<JobRefusal> labelPrinterRefusal(const OutputFormat& format, const PrintJobRecord& job) {
    const QString display = QString::fromUtf8(format.displayName);
    if (job.labelsPerSheet != 1)
        return JobRefusal{JobRefusal::Kind::Printer, -1, 0,
                          QStringLiteral("标签打印机每张只印一个标签，每版标签数为 %1 时无法用 %2 打印：请把打印机语言改为系统驱动，或每版标签数改为 1")
                              .arg(job.labelsPerSheet)
                              .arg(display)};
    if (format.needsDpi && !isPrinterDpi(job.printer.dpi))
        return JobRefusal{JobRefusal::Kind::Printer, -1, 0,
                          QStringLiteral("用 %1 打印需要打印机的分辨率：203、300 或 600 dpi").arg(display)};
    return std::nullopt;
}

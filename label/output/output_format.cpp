/*
 * Holds the table of output formats, one row per printer language (PDF through the queue's driver,
 * ZPL and TSPL sent raw), the lookups that read it, and the check that a job can go to a label
 * printer. Each row's writer turns the shared FormatWrite bundle into its own writer's arguments.
 * The lookups scan the rows in order and return the first match. labelPrinterRefusal checks the
 * labels per sheet, then the resolution, then each element's colours, and returns the first
 * refusal it finds.
 */
#include "output_format.h"

#include "color_ref.h"
#include "element_visit.h"
#include "job_output.h"
#include "tspl_output.h"
#include "tspl_refusal.h"
#include "zpl_output.h"
#include "zpl_refusal.h"

#include <QFileInfo>
#include <QStringList>

#include <iterator>
#include <vector>

namespace {

SheetsWritten writePdf(const FormatWrite& w) {
    return writeSheetsPdf(w.path, w.paper, w.canvas, w.job, w.sheetDrawn, w.stop, w.begun, w.threads, w.error);
}

// ZPL draws on the mark's label size rather than the page, and puts the copies into its commands,
// since a queue passes it to the printer as it is.
SheetsWritten writeZpl(const FormatWrite& w) {
    return writeZplJob(w.path, zplLabelMm(w.paper, w.job), w.copies, w.canvas, w.job, w.sheetDrawn, w.stop, w.begun,
                       w.error, -1, w.design);
}

SheetsWritten writeTspl(const FormatWrite& w) {
    // TSPL also takes the gap between labels and whether the design is stored, both from the job's
    // printer settings.
    const TsplSettings settings{w.job.printer.gapMm, w.job.printer.storeDesign};
    return writeTsplJob(w.path, zplLabelMm(w.paper, w.job), w.copies, w.canvas, w.job, settings, w.sheetDrawn, w.stop,
                        w.begun, w.error, -1, w.design);
}

// In the order of PrinterLanguage.
const OutputFormat kFormats[] = {
    {PrinterLanguage::Pdf, "pdf", "pdf", "PDF", "系统驱动（默认）", false, OutputFormat::Submission::Driver,
     BarcodeNeed::Modules, writePdf, nullptr},
    {PrinterLanguage::Zpl, "zpl", "zpl", "ZPL", "ZPL", true, OutputFormat::Submission::Raw, BarcodeNeed::Size,
     writeZpl, zplRefusal},
    {PrinterLanguage::Tspl, "tspl", "tspl", "TSPL", "TSPL", true, OutputFormat::Submission::Raw, BarcodeNeed::Size,
     writeTspl, tsplRefusal},
};

}  // namespace

QString OutputFormat::documentName() const { return QString::fromUtf8(displayName) + QStringLiteral("文件"); }

// The span covers every row in declaration order, so front() is the PDF row, which JobOutput takes
// by default.
std::span<const OutputFormat> outputFormats() { return kFormats; }

const OutputFormat& outputFormat(PrinterLanguage language) {
    for (const OutputFormat& f : kFormats)
        if (f.language == language) return f;
    // A language with no row falls back to the first row, PDF, so callers always get a format.
    return kFormats[0];
}

const OutputFormat& jobFormat(const PrintJobRecord& job) { return outputFormat(job.printer.language); }

const OutputFormat* outputFormatNamed(const QString& name) {
    // The match is exact and case-sensitive: "ZPL" finds nothing and gives null.
    for (const OutputFormat& f : kFormats)
        if (name == QLatin1String(f.name)) return &f;
    return nullptr;
}

const OutputFormat* outputFormatOfFile(const QString& path) {
    // suffix() is the text after the last dot, so "a.b.ZPL" gives "ZPL" and matches the zpl row; a
    // name without a dot matches no row.
    const QString ending = QFileInfo(path).suffix();
    for (const OutputFormat& f : kFormats)
        if (ending.compare(QLatin1String(f.suffix), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

QString outputFormatNames() {
    QStringList names;
    for (const OutputFormat& f : kFormats) names << QLatin1String(f.name);
    // With the three rows, the result is "pdf、zpl 或 tspl".
    const QString last = names.takeLast();
    return names.join(QStringLiteral("、")) + QStringLiteral(" 或 ") + last;
}

std::optional<JobRefusal> labelPrinterRefusal(const OutputFormat& format, const PrintJobRecord& job) {
    const QString display = QString::fromUtf8(format.displayName);
    // Only the first failing check is reported, so a job with both a bad layout and a colour shows
    // only the layout message.
    if (job.labelsPerSheet != 1)
        return JobRefusal{JobRefusal::Kind::Printer, -1, 0,
                          QStringLiteral("标签打印机每张只印一个标签，每版标签数为 %1 时无法用 %2 打印：请把打印机语言改为系统驱动，或每版标签数改为 1")
                              .arg(job.labelsPerSheet)
                              .arg(display)};
    if (format.needsDpi && !isPrinterDpi(job.printer.dpi))
        return JobRefusal{JobRefusal::Kind::Printer, -1, 0,
                          QStringLiteral("用 %1 打印需要打印机的分辨率：203、300 或 600 dpi").arg(display)};
    // An element's refusal carries its index and its name in front of the text; the two job-wide
    // refusals above use -1.
    const auto refuse = [&job](std::size_t index, const QString& what) {
        return JobRefusal{JobRefusal::Kind::Printer, static_cast<int>(index), 0,
                          elementName(job.elements, index) + what};
    };
    // Black is ink, white is paper; a thermal head has nothing else.
    const auto isBlack = [](lk::ColorRef c) { return (c & 0xFFFFFF) == 0; };
    // Only the low 24 bits count, so a value differing only in its top byte is still black or
    // white.
    const auto isWhite = [](lk::ColorRef c) { return (c & 0xFFFFFF) == 0xFFFFFF; };
    const LabelStyle style = labelStyle(job, 1, 1, StyleUse::Fields);
    const QString onlyBlack = QStringLiteral("无法用 %1 打印：标签打印机只印黑色，请改为黑色").arg(display);
    const QString blackOrWhite = onlyBlack + QStringLiteral("（或白色）");
    for (std::size_t i = 0; i < job.elements.size(); ++i) {
        // A colour the element is drawn in, whether it may be white (what
        // is the same on every label is drawn into one graphic, white as
        // paper over what lies under it), and how the colour is named.
        struct Colour {
            lk::ColorRef color;
            bool whiteToo;
            const char* what;
        };
        std::vector<Colour> colours;
        // Texts may be white only when they never change from label to label; lines, outlines and
        // fills may always be white.
        const bool fixed = elementChange(style, i) == ElementChange::Never;
        const auto text = [&](lk::ColorRef color) { colours.push_back({color, fixed, "的颜色"}); };
        const auto shape = [&](const FramedShape& e) {
            colours.push_back({e.color, true, "的线条颜色"});
            if (e.fill) colours.push_back({*e.fill, true, "的填充颜色"});
        };
        // Barcodes print black on white whatever the mark says; pictures
        // print their dark half.
        visitKinds(
            job.elements[i], [&](const NumberElement& e) { text(e.fontColor); },
            [&](const TextElement& e) { text(e.fontColor); }, [](const BarcodeElement&) {},
            [&](const LineElement& e) { colours.push_back({e.color, true, "的颜色"}); },
            [&](const BoxElement& e) { shape(e); }, [&](const EllipseElement& e) { shape(e); },
            [](const PictureElement&) {});
        // A red text refuses with the element's name, "的颜色", the colour in upper case, then the
        // black-only message.
        for (const Colour& c : colours) {
            if (isBlack(c.color) || (c.whiteToo && isWhite(c.color))) continue;
            return refuse(i, QString::fromUtf8(c.what) + QLatin1Char(' ') + lk::colorText(c.color).toUpper() +
                                 QLatin1Char(' ') + (c.whiteToo ? blackOrWhite : onlyBlack));
        }
    }
    return std::nullopt;
}

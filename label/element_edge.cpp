/*
 * Checks that each element of a job stays inside the label's edge in preview pixels, and words the
 * first one that does not. Texts are filled in for every carton through the job's label style,
 * measured with the number font and tested against labelEdge. Barcode boxes, which do not change
 * by carton, are tested only after every text fits.
 */
#include "element_edge.h"

#include "barcode_check.h"
#include "label_edge.h"
#include "label_render.h"
#include "number_font.h"

#include <QHash>

#include <algorithm>

// Line cells are the height fraction rounded to whole pixels: 0.05 of 665 is 33.25, plus 0.5 gives
// 33, so three lines stand 99 tall. An empty list still counts as one line, and direction 1 swaps
// width and height.
QSizeF textElementSize(const TextElement& text, const QStringList& lines, QSize labelArea) {
    const int cell = static_cast<int>(text.heightRatio * labelArea.height() + 0.5);
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, numberTextExtent(text.fontFace, line, cell).width());
    const QSizeF upright(widest, static_cast<double>(cell) * std::max<qsizetype>(1, lines.size()));
    return text.textDirection == 1 ? upright.transposed() : upright;
}

namespace {

// Scales each barcode's fractions to pixels and reports the first box past the edge, always with
// carton 0.
std::optional<ElementPastEdge> barcodePastLabelEdge(const PrintJobRecord& job, QSize labelArea) {
    const QRectF edge = labelEdge(job, labelArea);
    for (std::size_t e = 0; e < job.barcodes.size(); ++e) {
        const BarcodeElement& b = job.barcodes[e];
        const double left = b.xRatio * labelArea.width();
        const double top = b.yRatio * labelArea.height();
        const double right = left + b.widthRatio * labelArea.width();
        const double bottom = top + b.heightRatio * labelArea.height();
        // A hair's tolerance for fractions that a mark file rounds.
        constexpr double kSlack = 1e-6;
        if (left < edge.left() - kSlack || top < edge.top() - kSlack || right > edge.right() + kSlack ||
            bottom > edge.bottom() + kSlack)
            return ElementPastEdge{static_cast<int>(e), 0, true};
    }
    return std::nullopt;
}

}  // namespace

// style.texts is read by the same index as job.texts, so the style must hold one entry per text
// element.
std::optional<ElementPastEdge> textElementPastLabelEdge(const PrintJobRecord& job, QSize labelArea) {
    if (job.texts.empty()) return barcodePastLabelEdge(job, labelArea);
    const LabelRun run(job);
    const std::vector<int> cartons = run.cartons();
    const LabelStyle style = labelStyle(job, labelArea.width(), labelArea.height());
    const QRectF edge = labelEdge(job, labelArea);
    for (std::size_t e = 0; e < job.texts.size(); ++e) {
        const TextElement& text = job.texts[e];
        const double left = text.xRatio * labelArea.width();
        const double top = text.yRatio * labelArea.height();
        // Many cartons share a text (every carton of a row, when the template
        // names no carton field): each text is measured once.
        QHash<QString, bool> fits;
        for (int carton : cartons) {
            const lk::CartonContext context = cartonContext(style, carton);
            const QString filled = style.texts[e].text.expand(context);
            // The cache is made afresh for each element, since position and font differ between
            // elements; a filled text seen before reuses its answer.
            auto known = fits.constFind(filled);
            if (known == fits.constEnd()) {
                const QSizeF box = textElementSize(text, lk::FieldTemplate::lines(filled), labelArea);
                // Unlike barcodes, text gets no slack.
                known = fits.insert(filled, left >= edge.left() && top >= edge.top() &&
                                                left + box.width() <= edge.right() &&
                                                top + box.height() <= edge.bottom());
            }
            // The first failing carton ends the search; later cartons and elements are not
            // measured.
            if (!known.value()) return ElementPastEdge{static_cast<int>(e), carton};
        }
    }
    return barcodePastLabelEdge(job, labelArea);
}

QString textElementPastEdgeMessage(const PrintJobRecord& job, const ElementPastEdge& past) {
    if (past.barcode) return barcodeElementName(job, past.element) + QStringLiteral("会超出标签边缘");
    QString name = job.texts[static_cast<std::size_t>(past.element)].text;
    // Line breaks become spaces so the message stays on one line; the element is numbered from 1.
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("第 %1 个文字（%2）在箱号 %3 会超出标签边缘").arg(past.element + 1).arg(name).arg(past.carton);
}

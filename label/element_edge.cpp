#include "element_edge.h"

#include "label_edge.h"
#include "label_render.h"
#include "number_font.h"

#include <QHash>

#include <algorithm>

QSizeF textElementSize(const TextElement& text, const QStringList& lines, QSize labelArea) {
    const int cell = static_cast<int>(text.heightRatio * labelArea.height() + 0.5);
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, numberTextExtent(text.fontFace, line, cell).width());
    const QSizeF upright(widest, static_cast<double>(cell) * std::max<qsizetype>(1, lines.size()));
    return text.textDirection == 1 ? upright.transposed() : upright;
}

std::optional<ElementPastEdge> textElementPastLabelEdge(const PrintJobRecord& job, QSize labelArea) {
    if (job.texts.empty()) return std::nullopt;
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
            auto known = fits.constFind(filled);
            if (known == fits.constEnd()) {
                const QSizeF box = textElementSize(text, lk::FieldTemplate::lines(filled), labelArea);
                known = fits.insert(filled, left >= edge.left() && top >= edge.top() &&
                                                left + box.width() <= edge.right() &&
                                                top + box.height() <= edge.bottom());
            }
            if (!known.value()) return ElementPastEdge{static_cast<int>(e), carton};
        }
    }
    return std::nullopt;
}

QString textElementPastEdgeMessage(const PrintJobRecord& job, const ElementPastEdge& past) {
    QString name = job.texts[static_cast<std::size_t>(past.element)].text;
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("第 %1 个文字（%2）在箱号 %3 会超出标签边缘").arg(past.element + 1).arg(name).arg(past.carton);
}

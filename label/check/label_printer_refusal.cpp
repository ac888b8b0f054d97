/*
 * Refuses a job that a thermal label printer cannot print. The checks run in a fixed order and the
 * first failure is returned: more than one label a sheet, then a resolution that is not among the
 * given ones. After that comes each element, in index order, whose colours are neither black nor
 * an allowed white; this last refusal names the element.
 */
#include "label_printer_refusal.h"

#include "color_ref.h"
#include "label_render.h"

#include <QStringList>

#include <algorithm>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

// Black is ink, white is paper; a thermal head has nothing else.
bool isBlack(lk::ColorRef c) { return (c & 0xFFFFFF) == 0; }
// Only the low 24 bits are compared, so any higher bits in the value do not prevent a match.
bool isWhite(lk::ColorRef c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

QString colorName(lk::ColorRef c) { return lk::colorText(c).toUpper(); }

// "203、300 或 600"
QString dpiList(std::initializer_list<int> dpis) {
    QStringList names;
    for (int d : dpis) names += QString::number(d);
    const QString last = names.takeLast();
    // {203, 300, 600} gives 203 and 300 joined by the list mark, then the word for "or" and 600; a
    // single resolution gives its number alone.
    return names.isEmpty() ? last : names.join(QStringLiteral("、")) + QStringLiteral(" 或 ") + last;
}

}  // namespace

std::optional<JobRefusal> labelPrinterRefusal(const PrintJobRecord& job, const QString& language,
                                              std::initializer_list<int> dpis) {
    const auto refuse = [&job](std::size_t index, const QString& what) {
        return JobRefusal{JobRefusal::Kind::Printer, static_cast<int>(index), 0,
                          elementName(job.elements, index) + what};
    };
    if (job.labelsPerSheet != 1)
        return JobRefusal{JobRefusal::Kind::Printer, -1, 0,
                          QStringLiteral("标签打印机每张只印一个标签，每版标签数为 %1 时无法用 %2 打印：请把打印机语言改为系统驱动，或每版标签数改为 1")
                              .arg(job.labelsPerSheet)
                              .arg(language)};
    if (std::find(dpis.begin(), dpis.end(), job.printer.dpi) == dpis.end())
        return JobRefusal{JobRefusal::Kind::Printer, -1, 0,
                          QStringLiteral("用 %1 打印需要打印机的分辨率：%2 dpi").arg(language, dpiList(dpis))};
    // The 1×1 label size does not matter here; the style is used only to tell whether an element
    // changes from label to label.
    const LabelStyle style = labelStyle(job, 1, 1, StyleUse::Fields);
    const QString onlyBlack = QStringLiteral("无法用 %1 打印：标签打印机只印黑色，请改为黑色").arg(language);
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
        // An element that is the same on every label goes into the shared graphic, where white
        // prints as paper, so white is allowed for it.
        const bool fixed = elementChange(style, i) == ElementChange::Never;
        std::visit(
            [&](const auto& e) {
                using T = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<T, NumberElement> || std::is_same_v<T, TextElement>) {
                    colours.push_back({e.fontColor, fixed, "的颜色"});
                } else if constexpr (std::is_same_v<T, LineElement>) {
                    // Lines, boxes and ellipses may always be white. Other kinds add no colour, so
                    // this check never refuses them.
                    colours.push_back({e.color, true, "的颜色"});
                } else if constexpr (std::is_same_v<T, BoxElement> || std::is_same_v<T, EllipseElement>) {
                    colours.push_back({e.color, true, "的线条颜色"});
                    if (e.fill) colours.push_back({*e.fill, true, "的填充颜色"});
                }
            },
            job.elements[i]);
        for (const Colour& c : colours) {
            // The first failing colour refuses. A red box fill gets the black-or-white wording; a
            // white text that changes per label gets the black-only wording.
            if (isBlack(c.color) || (c.whiteToo && isWhite(c.color))) continue;
            return refuse(i, QString::fromUtf8(c.what) + QLatin1Char(' ') + colorName(c.color) + QLatin1Char(' ') +
                                 (c.whiteToo ? blackOrWhite : onlyBlack));
        }
    }
    return std::nullopt;
}

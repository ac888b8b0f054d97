#include "zpl_refusal.h"

#include "color_ref.h"
#include "element_visit.h"
#include "label_render.h"
#include "output_format.h"

#include <QString>

#include <vector>

namespace {

// Black is ink, white is paper; a thermal head has nothing else.
bool isBlack(lk::ColorRef c) { return (c & 0xFFFFFF) == 0; }
bool isWhite(lk::ColorRef c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

QString colorName(lk::ColorRef c) { return lk::colorText(c).toUpper(); }

}  // namespace

std::optional<JobRefusal> zplRefusal(const PrintJobRecord& job) {
    const auto refuse = [&job](std::size_t index, const QString& what) {
        return JobRefusal{JobRefusal::Kind::Printer, static_cast<int>(index), 0,
                          elementName(job.elements, index) + what};
    };
    if (std::optional<JobRefusal> refused = labelPrinterRefusal(outputFormat(PrinterLanguage::Zpl), job))
        return refused;
    const LabelStyle style = labelStyle(job, 1, 1, StyleUse::Fields);
    const QString onlyBlack = QStringLiteral("无法用 ZPL 打印：标签打印机只印黑色，请改为黑色");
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
        for (const Colour& c : colours) {
            if (isBlack(c.color) || (c.whiteToo && isWhite(c.color))) continue;
            return refuse(i, QString::fromUtf8(c.what) + QLatin1Char(' ') + colorName(c.color) + QLatin1Char(' ') +
                                 (c.whiteToo ? blackOrWhite : onlyBlack));
        }
    }
    return std::nullopt;
}

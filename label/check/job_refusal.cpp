#include "job_refusal.h"

#include "barcode_check.h"
#include "label_edge.h"
#include "label_render.h"
#include "label_run.h"
#include "mark.h"
#include "output_format.h"
#include "untrusted_text.h"

#include <QHash>

namespace {

JobRefusal refusal(JobRefusal::Kind kind, QString message, int element = -1, int carton = 0) {
    return JobRefusal{kind, element, carton, std::move(message)};
}

// The templates an element holds: a text's, a barcode's data.
const QString* elementTemplate(const LabelElement& e) {
    if (const TextElement* t = std::get_if<TextElement>(&e)) return &t->text;
    if (const BarcodeElement* b = std::get_if<BarcodeElement>(&e)) return &b->data;
    return nullptr;
}

std::optional<JobRefusal> limitsRefusal(const PrintJobRecord& job) {
    if (job.elements.size() > static_cast<std::size_t>(kMaxMarkElements))
        return refusal(JobRefusal::Kind::TooMuch, QStringLiteral("标签的元素过多：") + QString::number(job.elements.size()) +
                                                       QStringLiteral(" 个（最多 ") + QString::number(kMaxMarkElements) +
                                                       QStringLiteral(" 个）"));
    for (std::size_t i = 0; i < job.elements.size(); ++i) {
        const QString* text = elementTemplate(job.elements[i]);
        if (!text) continue;
        const int index = static_cast<int>(i);
        if (text->size() > kMaxTemplateLength)
            return refusal(JobRefusal::Kind::TooMuch,
                           elementName(job.elements, i) + QStringLiteral("：内容过长（") + QString::number(text->size()) +
                               QStringLiteral(" 个字符，最多 ") + QString::number(kMaxTemplateLength) + QStringLiteral(" 个）"),
                           index);
        if (const std::optional<qsizetype> at = lk::firstUnprintable(*text, true))
            return refusal(JobRefusal::Kind::Unprintable,
                           elementName(job.elements, i) + QStringLiteral("：含有不可见的控制字符或格式字符（") +
                               lk::shownText(text->mid(*at, 1)) + QStringLiteral("），印出的文字会与看到的不同"),
                           index);
    }
    return std::nullopt;
}

std::optional<JobRefusal> runRefusal(const PrintJobRecord& job) {
    if (job.firstNumber > job.lastNumber)
        return refusal(JobRefusal::Kind::Range, QStringLiteral("打印范围无效：起始箱号大于结束箱号"));
    if (job.packingList) {
        PrintJobRecord whole = job;
        whole.reprint.clear();
        if (LabelRun(whole).labels() == 0)
            return refusal(JobRefusal::Kind::NoCartons, QStringLiteral("装箱单中没有 ") + QString::number(job.firstNumber) +
                                                            QStringLiteral(" 到 ") + QString::number(job.lastNumber) +
                                                            QStringLiteral(" 之间的箱号"));
    }
    // The first sheet's first label lies on the sheet, and a reprint list
    // names cartons of the run.
    if (job.startAt < 1 || job.startAt > job.labelsPerSheet)
        return refusal(JobRefusal::Kind::StartAt, QStringLiteral("从第 %1 个标签开始超出每版的标签数（%2），请在“更多设置”中修改")
                                                      .arg(job.startAt)
                                                      .arg(job.labelsPerSheet));
    const QString reprint = !job.reprintText.isEmpty() ? job.reprintText : lk::cartonListText(job.reprint);
    if (!reprint.isEmpty()) {
        const lk::CartonListResult read = readReprintList(reprint, job);
        if (!read.ok()) return refusal(JobRefusal::Kind::Reprint, read.error);
    }
    if (const std::optional<QString> total = totalBelowLastMessage(job.numberFormat, job.lastNumber))
        return refusal(JobRefusal::Kind::TotalBelowLast, *total);
    return std::nullopt;
}

}  // namespace

namespace {

// Measures the elements as the renderer does, each text for every carton of
// the run (each distinct text once).
class EdgeMeasure {
public:
    explicit EdgeMeasure(const PrintJobRecord& job)
        : job_(job), edge_(labelEdge(job, measuringArea(job))), style_(measuringStyle(job)) {}

    // Element `e` (not a number) past the edge: for which carton (0: the
    // same for every carton) and with what text.
    std::optional<ElementPastEdge> past(std::size_t e) {
        const int index = static_cast<int>(e);
        const ElementKind kind = elementKind(job_.elements[e]);
        if (kind == ElementKind::Number) return std::nullopt;  // numberPastLabelEdge measures the widest at once
        if (kind != ElementKind::Text) {
            // The same box for every carton.
            if (!inside(elementBox(style_, e, lk::CartonContext{}))) return ElementPastEdge{index, 0, QString()};
            return std::nullopt;
        }
        if (cartons_.empty()) cartons_ = LabelRun(job_).cartons();
        const TextElementStyle& text = std::get<TextElementStyle>(style_.elements[e]);
        // Many cartons share a text (every carton of a row, when the template
        // names no carton field): each text is measured once.
        QHash<QString, bool> fits;
        for (int carton : cartons_) {
            const lk::CartonContext context = cartonContext(style_, carton);
            const QString filled = text.text.expand(context);
            auto known = fits.constFind(filled);
            if (known == fits.constEnd()) known = fits.insert(filled, inside(elementBox(style_, e, context)));
            if (!known.value()) return ElementPastEdge{index, carton, filled};
        }
        return std::nullopt;
    }

private:
    bool inside(const QRectF& box) const {
        // A hair's tolerance for fractions that a mark file rounds.
        constexpr double kSlack = 1e-6;
        return box.left() >= edge_.left() - kSlack && box.top() >= edge_.top() - kSlack &&
               box.right() <= edge_.right() + kSlack && box.bottom() <= edge_.bottom() + kSlack;
    }
    const PrintJobRecord& job_;
    const QRectF edge_;
    const LabelStyle style_;
    std::vector<int> cartons_;
};

}  // namespace

std::optional<ElementPastEdge> elementPastLabelEdge(const PrintJobRecord& job) {
    EdgeMeasure measure(job);
    for (std::size_t e = 0; e < job.elements.size(); ++e)
        if (std::optional<ElementPastEdge> past = measure.past(e)) return past;
    return std::nullopt;
}

std::optional<ElementPastEdge> elementPastLabelEdge(const PrintJobRecord& job, std::size_t element) {
    if (element >= job.elements.size()) return std::nullopt;
    return EdgeMeasure(job).past(element);
}

std::optional<JobRefusal> jobRefusal(const PrintJobRecord& job, bool encodeEveryCarton) {
    // A blank label with nothing on it would print white paper.
    if (job.blankLabel && job.elements.empty())
        return refusal(JobRefusal::Kind::Nothing, QStringLiteral("无可打印的内容"));
    if (std::optional<JobRefusal> r = limitsRefusal(job)) return r;
    if (std::optional<JobRefusal> r = runRefusal(job)) return r;

    // A number cut at the label's edge would print as a wrong carton number.
    for (std::size_t e = 0; e < job.elements.size(); ++e)
        if (const NumberElement* number = std::get_if<NumberElement>(&job.elements[e]))
            if (const std::optional<int> cut = numberPastLabelEdge(job, *number, measuringArea(job)))
                return refusal(JobRefusal::Kind::NumberPastEdge, numberPastLabelEdgeMessage(job, *cut), static_cast<int>(e),
                               *cut);

    // A template that does not parse, or a field the job cannot fill, would
    // print wrong or empty.
    const lk::AvailableFields fields = jobFields(job);
    for (std::size_t e = 0; e < job.elements.size(); ++e) {
        const TextElement* text = std::get_if<TextElement>(&job.elements[e]);
        if (!text) continue;
        lk::FieldTemplate tmpl(text->text);
        const QString error = tmpl.isValid() ? tmpl.bind(fields) : tmpl.error();
        if (!error.isEmpty())
            return refusal(JobRefusal::Kind::Template, elementName(job.elements, e) + QStringLiteral("：") + error,
                           static_cast<int>(e));
    }
    if (const std::optional<BarcodeRefusal> refused = barcodeRefusal(job, encodeEveryCarton))
        return refusal(JobRefusal::Kind::Barcode, barcodeRefusalMessage(job, *refused), refused->element, refused->carton);

    // An element cut at the label's edge would print cut.
    if (const std::optional<ElementPastEdge> past = elementPastLabelEdge(job)) {
        QString message = elementName(job.elements, static_cast<std::size_t>(past->element));
        if (past->carton > 0) message += QStringLiteral("在箱号 ") + QString::number(past->carton) + QLatin1Char(' ');
        return refusal(JobRefusal::Kind::ElementPastEdge, message + QStringLiteral("会超出标签边缘"), past->element,
                       past->carton);
    }
    // What the job's output cannot carry (a label printer: a colour, several labels a sheet).
    if (const auto printerRefusal = jobFormat(job).refusal) return printerRefusal(job);
    return std::nullopt;
}

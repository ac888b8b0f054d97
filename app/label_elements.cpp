// The label's elements in the window: the mark's one list, the selected
// element, adding, deleting and reordering, their boxes for hit-testing, the
// label's place in the preview, the packing list, and the job the window's
// settings make.

#include "barcode_dlg.h"
#include "busy_notice.h"
#include "column_fields.h"
#include "column_names.h"
#include "decimal_text.h"
#include "element_placement.h"
#include "import_workers.h"
#include "job_assembly.h"
#include "label_content_dlg.h"
#include "label_render.h"
#include "label_run.h"
#include "larkspan_dlg.h"
#include "number_font.h"
#include "preview_area.h"
#include "settings.h"
#include "untrusted_text.h"
#include "user_dialogs.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QLineF>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// A new text's cell height in label units.
constexpr int kNewTextSize = 30;
// A new number's: the size list's default.
constexpr int kNewNumberSize = 50;

int sizeOf(const TextElement& t) { return static_cast<int>(std::lround(t.heightRatio * kPreviewHeight)); }

// The box of a barcode, frame or picture in label units, its corner and
// sides rounded to whole units.
lk::Rect boxIn(QSize label, double x, double y, double w, double h) {
    const int left = static_cast<int>(std::lround(x * label.width()));
    const int top = static_cast<int>(std::lround(y * label.height()));
    return {left, top, left + static_cast<int>(std::lround(w * label.width())),
            top + static_cast<int>(std::lround(h * label.height()))};
}

// Whole units covering a box.
lk::Rect covering(const QRectF& box) {
    return {static_cast<int>(std::floor(box.left())), static_cast<int>(std::floor(box.top())),
            static_cast<int>(std::ceil(box.right())), static_cast<int>(std::ceil(box.bottom()))};
}

// How near (label units) a click must be to a thin line to take it.
constexpr double kLineReach = 4;

double distanceToSegment(QPointF p, const QLineF& l) {
    const QPointF d = l.p2() - l.p1();
    const double length2 = d.x() * d.x() + d.y() * d.y();
    double t = length2 > 0 ? ((p.x() - l.x1()) * d.x() + (p.y() - l.y1()) * d.y()) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return QLineF(p, l.p1() + d * t).length();
}

}  // namespace

void CLarkspanDlg::OnBnClickedLabelContent() {
    if (!isControlEnabled(ctl::kLabelContent) || m_work.busy()) return;
    // One dialog beside the window; a second click brings it to the front.
    if (!m_contentDlg) {
        auto* content = new CLabelContentDlg(*this);
        content->create();
        PlaceBeside(*content);
    }
    m_contentDlg->show();
    m_contentDlg->raise();
    m_contentDlg->activateWindow();
}

void CLarkspanDlg::PlaceBeside(QWidget& dialog) {
    const QRect frame = frameGeometry();
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
    const int gap = 8;
    const int width = dialog.frameGeometry().width();
    const int previewRight = mapToGlobal(QPoint(m_previewWidth, 0)).x();
    std::optional<int> x;
    if (frame.right() + 1 + gap + width <= screenArea.right() + 1) x = frame.right() + 1 + gap;
    else if (frame.left() - gap - width >= screenArea.left()) x = frame.left() - gap - width;
    else if (screenArea.right() + 1 - width >= previewRight + gap) x = screenArea.right() + 1 - width;
    if (!screenArea.isEmpty() && x) dialog.move(*x, frame.top());
}

int CLarkspanDlg::NumberIndex() const {
    for (int i = 0; i < ElementCount(); ++i)
        if (std::holds_alternative<NumberElement>(Element(i))) return i;
    return -1;
}

int CLarkspanDlg::LookElement() const {
    if (ElementAs<NumberElement>(m_selectedElement) || ElementAs<TextElement>(m_selectedElement))
        return m_selectedElement;
    return NumberIndex();
}

void CLarkspanDlg::TakeNumberLook() {
    NumberElement* n = ElementAs<NumberElement>(LookElement());
    if (!n) return;
    if (m_comboFont && m_comboFont->currentIndex() >= 0) n->fontFace = m_comboFont->currentText();
    if (m_comboSize && m_comboSize->currentIndex() >= 0) n->size = decimalToInt(m_comboSize->currentText());
}

void CLarkspanDlg::SelectElement(int index) {
    if (!IsElement(index)) index = -1;
    TakeNumberLook();
    m_selectedElement = index;
    ShowSelectedLook();
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    const QRect client = clientRect();
    invalidate(QRect(client.width() - 200, 110, 40, 25), true);
    MarkChanged(false);
}

void CLarkspanDlg::MarkChanged(bool listChanged) {
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    if (!m_contentDlg) return;
    if (listChanged) m_contentDlg->ShowElements();
    else m_contentDlg->ShowSelection();
}

void CLarkspanDlg::ShowSelectedLook() {
    const int look = LookElement();
    QString face;
    int size = 0;
    int direction = 0;
    if (const NumberElement* n = ElementAs<NumberElement>(look)) {
        face = n->fontFace;
        size = n->size;
        direction = n->textDirection;
    } else if (const TextElement* t = ElementAs<TextElement>(look)) {
        face = t->fontFace;
        size = sizeOf(*t);
        direction = t->textDirection;
    } else {
        return;  // no number and no text: the controls stay as they are
    }
    if (m_comboFont) {
        const int i = m_comboFont->findText(face);
        if (i >= 0) setListSelection(ctl::kFontFace, i);
    }
    if (m_comboSize) {
        const int i = m_comboSize->findText(intToDecimal(size));
        if (i >= 0) setListSelection(ctl::kFontSize, i);
    }
    if (QComboBox* d = comboBox(ctl::kDirection)) {
        const int i = d->findText(direction == 1 ? kDirectionTurned : kDirectionUpright);
        if (i >= 0) setListSelection(ctl::kDirection, i);
    }
}

lk::ColorRef CLarkspanDlg::SelectedColor() const {
    for (int index : {m_selectedElement, NumberIndex()}) {
        if (!IsElement(index)) continue;
        const LabelElement& e = Element(index);
        if (const NumberElement* n = std::get_if<NumberElement>(&e)) return n->fontColor;
        if (const TextElement* t = std::get_if<TextElement>(&e)) return t->fontColor;
        if (const LineElement* l = std::get_if<LineElement>(&e)) return l->color;
        if (const BoxElement* b = std::get_if<BoxElement>(&e)) return b->color;
        if (const EllipseElement* o = std::get_if<EllipseElement>(&e)) return o->color;
    }
    return 0;
}

int CLarkspanDlg::AppendElement(LabelElement element) {
    const std::vector<lk::Rect> before = ElementRects();
    std::optional<QPoint> last;
    if (!before.empty()) last = QPoint(before.back().left, before.back().top);
    m_mark.elements.push_back(std::move(element));
    const int index = ElementCount() - 1;
    // Measured where it stands, then put where it covers nothing.
    const lk::Rect box = ElementRect(index);
    const PlacementRects around = PlacementAround(before);
    const QPoint at = freePlace(around.taken, QSize(box.width(), box.height()), LabelArea(), last, around.barcodes);
    MoveElementTo(index, at.x(), at.y());
    SelectElement(index);
    MarkChanged(true);
    return index;
}

std::optional<ElementPastEdge> CLarkspanDlg::SelectedTextPastEdge() const {
    const int index = m_selectedElement;
    if (!HasLabel() || !ElementAs<TextElement>(index)) return std::nullopt;
    const Mark mark = DocumentState();
    if (m_edgeCheck && m_edgeCheck->element == index && m_edgeCheck->list == m_packingList.get() &&
        m_edgeCheck->designSerial == m_designSerial && m_edgeCheck->mark == mark)
        return m_edgeCheck->past;
    const PrintJobRecord job = LabelJob();
    std::optional<ElementPastEdge> past;
    if (static_cast<std::size_t>(index) < job.elements.size())
        past = elementPastLabelEdge(job, static_cast<std::size_t>(index));
    m_edgeCheck = EdgeCheck{index, mark, m_packingList.get(), m_designSerial, past};
    return past;
}

QPointF CLarkspanDlg::FreePlace(QSizeF size) const {
    const std::vector<lk::Rect> rects = ElementRects();
    const PlacementRects around = PlacementAround(rects);
    std::optional<QPoint> last;
    if (!rects.empty()) last = QPoint(rects.back().left, rects.back().top);
    return freePlace(around.taken, size.toSize(), LabelArea(), last, around.barcodes);
}

CLarkspanDlg::PlacementRects CLarkspanDlg::PlacementAround(const std::vector<lk::Rect>& rects) const {
    // `rects` are the first elements' boxes, in order.
    PlacementRects out;
    const QSize label = LabelArea();
    for (std::size_t i = 0; i < rects.size() && i < m_mark.elements.size(); ++i) {
        const QRect r = rects[i].toQRect();
        const LabelElement& e = m_mark.elements[i];
        if (std::holds_alternative<BarcodeElement>(e)) out.barcodes.push_back(r);
        // A frame around the label takes its outline (in label units of
        // the paper's millimetres, near enough for placing), not its inside.
        const BoxElement* frame = std::get_if<BoxElement>(&e);
        if (frame && !frame->diamond && !frame->fill && enclosesLabel(r, label)) {
            const double unitsPerMm = label.height() / (m_mark.paper ? m_mark.paper->mm.height() : 150.0);
            for (const QRect& side : frameSides(r, static_cast<int>(std::ceil(frame->lineMm * unitsPerMm))))
                out.taken.push_back(side);
            continue;
        }
        out.taken.push_back(r);
    }
    return out;
}

int CLarkspanDlg::AddTextElement() {
    TakeNumberLook();
    TextElement t;
    t.text = QStringLiteral("文字");
    t.heightRatio = static_cast<double>(kNewTextSize) / kPreviewHeight;
    // In the look of the number, where there is one.
    const int look = LookElement();
    if (const NumberElement* n = ElementAs<NumberElement>(look)) {
        t.fontFace = n->fontFace;
        t.fontColor = n->fontColor;
    } else if (const TextElement* other = ElementAs<TextElement>(look)) {
        t.fontFace = other->fontFace;
        t.fontColor = other->fontColor;
    } else {
        t.fontFace = controlText(ctl::kFontFace);
    }
    return AppendElement(t);
}

int CLarkspanDlg::AddNumberElement() {
    TakeNumberLook();
    NumberElement n;
    n.size = kNewNumberSize;
    n.fontFace = controlText(ctl::kFontFace);
    return AppendElement(n);
}

int CLarkspanDlg::AddBarcodeElement(const BarcodeElement& barcode) {
    m_mark.elements.emplace_back(barcode);
    const int index = ElementCount() - 1;
    SetBarcodeElement(index, barcode);
    SelectElement(index);
    MarkChanged(true);
    return index;
}

int CLarkspanDlg::AddDrawnElement(ElementKind kind, bool diamond) {
    // Each in a size that shows what it is: a rule two fifths of the
    // label's width, a box as wide and half as tall, an ellipse or a diamond
    // a little smaller.
    const QSizeF mm = LabelArea();
    const double aspect = mm.width() / mm.height();
    switch (kind) {
        case ElementKind::Line: {
            LineElement l;
            l.x2 = 0.4;
            return AppendElement(l);
        }
        case ElementKind::Box: {
            BoxElement b;
            b.diamond = diamond;
            b.widthRatio = diamond ? 0.3 : 0.4;
            b.heightRatio = b.widthRatio * aspect * (diamond ? 1.0 : 0.5);
            return AppendElement(b);
        }
        case ElementKind::Ellipse: {
            EllipseElement o;
            o.widthRatio = 0.3;
            o.heightRatio = 0.3 * aspect * 0.6;
            return AppendElement(o);
        }
        default:
            return -1;
    }
}

int CLarkspanDlg::AddPictureElement(const LabelPicture& picture) {
    // A third of the label's width at its own proportions, at most half its height.
    const QSize label = LabelArea();
    const QSizeF own = QSizeF(picture.image().size());
    const QSizeF size = own.scaled(QSizeF(label.width() / 3.0, label.height() / 2.0), Qt::KeepAspectRatio);
    PictureElement p;
    p.picture = picture;
    p.widthRatio = size.width() / label.width();
    p.heightRatio = size.height() / label.height();
    return AppendElement(p);
}

void CLarkspanDlg::SetTextTemplate(int index, const QString& text) {
    TextElement* t = ElementAs<TextElement>(index);
    if (!t) return;
    t->text = text;
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::SetBarcodeElement(int index, const BarcodeElement& barcode) {
    BarcodeElement* b = ElementAs<BarcodeElement>(index);
    if (!b) return;
    *b = barcode;
    // A ledger SSCC belongs to an order: one is proposed, for the clerk to see.
    if (barcode.sscc && barcode.sscc->serial == lk::SsccSerial::Ledger && m_mark.order.isEmpty())
        m_mark.order = ProposedOrder();
    const lk::Rect box = ElementRect(index);
    MoveElementTo(index, box.left, box.top);
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::SetMarkOrder(const QString& order) {
    if (m_mark.order == order) return;
    m_mark.order = order;
    UpdatePrintStatus();
}

QString CLarkspanDlg::ProposedOrder() const {
    if (!m_packingList) return QStringLiteral("{PO}");
    const QStringList columns = templateColumns(m_packingList.get());
    const qsizetype at = lk::usualColumn(QStringLiteral("PO"), columns);
    return at < 0 ? QString() : QLatin1Char('{') + columns[at] + QLatin1Char('}');
}

void CLarkspanDlg::ElementChanged(int index) {
    if (!IsElement(index)) return;
    if (index == m_selectedElement) ShowSelectedLook();
    const QRect client = clientRect();
    invalidate(QRect(client.width() - 200, 110, 40, 25), true);
    MarkChanged(true);
}

void CLarkspanDlg::DeleteElement(int index) {
    if (!IsElement(index)) return;
    // A drag holds its element by its place in the list: it ends here.
    if (m_dragging) OnLButtonUp(0, QPoint());
    m_mark.elements.erase(m_mark.elements.begin() + index);
    // The element that took its place, or the one before it.
    SelectElement(std::min(index, ElementCount() - 1));
    MarkChanged(true);
}

void CLarkspanDlg::MoveElementInOrder(int index, int step) {
    const int to = index + step;
    if (!IsElement(index) || !IsElement(to)) return;
    if (m_dragging) OnLButtonUp(0, QPoint());
    std::swap(m_mark.elements[static_cast<std::size_t>(index)], m_mark.elements[static_cast<std::size_t>(to)]);
    if (m_selectedElement == index) m_selectedElement = to;
    else if (m_selectedElement == to) m_selectedElement = index;
    MarkChanged(true);
}

QStringList CLarkspanDlg::ElementNames() const {
    QStringList names;
    for (const LabelElement& e : m_mark.elements) {
        std::visit(
            [&](const auto& element) {
                using T = std::decay_t<decltype(element)>;
                if constexpr (std::is_same_v<T, TextElement>) {
                    QString text = element.text;
                    text.replace(QLatin1Char('\n'), QStringLiteral(" ↵ "));
                    names << QStringLiteral("文字：") + text;
                } else if constexpr (std::is_same_v<T, BarcodeElement>) {
                    // Joined, never QString::arg: a template's own "%1" stays as it is.
                    names << QStringLiteral("条码（") + barcodeKindName(element.symbology) + QStringLiteral("）：") +
                                 element.data;
                } else if constexpr (std::is_same_v<T, BoxElement>) {
                    names << (element.diamond ? QStringLiteral("菱形") : QStringLiteral("方框"));
                } else {
                    names << elementKindName(elementKind(e));
                }
            },
            e);
    }
    return names;
}

bool CLarkspanDlg::ReadPackingListThen(const QString& path, std::function<void(const PackingListOutcome&)> then,
                                       const QString& cartonColumn, bool fallBack) {
    const CartonColumnChoice column{cartonColumn, fallBack};
    if (!isSpreadsheetListFile(path)) {
        then(ReadPackingListFile(path, column));
        return true;
    }
    // LibreOffice takes seconds, a minute at the most: the window goes on
    // under the busy notice, and nothing else that changes the labels starts.
    if (!m_work.start(WorkOwner::Work::PackingList)) {
        lk::showMessage(this, QStringLiteral("正在导入设计文件，装箱单没有读入：请稍后再选择"));
        return false;
    }
    m_packingListDone = std::move(then);
    StartBusyNotice(*this);
    if (m_contentDlg) m_contentDlg->ShowReadingList();
    lk::startWorker([path, column] { PackingListWorker(path, column); });
    return true;
}

PackingListOutcome CLarkspanDlg::WithCartonColumnChosen(const PackingListOutcome& outcome) {
    if (outcome.list || !outcome.table || outcome.headerCells.isEmpty()) return outcome;
    const std::optional<int> chosen =
        lk::userDialogs().chooseItem(this, QStringLiteral("哪一列是箱号？"), outcome.headerCells);
    if (!chosen || *chosen < 0 || *chosen >= outcome.headerCells.size()) return outcome;
    lk::PackingListResult read = lk::PackingList::fromTable(*outcome.table, outcome.headerCells[*chosen]);
    PackingListOutcome out;
    out.path = outcome.path;
    if (!read.ok()) {
        out.error = QStringLiteral("装箱单“") + lk::shownText(outcome.path) + QStringLiteral("”：") + read.error;
        return out;
    }
    out.list = std::make_shared<const lk::PackingList>(std::move(read.list));
    return out;
}

long CLarkspanDlg::OnPackingListDone(const lk::WindowMessage& m) {
    StopBusyNotice(*this);
    // The work is over before its outcome is used: a mark opened with the
    // list may import its design next.
    m_work.finish(WorkOwner::Work::PackingList);
    const std::function<void(const PackingListOutcome&)> then = std::move(m_packingListDone);
    m_packingListDone = nullptr;
    const auto* outcome = std::any_cast<PackingListOutcome>(&m.payload);
    if (then && outcome) then(*outcome);
    if (m_contentDlg) m_contentDlg->ShowElements();
    return 0;
}

QString CLarkspanDlg::LoadPackingList(const QString& path) {
    const auto apply = [this](const PackingListOutcome& read) {
        const PackingListOutcome o = WithCartonColumnChosen(read);
        // A refusal can be long (the header that was read): a message box
        // shows it whole, and the list before stays.
        if (!o.list) {
            lk::showMessage(this, o.error);
            return o.error;
        }
        // A chosen list is printed whole: the range it replaces belonged to
        // another run (or was the start value), never to these cartons.
        m_packingList = o.list;
        m_packingListPath = o.path;
        m_mark.cartonColumn = o.list->namedCartonColumn();
        FillRangeLists(o.list->smallestCarton(), o.list->largestCarton());
        m_numberText = FirstNumberText();
        invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
        return QString();
    };
    // The column the clerk chose for the list before, where this one has it
    // too (the next order of the same buyer).
    const CartonColumnChoice column{m_mark.cartonColumn, true};
    if (!isSpreadsheetListFile(path)) return apply(ReadPackingListFile(path, column));
    ReadPackingListThen(path, [apply](const PackingListOutcome& o) { apply(o); }, column.name, column.fallBack);
    return QString();
}

void CLarkspanDlg::ClearPackingList() {
    if (!m_packingList) return;
    const int first = decimalToInt(controlText(ctl::kRangeFrom));
    const int last = decimalToInt(controlText(ctl::kRangeTo));
    m_packingList.reset();
    m_packingListPath.clear();
    m_mark.cartonColumn.clear();
    FillRangeLists(first, last);
    m_numberText = FirstNumberText();
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

QString CLarkspanDlg::PackingListStatus() const {
    return m_packingList ? m_packingList->summary() : QStringLiteral("未选择装箱单");
}

void CLarkspanDlg::FillRangeLists(int first, int last) {
    std::vector<int> numbers;
    if (m_packingList) {
        const std::vector<int> cartons = m_packingList->cartons();
        const std::set<int> sorted(cartons.begin(), cartons.end());
        numbers.assign(sorted.begin(), sorted.end());
    } else {
        for (int n = 1; n <= 1000; ++n) numbers.push_back(n);
    }
    clearList(ctl::kRangeFrom);
    clearList(ctl::kRangeTo);
    for (int n : numbers) {
        const QString text = intToDecimal(n);
        addListEntry(ctl::kRangeFrom, text);
        addListEntry(ctl::kRangeTo, text);
    }
    // The first entry at or above `first`, the last at or below `last`; a
    // range the lists do not hold becomes the whole list.
    const auto from = std::lower_bound(numbers.begin(), numbers.end(), first);
    const auto to = std::upper_bound(numbers.begin(), numbers.end(), last);
    int fromIndex = static_cast<int>(from - numbers.begin());
    int toIndex = static_cast<int>(to - numbers.begin()) - 1;
    if (fromIndex >= static_cast<int>(numbers.size()) || toIndex < fromIndex) {
        fromIndex = 0;
        toIndex = static_cast<int>(numbers.size()) - 1;
    }
    setListSelection(ctl::kRangeFrom, fromIndex);
    setListSelection(ctl::kRangeTo, toIndex);
    UpdatePrintStatus();
}

int CLarkspanDlg::NumberTotal() const {
    return m_packingList ? m_packingList->largestCarton() : decimalToInt(controlText(ctl::kRangeTo));
}

Mark CLarkspanDlg::CurrentMark() const {
    Mark m = m_mark;
    // While the controls show the number's look, its face and direction are
    // what they show (a size is taken by the next paint).
    const int look = LookElement();
    if (NumberElement* n = look >= 0 ? std::get_if<NumberElement>(&m.elements[static_cast<std::size_t>(look)]) : nullptr) {
        if (m_comboFont && m_comboFont->currentIndex() >= 0) n->fontFace = m_comboFont->currentText();
        n->textDirection = controlText(ctl::kDirection) == kDirectionTurned ? 1 : 0;
    }
    m.perSheet = LabelsPerSheet();
    m.from = decimalToInt(controlText(ctl::kRangeFrom));
    m.to = decimalToInt(controlText(ctl::kRangeTo));
    m.cartonsGiven = true;
    m.dataFile = m_packingListPath.isEmpty() ? QString() : QFileInfo(m_packingListPath).absoluteFilePath();
    if (m.dataFile.isEmpty()) m.cartonColumn.clear();
    m.reprint.clear();
    return m;
}

PrintJobRecord CLarkspanDlg::LabelJob() const { return LabelJob(m_reprintText); }

PrintJobRecord CLarkspanDlg::LabelJob(const QString& reprintText) const {
    JobChoices choices;
    choices.packingList = m_packingList;
    // A list that is refused prints nothing; the print command says why.
    choices.reprintText = reprintText;
    PrintJobRecord job = assembleJob(CurrentMark(), choices);
    // The label is the page picture, or a blank label once one is chosen;
    // with neither, 打印 has nothing to print.
    job.blankLabel = m_blankLabel;
    return job;
}

PrintJobRecord CLarkspanDlg::PreviewJob() const {
    PrintJobRecord job = LabelJob();
    job.unfilledFieldsNamed = true;
    return job;
}

int CLarkspanDlg::LabelsPerSheet() const {
    if (isChecked(ctl::kOnePerSheet)) return 1;
    if (isChecked(ctl::kTwoPerSheet)) return 2;
    return m_mark.perSheet;
}

void CLarkspanDlg::SetLabelsPerSheet(int labelsPerSheet) {
    m_mark.perSheet = labelsPerSheet;
    if (labelsPerSheet == 1 || labelsPerSheet == 2) {
        setChecked(labelsPerSheet == 1 ? ctl::kOnePerSheet : ctl::kTwoPerSheet, true);
        return;
    }
    // The radio buttons exclude each other: both go off only while their
    // group lets them.
    QButtonGroup* group = button(ctl::kOnePerSheet) ? button(ctl::kOnePerSheet)->group() : nullptr;
    if (group) group->setExclusive(false);
    setChecked(ctl::kOnePerSheet, false);
    setChecked(ctl::kTwoPerSheet, false);
    if (group) group->setExclusive(true);
}

lk::CartonListResult CLarkspanDlg::ReprintList(const PrintJobRecord& job) const {
    return readReprintList(m_reprintText, job);
}

int CLarkspanDlg::ShownCarton() const {
    return InPreviewMode() ? m_previewNumber : decimalToInt(controlText(ctl::kRangeFrom));
}

QSize CLarkspanDlg::LabelArea() const {
    PrintJobRecord shape;
    shape.blankLabel = m_blankLabel;
    shape.paper = m_mark.paper;
    return measuringArea(shape);
}

QRectF CLarkspanDlg::LabelInPreview() const {
    const QSize label = LabelArea();
    const double scale = std::min({1.0, static_cast<double>(m_previewWidth) / label.width(),
                                   static_cast<double>(m_previewHeight) / label.height()});
    const int w = static_cast<int>(std::lround(label.width() * scale));
    const int h = static_cast<int>(std::lround(label.height() * scale));
    // Centred on whole pixels, so that the label's edges are sharp.
    return QRectF((m_previewWidth - w) / 2, (m_previewHeight - h) / 2, label.width() * scale, label.height() * scale);
}

QTransform CLarkspanDlg::LabelToPreview() const {
    const QRectF at = LabelInPreview();
    const double scale = at.height() / LabelArea().height();
    return QTransform(scale, 0, 0, scale, at.left(), at.top());
}

QPoint CLarkspanDlg::PreviewToLabel(QPoint point) const {
    const QRectF at = LabelInPreview();
    const double scale = at.height() / LabelArea().height();
    if (scale == 1.0) return point - at.topLeft().toPoint();
    return QPoint(static_cast<int>(std::floor((point.x() - at.left()) / scale)),
                  static_cast<int>(std::floor((point.y() - at.top()) / scale)));
}

namespace {

// Boxes of elements in label units for the carton shown. Texts and lines are
// measured as the edge check measures them, with the job assembled once, at
// the first that needs it.
class ElementMeasure {
public:
    explicit ElementMeasure(const CLarkspanDlg& window) : w_(window), label_(window.LabelArea()) {}

    lk::Rect operator()(std::size_t i) {
        lk::Rect out;
        std::visit(
            [&](const auto& e) {
                using T = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<T, NumberElement>) {
                    out = w_.NumberBox(e);
                } else if constexpr (std::is_same_v<T, TextElement>) {
                    const QRectF box = measured(i);
                    const lk::Rect at = boxIn(label_, e.xRatio, e.yRatio, 0, 0);
                    out = {at.left, at.top, at.left + static_cast<int>(std::ceil(box.width())),
                           at.top + static_cast<int>(std::ceil(box.height()))};
                } else if constexpr (std::is_same_v<T, LineElement>) {
                    out = covering(measured(i));
                } else {
                    out = boxIn(label_, e.xRatio, e.yRatio, e.widthRatio, e.heightRatio);
                }
            },
            w_.m_mark.elements[i]);
        return out;
    }

private:
    QRectF measured(std::size_t i) {
        if (!style_) {
            style_ = measuringStyle(w_.PreviewJob());
            carton_ = cartonContext(*style_, w_.ShownCarton());
        }
        return elementBox(*style_, i, *carton_);
    }

    const CLarkspanDlg& w_;
    const QSize label_;
    std::optional<LabelStyle> style_;
    std::optional<lk::CartonContext> carton_;
};

}  // namespace

std::vector<lk::Rect> CLarkspanDlg::ElementRects() const {
    std::vector<lk::Rect> rects;
    rects.reserve(m_mark.elements.size());
    ElementMeasure measure(*this);
    for (std::size_t i = 0; i < m_mark.elements.size(); ++i) rects.push_back(measure(i));
    return rects;
}

lk::Rect CLarkspanDlg::ElementRect(int index) const {
    if (!IsElement(index)) return {};
    // A text being resized stands in the box its stretched picture fills.
    if (index == m_drag.element && m_drag.stretched) return *m_drag.stretched;
    if (index == NumberIndex()) return NumberRect();
    return ElementMeasure(*this)(static_cast<std::size_t>(index));
}

int CLarkspanDlg::ElementAt(QPoint point) const {
    const QPoint at = PreviewToLabel(point);
    const std::vector<lk::Rect> rects = ElementRects();
    std::optional<LabelStyle> style;
    for (int i = ElementCount() - 1; i >= 0; --i) {
        if (!rects[static_cast<std::size_t>(i)].contains(at.x(), at.y())) continue;
        // A line is taken on its stroke or near it, not anywhere in its box.
        if (ElementAs<LineElement>(i)) {
            if (!style) style = measuringStyle(PreviewJob());
            const auto& line = std::get<LineElementStyle>(style->elements[static_cast<std::size_t>(i)]);
            if (distanceToSegment(QPointF(at) + QPointF(0.5, 0.5), line.line) > std::max(kLineReach, line.width / 2))
                continue;
        }
        return i;
    }
    return -1;
}

lk::Rect CLarkspanDlg::MoveElementTo(int index, int left, int top) {
    if (!IsElement(index)) return {};
    return PlaceElementBox(index, ElementRect(index), left, top);
}

lk::Rect CLarkspanDlg::PlaceElementBox(int index, const lk::Rect& box, int left, int top) {
    const QSize label = LabelArea();
    const double w = label.width(), h = label.height();
    const lk::Rect r = ClampedToPreview(left, top, box.width(), box.height());
    std::visit(
        [&](auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, LineElement>) {
                // Both ends by the box's move.
                const double dx = (r.left - box.left) / w, dy = (r.top - box.top) / h;
                e.x1 += dx;
                e.x2 += dx;
                e.y1 += dy;
                e.y2 += dy;
            } else {
                e.xRatio = r.left / w;
                e.yRatio = r.top / h;
            }
        },
        Element(index));
    return r;
}

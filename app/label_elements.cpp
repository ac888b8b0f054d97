// The label's elements in the window: the carton number (element 0), the
// text elements after it and the barcode elements after those, the selected
// one, the packing list, and the job the window's settings make.

#include "barcode_dlg.h"
#include "busy_notice.h"
#include "decimal_text.h"
#include "import_workers.h"
#include "job_assembly.h"
#include "label_content_dlg.h"
#include "label_render.h"
#include "label_run.h"
#include "larkspan_dlg.h"
#include "preview_area.h"
#include "settings.h"
#include "user_dialogs.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// A new text's cell height in preview pixels, and its place.
constexpr int kNewTextSize = 30;

int sizeOf(const TextElement& t) { return static_cast<int>(std::lround(t.heightRatio * kPreviewHeight)); }

}  // namespace

void CLarkspanDlg::OnBnClickedLabelContent() {
    if (!isControlEnabled(ctl::kLabelContent) || m_work.busy()) return;
    CLabelContentDlg content(*this);
    content.runModal();
}

TextElement* CLarkspanDlg::SelectedText() {
    if (m_selectedElement < 1 || m_selectedElement > static_cast<int>(m_texts.size())) return nullptr;
    return &m_texts[static_cast<std::size_t>(m_selectedElement - 1)];
}

const TextElement* CLarkspanDlg::SelectedText() const { return const_cast<CLarkspanDlg*>(this)->SelectedText(); }

bool CLarkspanDlg::IsBarcodeElement(int index) const {
    return index >= FirstBarcodeElement() && index < FirstBarcodeElement() + static_cast<int>(m_barcodes.size());
}

BarcodeElement& CLarkspanDlg::BarcodeAt(int index) {
    return m_barcodes[static_cast<std::size_t>(index - FirstBarcodeElement())];
}

const BarcodeElement& CLarkspanDlg::BarcodeAt(int index) const {
    return m_barcodes[static_cast<std::size_t>(index - FirstBarcodeElement())];
}

void CLarkspanDlg::TakeNumberLook() {
    if (SelectedText()) return;
    if (m_comboFont && m_comboFont->currentIndex() >= 0) g_fontFace = m_comboFont->currentText();
    if (m_comboSize && m_comboSize->currentIndex() >= 0) g_fontSize = decimalToInt(m_comboSize->currentText());
}

void CLarkspanDlg::SelectElement(int index) {
    if (index < 0 || index >= FirstBarcodeElement() + static_cast<int>(m_barcodes.size())) index = 0;
    TakeNumberLook();
    m_selectedElement = index;
    ShowSelectedLook();
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    const QRect client = clientRect();
    invalidate(QRect(client.width() - 200, 110, 40, 25), true);
}

void CLarkspanDlg::ShowSelectedLook() {
    QString face = g_fontFace;
    int size = g_fontSize;
    int direction = g_textDirection;
    if (const TextElement* t = SelectedText()) {
        face = t->fontFace;
        size = sizeOf(*t);
        direction = t->textDirection;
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
    if (const TextElement* t = SelectedText()) return t->fontColor;
    return g_fontColor;
}

int CLarkspanDlg::AddTextElement() {
    TakeNumberLook();
    TextElement t;
    t.text = QStringLiteral("文字");
    t.xRatio = 0.1;
    t.yRatio = 0.1;
    t.heightRatio = static_cast<double>(kNewTextSize) / kPreviewHeight;
    t.fontFace = g_fontFace;
    t.fontColor = g_fontColor;
    m_texts.push_back(t);
    const int index = static_cast<int>(m_texts.size());
    SelectElement(index);
    return index;
}

void CLarkspanDlg::SetTextTemplate(int index, const QString& text) {
    if (index < 1 || index > static_cast<int>(m_texts.size())) return;
    m_texts[static_cast<std::size_t>(index - 1)].text = text;
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::DeleteTextElement(int index) {
    if (index < 1 || index > static_cast<int>(m_texts.size())) return;
    m_texts.erase(m_texts.begin() + (index - 1));
    SelectElement(std::min(index, static_cast<int>(m_texts.size())));
}

int CLarkspanDlg::AddBarcodeElement(const BarcodeElement& barcode) {
    m_barcodes.push_back(barcode);
    const int index = FirstBarcodeElement() + static_cast<int>(m_barcodes.size()) - 1;
    SetBarcodeElement(index, barcode);
    SelectElement(index);
    return index;
}

void CLarkspanDlg::SetBarcodeElement(int index, const BarcodeElement& barcode) {
    if (!IsBarcodeElement(index)) return;
    BarcodeElement& b = BarcodeAt(index);
    b = barcode;
    const lk::Rect box = BarcodeElementRect(index);
    const lk::Rect r = ClampedToPreview(box.left, box.top, box.width(), box.height());
    b.xRatio = static_cast<double>(r.left) / m_previewWidth;
    b.yRatio = static_cast<double>(r.top) / m_previewHeight;
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
}

void CLarkspanDlg::DeleteElement(int index) {
    if (!IsBarcodeElement(index)) {
        DeleteTextElement(index);
        return;
    }
    m_barcodes.erase(m_barcodes.begin() + (index - FirstBarcodeElement()));
    SelectElement(std::min(index, FirstBarcodeElement() + static_cast<int>(m_barcodes.size()) - 1));
}

QStringList CLarkspanDlg::ElementNames() const {
    QStringList names{QStringLiteral("箱号")};
    for (const TextElement& t : m_texts) {
        QString text = t.text;
        text.replace(QLatin1Char('\n'), QStringLiteral(" ↵ "));
        names << QStringLiteral("文字：") + text;
    }
    for (const BarcodeElement& b : m_barcodes)
        names << QStringLiteral("条码（%1）：%2").arg(barcodeKindName(b.symbology), b.data);
    return names;
}

bool CLarkspanDlg::ReadPackingListThen(const QString& path, std::function<void(const PackingListOutcome&)> then) {
    if (!isSpreadsheetListFile(path)) {
        then(ReadPackingListFile(path));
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
    lk::startWorker([path] { PackingListWorker(path); });
    return true;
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
    const auto apply = [this](const PackingListOutcome& o) {
        // A refusal can be long (the header that was read): a message box
        // shows it whole, and the list before stays.
        if (!o.list) {
            lk::showMessage(this, o.error);
            return o.error;
        }
        const int first = decimalToInt(controlText(ctl::kRangeFrom));
        const int last = decimalToInt(controlText(ctl::kRangeTo));
        m_packingList = o.list;
        m_packingListPath = o.path;
        FillRangeLists(first, last);
        g_numberText = FirstNumberText();
        invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
        return QString();
    };
    if (!isSpreadsheetListFile(path)) return apply(ReadPackingListFile(path));
    ReadPackingListThen(path, [apply](const PackingListOutcome& o) { apply(o); });
    return QString();
}

void CLarkspanDlg::ClearPackingList() {
    if (!m_packingList) return;
    const int first = decimalToInt(controlText(ctl::kRangeFrom));
    const int last = decimalToInt(controlText(ctl::kRangeTo));
    m_packingList.reset();
    m_packingListPath.clear();
    FillRangeLists(first, last);
    g_numberText = FirstNumberText();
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
}

QString CLarkspanDlg::NumberFace() const {
    return SelectedText() ? g_fontFace : controlText(ctl::kFontFace);
}

int CLarkspanDlg::NumberDirection() const {
    if (SelectedText()) return g_textDirection;
    const QString direction = controlText(ctl::kDirection);
    return direction == kDirectionTurned ? 1 : 0;
}

int CLarkspanDlg::NumberTotal() const {
    return m_packingList ? m_packingList->largestCarton() : decimalToInt(controlText(ctl::kRangeTo));
}

Mark CLarkspanDlg::CurrentMark() const {
    Mark m;
    m.perSheet = LabelsPerSheet();
    m.cutLines = m_cutLines;
    m.keepProportions = m_keepProportions;
    m.designOnly = m_designOnly;
    m.designRect = m_designRect;
    m.offsetXmm = m_offsetXmm;
    m.offsetYmm = m_offsetYmm;
    m.startAt = m_startAt;
    m.printer = m_printer;
    m.from = decimalToInt(controlText(ctl::kRangeFrom));
    m.to = decimalToInt(controlText(ctl::kRangeTo));
    m.dataFile = m_packingListPath.isEmpty() ? QString() : QFileInfo(m_packingListPath).absoluteFilePath();
    m.numberFormat = m_numberFormat;
    // The number first, then the texts, then the barcodes, as they are drawn.
    NumberElement number;
    number.xRatio = static_cast<double>(m_numberRect.left) / m_previewWidth;
    number.yRatio = static_cast<double>(m_numberRect.top) / m_previewHeight;
    number.size = g_fontSize;
    number.fontFace = NumberFace();
    number.fontColor = g_fontColor;
    number.textDirection = NumberDirection();
    m.elements.emplace_back(number);
    for (const TextElement& t : m_texts) m.elements.emplace_back(t);
    for (const BarcodeElement& b : m_barcodes) m.elements.emplace_back(b);
    return m;
}

PrintJobRecord CLarkspanDlg::LabelJob() const {
    JobChoices choices;
    choices.packingList = m_packingList;
    // A list that is refused prints nothing; the print command says why.
    choices.reprintText = m_reprintText;
    PrintJobRecord job = assembleJob(CurrentMark(), choices);
    // The window's label is its page picture: without one, 打印 has nothing to print.
    job.blankLabel = false;
    return job;
}

int CLarkspanDlg::LabelsPerSheet() const {
    if (isChecked(ctl::kOnePerSheet)) return 1;
    if (isChecked(ctl::kTwoPerSheet)) return 2;
    return m_stockPerSheet;
}

void CLarkspanDlg::SetLabelsPerSheet(int labelsPerSheet) {
    m_stockPerSheet = labelsPerSheet;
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

lk::Rect CLarkspanDlg::TextElementRect(int index) const {
    const TextElement& t = m_texts[static_cast<std::size_t>(index - 1)];
    // Measured as the edge check measures it: the job's element `index`
    // (the number is element 0, the texts follow).
    const PrintJobRecord job = LabelJob();
    const LabelStyle style = measuringStyle(job);
    const QRectF box = elementBox(style, static_cast<std::size_t>(index), cartonContext(style, ShownCarton()));
    const int left = static_cast<int>(std::lround(t.xRatio * m_previewWidth));
    const int top = static_cast<int>(std::lround(t.yRatio * m_previewHeight));
    return {left, top, left + static_cast<int>(std::ceil(box.width())), top + static_cast<int>(std::ceil(box.height()))};
}

lk::Rect CLarkspanDlg::BarcodeElementRect(int index) const {
    const BarcodeElement& b = BarcodeAt(index);
    const int left = static_cast<int>(std::lround(b.xRatio * m_previewWidth));
    const int top = static_cast<int>(std::lround(b.yRatio * m_previewHeight));
    return {left, top, left + static_cast<int>(std::lround(b.widthRatio * m_previewWidth)),
            top + static_cast<int>(std::lround(b.heightRatio * m_previewHeight))};
}

lk::Rect CLarkspanDlg::ElementRect(int index) const {
    if (index == 0) return m_numberRect;
    return IsBarcodeElement(index) ? BarcodeElementRect(index) : TextElementRect(index);
}

int CLarkspanDlg::ElementAt(QPoint point) const {
    for (int i = FirstBarcodeElement() + static_cast<int>(m_barcodes.size()) - 1; i >= FirstBarcodeElement(); --i)
        if (BarcodeElementRect(i).contains(point.x(), point.y())) return i;
    for (int i = static_cast<int>(m_texts.size()); i >= 1; --i)
        if (TextElementRect(i).contains(point.x(), point.y())) return i;
    return m_numberRect.contains(point.x(), point.y()) ? 0 : -1;
}

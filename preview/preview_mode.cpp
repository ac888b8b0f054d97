// Preview mode: stepping the shown number through the range before printing.
// The mode has no flag of its own: the caption of the preview button says
// whether it is on. While it is on, everything that would change the printed
// labels is locked, so the numbers stepped through are the ones that print.

#include "decimal_text.h"
#include "larkspan_dlg.h"
#include "label_run.h"
#include "settings.h"

#include <algorithm>

namespace {

const QString kPreviewOff = QStringLiteral("预览");
const QString kPreviewOn = QStringLiteral("取消预览");

// Locked while preview mode is on.
constexpr int kLockedInPreview[] = {
    ctl::kImportFile, ctl::kFontColor, ctl::kPrint,     ctl::kFontFace,     ctl::kFontSize,      ctl::kRangeFrom,
    ctl::kRangeTo,    ctl::kDirection, ctl::kMoreSettings, ctl::kLabelContent, ctl::kSheetPreview,
};
// Usable only while preview mode is on.
constexpr int kStepButtons[] = {ctl::kNextPage, ctl::kPreviousPage};

// Where the shown carton stands in the run (the at-th of count), and
// whether the end is reached.
QString previewPositionText(long long at, long long count) {
    QString text = QStringLiteral("第 %1 / %2 个").arg(at).arg(count);
    if (at >= count) text += QStringLiteral("，已到最后一个");
    return text;
}

}  // namespace

void CLarkspanDlg::ShowPreviewPosition() {
    const int first = decimalToInt(controlText(ctl::kRangeFrom));
    const int last = decimalToInt(controlText(ctl::kRangeTo));
    // A range that runs backwards has no place to show.
    const bool shown = controlText(ctl::kPreview) == kPreviewOn && first <= last;
    if (shown) {
        long long at = static_cast<long long>(m_previewNumber) - first + 1;
        long long count = static_cast<long long>(last) - first + 1;
        if (m_packingList) {
            // The run is the list's cartons within the range, in the list's order.
            PrintJobRecord job = LabelJob();
            job.reprint.clear();  // preview mode steps through the range's cartons
            const std::vector<int> cartons = LabelRun(job).cartons();
            count = static_cast<long long>(cartons.size());
            at = std::find(cartons.begin(), cartons.end(), m_previewNumber) - cartons.begin() + 1;
        }
        setControlText(ctl::kPreviewPosition, previewPositionText(at, count));
    }
    if (QWidget* label = control(ctl::kPreviewPosition)) label->setVisible(shown);
}

void CLarkspanDlg::OnBnClickedPreview() {
    // Without a label there is nothing to preview: not even the caption changes.
    if (!HasLabel()) return;
    m_previewNumber = decimalToInt(controlText(ctl::kRangeFrom));

    const QString mode = controlText(ctl::kPreview);
    if (mode == kPreviewOff) {
        // The preview already shows the first number: no repaint.
        setControlText(ctl::kPreview, kPreviewOn);
        for (int id : kStepButtons) enableControl(id, true);
        for (int id : kLockedInPreview) enableControl(id, false);
    } else if (mode == kPreviewOn) {
        setControlText(ctl::kPreview, kPreviewOff);
        for (int id : kStepButtons) enableControl(id, false);
        for (int id : kLockedInPreview) enableControl(id, true);
        m_numberText = FirstNumberText();
        invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    }
    ShowPreviewPosition();
}

bool CLarkspanDlg::InPreviewMode() const { return controlText(ctl::kPreview) == kPreviewOn; }

namespace {

// The carton `step` places from `shown` in the packing list's run (its
// cartons within the range, in the list's order); `shown` itself at either end.
int steppedCarton(PrintJobRecord job, int shown, int step) {
    job.reprint.clear();  // preview mode steps through the range's cartons, not a reprint list
    const std::vector<int> cartons = LabelRun(job).cartons();
    const auto at = std::find(cartons.begin(), cartons.end(), shown);
    if (at == cartons.end()) return shown;
    const auto index = (at - cartons.begin()) + step;
    if (index < 0 || index >= static_cast<long>(cartons.size())) return shown;
    return cartons[static_cast<std::size_t>(index)];
}

}  // namespace

void CLarkspanDlg::OnBnClickedNextPage() {
    if (m_packingList) {
        m_previewNumber = steppedCarton(LabelJob(), m_previewNumber, 1);
        m_numberText = NumberTextFor(m_previewNumber);
        invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
        ShowPreviewPosition();
        return;
    }
    const int last = decimalToInt(controlText(ctl::kRangeTo));
    if (m_previewNumber < last) {
        ++m_previewNumber;
        m_numberText = NumberTextFor(m_previewNumber);
    }
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    ShowPreviewPosition();
}

void CLarkspanDlg::OnBnClickedPreviousPage() {
    if (m_packingList) {
        m_previewNumber = steppedCarton(LabelJob(), m_previewNumber, -1);
        m_numberText = NumberTextFor(m_previewNumber);
        invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
        ShowPreviewPosition();
        return;
    }
    const int first = decimalToInt(controlText(ctl::kRangeFrom));
    const int last = decimalToInt(controlText(ctl::kRangeTo));
    if (first < m_previewNumber && m_previewNumber <= last) {
        --m_previewNumber;
        m_numberText = NumberTextFor(m_previewNumber);
    }
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    ShowPreviewPosition();
}

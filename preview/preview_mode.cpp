// Preview mode: stepping the shown number through the range before printing.
// The mode has no flag of its own: the caption of the preview button says
// whether it is on. While it is on, everything that would change the printed
// labels is locked, so the numbers stepped through are the ones that print.

#include "decimal_text.h"
#include "larkspan_dlg.h"
#include "label_run.h"
#include "settings.h"
#include "user_dialogs.h"

#include <QLineEdit>

#include <algorithm>

namespace {

const QString kPreviewOff = QStringLiteral("预览");
const QString kPreviewOn = QStringLiteral("取消预览");

// Locked while preview mode is on. 整页预览 stays: it changes nothing and
// opens on the sheet of the carton shown.
constexpr int kLockedInPreview[] = {
    ctl::kImportFile, ctl::kFontColor, ctl::kPrint,     ctl::kFontFace,     ctl::kFontSize,
    ctl::kRangeFrom,  ctl::kRangeTo,   ctl::kDirection, ctl::kMoreSettings, ctl::kLabelContent,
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
    // The line saying what 打印 prints shares the place; 打印 is locked in preview mode.
    if (QWidget* status = control(ctl::kPrintStatus)) status->setVisible(!InPreviewMode());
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
        setControlText(ctl::kJumpToCarton, QString());
        if (QWidget* jump = control(ctl::kJumpToCarton)) jump->setVisible(true);
    } else if (mode == kPreviewOn) {
        setControlText(ctl::kPreview, kPreviewOff);
        for (int id : kStepButtons) enableControl(id, false);
        for (int id : kLockedInPreview) enableControl(id, true);
        if (QWidget* jump = control(ctl::kJumpToCarton)) jump->setVisible(false);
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

namespace {

// The carton typed into the field: digits, full-width ones too (as a Chinese
// input method types them), with spaces around; nothing for anything else.
std::optional<int> typedCarton(const QString& typed) {
    const QString text = typed.normalized(QString::NormalizationForm_KC).trimmed();
    if (text.isEmpty() || text.size() > 9) return std::nullopt;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    return text.toInt();
}

}  // namespace

void CLarkspanDlg::JumpToCarton() {
    if (!InPreviewMode()) return;
    const QString typed = controlText(ctl::kJumpToCarton);
    const std::optional<int> carton = typedCarton(typed);
    QString refused;
    if (carton) refused = ShowCartonInPreview(*carton);
    else if (typed.trimmed().isEmpty()) refused = QStringLiteral("请输入要显示的箱号，如 81");
    else refused = QStringLiteral("“%1”不是箱号：请输入箱号的数字，如 81").arg(typed.trimmed().left(20));
    if (!refused.isEmpty()) lk::showMessage(this, refused);
    // The next number typed replaces this one.
    if (auto* field = qobject_cast<QLineEdit*>(control(ctl::kJumpToCarton))) {
        field->setFocus();
        field->selectAll();
    }
}

QString CLarkspanDlg::ShowCartonInPreview(int carton) {
    PrintJobRecord job = LabelJob();
    job.reprint.clear();  // preview mode shows the range's cartons, not a reprint list
    if (job.packingList) {
        const std::vector<int> cartons = LabelRun(job).cartons();
        if (std::find(cartons.begin(), cartons.end(), carton) == cartons.end()) {
            if (cartons.empty()) return QStringLiteral("打印范围内没有装箱单的箱号");
            const auto [lo, hi] = std::minmax_element(cartons.begin(), cartons.end());
            return QStringLiteral("箱号 %1 不在本次打印的箱号中（装箱单在打印范围内的箱号为 %2–%3）")
                .arg(carton)
                .arg(*lo)
                .arg(*hi);
        }
    } else if (carton < job.firstNumber || carton > job.lastNumber) {
        return QStringLiteral("箱号 %1 不在打印范围 %2–%3 内").arg(carton).arg(job.firstNumber).arg(job.lastNumber);
    }
    m_previewNumber = carton;
    m_numberText = NumberTextFor(carton);
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    ShowPreviewPosition();
    return QString();
}

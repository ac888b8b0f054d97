#include "more_settings_dlg.h"

#include "dialogs.h"
#include "ledger.h"
#include "ledger_setting.h"
#include "output_format.h"
#include "user_dialogs.h"

#include <QLineEdit>

#include <cmath>
#include <span>

namespace {
using M = CMoreSettingsDlg;
const lk::MessageBinding<M> kMoreSettingsMap[] = {
    {lk::msg::kCommand, lk::kIdOk, lk::notify::kClicked, &M::OnOK},
};

// The labels-per-sheet list's entries, in its order.
constexpr int kPerSheetChoices[] = {1, 2, 4, 8};
// The resolution list's entries, in its order: none, then the printers'.
constexpr int kDpiChoices[] = {0, 203, 300, 600};

// Millimetres as the dialog shows them: in tenths.
double tenths(double mm) { return std::round(mm * 10) / 10; }
}  // namespace

CMoreSettingsDlg::CMoreSettingsDlg(QWidget* owner) : lk::DialogWindow(res::moreSettingsDialog(), owner) {}

bool CMoreSettingsDlg::routeMessage(lk::WindowMessage& m) { return lk::routeMessage<M>(*this, kMoreSettingsMap, m); }

bool CMoreSettingsDlg::onInitDialog() {
    setControlText(more::kPrefix, m_format.prefix);
    setControlValue(more::kMinDigits, m_format.minDigits);
    setControlText(more::kSuffix, m_format.suffix);
    setChecked(more::kWithTotal, m_format.withTotal);
    setControlValue(more::kTotal, m_format.total);
    setControlValue(more::kOffsetX, m_offsetXmm);
    setControlValue(more::kOffsetY, m_offsetYmm);
    setChecked(more::kRemember, m_remember);
    addListEntry(more::kLabelsPerSheet, QStringLiteral("1（整张）"));
    addListEntry(more::kLabelsPerSheet, QStringLiteral("2（上下两半）"));
    addListEntry(more::kLabelsPerSheet, QStringLiteral("4（2 × 2）"));
    addListEntry(more::kLabelsPerSheet, QStringLiteral("8（2 × 4）"));
    for (int i = 0; i < 4; ++i)
        if (kPerSheetChoices[i] == m_labelsPerSheet) setListSelection(more::kLabelsPerSheet, i);
    setChecked(more::kCutLines, m_cutLines);
    setChecked(more::kKeepProportions, m_keepProportions);
    setChecked(more::kDesignOnly, m_designOnly);
    setControlText(more::kReprint, m_reprint);
    setControlValue(more::kStartAt, m_startAt);
    const std::span<const OutputFormat> formats = outputFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        addListEntry(more::kPrinterLanguage, QString::fromUtf8(formats[i].choice));
        if (formats[i].language == m_printer.language) setListSelection(more::kPrinterLanguage, static_cast<int>(i));
    }
    addListEntry(more::kPrinterDpi, QStringLiteral("不指定（默认）"));
    for (int i = 1; i < 4; ++i) addListEntry(more::kPrinterDpi, QStringLiteral("%1 dpi").arg(kDpiChoices[i]));
    for (int i = 0; i < 4; ++i)
        if (kDpiChoices[i] == m_printer.dpi) setListSelection(more::kPrinterDpi, i);
    setControlText(more::kSharedLedger, lk::maskedLedgerAddress(m_sharedLedger));
    setControlText(more::kSharedLedgerNote, m_sharedLedgerNote);
    setChecked(more::kTsplStore, m_printer.storeDesign);
    // The first field takes the focus, its text ready to be typed over.
    control(more::kPrefix)->setFocus();
    static_cast<QLineEdit*>(control(more::kPrefix))->selectAll();
    return true;
}

void CMoreSettingsDlg::OnOK() {
    struct Affix { int id; const char* message; };
    const Affix affixes[] = {
        {more::kPrefix, "前缀中不能有控制字符或换行，请修改前缀。"},
        {more::kSuffix, "后缀中不能有控制字符或换行，请修改后缀。"},
    };
    for (const Affix& a : affixes) {
        if (isPrintableNumberAffix(controlText(a.id))) continue;
        lk::showMessage(this, QString::fromUtf8(a.message));
        control(a.id)->setFocus();
        static_cast<QLineEdit*>(control(a.id))->selectAll();
        return;
    }
    const int dpi = listSelection(more::kPrinterDpi);
    LabelPrinter printer = m_printer;
    printer.storeDesign = isChecked(more::kTsplStore);
    const std::span<const OutputFormat> formats = outputFormats();
    const int chosen = listSelection(more::kPrinterLanguage);
    const OutputFormat& format = chosen > 0 && static_cast<std::size_t>(chosen) < formats.size()
                                     ? formats[static_cast<std::size_t>(chosen)]
                                     : formats.front();
    printer.language = format.language;
    printer.dpi = dpi > 0 && dpi < 4 ? kDpiChoices[dpi] : 0;
    if (format.needsDpi && printer.dpi == 0) {
        lk::showMessage(this, QStringLiteral("用 %1 打印需要打印机的分辨率，请选择 203、300 或 600 dpi。")
                                  .arg(QString::fromUtf8(format.displayName)));
        control(more::kPrinterDpi)->setFocus();
        return;
    }
    const QString ledger = lk::unmaskedLedgerAddress(controlText(more::kSharedLedger), m_sharedLedger);
    if (!ledger.isEmpty()) {
        if (const QString why = lk::sharedLedgerRefusal(ledger); !why.isEmpty()) {
            lk::showMessage(this, QStringLiteral("共享账本的地址无法使用：%1").arg(why));
            control(more::kSharedLedger)->setFocus();
            return;
        }
    }
    m_sharedLedger = ledger;
    m_format.prefix = controlText(more::kPrefix);
    m_format.minDigits = static_cast<int>(controlValue(more::kMinDigits));
    m_format.suffix = controlText(more::kSuffix);
    m_format.withTotal = isChecked(more::kWithTotal);
    m_format.total = static_cast<int>(controlValue(more::kTotal));
    m_offsetXmm = tenths(controlValue(more::kOffsetX));
    m_offsetYmm = tenths(controlValue(more::kOffsetY));
    m_remember = isChecked(more::kRemember);
    const int perSheet = listSelection(more::kLabelsPerSheet);
    m_labelsPerSheet = perSheet >= 0 && perSheet < 4 ? kPerSheetChoices[perSheet] : 1;
    m_cutLines = isChecked(more::kCutLines);
    m_keepProportions = isChecked(more::kKeepProportions);
    m_designOnly = isChecked(more::kDesignOnly);
    m_reprint = controlText(more::kReprint).trimmed();
    m_startAt = static_cast<int>(controlValue(more::kStartAt));
    m_printer = printer;
    endDialog(lk::kIdOk);
}

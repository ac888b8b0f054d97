#pragma once
// "更多设置": how the carton number is written, the print calibration,
// whether the settings are remembered for the next start, the label stock
// (labels per sheet, cutting lines, proportions, the design's own
// rectangle, the reprint list and the first sheet's first label) and the
// printer (its language, its resolution for barcodes on its dots, and for
// TSPL whether what every label shares is stored in its memory); the
// station's shared ledger (共享账本), shown with its password masked. The main window
// fills in the values, runs the dialog modally and takes the values back
// when it ends with OK; Cancel leaves them as they were.

#include "carton_number.h"
#include "label_printer.h"
#include "dialog_window.h"
#include "message_map.h"

// Control ids of the dialog.
namespace more {
constexpr int kPrefix = 1100;
constexpr int kMinDigits = 1101;
constexpr int kSuffix = 1102;
constexpr int kWithTotal = 1103;
constexpr int kTotal = 1104;
constexpr int kOffsetX = 1105;
constexpr int kOffsetY = 1106;
constexpr int kRemember = 1107;
constexpr int kLabelsPerSheet = 1108;
constexpr int kCutLines = 1109;
constexpr int kKeepProportions = 1110;
constexpr int kDesignOnly = 1111;
constexpr int kReprint = 1112;
constexpr int kStartAt = 1113;
constexpr int kPrinterLanguage = 1114;
constexpr int kPrinterDpi = 1115;
constexpr int kSharedLedger = 1116;
constexpr int kSharedLedgerNote = 1117;
constexpr int kTsplStore = 1118;
}  // namespace more

class CMoreSettingsDlg : public lk::DialogWindow {
    Q_OBJECT
public:
    explicit CMoreSettingsDlg(QWidget* owner);

    // OK: refuses a prefix or suffix that cannot be printed, naming the
    // field, a label printer's language (ZPL) without a resolution, and a
    // shared ledger's address that is not one, keeping the dialog open;
    // otherwise takes the values and ends.
    void OnOK();

    // The values shown when the dialog opens and, after OK, those confirmed.
    CartonNumberFormat m_format;
    double m_offsetXmm = 0;
    double m_offsetYmm = 0;
    bool m_remember = false;
    int m_labelsPerSheet = 1;  // 1, 2, 4 or 8
    bool m_cutLines = false;
    bool m_keepProportions = false;
    bool m_designOnly = false;
    QString m_reprint;         // "补打箱号" as typed; read when the job is printed
    int m_startAt = 1;         // "从第 K 个标签开始"
    LabelPrinter m_printer;    // "打印机语言", "打印机分辨率"
    // "共享账本": a PostgreSQL address, empty for the station's own ledger.
    // A password in it is shown as "****"; left so, it is kept.
    QString m_sharedLedger;
    // Said under it: why another ledger is used now, or the setting's refusal.
    QString m_sharedLedgerNote;

protected:
    bool onInitDialog() override;
    bool routeMessage(lk::WindowMessage& m) override;
};

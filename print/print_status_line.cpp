// The window's line below the preview's buttons: what 打印 would print now, from the job the
// print command would assemble.

#include "larkspan_dlg.h"
#include "print_status.h"

void CLarkspanDlg::UpdatePrintStatus() {
    // Before the controls exist (set-up) there is nothing to show.
    if (!control(ctl::kPrintStatus) || !m_comboFrom || !m_comboTo) return;
    const QString text = HasLabel() ? printStatusText(LabelJob()) : nothingToPrintStatusText();
    if (controlText(ctl::kPrintStatus) != text) setControlText(ctl::kPrintStatus, text);
}

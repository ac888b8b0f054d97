// The end of a print job on the window's side: the busy notice stops, the
// picture is reloaded, the controls come back and the user hears how the
// job went. The outcome comes with the done message.

#include "busy_notice.h"
#include "import_request.h"
#include "larkspan_dlg.h"
#include "output_format.h"
#include "print_worker.h"
#include "user_dialogs.h"

#include <QDir>
#include <QFileInfo>

long CLarkspanDlg::OnPrintDone(const lk::WindowMessage& m) {
    const auto* given = std::any_cast<PrintOutcome>(&m.payload);
    const PrintOutcome outcome = given ? *given : PrintOutcome{true, PrintResult::Failed, QString(), QString(), QString()};
    // A cancelled dialog, or a job that could not start: the window is as it was.
    if (!outcome.started) {
        m_work.finish(WorkOwner::Work::Print);
        return 0;
    }

    EndPrintNotice(*this);
    StopBusyNotice(*this);
    m_image.destroy();
    m_image.load(ImportRequest.pagePicturePath);
    invalidate(QRect(0, 0, m_previewWidth, m_previewHeight), true);
    DoDataExchange();

    // The normal, non-preview state: page stepping stays off until preview
    // mode is entered again.
    enableControl(ctl::kImportFile, true);
    enableControl(ctl::kFontColor, true);
    enableControl(ctl::kPreview, true);
    enableControl(ctl::kNextPage, false);
    enableControl(ctl::kPreviousPage, false);
    enableControl(ctl::kPrint, true);
    enableControl(ctl::kSheetPreview, true);
    enableControl(ctl::kFontFace, true);
    enableControl(ctl::kFontSize, true);
    enableControl(ctl::kRangeFrom, true);
    enableControl(ctl::kRangeTo, true);
    enableControl(ctl::kDirection, true);
    enableControl(ctl::kMoreSettings, true);
    enableControl(ctl::kLabelContent, true);
    m_work.finish(WorkOwner::Work::Print, WorkOwner::Controls::LeaveAsSet);

    // The mark proposes the same printer next time.
    if (m.wParam == kPrintDelivered) RememberDestination(outcome.queue, !outcome.pdfFile.isEmpty());

    if (outcome.result == PrintResult::Cancelled || outcome.result == PrintResult::CancelledLate ||
        outcome.result == PrintResult::NotCancelled)
        lk::showMessage(this, printCancelledMessage(outcome.result));
    else if (outcome.result == PrintResult::FileNotWritten) lk::showMessage(this, pdfFileNotWritableMessage(outcome.pdfFile));
    else if (m.wParam != kPrintDelivered) lk::showMessage(this, printFailedMessage(outcome.reason));
    else if (!outcome.pdfFile.isEmpty()) {
        // The next PDF file is proposed beside this one.
        m_lastPdfFolder = QFileInfo(outcome.pdfFile).absolutePath();
        // A file of another output format (ZPL) says so; any other name was a PDF file.
        const OutputFormat* format = outputFormatOfFile(outcome.pdfFile);
        lk::showMessage(this, QStringLiteral("已保存为") + (format ? *format : outputFormats().front()).documentName() +
                                  QStringLiteral("：") + QDir::toNativeSeparators(outcome.pdfFile));
    } else lk::showMessage(this, QStringLiteral("完成文件传输至打印机"));
    return 0;
}

void CLarkspanDlg::RememberDestination(const QString& queue, bool toFile) {
    if (queue.isEmpty() && !toFile) return;
    m_mark.lastPrinter.queue = queue;
    m_mark.lastPrinter.toFile = queue.isEmpty() && toFile;
    UpdatePrintStatus();
}

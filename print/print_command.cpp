// The print command: refuses when there is nothing to print, copies the
// print settings into PrintJob, refuses a range that would print wrong
// labels (the refusals 整页预览 shares), and starts the print worker as the
// window's one piece of work.

#include "decimal_text.h"
#include "file_dialog_folder.h"
#include "import_request.h"
#include "job_refusal.h"
#include "pdf_file_name.h"
#include "larkspan_dlg.h"
#include "print_job.h"
#include "print_worker.h"
#include "user_dialogs.h"
#include "worker_thread.h"

#include <QDir>

PrintJobRecord PrintJob;

bool CLarkspanDlg::JobRefused(PrintJobRecord& job) { return JobRefused(job, m_reprintText); }

bool CLarkspanDlg::JobRefused(PrintJobRecord& job, const QString& reprintText) {
    if (!HasLabel()) {
        lk::showMessage(this, QStringLiteral("无可打印的内容"));
        return true;
    }
    job = LabelJob(reprintText);
    // The label core's one decision, as larkspan-print takes it: a range
    // that runs backwards prints nothing, a total below the last number
    // prints "251/250", a number cut at the label's edge prints as a wrong
    // carton number, a field the packing list lacks prints empty.
    if (const std::optional<JobRefusal> refused = jobRefusal(job)) {
        lk::showMessage(this, refused->message);
        return true;
    }
    return false;
}

QString CLarkspanDlg::ProposedPdfFile(const PrintJobRecord& job) const {
    const QString source = !m_markName.isEmpty() ? m_lastMarkFolder : m_lastImportFolder;
    const QString folder = lk::fileDialogFolder(m_lastPdfFolder.isEmpty() ? source : m_lastPdfFolder);
    return jobFileName(QDir(folder).filePath(proposedPdfName(PdfMarkName(), job)), job);
}

void CLarkspanDlg::OnBnClickedPrint() {
    // The worker loads its picture before the print dialog appears, so the
    // work owner keeps a quick second click, or an import, from starting
    // beside it.
    if (m_work.busy()) return;
    if (JobRefused(PrintJob)) return;
    StartPrint(PrintJob, false);
}

bool CLarkspanDlg::PrintCartons(const QString& cartons, bool renew) {
    // As 打印 is: not while other work runs, nor in preview mode.
    if (m_work.busy() || !isControlEnabled(ctl::kPrint)) {
        lk::showMessage(this, QStringLiteral("窗口正忙（正在打印、导入或处于预览模式），请稍后再补打"));
        return false;
    }
    if (cartons.trimmed().isEmpty() || JobRefused(PrintJob, cartons)) return false;
    StartPrint(PrintJob, renew);
    return true;
}

void CLarkspanDlg::StartPrint(const PrintJobRecord& job, bool renew) {
    // The worker gets its own copies: nothing it reads can change under it.
    // The work ends with its done message.
    m_work.start(WorkOwner::Work::Print);
    const QString pdfFile = ProposedPdfFile(job);
    const PrintSource source{m_markPath, m_packingListPath, renew};
    lk::startWorker([window = handle(), job, path = ImportRequest.pagePicturePath, pdfFile, source] {
        PrintWorker(window, job, path, pdfFile, source);
    });
}

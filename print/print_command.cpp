// The print command: refuses when there is nothing to print, copies the
// print settings into PrintJob, refuses a range that would print wrong
// labels (the refusals 整页预览 shares), and starts the print worker as the
// window's one piece of work.

#include "decimal_text.h"
#include "file_dialog_folder.h"
#include "import_request.h"
#include "element_edge.h"
#include "label_edge.h"
#include "label_render.h"
#include "larkspan_dlg.h"
#include "print_job.h"
#include "print_worker.h"
#include "settings.h"
#include "user_dialogs.h"
#include "worker_thread.h"

#include <QDir>

PrintJobRecord PrintJob;

bool CLarkspanDlg::JobRefused(PrintJobRecord& job) {
    if (m_image.isNull()) {
        lk::showMessage(this, QStringLiteral("无可打印的内容"));
        return true;
    }
    job = LabelJob(job);

    // Before any dialog: a range that runs backwards prints nothing, a total
    // below the last number prints "251/250", and a number cut at the label's
    // edge prints as a wrong carton number.
    if (job.firstNumber > job.lastNumber) {
        lk::showMessage(this, QStringLiteral("打印范围无效：起始箱号大于结束箱号"));
        return true;
    }
    // The first sheet's first label lies on the sheet, and a reprint list
    // names cartons of the run.
    if (job.startAt < 1 || job.startAt > job.labelsPerSheet) {
        lk::showMessage(this, QStringLiteral("从第 %1 个标签开始超出每版的标签数（%2），请在“更多设置”中修改")
                                  .arg(job.startAt)
                                  .arg(job.labelsPerSheet));
        return true;
    }
    if (!m_reprintText.isEmpty()) {
        const lk::CartonListResult reprint = ReprintList(job);
        if (!reprint.ok()) {
            lk::showMessage(this, reprint.error);
            return true;
        }
    }
    if (const std::optional<QString> total = totalBelowLastMessage(job.numberFormat, job.lastNumber)) {
        lk::showMessage(this, *total);
        return true;
    }
    if (const std::optional<int> cut = numberPastLabelEdge(job, m_numberRect.left, m_numberRect.top, g_fontSize,
                                                           QSize(m_previewWidth, m_previewHeight))) {
        lk::showMessage(this, numberPastLabelEdgeMessage(job, *cut));
        return true;
    }
    // A template field the packing list lacks would print empty, and a text
    // cut at the label's edge would print cut.
    if (const QString fields = jobFieldError(job); !fields.isEmpty()) {
        lk::showMessage(this, fields);
        return true;
    }
    if (const std::optional<ElementPastEdge> past =
            textElementPastLabelEdge(job, QSize(m_previewWidth, m_previewHeight))) {
        lk::showMessage(this, textElementPastEdgeMessage(job, *past));
        return true;
    }
    return false;
}

void CLarkspanDlg::OnBnClickedPrint() {
    // The worker loads its picture before the print dialog appears, so the
    // work owner keeps a quick second click, or an import, from starting
    // beside it.
    if (m_work.busy()) return;
    if (JobRefused(PrintJob)) return;

    // The worker gets its own copies: nothing it reads can change under it.
    // The work ends with its done message.
    m_work.start(WorkOwner::Work::Print);
    // A PDF file goes where the last one went, or beside the open mark, or
    // where designs come from.
    const QString source = !m_markName.isEmpty() ? m_lastMarkFolder : m_lastImportFolder;
    const QString folder = lk::fileDialogFolder(m_lastPdfFolder.isEmpty() ? source : m_lastPdfFolder);
    const QString pdfFile = QDir(folder).filePath(proposedPdfName(m_markName, PrintJob.firstNumber, PrintJob.lastNumber));
    lk::startWorker([window = handle(), job = PrintJob, path = ImportRequest.pagePicturePath, pdfFile] {
        PrintWorker(window, job, path, pdfFile);
    });
}

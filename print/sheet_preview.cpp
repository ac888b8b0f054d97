// "整页预览": the run's sheets in Qt's print preview before any sticker is
// spent. The preview asks for its pages through paintRequested, and the
// sheets are drawn there by printSheets, as the print worker draws them on
// the printer: the same cells, offsets, fields and paper. Printing from the
// preview goes through the same function with the printer chosen there.

#include "import_request.h"
#include "larkspan_dlg.h"
#include "print_job.h"
#include "print_worker.h"
#include "user_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// Whether the printer draws for the preview's pages rather than for paper or
// a file: the preview records each page as a picture.
bool drawsPreviewPages(QPrinter& printer) {
    const QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() != QPaintEngine::Pdf;
}

}  // namespace

void CLarkspanDlg::OnBnClickedSheetPreview() {
    if (m_work.busy()) return;
    PrintJobRecord job = PrintJob;
    if (JobRefused(job)) return;
    // A blank label has no picture: its sheets are drawn on its paper's canvas.
    const QImage picture = job.blankLabel ? QImage() : loadSheetPicture(ImportRequest.pagePicturePath);
    if (!job.blankLabel && picture.isNull()) {
        lk::showMessage(this, pagePictureUnreadableMessage());
        return;
    }

    // The paper is the mark's, else the printer's, as the print dialog
    // would start with it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kPrintDocumentName);
    useLabelPaper(printer, job.paper);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("整页预览"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [this, &picture, &job](QPrinter* target) {
        QString reason;
        const PrintResult result = printSheets(*target, picture, job, {}, {}, &reason);
        // The preview's own pages have nothing to report; paper or a file does.
        if (drawsPreviewPages(*target)) return;
        const QString file = target->outputFileName();
        if (result == PrintResult::FileNotWritten) lk::showMessage(this, pdfFileNotWritableMessage(file));
        else if (result != PrintResult::Delivered) lk::showMessage(this, printFailedMessage(reason));
        else if (!file.isEmpty()) {
            m_lastPdfFolder = QFileInfo(file).absolutePath();
            lk::showMessage(this, QStringLiteral("已保存为PDF文件：") + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
        }
    });
    preview.exec();
}

// "整页预览": the run's sheets in Qt's print preview before any sticker is
// spent. The preview asks for its pages through paintRequested, and the
// sheets are drawn there by printSheets, as the print worker draws them on
// the printer: the same cells, offsets, fields and paper. Printing from the
// preview goes through the same function with the printer chosen there, in
// the print dialog 打印 opens, proposing the same PDF file. The preview opens
// on the sheet of the carton the window's preview shows.

#include "import_request.h"
#include "label_run.h"
#include "larkspan_dlg.h"
#include "print_job.h"
#include "print_worker.h"
#include "user_dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <algorithm>

namespace {

// Whether the printer draws for the preview's pages rather than for paper or
// a file: the preview records each page as a picture.
bool drawsPreviewPages(QPrinter& printer) {
    const QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() != QPaintEngine::Pdf;
}

// The preview's page (from 1) of the sheet that holds `carton` in the job's
// run; the first for a carton the run does not print.
int sheetPageOf(const PrintJobRecord& job, int carton) {
    const std::vector<int> cartons = LabelRun(job).cartons();
    const auto at = std::find(cartons.begin(), cartons.end(), carton);
    if (at == cartons.end() || job.labelsPerSheet <= 0) return 1;
    const long long skipped = std::clamp(job.startAt, 1, job.labelsPerSheet) - 1;
    return static_cast<int>((at - cartons.begin() + skipped) / job.labelsPerSheet) + 1;
}

// The preview's own print button (Qt's print action), or null.
QAction* previewPrintAction(QPrintPreviewDialog& preview) {
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : preview.findChildren<QAction*>())
        if (action->text() == print) return action;
    return nullptr;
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
    const PrintSource source{m_markPath, m_packingListPath};
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [this, &picture, &job, source](QPrinter* target) {
        QString reason;
        // The preview's own pages have nothing to report; paper or a file
        // does, and takes a ledger's SSCCs as 打印 does.
        if (drawsPreviewPages(*target)) {
            printSheets(*target, picture, job, {}, {}, &reason);
            return;
        }
        const QString file = target->outputFileName();
        const QString where = printTarget(*target, job);
        PrintJobRecord printed = job;
        lk::LedgerCodes ledger;
        if (const QString refused = takeLedgerCodes(ledger, printed, source, where); !refused.isEmpty()) {
            lk::showMessage(this, refused);
            return;
        }
        const PrintResult result = printSheets(*target, picture, printed, {}, {}, &reason);
        if (const QString unjournaled = finishLedgerCodes(ledger, result, !file.isEmpty(), where);
            !unjournaled.isEmpty() && reason.isEmpty())
            reason = QStringLiteral("打印记录没有更新：") + unjournaled;
        if (result == PrintResult::FileNotWritten) lk::showMessage(this, pdfFileNotWritableMessage(file));
        else if (result != PrintResult::Delivered) lk::showMessage(this, printFailedMessage(reason));
        if (result == PrintResult::Delivered)
            RememberDestination(file.isEmpty() ? printerQueue(*target) : QString(),
                                !file.isEmpty());
        if (result != PrintResult::Delivered) return;
        if (!file.isEmpty()) {
            m_lastPdfFolder = QFileInfo(file).absolutePath();
            lk::showMessage(this, QStringLiteral("已保存为PDF文件：") + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
        }
    });
    auto* sheets = preview.findChild<QPrintPreviewWidget*>();
    // Opens on the sheet of the carton shown, once the pages are made.
    const int page = sheetPageOf(job, ShownCarton());
    if (sheets && page > 1) {
        auto opened = std::make_shared<bool>(false);
        connect(sheets, &QPrintPreviewWidget::previewChanged, &preview, [sheets, page, opened] {
            if (*opened || sheets->pageCount() < page) return;
            *opened = true;
            sheets->setCurrentPage(page);
        });
    }
    // Its print button asks through the print dialog 打印 uses, with the
    // same PDF file proposed (not the document's name in the home folder).
    if (QAction* print = previewPrintAction(preview); print && sheets) {
        QObject::disconnect(print, SIGNAL(triggered(bool)), &preview, nullptr);
        const QString pdfFile = ProposedPdfFile(job);
        connect(print, &QAction::triggered, &preview, [&preview, &printer, &job, sheets, pdfFile] {
            useLastDestination(printer, job.lastPrinter, pdfFile);
            if (!lk::userDialogs().choosePrinter(&preview, printer, pdfFile)) return;
            sheets->print();
            preview.accept();
        });
    }
    preview.exec();
}

#include "print_worker.h"

#include "busy_notice.h"
#include "dialog_window.h"
#include "exit_cleanup.h"
#include "larkspan_dlg.h"
#include "pdf_output_file.h"
#include "print_hold.h"
#include "user_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QStorageInfo>

#include <cups/cups.h>

#include <memory>

QString pagePictureUnreadableMessage() { return QStringLiteral("无法读取页面图像，请重新导入设计后再打印"); }

QString pdfFileNotWritableMessage(const QString& path) {
    return QStringLiteral("无法写入PDF文件：") + QDir::toNativeSeparators(path);
}

QString printFailedMessage(const QString& reason) {
    QString text = QStringLiteral("打印失败，文件未能传输至打印机");
    if (!reason.isEmpty()) text += QStringLiteral("\n原因：") + reason;
    return text;
}

QString printSystemReason() {
    // libcups keeps the last answer, and its text, for the calling thread.
    if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) return {};
    return QString::fromUtf8(cupsLastErrorString()).trimmed();
}

QString pdfFailureReason(const QString& pdfFile) {
    const QStorageInfo volume(QFileInfo(pdfFile).absolutePath());
    if (volume.isValid() && volume.bytesAvailable() == 0) return QStringLiteral("磁盘已满");
    if (volume.isValid() && volume.isReadOnly()) return QStringLiteral("磁盘为只读");
    return QStringLiteral("PDF文件没有写完整");
}

namespace {

// Whether the document that just ended reached its destination. Qt hands a
// CUPS job over when the painter ends and keeps the print system's answer to
// itself; libcups keeps the last answer for the calling thread.
bool delivered(const QPrinter& printer) {
    if (printer.printerState() == QPrinter::Error) return false;
    if (!printer.outputFileName().isEmpty()) return completePdfFile(printer.outputFileName());
    return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// The window's controls went with the print command's click (the work
// owner); the notice starts once the document has.
void enterBusyState(lk::DialogWindow& w) { StartBusyNotice(w); }

// The sheets on a printer whose output is set: the document itself.
PrintResult printDocument(QPrinter& printer, const QImage& picture, const PrintJobRecord& job,
                          const std::function<void()>& started, const SheetProgress& sheetDrawn, QString& reason) {
    if (sheetCount(job) == 0) {
        // Starting a document would put a blank sheet out of the printer.
        if (started) started();
        return PrintResult::Delivered;
    }
    QPainter p;
    if (!p.begin(&printer)) return PrintResult::NotStarted;
    if (started) started();
    const QSize sheet(printer.width(), printer.height());
    const bool pagesOk = drawSheets(p, printer, sheet, printer.resolution(), picture, job, sheetDrawn);
    bool ended;
    {
        // The painter's end hands a CUPS job over; quitting waits for it.
        const lk::HandOverGuard handOver;
        ended = p.end();
    }
    if (ended && pagesOk && delivered(printer)) return PrintResult::Delivered;
    reason = printer.outputFileName().isEmpty() ? printSystemReason() : pdfFailureReason(printer.outputFileName());
    return PrintResult::Failed;
}

}  // namespace

PrintResult printSheets(QPrinter& printer, const QImage& picture, const PrintJobRecord& job,
                        const std::function<void()>& started, const SheetProgress& sheetDrawn,
                        QString* failureReason) {
    QString unused;
    QString& reason = failureReason ? *failureReason : unused;
    reason.clear();
    printer.setDocName(kPrintDocumentName);
    printer.setFullPage(false);
    // Qt's default margins are its own; the printer's minimum makes the
    // painter's area the printable area, its origin that area's top-left.
    const QPageLayout layout = printer.pageLayout();
    printer.setPageMargins(layout.minimumMargins(), layout.units());

    const QString target = printer.outputFileName();
    if (target.isEmpty()) return printDocument(printer, picture, job, started, sheetDrawn, reason);

    // A PDF file is written under a hidden name beside the chosen one, so a
    // job that fails or is ended half-way never leaves a file that looks like
    // a result; the program's end removes the hidden file.
    PdfOutputFile file;
    if (!file.create(target)) {
        reason = file.error();
        return PrintResult::FileNotWritten;
    }
    const QString hidden = file.path();
    const bool ownFile = !file.isDirect();
    if (ownFile) lk::removeAtExit(hidden);
    printer.setOutputFileName(hidden);
    PrintResult result = printDocument(printer, picture, job, started, sheetDrawn, reason);
    printer.setOutputFileName(target);
    if (result == PrintResult::Delivered && sheetCount(job) > 0 && !file.commit()) {
        result = PrintResult::Failed;
        reason = file.error();
    }
    if (ownFile) lk::keepAtExit(hidden);
    return result;
}

QString proposedPdfName(const QString& markName, int first, int last) {
    const QString name = markName.isEmpty() ? QStringLiteral("唛头") : markName;
    return QStringLiteral("%1_%2-%3.pdf").arg(name).arg(first).arg(last);
}

void PrintWorker(lk::WindowRef window, PrintJobRecord job, QString picturePath, QString pdfFile) {
    if (!window) return;
    PrintOutcome outcome;
    const auto done = [&] {
        const std::uintptr_t w = outcome.result == PrintResult::Delivered ? kPrintDelivered : kPrintFailed;
        window->post(WM_PRINT_DONE, w, 0, outcome);
    };
    const QImage image = loadSheetPicture(picturePath);
    if (image.isNull()) {
        // Sheets without the design would be blank labels: nothing is
        // printed, and the window stays as it was.
        window->runOnWindowThread([](lk::DialogWindow& w) { lk::showMessage(&w, pagePictureUnreadableMessage()); });
        done();
        return;
    }

    // The printer object and its dialog belong to the window's thread; the
    // worker waits while the dialog is open and then paints from here.
    holdPrintWorker(PrintHoldPoint::BeforePrinterDialog);
    std::unique_ptr<QPrinter> printer;
    bool accepted = false;
    window->runOnWindowThread([&](lk::DialogWindow& w) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(kPrintDocumentName);
        accepted = lk::userDialogs().choosePrinter(&w, *printer, pdfFile);
    });
    if (!accepted) {
        done();
        return;
    }

    const QString file = printer->outputFileName();
    outcome.result = printSheets(
        *printer, image, job, [&] { window->runOnWindowThread(enterBusyState); },
        [](long long drawn, long long sheets) {
            if (drawn < sheets) holdPrintWorker(PrintHoldPoint::BetweenSheets);
        },
        &outcome.reason);
    outcome.started = outcome.result != PrintResult::NotStarted;
    // Where the labels went, for the done handler.
    outcome.pdfFile = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
    done();
}

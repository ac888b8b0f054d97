#include "print_worker.h"

#include "busy_notice.h"
#include "cups_queue.h"
#include "dialog_window.h"
#include "exit_cleanup.h"
#include "job_output.h"
#include "larkspan_dlg.h"
#include "print_hold.h"
#include "print_procedure.h"
#include "user_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <memory>
#include <new>
#include <vector>

QString pagePictureUnreadableMessage() { return QStringLiteral("无法读取页面图像，请重新导入设计后再打印"); }

QString pdfFileNotWritableMessage(const QString& path) {
    return QStringLiteral("无法写入PDF文件：") + QDir::toNativeSeparators(path);
}

QString printFailedMessage(const QString& reason) {
    QString text = QStringLiteral("打印失败，文件未能传输至打印机");
    if (!reason.isEmpty()) text += QStringLiteral("\n原因：") + reason;
    return text;
}

QString pdfFailureReason(const QString& pdfFile) {
    const QStorageInfo volume(QFileInfo(pdfFile).absolutePath());
    if (volume.isValid() && volume.bytesAvailable() == 0) return QStringLiteral("磁盘已满");
    if (volume.isValid() && volume.isReadOnly()) return QStringLiteral("磁盘为只读");
    return QStringLiteral("PDF文件没有写完整");
}

QString printCancelledMessage(PrintResult result) {
    switch (result) {
    case PrintResult::CancelledLate: return QStringLiteral("已取消打印，但打印机已经开始打印，可能已打出一部分");
    case PrintResult::NotCancelled: return QStringLiteral("打印任务已全部发送到打印机，无法取消");
    default: return QStringLiteral("已取消打印，没有发送任何内容");
    }
}

namespace {

bool cancelRequested(const PrintCancelFlag& cancel) { return cancel && cancel->load(); }


// Whether the printer records pages for the print preview rather than
// printing them on paper or into a file.
bool recordsPages(QPrinter& printer) {
    const QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() != QPaintEngine::Pdf;
}

// The sheets drawn onto the printer itself: the print preview's pages.
PrintResult drawPreviewPages(QPrinter& printer, const LabelCanvas& canvas, const PrintJobRecord& job,
                             const std::function<PrintCancelFlag()>& started, const SheetProgress& sheetDrawn) {
    PrintCancelFlag cancel;
    if (sheetCount(job) == 0) {
        if (started) cancel = started();
        return PrintResult::Delivered;
    }
    QPainter p;
    if (!p.begin(&printer)) return PrintResult::NotStarted;
    if (started) cancel = started();
    const bool pagesOk = drawSheets(p, printer, QSize(printer.width(), printer.height()), printer.resolution(), canvas,
                                    job, sheetDrawn, [&] { return cancelRequested(cancel); });
    return p.end() && pagesOk ? PrintResult::Delivered : PrintResult::Failed;
}

// The print engine's own name for the job options its print dialog chose
// (Qt's CUPS support keeps them under this key, as name and value pairs).
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The options Qt's CUPS print engine gives a job of this printer: the
// paper, copies, sides and orientation set on it, and whatever its print
// dialog chose besides.
std::vector<lk::PrintJobOption> printerJobOptions(QPrinter& printer) {
    std::vector<lk::PrintJobOption> options;
    const QPageLayout layout = printer.pageLayout();
    options.push_back({"media", layout.pageSize().key().toLocal8Bit()});
    if (printer.copyCount() > 1) {
        options.push_back({"copies", QByteArray::number(printer.copyCount())});
        if (printer.collateCopies()) options.push_back({"Collate", "True"});
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: options.push_back({"sides", "one-sided"}); break;
    case QPrinter::DuplexAuto:
        options.push_back({"sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge"});
        break;
    case QPrinter::DuplexLongSide: options.push_back({"sides", "two-sided-long-edge"}); break;
    case QPrinter::DuplexShortSide: options.push_back({"sides", "two-sided-short-edge"}); break;
    }
    if (!portrait) options.push_back({"landscape", ""});
    const QStringList chosen = printer.printEngine()->property(kCupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
        options.push_back({chosen[i].toLocal8Bit(), chosen[i + 1].toLocal8Bit()});
    return options;
}

// The sheets on a printer, through the label core's output for a print
// queue: drawn into a PDF file of the job's own with the printer's paper,
// margins and resolution, and handed over whole only once nothing has
// cancelled it, with the options its print dialog chose.
PrintResult printToQueue(QPrinter& printer, const SheetPaper& paper, const LabelCanvas& canvas,
                         const PrintJobRecord& job, const std::function<PrintCancelFlag()>& started,
                         const SheetProgress& sheetDrawn, QString& reason) {
    // A label printer's commands (ZPL) go to the queue as they are, each
    // label's copies in them.
    const OutputFormat& format = jobFormat(job);
    const bool raw = format.copiesInDocument();
    QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/larkspan-job-XXXXXX.") + QLatin1String(format.suffix));
    if (!spool.open()) {
        reason = spool.errorString();
        return PrintResult::NotStarted;
    }
    const QString spoolPath = spool.fileName();
    lk::removeAtExit(spoolPath);
    struct Forget {
        QString path;
        ~Forget() { lk::keepAtExit(path); }
    } forget{spoolPath};

    const QString queue = printerQueue(printer);
    JobOutput output(QueueTarget{queue, spoolPath, printer.docName(), raw ? printer.copyCount() : 0,
                                 raw ? std::vector<lk::PrintJobOption>() : printerJobOptions(printer)},
                     format);
    PrintCancelFlag cancel;
    PrintSteps steps;
    steps.sheetDrawn = sheetDrawn;
    steps.stop = [&] { return cancelRequested(cancel); };
    steps.begun = [&] {
        if (started) cancel = started();
    };
    steps.cancelled = steps.stop;
    steps.handOver = [](const std::function<bool()>& handOver) {
        // Quitting waits for the hand-over.
        const lk::HandOverGuard guard;
        return handOver();
    };
    const PrintEnding ending = printJob(output, paper, canvas, job, steps);
    switch (ending.end) {
    case PrintEnd::NotOpened:
    case PrintEnd::NotStarted: return PrintResult::NotStarted;
    case PrintEnd::Stopped: return PrintResult::Cancelled;
    case PrintEnd::NotWritten: reason = pdfFailureReason(spoolPath); return PrintResult::Failed;
    case PrintEnd::Refused:
    case PrintEnd::NotDelivered: reason = ending.reason; return PrintResult::Failed;
    case PrintEnd::Delivered: break;
    }
    // A job with no sheet put nothing out of the printer.
    if (!ending.handedOver) return PrintResult::Delivered;
    holdPrintWorker(PrintHoldPoint::AfterHandOver);
    if (!cancelRequested(cancel)) return PrintResult::Delivered;
    switch (lk::cancelPrintJob(queue, output.queueJobId())) {
    case lk::JobCancellation::NothingPrinted: return PrintResult::Cancelled;
    case lk::JobCancellation::PartlyPrinted: return PrintResult::CancelledLate;
    case lk::JobCancellation::NotCancelled: break;
    }
    return PrintResult::NotCancelled;
}

// The sheets in the PDF file the print dialog named, through the label
// core's output for a file: under a hidden name beside it until complete, so
// a job that fails, is cancelled or is ended half-way never leaves a file
// that looks like a result (the program's end removes the hidden file); a
// device or a pipe written directly, judged by its writes.
PrintResult printToFile(const QString& target, int copies, const SheetPaper& paper, const LabelCanvas& canvas,
                        const PrintJobRecord& job, const std::function<PrintCancelFlag()>& started,
                        const SheetProgress& sheetDrawn, QString& reason) {
    JobOutput output(FileTarget{target, copies}, jobFormat(job));
    if (!output.open()) {
        reason = output.error();
        return PrintResult::FileNotWritten;
    }
    const QString hidden = output.path();
    const bool ownFile = !output.isDirect();
    if (ownFile) lk::removeAtExit(hidden);
    PrintCancelFlag cancel;
    PrintSteps steps;
    steps.sheetDrawn = sheetDrawn;
    steps.stop = [&] { return cancelRequested(cancel); };
    steps.begun = [&] {
        if (started) cancel = started();
    };
    steps.cancelled = steps.stop;
    const PrintEnding ending = printJob(output, paper, canvas, job, steps);
    PrintResult result = PrintResult::Delivered;
    switch (ending.end) {
    case PrintEnd::NotOpened:
    case PrintEnd::NotStarted: result = PrintResult::NotStarted; break;
    case PrintEnd::Stopped: result = PrintResult::Cancelled; break;
    case PrintEnd::NotWritten: result = PrintResult::Failed; reason = pdfFailureReason(target); break;
    case PrintEnd::Refused:
    case PrintEnd::NotDelivered: result = PrintResult::Failed; reason = ending.reason; break;
    case PrintEnd::Delivered: break;
    }
    if (ownFile) lk::keepAtExit(hidden);
    return result;
}

}  // namespace

PrintResult printSheets(QPrinter& printer, const QImage& picture, const PrintJobRecord& job,
                        const std::function<PrintCancelFlag()>& started, const SheetProgress& sheetDrawn,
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
    const LabelCanvas canvas = labelCanvas(picture, job);
    if (recordsPages(printer)) return drawPreviewPages(printer, canvas, job, started, sheetDrawn);

    const SheetPaper paper{printer.pageLayout(), printer.resolution()};
    const QString target = printer.outputFileName();
    if (target.isEmpty()) return printToQueue(printer, paper, canvas, job, started, sheetDrawn, reason);
    // A label printer's file (ZPL) carries the copies of each label; a PDF
    // file is one copy.
    return printToFile(jobFileName(target, job), jobFormat(job).copiesInDocument() ? printer.copyCount() : 1, paper,
                       canvas, job, started, sheetDrawn, reason);
}

QString printerQueue(const QPrinter& printer) { return printer.printerName().section(QLatin1Char('/'), 0, 0); }

QString printTarget(const QPrinter& printer, const PrintJobRecord& job) {
    const QString file = printer.outputFileName();
    return file.isEmpty() ? printerQueue(printer) : QFileInfo(jobFileName(file, job)).absoluteFilePath();
}

QString jobFileName(const QString& chosen, const PrintJobRecord& job) {
    // The print dialog's file is a PDF file whatever its name.
    const OutputFormat& format = jobFormat(job);
    const OutputFormat& pdf = outputFormats().front();
    if (format.language == pdf.language) return chosen;
    const QFileInfo info(chosen);
    if (info.suffix().compare(QLatin1String(format.suffix), Qt::CaseInsensitive) == 0) return chosen;
    const QString base = info.suffix().compare(QLatin1String(pdf.suffix), Qt::CaseInsensitive) == 0
                             ? chosen.left(chosen.size() - info.suffix().size() - 1)
                             : chosen;
    return base + QLatin1Char('.') + QLatin1String(format.suffix);
}

void useLabelPaper(QPrinter& printer, const std::optional<LabelPaper>& paper) {
    if (!paper) return;
    const bool wide = paper->mm.width() > paper->mm.height();
    const QSizeF size = wide ? paper->mm.transposed() : paper->mm;
    // A size the print system knows by name (A4, 4 x 6 in) is chosen by it;
    // any other is a custom size named as the clerk names it.
    const bool standard = QPageSize::id(size, QPageSize::Millimeter) != QPageSize::Custom;
    printer.setPageSize(QPageSize(size, QPageSize::Millimeter, standard ? QString() : paperDisplayName(*paper)));
    printer.setPageOrientation(wide ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void useLastDestination(QPrinter& printer, const LastPrinter& last, const QString& pdfFile) {
    if (!last.queue.isEmpty()) {
        // A queue removed since is not chosen: the dialog proposes its default.
        if (QPrinterInfo::availablePrinterNames().contains(last.queue)) printer.setPrinterName(last.queue);
    } else if (last.toFile && !pdfFile.isEmpty()) {
        // The file entry of the dialog is its choice when the printer has a file.
        printer.setOutputFileName(pdfFile);
    }
}

namespace {

void printOnWorker(lk::WindowRef window, PrintJobRecord job, QString picturePath, QString pdfFile,
                   const PrintSource& source);

}  // namespace

void PrintWorker(lk::WindowRef window, PrintJobRecord job, QString picturePath, QString pdfFile, PrintSource source) {
    if (!window) return;
    try {
        printOnWorker(window, std::move(job), std::move(picturePath), std::move(pdfFile), source);
    } catch (const std::bad_alloc&) {
        // The window gets its controls back and hears why nothing more came.
        window->post(WM_PRINT_DONE, kPrintFailed, 0,
                     PrintOutcome{true, PrintResult::Failed, QString(), QStringLiteral("内存不足"), QString()});
    }
}

namespace {

void printOnWorker(lk::WindowRef window, PrintJobRecord job, QString picturePath, QString pdfFile,
                   const PrintSource& source) {
    PrintOutcome outcome;
    const auto done = [&] {
        const std::uintptr_t w = outcome.result == PrintResult::Delivered ? kPrintDelivered : kPrintFailed;
        window->post(WM_PRINT_DONE, w, 0, outcome);
    };
    // A blank label has no picture: its sheets are drawn on its paper's canvas.
    const QImage image = job.blankLabel ? QImage() : loadSheetPicture(picturePath);
    if (!job.blankLabel && image.isNull()) {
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
        useLabelPaper(*printer, job.paper);
        useLastDestination(*printer, job.lastPrinter, pdfFile);
        accepted = lk::userDialogs().choosePrinter(&w, *printer, pdfFile);
    });
    if (!accepted) {
        done();
        return;
    }

    const QString file = printer->outputFileName();
    const QString target = printTarget(*printer, job);
    // The SSCCs of a ledger's mark, committed before the first label.
    lk::LedgerCodes ledger;
    if (const QString refused = takeLedgerCodes(ledger, job, source, target); !refused.isEmpty()) {
        window->runOnWindowThread([refused](lk::DialogWindow& w) { lk::showMessage(&w, refused); });
        done();
        return;
    }
    // The window's controls went with the print command's click (the work
    // owner); the notice starts once the document has, and gives the flag
    // its 取消 button sets.
    const auto started = [&] {
        PrintCancelFlag cancel;
        window->runOnWindowThread([&](lk::DialogWindow& w) {
            if (auto* main = dynamic_cast<CLarkspanDlg*>(&w)) cancel = StartPrintNotice(*main);
            else StartBusyNotice(w);
        });
        return cancel;
    };
    outcome.result = printSheets(
        *printer, image, job, started,
        [&](long long drawn, long long sheets) {
            window->post(WM_PRINT_PROGRESS, static_cast<std::uintptr_t>(drawn), static_cast<std::intptr_t>(sheets));
            if (drawn < sheets) holdPrintWorker(PrintHoldPoint::BetweenSheets);
        },
        &outcome.reason);
    outcome.started = outcome.result != PrintResult::NotStarted;
    if (const QString unjournaled = finishLedgerCodes(ledger, outcome.result, !file.isEmpty(), target);
        !unjournaled.isEmpty() && outcome.reason.isEmpty())
        outcome.reason = QStringLiteral("打印记录没有更新：") + unjournaled;
    // Where the labels went, for the done handler.
    outcome.pdfFile = file.isEmpty() ? QString() : QFileInfo(jobFileName(file, job)).absoluteFilePath();
    if (file.isEmpty()) outcome.queue = printerQueue(*printer);
    done();
}

}  // namespace

#include "print_run.h"

#include "command_line.h"
#include "console_dialogs.h"
#include "cups_queue.h"
#include "design_dots_cache.h"
#include "design_identity.h"
#include "design_picture.h"
#include "headless_application.h"
#include "interruption.h"
#include "job_output.h"
#include "job_settings.h"
#include "carton_ssccs.h"
#include "journal_csv.h"
#include "label_run.h"
#include "ledger.h"
#include "ledger_codes.h"
#include "mark_file.h"
#include "print_procedure.h"
#include "private_folder.h"
#include "station_name.h"
#include "progress_line.h"
#include "run_ssccs.h"
#include "sheet_output.h"
#include "spreadsheet_table.h"
#include "untrusted_text.h"
#include "user_file.h"
#include "zpl_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral("larkspan-print");

// A PDF job of at least this many sheets a thread is drawn on several
// threads at once: below it, starting the threads and joining their
// documents would cost more than it saves. More threads than this would
// each hold a PDF writer's memory for little more speed.
constexpr long long kSheetsEachThread = 250;
constexpr int kDrawingThreads = 4;

void write(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
    std::fflush(to);
}

// A mistake of the command line: the message, then the usage.
int argumentError(const QString& message) {
    write(stderr, kProgram + QStringLiteral(": ") + message + QStringLiteral("\n\n") + usageText());
    return exit_status::kBadArguments;
}

// A job the label core refuses for what its mark or list says: one line,
// the usage would only bury it.
int dataError(const QString& message) {
    write(stderr, kProgram + QStringLiteral(": ") + message + QLatin1Char('\n'));
    return exit_status::kBadArguments;
}

// The ledger the run uses: --ledger, else LARKSPAN_LEDGER, else the
// user's own SQLite file.
QString ledgerLocation(const CommandLine& line) {
    return lk::ledgerLocation(line.ledger, qEnvironmentVariable("LARKSPAN_LEDGER"), qEnvironmentVariable("XDG_DATA_HOME"),
                              QDir::homePath());
}

// The folder of the user's cache of this program (its CacheLocation),
// "design-dots" in it, where a ZPL run keeps its design's dots; empty when
// there is none.
QString designDotsFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // A relative XDG_CACHE_HOME is no cache home (so the XDG rules say): the
    // one in the home folder is used instead, not one under whatever folder
    // the run was started in.
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!base.isEmpty() && !xdg.isEmpty() && QDir::isRelativePath(xdg)) {
        const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        base = QDir::homePath() + QStringLiteral("/.cache") + base.mid(generic.size());
    }
    if (base.isEmpty() || QDir::isRelativePath(base)) return QString();
    return base + QStringLiteral("/design-dots");
}

// One run of the program, from a checked command line on.
class PrintRun {
public:
    PrintRun(const CommandLine& line, const char* program) : line_(line), program_(program) {}
    ~PrintRun() { lk::setUserDialogs(nullptr); }
    int run();

private:
    bool makePrivateFolder();
    // The values the job starts from; none when --settings cannot be read
    // (the argument error is said then).
    std::optional<SavedSettings> startValues();
    // The packing list of the file; null (and said) when it cannot be read.
    // The carton column is the one named (with fallBack: where the header
    // holds it), else found by its name.
    std::shared_ptr<const lk::PackingList> readPackingList(const QString& path, const QString& cartonColumn,
                                                           bool fallBack);
    // A mark's page picture: embedded, or its design file imported; null
    // (and said) when it cannot be read. A blank label has none.
    QImage markPicture(const QByteArray& designJpeg, const QString& designFile);
    // A mark's embedded page picture as a file of the run's folder, written
    // once; empty when it cannot be written.
    QString embeddedDesignFile(const QByteArray& designJpeg);
    // The paper the job's sheets are drawn on (for a ZPL job, its label).
    SheetPaper jobPaper(const PrintJobRecord& job);
    // ZPL: looks for the design's dots kept by an earlier run of the same
    // design and placement, before the design is decoded; the design is
    // `file` (a mark's embedded page picture, or a picture design).
    void findDesignDots(const PrintJobRecord& job, const SheetPaper& paper, const QString& file, bool embedded);
    bool prepareOutput(const PrintJobRecord& job, int copies, int* status);
    // The job's SSCCs from the ledger (or its list), handed out and
    // recorded before the first label; false (and said) when refused.
    bool takeSsccs(PrintJobRecord& job, const QString& standInFile, int* status);
    // The journal's rows of the run say how it ended.
    void finishJournal(int status);
    int print(const LabelCanvas& canvas, const JobSettings& settings, const SheetPaper& paper);
    int fail(int status, const QString& message) {
        dialogs_.say(message);
        return status;
    }

    CommandLine line_;
    const char* program_;
    // Everything temporary of the run lives in this one folder.
    std::unique_ptr<lk::PrivateFolder> private_;
    std::unique_ptr<QGuiApplication> app_;
    ConsoleDialogs dialogs_{kProgram};
    ProgressLine progress_;
    // The PDF file asked for; a printer's job gets its own output.
    std::unique_ptr<JobOutput> file_;
    QString printerName_;
    QString embeddedDesign_;
    // The ledger's codes of a run with ledger SSCCs, and the job the
    // journal names (the print system's job, or the file).
    lk::LedgerCodes ledger_;
    QString journalJob_;
    // The design's dots of a ZPL job kept between runs: found under the
    // key (and the design then not decoded), or drawn by this run and kept
    // under it afterwards. No key: nothing is looked for or kept.
    struct DesignDots {
        std::unique_ptr<DesignDotsCache> cache;
        QByteArray key;
        std::optional<DesignIdentity> identity;
        QString file;
        std::optional<ZplDesignDots> found;
        ZplDesignDots drawn;
    } dots_;
};

bool PrintRun::makePrivateFolder() {
    // Folders that runs killed outright left behind go first.
    lk::removeStalePrivateFolders();
    private_ = std::make_unique<lk::PrivateFolder>(QStringLiteral("larkspan-print-"));
    if (!private_->isValid()) return false;
    interruption::removeOnInterrupt(QFile::encodeName(private_->path()).toStdString());
    // The temporary files of everything the run uses (the print system's
    // spool copy, a document conversion) go into it as well.
    qputenv("TMPDIR", QFile::encodeName(private_->path()));
    return true;
}

std::optional<SavedSettings> PrintRun::startValues() {
    // Default-constructed: the window's start-up defaults.
    SavedSettings saved;
    if (!line_.useSettings) return saved;
    switch (readSavedSettings(saved)) {
        case SavedSettingsStatus::NotFound: return SavedSettings{};
        case SavedSettingsStatus::Unreadable:
            // Printing the defaults instead would print a run nobody asked for.
            argumentError(QStringLiteral("--settings：保存的设置无法读取（设置文件已损坏或无法访问）：") +
                          savedSettingsPath());
            return std::nullopt;
        case SavedSettingsStatus::Found: break;
    }
    // With remembering off, the window restores nothing either.
    return saved.remember ? saved : SavedSettings{};
}

std::shared_ptr<const lk::PackingList> PrintRun::readPackingList(const QString& path, const QString& cartonColumn,
                                                                 bool fallBack) {
    const lk::TableFileResult table = lk::readTableFile(path);
    // A mark file from a stranger names the list: its name is quoted short.
    const QString subject = QStringLiteral("装箱单“") + lk::shownText(path) + QStringLiteral("”：");
    if (!table.ok()) {
        dialogs_.say(subject + table.error);
        return nullptr;
    }
    lk::PackingListResult list = lk::PackingList::fromTable(table.table, cartonColumn, fallBack);
    if (!list.ok()) {
        dialogs_.say(subject + list.error);
        return nullptr;
    }
    // A workbook of several sheets: which one the labels come from.
    if (const QString sheet = list.list.sheetRead(); !sheet.isEmpty()) dialogs_.say(subject + sheet);
    return std::make_shared<const lk::PackingList>(std::move(list.list));
}

QString PrintRun::embeddedDesignFile(const QByteArray& designJpeg) {
    if (!embeddedDesign_.isEmpty()) return embeddedDesign_;
    const QString path = private_->filePath(QStringLiteral("design.jpg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(designJpeg) != designJpeg.size()) return QString();
    file.close();
    embeddedDesign_ = path;
    return path;
}

QImage PrintRun::markPicture(const QByteArray& designJpeg, const QString& designFile) {
    if (designJpeg.isEmpty()) return loadDesignPicture(designFile, private_->path());
    // Loaded from a file as the window loads its page picture cache.
    const QString path = embeddedDesignFile(designJpeg);
    return path.isEmpty() ? QImage() : loadSheetPicture(path);
}

void PrintRun::findDesignDots(const PrintJobRecord& job, const SheetPaper& paper, const QString& file, bool embedded) {
    // Only a page picture made from a picture is kept: a document's page
    // comes from LibreOffice, which takes seconds beside which reading the
    // design's dots gains nothing.
    if (file.isEmpty() || (!embedded && designKind(file) != DesignKind::Picture)) return;
    auto cache = std::make_unique<DesignDotsCache>(designDotsFolder());
    if (!cache->usable()) return;
    // An interruption while an entry is written takes its hidden file with it.
    cache->setHiddenFileWatch([](const std::string& path, bool made) {
        if (made) interruption::removeOnInterrupt(path);
        else interruption::keepOnInterrupt(path);
    });
    std::optional<DesignIdentity> id = embedded ? pagePictureIdentity(file) : pictureDesignIdentity(file);
    if (!id) return;
    const ZplDesignPlacement placement = zplDesignPlacement(job, id->canvas, zplLabelMm(paper, job));
    if (!DesignDotsCache::fits(placement.labelDots)) return;
    dots_.key = cache->key(id->kind, id->digest, placement.bytes);
    dots_.found = cache->find(dots_.key, placement.labelDots);
    dots_.cache = std::move(cache);
    dots_.identity = std::move(id);
    dots_.file = file;
}

bool PrintRun::prepareOutput(const PrintJobRecord& job, int copies, int* status) {
    if (!line_.printer.isEmpty()) {
        const lk::PrintQueueLookup queue = lk::findPrintQueue(line_.printer);
        if (queue.status != lk::PrintQueueLookup::Status::Found) {
            QString why;
            if (queue.status == lk::PrintQueueLookup::Status::NoPrinters)
                why = QStringLiteral("没有可用的打印机：CUPS 打印服务没有运行，或者还没有添加打印机");
            else if (queue.status == lk::PrintQueueLookup::Status::NoLibrary ||
                     queue.status == lk::PrintQueueLookup::Status::NoResponse)
                why = queue.reason;
            else if (queue.status == lk::PrintQueueLookup::Status::NoDefault)
                why = QStringLiteral("没有默认打印机：请用 --printer 指定打印机（lpstat -p 可列出）");
            else
                why = QStringLiteral("打印机“%1”不存在（lpstat -p 可列出打印机）").arg(line_.printer);
            *status = fail(exit_status::kPrintFailed, why);
            return false;
        }
        printerName_ = queue.name;
        interruption::setMessage("已中断，打印作业没有发出");
        return true;
    }
    // An output that cannot be written is found before the design is read.
    file_ = std::make_unique<JobOutput>(FileTarget{line_.outputFile, copies}, jobFormat(job));
    if (!file_->open()) {
        *status = file_->targetRefused()
                      ? fail(exit_status::kBadArguments, file_->error())
                      : fail(exit_status::kPrintFailed,
                             QStringLiteral("无法写入文件“%1”：%2").arg(line_.outputFile, file_->error()));
        return false;
    }
    // Only the run's own hidden file is removed on an interruption; a
    // device or a pipe written to directly is not the run's.
    if (file_->isDirect()) {
        interruption::setMessage("已中断，输出没有写完整");
    } else {
        interruption::removeOnInterrupt(QFile::encodeName(file_->path()).toStdString());
        interruption::setMessage("已中断，没有留下输出文件");
    }
    return true;
}

bool PrintRun::takeSsccs(PrintJobRecord& job, const QString& standInFile, int* status) {
    if (!lk::jobUsesLedger(job)) {
        if (line_.newSscc) {
            *status = argumentError(QStringLiteral("--new-sscc 只用于由账本分配 SSCC 的唛头"));
            return false;
        }
        return true;
    }
    const lk::LedgerRefusal refused = ledger_.take(
        job, {ledgerLocation(line_), standInFile, QFileInfo(line_.design).absoluteFilePath(),
              printerName_.isEmpty() ? QFileInfo(line_.outputFile).absoluteFilePath() : printerName_, lk::stationName(),
              line_.newSscc});
    if (refused.refused()) {
        *status = refused.data ? dataError(refused.message) : fail(exit_status::kPrintFailed, refused.message);
        return false;
    }
    return true;
}

void PrintRun::finishJournal(int status) {
    if (!ledger_.taken()) return;
    const QString state = status != exit_status::kPrinted ? lk::journal_state::kFailed
                          : printerName_.isEmpty()       ? lk::journal_state::kWritten
                                                         : lk::journal_state::kSent;
    const QString error = ledger_.finish(state, journalJob_);
    if (!error.isEmpty()) dialogs_.say(QStringLiteral("打印记录没有更新：") + error);
}

SheetPaper PrintRun::jobPaper(const PrintJobRecord& job) {
    // A PDF file takes the mark's paper (A4 by default), without margins. A
    // printer prints on the paper it holds, inside its margins; or, with a
    // paper, the job asks for that paper and for its pages as they are, not
    // scaled to fit: a label printer's label is the whole page. In ZPL the
    // label is the whole paper, the mark's or the printer's.
    SheetPaper paper = sheetPaper(job.paper ? job.paper->mm : QSizeF(210, 297));
    if (!printerName_.isEmpty() && !job.paper) {
        const lk::PrintQueueMedia media = lk::printQueueMedia(printerName_);
        paper.layout = QPageLayout(QPageSize(media.sizeMm, QPageSize::Millimeter), QPageLayout::Portrait,
                                   media.marginsMm, QPageLayout::Millimeter);
    }
    return paper;
}

int PrintRun::print(const LabelCanvas& canvas, const JobSettings& settings, const SheetPaper& paper) {
    const PrintJobRecord& job = settings.job;
    // The sheets always become a file first (a PDF file, or the commands of
    // a label printer in ZPL): the output file itself, or for a printer a
    // file in the run's private folder that goes to the print system whole
    // once it is complete. An interruption while the sheets are drawn ends
    // the run right there, and nothing reaches the print system.
    const bool toPrinter = !printerName_.isEmpty();
    const OutputFormat& format = jobFormat(job);
    const QString document = format.documentName();
    std::vector<lk::PrintJobOption> options;
    if (toPrinter && job.paper) options = paperOptions(*job.paper);
    std::unique_ptr<JobOutput> queued;
    if (toPrinter)
        queued = std::make_unique<JobOutput>(
            QueueTarget{printerName_, private_->filePath(QStringLiteral("job.") + QLatin1String(format.suffix)),
                        kPrintDocumentName, settings.copies, options},
            format);
    JobOutput& output = toPrinter ? *queued : *file_;
    // A long PDF job is drawn on every core (four at most), each thread's
    // document in the run's own folder, which an interruption removes.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    output.setPdfThreads({std::clamp(cores, 1, kDrawingThreads), kSheetsEachThread, private_->path()});
    // A ZPL job draws its design from the dots an earlier run kept, or
    // keeps those it draws (and kept ones again whose graphic it made anew).
    const bool keepDots = !dots_.key.isEmpty();
    output.setZplDesign({dots_.found ? &*dots_.found : nullptr, keepDots ? &dots_.drawn : nullptr});
    const bool direct = !toPrinter && file_->isDirect();

    PrintSteps steps;
    steps.sheetDrawn = [this](long long drawn, long long sheets) { progress_.update(drawn, sheets); };
    steps.written = [&] {
        if (keepDots && dots_.drawn.isValid()) dots_.cache->keep(dots_.key, std::exchange(dots_.drawn, ZplDesignDots()));
        if (line_.verbose && dots_.cache && !dots_.cache->passedOver().isEmpty())
            write(stderr, kProgram + QStringLiteral(": ") + dots_.cache->passedOver() + QLatin1Char('\n'));
        progress_.finish();
    };
    // One core less than the machine has: the drawing takes one.
    steps.barcodeThreads = std::max(1, cores - 1);
    steps.handOver = [&](const std::function<bool()>& handOver) {
        // A device or a pipe was written as the sheets were drawn: there is
        // nothing left to put in place.
        if (direct) {
            handOver();
            return true;
        }
        // The hand-over is one step for an interruption, which waits for its
        // outcome so that its message says what happened.
        const interruption::HoldOff handingOver;
        if (toPrinter) {
            // Said only if the print system keeps the run waiting too long.
            interruption::setMessage("已中断，打印作业可能已经发出（lpstat -o 可列出打印作业）");
            const bool delivered = handOver();
            interruption::setMessage(delivered ? "已中断，打印作业已交给打印机" : "已中断，打印作业没有发出");
            return delivered;
        }
        // The file in place and the message saying so, as one step.
        const std::string hidden = QFile::encodeName(file_->path()).toStdString();
        if (!handOver()) return false;
        interruption::keepOnInterrupt(hidden);
        interruption::setMessage((QStringLiteral("已中断，") + document + QStringLiteral("已写完")).toStdString());
        return true;
    };
    const PrintEnding ending = printJob(output, paper, canvas, job, steps);
    // What the job or its output cannot carry (a barcode for some carton, a
    // barcode off the label printer's dots): nothing is kept or handed over.
    if (ending.end == PrintEnd::Refused) return dataError(ending.reason);
    const bool handedOn = ending.end == PrintEnd::Delivered || ending.end == PrintEnd::NotDelivered;

    const LabelRun run(job);
    const long long sheets = run.sheets();
    const long long labels = run.labels();
    const QString printed = QStringLiteral("已打印 %1 张，%2 个标签，").arg(sheets).arg(labels);
    if (!toPrinter) {
        const QString target = QFileInfo(line_.outputFile).absoluteFilePath();
        if (!handedOn)
            return fail(exit_status::kPrintFailed,
                        QStringLiteral("无法写入文件“%1”：%2没有写完整").arg(target, document) +
                            (direct ? QStringLiteral("（这是设备或管道，直接写入）") : QStringLiteral("，已删除")) +
                            (ending.reason.isEmpty() ? QString() : QStringLiteral("；") + ending.reason));
        journalJob_ = target;
        if (direct) {
            write(stdout, printed + QStringLiteral("已直接写入（设备或管道，不是普通文件）：") + target + QLatin1Char('\n'));
            return exit_status::kPrinted;
        }
        if (ending.end != PrintEnd::Delivered)
            return fail(exit_status::kPrintFailed, QStringLiteral("无法写入文件“%1”：%2").arg(target, ending.reason));
        write(stdout, printed + QStringLiteral("已保存为") + document + QStringLiteral("：") + target + QLatin1Char('\n'));
        return exit_status::kPrinted;
    }
    if (ending.end != PrintEnd::Delivered) {
        const QString reason = handedOn ? ending.reason : document + QStringLiteral("没有写完整");
        QString why = QStringLiteral("打印失败，文件未能传输至打印机：") + printerName_;
        // The print system's own words; messages on standard error take one line.
        if (!reason.isEmpty()) why += QStringLiteral("；原因：") + reason;
        return fail(exit_status::kPrintFailed, why);
    }
    if (output.queueJobId() > 0) journalJob_ = QStringLiteral("%1-%2").arg(printerName_).arg(output.queueJobId());
    QString done = printed + QStringLiteral("已发送至打印机：") + printerName_;
    if (settings.copies > 1) done += QStringLiteral("，%1 份").arg(settings.copies);
    write(stdout, done + QLatin1Char('\n'));
    return exit_status::kPrinted;
}

int PrintRun::run() {
    if (!makePrivateFolder())
        return fail(exit_status::kDesignUnreadable, private_->errorString());
    app_ = startHeadlessApplication(program_);
    QGuiApplication::setApplicationName(kProgram);
    lk::setUserDialogs(&dialogs_);

    // A mark file is the design with its elements and values; the command
    // line's options go over them. A design alone makes a mark of the start
    // values.
    Mark mark;
    const bool markFile = designKind(line_.design) == DesignKind::Mark;
    // A design file that is not there, or no file to read, is said as such
    // before anything is made of it.
    const auto designFileProblem = [](const QString& path) {
        const lk::UserFileProblem problem = lk::userFileProblem(path);
        if (problem == lk::UserFileProblem::None) return QString();
        return QStringLiteral("设计文件“%1”").arg(lk::shownText(path)) + lk::userFileProblemText(path, problem);
    };
    if (!markFile) {
        if (const QString why = designFileProblem(line_.design); !why.isEmpty())
            return fail(exit_status::kDesignUnreadable, why);
    }
    if (markFile) {
        MarkReadResult read = readMarkFile(line_.design);
        if (!read.ok()) return fail(exit_status::kDesignUnreadable, read.error);
        mark = std::move(read.mark);
        if (mark.designJpeg.isEmpty() && !mark.designFile.isEmpty()) {
            if (const QString why = designFileProblem(mark.designFile); !why.isEmpty())
                return fail(exit_status::kDesignUnreadable, why);
        }
        // A design file is imported anew, and its rectangle with it.
        if (mark.designJpeg.isEmpty() && !mark.designFile.isEmpty()) mark.designRect = designRectOf(mark.designFile);
    } else {
        const std::optional<SavedSettings> start = startValues();
        if (!start) return exit_status::kBadArguments;
        mark = startMark(line_.design, *start, line_.useSettings);
        mark.designRect = designRectOf(line_.design);
    }
    std::shared_ptr<const lk::PackingList> list;
    const QString data = !line_.dataFile.isEmpty() ? line_.dataFile : mark.dataFile;
    if (data.isEmpty() && !line_.cartonColumn.isEmpty())
        return argumentError(QStringLiteral("--carton-column 需要装箱单：请用 --data 给出装箱单，或用带装箱单的唛头文件"));
    if (!data.isEmpty()) {
        // --carton-column names the column; else the mark's choice, which
        // another list given with --data need not share.
        const QString column = !line_.cartonColumn.isEmpty() ? line_.cartonColumn : mark.cartonColumn;
        list = readPackingList(data, column, line_.cartonColumn.isEmpty() && !line_.dataFile.isEmpty());
        if (!list) return exit_status::kDesignUnreadable;
    }
    const bool blank = !mark.hasDesign();
    const QByteArray designJpeg = mark.designJpeg;
    const QString designFile = mark.designFile;
    JobSettings settings = resolveJob(line_, std::move(mark), list);
    if (!settings.error.isEmpty())
        return settings.commandLine ? argumentError(settings.error) : dataError(settings.error);
    int status = exit_status::kPrintFailed;
    if (!prepareOutput(settings.job, settings.copies, &status)) return status;

    const SheetPaper paper = jobPaper(settings.job);
    // A blank label has no picture: its canvas is its paper's.
    LabelCanvas canvas = labelCanvas(QImage(), settings.job);
    if (!blank) {
        dialogs_.setSubject(line_.design);
        const int shownBefore = dialogs_.messagesShown();
        if (settings.job.printer.language == PrinterLanguage::Zpl) {
            const bool embedded = markFile && !designJpeg.isEmpty();
            findDesignDots(settings.job, paper,
                           embedded ? embeddedDesignFile(designJpeg) : markFile ? designFile : line_.design, embedded);
        }
        if (dots_.found) {
            // The dots stand in for the picture: only its size is needed.
            canvas = LabelCanvas(QImage(), dots_.identity->canvas);
        } else {
            const QImage picture =
                markFile ? markPicture(designJpeg, designFile) : loadDesignPicture(line_.design, private_->path());
            if (picture.isNull()) {
                // Every failure gets a word, also one the import passes over in silence.
                if (dialogs_.messagesShown() == shownBefore)
                    dialogs_.say(designKind(line_.design) == DesignKind::Document
                                     ? QStringLiteral("无法转换文档的第一页")
                                     : QStringLiteral("无法读取设计文件"));
                return exit_status::kDesignUnreadable;
            }
            canvas = labelCanvas(picture, settings.job);
            // Dots are kept only for the picture their key describes: a
            // design changed while it was read is not kept under the old key.
            if (!dots_.key.isEmpty() &&
                (picture.size() != dots_.identity->canvas || designDigest(dots_.file) != dots_.identity->digest))
                dots_.key.clear();
        }
        dialogs_.setSubject(QString());
    }
    // A list's cartons are its order's; without a list, the mark's (or the design's).
    if (!takeSsccs(settings.job, !data.isEmpty() ? data : line_.design, &status)) return status;
    status = print(canvas, settings, paper);
    finishJournal(status);
    return status;
}

// --journal: the journal's rows as CSV, to standard output or a file put in
// place whole.
int runJournal(const CommandLine& line, int argc, char** argv) {
    // Qt's database drivers are plugins, which an application loads.
    QCoreApplication app(argc, argv);
    const QString location = ledgerLocation(line);
    lk::LedgerOpenResult opened = lk::openLedger(location);
    if (!opened.ledger) {
        write(stderr, kProgram + QStringLiteral(": ") + opened.error + QLatin1Char('\n'));
        return exit_status::kDesignUnreadable;
    }
    std::vector<lk::JournalRow> rows;
    lk::JournalFilter filter;
    if (line.order) filter.order = *line.order;
    filter.since = line.since;
    if (const QString error = opened.ledger->journal(filter, rows); !error.isEmpty()) {
        write(stderr, kProgram + QStringLiteral(": ") + error + QLatin1Char('\n'));
        return exit_status::kDesignUnreadable;
    }
    const QByteArray csv = lk::journalCsv(rows);
    if (line.outputFile.isEmpty()) {
        std::fwrite(csv.constData(), 1, static_cast<std::size_t>(csv.size()), stdout);
        std::fflush(stdout);
        return exit_status::kPrinted;
    }
    QSaveFile file(line.outputFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        write(stderr, kProgram + QStringLiteral(": 无法写入文件“%1”：%2\n").arg(line.outputFile, file.errorString()));
        return exit_status::kPrintFailed;
    }
    write(stdout, QStringLiteral("打印记录 %1 行，已保存为 CSV 文件：%2\n")
                      .arg(rows.size())
                      .arg(QFileInfo(line.outputFile).absoluteFilePath()));
    return exit_status::kPrinted;
}

}  // namespace

int runLarkspanPrint(int argc, char** argv) {
    interruption::install();
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    switch (parsed.action) {
        case ParsedCommandLine::Action::Help: write(stdout, usageText()); return exit_status::kPrinted;
        case ParsedCommandLine::Action::Version:
            write(stdout, kProgram + QStringLiteral(" ") + QStringLiteral(LARKSPAN_VERSION) + QLatin1Char('\n'));
            return exit_status::kPrinted;
        case ParsedCommandLine::Action::Error: return argumentError(parsed.error);
        case ParsedCommandLine::Action::Journal: return runJournal(parsed.line, argc, argv);
        case ParsedCommandLine::Action::Print: break;
    }
    int status = exit_status::kPrintFailed;
    try {
        status = PrintRun(parsed.line, argc > 0 ? argv[0] : "larkspan-print").run();
    } catch (const std::bad_alloc&) {
        // The run's own files went as it unwound; nothing was printed.
        write(stderr, kProgram + QStringLiteral(": 内存不足，没有打印\n"));
    }
    interruption::waitIfUnderway();
    return status;
}

#pragma once
// The formats a job goes out in, one row each: a PDF, which every print
// system takes and its driver turns into the printer's own language; or a
// label printer's own commands (ZPL), which a queue passes to the printer as
// they are. Everything the rest of the program knows of a format is read
// from its row, so that another printer language is its own writer and
// refusal plus one row here.

#include "barcode_symbol.h"
#include "job_refusal_value.h"
#include "label_printer.h"
#include "label_render.h"
#include "print_job_record.h"
#include "sheet_output.h"
#include "zpl_design_dots.h"

#include <QString>

#include <optional>
#include <span>

// What a writer is given: the document's file and the job's sheets, as
// JobOutput::write() takes them.
struct FormatWrite {
    QString path;
    const SheetPaper& paper;
    const LabelCanvas& canvas;
    const PrintJobRecord& job;
    int copies = 1;  // each label's copies, for a format that carries them
    const SheetProgress& sheetDrawn;
    const SheetStop& stop;
    const std::function<void()>& begun;
    const PdfThreads& threads;
    ZplDesignReuse design;
    QString* error = nullptr;
};

struct OutputFormat {
    // How a print queue is handed the document.
    enum class Submission {
        Driver,  // through the queue's driver, with the queue's options (paper, copies, sides)
        Raw,     // to the printer as it is: no option applies, the copies are in the commands
    };

    PrinterLanguage language;
    const char* name;         // --language and a mark file's printer.language: "pdf", "zpl"
    const char* suffix;       // the ending of its files, without the dot
    const char* displayName;  // in messages: "用 ZPL 打印", "ZPL文件"
    const char* choice;       // the window's 打印机语言 entry
    // Drawn on the printer's own dots, one label a page: no job goes out
    // without the printer's resolution.
    bool needsDpi;
    Submission submission;
    // What a barcode of the format needs of its symbol: the modules to draw,
    // or only the size, when the printer draws the symbol from its commands.
    BarcodeNeed barcodes;
    SheetsWritten (*write)(const FormatWrite& w);
    // Why a job cannot go out in the format, beyond what every job is
    // checked for; none: it can.
    std::optional<JobRefusal> (*refusal)(const PrintJobRecord& job);

    // Whether the document carries each label's copies itself (a file of it
    // as well as a queue's job).
    bool copiesInDocument() const { return submission == Submission::Raw; }
    // "PDF文件", "ZPL文件".
    QString documentName() const;
};

// Every format, the window's list in order; the first is the default.
std::span<const OutputFormat> outputFormats();
const OutputFormat& outputFormat(PrinterLanguage language);
// The format a job goes out in: its printer's language.
const OutputFormat& jobFormat(const PrintJobRecord& job);
// The format of that name ("pdf", "zpl", exactly); none for any other.
const OutputFormat* outputFormatNamed(const QString& name);
// The format a file name asks for by its ending (in any letter case); none
// for any other.
const OutputFormat* outputFormatOfFile(const QString& path);
// "pdf、zpl 或 tspl": the names, as a message lists them.
QString outputFormatNames();

// What no label printer's language carries, in the words of the format:
// several labels a sheet (it prints one label a page), a job without the
// printer's resolution, or an element in a colour (it prints only black:
// white is paper, and the number and the texts that change from label to
// label must be black to print at all; pictures and the design print their
// dark half, as any one-bit printer prints a picture).
std::optional<JobRefusal> labelPrinterRefusal(const OutputFormat& format, const PrintJobRecord& job);

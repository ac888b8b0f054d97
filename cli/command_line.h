#pragma once
// The command line of larkspan-print: what each argument says, checked as
// far as its text goes. Values that are not given stay empty, so that they
// can come from the window's defaults or its remembered settings.

#include "color_ref.h"
#include "label_paper.h"
#include "label_printer.h"

#include <QDate>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// Exit statuses of larkspan-print.
namespace exit_status {
constexpr int kPrinted = 0;
constexpr int kBadArguments = 2;
constexpr int kDesignUnreadable = 3;
constexpr int kPrintFailed = 4;
}  // namespace exit_status

// The highest carton number the command line takes.
constexpr int kMaxCartonNumber = 999999;

struct CommandLine {
    QString design;  // the design file, as given

    std::optional<int> firstNumber;      // --from
    std::optional<int> lastNumber;       // --to
    std::optional<int> labelsPerSheet;   // --per-sheet
    std::optional<double> x;             // --x: number rectangle's left edge / page width
    std::optional<double> y;             // --y: number rectangle's top edge / page height
    std::optional<int> size;             // --size: cell height in preview pixels
    std::optional<QString> face;         // --face
    std::optional<lk::ColorRef> color;   // --color
    std::optional<int> direction;        // --turned (1) or --upright (0)
    std::optional<QString> prefix;       // --prefix
    std::optional<int> digits;           // --digits
    std::optional<QString> suffix;       // --suffix
    std::optional<bool> withTotal;       // --total, --total-of or --no-total
    std::optional<int> total;            // --total-of, up to the dialog's limit (0 with --total: the last number)
    std::optional<double> offsetXmm;     // --offset-x
    std::optional<double> offsetYmm;     // --offset-y
    std::optional<int> copies;           // --copies
    bool useSettings = false;            // --settings
    bool cutLines = false;               // --cut-lines
    bool keepProportions = false;        // --keep-proportions
    bool designOnly = false;             // --design-only
    bool verbose = false;                // --verbose: say what the run passed over
    QString numbers;                     // --numbers: the reprint list, as typed
    std::optional<int> startAt;          // --start-at
    std::optional<LabelPaper> paper;     // --paper
    std::optional<PrinterLanguage> language;  // --language
    std::optional<int> dpi;              // --dpi: the printer's resolution
    std::optional<double> gapMm;         // --gap: TSPL's gap between labels
    bool tsplNoStore = false;            // --tspl-no-store: TSPL without the printer's file memory

    QString dataFile;    // --data: the packing list
    QString cartonColumn;  // --carton-column: the packing list's carton column by its header
    QString outputFile;  // --output: a PDF file, or with ZPL a .zpl file; with --journal a .csv file
    QString printer;     // --printer ("default": the default queue)

    QString ledger;       // --ledger: a postgresql:// URI or a SQLite file; empty: LARKSPAN_LEDGER, else the default
    bool newSscc = false; // --new-sscc: the cartons printed get new serials, the old ones void
    bool journal = false; // --journal: the journal as CSV instead of a print
    std::optional<QString> order;  // --order: the journal of one order
    QDate since;                   // --since: the journal from that day on
};

struct ParsedCommandLine {
    enum class Action { Print, Journal, Help, Version, Error };
    Action action = Action::Error;
    CommandLine line;
    QString error;  // one line naming the argument and what it takes
};

// Reads the arguments (without the program's name).
ParsedCommandLine parseCommandLine(const QStringList& arguments);

// What a design file is, by its ending in any letter case.
enum class DesignKind { Picture, Document, Mark, Unsupported };
DesignKind designKind(const QString& path);

// The usage, shown by --help and after every argument error.
QString usageText();

// Error texts that the later checks share with the parser.
QString invalidValueMessage(const QString& option, const QString& value, const QString& allowed);
QString reversedRangeMessage(int first, int last);
// The output a file name asks for by its ending (.pdf or .zpl, in any
// letter case); nothing for any other.
std::optional<PrinterLanguage> outputFormatOf(const QString& path);
// Why an output file's name does not suit the language; empty when it does.
QString outputNameMismatch(const QString& path, PrinterLanguage language);
QString copiesToFileMessage();

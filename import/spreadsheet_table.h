#pragma once
// Reads the table of a packing-list file: a .csv file directly, the first
// visible sheet of an .xlsx, .xls, .ods or .et file by having LibreOffice
// convert it to flat ODS XML (flat_ods_sheet.h): a range merged over rows
// gives each of its rows its text, and the table names the sheet read when
// the workbook has several. LibreOffice recalculates every formula as it
// loads the file, so a result saved stale never prints. Cells that show a
// formula's error value (in a CSV file: the text of one, "#REF!",
// "Err:508") are marked for the list to refuse.
//
// LibreOffice runs headless with a profile, home, cache and temporary
// folder of its own in a private temporary folder, on a copy of the file,
// bounded by a time limit, without network, with macros off and linked
// content left unloaded; its process group is killed at the end, and ends
// with the program. The file is bounded by the table limits (64 MB by
// default), the XML it becomes by four times that, and what is read of
// them by the limits.

#include "table_limits.h"
#include "text_table.h"

#include <QString>

namespace lk {

struct SpreadsheetReadOptions {
    QString soffice;         // the LibreOffice program; empty: "soffice" on PATH
    int timeoutMs = 60000;   // for the conversion
    TableLimits limits;
};

struct TableFileResult {
    TextTable table;
    QString error;  // the message for the user; empty when read
    bool ok() const { return error.isEmpty(); }
};

// Whether `path` names a file of a kind readTableFile reads (by its suffix).
bool isTableFileName(const QString& path);

// Whether the LibreOffice at `soffice` (a path, or a name on PATH) has its
// spreadsheet component.
bool hasSpreadsheetConverter(const QString& soffice);

TableFileResult readTableFile(const QString& path, const SpreadsheetReadOptions& options = {});

}  // namespace lk

#pragma once
// Reads the table of a packing-list file: a .csv file directly, the first
// sheet of an .xlsx, .xls, .ods or .et file by having LibreOffice convert it
// to UTF-8 CSV. LibreOffice runs headless with a profile, home, cache and
// temporary folder of its own in a private temporary folder, on a copy of
// the file, bounded by a time limit, without network, with macros off and
// linked content left unloaded; its process group is killed at the end, and
// ends with the program. The file and the CSV it becomes are bounded by the
// table limits (64 MB by default), and so is what is read of them.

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

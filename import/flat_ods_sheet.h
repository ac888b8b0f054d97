#pragma once
// Reads the first visible sheet of a workbook that LibreOffice wrote as flat
// ODS XML (.fods): each cell's text as the spreadsheet shows it, its
// paragraphs joined by line breaks; notes, pictures and other sheets left
// out. A range merged over several rows gives every one of its rows its
// text (in the range's first column); cells showing a formula's error value
// are marked; the sheet's name is kept when the workbook has several.
//
// The XML is read as a stream and strictly: a document type, an entity, a
// count that is not a number, or XML that is not well-formed is refused.
// Empty rows and cells at the end are never made, whatever the repeat
// counts say; what would be kept is bounded by TableLimits, and the text
// of all cells by TableLimits::fileBytes characters.

#include "table_limits.h"
#include "text_table.h"

#include <QString>

class QIODevice;

namespace lk {

struct FlatOdsSheet {
    TextTable table;
    QString error;  // the message for the user; empty when read
    bool ok() const { return error.isEmpty(); }
};

FlatOdsSheet readFlatOdsSheet(QIODevice& xml, const TableLimits& limits = {});

}  // namespace lk

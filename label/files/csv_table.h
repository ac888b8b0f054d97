#pragma once
// Reads a CSV file's bytes into a table of cells (RFC 4180): cells parted by
// a separator, rows by CRLF or LF (a lone CR as well); a cell in double
// quotes may hold separators, line breaks and doubled quotes ("" for one ").
//
// The separator is the comma, the tab (Excel's "Unicode 文本") or the
// semicolon (Excel where the decimal mark is a comma): the one that parts
// the first rows into the most rows of one width.
//
// The text is UTF-16 when the file starts with its byte order mark (or its
// ASCII characters come with a zero byte each), UTF-8 when the bytes are
// valid UTF-8 (a BOM is dropped), otherwise GB18030, which is what Excel
// writes on a Chinese system. A file put together from files of two of these
// encodings is refused naming the first row of the other one: read in one
// encoding, the rows of the other would print as garbage.
//
// Lenient where Excel files can be odd: a quote inside an unquoted cell is
// kept as it is, text after a closing quote is added to the cell, and the
// last row needs no line end. Refused, naming the row where the quote
// opened: a quote that is never closed (it would swallow every row after
// it), and a quoted cell whose lines look like rows of cartons (a stray
// quote closed by another one rows further down).
//
// Bounded by TableLimits: a file that passes one is refused, never read in
// part.

#include "table_limits.h"
#include "text_table.h"

#include <QByteArray>
#include <QChar>
#include <QString>

namespace lk {

enum class CsvEncoding { Utf8, Gb18030, Utf16LE, Utf16BE };

struct CsvReadResult {
    TextTable table;
    QString error;  // the message for the user; empty when read
    CsvEncoding encoding = CsvEncoding::Utf8;
    QChar separator = u',';
    bool ok() const { return error.isEmpty(); }
};

// Which encoding the bytes are read in (the file as a whole; single rows of
// another encoding are found while reading).
CsvEncoding detectCsvEncoding(const QByteArray& bytes);

// Reads the bytes of a CSV file. `separator`: the one to use; none (a null
// QChar): found from the first rows.
CsvReadResult readCsvTable(const QByteArray& bytes, const TableLimits& limits = {}, QChar separator = {});

// Reads CSV text (the separator found as above).
CsvReadResult readCsvText(const QString& text, const TableLimits& limits = {});

}  // namespace lk

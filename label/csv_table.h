#pragma once
// Reads a CSV file's bytes into a table of cells (RFC 4180): cells parted by
// commas, rows by CRLF or LF (a lone CR as well); a cell in double quotes may
// hold commas, line breaks and doubled quotes ("" for one "). The text is
// UTF-8 (a BOM is dropped) when the bytes are valid UTF-8, otherwise GB18030,
// which is what Excel writes on a Chinese system.
//
// Lenient where Excel files can be odd: a quote inside an unquoted cell is
// kept as it is, text after a closing quote is added to the cell, a quote
// left open runs to the end of the file, and the last row needs no line end.

#include "text_table.h"

#include <QByteArray>
#include <QString>

namespace lk {

enum class CsvEncoding { Utf8, Gb18030 };

// Which encoding the bytes are read in.
CsvEncoding detectCsvEncoding(const QByteArray& bytes);

// The bytes as text, BOM dropped.
QString decodeCsvText(const QByteArray& bytes);

// The cells of CSV text.
TextTable parseCsvText(const QString& text);

// decodeCsvText, then parseCsvText.
TextTable readCsvTable(const QByteArray& bytes);

}  // namespace lk

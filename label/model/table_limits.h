#pragma once
// The most a packing list may hold. A real list has a few thousand rows at
// most and a few dozen columns; these bounds lie far above that, and keep a
// file from a stranger from taking more than a few hundred megabytes or more
// than a few seconds, whatever it holds. What goes past one is refused with
// "装箱单过大：" and the bound it passed.

#include <QtGlobal>

namespace lk {

struct TableLimits {
    qint64 fileBytes = 64LL * 1024 * 1024;  // the file, and the CSV a spreadsheet is converted to
    qsizetype rows = 100000;                // rows of the file, blank ones too
    qsizetype columns = 1000;               // cells of one row up to its last non-empty one
    qsizetype cellChars = 10000;            // characters (UTF-16 units) of one cell
    qsizetype cells = 4000000;              // cells kept in all
};

}  // namespace lk

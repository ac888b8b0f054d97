#pragma once
// A sheet of text cells, as a packing list is read from a CSV file or a
// spreadsheet: rows of cells, each row as long as its own cells. Row i of
// `rows` is row i + 1 as the spreadsheet shows it.
//
// What a spreadsheet says beyond the text, for the list to judge the rows
// that print: the cells that show a formula's error value, the cells that
// repeat a range merged over several rows, and which of a workbook's sheets
// was read.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace lk {

struct TextTable {
    // A cell: 1-based row, 0-based column.
    using Cell = std::pair<int, int>;

    std::vector<QStringList> rows;
    // Cells whose text is an error value (#REF!, #DIV/0!, Err:508), sorted.
    std::vector<Cell> errorCells;
    // Cells below the first row of a range merged over several rows, sorted:
    // they hold the range's text as well.
    std::vector<Cell> mergedBelow;
    // The sheet read, when the workbook has more than one; empty otherwise.
    QString sheet;

    // The cell at 1-based `row` and 0-based `column`; empty beyond the end.
    QString cell(int row, int column) const {
        if (row < 1 || row > int(rows.size())) return {};
        const QStringList& r = rows[size_t(row - 1)];
        return column >= 0 && column < r.size() ? r[column] : QString();
    }
    bool isError(int row, int column) const {
        return std::binary_search(errorCells.begin(), errorCells.end(), Cell{row, column});
    }
    bool isMergedBelow(int row, int column) const {
        return std::binary_search(mergedBelow.begin(), mergedBelow.end(), Cell{row, column});
    }
};

// The column's name as a spreadsheet shows it: A … Z, AA … for 0-based `column`.
inline QString columnLetters(int column) {
    QString out;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) out.prepend(QChar(u'A' + (n - 1) % 26));
    return out;
}

}  // namespace lk

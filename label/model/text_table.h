#pragma once
// A sheet of text cells, as a packing list is read from a CSV file or a
// spreadsheet: rows of cells, each row as long as its own cells. Row i of
// `rows` is row i + 1 as the spreadsheet shows it.

#include <QStringList>

#include <vector>

namespace lk {

struct TextTable {
    std::vector<QStringList> rows;

    // The cell at 1-based `row` and 0-based `column`; empty beyond the end.
    QString cell(int row, int column) const {
        if (row < 1 || row > int(rows.size())) return {};
        const QStringList& r = rows[size_t(row - 1)];
        return column >= 0 && column < r.size() ? r[column] : QString();
    }
};

}  // namespace lk

#pragma once
// A packing list (装箱单): which cartons there are and what each carries.
//
// The header row is the first row holding a carton column: a cell that,
// ignoring case, spaces, dots, "/", "(", ")" and a final S, with "#" read as
// NO, reads 箱号, 件号, 箱次, CNO, CTNNO, CTNSNO, CARTONNO, CARTONSNO,
// CARTONNUMBER or CASENO: "C/NO.", "C/NOS.", "CTN NO.", "CTN#",
// "CARTON NO(S).", "CASE NO.", "箱 号". Rows above it (company, title,
// invoice number) are ignored. Without such a cell the message shows the
// header that was read, so that the clerk sees what the column is called. Every other non-empty header cell, trimmed, names a
// field; a name used twice names its first column. A merged header cell
// comes out of the spreadsheet as its text in its first column and empty
// cells after it, so it names one field.
//
// Each row below stands for the cartons in its carton cell, a number ("17")
// or a range ("1-120", "1~120", "1－120", "1 - 120", "1至120", "1到120"),
// and gives every one of them its cells. Skipped: rows with an empty carton
// cell (blank rows, subtotals), rows whose first non-empty cell begins with
// 合计 or 总计, or with the word TOTAL or SAY TOTAL in any case ("TOTAL:",
// "TOTAL: 96 CTNS", "Total cartons"), and a second header line whose carton
// cell is again a carton column's name (a bilingual header). The list ends
// at the last row whose carton cell holds a carton: rows below it whose
// carton cell holds words (two letters or more, not after a digit: "SAY
// TOTAL NINETY-SIX (96) CARTONS ONLY", "Signature", "备注") are its footer;
// such a row between carton rows is refused like any other carton cell that
// is not a carton.
//
// A row below a carton cell merged over several rows (one carton holding
// several articles) is that row's, and skipped as well.
//
// The list is refused whole, naming the row as the spreadsheet numbers it,
// when a cell its label can print shows a formula's error value (naming the
// column too), a carton cell is neither a number nor a range, a range is reversed, a
// number is 0 or above 999999, a carton appears twice, a cell of a carton's
// row holds a character a label must not print (a control character, or a
// format character such as a bidirectional override; a line break is fine),
// there is no carton column, or no row holds a carton.
//
// A list whose carton column has a name of its own ("唛号", "PKG") is read
// with that name given (the clerk's choice, kept in the mark): the header
// row is then the first row holding a cell of exactly that name, trimmed.
// A list without it is refused naming it, or with `fallBack` read as
// without a name (a mark's choice tried on another order's list). When no
// carton column is found, the result lists the cells of the row that most
// likely is the header, for the clerk to choose from. Messages quote the
// list's cells short and with control characters escaped (lk::shownText).

#include "text_table.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace lk {

struct PackingListRow {
    int sheetRow = 0;    // the row number as the spreadsheet shows it (1-based)
    QString cartonText;  // the carton cell, trimmed
    int first = 0;       // its cartons: first..last
    int last = 0;
    QStringList values;  // one per field, in the order of PackingList::fields()
};


struct PackingListResult;

class PackingList {
public:
    // Reads `table`; the result holds the list or the message why not.
    static PackingListResult fromTable(const TextTable& table, const QString& cartonColumn = QString(),
                                       bool fallBack = false);

    // The field names, in column order.
    const QStringList& fields() const { return fields_; }
    // The rows that hold cartons, in the list's order.
    const std::vector<PackingListRow>& rows() const { return rows_; }
    // The sheet row of the header.
    int headerRow() const { return headerRow_; }
    // The carton column's name as it was given, when the list was read by it;
    // empty when the column was found by its name.
    const QString& namedCartonColumn() const { return namedCartonColumn_; }

    // Every carton, in the list's order.
    std::vector<int> cartons() const;
    qsizetype cartonCount() const { return cartonCount_; }
    int smallestCarton() const { return smallest_; }
    // The largest carton number: the total for {N}.
    int largestCarton() const { return largest_; }

    // The row of carton `number`, or null when the list does not hold it.
    // Binary search over the rows' ranges.
    const PackingListRow* rowOf(int number) const;
    bool contains(int number) const { return rowOf(number) != nullptr; }

    // "装箱单：3 行，共 315 箱（1–315）": the rows that hold cartons, the
    // number of cartons, the smallest and largest carton; and which sheet
    // was read when the workbook has several ("，读取工作表“装箱单”").
    QString summary() const;
    // "读取工作表“装箱单”" when the list is a sheet of a workbook of several; empty otherwise.
    QString sheetRead() const;

private:
    QStringList fields_;
    std::vector<PackingListRow> rows_;
    std::vector<int> byFirst_;  // row indices sorted by their first carton
    int headerRow_ = 0;
    QString namedCartonColumn_;
    QString sheet_;  // TextTable::sheet
    qsizetype cartonCount_ = 0;
    int smallest_ = 0;
    int largest_ = 0;
};

struct PackingListResult {
    PackingList list;
    QString error;  // the message for the user; empty when read
    // When no carton column was found: the cells of the row that most likely
    // is the header, trimmed, each once, in column order; only cells that can
    // name a column (short, printable, without braces). Empty otherwise.
    QStringList headerCells;
    bool ok() const { return error.isEmpty(); }
};

// Whether a header cell names the carton column.
bool isCartonColumnName(const QString& cell);

// The longest name a chosen carton column may have.
constexpr int kMaxCartonColumnName = 100;

}  // namespace lk

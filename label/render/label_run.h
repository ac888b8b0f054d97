#pragma once
// The print run: which carton numbers go on which sheet. A plain run is the
// range firstNumber..lastNumber; with a packing list it is the list's
// cartons within that range, in the list's order; a reprint list replaces
// either. A run that starts at cell K of its first sheet leaves the cells
// before it empty.

#include "carton_list.h"
#include "print_job_record.h"

#include <vector>

// The carton numbers on one sheet of a plain run: `count` numbers from `first` on.
struct SheetNumbers {
    int first = 0;
    int count = 0;
};

// Sheets the job prints: none when the run is empty or labelsPerSheet is
// neither 1 nor 2.
long long sheetCount(const PrintJobRecord& job);
// The numbers on sheet k (counting from 0) of a plain run.
SheetNumbers sheetNumbers(const PrintJobRecord& job, long long k);

// The cartons of a run, sheet by sheet. A plain run keeps no list.
class LabelRun {
public:
    // An empty cell of a sheet.
    static constexpr int kEmptyCell = 0;

    explicit LabelRun(const PrintJobRecord& job);
    long long labels() const { return labels_; }
    long long sheets() const;
    // The cartons on sheet k, in their cells' order; kEmptyCell where a
    // cell is left empty (before the run's first cell).
    std::vector<int> sheet(long long k) const;
    // Every carton of the run, in order (for a plain run, made on asking).
    std::vector<int> cartons() const;
    // Where sheet k's first label is in the run's order (labels() from the
    // sheet after the last on).
    long long firstLabel(long long k) const;

private:
    int carton(long long i) const;

    int first_ = 0;
    int perSheet_ = 0;
    int skipped_ = 0;  // empty cells before the first label
    long long labels_ = 0;
    std::vector<int> listed_;  // the packing list's or the reprint list's cartons
    bool fromList_ = false;
};

// The sheets [first, end) of share i of `count` shares of a run of `sheets`,
// whole shares in order: how a long run is drawn on several threads, and how
// the check beside it hands each its symbols.
struct SheetShare {
    long long first = 0;
    long long end = 0;
};
SheetShare sheetShare(long long sheets, int count, int i);

// A reprint list as typed ("17, 45, 102-105") read over the job's run (its
// range, or its packing list's cartons in the range; the job's own reprint
// list aside): the cartons, or the message naming the entry it refuses.
lk::CartonListResult readReprintList(const QString& text, const PrintJobRecord& job);

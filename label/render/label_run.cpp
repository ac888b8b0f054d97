/*
 * Works out which carton numbers a job prints and on which sheet. The LabelRun constructor settles
 * the run once: an unknown labels-per-sheet count or a reversed range zeroes perSheet_, so the run
 * has no sheets; otherwise the cartons come from the reprint list, else the packing list's cartons
 * within the range, else the plain range. The sheet queries count cells over the whole run with
 * the empty leading cells first, so they agree on where each label falls.
 */
#include "label_run.h"

#include "sheet_layout.h"

#include <algorithm>
#include <unordered_set>

long long sheetCount(const PrintJobRecord& job) { return LabelRun(job).sheets(); }

SheetNumbers sheetNumbers(const PrintJobRecord& job, long long k) {
    const long long first = job.firstNumber + k * job.labelsPerSheet;
    // Counted in long long, and clamped to 0 past the end and to a full sheet at most: first 100,
    // two a sheet, last 107, so sheet 3 starts at 106 and holds 2.
    const long long left = static_cast<long long>(job.lastNumber) - first + 1;
    return {static_cast<int>(first), static_cast<int>(std::clamp<long long>(left, 0, job.labelsPerSheet))};
}

LabelRun::LabelRun(const PrintJobRecord& job) : first_(job.firstNumber), perSheet_(job.labelsPerSheet) {
    if (!knownLabelsPerSheet(perSheet_) || job.firstNumber > job.lastNumber) {
        perSheet_ = 0;
        return;
    }
    // Any startAt outside 1..perSheet_ is clamped, so between 0 and perSheet_-1 cells are left
    // empty.
    skipped_ = std::clamp(job.startAt, 1, perSheet_) - 1;
    if (!job.reprint.empty()) {
        fromList_ = true;
        listed_ = job.reprint;
        labels_ = static_cast<long long>(listed_.size());
        return;
    }
    if (job.packingList) {
        fromList_ = true;
        for (int n : job.packingList->cartons())
            if (n >= job.firstNumber && n <= job.lastNumber) listed_.push_back(n);
        labels_ = static_cast<long long>(listed_.size());
        return;
    }
    labels_ = static_cast<long long>(job.lastNumber) - job.firstNumber + 1;
}

long long LabelRun::sheets() const {
    // Ceiling division of the cells used, empty ones included: 5 labels from cell 2 at two a sheet
    // give (5 + 1 + 1) / 2 = 3 sheets.
    return perSheet_ > 0 && labels_ > 0 ? (labels_ + skipped_ + perSheet_ - 1) / perSheet_ : 0;
}

int LabelRun::carton(long long i) const {
    return fromList_ ? listed_[static_cast<std::size_t>(i)] : static_cast<int>(first_ + i);
}

std::vector<int> LabelRun::sheet(long long k) const {
    std::vector<int> out;
    // Cells counted over the whole run, the skipped ones first.
    const long long from = k * perSheet_;
    const long long to = std::min(labels_ + skipped_, from + perSheet_);
    for (long long cell = from; cell < to; ++cell)
        out.push_back(cell < skipped_ ? kEmptyCell : carton(cell - skipped_));
    return out;
}

std::vector<int> LabelRun::cartons() const {
    if (fromList_) return listed_;
    std::vector<int> out(static_cast<std::size_t>(labels_));
    for (long long i = 0; i < labels_; ++i) out[static_cast<std::size_t>(i)] = carton(i);
    return out;
}

long long LabelRun::firstLabel(long long k) const {
    return std::clamp<long long>(k * perSheet_ - skipped_, 0, labels_);
}

SheetShare sheetShare(long long sheets, int count, int i) {
    // Integer division spreads the remainder, and consecutive shares meet exactly: 10 sheets in 3
    // shares give 0-3, 3-6 and 6-10.
    return {sheets * i / count, sheets * (i + 1) / count};
}

lk::CartonListResult readReprintList(const QString& text, const PrintJobRecord& job) {
    if (!job.packingList) return lk::readCartonList(text, job.firstNumber, job.lastNumber);
    PrintJobRecord whole = job;
    // Without the job's own reprint list the run is the packing list's cartons in range, which the
    // typed entries are checked against.
    whole.reprint.clear();
    const std::vector<int> cartons = LabelRun(whole).cartons();
    const std::unordered_set<int> inRun(cartons.begin(), cartons.end());
    return lk::readCartonList(text, [&inRun](int n) { return inRun.count(n) > 0; });
}

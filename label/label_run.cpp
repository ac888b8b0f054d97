#include "label_run.h"

#include <algorithm>

namespace {

bool knownLayout(int per) { return per == 1 || per == 2; }

}  // namespace

long long sheetCount(const PrintJobRecord& job) { return LabelRun(job).sheets(); }

SheetNumbers sheetNumbers(const PrintJobRecord& job, long long k) {
    const long long first = job.firstNumber + k * job.labelsPerSheet;
    const long long left = static_cast<long long>(job.lastNumber) - first + 1;
    return {static_cast<int>(first), static_cast<int>(std::clamp<long long>(left, 0, job.labelsPerSheet))};
}

LabelRun::LabelRun(const PrintJobRecord& job) : first_(job.firstNumber), perSheet_(job.labelsPerSheet) {
    if (!knownLayout(perSheet_) || job.firstNumber > job.lastNumber) return;
    if (job.packingList) {
        fromList_ = true;
        for (int n : job.packingList->cartons())
            if (n >= job.firstNumber && n <= job.lastNumber) listed_.push_back(n);
        labels_ = static_cast<long long>(listed_.size());
        return;
    }
    labels_ = static_cast<long long>(job.lastNumber) - job.firstNumber + 1;
}

long long LabelRun::sheets() const { return perSheet_ > 0 ? (labels_ + perSheet_ - 1) / perSheet_ : 0; }

std::vector<int> LabelRun::sheet(long long k) const {
    std::vector<int> out;
    const long long from = k * perSheet_;
    const long long to = std::min(labels_, from + perSheet_);
    for (long long i = from; i < to; ++i)
        out.push_back(fromList_ ? listed_[static_cast<std::size_t>(i)] : static_cast<int>(first_ + i));
    return out;
}

std::vector<int> LabelRun::cartons() const {
    if (fromList_) return listed_;
    std::vector<int> out(static_cast<std::size_t>(labels_));
    for (long long i = 0; i < labels_; ++i) out[static_cast<std::size_t>(i)] = static_cast<int>(first_ + i);
    return out;
}

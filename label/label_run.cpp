#include "label_run.h"

#include <algorithm>

long long sheetCount(const PrintJobRecord& job) {
    const int per = job.labelsPerSheet;
    if ((per != 1 && per != 2) || job.firstNumber > job.lastNumber) return 0;
    const long long labels = static_cast<long long>(job.lastNumber) - job.firstNumber + 1;
    return (labels + per - 1) / per;
}

SheetNumbers sheetNumbers(const PrintJobRecord& job, long long k) {
    const long long first = job.firstNumber + k * job.labelsPerSheet;
    const long long left = static_cast<long long>(job.lastNumber) - first + 1;
    return {static_cast<int>(first), static_cast<int>(std::clamp<long long>(left, 0, job.labelsPerSheet))};
}

#pragma once
// The print run: which carton numbers go on which sheet.

#include "print_job_record.h"

// The carton numbers on one sheet: `count` numbers from `first` on.
struct SheetNumbers {
    int first = 0;
    int count = 0;
};

// Sheets the job prints: none when the first number is above the last or
// labelsPerSheet is neither 1 nor 2.
long long sheetCount(const PrintJobRecord& job);
// The numbers on sheet k (counting from 0) of the job.
SheetNumbers sheetNumbers(const PrintJobRecord& job, long long k);

#pragma once
// The name the print dialog proposes for the run's PDF file: the mark's
// name and the cartons that print, so that a folder of PDF files says what
// each one holds.

#include "print_job_record.h"

#include <QString>

// "HAMBURG_PO4500098765_1-120.pdf" for the cartons 1 to 120 of the mark
// HAMBURG_PO4500098765 (with a packing list: its smallest and largest carton
// in the range); with a reprint list "HAMBURG_补打_17_45.pdf", and past five
// cartons "HAMBURG_补打_17_45_46_47_48_等12个.pdf". Without a mark name (a
// mark not opened or saved, or changed since) "唛头_1-36.pdf". Characters a
// file name cannot hold on the clerk's disks and shares (/ \ : * ? " < > |
// and control characters) become "_", and so does a leading dot, which
// would hide the file.
QString proposedPdfName(const QString& markName, const PrintJobRecord& job);

// `name` with the characters above replaced by "_".
QString fileNameSafe(const QString& name);

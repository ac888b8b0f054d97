#pragma once
// The window's prints and the shipment ledger: a print whose mark has
// ledger SSCCs takes them, committed, once the print dialog has chosen
// where the labels go and before the first label is drawn, and tells the
// journal how the print ended. The same procedure larkspan-print follows.

#include "ledger_codes.h"
#include "print_job_record.h"

#include <QString>

enum class PrintResult;

// What the journal names a window's print by, and where its stand-in order
// comes from: the mark's file and the packing list's (either may be empty);
// and whether the cartons printed get new SSCCs, the old ones void
// (打印记录's "重新分配 SSCC").
struct PrintSource {
    QString markFile;
    QString listFile;
    bool renew = false;
};


// Takes the job's codes for a print to `target` (the file or the queue);
// the refusal, in Simplified Chinese, when nothing may print.
QString takeLedgerCodes(lk::LedgerCodes& codes, PrintJobRecord& job, const PrintSource& source, const QString& target);

// Tells the journal how the print ended: written into a file, sent to a
// queue, cancelled or failed. The error when it could not be told.
QString finishLedgerCodes(lk::LedgerCodes& codes, PrintResult result, bool toFile, const QString& target);

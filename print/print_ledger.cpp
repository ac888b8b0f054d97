#include "print_ledger.h"

#include "print_worker.h"
#include "station_name.h"
#include "window_ledger.h"

QString takeLedgerCodes(lk::LedgerCodes& codes, PrintJobRecord& job, const PrintSource& source, const QString& target) {
    // The packing list is the stand-in order's source, else the mark.
    const QString standIn = !source.listFile.isEmpty() ? source.listFile : source.markFile;
    const lk::LedgerChoice ledger = windowLedger();
    if (!ledger.error.isEmpty()) return ledger.error;
    return codes.take(job, {ledger.location, standIn, source.markFile, target, lk::stationName(), source.renew}).message;
}

QString finishLedgerCodes(lk::LedgerCodes& codes, PrintResult result, bool toFile, const QString& target) {
    if (!codes.taken()) return QString();
    QString state = lk::journal_state::kFailed;
    switch (result) {
        case PrintResult::Delivered: state = toFile ? lk::journal_state::kWritten : lk::journal_state::kSent; break;
        case PrintResult::NotStarted:
        case PrintResult::Cancelled: state = lk::journal_state::kCancelled; break;
        // Cancelled once the printer had begun, or not cancelled at all: labels came out.
        case PrintResult::CancelledLate:
        case PrintResult::NotCancelled: state = lk::journal_state::kSent; break;
        case PrintResult::Failed:
        case PrintResult::FileNotWritten: break;
    }
    return codes.finish(state, target);
}

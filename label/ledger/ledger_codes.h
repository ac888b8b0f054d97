#pragma once
// The ledger's part of one print run, for every front end: the run's SSCCs
// taken before its first label (handed to the job as values), and its
// journal rows told how the run ended.

#include "ledger.h"

#include <QString>

#include <memory>

struct PrintJobRecord;

namespace lk {

// Where a run's codes come from and what its journal says of it.
struct LedgerPlace {
    QString location;     // the ledger (openLedger)
    QString standInFile;  // the packing list's file, else the mark's: the stand-in order's source
    QString mark;         // the mark file (or the design) the journal names
    QString target;       // the file or the queue
    QString station;      // user@host
    bool renew = false;   // new codes for the cartons printed, the old ones void
};

// Why a run's codes could not be had, in Simplified Chinese; nothing may
// print then. A carton's order or SSCC cell refused is the data's fault,
// a ledger that cannot give codes is not.
struct LedgerRefusal {
    QString message;
    bool data = false;
    bool refused() const { return !message.isEmpty(); }
};

class LedgerCodes {
public:
    // Gives the job its ledger SSCCs, committed, when it has any.
    LedgerRefusal take(PrintJobRecord& job, const LedgerPlace& place);
    // Whether the run took codes, and so has journal rows to finish.
    bool taken() const { return ledger_ != nullptr; }
    // How the run ended (a journal_state) and its job (the print system's
    // job or the file); the error when the journal could not be told.
    QString finish(const QString& state, const QString& job);

private:
    std::unique_ptr<Ledger> ledger_;
    QString runId_;
};

}  // namespace lk

#pragma once
// What a run asks of the ledger, gathered from its job before the first
// label: each carton's order, the cartons each SSCC definition needs codes
// for, and the codes a packing list's SSCC column gives, checked.
//
// A carton's order is the mark's "order" template filled from the
// carton's row. Without one the order is a stand-in that two different
// packing lists never share: the list file's absolute path with a digest
// of its content ("/home/clerk/PO/packing.xlsx#sha256:3f2a…"), or without
// a list the mark file's (or the design's). A list that changes is then
// another order, and its cartons get new codes: a mark that names its
// order keeps them.

#include "ledger.h"

struct PrintJobRecord;

namespace lk {

// Whether any SSCC of the job is the ledger's (not "serial": "carton").
bool jobUsesLedger(const PrintJobRecord& job);

// The stand-in order of the file at `path`; empty when it cannot be read.
QString standInOrder(const QString& path);

struct RunPlan {
    LedgerRun run;  // its requests and labels; the rest is the caller's
    QString error;  // a carton whose order or SSCC cell is refused, naming it
    bool ok() const { return error.isEmpty(); }
};

// The requests and the journal's labels of the job's run. `standIn` is the
// order of cartons when the job has no order template.
RunPlan planLedgerRun(const PrintJobRecord& job, const QString& standIn);

}  // namespace lk

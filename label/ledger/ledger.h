#pragma once
// The shipment ledger: which SSCC each carton of each order has, handed out
// once, and the journal of every label a run printed. One interface; the
// ledger behind it is a SQLite file on this station (the default) or a
// PostgreSQL database that several stations share (sql_ledger.h).
//
// A run's SSCCs are handed out in one transaction with the record of the
// cartons they belong to and the run's journal rows, before its first
// label is drawn: a run that fails or is cancelled or killed afterwards
// keeps them for the same cartons, and its journal rows say "cancelled"
// until the run says how it ended.

#include "sscc.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace lk {

class CartonSsccs;

// The journal's states of a label.
namespace journal_state {
inline const QString kWritten = QStringLiteral("written");      // into a file
inline const QString kSent = QStringLiteral("sent");            // to a print queue
inline const QString kFailed = QStringLiteral("failed");
inline const QString kCancelled = QStringLiteral("cancelled");  // the run did not end (or was stopped)
inline const QString kVoid = QStringLiteral("void");            // an SSCC given up for a new one
}  // namespace journal_state

// A carton as the ledger knows it: its order and its number; and the code
// the packing list gives it (empty: the ledger's).
struct LedgerCarton {
    QString order;
    int carton = 0;
    QString given;
};

// The cartons of one SSCC definition of the run, each once, in the order of
// the run: those without a code get the next free serials in this order.
struct SsccRequest {
    SsccDefinition definition;
    std::vector<LedgerCarton> cartons;
};

struct LedgerRun {
    QString id;  // unique to the run
    QDateTime time;
    QString station;  // user@host
    QString mark;     // the mark file (or the design)
    QString target;   // the file or the queue
    // --new-sscc: the requested cartons' ledger codes are voided and
    // replaced by new ones.
    bool renew = false;
    std::vector<SsccRequest> requests;  // the first one's codes go into the journal
    std::vector<LedgerCarton> labels;   // the run's labels, one journal row each
};

struct JournalRow {
    QDateTime time;
    QString station, mark, order;
    int carton = 0;
    QString sscc, target, job, state;
};

// One run's labels as 打印记录 lists them: its cartons (each once, rising)
// and orders, and how it ended; the codes the run voided are counted apart.
struct JournalJob {
    QString run;
    QDateTime time;
    QString station, mark, target, job, state;
    QStringList orders;
    std::vector<int> cartons;
    int voided = 0;
};

struct JournalFilter {
    QString order;  // empty: every order
    QDate since;    // null: from the first row
};

class Ledger {
public:
    virtual ~Ledger() = default;
    // Gives every requested carton its code (into `codes`) and writes the
    // run's journal rows, in one transaction; the refusal when it cannot
    // (nothing of the run is kept then), empty when it did.
    virtual QString begin(const LedgerRun& run, CartonSsccs& codes) = 0;
    // How the run ended, for its journal rows: a state, and the job (the
    // print system's job or the file).
    virtual QString finish(const QString& runId, const QString& state, const QString& job) = 0;
    // The journal's rows, oldest first.
    virtual QString journal(const JournalFilter& filter, std::vector<JournalRow>& rows) = 0;
    // The newest `limit` runs, newest first.
    virtual QString jobs(int limit, std::vector<JournalJob>& jobs) = 0;
    // The journal's rows of one run, oldest first.
    virtual QString runRows(const QString& runId, std::vector<JournalRow>& rows) = 0;
};

// The schema this program writes; a ledger of a newer one is refused.
constexpr int kLedgerSchema = 1;

struct LedgerOpenResult {
    std::unique_ptr<Ledger> ledger;
    QString error;  // in Simplified Chinese, naming the ledger (never a password)
};

// Opens (and on first use creates) the ledger at `location`: a
// postgresql:// or postgres:// connection URI as libpq reads it, or else
// the path of a SQLite file.
LedgerOpenResult openLedger(const QString& location);

// Whether the location names a shared (PostgreSQL) ledger.
bool isSharedLedger(const QString& location);

// The location as it may be shown: a URI without its password.
QString shownLedgerLocation(const QString& location);

// The default ledger's file: `dataHome`/larkspan/ledger.sqlite3, where
// dataHome is XDG_DATA_HOME when it is an absolute path, else
// `home`/.local/share.
QString defaultLedgerPath(const QString& xdgDataHome, const QString& home);

}  // namespace lk

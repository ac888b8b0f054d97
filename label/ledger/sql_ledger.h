#pragma once
// The ledger on Qt's SQL module: a SQLite file (QSQLITE) or a PostgreSQL
// database (QPSQL), the same tables and statements in both but for how a
// transaction takes its lock. Every value goes in as a bound parameter.
//
// Tables (created on first use, the schema's version kept in
// larkspan_ledger):
//   larkspan_ledger   key, value: "schema" → the schema's version
//   larkspan_serials  prefix, extension → the next free serial reference
//   larkspan_cartons  order, carton, prefix, extension → serial, sscc, void;
//                     a code is never held twice (void ones included), and
//                     a carton holds one code that is not void per prefix
//   larkspan_journal  one row per label printed, and per code voided

#include "ledger.h"

namespace lk {

struct SqlLedgerConnection {
    QString driver;  // "QSQLITE" or "QPSQL"
    QString file;    // QSQLITE
    QString host, database, user, password, options;
    int port = -1;
};

// Connects and checks (or creates) the schema; the refusal in `error`.
std::unique_ptr<Ledger> openSqlLedger(const SqlLedgerConnection& connection, const QString& shown, QString& error);

}  // namespace lk

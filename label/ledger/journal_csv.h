#pragma once
// The journal as the CSV a clerk sends with the dispatch advice: UTF-8, a
// header row, the columns time,station,mark,order,carton,sscc,target,job,state;
// the time local with its offset from UTC. A cell that a spreadsheet would
// take for a formula (=, +, -, @ first) starts with an apostrophe.

#include "ledger.h"

#include <QByteArray>

namespace lk {

QByteArray journalCsv(const std::vector<JournalRow>& rows);

}  // namespace lk

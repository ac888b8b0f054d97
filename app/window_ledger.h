#pragma once
// The ledger the window's prints and 打印记录 use: LARKSPAN_LEDGER, else the
// shared ledger of 更多设置 → 共享账本, else the user's own SQLite file (as
// larkspan-print without --ledger). The refusal of the setting's file in
// `error`: nothing may print then.

#include "ledger_setting.h"

lk::LedgerChoice windowLedger();

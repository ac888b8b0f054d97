#include "window_ledger.h"

#include "settings_location.h"

#include <QDir>

lk::LedgerChoice windowLedger() {
    return lk::chooseLedger(QString(), qEnvironmentVariable("LARKSPAN_LEDGER"), ledgerSettingsPath(),
                            qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
}

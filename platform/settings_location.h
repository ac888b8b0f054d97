#pragma once
// Where the program's remembered settings live for this user: the file Qt
// uses for organisation "Velmora" and application "Larkspan" in the user's
// configuration folder (~/.config/Velmora/Larkspan.conf).

#include <QString>

QString savedSettingsPath();

// The station's shared ledger (更多设置 → 共享账本), beside them
// (~/.config/Velmora/LarkspanLedger.conf): kept whether or not the other
// settings are remembered.
QString ledgerSettingsPath();

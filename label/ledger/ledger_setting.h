#pragma once
// The station's shared ledger as 更多设置 → 共享账本 keeps it, in a file of
// its own beside the remembered settings (ledgerSettingsPath()): a station
// that shares a ledger must keep doing so whether or not the clerk has the
// other settings remembered, or its next start would hand out serials from
// a local ledger that another station hands out too.
//
// The file is UTF-8 text, one "key=value" a line ('#' starts a comment):
//   version=1
//   shared=postgresql://clerk:secret@ledger.example/larkspan
// It is read strictly: a key this program does not know, a value that is not
// one, or a newer version is refused naming it, and the station's prints
// are refused with it rather than taken from another ledger. It holds a
// password when the address does, so it is the user's alone (mode 0600),
// and it is written into a hidden file put in place whole.
//
// Which ledger a run uses: --ledger, else LARKSPAN_LEDGER, else this
// setting, else the user's own SQLite file (chooseLedger).

#include <QString>

namespace lk {

constexpr int kLedgerSettingVersion = 1;

struct LedgerSetting {
    QString shared;  // the PostgreSQL address; empty: the station's own ledger
    QString error;   // the refusal of the file, in Simplified Chinese
    bool ok() const { return error.isEmpty(); }
};

// The setting at `path`; no file is no shared ledger.
LedgerSetting readLedgerSetting(const QString& path);

// Writes the setting (an empty address: none); the error, or empty.
QString writeLedgerSetting(const QString& path, const QString& shared);

// Why an address cannot be a shared ledger's; empty when it can.
QString sharedLedgerRefusal(const QString& address);

// The address as 更多设置 shows it: its password (in the user part or as a
// "password" parameter) written as "****".
QString maskedLedgerAddress(const QString& address);

// What the clerk left in the field after it showed `stored` masked: the
// stored address when the masked text is unchanged, else the text.
QString unmaskedLedgerAddress(const QString& typed, const QString& stored);

struct LedgerChoice {
    QString location;  // for openLedger
    QString error;     // the setting's file refused: nothing may print
};

// The ledger a run uses: `given` (--ledger), else `environment`
// (LARKSPAN_LEDGER), else the setting in the file at `settingPath`, else
// the default SQLite file under `xdgDataHome` or `home`. The setting's file
// is read only when it decides.
LedgerChoice chooseLedger(const QString& given, const QString& environment, const QString& settingPath,
                          const QString& xdgDataHome, const QString& home);

}  // namespace lk

#pragma once
// What the end of the program must settle with unfinished work. Files that
// must not outlive it: a PDF file being written under a hidden name. When the program ends before the work does
// (the exit question answered Yes during a print, a termination signal), the
// end of the program removes every file still registered here.

#include <QString>

namespace lk {

void removeAtExit(const QString& path);
// The work is over: the file is kept (renamed into place) or gone already.
void keepAtExit(const QString& path);
// Removes every registered file. Called once the program is ending.
void removeUnfinishedFiles();

// A print job being handed to the print system runs its hand-over inside
// this guard; the end of the program waits for it (waitForHandOver), so a
// job is handed over whole or not at all.
class HandOverGuard {
public:
    HandOverGuard();
    ~HandOverGuard();
    HandOverGuard(const HandOverGuard&) = delete;
    HandOverGuard& operator=(const HandOverGuard&) = delete;
};
void waitForHandOver();

}  // namespace lk

#pragma once
// Runs a helper program in a process group of its own and waits for it with a
// time limit. When the time is up, or once the program has ended, every
// process left in its group is killed, so nothing it started stays behind.
// The program takes the caller's scheduling priority: a worker's, which is
// the ordinary one.
//
// The group also ends with the caller, however the caller ends (SIGKILL
// too): a small guard process leads the group, started in the caller's
// image, and starts the program; the system tells the guard when its
// parent ends (PR_SET_PDEATHSIG), and the guard then kills the group. A
// program that starts programs of its own (LibreOffice's launcher starts
// its office process) is ended whole that way. The guard passes on the
// program's exit status, or ends by the signal that ended the program.
//
// The program inherits only standard input (empty), output and error: no
// other open file of the caller reaches it.

#include <QString>
#include <QStringList>

#include <functional>

namespace lk {

struct ChildProcessResult {
    enum class Outcome { Exited, Signalled, TimedOut, Stopped, NotStarted };
    Outcome outcome = Outcome::NotStarted;
    int exitCode = -1;
    bool ok() const { return outcome == Outcome::Exited && exitCode == 0; }
};

struct ChildProcessOptions {
    QString program;            // a path, or a name looked up on PATH
    QStringList arguments;
    QStringList environment;    // "NAME=value" entries; empty: the caller's environment
    QString workingDirectory;   // empty: the caller's
    QString outputFile;         // receives stdout and stderr; empty: discarded
    int timeoutMs = 60000;
    // A network of its own with nothing in it (a private network namespace:
    // not even the loopback device is up), where the system allows one;
    // otherwise the caller's network.
    bool withoutNetwork = false;
    // The largest file the program may write (RLIMIT_FSIZE); 0: no limit.
    // A write past it fails and the program gets SIGXFSZ.
    qint64 maxFileBytes = 0;
    // Asked every few milliseconds while the program runs (on the caller's
    // thread); false ends it there, its group killed, as Outcome::Stopped.
    std::function<bool()> keepRunning;
};

ChildProcessResult runChildProcess(const ChildProcessOptions& options);

// Process groups of helpers that are still running (for tests).
int runningChildGroups();

// For the end of the program: kills every helper's process group, refuses to
// start any helper from now on, and returns once no process of those groups
// runs any longer (a few seconds at most), so that nothing they write can
// land after the caller has cleaned up. Callable from any thread, also while
// workers wait for their helpers; they then see their helpers end.
void abandonChildProcesses();

}  // namespace lk

#pragma once
// Ctrl+C and its kin (SIGINT, SIGTERM, SIGHUP) for a run that must not leave
// half a job behind. The platform's watcher takes the signal; the run's
// clean-up then ends every running document conversion (LibreOffice and its
// folder), removes the paths registered here (the unfinished PDF file, the
// run's temporary folder, which also holds the print system's spool copy),
// says so in one line, and the process ends as the signal would have ended
// it. Sheets not yet handed to the print system never reach it.
//
// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) removes the registered
// paths too, with system calls only, before the process ends by the signal;
// so does a call of exit() that skips the run's own clean-up.

#include <string>

namespace interruption {

// Call first in main, before any other thread starts.
void install();

// Files or folders removed if the run is interrupted. A few paths (eight)
// are kept at a time; they must be shorter than 4096 bytes.
void removeOnInterrupt(const std::string& path);
void keepOnInterrupt(const std::string& path);

// The line said when the run is interrupted now.
void setMessage(const std::string& line);

// While one lives, an interruption's clean-up waits (half a minute at most)
// before it removes anything or says anything: a step that must not be cut
// in two (the PDF file put in place, the job handed to the print system)
// ends first, and sets the message that is then true. Nested holds are fine.
class HoldOff {
public:
    HoldOff();
    ~HoldOff();
    HoldOff(const HoldOff&) = delete;
    HoldOff& operator=(const HoldOff&) = delete;
};

// Ends the run now, for lack of memory where the failure cannot reach the
// run's own code (a thread Qt could not start leaves it waiting forever): the
// registered paths go as after an interruption, `line` is said, and the
// process exits with `status`.
[[noreturn]] void endForLackOfMemory(const char* line, int status);

// Whether the run is being ended by a signal: the run's own messages (a
// conversion that fails because it was ended) are not said any more.
bool underway();

// Keeps the run's own thread from ending the process while a signal ends
// it: a step that failed because the clean-up ended it must not exit first.
void waitIfUnderway();

// Whether a line (the progress line) is open on standard error: the message
// then starts on a line of its own.
void setLineOpen(bool open);

}  // namespace interruption

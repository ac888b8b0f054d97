#pragma once
// Ctrl+C and its kin (SIGINT, SIGTERM, SIGHUP) for a program that must not
// leave half a job behind. The signals are blocked in every thread and taken
// by one waiting thread, so that the program's own thread finds out at a
// point where it can clean up: a signal only marks the request (and runs the
// action set for it, such as ending helper processes); the program checks
// requested(), removes what it made and ends through endProcess(). A second
// signal while that is under way ends the program at once, after removing
// the paths registered for that case.

#include <string>

namespace interruption {

// Call first in main, before any other thread starts: the threads started
// later inherit the blocked signals.
void install();

// The signal that asked the program to end, or 0.
int requested();

// Runs on the waiting thread when the first signal arrives.
void setAction(void (*action)());

// Paths removed if the program is forced to end by a second signal.
void removeOnForcedEnd(const std::string& path);
void keepOnForcedEnd(const std::string& path);

// Ends the process by the signal that was received, as if its default
// action had ended it, so that a calling shell sees the interruption.
[[noreturn]] void endProcess();

}  // namespace interruption

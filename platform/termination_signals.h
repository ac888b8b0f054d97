#pragma once
// The signals that end a desktop program from outside: SIGTERM when the
// session ends, SIGHUP when its terminal goes away, SIGINT for Ctrl+C. Their
// default action ends the process on the spot, leaving whatever it started
// running and its temporary files behind. Here a watcher thread of its own
// runs a clean-up first and then ends the process as the signal would have,
// whatever the other threads are doing at that moment.

#include <functional>

namespace lk {

// Installs the handlers (once; later calls do nothing). A signal that was
// ignored when the program started (nohup, a background job) stays ignored.
// cleanUp runs on the watcher thread at the first of these signals.
void endOnTerminationSignals(std::function<void()> cleanUp);

}  // namespace lk

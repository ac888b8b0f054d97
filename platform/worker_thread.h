#pragma once
// Worker threads for the work a person waits for (an import, a print run).
// They run at the ordinary scheduling priority, and so do the programs they
// start: on a busy computer they get their fair share of the processor
// instead of waiting for every other program to pause. Workers never touch
// widgets: they post messages or run small steps on the window's thread.

#include <functional>

namespace lk {

// Starts f on a new detached thread at the ordinary priority.
void startWorker(std::function<void()> f);

// Number of workers that have not finished yet.
int runningWorkers();

}  // namespace lk

/*
 * Runs each function on its own detached thread and counts it in g_running until that function
 * returns.
 */
#include "worker_thread.h"

#include <atomic>
#include <thread>

namespace lk {

namespace {
std::atomic<int> g_running{0};
}  // namespace

void startWorker(std::function<void()> f) {
    ++g_running;
    std::thread([f = std::move(f)] {
        f();
        --g_running;
    }).detach();
}

int runningWorkers() { return g_running.load(); }

}  // namespace lk

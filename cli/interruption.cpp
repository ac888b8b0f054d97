#include "interruption.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace interruption {

namespace {

std::atomic<int> g_requested{0};
std::atomic<void (*)()> g_action{nullptr};
std::mutex g_pathsMutex;
std::set<std::string> g_paths;

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

[[noreturn]] void endBy(int sig) {
    std::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the default action ends the process
}

void waitForSignals() {
    const sigset_t set = endingSignals();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        int none = 0;
        if (g_requested.compare_exchange_strong(none, sig)) {
            if (void (*action)() = g_action.load()) action();
            continue;
        }
        // Asked again while the program cleans up: end now.
        {
            std::lock_guard lock(g_pathsMutex);
            std::error_code ignored;
            for (const std::string& p : g_paths) std::filesystem::remove_all(p, ignored);
        }
        endBy(g_requested.load());
    }
}

}  // namespace

void install() {
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(waitForSignals).detach();
}

int requested() { return g_requested.load(); }

void setAction(void (*action)()) { g_action.store(action); }

void removeOnForcedEnd(const std::string& path) {
    std::lock_guard lock(g_pathsMutex);
    g_paths.insert(path);
}

void keepOnForcedEnd(const std::string& path) {
    std::lock_guard lock(g_pathsMutex);
    g_paths.erase(path);
}

void endProcess() { endBy(g_requested.load() != 0 ? g_requested.load() : SIGTERM); }

}  // namespace interruption

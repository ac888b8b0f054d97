#include "interruption.h"

#include "termination_signals.h"
#include "word_server.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>

#include <unistd.h>

namespace interruption {

namespace {

std::mutex g_mutex;
std::set<std::string> g_paths;
std::string g_message = "larkspan-print: 已中断\n";
std::atomic<bool> g_lineOpen{false};
std::atomic<bool> g_underway{false};

void writeAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Runs on the watcher thread, whatever the run's own thread is doing.
void cleanUp() {
    g_underway = true;
    // The conversions first: LibreOffice may still be writing into the folder.
    lk::abandonWordConversions();
    std::lock_guard lock(g_mutex);
    for (const std::string& p : g_paths) {
        std::error_code ignored;
        std::filesystem::remove_all(p, ignored);
    }
    writeAll((g_lineOpen ? "\n" : "") + g_message);
}

}  // namespace

void install() { lk::endOnTerminationSignals(cleanUp); }

void removeOnInterrupt(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_paths.insert(path);
}

void keepOnInterrupt(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_paths.erase(path);
}

void setMessage(const std::string& line) {
    std::lock_guard lock(g_mutex);
    g_message = "larkspan-print: " + line + "\n";
}

void setLineOpen(bool open) { g_lineOpen = open; }

bool underway() { return g_underway; }

void waitIfUnderway() {
    // The watcher ends the process once it has cleaned up.
    while (g_underway) ::pause();
}

}  // namespace interruption

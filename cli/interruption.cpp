#include "interruption.h"

#include "termination_signals.h"
#include "word_server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace interruption {

namespace {

// The registered paths live in plain arrays that are never destroyed: the
// crash handler reads them without a lock or an allocation, and a signal
// may come while main returns, after its objects are gone.
constexpr int kSlots = 8;
constexpr std::size_t kPathMax = 4096;
char g_paths[kSlots][kPathMax];
std::atomic<bool> g_used[kSlots];

std::atomic<bool> g_lineOpen{false};
std::atomic<bool> g_underway{false};

// The message and the lock that the clean-up and the steps it must not cut
// in two share; made once and never destroyed, for the same reason.
struct Shared {
    std::recursive_timed_mutex mutex;
    std::string message = "larkspan-print: 已中断\n";
};
Shared& shared() {
    static Shared* s = new Shared;
    return *s;
}

void writeAll(const char* text, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDERR_FILENO, text + done, size - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Removes what a folder holds, with system calls only (safe in a signal
// handler). Entries removed while the folder is read may hide others from
// that pass, so the folder is read again until a pass removes nothing.
void removeContents(int folder, int depth) {
    if (depth > 8) return;
    alignas(dirent64) char buffer[2048];
    for (int pass = 0; pass < 64; ++pass) {
        bool removed = false;
        ::lseek(folder, 0, SEEK_SET);
        for (;;) {
            const ssize_t n = ::getdents64(folder, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                if (::unlinkat(folder, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner < 0) continue;
                removeContents(inner, depth + 1);
                ::close(inner);
                if (::unlinkat(folder, name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
        if (!removed) return;
    }
}

// Only what the run made is registered: its files and its folders. A
// device, a pipe or a socket under a registered name is not the run's and
// stays, whatever registered it.
void removeSafely(const char* path) {
    struct stat status {};
    if (::lstat(path, &status) != 0) return;
    if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
        ::unlink(path);
        return;
    }
    if (!S_ISDIR(status.st_mode)) return;
    const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return;
    removeContents(folder, 0);
    ::close(folder);
    ::rmdir(path);
}

void removeRegisteredSafely() {
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load()) removeSafely(g_paths[i]);
}

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A crash: the run's files go, then the signal ends the process as it
// would have (the handler is reset on entry; the raised signal arrives as
// the handler returns, and a fault that repeats meets the default action).
void onCrash(int signal) {
    removeRegisteredSafely();
    ::raise(signal);
}

// Runs on the watcher thread, whatever the run's own thread is doing.
void cleanUp() {
    g_underway = true;
    // The conversions first: LibreOffice may still be writing into the folder.
    lk::abandonWordConversions();
    // A step that must not be cut in two ends first. The lock is kept: the
    // run's thread must not go on once its files are gone.
    Shared& s = shared();
    [[maybe_unused]] const bool held = s.mutex.try_lock_for(std::chrono::seconds(30));
    // The pass that goes on past entries removed under it: a conversion's
    // own clean-up may be removing the same folder at this moment.
    removeRegisteredSafely();
    const std::string line = (g_lineOpen ? "\n" : "") + s.message;
    writeAll(line.data(), line.size());
}

}  // namespace

void install() {
    shared();
    lk::endOnTerminationSignals(cleanUp);
    // A crash handler needs a stack of its own to run when the stack has overflowed.
    static constexpr std::size_t kStack = 64 * 1024;
    static void* const stackMemory = std::malloc(kStack);  // kept until the process ends
    stack_t alternate{};
    alternate.ss_sp = stackMemory;
    alternate.ss_size = kStack;
    if (alternate.ss_sp) ::sigaltstack(&alternate, nullptr);
    for (int signal : kCrashSignals) {
        struct sigaction action {};
        action.sa_handler = onCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_ONSTACK;
        ::sigaction(signal, &action, nullptr);
    }
    // exit() called anywhere skips the run's own clean-up.
    std::atexit(removeRegisteredSafely);
}

void removeOnInterrupt(const std::string& path) {
    if (path.empty() || path.size() >= kPathMax) return;
    std::lock_guard lock(shared().mutex);
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load() && path == g_paths[i]) return;
    for (int i = 0; i < kSlots; ++i) {
        if (g_used[i].load()) continue;
        std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
        g_used[i].store(true);  // only once the path is whole
        return;
    }
}

void keepOnInterrupt(const std::string& path) {
    std::lock_guard lock(shared().mutex);
    for (int i = 0; i < kSlots; ++i)
        if (g_used[i].load() && path == g_paths[i]) g_used[i].store(false);
}

void setMessage(const std::string& line) {
    std::lock_guard lock(shared().mutex);
    shared().message = "larkspan-print: " + line + "\n";
}

HoldOff::HoldOff() { shared().mutex.lock(); }
HoldOff::~HoldOff() { shared().mutex.unlock(); }

void endForLackOfMemory(const char* line, int status) {
    // As an interruption ends the run, but with the run's own message and
    // status; nothing here allocates.
    g_underway = true;
    lk::abandonWordConversions();
    [[maybe_unused]] const bool held = shared().mutex.try_lock_for(std::chrono::seconds(30));
    removeRegisteredSafely();
    if (g_lineOpen) writeAll("\n", 1);
    writeAll(line, std::strlen(line));
    ::_exit(status);
}

void setLineOpen(bool open) { g_lineOpen = open; }

bool underway() { return g_underway; }

void waitIfUnderway() {
    // The watcher ends the process once it has cleaned up.
    while (g_underway) ::pause();
}

}  // namespace interruption

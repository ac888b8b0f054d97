#include "child_process.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lk {

namespace {

// Groups of helpers that run now; whatever is left when the program ends is
// killed then, so an import cut short by the end of the program leaves no
// helper running. Never destroyed: the program may end from any thread (a
// signal, or exit() called deep inside the event loop) while a worker still
// waits for its helper, and its clean-up still needs the list.
struct LiveGroups {
    std::mutex mutex;
    std::set<pid_t> groups;
    bool abandoned = false;  // the program is ending: no helper starts any more
};
LiveGroups& liveGroups() {
    static LiveGroups* g = [] {
        auto* live = new LiveGroups;
        std::atexit([] {
            std::lock_guard lock(liveGroups().mutex);
            for (pid_t group : liveGroups().groups) ::kill(-group, SIGKILL);
        });
        return live;
    }();
    return *g;
}

std::vector<char*> cStrings(const std::vector<QByteArray>& items) {
    std::vector<char*> v;
    v.reserve(items.size() + 1);
    for (const QByteArray& b : items) v.push_back(const_cast<char*>(b.constData()));
    v.push_back(nullptr);
    return v;
}

pid_t spawnInNewGroup(const ChildProcessOptions& o) {
    std::vector<QByteArray> argStore{QFile::encodeName(o.program)};
    for (const QString& a : o.arguments) argStore.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envStore;
    if (!o.environment.isEmpty()) {
        for (const QString& e : o.environment) envStore.push_back(e.toLocal8Bit());
    }
    std::vector<char*> argv = cStrings(argStore);
    std::vector<char*> envp = cStrings(envStore);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const QByteArray out = o.outputFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(o.outputFile);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // Descriptors 0 to 2 stay open across the exec (no O_CLOEXEC): a helper
    // that started with standard output closed would take the first file it
    // opens for its standard output.
    posix_spawn_file_actions_addopen(&fa, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    const QByteArray wd = QFile::encodeName(o.workingDirectory);
    if (!o.workingDirectory.isEmpty()) posix_spawn_file_actions_addchdir_np(&fa, wd.constData());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(),
                                o.environment.isEmpty() ? environ : envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

}  // namespace

ChildProcessResult runChildProcess(const ChildProcessOptions& options) {
    ChildProcessResult result;
    pid_t pid = -1;
    {
        std::lock_guard lock(liveGroups().mutex);
        if (liveGroups().abandoned) return result;
        pid = spawnInNewGroup(options);
        if (pid > 0) liveGroups().groups.insert(pid);
    }
    if (pid <= 0) return result;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
    bool ended = false;
    for (;;) {
        // Look without reaping: the unreaped leader keeps its group id from
        // being reused until the group has been killed below.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            ended = true;
            break;
        }
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(liveGroups().mutex);
        liveGroups().groups.erase(pid);
    }
    if (!ended) {
        result.outcome = ChildProcessResult::Outcome::TimedOut;
    } else if (WIFEXITED(status)) {
        result.outcome = ChildProcessResult::Outcome::Exited;
        result.exitCode = WEXITSTATUS(status);
    } else {
        result.outcome = ChildProcessResult::Outcome::Signalled;
    }
    return result;
}

namespace {

// Whether a process of one of the groups still runs. A process that has
// ended but is not yet reaped (a zombie) holds no files any more and counts
// as gone.
bool anyAlive(const std::set<pid_t>& groups) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return false;
    bool alive = false;
    while (dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
        FILE* f = std::fopen(path, "r");
        if (!f) continue;
        char line[512];
        const bool read = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        if (!read) continue;
        // "pid (name) state ppid pgrp ...": the name may hold spaces and
        // parentheses, so the fields are counted from its last ')'.
        const char* close = std::strrchr(line, ')');
        char state = 0;
        int ppid = 0, pgrp = 0;
        if (!close || std::sscanf(close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
        if (state != 'Z' && state != 'X' && groups.count(pgrp)) {
            alive = true;
            break;
        }
    }
    ::closedir(proc);
    return alive;
}

}  // namespace

void abandonChildProcesses() {
    std::set<pid_t> groups;
    {
        std::lock_guard lock(liveGroups().mutex);
        liveGroups().abandoned = true;
        groups = liveGroups().groups;
        for (pid_t g : groups) ::kill(-g, SIGKILL);
    }
    if (groups.empty()) return;
    // Killed processes are gone within milliseconds; a group whose leader a
    // worker has reaped meanwhile is simply no longer found.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (anyAlive(groups) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int runningChildGroups() {
    std::lock_guard lock(liveGroups().mutex);
    return static_cast<int>(liveGroups().groups.size());
}

}  // namespace lk

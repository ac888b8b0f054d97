#include "child_process.h"

#include <QFile>
#include <QStandardPaths>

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
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

// The program's path as posix_spawnp would find it: a name without a slash
// is looked up on the caller's PATH.
QByteArray programPath(const QString& program) {
    if (program.contains(QLatin1Char('/'))) return QFile::encodeName(program);
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QByteArray() : QFile::encodeName(found);
}

// Everything the guard and the program need, made before the fork: after
// it, the guard (a copy of a process with threads) may make system calls
// only, no allocation.
struct SpawnPlan {
    QByteArray path;
    std::vector<QByteArray> argStore, envStore;
    std::vector<char*> argv, envp;
    QByteArray output, workingDirectory;
    bool withoutNetwork = false;
    QByteArray uidMap, gidMap;  // the caller's ids inside a user namespace of its own
    qint64 maxFileBytes = 0;
    pid_t parent = 0;
};

constexpr int kReportFd = 3;  // in the guard: where the program's exec failure is reported

void writeFileNow(const char* path, const char* text, qsizetype size) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t n = ::write(fd, text, static_cast<size_t>(size));
    ::close(fd);
}

// A network namespace of its own: as root directly, otherwise inside a user
// namespace that maps the caller's own ids. Where neither is allowed the
// program keeps the caller's network.
void leaveNetwork(const SpawnPlan& p) {
    if (::unshare(CLONE_NEWNET) == 0) return;
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return;
    writeFileNow("/proc/self/setgroups", "deny", 4);
    writeFileNow("/proc/self/uid_map", p.uidMap.constData(), p.uidMap.size());
    writeFileNow("/proc/self/gid_map", p.gidMap.constData(), p.gidMap.size());
}

// The parent has ended: the whole group goes, the guard with it.
void endGroup(int) { ::kill(0, SIGKILL); }

void setStandardFd(int target, int fd) {
    if (fd < 0) ::_exit(126);
    if (fd != target) {
        ::dup2(fd, target);
        ::close(fd);
    }
}

// The guard: leads the program's process group, ends it when the caller
// ends, and ends as the program ends. Never returns.
[[noreturn]] void runGuard(const SpawnPlan& p, int report) {
    ::setsid();
    // Every signal at its default and none blocked: the caller's handlers
    // (its clean-up on a crash) are not the guard's.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &fallback, nullptr);
    struct sigaction parentGone {};
    parentGone.sa_handler = endGroup;
    sigemptyset(&parentGone.sa_mask);
    ::sigaction(SIGTERM, &parentGone, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Only the report pipe and standard input, output and error stay open.
    if (report != kReportFd) {
        ::dup2(report, kReportFd);
        ::close(report);
    }
    ::fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
    ::close_range(kReportFd + 1, ~0U, 0);
    setStandardFd(0, ::open("/dev/null", O_RDONLY));
    // Descriptors 0 to 2 stay open across the exec (no O_CLOEXEC): a helper
    // that started with standard output closed would take the first file it
    // opens for its standard output.
    setStandardFd(1, ::open(p.output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    ::dup2(1, 2);
    if (!p.workingDirectory.isEmpty() && ::chdir(p.workingDirectory.constData()) != 0) ::_exit(126);
    if (p.maxFileBytes > 0) {
        const rlimit most{static_cast<rlim_t>(p.maxFileBytes), static_cast<rlim_t>(p.maxFileBytes)};
        ::setrlimit(RLIMIT_FSIZE, &most);
    }
    if (p.withoutNetwork) leaveNetwork(p);

    // Told when the caller ends; one that has ended already is seen here.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != p.parent) ::_exit(126);

    const pid_t program = ::fork();
    if (program == 0) {
        ::execve(p.path.constData(), p.argv.data(), p.envp.empty() ? environ : p.envp.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t n = ::write(kReportFd, &error, sizeof error);
        ::_exit(127);
    }
    ::close(kReportFd);
    if (program < 0) ::_exit(126);
    int status = 0;
    while (::waitpid(program, &status, 0) < 0)
        if (errno != EINTR) ::_exit(126);
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    ::sigaction(signal, &fallback, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

pid_t spawnInNewGroup(const ChildProcessOptions& o) {
    SpawnPlan p;
    p.path = programPath(o.program);
    if (p.path.isEmpty()) return -1;
    p.argStore.push_back(QFile::encodeName(o.program));
    for (const QString& a : o.arguments) p.argStore.push_back(a.toLocal8Bit());
    for (const QString& e : o.environment) p.envStore.push_back(e.toLocal8Bit());
    p.argv = cStrings(p.argStore);
    if (!o.environment.isEmpty()) p.envp = cStrings(p.envStore);
    p.output = o.outputFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(o.outputFile);
    p.workingDirectory = QFile::encodeName(o.workingDirectory);
    p.withoutNetwork = o.withoutNetwork;
    p.uidMap = QByteArray::number(::getuid()) + ' ' + QByteArray::number(::getuid()) + " 1\n";
    p.gidMap = QByteArray::number(::getgid()) + ' ' + QByteArray::number(::getgid()) + " 1\n";
    p.maxFileBytes = o.maxFileBytes;
    p.parent = ::getpid();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) runGuard(p, report[1]);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return -1;
    }
    // Nothing comes through the pipe once the program runs (its end closed
    // on exec); an errno comes when it could not start.
    int error = 0;
    ssize_t n = 0;
    do n = ::read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof error)) {
        ::kill(-pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return pid;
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
    bool stopped = false;
    for (;;) {
        // Look without reaping: the unreaped leader keeps its group id from
        // being reused until the group has been killed below.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            ended = true;
            break;
        }
        if (Clock::now() >= deadline) break;
        if (options.keepRunning && !options.keepRunning()) {
            stopped = true;
            break;
        }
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
    if (stopped) {
        result.outcome = ChildProcessResult::Outcome::Stopped;
    } else if (!ended) {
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

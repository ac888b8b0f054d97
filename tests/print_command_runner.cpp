#include "print_command_runner.h"

#include "test_support.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

PrintCommandRunner::PrintCommandRunner(const QString& base)
    : work_(base + QStringLiteral("/work")),
      temp_(base + QStringLiteral("/tmp")),
      cache_(base + QStringLiteral("/cache")),
      data_(base + QStringLiteral("/data")),
      logs_(base + QStringLiteral("/logs")) {
    for (const QString& d : {work_, temp_, cache_, data_, logs_}) QDir().mkpath(d);
    // Standard input: an empty file of the test's own, not the machine's null device.
    QFile(logs_ + QStringLiteral("/stdin")).open(QIODevice::WriteOnly);
}

pid_t PrintCommandRunner::start(const QStringList& args) {
    ++runs_;
    outFile_ = logs_ + QStringLiteral("/out-%1.txt").arg(runs_);
    errFile_ = logs_ + QStringLiteral("/err-%1.txt").arg(runs_);
    std::vector<QByteArray> argStore{QFile::encodeName(program_)};
    for (const QString& a : args) argStore.push_back(a.toUtf8());
    std::vector<QByteArray> envStore;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" || name == "TMPDIR" ||
            name == "XDG_CACHE_HOME" || name == "XDG_DATA_HOME" || name == "LARKSPAN_LEDGER")
            continue;
        bool replaced = false;
        for (const QByteArray& x : extra_) replaced = replaced || x.startsWith(name + '=');
        if (!replaced) envStore.push_back(entry);
    }
    // The test's own temporary and cache folders, unless the test gives others.
    if (std::none_of(extra_.begin(), extra_.end(), [](const QByteArray& x) { return x.startsWith("TMPDIR="); }))
        envStore.push_back("TMPDIR=" + QFile::encodeName(temp_));
    if (std::none_of(extra_.begin(), extra_.end(), [](const QByteArray& x) { return x.startsWith("XDG_CACHE_HOME="); }))
        envStore.push_back("XDG_CACHE_HOME=" + QFile::encodeName(cache_));
    // Its own data folder too: the ledger a run writes is the test's.
    if (std::none_of(extra_.begin(), extra_.end(), [](const QByteArray& x) { return x.startsWith("XDG_DATA_HOME="); }))
        envStore.push_back("XDG_DATA_HOME=" + QFile::encodeName(data_));
    for (const QByteArray& x : extra_) envStore.push_back(x);
    std::vector<char*> argv, envp;
    for (QByteArray& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    const QByteArray out = QFile::encodeName(outFile_), err = QFile::encodeName(errFile_);
    const QByteArray wd = QFile::encodeName(work_);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const QByteArray in = QFile::encodeName(logs_ + QStringLiteral("/stdin"));
    posix_spawn_file_actions_addopen(&fa, 0, in.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, wd.constData());
    // Signals as a shell gives them to a program it runs in the foreground,
    // whatever the test runner ignores or blocks.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, ending;
    sigemptyset(&none);
    sigemptyset(&ending);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&ending, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &ending);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

PrintCommandResult PrintCommandRunner::finish(pid_t pid, int timeoutMs) {
    PrintCommandResult r;
    if (pid <= 0) return r;
    QElapsedTimer t;
    t.start();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (t.elapsed() > timeoutMs) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        QThread::msleep(5);
    }
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    r.out = read(outFile_);
    r.err = read(errFile_);
    QFile::remove(outFile_);
    QFile::remove(errFile_);
    return r;
}

int PrintCommandRunner::processesUsingTempFolder() const {
    return processesWith(QFile::encodeName(QDir(temp_).canonicalPath()));
}

int PrintCommandRunner::processesWith(const QByteArray& needle) { return descendantsWith(needle); }

QStringList PrintCommandRunner::leftInTempFolder() const {
    return QDir(temp_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

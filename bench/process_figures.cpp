#include "process_figures.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

Figures run(const QStringList& args, const QString& output) {
    // LARKSPAN_PRINT_BINARY: another build's program, to compare the two.
    return runProgram(qEnvironmentVariable("LARKSPAN_PRINT_BINARY", QStringLiteral(LARKSPAN_PRINT_BINARY)), args, output);
}

Figures runProgram(const QString& program, const QStringList& args, const QString& output, const QString& standardOut) {
    QFile::remove(output);
    std::vector<QByteArray> store{program.toLocal8Bit()};
    for (const QString& a : args) store.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (qstrncmp(*e, "DISPLAY=", 8) != 0 && qstrncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const QByteArray out = standardOut.isEmpty() ? QByteArray("/dev/null") : standardOut.toLocal8Bit();
    posix_spawn_file_actions_addopen(&fa, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);

    Figures f;
    QElapsedTimer t;
    t.start();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) return f;
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    f.seconds = t.nsecsElapsed() / 1e9;
    f.peakKiB = usage.ru_maxrss;
    f.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    f.bytes = QFileInfo(output).size();
    return f;
}

Figures repeat(int times, const QStringList& args, const QString& output, const std::function<void()>& beforeEach) {
    std::vector<Figures> all;
    for (int i = 0; i < times; ++i) {
        if (beforeEach) beforeEach();
        all.push_back(run(args, output));
    }
    std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) { return a.seconds < b.seconds; });
    Figures f = all[all.size() / 2];
    for (const Figures& g : all) {
        f.peakKiB = std::max(f.peakKiB, g.peakKiB);
        if (g.status != 0) f.status = g.status;
    }
    return f;
}


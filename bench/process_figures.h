#pragma once
// larkspan-print run as a whole process, as a script runs it (no display),
// with what the benchmarks print about it: the wall time from start to exit,
// the child's peak resident memory (from wait4) and the output's size.

#include <QString>
#include <QStringList>

#include <functional>

struct Figures {
    double seconds = 0;
    long peakKiB = 0;
    double cpuSeconds = 0;  // user and system, with the children it waited for
    qint64 bytes = 0;
    int status = -1;
};

// Runs the program once with `args`; `output` is the file whose size is taken
// (removed first). The program is this build's larkspan-print, or the one
// LARKSPAN_PRINT_BINARY names.
Figures run(const QStringList& args, const QString& output);

// Runs `program` (found on PATH when it has no slash) once with `args`, its
// standard output into the file `standardOut` (none: discarded).
Figures runProgram(const QString& program, const QStringList& args, const QString& output,
                   const QString& standardOut = QString());

// The median time and the highest peak of several runs; `beforeEach`, when
// given, runs before each of them (outside the figures).
Figures repeat(int times, const QStringList& args, const QString& output,
               const std::function<void()>& beforeEach = {});

#pragma once
// Runs larkspan-print as a script would: a child process without a display
// (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), in a work folder of the
// test's own, with a temporary folder of its own (TMPDIR) so that the test
// sees whatever it leaves behind, and a cache folder of its own
// (XDG_CACHE_HOME): no test reads or fills the user's cache, and a data
// folder of its own (XDG_DATA_HOME, where the ledger is). Standard output
// and error go to files in a fifth folder.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

struct PrintCommandResult {
    int exitCode = -1;  // when it exited
    int signal = 0;     // when a signal ended it
    bool timedOut = false;
    QString out, err;
    QString firstErrorLine() const { return err.section(QLatin1Char('\n'), 0, 0); }
};

class PrintCommandRunner {
public:
    // Makes the folders "work" (the child's current directory), "tmp" (its
    // TMPDIR), "cache" (its XDG_CACHE_HOME), "data" (its XDG_DATA_HOME) and
    // "logs" under base.
    explicit PrintCommandRunner(const QString& base);
    QString work() const { return work_; }
    QString temp() const { return temp_; }
    QString cache() const { return cache_; }
    QString data() const { return data_; }
    QString workFile(const QString& name) const { return work_ + QLatin1Char('/') + name; }

    // Runs that program instead of the built larkspan-print (a copy of it elsewhere).
    void setProgram(const QString& path) { program_ = path; }

    // A variable the program gets in its environment (set, or replaced;
    // the last value given for it counts).
    void setEnvironment(const QByteArray& name, const QByteArray& value) {
        extra_.removeIf([&name](const QByteArray& x) { return x.startsWith(name + '='); });
        extra_.push_back(name + '=' + value);
    }

    // Starts the program; -1 when it cannot start.
    pid_t start(const QStringList& args);
    // Waits for a started program (killing it when the time is up).
    PrintCommandResult finish(pid_t pid, int timeoutMs = 300000);
    PrintCommandResult run(const QStringList& args, int timeoutMs = 300000) { return finish(start(args), timeoutMs); }

    // The test's own processes (descendantsWith) whose command line names
    // the temporary folder, or holds the text.
    int processesUsingTempFolder() const;
    static int processesWith(const QByteArray& text);
    // What is left in the temporary folder.
    QStringList leftInTempFolder() const;

private:
    QString work_, temp_, cache_, data_, logs_;
    QString program_ = QStringLiteral(LARKSPAN_PRINT_BINARY);
    QList<QByteArray> extra_;
    int runs_ = 0;
    QString outFile_, errFile_;
};

#pragma once
// A private CUPS scheduler for tests: its own configuration, spool, cache,
// state and temporary folders under one temporary folder, reached through
// its own socket, with a cups-pdf queue as the default printer. libcups
// finds it through CUPS_SERVER, which must be set before the first libcups
// call of the process: call PrivateCups::prepare() from a static initialiser.
//
// The cups-pdf queue writes into an output folder of the scheduler's own as
// well, so that nothing else printing on the machine (another test suite,
// a user) puts its files among the test's. cups-pdf reads its settings only
// from /etc/cups: the queue is a cups-pdf instance of its own, whose file
// there ("cups-pdf-larkspan-….conf") the scheduler removes when it stops,
// and the next one removes if a test ended without stopping it.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

#include <sys/types.h>

class PrivateCups {
public:
    // Chooses the folder and socket and sets CUPS_SERVER (for this process
    // and every program it starts).
    static void prepare();
    // Why the scheduler cannot run here (empty when it can): cups-pdf and
    // the scheduler need root, and both must be installed.
    static QString unavailableReason();

    // Starts cupsd and adds the queues; false (with the reason in error())
    // when it fails.
    static bool start();
    // Stops cupsd by its process id and removes the folder.
    static void stop();
    static QString error();

    static QString pdfPrinter() { return QStringLiteral("LarkspanPDF"); }
    static QString rejectingPrinter() { return QStringLiteral("LarkspanRejecting"); }

    // Every job the scheduler has had, finished or not, by its name
    // ("LarkspanPDF-12"), and those not yet finished.
    static QStringList jobs();
    static QStringList unfinishedJobs();
    // Waits until no job is left in the queue (`lpstat -o` is empty).
    static bool waitUntilIdle(int timeoutMs = 120000);
    // Where cups-pdf puts the files of jobs this process prints: the
    // scheduler's own folder (the shared one only where /etc/cups cannot
    // take the instance's settings).
    static QString outputFolder();
    // The PDF files cups-pdf has written there since the time, by job id.
    static QStringList outputFiles(const QDateTime& since);

private:
    static bool run(const QString& program, const QStringList& args, QString* output = nullptr);
};

// A test fixture whose suite runs on the private scheduler: it starts once
// for the suite and stops after it. Each test's SetUp calls
// queueUnavailable() and skips with its reason, then asserts queueStarted().
template <class Base>
class OnPrivateCups : public Base {
public:
    static void SetUpTestSuite() {
        if (PrivateCups::unavailableReason().isEmpty()) started_ = PrivateCups::start();
    }
    static void TearDownTestSuite() { PrivateCups::stop(); }

protected:
    // Why no queue can run on this machine; empty when one can.
    static std::string queueUnavailable() { return PrivateCups::unavailableReason().toStdString(); }
    static ::testing::AssertionResult queueStarted() {
        if (started_) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << PrivateCups::error().toStdString();
    }

private:
    static inline bool started_ = false;
};

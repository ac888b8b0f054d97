#pragma once
// The busy notice shown at the bottom right of the main window while a
// worker runs: started with timer 1, drawn by OnTimer, stopped by the
// handlers of the workers' done messages. A print's notice also shows, once
// the print has lasted about a second, how far it has come ("正在打印：第
// 120/500 张") and the 取消 button that ends it.

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <memory>

namespace lk {
class DialogWindow;
}
class CLarkspanDlg;

constexpr unsigned kBusyTimerId = 1;
constexpr int kBusyTimerPeriodMs = 500;
// How long a print runs before its progress and 取消 button show.
constexpr int kPrintProgressDelayMs = 1000;

// Starts timer 1 on the window; the first tick draws the notice. Both may
// be called from a worker thread: they run on the window's thread.
void StartBusyNotice(lk::DialogWindow& window);
// Stops timer 1 and paints the notice area over with the background grey.
void StopBusyNotice(lk::DialogWindow& window);

// Set by 取消; the print worker reads it between sheets and before it hands
// the job over.
using PrintCancelFlag = std::shared_ptr<std::atomic<bool>>;

// A print's part of the notice, kept by the main window.
struct PrintNotice {
    bool running = false;       // a print's document has started
    bool shown = false;         // the progress line and 取消 are shown
    long long drawn = 0;        // sheets drawn so far
    long long sheets = 0;       // the run's sheets
    QString text;               // the progress line as drawn last
    QElapsedTimer clock;        // since the document started
    QElapsedTimer lastDrawn;    // since the progress line was drawn
    PrintCancelFlag cancel;
};

// The progress line for a print: "正在打印：第 120/500 张".
QString printProgressText(long long drawn, long long sheets);

// Window thread. Starts the busy notice for a print whose document has
// started, and returns the flag its 取消 button sets.
PrintCancelFlag StartPrintNotice(CLarkspanDlg& window);
// The print is over: 取消 goes and the progress line is painted over. The
// busy notice itself stops with StopBusyNotice.
void EndPrintNotice(CLarkspanDlg& window);

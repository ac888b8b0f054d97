#pragma once
// "打印记录": the journal's runs, newest first (time, mark, orders, cartons,
// where they went, how the run ended), read from the ledger the window
// prints with. A run's cartons, all of them or those typed, are printed
// again (补打) through the window's print with the mark the window has open:
// a carton of the same order keeps its SSCC; with "重新分配 SSCC" they get
// new ones and the old ones are void in the journal. 导出 writes the run's
// journal rows as the CSV larkspan-print --journal writes.
//
// It stays open beside the main window, never over the preview, and reads
// the journal again after each of the window's prints.

#include "dialog_window.h"
#include "ledger.h"
#include "message_map.h"

#include <vector>

class CLarkspanDlg;

// Control ids of the dialog.
namespace printlog {
constexpr int kJobs = 1500;
constexpr int kDetails = 1501;
constexpr int kCartons = 1502;
constexpr int kRenew = 1503;
constexpr int kReprint = 1504;
constexpr int kExport = 1505;
constexpr int kRefresh = 1506;
}  // namespace printlog

// How many runs the list shows: the newest.
constexpr int kPrintLogRuns = 500;

class CPrintLogDlg : public lk::DialogWindow {
    Q_OBJECT
public:
    explicit CPrintLogDlg(CLarkspanDlg& window);
    ~CPrintLogDlg() override;

    // Reads the journal again; the run chosen stays chosen while it is listed.
    void ShowJobs();
    void OnSelchangeJobs();
    void OnBnClickedReprint();
    void OnBnClickedExport();
    void OnBnClickedRefresh() { ShowJobs(); }
    void OnBnClickedClose() { hide(); }

    // The runs listed, in the list's order.
    const std::vector<lk::JournalJob>& jobs() const { return jobs_; }

    // One run's line in the list.
    static QString jobLine(const lk::JournalJob& job);

protected:
    bool onInitDialog() override;
    bool routeMessage(lk::WindowMessage& m) override;

private:
    const lk::JournalJob* chosen() const;

    std::vector<lk::JournalJob> jobs_;
    CLarkspanDlg& window_;
};

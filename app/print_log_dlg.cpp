#include "print_log_dlg.h"

#include "carton_list.h"
#include "dialogs.h"
#include "file_dialog_folder.h"
#include "journal_csv.h"
#include "larkspan_dlg.h"
#include "untrusted_text.h"
#include "user_dialogs.h"
#include "window_ledger.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>

#include <algorithm>

namespace {
using P = CPrintLogDlg;
const lk::MessageBinding<P> kPrintLogMap[] = {
    {lk::msg::kCommand, printlog::kJobs, lk::notify::kSelectionChanged, &P::OnSelchangeJobs},
    {lk::msg::kCommand, printlog::kReprint, lk::notify::kClicked, &P::OnBnClickedReprint},
    {lk::msg::kCommand, printlog::kExport, lk::notify::kClicked, &P::OnBnClickedExport},
    {lk::msg::kCommand, printlog::kRefresh, lk::notify::kClicked, &P::OnBnClickedRefresh},
    {lk::msg::kCommand, lk::kIdCancel, lk::notify::kClicked, &P::OnBnClickedClose},
};

const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv)|*.csv||");

QString stateText(const QString& state) {
    if (state == lk::journal_state::kWritten) return QStringLiteral("已保存");
    if (state == lk::journal_state::kSent) return QStringLiteral("已发送");
    if (state == lk::journal_state::kFailed) return QStringLiteral("失败");
    if (state == lk::journal_state::kCancelled) return QStringLiteral("已取消或未完成");
    if (state == lk::journal_state::kVoid) return QStringLiteral("作废");
    return lk::shownText(state, 20);
}

// The cartons as a range text ("1–96", "7, 12–14").
QString cartonsText(const std::vector<int>& cartons) {
    return lk::cartonListText(cartons).replace(QLatin1Char('-'), QChar(0x2013));
}

// The ledger the window uses, opened; the refusal when it cannot be.
lk::LedgerOpenResult openWindowLedger() {
    const lk::LedgerChoice choice = windowLedger();
    if (!choice.error.isEmpty()) return {nullptr, choice.error};
    return lk::openLedger(choice.location);
}

// The same file, however named.
bool sameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && b.isEmpty();
    const QFileInfo x(a), y(b);
    if (x.exists() && y.exists()) return x.canonicalFilePath() == y.canonicalFilePath();
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}
}  // namespace

CPrintLogDlg::CPrintLogDlg(CLarkspanDlg& window) : lk::DialogWindow(res::printLogDialog(), &window), window_(window) {
    // Beside the main window, not over it: the preview stays in reach.
    setWindowModality(Qt::NonModal);
    window_.m_printLogDlg = this;
}

CPrintLogDlg::~CPrintLogDlg() {
    if (window_.m_printLogDlg == this) window_.m_printLogDlg = nullptr;
}

bool CPrintLogDlg::routeMessage(lk::WindowMessage& m) { return lk::routeMessage<P>(*this, kPrintLogMap, m); }

bool CPrintLogDlg::onInitDialog() {
    static_cast<QLabel*>(control(printlog::kDetails))->setWordWrap(true);
    ShowJobs();
    return true;
}

QString CPrintLogDlg::jobLine(const lk::JournalJob& job) {
    const QString mark = job.mark.isEmpty() ? QStringLiteral("（未保存的唛头）") : QFileInfo(job.mark).fileName();
    QString orders = job.orders.isEmpty() ? QStringLiteral("—") : lk::shownText(job.orders.front(), 30);
    if (job.orders.size() > 1) orders += QStringLiteral(" 等 %1 个订单").arg(job.orders.size());
    QString state = stateText(job.state);
    if (job.voided > 0) state += QStringLiteral("（重新分配 SSCC，作废 %1 个）").arg(job.voided);
    const QString target = job.target.startsWith(QLatin1Char('/')) ? QFileInfo(job.target).fileName() : job.target;
    return QStringLiteral("%1 ｜ %2 ｜ %3 ｜ %4 ｜ %5 ｜ %6")
        .arg(job.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), lk::shownText(mark, 40), orders,
             cartonsText(job.cartons), lk::shownText(target, 40), state);
}

void CPrintLogDlg::ShowJobs() {
    const QString keep = chosen() ? chosen()->run : QString();
    jobs_.clear();
    clearList(printlog::kJobs);
    QString said;
    lk::LedgerOpenResult opened = openWindowLedger();
    if (!opened.ledger) said = opened.error;
    else if (const QString error = opened.ledger->jobs(kPrintLogRuns, jobs_); !error.isEmpty()) said = error;
    int again = -1;
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        addListEntry(printlog::kJobs, jobLine(jobs_[i]));
        if (jobs_[i].run == keep) again = static_cast<int>(i);
    }
    if (said.isEmpty() && jobs_.empty()) said = QStringLiteral("还没有打印记录（只记录带账本 SSCC 的唛头的打印）");
    setControlText(printlog::kDetails, said);
    if (again >= 0) setListSelection(printlog::kJobs, again);
    OnSelchangeJobs();
}

const lk::JournalJob* CPrintLogDlg::chosen() const {
    const int at = listSelection(printlog::kJobs);
    return at >= 0 && at < static_cast<int>(jobs_.size()) ? &jobs_[static_cast<std::size_t>(at)] : nullptr;
}

void CPrintLogDlg::OnSelchangeJobs() {
    const lk::JournalJob* job = chosen();
    for (int id : {printlog::kCartons, printlog::kRenew, printlog::kReprint, printlog::kExport})
        enableControl(id, job != nullptr);
    if (!job) return;
    setControlText(printlog::kCartons, lk::cartonListText(job->cartons));
    setControlText(printlog::kDetails,
                   QStringLiteral("唛头：%1\n打印到：%2　　电脑：%3")
                       .arg(lk::shownText(QDir::toNativeSeparators(job->mark), 120),
                            lk::shownText(QDir::toNativeSeparators(job->target), 80), lk::shownText(job->station, 40)));
}

void CPrintLogDlg::OnBnClickedReprint() {
    const lk::JournalJob* job = chosen();
    if (!job) return;
    // Only the run's own cartons: another carton has no code of this run to keep.
    const std::vector<int>& own = job->cartons;
    const lk::CartonListResult read = lk::readCartonList(
        controlText(printlog::kCartons), [&](int n) { return std::binary_search(own.begin(), own.end(), n); });
    if (!read.ok()) {
        lk::showMessage(this, read.error + QStringLiteral("（补打的箱号须是这次打印中的箱号）"));
        return;
    }
    if (read.cartons.empty()) {
        lk::showMessage(this, QStringLiteral("请填写要补打的箱号"));
        return;
    }
    // The codes belong to the mark's orders: the run's mark is the one printed with.
    if (!sameFile(job->mark, window_.m_markPath)) {
        if (job->mark.isEmpty() || !QFileInfo(job->mark).isFile()) {
            lk::showMessage(this, QStringLiteral("这次打印的唛头“%1”找不到了，请在窗口中打开它再补打")
                                      .arg(lk::shownText(QDir::toNativeSeparators(job->mark))));
            return;
        }
        const QString asked = QStringLiteral("这次打印用的是唛头“%1”，窗口中打开的不是它。先打开它吗？\n打开后请核对，再点“补打”。")
                                  .arg(lk::shownText(QDir::toNativeSeparators(job->mark)));
        if (lk::showMessage(this, asked, lk::MessageButtons::YesNo) != lk::MessageAnswer::Yes) return;
        if (window_.m_work.busy() || !window_.KeepChangesAsked()) return;
        window_.OpenMarkFile(job->mark);
        return;
    }
    const bool renew = isChecked(printlog::kRenew);
    const QString cartons = lk::cartonListText(read.cartons);
    if (renew &&
        lk::showMessage(this,
                        QStringLiteral("将为箱号 %1 重新分配 SSCC，原来的 SSCC 在打印记录中作废，不能再用。继续吗？")
                            .arg(lk::shownText(cartons)),
                        lk::MessageButtons::YesNo) != lk::MessageAnswer::Yes)
        return;
    if (window_.PrintCartons(cartons, renew)) setChecked(printlog::kRenew, false);
}

void CPrintLogDlg::OnBnClickedExport() {
    const lk::JournalJob* job = chosen();
    if (!job) return;
    const QString run = job->run;
    const QString name = QStringLiteral("打印记录-%1.csv").arg(job->time.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    std::optional<QString> path = lk::userDialogs().saveFile(
        this, kCsvFilter, QDir(lk::fileDialogFolder(window_.m_lastPdfFolder)).filePath(name));
    if (!path) return;
    if (!path->endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) *path += QStringLiteral(".csv");
    lk::LedgerOpenResult opened = openWindowLedger();
    std::vector<lk::JournalRow> rows;
    QString error = opened.ledger ? opened.ledger->runRows(run, rows) : opened.error;
    if (!error.isEmpty()) {
        lk::showMessage(this, error);
        return;
    }
    // Put in place whole: a half-written file is never left under its name.
    const QByteArray csv = lk::journalCsv(rows);
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        lk::showMessage(this, QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(*path), file.errorString()));
        return;
    }
    lk::showMessage(this, QStringLiteral("打印记录 %1 行，已保存为 CSV 文件：%2")
                              .arg(rows.size())
                              .arg(QDir::toNativeSeparators(*path)));
}

void CLarkspanDlg::OnBnClickedPrintLog() {
    // One dialog beside the window; a second click brings it to the front
    // with the journal read again.
    if (!m_printLogDlg) {
        auto* log = new CPrintLogDlg(*this);
        log->create();
        PlaceBeside(*log);
    } else {
        m_printLogDlg->ShowJobs();
    }
    m_printLogDlg->show();
    m_printLogDlg->raise();
    m_printLogDlg->activateWindow();
}

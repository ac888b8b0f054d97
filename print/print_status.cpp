#include "print_status.h"

#include "label_run.h"
#include "output_format.h"

#include <QStringList>

#include <algorithm>

namespace {

// A reprint list shows this many cartons, then "…".
constexpr std::size_t kShownReprints = 5;

QString paperText(const PrintJobRecord& job) {
    if (!job.paper) return QStringLiteral("纸张在打印对话框中选择");
    return paperDisplayName(*job.paper);
}

// The sheet, the paper, and where the job goes: a label printer's language
// and resolution (its labels are one a sheet), and the printer the mark was
// last printed on.
QString sheetText(const PrintJobRecord& job) {
    const OutputFormat& format = jobFormat(job);
    QString text = format.needsDpi
                       ? QStringLiteral("%1，%2 %3 dpi")
                             .arg(paperText(job), QString::fromUtf8(format.displayName))
                             .arg(job.printer.dpi)
                       : QStringLiteral("每版 %1 个，%2").arg(job.labelsPerSheet).arg(paperText(job));
    if (!job.lastPrinter.queue.isEmpty()) text += QStringLiteral(" → ") + job.lastPrinter.queue;
    else if (job.lastPrinter.toFile) text += QStringLiteral(" → 打印到文件");
    return text;
}

}  // namespace

QString printStatusText(const PrintJobRecord& job) {
    if (!job.reprintText.isEmpty() && job.reprint.empty())
        return QStringLiteral("补打箱号有误，点“打印”查看原因");
    const LabelRun run(job);
    if (run.labels() <= 0) return QStringLiteral("没有要打印的标签，请检查打印范围");
    if (!job.reprint.empty()) {
        QStringList shown;
        for (std::size_t i = 0; i < job.reprint.size() && i < kShownReprints; ++i)
            shown.push_back(QString::number(job.reprint[i]));
        if (job.reprint.size() > kShownReprints) shown.push_back(QStringLiteral("…"));
        return QStringLiteral("补打 %1 个：%2，%3")
            .arg(job.reprint.size())
            .arg(shown.join(QStringLiteral(", ")), sheetText(job));
    }
    int first = job.firstNumber;
    int last = job.lastNumber;
    if (job.packingList) {
        // The list's cartons within the range: the smallest and the largest.
        const std::vector<int> cartons = run.cartons();
        const auto [lo, hi] = std::minmax_element(cartons.begin(), cartons.end());
        first = *lo;
        last = *hi;
    }
    const QString cartons = first == last ? QString::number(first) : QStringLiteral("%1–%2").arg(first).arg(last);
    return QStringLiteral("将打印 %1 个标签（%2），%3").arg(run.labels()).arg(cartons, sheetText(job));
}

QString nothingToPrintStatusText() { return QStringLiteral("无可打印的内容：请导入设计文件或新建空白唛头"); }

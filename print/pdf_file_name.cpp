/*
 * Builds the PDF file name the print dialog proposes from the mark name and the job, after making
 * the name fit for a file. A reprint list names its first cartons; otherwise the name carries the
 * job's first and last number, narrowed to a packing list's smallest and largest carton.
 */
#include "pdf_file_name.h"

#include "label_run.h"

#include <QStringList>

#include <algorithm>

namespace {

// A reprint list names this many cartons, then how many there are.
constexpr std::size_t kNamedReprints = 5;

}  // namespace

QString fileNameSafe(const QString& name) {
    static const QString kNotAllowed = QStringLiteral("/\\:*?\"<>|");
    QString safe = name;
    for (QChar& c : safe) {
        // Control characters below 0x20, DEL and each listed character become one underscore, so
        // the name keeps its length.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || kNotAllowed.contains(c)) c = QLatin1Char('_');
    }
    if (safe.startsWith(QLatin1Char('.'))) safe[0] = QLatin1Char('_');
    return safe;
}

QString proposedPdfName(const QString& markName, const PrintJobRecord& job) {
    const QString name = fileNameSafe(markName.trimmed().isEmpty() ? QStringLiteral("唛头") : markName);
    if (!job.reprint.empty()) {
        QStringList parts{name, QStringLiteral("补打")};
        for (std::size_t i = 0; i < job.reprint.size() && i < kNamedReprints; ++i)
            parts.push_back(QString::number(job.reprint[i]));
        if (job.reprint.size() > kNamedReprints) parts.push_back(QStringLiteral("等%1个").arg(job.reprint.size()));
        return parts.join(QLatin1Char('_')) + QStringLiteral(".pdf");
    }
    int first = job.firstNumber;
    int last = job.lastNumber;
    if (job.packingList) {
        const std::vector<int> cartons = LabelRun(job).cartons();
        // An empty carton list keeps the job's range.
        if (!cartons.empty()) {
            const auto [lo, hi] = std::minmax_element(cartons.begin(), cartons.end());
            first = *lo;
            last = *hi;
        }
    }
    return QStringLiteral("%1_%2-%3.pdf").arg(name).arg(first).arg(last);
}

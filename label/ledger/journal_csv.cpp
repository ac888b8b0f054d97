#include "journal_csv.h"

namespace lk {

namespace {

QString cell(QString text) {
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.front())) text.prepend(u'\'');
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        return u'"' + text.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return text;
}

}  // namespace

QByteArray journalCsv(const std::vector<JournalRow>& rows) {
    QString out = QStringLiteral("time,station,mark,order,carton,sscc,target,job,state\r\n");
    for (const JournalRow& r : rows) {
        // Local time with its offset, so that the time is one instant wherever it is read.
        const QDateTime local = r.time.toLocalTime();
        const QString time = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
        const QStringList cells = {time, r.station, r.mark, r.order,
                                   QString::number(r.carton), r.sscc, r.target, r.job, r.state};
        QStringList quoted;
        for (const QString& c : cells) quoted << cell(c);
        out += quoted.join(u',') + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

}  // namespace lk

// What reading a packing list costs at and past its limits: a list 200,000
// columns wide (refused by the column limit as it is read; its header read
// from a table in memory, where the field names are compared by hashing),
// the longest list the limits take, and a 64 MB file of one line. Prints the
// median time of a few runs and the largest resident size of the process.

#include "bench_support.h"
#include "csv_table.h"
#include "packing_list.h"
#include "spreadsheet_table.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

long peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

QString write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

void say(const char* what, double ms, const QString& outcome) {
    std::printf("%-48s %9.1f ms  peak %4ld MB  %s\n", what, ms, peakMegabytes(), outcome.toUtf8().constData());
}

}  // namespace

int main() {
    QTemporaryDir dir;
    constexpr int kColumns = 200000;

    // 200,000 columns in a file: the reader stops at the 1,001st.
    QByteArray wide = "CTN NO.";
    for (int c = 1; c < kColumns; ++c) wide += ",F" + QByteArray::number(c);
    wide += "\n1";
    for (int c = 1; c < kColumns; ++c) wide += ",v";
    wide += "\n";
    const QString widePath = write(dir, "wide.csv", wide);
    QString outcome;
    double ms = medianMs(5, [&] { outcome = lk::readTableFile(widePath).error; });
    say("200,000 columns, read from a file", ms, outcome);

    // The same header in a table in memory, past the reader's limits.
    lk::TextTable table;
    table.rows = {{QStringLiteral("CTN NO.")}, {QStringLiteral("1")}};
    for (int c = 1; c < kColumns; ++c) {
        table.rows[0].append(QStringLiteral("F%1").arg(c));
        table.rows[1].append(QStringLiteral("v"));
    }
    qsizetype fields = 0;
    ms = medianMs(5, [&] { fields = lk::PackingList::fromTable(table).list.fields().size(); });
    say("200,000 columns, the header of a table", ms, QStringLiteral("%1 fields").arg(fields));

    // The longest list the limits take: 100,000 rows of ten columns.
    QByteArray longest = "CTN NO.,PO,STYLE,COLOR,SIZE,QTY,N.W.,G.W.,MEAS,REMARK\n";
    for (int r = 1; r < 100000; ++r)
        longest += QByteArray::number(r) + ",PO-4500012345,ST-2026-001,NAVY BLUE,M,12,9.6,10.8,60x40x45,-\n";
    const QString longestPath = write(dir, "longest.csv", longest);
    ms = medianMs(3, [&] {
        const lk::TableFileResult t = lk::readTableFile(longestPath);
        const lk::PackingListResult r = lk::PackingList::fromTable(t.table);
        outcome = r.ok() ? r.list.summary() : t.error + r.error;
    });
    say("100,000 rows of ten columns (6.5 MB)", ms, outcome);

    // 64 MB without a line break: one cell far past its limit.
    const QString linePath = write(dir, "line.csv", QByteArray(64 * 1024 * 1024, 'x'));
    ms = medianMs(3, [&] { outcome = lk::readTableFile(linePath).error; });
    say("64 MB in one line", ms, outcome);
    return 0;
}

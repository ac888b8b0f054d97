// Handing out SSCC serials from the ledger: 100,000 cartons of one order on
// a new SQLite ledger (serials taken, the cartons and the journal's rows
// written, one transaction), then the same cartons again (every code found,
// a reprint's work). Prints the figures; not a test.

#include "carton_ssccs.h"
#include "ledger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int kCartons = 100000;
    QTemporaryDir dir;
    lk::LedgerOpenResult opened = lk::openLedger(dir.filePath(QStringLiteral("ledger.sqlite3")));
    if (!opened.ledger) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error));
        return 1;
    }
    lk::LedgerRun run;
    run.time = QDateTime::currentDateTimeUtc();
    run.station = QStringLiteral("bench@host");
    run.mark = QStringLiteral("/bench/m.larkspan");
    run.target = QStringLiteral("/bench/out.pdf");
    lk::SsccRequest request{lk::SsccDefinition{0, QStringLiteral("6901234")}, {}};
    for (int n = 1; n <= kCartons; ++n) request.cartons.push_back({QStringLiteral("4500001"), n, QString()});
    run.labels = request.cartons;
    run.requests.push_back(std::move(request));
    for (const char* pass : {"new serials", "the same cartons again"}) {
        run.id = QString::fromLatin1(pass);
        lk::CartonSsccs codes;
        QElapsedTimer timer;
        timer.start();
        const QString error = opened.ledger->begin(run, codes);
        const qint64 ms = timer.elapsed();
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%d cartons, %s: %lld ms (carton %d: %s)\n", kCartons, pass, static_cast<long long>(ms), kCartons,
                    qPrintable(codes.code(run.requests[0].definition, kCartons)));
    }
    return 0;
}

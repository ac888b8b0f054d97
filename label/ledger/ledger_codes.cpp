#include "ledger_codes.h"

#include "carton_ssccs.h"
#include "print_job_record.h"
#include "run_ssccs.h"

#include <QUuid>

namespace lk {

LedgerRefusal LedgerCodes::take(PrintJobRecord& job, const LedgerPlace& place) {
    if (!jobUsesLedger(job)) return {};
    const QString standIn = job.order.isEmpty() ? standInOrder(place.standInFile) : QString();
    RunPlan plan = planLedgerRun(job, standIn);
    if (!plan.ok()) return {plan.error, true};
    // A shared ledger that cannot be reached refuses the run: a local one
    // instead could give a serial that another station gives too.
    LedgerOpenResult opened = openLedger(place.location);
    if (!opened.ledger) return {opened.error, false};
    plan.run.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    plan.run.time = QDateTime::currentDateTimeUtc();
    plan.run.station = place.station;
    plan.run.mark = place.mark;
    plan.run.target = place.target;
    plan.run.renew = place.renew;
    auto codes = std::make_shared<CartonSsccs>();
    if (const QString refused = opened.ledger->begin(plan.run, *codes); !refused.isEmpty()) return {refused, false};
    job.ssccs = std::move(codes);
    ledger_ = std::move(opened.ledger);
    runId_ = plan.run.id;
    return {};
}

QString LedgerCodes::finish(const QString& state, const QString& job) {
    if (!ledger_) return QString();
    return ledger_->finish(runId_, state, job);
}

}  // namespace lk

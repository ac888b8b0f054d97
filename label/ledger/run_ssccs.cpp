#include "run_ssccs.h"

#include "field_template.h"
#include "label_render.h"
#include "label_run.h"
#include "print_job_record.h"
#include "untrusted_text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace lk {

namespace {

// The packing list's column of codes the buyer gave, or -1.
int ssccColumn(const PackingList* list) {
    if (!list) return -1;
    const QStringList& fields = list->fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(QLatin1String("SSCC"), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace

bool jobUsesLedger(const PrintJobRecord& job) {
    for (const BarcodeElement* b : elementsOf<BarcodeElement>(job.elements))
        if (b->sscc && b->sscc->serial == SsccSerial::Ledger) return true;
    return false;
}

QString standInOrder(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return QFileInfo(path).absoluteFilePath() + QStringLiteral("#sha256:") +
           QString::fromLatin1(hash.result().toHex().left(16));
}

RunPlan planLedgerRun(const PrintJobRecord& job, const QString& standIn) {
    RunPlan plan;
    const std::vector<int> cartons = LabelRun(job).cartons();
    const LabelStyle style = labelStyle(job, 1, 1, StyleUse::Fields);

    // Each carton's order, once per carton of the run.
    FieldTemplate order(job.order);
    if (!job.order.isEmpty()) {
        lk::AvailableFields fields = jobFields(job);
        // An order is what the codes are given for: it cannot be made of them.
        fields.hasSscc = false;
        const QString unbound = order.isValid() ? order.bind(fields) : order.error();
        if (!unbound.isEmpty()) {
            plan.error = QStringLiteral("订单号（order）：") + unbound;
            return plan;
        }
    } else if (standIn.isEmpty()) {
        plan.error = QStringLiteral("无法确定订单：唛头没有订单号（order），装箱单或唛头文件也无法读取");
        return plan;
    }
    QHash<int, QString> orders;
    orders.reserve(static_cast<qsizetype>(cartons.size()));
    for (int carton : cartons) {
        if (orders.contains(carton)) continue;
        QString o = standIn;
        if (!job.order.isEmpty()) {
            o = order.expand(cartonContext(style, carton)).trimmed();
            if (o.isEmpty()) {
                plan.error = QStringLiteral("箱号 %1 的订单号是空的（订单号：%2）").arg(carton).arg(job.order);
                return plan;
            }
        }
        orders.insert(carton, o);
    }
    for (int carton : cartons) plan.run.labels.push_back({orders.value(carton), carton, QString()});

    // The codes of the list's SSCC column, each carton's own.
    const int column = ssccColumn(job.packingList.get());
    for (const BarcodeElement* b : elementsOf<BarcodeElement>(job.elements)) {
        if (!b->sscc || b->sscc->serial != SsccSerial::Ledger) continue;
        bool seen = false;
        for (const SsccRequest& r : plan.run.requests) seen = seen || r.definition == *b->sscc;
        if (seen) continue;
        SsccRequest request;
        request.definition = *b->sscc;
        QHash<int, bool> listed;
        for (int carton : cartons) {
            if (listed.contains(carton)) continue;
            listed.insert(carton, true);
            LedgerCarton c{orders.value(carton), carton, QString()};
            if (column >= 0) {
                const PackingListRow* row = job.packingList->rowOf(carton);
                const QString cell = row && column < row->values.size() ? row->values[column].trimmed() : QString();
                const QString where = row ? QStringLiteral("装箱单第 %1 行（箱号 %2）").arg(row->sheetRow).arg(carton)
                                          : QStringLiteral("箱号 %1").arg(carton);
                if (cell.isEmpty()) {
                    plan.error = where + QStringLiteral("：SSCC 列是空的");
                    return plan;
                }
                if (row->first != row->last) {
                    plan.error = where + QStringLiteral("：一个 SSCC 只能给一个箱子，这一行却有 %1 箱").arg(row->last - row->first + 1);
                    return plan;
                }
                const QString problem = givenSsccProblem(cell, *b->sscc);
                if (!problem.isEmpty()) {
                    plan.error = where + QStringLiteral("：") + problem + QStringLiteral("（“%1”）").arg(shownText(cell));
                    return plan;
                }
                c.given = cell;
            }
            request.cartons.push_back(std::move(c));
        }
        plan.run.requests.push_back(std::move(request));
    }
    return plan;
}

}  // namespace lk

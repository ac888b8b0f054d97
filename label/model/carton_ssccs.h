#pragma once
// The SSCCs a run was given before its first label: for each SSCC
// definition its cartons' codes, from the shipment ledger or the packing
// list's SSCC column. The renderer and the check draw them from here and
// never ask the ledger themselves.

#include "sscc.h"

#include <QHash>
#include <QString>

namespace lk {

class CartonSsccs {
public:
    void set(const SsccDefinition& definition, int carton, const QString& code) {
        codes_[key(definition)].insert(carton, code);
    }
    // The carton's code; empty when it was given none.
    QString code(const SsccDefinition& definition, int carton) const {
        const auto it = codes_.constFind(key(definition));
        return it == codes_.constEnd() ? QString() : it->value(carton);
    }

    // The definition's codes by carton, to give many at once.
    QHash<int, QString>& codesOf(const SsccDefinition& definition) { return codes_[key(definition)]; }

private:
    static QString key(const SsccDefinition& d) { return QString::number(d.extension) + d.prefix; }
    QHash<QString, QHash<int, QString>> codes_;
};

// The code of carton `number` under the definition: by the carton number
// for "serial": "carton"; else the code the run was given, or without any
// (the window's preview) the carton number's, to show a code of the right
// shape.
SsccResult cartonSscc(const SsccDefinition& definition, int number, const CartonSsccs* given);

}  // namespace lk

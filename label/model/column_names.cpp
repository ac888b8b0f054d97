/*
 * Matches a mark's field name to a packing-list column. squeezedColumnName squeezes the name,
 * meaning strips a trailing unit, and groupOf maps the result to a group of synonyms. usualColumn
 * prefers a column of exactly the field's name, then the first column in the same group.
 */
#include "column_names.h"

#include <QHash>

#include <array>
#include <initializer_list>

namespace lk {

namespace {

// The names that mean one column, squeezed.
using Names = std::initializer_list<const char16_t*>;
const std::array<Names, 9> kUsualNames = {{
    {u"PO", u"PONO", u"PONUMBER", u"ORDER", u"ORDERNO", u"ORDERNUMBER", u"订单号", u"订单编号", u"订单"},
    {u"STYLE", u"STYLENO", u"STYLENUMBER", u"款号", u"款式号"},
    {u"COLOR", u"COLOUR", u"颜色"},
    {u"QTY", u"QUANTITY", u"PC", u"数量", u"件数"},
    {u"GW", u"GROSSWEIGHT", u"GWT", u"毛重"},
    {u"NW", u"NETWEIGHT", u"NWT", u"净重"},
    {u"MEA", u"MEASUREMENT", u"DIMENSION", u"CARTONSIZE", u"CTNSIZE", u"尺寸", u"外箱尺寸", u"箱规"},
    {u"CONSIGNEE", u"DESTINATION", u"收货人", u"目的地", u"目的港"},
    {u"BATCHLOT", u"BATCH", u"LOT", u"BATCHNO", u"LOTNO", u"批号", u"批次"},
}};

// Units written after a name, squeezed ("(KGS)" is "KG").
constexpr std::array<const char16_t*, 8> kUnits = {u"KG", u"CM", u"MM", u"CBM", u"M3", u"PC", u"公斤", u"千克"};

// The squeezed name without a unit after it.
QString meaning(const QString& name) {
    QString key = squeezedColumnName(name);
    for (const char16_t* unit : kUnits) {
        const QString u = QString::fromUtf16(unit);
        // The size test keeps a bare unit such as "PC" whole, so it stays in the quantity group.
        // Only the first unit that ends the key is chopped, then a plural S: "G.W.(KGS)" squeezes
        // to "GWKG", which becomes "GW".
        if (key.size() > u.size() && key.endsWith(u)) {
            key.chop(u.size());
            if (key.endsWith(u'S')) key.chop(1);
            break;
        }
    }
    return key;
}

// The usual names' group the name belongs to, or -1.
int groupOf(const QString& key) {
    // Built once, on the first call; it maps each usual name to its group's index.
    static const QHash<QString, int> groups = [] {
        QHash<QString, int> out;
        for (std::size_t g = 0; g < kUsualNames.size(); ++g)
            for (const char16_t* n : kUsualNames[g]) out.insert(QString::fromUtf16(n), int(g));
        return out;
    }();
    return groups.value(key, -1);
}

}  // namespace

QString squeezedColumnName(const QString& cell) {
    // A cell over 40 characters gives the empty string, which is in no group.
    if (cell.size() > 40) return QString();
    const QString folded = cell.normalized(QString::NormalizationForm_KC).toUpper();
    QString out;
    out.reserve(folded.size());
    for (QChar c : folded) {
        if (c == u'#') out += QStringLiteral("NO");
        else if (!c.isSpace() && c != u'.' && c != u'。' && c != u'/' && c != u'(' && c != u')') out += c;
    }
    if (out.endsWith(u'S')) out.chop(1);
    return out;
}

qsizetype usualColumn(const QString& field, const QStringList& columns) {
    // An exact match wins even for a field in no group. Otherwise a field outside the groups gives
    // -1 without scanning the columns.
    if (const qsizetype exact = columns.indexOf(field); exact >= 0) return exact;
    const int group = groupOf(meaning(field));
    if (group < 0) return -1;
    for (qsizetype c = 0; c < columns.size(); ++c)
        if (groupOf(meaning(columns[c])) == group) return c;
    return -1;
}

}  // namespace lk

/*
 * Builds a packing list from a text table. The header is the first row with a carton column name,
 * and its other distinct non-blank cells become the fields. Each later row then yields a carton
 * range and its field values. A bad, reversed, too large or overlapping range refuses the whole
 * list. Rows are kept in sheet order, and byFirst_ indexes them by first carton so rowOf can
 * binary-search. cartons() expands the rows in sheet order.
 */
#include "packing_list.h"

#include "carton_range.h"

#include <algorithm>
#include <map>

namespace lk {

namespace {

// The cell's text without case, spaces and dots (ASCII and full-width ones,
// folded by NFKC; "。" is the ideographic full stop).
QString squeezed(const QString& cell) {
    // NFKC turns full-width letters and dots into ASCII before upper-casing, so full-width "ＣＴＮ
    // ＮＯ." squeezes to "CTNNO".
    const QString folded = cell.normalized(QString::NormalizationForm_KC).toUpper();
    QString out;
    out.reserve(folded.size());
    for (QChar c : folded)
        if (!c.isSpace() && c != u'.' && c != u'。') out += c;
    return out;
}

// Only the first non-blank cell decides. A row starting with "Total：" is a total row: the
// full-width colon folds to ':' and is chopped. A row whose total word sits in a later cell is
// not.
bool isTotalRow(const QStringList& row) {
    for (const QString& cell : row) {
        QString text = cell.normalized(QString::NormalizationForm_KC).trimmed();
        if (text.isEmpty()) continue;
        while (text.endsWith(u':')) text.chop(1);
        // Trimmed again after the colons go, so "TOTAL :" still matches.
        text = text.trimmed();
        return text == QStringLiteral("合计") || text == QStringLiteral("总计") ||
               text.compare(QStringLiteral("TOTAL"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

QString rowPrefix(int sheetRow) { return QStringLiteral("装箱单第 %1 行：").arg(sheetRow); }

QString quoted(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

PackingListResult refused(QString message) {
    PackingListResult r;
    r.error = std::move(message);
    return r;
}

}  // namespace

bool isCartonColumnName(const QString& cell) {
    static const QStringList names = {
        QStringLiteral("箱号"),  QStringLiteral("件号"),     QStringLiteral("CNO"),       QStringLiteral("CTNNO"),
        QStringLiteral("CTNSNO"), QStringLiteral("CARTONNO"), QStringLiteral("CARTONNOS"), QStringLiteral("CASENO"),
    };
    // Squeezing first lets "Ctn. No.", "CTN NO" and "ctnno" all match "CTNNO".
    return names.contains(squeezed(cell));
}

PackingListResult PackingList::fromTable(const TextTable& table) {
    PackingListResult result;
    PackingList& list = result.list;

    // The header row and its carton column.
    int cartonColumn = -1;
    // The scan stops at the first row holding a carton column name. headerRow_ is 1-based, as the
    // sheet counts rows.
    for (size_t i = 0; i < table.rows.size() && cartonColumn < 0; ++i) {
        const QStringList& row = table.rows[i];
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (isCartonColumnName(row[c])) {
                cartonColumn = int(c);
                list.headerRow_ = int(i) + 1;
                break;
            }
        }
    }
    if (cartonColumn < 0) return refused(QStringLiteral("装箱单中没有箱号列（箱号、CTN NO. 等）"));

    std::vector<int> fieldColumns;
    // The header's index is headerRow_ - 1, because headerRow_ is 1-based.
    const QStringList& header = table.rows[size_t(list.headerRow_ - 1)];
    for (qsizetype c = 0; c < header.size(); ++c) {
        if (c == cartonColumn) continue;
        const QString name = header[c].trimmed();
        // Blank and repeated header names are skipped, so the leftmost column of a name wins.
        // fields_ and fieldColumns stay parallel.
        if (name.isEmpty() || list.fields_.contains(name)) continue;
        list.fields_.append(name);
        fieldColumns.push_back(int(c));
    }

    // Earlier rows' ranges by first carton, to find a carton listed twice.
    std::map<int, size_t> seen;
    // Index headerRow_ is the row just below the header.
    for (size_t i = size_t(list.headerRow_); i < table.rows.size(); ++i) {
        const QStringList& row = table.rows[i];
        const int sheetRow = int(i) + 1;
        const QString cartonText = row.value(cartonColumn).trimmed();
        // Blank carton cells, total rows and repeated header rows are passed over, not refused.
        if (cartonText.isEmpty() || isTotalRow(row) || isCartonColumnName(cartonText)) continue;
        const CartonRangeText range = readCartonRange(cartonText);
        switch (range.status) {
            case CartonRangeText::Status::NotCartons:
                return refused(rowPrefix(sheetRow) + QStringLiteral("箱号") + quoted(cartonText) +
                               QStringLiteral("不是箱号或箱号范围"));
            case CartonRangeText::Status::Reversed:
                return refused(rowPrefix(sheetRow) +
                               QStringLiteral("箱号范围 %1 的起始箱号大于结束箱号").arg(cartonText));
            case CartonRangeText::Status::TooLarge:
                return refused(rowPrefix(sheetRow) +
                               QStringLiteral("箱号 %1 超过 %2").arg(range.largeNumber).arg(kLargestCartonNumber));
            case CartonRangeText::Status::Ok: break;
        }
        // The ranges seen do not overlap one another, so only the one
        // starting last at or before this range's end can overlap it.
        auto next = seen.upper_bound(range.last);
        if (next != seen.begin()) {
            const PackingListRow& earlier = list.rows_[std::prev(next)->second];
            if (earlier.last >= range.first)
                return refused(rowPrefix(sheetRow) +
                               QStringLiteral("箱号 %1 与第 %2 行重复").arg(cartonText).arg(earlier.sheetRow));
        }
        PackingListRow entry;
        entry.sheetRow = sheetRow;
        entry.cartonText = cartonText;
        entry.first = range.first;
        entry.last = range.last;
        entry.values.reserve(qsizetype(fieldColumns.size()));
        for (int c : fieldColumns) entry.values.append(row.value(c).trimmed());
        // Overlaps are refused, so no two rows share a first carton and each key stays unique.
        seen.emplace(range.first, list.rows_.size());
        list.rows_.push_back(std::move(entry));
        // The count is widened to qsizetype before subtracting, so a wide range does not overflow
        // int.
        list.cartonCount_ += qsizetype(range.last) - range.first + 1;
    }
    // A header with no carton rows under it is refused.
    if (list.rows_.empty())
        return refused(QStringLiteral("装箱单第 %1 行的表头下面没有箱号").arg(list.headerRow_));

    list.byFirst_.reserve(seen.size());
    // The map iterates by ascending first carton, so byFirst_ lists row indexes in carton order.
    // The ranges do not overlap, so the last row there also ends last.
    for (const auto& [first, index] : seen) list.byFirst_.push_back(int(index));
    list.smallest_ = list.rows_[size_t(list.byFirst_.front())].first;
    list.largest_ = list.rows_[size_t(list.byFirst_.back())].last;
    return result;
}

std::vector<int> PackingList::cartons() const {
    std::vector<int> out;
    out.reserve(size_t(cartonCount_));
    for (const PackingListRow& row : rows_)
        for (int n = row.first; n <= row.last; ++n) out.push_back(n);
    return out;
}

const PackingListRow* PackingList::rowOf(int number) const {
    // The last row whose first carton is at or below `number`.
    auto it = std::upper_bound(byFirst_.begin(), byFirst_.end(), number,
                               [this](int n, int index) { return n < rows_[size_t(index)].first; });
    if (it == byFirst_.begin()) return nullptr;
    const PackingListRow& row = rows_[size_t(*std::prev(it))];
    return number <= row.last ? &row : nullptr;
}

QString PackingList::summary() const {
    // It reports rows, the carton total, and the smallest and largest cartons. For example, rows
    // 1–5 and 10–12 give 2 rows, 8 cartons, 1–12.
    return QStringLiteral("装箱单：%1 行，共 %2 箱（%3–%4）")
        .arg(rows_.size())
        .arg(cartonCount_)
        .arg(smallest_)
        .arg(largest_);
}

}  // namespace lk

#include "packing_list.h"

#include "carton_range.h"
#include "untrusted_text.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace lk {

namespace {

// The cell's text as carton column names are compared: without case,
// spaces, dots, slashes and brackets (ASCII and full-width ones, folded by
// NFKC, which also turns "№" into "No"; "。" is the ideographic full stop),
// "#" read as "NO", and without a final S. "C/NOS." is "CNO", "CTN#" is
// "CTNNO", "CARTON NO(S)." is "CARTONNO". The cell is looked at only when
// it is short enough to be a column's name.
QString squeezed(const QString& cell) {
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

// The row a list's header most likely is when no carton column was found:
// of the first rows, the first with the most non-empty cells.
const QStringList* likelyHeader(const TextTable& table) {
    const QStringList* best = nullptr;
    qsizetype most = 0;
    for (size_t i = 0; i < table.rows.size() && i < 30; ++i) {
        const qsizetype filled = std::count_if(table.rows[i].begin(), table.rows[i].end(),
                                               [](const QString& c) { return !c.trimmed().isEmpty(); });
        if (filled > most) {
            most = filled;
            best = &table.rows[i];
        }
    }
    return best;
}

// The cells of the likely header a clerk may choose as the carton column:
// at most a few hundred, each short, printable and without braces (a
// template could not name it), each once.
QStringList headerChoices(const TextTable& table) {
    constexpr int kMostChoices = 200;
    QStringList out;
    const QStringList* header = likelyHeader(table);
    if (!header) return out;
    for (const QString& cell : *header) {
        const QString name = cell.trimmed();
        if (name.isEmpty() || name.size() > kMaxCartonColumnName || name.contains(u'{') || name.contains(u'}') ||
            lk::firstUnprintable(name, true) || out.contains(name))
            continue;
        out << name;
        if (out.size() == kMostChoices) break;
    }
    return out;
}

// "读到的表头：…": the likely header as it was read, for a message.
QString headerRead(const TextTable& table) {
    QStringList shown;
    bool more = false;
    if (const QStringList* header = likelyHeader(table)) {
        for (const QString& cell : *header) {
            if (cell.trimmed().isEmpty()) continue;
            if (shown.size() == 10) {
                more = true;
                break;
            }
            shown << lk::shownText(cell.trimmed(), 20);
        }
    }
    if (more) shown << QStringLiteral("…");
    return QStringLiteral("读到的表头：") +
           (shown.isEmpty() ? QStringLiteral("（空）") : shown.join(QStringLiteral(", ")));
}

QString noCartonColumn(const TextTable& table) {
    return QStringLiteral("装箱单中没有箱号列。") + headerRead(table) +
           QStringLiteral("；箱号列应名为 箱号、C/NO.、CTN NO. 等");
}

// The first character of a cell that a label must not print (control and
// format characters; a line break inside the cell is fine), or an empty text.
QString unprintableIn(const QString& value) {
    QString lines = value;
    if (lines.contains(u'\r')) lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const std::optional<qsizetype> at = lk::firstUnprintable(lines, true);
    if (!at) return QString();
    return lines.mid(*at, lines[*at].isHighSurrogate() ? 2 : 1);
}

bool isTotalRow(const QStringList& row) {
    for (const QString& cell : row) {
        QString text = cell.normalized(QString::NormalizationForm_KC).trimmed();
        if (text.isEmpty()) continue;
        while (text.endsWith(u':')) text.chop(1);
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
    static const QSet<QString> names = {
        QStringLiteral("箱号"),     QStringLiteral("件号"),      QStringLiteral("箱次"),
        QStringLiteral("CNO"),      QStringLiteral("CTNNO"),     QStringLiteral("CTNSNO"),
        QStringLiteral("CARTONNO"), QStringLiteral("CARTONSNO"), QStringLiteral("CARTONNUMBER"),
        QStringLiteral("CASENO"),
    };
    return names.contains(squeezed(cell));
}

PackingListResult PackingList::fromTable(const TextTable& table, const QString& cartonColumnName, bool fallBack) {
    PackingListResult result;
    PackingList& list = result.list;

    // The header row and its carton column: the cell of the given name, or
    // one whose name says it holds cartons.
    const QString named = cartonColumnName.trimmed();
    const auto isCartonColumn = [&named](const QString& cell) {
        return named.isEmpty() ? isCartonColumnName(cell) : cell.trimmed() == named;
    };
    int cartonColumn = -1;
    for (size_t i = 0; i < table.rows.size() && cartonColumn < 0; ++i) {
        const QStringList& row = table.rows[i];
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (isCartonColumn(row[c])) {
                cartonColumn = int(c);
                list.headerRow_ = int(i) + 1;
                break;
            }
        }
    }
    if (cartonColumn < 0 && !named.isEmpty() && fallBack) return fromTable(table);
    if (cartonColumn < 0) {
        PackingListResult out =
            refused(named.isEmpty() ? noCartonColumn(table)
                                    : QStringLiteral("装箱单中没有唛头指定的箱号列") + quoted(lk::shownText(named, 40)) +
                                          QStringLiteral("。") + headerRead(table));
        out.headerCells = headerChoices(table);
        return out;
    }
    list.namedCartonColumn_ = named;

    std::vector<int> fieldColumns;
    const QStringList& header = table.rows[size_t(list.headerRow_ - 1)];
    QSet<QString> names;
    names.reserve(header.size());
    list.fields_.reserve(header.size());
    fieldColumns.reserve(size_t(header.size()));
    for (qsizetype c = 0; c < header.size(); ++c) {
        if (c == cartonColumn) continue;
        const QString name = header[c].trimmed();
        if (name.isEmpty() || names.contains(name)) continue;
        names.insert(name);
        list.fields_.append(name);
        fieldColumns.push_back(int(c));
    }

    // Earlier rows' ranges by first carton, to find a carton listed twice.
    std::map<int, size_t> seen;
    for (size_t i = size_t(list.headerRow_); i < table.rows.size(); ++i) {
        const QStringList& row = table.rows[i];
        const int sheetRow = int(i) + 1;
        const QString cartonText = row.value(cartonColumn).trimmed();
        if (cartonText.isEmpty() || isTotalRow(row) || isCartonColumnName(cartonText) || cartonText == named) continue;
        const CartonRangeText range = readCartonRange(cartonText);
        // The cell is quoted short, whatever it holds; no QString::arg()
        // goes over it, so a "%1" in it stays as it is.
        const QString shown = lk::shownText(cartonText);
        switch (range.status) {
            case CartonRangeText::Status::NotCartons:
                return refused(rowPrefix(sheetRow) + QStringLiteral("箱号") + quoted(shown) +
                               QStringLiteral("不是箱号或箱号范围"));
            case CartonRangeText::Status::Reversed:
                return refused(rowPrefix(sheetRow) + QStringLiteral("箱号范围 ") + shown +
                               QStringLiteral(" 的起始箱号大于结束箱号"));
            case CartonRangeText::Status::TooLarge:
                return refused(rowPrefix(sheetRow) + QStringLiteral("箱号 ") + lk::shownText(range.largeNumber) +
                               QStringLiteral(" 超过 %1").arg(kLargestCartonNumber));
            case CartonRangeText::Status::Ok: break;
        }
        // Carton 0 would print as a label without its number.
        if (range.first == 0)
            return refused(rowPrefix(sheetRow) +
                           QStringLiteral("箱号 0 不是有效箱号（应为 1 到 %1）").arg(kLargestCartonNumber));
        // The ranges seen do not overlap one another, so only the one
        // starting last at or before this range's end can overlap it.
        auto next = seen.upper_bound(range.last);
        if (next != seen.begin()) {
            const PackingListRow& earlier = list.rows_[std::prev(next)->second];
            if (earlier.last >= range.first)
                return refused(rowPrefix(sheetRow) + QStringLiteral("箱号 ") + shown +
                               QStringLiteral(" 与第 %1 行重复").arg(earlier.sheetRow));
        }
        PackingListRow entry;
        entry.sheetRow = sheetRow;
        entry.cartonText = cartonText;
        entry.first = range.first;
        entry.last = range.last;
        entry.values.reserve(qsizetype(fieldColumns.size()));
        for (size_t f = 0; f < fieldColumns.size(); ++f) {
            QString value = row.value(fieldColumns[f]).trimmed();
            // Every cell of a carton's row can go onto its label: a
            // bidirectional override would print "12345" as "54321".
            if (const QString bad = unprintableIn(value); !bad.isEmpty())
                return refused(rowPrefix(sheetRow) + quoted(lk::shownText(list.fields_[qsizetype(f)], 20)) +
                               QStringLiteral("一栏有标签不能印的字符 ") + lk::shownText(bad) +
                               QStringLiteral("（控制字符或格式字符）"));
            entry.values.append(std::move(value));
        }
        seen.emplace(range.first, list.rows_.size());
        list.rows_.push_back(std::move(entry));
        list.cartonCount_ += qsizetype(range.last) - range.first + 1;
    }
    if (list.rows_.empty())
        return refused(QStringLiteral("装箱单第 %1 行的表头下面没有箱号").arg(list.headerRow_));

    list.byFirst_.reserve(seen.size());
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
    return QStringLiteral("装箱单：%1 行，共 %2 箱（%3–%4）")
        .arg(rows_.size())
        .arg(cartonCount_)
        .arg(smallest_)
        .arg(largest_);
}

}  // namespace lk

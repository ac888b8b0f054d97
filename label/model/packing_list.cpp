#include "packing_list.h"

#include "carton_range.h"
#include "column_names.h"
#include "untrusted_text.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace lk {

namespace {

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

// A total row: its first non-empty cell begins with 合计 or 总计, or with
// the word TOTAL or SAY TOTAL (the amount in words), in any case:
// "合计", "TOTAL:", "TOTAL: 96 CTNS", "TOTAL CARTONS".
bool isTotalRow(const QStringList& row) {
    for (const QString& cell : row) {
        const QString text = cell.normalized(QString::NormalizationForm_KC).trimmed().toUpper();
        if (text.isEmpty()) continue;
        if (text.startsWith(QStringLiteral("合计")) || text.startsWith(QStringLiteral("总计"))) return true;
        for (const QString& word : {QStringLiteral("TOTAL"), QStringLiteral("SAY TOTAL")}) {
            if (!text.startsWith(word)) continue;
            const QChar after = text.size() > word.size() ? text[word.size()] : QChar(u' ');
            if (after.isSpace() || after == u':') return true;
        }
        return false;
    }
    return false;
}

// "C 列“毛重”是错误值 #REF!…": the first cell of a carton's row, among those
// its label can print, that shows a formula's error; empty when none does.
QString errorIn(const TextTable& table, int headerRow, int sheetRow, int cartonColumn,
                const std::vector<int>& fieldColumns) {
    if (table.errorCells.empty()) return QString();
    std::vector<int> columns = fieldColumns;
    columns.push_back(cartonColumn);
    std::sort(columns.begin(), columns.end());
    for (int c : columns) {
        if (!table.isError(sheetRow, c)) continue;
        return lk::columnLetters(c) + QStringLiteral(" 列“") + lk::shownText(table.cell(headerRow, c).trimmed(), 20) +
               QStringLiteral("”是错误值 ") + lk::shownText(table.cell(sheetRow, c).trimmed(), 20) +
               QStringLiteral("，请先在电子表格中改正公式");
    }
    return QString();
}

// Words in the carton cell ("SAY TOTAL NINETY-SIX (96) CARTONS ONLY",
// "Signature", "备注"): two letters or more, and no digit to begin with,
// which a carton number mistyped ("12a") has; a lone letter ("x") is a
// mistyped carton too, and so is a cell with control characters.
bool isWords(const QString& cartonText) {
    const QString text = cartonText.normalized(QString::NormalizationForm_KC);
    if (text.isEmpty() || text.front().isDigit()) return false;
    // A control or format character is no clerk's footer: the row is refused.
    if (std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        }))
        return false;
    return std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }) >= 2;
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
    return names.contains(squeezedColumnName(cell));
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
    list.sheet_ = table.sheet;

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

    // A carton cell merged over the rows below holds those rows' cartons
    // too: they are its row's, read once.
    const auto skipped = [&](const QStringList& row, const QString& cartonText, int sheetRow) {
        return cartonText.isEmpty() || table.isMergedBelow(sheetRow, cartonColumn) || isTotalRow(row) ||
               isCartonColumnName(cartonText) || cartonText == named;
    };
    // The list ends at its last row with a carton, or with what was meant
    // for one: the words below it (the total in words, signatures, notes)
    // are the list's footer. Words between carton rows are refused below.
    size_t end = size_t(list.headerRow_);
    for (size_t i = table.rows.size(); i > size_t(list.headerRow_); --i) {
        const QStringList& row = table.rows[i - 1];
        const QString cartonText = row.value(cartonColumn).trimmed();
        if (skipped(row, cartonText, int(i))) continue;
        if (isWords(cartonText) && readCartonRange(cartonText).status == CartonRangeText::Status::NotCartons) continue;
        end = i;
        break;
    }

    // Earlier rows' ranges by first carton, to find a carton listed twice.
    std::map<int, size_t> seen;
    for (size_t i = size_t(list.headerRow_); i < end; ++i) {
        const QStringList& row = table.rows[i];
        const int sheetRow = int(i) + 1;
        const QString cartonText = row.value(cartonColumn).trimmed();
        if (skipped(row, cartonText, sheetRow)) continue;
        if (const QString bad = errorIn(table, list.headerRow_, sheetRow, cartonColumn, fieldColumns); !bad.isEmpty())
            return refused(rowPrefix(sheetRow) + bad);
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
    const QString counts = QStringLiteral("装箱单：%1 行，共 %2 箱（%3–%4）")
                               .arg(rows_.size())
                               .arg(cartonCount_)
                               .arg(smallest_)
                               .arg(largest_);
    return sheet_.isEmpty() ? counts : counts + QStringLiteral("，") + sheetRead();
}

QString PackingList::sheetRead() const {
    return sheet_.isEmpty() ? QString() : QStringLiteral("读取工作表“") + lk::shownText(sheet_, 40) + QStringLiteral("”");
}

}  // namespace lk

/*
 * Reads a typed reprint list into cartons. The length check runs first. The text is then
 * NFKC-folded and split into entries, and each entry is read by readCartonRange. Each of its
 * cartons is checked against the allowed set before it is appended. The first bad entry refuses
 * the whole list with a message. cartonListText turns a list back into text by collapsing rising
 * runs of consecutive cartons into ranges.
 */
#include "carton_list.h"

#include "carton_range.h"
#include "untrusted_text.h"

#include <QRegularExpression>

namespace lk {

namespace {

QString quoted(const QString& entry) { return QStringLiteral("“") + shownText(entry) + QStringLiteral("”"); }

bool isSeparator(QChar c) { return c.isSpace() || c == u',' || c == u'、' || c == u'，'; }

// Whether the list has more than kMaxCartonListChars characters besides
// its separators. A text of many times that is too long whatever it holds.
bool tooLong(const QString& text) {
    // A text over eight times the limit is refused without scanning it, even if it holds only
    // separators. Below that, only characters that are not separators are counted.
    if (text.size() > 8 * kMaxCartonListChars) return true;
    qsizetype counted = 0;
    for (const QChar c : text)
        if (!isSeparator(c) && ++counted > kMaxCartonListChars) return true;
    return false;
}

CartonListResult refused(QString message) {
    CartonListResult r;
    r.error = std::move(message);
    return r;
}

}  // namespace

CartonListResult readCartonList(const QString& text, const CartonAllowed& allowed) {
    if (tooLong(text)) return refused(QStringLiteral("补打箱号过长：最多 %1 个字符（不算逗号和空格）").arg(kMaxCartonListChars));
    // Full-width commas, marks and digits read like ASCII ones.
    QString folded = text.normalized(QString::NormalizationForm_KC);
    // "102 - 105" is one entry: the spaces around a range mark go first, so
    // that the spaces left part entries.
    static const QRegularExpression aroundMark(QStringLiteral("\\s*([-~])\\s*"));
    folded.replace(aroundMark, QStringLiteral("\\1"));
    static const QRegularExpression separators(QStringLiteral("[,、\\s]+"));
    // NFKC has already folded "，" into ","; "、" does not fold, so it is listed here.
    const QStringList entries = folded.split(separators, Qt::SkipEmptyParts);

    CartonListResult result;
    for (const QString& entry : entries) {
        const CartonRangeText range = readCartonRange(entry);
        switch (range.status) {
            case CartonRangeText::Status::NotCartons:
                return refused(QStringLiteral("补打箱号中的") + quoted(entry) + QStringLiteral("不是箱号"));
            case CartonRangeText::Status::Reversed:
                return refused(QStringLiteral("补打箱号中的") + quoted(entry) + QStringLiteral("起始箱号大于结束箱号"));
            case CartonRangeText::Status::TooLarge:
                return refused(QStringLiteral("补打箱号 %1 超过 %2").arg(shownText(range.largeNumber)).arg(kLargestCartonNumber));
            case CartonRangeText::Status::Ok: break;
        }
        // The total is checked before the loop, so a huge range after other entries is refused
        // before anything is pushed: "5, 1-999999" gives 1 + 999999 > 999999.
        const qsizetype count = qsizetype(range.last) - range.first + 1;
        if (qsizetype(result.cartons.size()) + count > kLargestCartonNumber)
            return refused(QStringLiteral("补打箱号超过 %1 个").arg(kLargestCartonNumber));
        for (int n = range.first; n <= range.last; ++n) {
            if (!allowed(n)) {
                if (!range.isRange) return refused(QStringLiteral("补打箱号 %1 不在打印范围内").arg(n));
                return refused(QStringLiteral("补打箱号 %1 中的 %2 不在打印范围内").arg(shownText(entry)).arg(n));
            }
            result.cartons.push_back(n);
        }
    }
    return result;
}

CartonListResult readCartonList(const QString& text, int first, int last) {
    return readCartonList(text, [first, last](int n) { return n >= first && n <= last; });
}

QString cartonListText(const std::vector<int>& cartons) {
    QStringList entries;
    // Each pass extends end over cartons that rise by one, so {3, 4, 5, 9} gives "3-5, 9". A
    // repeat or a fall starts a new entry, so {17, 17} stays "17, 17".
    for (std::size_t i = 0; i < cartons.size();) {
        std::size_t end = i;
        while (end + 1 < cartons.size() && cartons[end + 1] == cartons[end] + 1) ++end;
        entries << (end == i ? QString::number(cartons[i])
                             : QStringLiteral("%1-%2").arg(cartons[i]).arg(cartons[end]));
        i = end + 1;
    }
    return entries.join(QStringLiteral(", "));
}

}  // namespace lk

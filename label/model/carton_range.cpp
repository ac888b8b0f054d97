#include "carton_range.h"

namespace lk {

namespace {

// The marks between the two numbers of a range, after NFKC folding (which
// turns "－" into "-" and "～" into "~"). The en dash is what spreadsheet
// programs put in place of a typed "-" when they correct text.
bool isRangeMark(QChar c) {
    return c == u'-' || c == u'~' || c == u'\u2013' || c == u'至' || c == u'到';
}

// A run of ASCII digits, read with the limit in mind: any number above the
// limit comes back as TooLarge with its digits for the message.
bool readNumber(QStringView digits, int* value, QString* large) {
    if (digits.isEmpty()) return false;
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    qsizetype start = 0;
    while (start + 1 < digits.size() && digits[start] == u'0') ++start;
    const QStringView significant = digits.mid(start);
    if (significant.size() > 6) {
        *value = -1;
        if (large->isEmpty()) *large = significant.toString();
        return true;
    }
    int v = 0;
    for (QChar c : significant) v = v * 10 + (c.unicode() - u'0');
    *value = v;
    if (v > kLargestCartonNumber && large->isEmpty()) *large = significant.toString();
    return true;
}

}  // namespace

CartonRangeText readCartonRange(QStringView text) {
    CartonRangeText r;
    const QString folded = text.toString().normalized(QString::NormalizationForm_KC).trimmed();
    if (folded.isEmpty()) return r;
    // The first mark after the first character: a leading "-" is a sign, which
    // no carton number has.
    qsizetype mark = -1;
    for (qsizetype i = 1; i < folded.size(); ++i) {
        if (isRangeMark(folded[i])) {
            mark = i;
            break;
        }
    }
    QString large;
    if (mark < 0) {
        if (!readNumber(folded, &r.first, &large)) return r;
        r.last = r.first;
    } else {
        const QStringView whole(folded);
        if (!readNumber(whole.left(mark).trimmed(), &r.first, &large)) return r;
        if (!readNumber(whole.mid(mark + 1).trimmed(), &r.last, &large)) return r;
        r.isRange = true;
    }
    if (!large.isEmpty()) {
        r.status = CartonRangeText::Status::TooLarge;
        r.largeNumber = large;
    } else if (r.first > r.last) {
        r.status = CartonRangeText::Status::Reversed;
    } else {
        r.status = CartonRangeText::Status::Ok;
    }
    return r;
}

}  // namespace lk

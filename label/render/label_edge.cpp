#include "label_edge.h"

#include "carton_number.h"
#include "decimal_text.h"
#include "font_description.h"
#include "number_font.h"
#include "sheet_layout.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <array>

namespace {

// Runs of at most this many cartons have every text measured (about 20 ms);
// longer runs are measured per digit count, below.
constexpr long long kMeasureEachUpTo = 10000;

struct Widest {
    long long number = 0;
    double reach = -1e300;
    void offer(long long n, double r) {
        // Equal texts: the later number, as the run prints it last.
        if (r >= reach) {
            reach = r;
            number = n;
        }
    }
};

// The digit string between lo and hi (zero-padded to `digits`) that
// maximises step(d1, d2) + ... + step(d(n-1), dn) + end(dn), and that sum;
// among equal sums, the highest string.
struct Best {
    double sum = -1e300;
    QString text;
};
Best bestDigits(const std::array<std::array<double, 10>, 10>& step, const std::array<double, 10>& end, int digits,
                long long lo, long long hi) {
    const QString loText = QString::number(lo).rightJustified(digits, QLatin1Char('0'));
    const QString hiText = QString::number(hi).rightJustified(digits, QLatin1Char('0'));
    // State: the last digit, and whether the digits so far equal lo's (and
    // hi's) first digits, which bounds the next digit.
    struct State {
        bool live = false;
        double sum = 0;
        QString text;
    };
    using States = std::array<std::array<std::array<State, 2>, 2>, 10>;
    auto better = [](const State& t, double sum, const QString& text) {
        return !t.live || sum > t.sum || (sum == t.sum && text > t.text);
    };
    States now{};
    for (int d = loText[0].digitValue(); d <= hiText[0].digitValue(); ++d)
        now[d][d == loText[0].digitValue()][d == hiText[0].digitValue()] = {true, 0, QString(QChar(u'0' + d))};
    for (int i = 1; i < digits; ++i) {
        States next{};
        for (int last = 0; last < 10; ++last)
            for (int tl = 0; tl < 2; ++tl)
                for (int th = 0; th < 2; ++th) {
                    const State& s = now[last][tl][th];
                    if (!s.live) continue;
                    const int from = tl ? loText[i].digitValue() : 0;
                    const int to = th ? hiText[i].digitValue() : 9;
                    for (int d = from; d <= to; ++d) {
                        const double sum = s.sum + step[last][d];
                        const QString text = s.text + QChar(u'0' + d);
                        State& t = next[d][tl && d == from][th && d == to];
                        if (better(t, sum, text)) t = {true, sum, text};
                    }
                }
        now = next;
    }
    Best best;
    for (int last = 0; last < 10; ++last)
        for (const auto& row : now[last])
            for (const State& s : row) {
                if (!s.live) continue;
                const double sum = s.sum + end[last];
                if (sum > best.sum || (sum == best.sum && s.text > best.text)) best = {sum, s.text};
            }
    return best;
}

// The texts with one sign and one printed digit count: head + the magnitude
// zero-padded to `digits` + tail, for magnitudes lo..hi (each of exactly that
// many printed digits).
//
// Instead of measuring each, the widest of them is found by a digit-by-digit
// search. Text shaping changes a glyph's advance only by the glyph that
// follows it (pair kerning), so with W(x) the advance of head + x + tail,
//   W(d1 d2 ... dn) = P(d1, d2) + ... + P(d(n-1), dn) + W(dn),
//   where P(a, b) = W(a b) - W(b)
// (the sum telescopes: each P(a, b) is a's kerned advance before b, less the
// head's kerning change from b to a). Every term is measured in the font as
// the renderer shapes the whole text, head and tail included, so a face the
// head falls back to and the script the digits take are those of the real
// texts. The search takes the largest sum over every digit string between
// lo and hi, which bounds every text of the group; the preview's whole-pixel
// width is that sum rounded, and the string found is measured again as a
// whole.
void widestOfGroup(const QFontMetrics& fm, const QFontMetricsF& fmf, const QString& head, const QString& tail,
                   int digits, long long lo, long long hi, bool negative, Widest& widest) {
    if (lo > hi) return;
    auto text = [&](const QString& d) { return head + d + tail; };
    std::array<double, 10> advance{};
    std::array<std::array<double, 10>, 10> step{};
    for (int a = 0; a < 10; ++a) advance[a] = fmf.horizontalAdvance(text(QString(QChar(u'0' + a))));
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            step[a][b] = fmf.horizontalAdvance(text(QString(QChar(u'0' + a)) + QChar(u'0' + b))) - advance[b];
    const Best best = bestDigits(step, advance, digits, lo, hi);
    const long long magnitude = best.text.toLongLong();
    widest.offer(negative ? -magnitude : magnitude,
                 std::max<double>(qRound(best.sum), fm.horizontalAdvance(text(best.text))));
}

}  // namespace

WidestNumber widestNumber(const PrintJobRecord& job, const NumberElement& number) {
    const int fontSize = number.size;
    const QFont font = lk::makeFont(numberFont(number.fontFace, fontSize, 0));
    const QFontMetrics fm(font);  // the number rectangle's width, as lk::textExtent
    const QFontMetricsF fmf(font);
    const CartonNumberFormat& format = job.numberFormat;
    const long long first = job.firstNumber, last = job.lastNumber;
    Widest widest;
    if (last - first + 1 <= kMeasureEachUpTo) {
        // A short run: every text, measured as a whole.
        for (long long n = first; n <= last; ++n) {
            const QString text = cartonNumberText(format, static_cast<int>(n), jobTotal(job));
            widest.offer(n, fm.horizontalAdvance(text));
        }
    } else {
        // A long run: the widest text of each sign and digit count.
        const int minDigits = std::clamp(format.minDigits, 1, kMinDigitsMax);
        // The tail is the same for every number: the total, then the suffix.
        const QString tail = cartonNumberText(format, 0, jobTotal(job))
                                 .mid(format.prefix.size() + minDigits);
        long long lowest = 0;  // the first magnitude printed with `digits` digits
        long long highest = 9;
        for (int digits = 1; digits <= 10; ++digits, lowest = highest + 1, highest = highest * 10 + 9) {
            if (digits < minDigits) continue;
            const long long groupLow = digits == minDigits ? 0 : lowest;
            // Numbers 0 and up.
            widestOfGroup(fm, fmf, format.prefix, tail, digits, std::max(groupLow, first), std::min(highest, last), false,
                          widest);
            // Negative numbers: the minus sign stands before the zero-padded magnitude.
            widestOfGroup(fm, fmf, format.prefix + QLatin1Char('-'), tail, digits, std::max({groupLow, -last, 1LL}),
                          std::min(highest, -first), true, widest);
        }
    }
    WidestNumber out;
    out.number = static_cast<int>(widest.number);
    out.along = widest.reach;
    out.across = lk::textExtent(numberFont(number.fontFace, fontSize, 0), QStringLiteral("0")).height();
    return out;
}

QRectF labelEdge(const PrintJobRecord& job, QSize previewArea) {
    return labelArea(previewArea, job.designRect, job.designOnly);
}

std::optional<int> numberPastLabelEdge(const PrintJobRecord& job, const NumberElement& number, QSize previewArea) {
    const WidestNumber widest = widestNumber(job, number);
    const QSizeF onLabel = widest.onLabel(number.textDirection);
    const QRectF edge = labelEdge(job, previewArea);
    const double left = number.xRatio * previewArea.width();
    const double top = number.yRatio * previewArea.height();
    // A hair's tolerance: a place in whole preview pixels comes back from
    // its fraction a rounding step off.
    constexpr double kSlack = 1e-6;
    const bool fits = left >= edge.left() - kSlack && top >= edge.top() - kSlack &&
                      left + onLabel.width() <= edge.right() + kSlack &&
                      top + onLabel.height() <= edge.bottom() + kSlack;
    if (fits) return std::nullopt;
    return widest.number;
}

QString numberPastLabelEdgeMessage(const PrintJobRecord& job, int number) {
    return QStringLiteral("箱号 ") + cartonNumberText(job.numberFormat, number, jobTotal(job)) +
           QStringLiteral(" 会超出标签边缘，请把箱号移向标签内侧后再打印");
}

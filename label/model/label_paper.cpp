/*
 * Turns a clerk's paper text into a size in millimetres with its print-system media name, back
 * into a name for display, and into a blank label's pixel canvas.
 */
#include "label_paper.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

std::optional<LabelPaper> paperFromText(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("a4")) return LabelPaper{QSizeF(210, 297), QStringLiteral("A4"), QStringLiteral("iso_a4_210x297mm")};
    if (t == QLatin1String("a5")) return LabelPaper{QSizeF(148, 210), QStringLiteral("A5"), QStringLiteral("iso_a5_148x210mm")};
    if (t == QLatin1String("a6")) return LabelPaper{QSizeF(105, 148), QStringLiteral("A6"), QStringLiteral("iso_a6_105x148mm")};
    // Each side is one to four digits with up to four decimals and no spaces. After toLower,
    // "4X6IN" passes, but "100 x 150mm" does not.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4}(?:\\.\\d{1,4})?)x(\\d{1,4}(?:\\.\\d{1,4})?)(mm|in)$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const double unit = m.captured(3) == QLatin1String("in") ? 25.4 : 1.0;
    const QSizeF size(m.captured(1).toDouble() * unit, m.captured(2).toDouble() * unit);
    if (size.width() < 20 || size.height() < 20 || size.width() > 1000 || size.height() > 1000) return std::nullopt;
    // CUPS takes any other size as a custom one by this name.
    return LabelPaper{size, t, QStringLiteral("Custom.") + t};
}

QString paperTextRule() {
    return QStringLiteral("A4、A5、A6、宽x高mm（如 100x150mm）或 宽x高in（如 4x6in），边长 20 到 1000 毫米");
}

// Rounds each side to whole pixels: 100 mm gives 100 × 300 / 25.4 = 1181.1, so 1181.
QSize blankLabelCanvas(QSizeF paperMm) {
    return QSize(static_cast<int>(std::lround(paperMm.width() * kBlankLabelDpi / 25.4)),
                 static_cast<int>(std::lround(paperMm.height() * kBlankLabelDpi / 25.4)));
}

QString paperDisplayName(const LabelPaper& paper) {
    // Named papers have no x and show upper-cased. A custom size shows C-locale millimetres to six
    // significant digits, so "4x6in" reads "101.6 × 152.4 mm".
    if (!paper.text.contains(QLatin1Char('x'), Qt::CaseInsensitive)) return paper.text.toUpper();
    const auto millimetres = [](double mm) { return QLocale::c().toString(mm, 'g', 6); };
    return QStringLiteral("%1 × %2 mm").arg(millimetres(paper.mm.width()), millimetres(paper.mm.height()));
}

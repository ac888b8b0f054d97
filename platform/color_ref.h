#pragma once
// Colours as 0x00BBGGRR values, the form the settings and print jobs keep.

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

namespace lk {

using ColorRef = std::uint32_t;

constexpr ColorRef rgbRef(int r, int g, int b) {
    return static_cast<ColorRef>(r & 0xFF) | (static_cast<ColorRef>(g & 0xFF) << 8) |
           (static_cast<ColorRef>(b & 0xFF) << 16);
}

inline QColor toQColor(ColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

inline ColorRef toColorRef(const QColor& c) { return rgbRef(c.red(), c.green(), c.blue()); }

// "#rrggbb", as files keep colours.
inline QString colorText(ColorRef c) {
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// The colour a "#rrggbb" text names; nothing for any other text.
inline std::optional<ColorRef> colorFromText(const QString& t) {
    if (t.size() != 7 || t.at(0) != QLatin1Char('#')) return std::nullopt;
    bool ok = false;
    const uint rgb = t.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return rgbRef((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace lk

/*
 * Writes a rectangle in page fractions as a JSON object of x, y, width and height, and reads one
 * back, refusing anything else and naming the failed key and the reason.
 */
#include "design_rect.h"

#include <cmath>

namespace {

// Fractions summed from text may overshoot the page by a rounding step.
constexpr double kSlack = 1e-9;

}  // namespace

QJsonObject designRectObject(const QRectF& rect) {
    return QJsonObject{{QStringLiteral("x"), rect.x()},
                       {QStringLiteral("y"), rect.y()},
                       {QStringLiteral("width"), rect.width()},
                       {QStringLiteral("height"), rect.height()}};
}

std::optional<QRectF> designRectFromObject(const QJsonObject& object, const QString& key, QString* failedKey,
                                           QString* why) {
    // The dotted key and reason are stored only where the caller passed somewhere to put them.
    auto fail = [&](const QString& name, const QString& what) -> std::optional<QRectF> {
        if (failedKey) *failedKey = name;
        if (why) *why = what;
        return std::nullopt;
    };
    // Unknown keys are refused before any value is checked.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString k = it.key();
        if (k != QLatin1String("x") && k != QLatin1String("y") && k != QLatin1String("width") &&
            k != QLatin1String("height"))
            return fail(key + QLatin1Char('.') + k, QStringLiteral("无法识别"));
    }
    double v[4] = {};
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const QString name = QLatin1String(names[i]);
        const QJsonValue value = object.value(name);
        const double d = value.toDouble();
        const bool size = i >= 2;
        // Each value must be a finite JSON number from 0 to 1, width and height above 0; an absent
        // key reads as undefined and is reported as missing.
        if (!value.isDouble() || !std::isfinite(d) || d < 0 || d > 1 || (size && d <= 0))
            return fail(key + QLatin1Char('.') + name,
                        value.isUndefined() ? QStringLiteral("缺少")
                        : size              ? QStringLiteral("应为大于 0、不大于 1 的数")
                                            : QStringLiteral("应为 0 到 1 之间的数"));
        v[i] = d;
    }
    // x 0.6 with width 0.5 sums to 1.1, past 1 + kSlack, and fails on the width.
    if (v[0] + v[2] > 1 + kSlack) return fail(key + QStringLiteral(".width"), QStringLiteral("超出页面右边"));
    if (v[1] + v[3] > 1 + kSlack) return fail(key + QStringLiteral(".height"), QStringLiteral("超出页面下边"));
    return QRectF(v[0], v[1], v[2], v[3]);
}

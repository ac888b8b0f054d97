#include "element_placement.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSteps = 20;      // the grid: twentieths of the label's sides
constexpr int kMarginSteps = 2;  // a tenth in from the edge, scanned first
constexpr int kFallbackStep = 20;  // label units below and right of the last element

// The grid's places along a side of `length` for a box of `extent`: from a
// tenth in to the far edge, then the margin.
std::vector<int> places(int length, int extent) {
    std::vector<int> out;
    const auto add = [&](int step) {
        const int at = static_cast<int>(std::lround(static_cast<double>(length) * step / kSteps));
        if (at + extent <= length && std::find(out.begin(), out.end(), at) == out.end()) out.push_back(at);
    };
    for (int step = kMarginSteps; step < kSteps; ++step) add(step);
    for (int step = 0; step < kMarginSteps; ++step) add(step);
    return out;
}

}  // namespace

QPoint freePlace(const std::vector<QRect>& taken, QSize size, QSize label, std::optional<QPoint> last,
                 const std::vector<QRect>& barcodes) {
    const QSize fits(std::min(size.width(), label.width()), std::min(size.height(), label.height()));
    const std::vector<int> rows = places(label.height(), fits.height());
    const std::vector<int> columns = places(label.width(), fits.width());
    // The first place of the grid clear of every rectangle of `clear`.
    const auto firstClear = [&](const std::vector<QRect>& clear) -> std::optional<QPoint> {
        for (int y : rows) {
            for (int x : columns) {
                const QRect box(QPoint(x, y), fits);
                if (std::none_of(clear.begin(), clear.end(), [&](const QRect& t) { return t.intersects(box); }))
                    return box.topLeft();
            }
        }
        return std::nullopt;
    };
    if (const std::optional<QPoint> at = firstClear(taken)) return *at;
    const QPoint from = last.value_or(QPoint(static_cast<int>(std::lround(label.width() * 0.1)),
                                             static_cast<int>(std::lround(label.height() * 0.1))));
    const QPoint stepped = from + QPoint(kFallbackStep, kFallbackStep);
    const QPoint held(std::clamp(stepped.x(), 0, label.width() - fits.width()),
                      std::clamp(stepped.y(), 0, label.height() - fits.height()));
    const QRect box(held, fits);
    if (std::none_of(barcodes.begin(), barcodes.end(), [&](const QRect& b) { return b.intersects(box); })) return held;
    return firstClear(barcodes).value_or(held);
}

bool enclosesLabel(const QRect& frame, QSize label) {
    return frame.width() * 10 >= label.width() * 9 && frame.height() * 10 >= label.height() * 9;
}

std::vector<QRect> frameSides(const QRect& frame, int line) {
    const int t = std::max(1, line);
    return {QRect(frame.left(), frame.top(), frame.width(), t), QRect(frame.left(), frame.bottom() - t + 1, frame.width(), t),
            QRect(frame.left(), frame.top(), t, frame.height()), QRect(frame.right() - t + 1, frame.top(), t, frame.height())};
}

#include "barcode_dots.h"

#include <algorithm>
#include <cmath>

namespace lk {

int gs1MinimumModuleDots(int dpi) {
    // 0.495 mm in dots, up to the next whole dot; the small allowance keeps
    // an exact product (a resolution of dots per millimetre) from going up.
    constexpr double kMinimumMm = 0.495;
    return static_cast<int>(std::ceil(kMinimumMm * dpi / 25.4 - 1e-9));
}

int wholeDotModule(BarcodeSymbology symbology, int modules, int boxDots, int dpi) {
    int dots = modules > 0 ? boxDots / modules : 1;
    if (symbology == BarcodeSymbology::Gs1_128) dots = std::max(dots, gs1MinimumModuleDots(dpi));
    return std::max(dots, 1);
}

int symbolModuleDots(BarcodeSymbology symbology, const BarcodeSymbol& symbol, QSize frameDots, int dpi) {
    const int along = wholeDotModule(symbology, symbol.columns, frameDots.width(), dpi);
    if (symbol.linear) return along;
    return std::min(along, wholeDotModule(symbology, symbol.rows, frameDots.height(), dpi));
}

QRect symbolFrame(const QRect& box, bool turned) {
    return turned ? QRect(0, 0, box.height(), box.width()) : QRect(QPoint(0, 0), box.size());
}

QRect frameInBox(const QRect& inFrame, const QRect& box, bool turned) {
    if (!turned) return inFrame.translated(box.topLeft());
    // The frame's top edge runs down the box's right edge.
    return QRect(box.left() + box.width() - inFrame.top() - inFrame.height(), box.top() + inFrame.left(),
                 inFrame.height(), inFrame.width());
}

QRect wholeDotSymbolRect(const BarcodeSymbol& symbol, const QRect& box, int moduleDots) {
    const int width = symbol.columns * moduleDots;
    if (symbol.linear) {
        // Centred, so that a symbol narrower or wider than its box keeps its
        // middle where the design has it; the division rounds towards the
        // left edge, which stays on a whole dot.
        const int left = box.left() + (box.width() - width) / 2;
        return QRect(left, box.top(), width, box.height());
    }
    return QRect(box.topLeft(), QSize(width, symbol.rows * moduleDots));
}

QRect symbolInkModules(const BarcodeSymbol& symbol) {
    int left = symbol.columns, right = -1, top = symbol.rows, bottom = -1;
    for (int y = 0; y < symbol.rows; ++y)
        for (int x = 0; x < symbol.columns; ++x)
            if (symbol.dark(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

int printerQrModules(qsizetype bytes) {
    // Each version's capacity in bytes at error correction M.
    static constexpr int kBytesM[] = {14,   26,   42,   62,   84,   106,  122,  152,  180,  213,
                                      251,  287,  331,  362,  412,  450,  504,  560,  624,  666,
                                      711,  779,  857,  911,  997,  1059, 1125, 1190, 1264, 1370,
                                      1452, 1538, 1628, 1722, 1809, 1911, 1989, 2099, 2213, 2331};
    for (int version = 1; version <= 40; ++version)
        if (bytes <= kBytesM[version - 1]) return 17 + 4 * version;
    return 0;
}

}  // namespace lk

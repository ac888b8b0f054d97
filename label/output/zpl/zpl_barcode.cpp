#include "zpl_barcode.h"

#include "barcode_dots.h"
#include "zpl_graphic.h"


#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace lk {

namespace {

// Code 128's symbol characters by value: the widths of their bars and spaces
// in modules, a bar first. 106 is the stop character with its final bar.
constexpr std::array<const char*, 107> kCode128Patterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

enum : int {
    kShift = 98,
    kCodeC = 99,
    kCodeB = 100,  // FNC4 in code set B
    kCodeA = 101,  // FNC4 in code set A
    kFnc1 = 102,
    kStartA = 103,
    kStartB = 104,
    kStartC = 105,
    kStop = 106,
};

// The symbol characters of a Code 128 symbol, read back from its modules:
// the start character to the check character, checked against it. Empty
// when the modules are not a whole, valid symbol.
std::vector<int> code128Values(const BarcodeSymbol& symbol) {
    if (!symbol.linear || symbol.rows < 1) return {};
    std::vector<int> runs;  // bar, space, bar, … in modules
    int x = 0;
    while (x < symbol.columns && !symbol.dark(x, 0)) ++x;
    while (x < symbol.columns) {
        const bool dark = symbol.dark(x, 0);
        int end = x + 1;
        while (end < symbol.columns && symbol.dark(end, 0) == dark) ++end;
        if (dark || end < symbol.columns) runs.push_back(end - x);  // the quiet zone after the stop is not a space
        x = end;
    }
    if (runs.size() < 7 + 6 * 2 || (runs.size() - 7) % 6 != 0) return {};
    std::vector<int> values;
    for (std::size_t at = 0; at < runs.size(); at += 6) {
        const std::size_t n = at + 7 == runs.size() ? 7 : 6;
        char pattern[8] = {};
        for (std::size_t i = 0; i < n; ++i) {
            if (runs[at + i] < 1 || runs[at + i] > 4) return {};
            pattern[i] = static_cast<char>('0' + runs[at + i]);
        }
        const auto found = std::find_if(kCode128Patterns.begin(), kCode128Patterns.end(),
                                        [&](const char* p) { return std::string_view(p) == pattern; });
        if (found == kCode128Patterns.end()) return {};
        values.push_back(static_cast<int>(found - kCode128Patterns.begin()));
        if (n == 7) break;
    }
    if (values.back() != kStop || values.front() < kStartA || values.front() > kStartC) return {};
    values.pop_back();
    const int check = values.back();
    values.pop_back();
    int sum = values.front();
    for (std::size_t i = 1; i < values.size(); ++i) sum += static_cast<int>(i) * values[i];
    if (sum % 103 != check) return {};
    return values;
}

QByteArray twoDigits(int v) { return QByteArray::number(v).rightJustified(2, '0'); }

// The symbol's modules from `ink` (in modules) as a picture of
// `moduleDots`-dot modules, `barDots` high for a linear code, turned as the
// field is: each dot takes the module it lies in.
ZplBitmap symbolPicture(const BarcodeSymbol& symbol, const QRect& ink, int moduleDots, int barDots, ZplTurn turn) {
    const int along = ink.width() * moduleDots;
    const int across = symbol.linear ? barDots : ink.height() * moduleDots;
    const bool turned = turn == ZplTurn::Quarter;
    ZplBitmap out;
    out.width = turned ? across : along;
    out.height = turned ? along : across;
    out.rowBytes = (out.width + 7) / 8;
    out.bits = QByteArray(out.bytes(), '\0');
    auto* bits = reinterpret_cast<uchar*>(out.bits.data());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Turned clockwise, the symbol reads down the picture with its top at the right.
            const int a = turned ? y : x;
            const int c = turned ? out.width - 1 - x : y;
            const int row = symbol.linear ? 0 : ink.top() + c / moduleDots;
            if (symbol.dark(ink.left() + a / moduleDots, row)) bits[y * out.rowBytes + x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
        }
    return out;
}

// ^BQ puts a QR code's first row this many dots below the field origin.
constexpr int kQrTopOffset = 10;
// The widest module ^BY and ^BQ take.
constexpr int kLargestPrinterModule = 10;

bool onlyPrintableAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// QR field data: error correction M, the text's UTF-8 bytes in byte mode
// with their count. A printer's automatic input would choose its own modes
// (and some read UTF-8 pairs as Kanji), so its symbol's size could not be
// known here; in byte mode it is (printerQrModules). "^" and "~" would end
// the field or start a command: with them the field takes ^FH and they go
// in hex.
QByteArray qrFieldData(const QByteArray& bytes, bool* hexEscaped) {
    QByteArray out = "MM,B" + QByteArray::number(bytes.size()).rightJustified(4, '0');
    *hexEscaped = bytes.contains('^') || bytes.contains('~');
    for (const char c : bytes) {
        if (*hexEscaped && (c == '^' || c == '~' || c == '_'))
            out += '_' + QByteArray::number(static_cast<uchar>(c), 16).toUpper();
        else
            out += c;
    }
    return out;
}

// Data Matrix field data with "_" as the escape character: "__" for "_", and
// "^" and "~" by their values. Empty when the data holds what the printer
// would not encode as libzint did.
QByteArray dataMatrixFieldData(const QString& data) {
    const QByteArray bytes = data.toUtf8();
    if (!onlyPrintableAscii(bytes)) return {};
    QByteArray out;
    for (const char c : bytes) {
        if (c == '_')
            out += "__";
        else if (c == '^' || c == '~')
            out += "_d" + QByteArray::number(static_cast<int>(c)).rightJustified(3, '0');
        else
            out += c;
    }
    return out;
}

QByteArray origin(QPoint p) { return "^FO" + QByteArray::number(p.x()) + ',' + QByteArray::number(p.y()); }

}  // namespace

QByteArray zplCode128Data(const BarcodeSymbol& symbol) {
    const std::vector<int> values = code128Values(symbol);
    if (values.empty()) return {};
    enum class Set { A, B, C } set = values.front() == kStartA ? Set::A : values.front() == kStartB ? Set::B : Set::C;
    QByteArray out = set == Set::A ? ">9" : set == Set::B ? ">:" : ">;";
    for (std::size_t i = 1; i < values.size(); ++i) {
        const int v = values[i];
        if (v == kFnc1) {
            out += ">8";
        } else if (set == Set::C) {
            if (v < 100) {
                out += twoDigits(v);
            } else {
                out += v == kCodeB ? ">6" : ">7";
                set = v == kCodeB ? Set::B : Set::A;
            }
        } else if (v == kShift) {
            return {};
        } else if (v >= 95) {
            // DEL (or US in A), FNC3, FNC2, code C, and code B / FNC4 / code A
            // by their invocation codes ">1" to ">7", which ZPL reads by value.
            out += '>' + QByteArray::number(v - 94);
            if (v == kCodeC) set = Set::C;
            if (v == kCodeB && set == Set::A) set = Set::B;
            if (v == kCodeA && set == Set::B) set = Set::A;
        } else if (set == Set::A) {
            // Code set A is written as pairs of digits, each a character's value.
            out += twoDigits(v);
        } else {
            const char c = static_cast<char>(v + 32);
            // ">", "^" and "~" are ZPL's own: they go as invocation codes.
            out += c == '>' ? QByteArray(">0") : c == '^' ? QByteArray("><") : c == '~' ? QByteArray(">=") : QByteArray(1, c);
        }
    }
    return out;
}

ZplBarcodeField zplBarcodeField(BarcodeSymbology symbology, const QString& data, const BarcodeSymbol& symbol,
                                const QRect& box, int moduleDots, ZplTurn turn) {
    ZplBarcodeField out;
    const QRect ink = symbolInkModules(symbol);
    if (ink.isEmpty() || moduleDots < 1) return out;
    // Where the symbol lies in its own frame (reading left to right), then
    // on the paper.
    const bool turned = turn == ZplTurn::Quarter;
    const QRect frame = symbolFrame(box, turned);
    const QRect modules = wholeDotSymbolRect(symbol, frame, moduleDots);
    const int barDots = modules.height();
    const QRect inFrame = symbol.linear ? QRect(modules.left() + ink.left() * moduleDots, modules.top(),
                                                ink.width() * moduleDots, barDots)
                                        : QRect(modules.topLeft() + ink.topLeft() * moduleDots, ink.size() * moduleDots);
    out.symbolDots = frameInBox(inFrame, box, turned);
    // A symbol that would start off the label cannot be placed; the edge
    // check refuses such a mark before anything is sent.
    if (out.symbolDots.left() < 0 || out.symbolDots.top() < 0) return out;
    const char o = turned ? 'R' : 'N';

    QByteArray field;
    switch (symbology) {
        case BarcodeSymbology::Code128:
        case BarcodeSymbology::Gs1_128: {
            const QByteArray fd = zplCode128Data(symbol);
            if (fd.isEmpty() || moduleDots > kLargestPrinterModule || barDots < 1) break;
            field = origin(out.symbolDots.topLeft()) + "^BY" + QByteArray::number(moduleDots) + "^BC" + o + ',' +
                    QByteArray::number(barDots) + ",N,N,N,N^FD" + fd + "^FS";
            break;
        }
        case BarcodeSymbology::Qr: {
            // ^BQ cannot turn a QR code; one reads the same either way, and
            // it covers the same square. The printer's version may be larger
            // than libzint's (which mixes modes): its symbol must still stay
            // in the box, growing into the quiet zone on the right and below.
            const QByteArray bytes = data.toUtf8();
            const int side = printerQrModules(bytes.size()) * moduleDots;
            const int top = out.symbolDots.top() - kQrTopOffset;
            if (moduleDots > kLargestPrinterModule || top < 0 || side == 0 ||
                out.symbolDots.left() + side > box.left() + box.width() ||
                out.symbolDots.top() + side > box.top() + box.height())
                break;
            bool hex = false;
            const QByteArray fd = qrFieldData(bytes, &hex);
            field = origin(QPoint(out.symbolDots.left(), top)) + "^BQN,2," + QByteArray::number(moduleDots) + ",M" +
                    (hex ? "^FH_" : "") + "^FD" + fd + "^FS";
            out.symbolDots.setSize(QSize(side, side));
            break;
        }
        case BarcodeSymbology::DataMatrix: {
            const QByteArray fd = dataMatrixFieldData(data);
            if (fd.isEmpty()) break;
            field = origin(out.symbolDots.topLeft()) + "^BX" + o + ',' + QByteArray::number(moduleDots) + ",200," +
                    QByteArray::number(ink.width()) + ',' + QByteArray::number(ink.height()) + ",,_^FD" + fd + "^FS";
            break;
        }
    }
    if (field.isEmpty()) {
        out.asPicture = true;
        field = zplGraphicField(out.symbolDots.topLeft(), symbolPicture(symbol, ink, moduleDots, barDots, turn));
    }
    out.commands = field;
    return out;
}

}  // namespace lk

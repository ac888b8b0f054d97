#include "tspl_barcode.h"

#include "barcode_dots.h"
#include "tspl_commands.h"
#include "zpl_barcode.h"
#include "zpl_graphic.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace lk {

namespace {

QByteArray number(int n) { return QByteArray::number(n); }

// The widest cell QRCODE takes.
constexpr int kLargestQrCell = 10;

// libzint's Code 128 characters as "128M" data: the start character and the
// code set changes and FNC1s as "!1nn", code set C as its pairs of digits,
// code set B as its characters. Read from the same symbol characters ZPL
// writes out (zplCode128Data). Empty when the symbol holds what "128M" data
// cannot say plainly: code set A (control characters), DEL, a shift, or
// "!", a quote or a backslash, which the command would read as its own.
QByteArray code128Manual(const BarcodeSymbol& symbol) {
    const QByteArray zpl = zplCode128Data(symbol);
    if (zpl.size() < 2 || zpl[0] != '>') return {};
    enum class Set { B, C } set;
    QByteArray out;
    switch (zpl[1]) {
        case ':': set = Set::B; out = "!104"; break;
        case ';': set = Set::C; out = "!105"; break;
        default: return {};  // code set A
    }
    for (qsizetype i = 2; i < zpl.size();) {
        const char c = zpl[i];
        if (c == '>' && i + 1 < zpl.size()) {
            const char code = zpl[i + 1];
            i += 2;
            if (code >= '2' && code <= '8' && code != '4') {
                // ZPL's invocation codes >2 to >8 are the characters 96 to 102.
                const int value = 94 + (code - '0');
                out += '!' + number(value).rightJustified(3, '0');
                if (value == 99) set = Set::C;
                else if (value == 100) set = Set::B;  // code B from C; FNC4 in B, which keeps the set
                else if (value == 101) return {};     // code A
            } else if (set == Set::B && (code == '0' || code == '<' || code == '=')) {
                out += code == '0' ? '>' : code == '<' ? '^' : '~';
            } else {
                return {};
            }
        } else if (set == Set::C) {
            if (i + 1 >= zpl.size()) return {};
            out += zpl.mid(i, 2);
            i += 2;
        } else {
            if (c == '!' || c == '"' || c == '\\' || c < 0x20 || c >= 0x7F) return {};
            out += c;
            ++i;
        }
    }
    return out;
}

// The AIs whose data has a length fixed by their first two digits.
bool predefinedLength(const QString& ai) {
    if (ai.size() < 2) return false;
    const int two = ai.left(2).toInt();
    return two <= 4 || (two >= 11 && two <= 20) || (two >= 31 && two <= 36) || two == 41;
}

// GS1 data as "EAN128" takes it: the AIs and their data run together, when
// they are digits alone, an even count of them (code set C throughout, the
// one encoding), and no AI of variable length comes before another.
QByteArray ean128Data(const QString& data) {
    if (gs1HasVariableAiBeforeAnother(data)) return {};
    QString plain = data;
    plain.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    if (plain.isEmpty() || plain.size() % 2 != 0) return {};
    for (const QChar c : plain)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    return plain.toLatin1();
}

bool dataMatrixPlain(const QByteArray& bytes) {
    return !bytes.isEmpty() &&
           std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '~' && c != '"'; });
}

// The symbol's modules (the ink of `ink`) as a bitmap of `moduleDots`-dot
// modules, `barDots` high for a linear code; turned (as frameInBox turns
// the frame), it reads down with its top at the right.
ZplBitmap symbolBitmap(const BarcodeSymbol& symbol, const QRect& ink, int moduleDots, int barDots, bool turned) {
    const int along = ink.width() * moduleDots;
    const int across = symbol.linear ? barDots : ink.height() * moduleDots;
    ZplBitmap out;
    out.width = turned ? across : along;
    out.height = turned ? along : across;
    out.rowBytes = (out.width + 7) / 8;
    out.bits = QByteArray(out.bytes(), '\0');
    auto* bits = reinterpret_cast<uchar*>(out.bits.data());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int a = turned ? y : x;
            const int c = turned ? out.width - 1 - x : y;
            const int row = symbol.linear ? 0 : ink.top() + c / moduleDots;
            if (symbol.dark(ink.left() + a / moduleDots, row))
                bits[y * out.rowBytes + x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
        }
    return out;
}

}  // namespace

bool gs1HasVariableAiBeforeAnother(const QString& data) {
    static const QRegularExpression ai(QStringLiteral("\\((\\d{2,4})\\)"));
    QStringList ais;
    for (auto it = ai.globalMatch(data); it.hasNext();) ais += it.next().captured(1);
    for (qsizetype i = 0; i + 1 < ais.size(); ++i)
        if (!predefinedLength(ais[i])) return true;
    return false;
}

TsplBarcodeField tsplBarcodeField(BarcodeSymbology symbology, const QString& data, const BarcodeSymbol& symbol,
                                  const QRect& box, int moduleDots, bool turned) {
    TsplBarcodeField out;
    // The symbol's place on the label's dots is ZPL's: the same layout.
    const ZplBarcodeField zpl = zplBarcodeField(symbology, data, symbol, box, moduleDots, turned ? ZplTurn::Quarter : ZplTurn::None);
    if (zpl.commands.isEmpty()) return out;
    const QRect ink = symbolInkModules(symbol);
    const QPoint at = zpl.symbolDots.topLeft();
    const int barDots = turned ? zpl.symbolDots.width() : zpl.symbolDots.height();
    out.symbolDots = zpl.symbolDots;
    const QByteArray place = number(at.x()) + ',' + number(at.y()) + ',';
    QByteArray command;
    switch (symbology) {
        case BarcodeSymbology::Code128:
        case BarcodeSymbology::Gs1_128: {
            if (turned || barDots < 1) break;
            QByteArray type = "128M";
            QByteArray fd = symbology == BarcodeSymbology::Gs1_128 ? ean128Data(data) : QByteArray();
            if (!fd.isEmpty()) type = "EAN128";
            else if (symbology == BarcodeSymbology::Code128 || !gs1HasVariableAiBeforeAnother(data)) fd = code128Manual(symbol);
            if (fd.isEmpty()) break;
            command = "BARCODE " + place + '"' + type + "\"," + number(barDots) + ",0,0," + number(moduleDots) + ',' +
                      number(moduleDots) + ',' + tsplQuoted(fd);
            break;
        }
        case BarcodeSymbology::Qr: {
            // A QR code reads the same turned or not, and covers the same
            // square: it goes upright. The printer's version in byte mode may
            // be larger than libzint's (which mixes modes): its symbol must
            // still stay in the box, growing into the quiet zone.
            const QByteArray bytes = data.toUtf8();
            const int side = printerQrModules(bytes.size()) * moduleDots;
            if (moduleDots > kLargestQrCell || side == 0 || at.x() + side > box.left() + box.width() ||
                at.y() + side > box.top() + box.height())
                break;
            command = "QRCODE " + place + "M," + number(moduleDots) + ",M,0," +
                      tsplQuoted("B" + number(static_cast<int>(bytes.size())).rightJustified(4, '0') + bytes);
            out.symbolDots.setSize(QSize(side, side));
            break;
        }
        case BarcodeSymbology::DataMatrix: {
            // Turned, a square symbol goes upright too; any other is drawn.
            const QByteArray bytes = data.toUtf8();
            if (!dataMatrixPlain(bytes) || (turned && ink.width() != ink.height())) break;
            command = "DMATRIX " + place + number(ink.width() * moduleDots) + ',' + number(ink.height() * moduleDots) +
                      ",x" + number(moduleDots) + ',' + number(ink.height()) + ',' + number(ink.width()) + ',' +
                      tsplQuoted(bytes);
            out.symbolDots.setSize(ink.size() * moduleDots);
            break;
        }
    }
    if (command.isEmpty()) {
        out.asPicture = true;
        const ZplBitmap picture = symbolBitmap(symbol, ink, moduleDots, barDots, turned);
        out.symbolDots = QRect(at, QSize(picture.width, picture.height));
        out.commands = tsplBitmap(at, picture);
    } else {
        out.commands = command + "\r\n";
    }
    return out;
}

}  // namespace lk

#include "barcode_symbol.h"

#include <zint.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace {

// One module is one unit of libzint's vector output at this scale.
constexpr float kUnitScale = 0.5f;

// libzint's symbol is some 30 KB, mostly its module grid: one kept per thread
// and reset for each encoding spares a run of 100,000 cartons as many
// allocations and page faults.
class ZintSymbol {
public:
    ZintSymbol() : s_(ZBarcode_Create()), defaults_(ZBarcode_Create()) {}
    ~ZintSymbol() {
        if (s_) ZBarcode_Delete(s_);
        if (defaults_) ZBarcode_Delete(defaults_);
    }
    ZintSymbol(const ZintSymbol&) = delete;
    ZintSymbol& operator=(const ZintSymbol&) = delete;

    // The symbol with its outputs cleared and its inputs at libzint's defaults.
    zint_symbol* fresh() {
        if (!s_ || !defaults_) return nullptr;
        ZBarcode_Clear(s_);
        zint_symbol& s = *s_;
        const zint_symbol& d = *defaults_;
        s.symbology = d.symbology;
        s.height = d.height;
        s.scale = d.scale;
        s.whitespace_width = d.whitespace_width;
        s.whitespace_height = d.whitespace_height;
        s.border_width = d.border_width;
        s.output_options = d.output_options;
        std::memcpy(s.fgcolour, d.fgcolour, sizeof s.fgcolour);
        std::memcpy(s.bgcolour, d.bgcolour, sizeof s.bgcolour);
        std::memcpy(s.primary, d.primary, sizeof s.primary);
        s.option_1 = d.option_1;
        s.option_2 = d.option_2;
        s.option_3 = d.option_3;
        s.show_hrt = d.show_hrt;
        s.input_mode = d.input_mode;
        s.eci = d.eci;
        s.dot_size = d.dot_size;
        s.guard_descent = d.guard_descent;
        s.structapp = d.structapp;
        s.warn_level = d.warn_level;
        s.debug = d.debug;
        return s_;
    }

private:
    zint_symbol* s_;
    zint_symbol* defaults_;
};

bool onlyAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The symbology's name before Chinese text: a space after a Latin name only.
QString nameBeforeText(BarcodeSymbology symbology) {
    const QString name = barcodeSymbologyName(symbology);
    return name.back().unicode() < 0x80 ? name + QLatin1Char(' ') : name;
}

// libzint's reason, after a phrase the clerk can act on.
QString refusal(BarcodeSymbology symbology, int status, const char* detail) {
    QString phrase;
    if (symbology == BarcodeSymbology::Gs1_128) {
        phrase = status < ZINT_ERROR ? QStringLiteral("GS1 数据不符合 GS1 标准")
                                     : QStringLiteral("GS1 数据无效（应为“(00)…”这样带括号的应用标识符和数据）");
    } else if (status == ZINT_ERROR_TOO_LONG) {
        phrase = QStringLiteral("数据太长，%1容纳不下").arg(nameBeforeText(symbology));
    } else if (status == ZINT_ERROR_INVALID_DATA) {
        phrase = QStringLiteral("数据中有 %1无法编码的字符").arg(nameBeforeText(symbology));
    } else {
        phrase = QStringLiteral("%1无法编码这些数据").arg(nameBeforeText(symbology));
    }
    return phrase + QStringLiteral("（zint：%1）").arg(QString::fromUtf8(detail));
}

}  // namespace

bool BarcodeSymbol::dark(int column, int row) const {
    const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + column;
    return (bits[at / 8] >> (7 - at % 8)) & 1;
}

std::vector<QRect> BarcodeSymbol::rectangles() const {
    std::vector<QRect> out;
    // The rectangle each bar of the row above belongs to, by its place and width.
    std::map<std::pair<int, int>, std::size_t> above, here;
    for (int row = 0; row < rows; ++row) {
        here.clear();
        for (int x = 0; x < columns;) {
            if (!dark(x, row)) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < columns && dark(end, row)) ++end;
            const std::pair<int, int> bar{x, end - x};
            const auto open = above.find(bar);
            if (open != above.end()) {
                out[open->second].setBottom(row);
                here.emplace(bar, open->second);
            } else {
                out.emplace_back(x, row, end - x, 1);
                here.emplace(bar, out.size() - 1);
            }
            x = end;
        }
        std::swap(above, here);
    }
    return out;
}

std::size_t BarcodeSymbol::bytes() const {
    return sizeof(BarcodeSymbol) + bits.capacity() + static_cast<std::size_t>(text.capacity()) * 2;
}

QString barcodeSymbologyName(BarcodeSymbology symbology) {
    switch (symbology) {
        case BarcodeSymbology::Code128: return QStringLiteral("Code 128");
        case BarcodeSymbology::Gs1_128: return QStringLiteral("GS1-128");
        case BarcodeSymbology::Qr: return QStringLiteral("QR 码");
        case BarcodeSymbology::DataMatrix: return QStringLiteral("Data Matrix");
    }
    return {};
}

BarcodeEncoding encodeBarcode(BarcodeSymbology symbology, const QString& data, BarcodeNeed need) {
    BarcodeEncoding out;
    if (data.isEmpty()) {
        out.error = QStringLiteral("条码数据为空");
        return out;
    }
    thread_local ZintSymbol kept;
    zint_symbol* const symbolInUse = kept.fresh();
    if (!symbolInUse) {
        out.error = QStringLiteral("内存不足");
        return out;
    }
    zint_symbol& s = *symbolInUse;
    s.scale = kUnitScale;
    s.show_hrt = 0;  // the renderer writes the text in the label's face
    s.output_options = BARCODE_QUIET_ZONES;
    const bool linear = symbology == BarcodeSymbology::Code128 || symbology == BarcodeSymbology::Gs1_128;
    const bool anyMask = need == BarcodeNeed::Size && symbology == BarcodeSymbology::Qr;
    switch (symbology) {
        case BarcodeSymbology::Code128:
            s.symbology = BARCODE_CODE128;
            s.input_mode = UNICODE_MODE;  // ISO 8859-1 text; anything beyond is refused
            break;
        case BarcodeSymbology::Gs1_128:
            s.symbology = BARCODE_GS1_128;
            s.input_mode = GS1_MODE | GS1PARENS_MODE;
            break;
        case BarcodeSymbology::Qr:
        case BarcodeSymbology::DataMatrix:
            s.symbology = symbology == BarcodeSymbology::Qr ? BARCODE_QRCODE : BARCODE_DATAMATRIX;
            s.input_mode = UNICODE_MODE;
            // UTF-8 said outright: libzint would otherwise pick ECI 26 itself, with a warning.
            if (!onlyAscii(data)) s.eci = 26;
            if (symbology == BarcodeSymbology::DataMatrix) s.option_3 = DM_SQUARE;
            // The first mask, taken as it is: choosing among the eight is
            // nine tenths of a QR code's encoding.
            if (anyMask) s.option_3 = (0 + 1) << 8;
            break;
    }
    const QByteArray bytes = data.toUtf8();
    const int status = ZBarcode_Encode_and_Buffer_Vector(&s, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                         static_cast<int>(bytes.size()), 0);
    if (status != 0 || !s.vector) {
        out.error = refusal(symbology, status, s.errtxt);
        return out;
    }
    auto symbol = std::make_shared<BarcodeSymbol>();
    symbol->linear = linear;
    symbol->drawable = !anyMask;
    symbol->columns = static_cast<int>(std::lround(s.vector->width));
    symbol->rows = linear ? 1 : static_cast<int>(std::lround(s.vector->height));
    const std::size_t modules = static_cast<std::size_t>(symbol->columns) * static_cast<std::size_t>(symbol->rows);
    symbol->bits.assign((modules + 7) / 8, 0);
    for (const zint_vector_rect* r = s.vector->rectangles; r; r = r->next) {
        if (r->colour != -1) continue;  // only the foreground is drawn
        const int left = static_cast<int>(std::lround(r->x));
        const int right = static_cast<int>(std::lround(r->x + r->width));
        const int top = linear ? 0 : static_cast<int>(std::lround(r->y));
        const int bottom = linear ? 1 : static_cast<int>(std::lround(r->y + r->height));
        for (int row = std::max(top, 0); row < std::min(bottom, symbol->rows); ++row)
            for (int x = std::max(left, 0); x < std::min(right, symbol->columns); ++x) {
                const std::size_t at = static_cast<std::size_t>(row) * symbol->columns + x;
                symbol->bits[at / 8] |= static_cast<std::uint8_t>(0x80 >> (at % 8));
            }
    }
    if (linear) symbol->text = QString::fromUtf8(reinterpret_cast<const char*>(s.text));
    out.symbol = std::move(symbol);
    return out;
}

QImage BarcodeSymbol::image() const {
    // Format_Mono keeps eight pixels a byte, the first in the high bit, as
    // the symbol does, but each row starts on a new word.
    QImage img(columns, rows, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    img.fill(0);
    for (int r = 0; r < rows; ++r) {
        uchar* line = img.scanLine(r);
        for (int c = 0; c < columns; ++c)
            if (dark(c, r)) line[c / 8] |= static_cast<uchar>(0x80 >> (c % 8));
    }
    return img;
}

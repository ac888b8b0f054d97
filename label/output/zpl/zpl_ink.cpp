/*
 * Turns one label element into one-bit ink in the label's dots. zplFieldInk has the renderer paint
 * the element alone onto a white picture that covers its box plus a margin. It converts that
 * picture to a ZplBitmap, and zplCutToInk trims the bitmap to the bytes that hold ink and reports
 * where the trim lies on the label. zplColumnsOf turns a bitmap into packed columns through 8 by 8
 * block turns, so that whole columns can be compared and blank ones found.
 */
#include "zpl_ink.h"

#include "barcode_cache.h"
#include "image_allocation.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The 8 by 8 dots of eight rows' bytes turned: out[j] is column j (the
// leftmost first), its top dot in the high bit.
void turnEightByEight(const uchar rows[8], uchar out[8]) {
    // Rows 0–3 go into x and rows 4–7 into y, row 0 in the top byte. Three rounds of masked swaps
    // follow: the first swaps bits within each 2 by 2 block, the second swaps the 2 by 2 blocks
    // within each 4 by 4, and the last swaps the off-diagonal 4 by 4 quadrants, which lie across x
    // and y.
    std::uint32_t x = (std::uint32_t(rows[0]) << 24) | (std::uint32_t(rows[1]) << 16) | (std::uint32_t(rows[2]) << 8) |
                      rows[3];
    std::uint32_t y = (std::uint32_t(rows[4]) << 24) | (std::uint32_t(rows[5]) << 16) | (std::uint32_t(rows[6]) << 8) |
                      rows[7];
    std::uint32_t t = (x ^ (x >> 7)) & 0x00AA00AAu;
    x = x ^ t ^ (t << 7);
    t = (y ^ (y >> 7)) & 0x00AA00AAu;
    y = y ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCCu;
    x = x ^ t ^ (t << 14);
    t = (y ^ (y >> 14)) & 0x0000CCCCu;
    y = y ^ t ^ (t << 14);
    t = (x & 0xF0F0F0F0u) | ((y >> 4) & 0x0F0F0F0Fu);
    y = ((x << 4) & 0xF0F0F0F0u) | (y & 0x0F0F0F0Fu);
    x = t;
    for (int j = 0; j < 4; ++j) {
        out[j] = static_cast<uchar>(x >> (24 - 8 * j));
        out[4 + j] = static_cast<uchar>(y >> (24 - 8 * j));
    }
}

}  // namespace

ZplColumns zplColumnsOf(const lk::ZplBitmap& b) {
    ZplColumns c;
    // Each column takes one byte per eight rows, the top row in the high bit: a height of 10 gives
    // a stride of 2, and the second byte holds rows 8 and 9 in its top two bits.
    c.stride = (b.height + 7) / 8;
    c.dots = QByteArray(static_cast<qsizetype>(b.width) * c.stride, '\0');
    // Every column starts blank and is cleared only when a turned block gives it a nonzero byte.
    c.blank.assign(b.width, 1);
    const auto* bits = reinterpret_cast<const uchar*>(b.bits.constData());
    auto* dots = reinterpret_cast<uchar*>(c.dots.data());
    // Eight rows at a time, a byte across at a time: each such block of
    // dots is turned whole.
    for (int band = 0; band < c.stride; ++band) {
        // The last band can have fewer than eight rows; `in` stays zeroed for the rest, so the low
        // bits of those column bytes are white.
        const int rows = std::min(8, b.height - band * 8);
        for (int i = 0; i < b.rowBytes; ++i) {
            uchar in[8] = {};
            uchar any = 0;
            for (int r = 0; r < rows; ++r) {
                in[r] = bits[static_cast<qsizetype>(band * 8 + r) * b.rowBytes + i];
                any |= in[r];
            }
            // A block with no ink leaves its columns' zero bytes as they are.
            if (any == 0) continue;
            uchar out[8];
            turnEightByEight(in, out);
            // The bits of the last byte past the width have no column in `dots` and are not
            // written: a width of 20 writes only 4 columns from byte 2.
            const int columns = std::min(8, b.width - i * 8);
            for (int j = 0; j < columns; ++j) {
                if (out[j] == 0) continue;
                const int x = i * 8 + j;
                dots[static_cast<qsizetype>(x) * c.stride + band] = out[j];
                c.blank[x] = 0;
            }
        }
    }
    // inkEnd comes out 0 when every column is blank.
    c.inkEnd = b.width;
    while (c.inkEnd > 0 && c.blank[c.inkEnd - 1]) --c.inkEnd;
    return c;
}

lk::ZplBitmap zplCutToInk(const lk::ZplBitmap& b, QPoint* offset) {
    // Each row is scanned for its first and last nonzero byte; left and right are byte indices,
    // not dots.
    int top = b.height, bottom = -1, left = b.rowBytes, right = -1;
    const auto* bits = reinterpret_cast<const uchar*>(b.bits.constData());
    for (int y = 0; y < b.height; ++y) {
        const uchar* row = bits + static_cast<qsizetype>(y) * b.rowBytes;
        int first = 0;
        while (first < b.rowBytes && row[first] == 0) ++first;
        if (first == b.rowBytes) continue;
        int last = b.rowBytes - 1;
        while (row[last] == 0) --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    lk::ZplBitmap out;
    // With no ink anywhere the result is empty and `offset` is left as it was.
    if (bottom < 0) return out;
    out.rowBytes = right - left + 1;
    // Capped by the source width so that a cut ending in the last byte does not gain its padding:
    // a width of 20 (3 bytes) cut from byte 1 gives 2 bytes but a width of 12.
    out.width = std::min(out.rowBytes * 8, b.width - left * 8);
    out.height = bottom - top + 1;
    out.bits.resize(static_cast<qsizetype>(out.rowBytes) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.bits.data() + static_cast<qsizetype>(y) * out.rowBytes,
                    bits + static_cast<qsizetype>(top + y) * b.rowBytes + left, out.rowBytes);
    *offset = QPoint(left * 8, top);
    return out;
}

ZplInk zplFieldInk(const LabelCanvas& canvas, const ZplPlace& place, const LabelStyle& style, std::size_t index,
                   int carton, const lk::CartonContext& context, bool barcodeText) {
    QRectF box = elementBox(style, index, context);
    if (barcodeText) {
        // The text line at the box's foot alone.
        const auto& barcode = std::get<BarcodeElementStyle>(style.elements[index]);
        const BarcodeEncoding encoding =
            cachedBarcode(style.barcodeCache, barcode.symbology, barcodeElementData(barcode, context), BarcodeNeed::Size);
        // A barcode whose data cannot be encoded, or whose layout has no text line, gives no ink.
        if (!encoding.ok()) return {};
        const BarcodeLayout layout = barcodeLayout(barcode, *encoding.symbol, style.textRuns.get());
        if (layout.textCell <= 0) return {};
        box = QRectF(box.left(), layout.textAt.y(), box.width(), layout.textCell);
    }
    const QRectF dots = place.toDots.mapRect(box);
    // Room for what a glyph reaches beyond its advance and its cell.
    const double margin = 2 + 0.25 * std::min(dots.width(), dots.height());
    // The area is clipped to the label, so ink beyond the label's edge is dropped.
    const QRect area = dots.adjusted(-margin, -margin, margin, margin)
                           .toAlignedRect()
                           .intersected(QRect(QPoint(0, 0), place.labelDots));
    if (area.isEmpty()) return {};
    // An opaque white RGB32 picture takes zplBitmap's RGB32 path, which skips runs of white.
    QImage picture(area.size(), QImage::Format_RGB32);
    lk::requireAllocated(picture);
    picture.fill(Qt::white);
    {
        // The painter lives in its own scope so that it finishes painting before the picture is
        // read below.
        QPainter p(&picture);
        LabelParts parts;
        parts.picture = false;
        // Only this element is drawn, without the background picture and without barcode bars.
        parts.element = [index](std::size_t i) { return i == index; };
        parts.barcodeSymbols = false;
        // The translation puts the area's top-left dot at the picture's origin.
        drawLabel(p, canvas, place.toDots * QTransform::fromTranslate(-area.left(), -area.top()), style, carton,
                  place.labelArea, parts);
    }
    ZplInk ink;
    ink.bitmap = zplCutToInk(lk::zplBitmap(picture), &ink.at);
    // The cut's offset lies within the picture; adding the area's corner places it on the label.
    ink.at += area.topLeft();
    return ink;
}

/*
 * Builds the TSPL commands that carry one-bit pictures as raw bytes. tsplBitmap sends a picture
 * inline for a single label. tsplBmpFile wraps the same bits in a BMP file, which tsplStoredBitmap
 * downloads under a checked name. tsplRecalledBitmap draws that stored file and tsplDeletedFile
 * removes it, both by the same name.
 */
#include "tspl_commands.h"

#include <QtEndian>

#include <cmath>

namespace lk {

namespace {

constexpr QByteArrayView kEnd = "\r\n";

QByteArray number(int n) { return QByteArray::number(n); }

// BMP header fields are little-endian whatever the host's byte order.
void appendLe32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void appendLe16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

}  // namespace

QByteArray tsplQuoted(QByteArrayView text) {
    QByteArray out = "\"";
    for (const char c : text) {
        // The quote becomes \["], so a quote in the text cannot end the argument early.
        if (c == '"') out += "\\[\"]";
        else out += c;
    }
    return out + '"';
}

// For example, 2.456 rounds to 2.46, and 100.0 comes out as "100" because 'g' drops trailing
// zeros.
QByteArray tsplMm(double mm) {
    // Hundredths at most: a label's size is known no finer.
    return QByteArray::number(std::round(mm * 100) / 100, 'g', 10);
}

QByteArray tsplBitmap(QPoint origin, const ZplBitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    // The width argument is in whole bytes, not dots: the printer reads rowBytes × height bytes of
    // data.
    QByteArray out = "BITMAP " + number(origin.x()) + ',' + number(origin.y()) + ',' + number(bitmap.rowBytes) + ',' +
                     number(bitmap.height) + ",1,";
    const qsizetype at = out.size();
    out.resize(at + bitmap.bytes());
    const auto* from = reinterpret_cast<const uchar*>(bitmap.bits.constData());
    auto* to = reinterpret_cast<uchar*>(out.data()) + at;
    // Each byte is inverted because a set bit in ZplBitmap is ink, while TSPL prints a 0 bit;
    // clear bits become 1 and print nothing.
    for (int i = 0; i < bitmap.bytes(); ++i) to[i] = static_cast<uchar>(~from[i]);
    return out + kEnd.toByteArray();
}

QByteArray tsplBmpFile(const ZplBitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    // A 14-byte file header, a 40-byte info header and two 4-byte colour entries make 62 bytes.
    constexpr int kHeaders = 14 + 40 + 8;
    // Each BMP row is padded to four bytes; for example, 5 row bytes give a stride of 8.
    const int stride = (bitmap.rowBytes + 3) / 4 * 4;
    const int image = stride * bitmap.height;
    QByteArray out;
    out.reserve(kHeaders + image);
    out += "BM";
    appendLe32(out, static_cast<quint32>(kHeaders + image));
    appendLe32(out, 0);
    appendLe32(out, kHeaders);
    appendLe32(out, 40);
    appendLe32(out, static_cast<quint32>(bitmap.rowBytes * 8));
    appendLe32(out, static_cast<quint32>(bitmap.height));  // positive: rows from the bottom
    appendLe16(out, 1);
    appendLe16(out, 1);
    appendLe32(out, 0);  // no compression
    appendLe32(out, static_cast<quint32>(image));
    appendLe32(out, 0);
    appendLe32(out, 0);
    appendLe32(out, 2);
    appendLe32(out, 2);
    out.append("\0\0\0\0", 4);              // 0: black
    out.append("\xFF\xFF\xFF\0", 4);        // 1: white
    const auto* bits = reinterpret_cast<const uchar*>(bitmap.bits.constData());
    // The row starts as 0xFF and is reused, so padding bytes past rowBytes stay 1 bits, which is
    // white.
    QByteArray row(stride, '\xFF');
    for (int y = bitmap.height - 1; y >= 0; --y) {
        const uchar* from = bits + static_cast<qsizetype>(y) * bitmap.rowBytes;
        for (int i = 0; i < bitmap.rowBytes; ++i) row[i] = static_cast<char>(~from[i]);
        out += row;
    }
    return out;
}

bool isTsplFileName(QByteArrayView name) {
    // The match is case-sensitive, so ".bmp" or lowercase stems are refused.
    if (!name.endsWith(".BMP")) return false;
    const QByteArrayView stem = name.first(name.size() - 4);
    if (stem.isEmpty() || stem.size() > 8) return false;
    for (const char c : stem)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

QByteArray tsplStoredBitmap(QByteArrayView fileName, const ZplBitmap& bitmap) {
    if (!isTsplFileName(fileName) || bitmap.isEmpty()) return {};
    const QByteArray file = tsplBmpFile(bitmap);
    // The size is the BMP file's byte count, and its binary bytes follow the comma as they are.
    return "DOWNLOAD " + tsplQuoted(fileName) + ',' + number(static_cast<int>(file.size())) + ',' + file +
           kEnd.toByteArray();
}

QByteArray tsplRecalledBitmap(QPoint origin, QByteArrayView fileName) {
    return "PUTBMP " + number(origin.x()) + ',' + number(origin.y()) + ',' + tsplQuoted(fileName) + kEnd.toByteArray();
}

QByteArray tsplDeletedFile(QByteArrayView fileName) { return "KILL " + tsplQuoted(fileName) + kEnd.toByteArray(); }

}  // namespace lk

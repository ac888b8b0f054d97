#include "bmp_structure.h"

#include "byte_stream.h"

#include <QIODevice>

#include <algorithm>

namespace lk {

namespace {

constexpr qint64 kFileHeader = 14;

quint32 le32(const unsigned char* p) {
    return static_cast<quint32>(p[0]) | static_cast<quint32>(p[1]) << 8 | static_cast<quint32>(p[2]) << 16 |
           static_cast<quint32>(p[3]) << 24;
}
quint16 le16(const unsigned char* p) { return static_cast<quint16>(p[0] | p[1] << 8); }

// Follows run-length coded rows (8 or 4 bits a pixel) to the end-of-picture
// code; a file that ends first is cut short. As Qt's reader does, a jump
// past the last row stays on the last row.
bool runsComplete(ByteStream& in, qint64 rows, bool eightBits) {
    qint64 y = 0;
    while (y < rows) {
        const int count = in.get();
        const int code = in.get();
        if (code < 0) return false;
        if (count != 0) continue;  // a run of one value
        if (code == 0) {
            ++y;  // end of a row
        } else if (code == 1) {
            return true;  // end of the picture
        } else if (code == 2) {
            in.get();
            const int down = in.get();
            if (down < 0) return false;
            y = std::min(y + down, rows - 1);
        } else {
            // Pixels stored as they are, padded to an even number of bytes.
            qint64 bytes = eightBits ? code : (code + 1) / 2;
            bytes += bytes & 1;
            if (!in.skip(bytes)) return false;
        }
    }
    return true;
}

}  // namespace

bool bmpComplete(QIODevice& file, long long size) {
    unsigned char h[kFileHeader + 40] = {};
    if (!file.seek(0) || file.read(reinterpret_cast<char*>(h), kFileHeader + 4) != kFileHeader + 4) return false;
    if (h[0] != 'B' || h[1] != 'M') return true;
    const qint64 dataOffset = le32(h + 10);
    const quint32 headerSize = le32(h + kFileHeader);
    const bool infoHeader = headerSize == 40 || headerSize == 64 || headerSize == 108 || headerSize == 124;
    const qint64 rest = infoHeader ? 36 : 8;
    if (file.read(reinterpret_cast<char*>(h + kFileHeader + 4), rest) != rest) return false;
    const unsigned char* info = h + kFileHeader + 4;
    qint64 width, height;
    quint16 bits;
    quint32 compression = 0, imageSize = 0, colours = 0;
    if (infoHeader) {
        width = static_cast<qint32>(le32(info));
        height = static_cast<qint32>(le32(info + 4));
        bits = le16(info + 10);
        compression = le32(info + 12);
        imageSize = le32(info + 16);
        colours = le32(info + 28);
    } else {
        // Any other header is read as the old one, with 16-bit sides.
        width = static_cast<qint16>(le16(info));
        height = static_cast<qint16>(le16(info + 2));
        bits = le16(info + 6);
    }
    if (width <= 0 || height == 0 || compression > 3) return true;
    const qint64 rows = height < 0 ? -height : height;
    // Qt's reader refuses more pixels than this; the sums below stay small.
    if (width * rows > qint64{16384} * 16384) return true;

    // The colour table (or the three masks of bit fields) follows the header;
    // the pixels start at their offset, or right after the table when the
    // offset points into it.
    qint64 tableEnd = kFileHeader + headerSize;
    if (compression == 3 && headerSize < 108) tableEnd += 12;
    if (bits <= 8) {
        const qint64 entries = colours ? colours : qint64{1} << bits;
        tableEnd += entries * (headerSize == 12 ? 3 : 4);
    }
    const qint64 dataStart = std::max(dataOffset, tableEnd);

    if (compression == 1 || compression == 2) {
        if (dataStart >= size) return false;
        if (imageSize != 0 && dataStart + imageSize > size) return false;
        if (!file.seek(dataStart)) return false;
        ByteStream in(file);
        return runsComplete(in, rows, compression == 1);
    }
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return dataStart + stride * rows <= size;
}

}  // namespace lk

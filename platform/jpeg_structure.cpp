#include "jpeg_structure.h"

#include <QFile>

#include <cstring>

namespace lk {

namespace {

// Markers that stand alone, without a length: start and end of image,
// restart markers and TEM.
bool standalone(unsigned char m) { return m == 0xD8 || m == 0xD9 || m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

// Frame headers: SOF0 to SOF15 without DHT (C4), JPG (C8) and DAC (CC).
bool frameHeader(unsigned char m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

bool progressiveFrame(unsigned char m) { return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE; }

JpegStructure walk(const unsigned char* data, qint64 size, bool throughScans) {
    JpegStructure s;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return s;
    qint64 pos = 2;
    for (;;) {
        // A marker: 0xFF, any number of fill bytes 0xFF, then its code.
        // Stray bytes before it are skipped, as the decoder skips them.
        if (pos >= size) return s;
        if (data[pos] != 0xFF) {
            const void* ff = std::memchr(data + pos, 0xFF, static_cast<size_t>(size - pos));
            if (!ff) return s;
            pos = static_cast<const unsigned char*>(ff) - data;
        }
        while (pos < size && data[pos] == 0xFF) ++pos;
        if (pos >= size) return s;
        const unsigned char m = data[pos++];
        if (m == 0xD9) {
            s.complete = s.frame;
            return s;
        }
        if (m == 0x00 || standalone(m)) continue;
        if (pos + 2 > size) return s;
        const qint64 length = (data[pos] << 8) | data[pos + 1];
        if (length < 2 || pos + length > size) return s;
        pos += length;
        if (frameHeader(m)) {
            s.frame = true;
            s.progressive = progressiveFrame(m);
            if (!throughScans) return s;
        }
        if (m != 0xDA) continue;
        // Entropy-coded data: every 0xFF in it is followed by 0x00 (a
        // stuffed byte) or a restart marker; anything else is the next marker.
        for (;;) {
            const void* ff = std::memchr(data + pos, 0xFF, static_cast<size_t>(size - pos));
            if (!ff) return s;
            const qint64 at = static_cast<const unsigned char*>(ff) - data;
            if (at + 1 >= size) return s;
            const unsigned char next = data[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                pos = at + 2;
            } else if (next == 0xFF) {
                pos = at + 1;  // a fill byte before a marker
            } else {
                pos = at;
                break;
            }
        }
    }
}

}  // namespace

JpegStructure readJpegStructure(const QString& path, bool throughScans) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const qint64 size = f.size();
    // Mapped, only the pages the walk touches are read: the header for a
    // frame, or the whole file once for the scans.
    if (const uchar* mapped = f.map(0, size)) {
        const JpegStructure s = walk(mapped, size, throughScans);
        f.unmap(const_cast<uchar*>(mapped));
        return s;
    }
    const QByteArray bytes = throughScans ? f.readAll() : f.read(std::min<qint64>(size, 1 << 20));
    return walk(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), throughScans);
}

}  // namespace lk

#include "jpeg_structure.h"

#include "byte_stream.h"

namespace lk {

namespace {

// Markers that stand alone, without a length: start and end of image,
// restart markers and TEM.
bool standalone(unsigned char m) { return m == 0xD8 || m == 0xD9 || m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

// Frame headers: SOF0 to SOF15 without DHT (C4), JPG (C8) and DAC (CC).
bool frameHeader(unsigned char m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

bool progressiveFrame(unsigned char m) { return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE; }

JpegStructure walk(ByteStream& in, bool throughScans) {
    JpegStructure s;
    if (in.get() != 0xFF || in.get() != 0xD8) return s;
    bool atMarker = false;  // the 0xFF that starts a marker has been read
    for (;;) {
        // A marker: 0xFF, any number of fill bytes 0xFF, then its code.
        // Stray bytes before it are skipped, as the decoder skips them.
        if (!atMarker) {
            if (!in.seekByte(0xFF)) return s;
            in.get();
        }
        atMarker = false;
        int c = in.get();
        while (c == 0xFF) c = in.get();
        if (c < 0) return s;
        const unsigned char m = static_cast<unsigned char>(c);
        if (m == 0xD9) {
            s.complete = s.frame;
            return s;
        }
        if (m == 0x00 || standalone(m)) continue;
        const int high = in.get(), low = in.get();
        if (low < 0) return s;
        const int length = (high << 8) | low;
        if (length < 2 || !in.skip(length - 2)) return s;
        if (frameHeader(m)) {
            s.frame = true;
            s.progressive = progressiveFrame(m);
            if (!throughScans) return s;
        }
        if (m != 0xDA) continue;
        // Entropy-coded data: every 0xFF in it is followed by 0x00 (a
        // stuffed byte) or a restart marker; anything else is the next marker.
        for (;;) {
            if (!in.seekByte(0xFF)) return s;
            in.get();
            const int next = in.peek();
            if (next < 0) return s;
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                in.get();
            } else if (next != 0xFF) {  // 0xFF: a fill byte before a marker
                atMarker = true;
                break;
            }
        }
    }
}

}  // namespace

JpegStructure readJpegStructure(QIODevice& file, bool throughScans) {
    // Read in blocks from the start; a frame header lies in the first bytes.
    if (!file.seek(0)) return {};
    ByteStream in(file);
    return walk(in, throughScans);
}

}  // namespace lk

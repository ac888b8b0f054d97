#include "zpl_graphic.h"

#include <QtGlobal>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lk {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// A run of `count` equal hex digits: the count in ZPL's letters before the
// digit. A single digit goes bare, and so do two (the letter saves nothing).
// Counts above 419, which would take two of the same letter, go as several
// runs, which every reader takes the same way.
void appendRun(QByteArray& out, char digit, int count) {
    constexpr int kLargest = 419;  // "z" (400) + "Y" (19)
    while (count > 0) {
        const int n = std::min(count, kLargest);
        count -= n;
        if (n <= 2) {
            out.append(n, digit);
            continue;
        }
        if (n >= 20) out.append(static_cast<char>('g' + n / 20 - 1));
        if (n % 20) out.append(static_cast<char>('G' + n % 20 - 1));
        out.append(digit);
    }
}

// The row's hex digits, compressed. A row that ends in white says so with
// ","; one that ends in black is written out, since readers differ on
// whether "!" fills with black dots or with the digit 1.
void appendRow(QByteArray& out, const uchar* row, int rowBytes) {
    const int digits = rowBytes * 2;
    auto digit = [row](int i) { return kHex[(row[i / 2] >> (i % 2 ? 0 : 4)) & 0xF]; };
    int end = digits;
    while (end > 0 && digit(end - 1) == '0') --end;
    for (int i = 0; i < end;) {
        const char d = digit(i);
        int j = i + 1;
        while (j < end && digit(j) == d) ++j;
        appendRun(out, d, j - i);
        i = j;
    }
    if (end < digits) out.append(',');
}

QByteArray number(int n) { return QByteArray::number(n); }

// A zlib stream kept for the life of its thread and reset for each graphic:
// a fresh stream allocates and clears some 256 KB, more than deflating a
// label's small graphic takes. The bytes are those zlib's compress2() makes
// at the same level.
class Deflater {
public:
    explicit Deflater(int level) {
        ready_ = deflateInit2(&stream_, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready_) deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The zlib stream of `data`; null when zlib fails.
    QByteArray deflated(const QByteArray& data) {
        if (!ready_ || deflateReset(&stream_) != Z_OK) return {};
        QByteArray out(static_cast<qsizetype>(deflateBound(&stream_, static_cast<uLong>(data.size()))), Qt::Uninitialized);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        stream_.avail_in = static_cast<uInt>(data.size());
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());
        stream_.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return {};
        out.truncate(static_cast<qsizetype>(stream_.total_out));
        return out;
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

// The zlib stream of `data` at `level` (6 or 9).
QByteArray deflated(const QByteArray& data, int level) {
    thread_local Deflater tightest(9);
    thread_local Deflater standard(6);
    // Beyond what one call takes, the stream goes in pieces: qCompress does that.
    constexpr qsizetype kLargestAtOnce = qsizetype(1) << 30;
    QByteArray out;
    if (data.size() < kLargestAtOnce) out = (level == 9 ? tightest : standard).deflated(data);
    // qCompress puts the length before the zlib stream; ZPL wants the stream alone.
    return out.isNull() ? qCompress(data, level).mid(4) : out;
}

// Whether an opaque pixel is darker than mid-grey: qGray(p) < 128, where
// qGray is (11 r + 16 g + 5 b) / 32 rounded down.
constexpr int kDarkSum = 128 * 32;

// The ink of up to eight opaque pixels, the first in the high bit.
uchar inkOfFew(const QRgb* pixels, int n) {
    uchar byte = 0;
    for (int k = 0; k < n; ++k)
        if (qRed(pixels[k]) * 11 + qGreen(pixels[k]) * 16 + qBlue(pixels[k]) * 5 < kDarkSum)
            byte |= static_cast<uchar>(0x80 >> k);
    return byte;
}

#if defined(__SSE2__)
// Four pixels' dark sums at once; the lanes' signs as bits, the first pixel lowest.
int darkOfFour(__m128i p) {
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), low);
    const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), low);
    const __m128i b = _mm_and_si128(p, low);
    // 11 r + 16 g + 5 b, by shifts: the lanes hold at most 8160.
    const __m128i sum = _mm_add_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(r, 3), _mm_slli_epi32(r, 1)), _mm_add_epi32(r, _mm_slli_epi32(g, 4))),
        _mm_add_epi32(_mm_slli_epi32(b, 2), b));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(sum, _mm_set1_epi32(kDarkSum))));
}
#endif

uchar inkOfEight(const QRgb* pixels) {
#if defined(__SSE2__)
    // The four bits of a group, the first pixel in the high bit.
    static constexpr uchar kReversed[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                            0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
    const int first = darkOfFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
    const int second = darkOfFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4)));
    return static_cast<uchar>(kReversed[first] << 4 | kReversed[second]);
#else
    return inkOfFew(pixels, 8);
#endif
}

}  // namespace

bool ZplBitmap::dot(int x, int y) const {
    return (static_cast<uchar>(bits[y * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
}

ZplBitmap zplBitmap(const QImage& image) {
    ZplBitmap out;
    if (image.isNull()) return out;
    out.width = image.width();
    out.height = image.height();
    out.rowBytes = (out.width + 7) / 8;
    out.bits = QByteArray(out.bytes(), '\0');
    auto* bits = reinterpret_cast<uchar*>(out.bits.data());
    const bool mono = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    if (mono) {
        // Which of the two indices is ink, as the colour table says.
        const QList<QRgb> table = image.colorTable();
        bool ink[2] = {false, true};
        for (int i = 0; i < 2 && i < table.size(); ++i) ink[i] = qGray(table[i]) < 128 && qAlpha(table[i]) >= 128;
        const bool msbFirst = image.format() == QImage::Format_Mono;
        for (int y = 0; y < out.height; ++y) {
            const uchar* line = image.constScanLine(y);
            uchar* row = bits + y * out.rowBytes;
            if (msbFirst && ink[1] && !ink[0]) {
                std::memcpy(row, line, out.rowBytes);
            } else {
                for (int x = 0; x < out.width; ++x) {
                    const int index = msbFirst ? (line[x / 8] >> (7 - x % 8)) & 1 : (line[x / 8] >> (x % 8)) & 1;
                    if (ink[index]) row[x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
                }
            }
            // The dots past the picture's right edge stay white.
            if (out.width % 8) row[out.rowBytes - 1] &= static_cast<uchar>(0xFF << (8 - out.width % 8));
        }
        return out;
    }
    if (image.format() == QImage::Format_RGB32) {
        // Opaque: no compositing, and the white of the paper (most of a
        // label) passed over a pixel at a time.
        for (int y = 0; y < out.height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            uchar* row = bits + y * out.rowBytes;
            for (int i = 0; i < out.rowBytes; ++i) {
                const int x0 = i * 8;
                const int n = std::min(8, out.width - x0);
                if (n == 8) {
                    // Eight dots of paper, read as four pairs.
                    std::uint64_t pairs[4];
                    std::memcpy(pairs, line + x0, sizeof pairs);
                    constexpr std::uint64_t kWhite = 0x00FFFFFF00FFFFFFull;
                    if ((pairs[0] & pairs[1] & pairs[2] & pairs[3] & kWhite) == kWhite) continue;
                } else {
                    QRgb all = 0xFFFFFFFF;
                    for (int k = 0; k < n; ++k) all &= line[x0 + k];
                    if ((all & 0xFFFFFF) == 0xFFFFFF) continue;  // paper
                }
                row[i] = n == 8 ? inkOfEight(line + x0) : inkOfFew(line + x0, n);
            }
        }
        return out;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* row = bits + y * out.rowBytes;
        for (int x = 0; x < out.width; ++x) {
            const int alpha = qAlpha(line[x]);
            // The pixel over white paper, darker than mid-grey.
            const int grey = (qGray(line[x]) * alpha + 255 * (255 - alpha)) / 255;
            if (grey < 128) row[x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
        }
    }
    return out;
}

namespace {

// The ASCII hex of the bitmap, or null once it is longer than `limit` characters.
QByteArray asciiHexUpTo(const ZplBitmap& bitmap, qsizetype limit) {
    QByteArray out;
    if (bitmap.isEmpty()) return out;
    const auto* bits = reinterpret_cast<const uchar*>(bitmap.bits.constData());
    for (int y = 0; y < bitmap.height; ++y) {
        const uchar* row = bits + y * bitmap.rowBytes;
        if (y > 0 && std::memcmp(row, row - bitmap.rowBytes, bitmap.rowBytes) == 0)
            out.append(':');
        else
            appendRow(out, row, bitmap.rowBytes);
        if (out.size() > limit) return {};
    }
    return out;
}

}  // namespace

QByteArray zplAsciiHex(const ZplBitmap& bitmap) {
    return asciiHexUpTo(bitmap, std::numeric_limits<qsizetype>::max());
}

namespace {

// The CRC-16 of each byte value alone, for taking a byte at a time.
constexpr std::array<std::uint16_t, 256> kCrcOfByte = [] {
    std::array<std::uint16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        auto crc = static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        table[static_cast<std::size_t>(byte)] = crc;
    }
    return table;
}();

}  // namespace

std::uint16_t zplCrc16(QByteArrayView data) {
    std::uint16_t crc = 0;
    for (const char c : data)
        crc = static_cast<std::uint16_t>(crc << 8 ^ kCrcOfByte[(crc >> 8 ^ static_cast<uchar>(c)) & 0xFF]);
    return crc;
}

QByteArray zplZ64(const ZplBitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    // A label's small graphics are packed as tightly as zlib can; a large
    // one (a whole label's stored graphic) at zlib's default level, which
    // takes a few percent more bytes but a seventh of the time: at the
    // tightest level its long runs of blank rows make the match search
    // crawl.
    constexpr qsizetype kTightest = qsizetype(16) << 10;
    const int level = bitmap.bits.size() <= kTightest ? 9 : 6;
    const QByteArray base64 = deflated(bitmap.bits, level).toBase64();
    return ":Z64:" + base64 + ':' + QByteArray::number(zplCrc16(base64), 16).toUpper().rightJustified(4, '0');
}

QByteArray zplGraphicData(const ZplBitmap& bitmap) {
    // The hex is written only as far as it could still be the shorter.
    QByteArray z64 = zplZ64(bitmap);
    QByteArray hex = asciiHexUpTo(bitmap, z64.size());
    return hex.isNull() || z64.size() < hex.size() ? z64 : hex;
}

namespace {

// Whether `z64` (":Z64:" + base64 + ":" + CRC) holds exactly `bytes`.
bool isZ64Of(QByteArrayView z64, const QByteArray& bytes) {
    constexpr qsizetype kCrcDigits = 4;
    if (!z64.startsWith(":Z64:") || z64.size() < 5 + 1 + kCrcDigits || z64[z64.size() - kCrcDigits - 1] != ':')
        return false;
    const QByteArrayView base64 = z64.sliced(5, z64.size() - 5 - 1 - kCrcDigits);
    const QByteArrayView crc = z64.last(kCrcDigits);
    const auto isBase64 = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
               c == '=';
    };
    const auto isUpperHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    if (!std::all_of(base64.begin(), base64.end(), isBase64) || !std::all_of(crc.begin(), crc.end(), isUpperHex))
        return false;
    if (crc.toByteArray().toUInt(nullptr, 16) != zplCrc16(base64)) return false;
    const QByteArray::FromBase64Result read =
        QByteArray::fromBase64Encoding(base64.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!read) return false;
    const QByteArray& decoded = read.decoded;
    // Inflated into room for one byte more than the bitmap's: a stream of
    // more bytes fills it and is refused without being inflated whole.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    QByteArray out(bytes.size() + 1, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(decoded.constData()));
    stream.avail_in = static_cast<uInt>(decoded.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0 && stream.total_out == uLong(bytes.size());
    inflateEnd(&stream);
    return whole && std::memcmp(out.constData(), bytes.constData(), static_cast<std::size_t>(bytes.size())) == 0;
}

}  // namespace

bool isZplGraphicDataOf(QByteArrayView data, const ZplBitmap& bitmap) {
    if (bitmap.isEmpty() || data.isEmpty() || bitmap.bits.size() != bitmap.bytes()) return false;
    // A stream of more than zlib takes at once is never a label's.
    if (bitmap.bits.size() >= std::numeric_limits<uInt>::max() / 2 || data.size() >= std::numeric_limits<uInt>::max() / 2)
        return false;
    if (data.startsWith(":Z64:")) return isZ64Of(data, bitmap.bits);
    // The hex form is written out again: it is one pass over the bitmap.
    return data == asciiHexUpTo(bitmap, data.size());
}

QByteArray zplGraphicField(QPoint origin, const ZplBitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    const QByteArray total = number(bitmap.bytes());
    return "^FO" + number(origin.x()) + ',' + number(origin.y()) + "^GFA," + total + ',' + total + ',' +
           number(bitmap.rowBytes) + ',' + zplGraphicData(bitmap) + "^FS";
}

bool isZplGraphicName(QByteArrayView name) {
    return !name.isEmpty() && name.size() <= 8 &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

QByteArray zplStoredGraphic(QByteArrayView name, const ZplBitmap& bitmap) {
    if (!isZplGraphicName(name) || bitmap.isEmpty()) return {};
    return zplStoredGraphic(name, bitmap, zplGraphicData(bitmap));
}

QByteArray zplStoredGraphic(QByteArrayView name, const ZplBitmap& bitmap, const QByteArray& data) {
    if (!isZplGraphicName(name) || bitmap.isEmpty()) return {};
    return "~DGR:" + name.toByteArray() + ".GRF," + number(bitmap.bytes()) + ',' + number(bitmap.rowBytes) + ',' + data;
}

QByteArray zplRecalledGraphic(QPoint origin, QByteArrayView name) {
    return "^FO" + number(origin.x()) + ',' + number(origin.y()) + "^XGR:" + name.toByteArray() + ".GRF,1,1^FS";
}

QByteArray zplDeletedGraphic(QByteArrayView name) {
    return "^XA^IDR:" + name.toByteArray() + ".GRF^FS^XZ";
}

}  // namespace lk

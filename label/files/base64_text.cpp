/*
 * Decodes base64 text to bytes along two paths: a table-driven loop for text in whole groups of
 * four, and Qt's own decoder for anything else. The loop's result is kept only when checks made
 * after it show every character was ASCII and in the alphabet; otherwise Qt decides.
 */
#include "base64_text.h"

#include <array>
#include <cstdint>

namespace {

// As 0xFF it sets bits above 63, which the final test looks for.
constexpr std::uint8_t kNot = 0xFF;

constexpr std::array<std::uint8_t, 128> alphabet() {
    std::array<std::uint8_t, 128> v{};
    for (auto& d : v) d = kNot;
    for (int i = 0; i < 26; ++i) {
        v['A' + i] = static_cast<std::uint8_t>(i);
        v['a' + i] = static_cast<std::uint8_t>(26 + i);
    }
    for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<std::uint8_t>(52 + i);
    v['+'] = 62;
    v['/'] = 63;
    return v;
}
constexpr std::array<std::uint8_t, 128> kValue = alphabet();

// Non-ASCII units map to kNot rather than indexing past the 128-entry table.
std::uint32_t valueOf(char16_t c) { return c < 128 ? kValue[c] : kNot; }

}  // namespace

std::optional<QByteArray> decodeBase64(QStringView text) {
    const qsizetype size = text.size();
    qsizetype padding = 0;
    // Padding is counted only for whole groups; a size of at least 4 keeps text[size - 2] in
    // range.
    if (size % 4 == 0 && size > 0) {
        if (text[size - 1] == u'=') ++padding;
        if (padding && text[size - 2] == u'=') ++padding;
    }
    if (size % 4 == 0) {
        // Three bytes a group, less one per '=': eight characters ending in '==' give 6 - 2 = 4
        // bytes.
        QByteArray out(size / 4 * 3 - padding, Qt::Uninitialized);
        auto* to = reinterpret_cast<std::uint8_t*>(out.data());
        const char16_t* from = text.utf16();
        const qsizetype whole = size - (padding ? 4 : 0);
        // Characters past ASCII are gathered apart, so that the loop has no branch.
        std::uint32_t bad = 0, wide = 0;
        for (qsizetype i = 0; i < whole; i += 4, to += 3) {
            // Masking with 0x7F keeps the index in range; the real units are ORed into wide, so
            // any unit of 128 or more shows after the loop.
            wide |= from[i] | from[i + 1] | from[i + 2] | from[i + 3];
            const std::uint32_t a = kValue[from[i] & 0x7F], b = kValue[from[i + 1] & 0x7F],
                                c = kValue[from[i + 2] & 0x7F], d = kValue[from[i + 3] & 0x7F];
            bad |= a | b | c | d;
            const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
            to[0] = static_cast<std::uint8_t>(group >> 16);
            to[1] = static_cast<std::uint8_t>(group >> 8);
            to[2] = static_cast<std::uint8_t>(group);
        }
        if (padding) {
            const qsizetype i = whole;
            const std::uint32_t a = valueOf(from[i]), b = valueOf(from[i + 1]),
                                c = padding == 1 ? valueOf(from[i + 2]) : 0;
            bad |= a | b | c;
            // One '=' yields two bytes, two yield one: values 16 and 16 give 16 << 18 | 16 << 12,
            // whose top byte is 65.
            const std::uint32_t group = a << 18 | b << 12 | c << 6;
            to[0] = static_cast<std::uint8_t>(group >> 16);
            if (padding == 1) to[1] = static_cast<std::uint8_t>(group >> 8);
        }
        // Every character in the alphabet: the text is what the encoders write.
        if (bad < 64 && wide < 128) return out;
    }
    // Unpadded, ragged or refused text comes here; Qt's refusal gives nullopt.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return decoded.decoded;
}
